// Fuzz target: a binary lexicon-tree resource file (1024-byte head, then the tree blob), from a
// file and from memory.
#include <cstdint>
#include <string>

#include "engine/res/decdict/trvd_lexnet_res.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sres::decdictres_lib no_trellis("/nonexistent/libTrellisres.so");
  const std::string path = vekfuzz::WriteInput("lex.bin", std::string(reinterpret_cast<const char*>(data), size));
  sres::trvd_lexnet_res a(&no_trellis), b(&no_trellis);
  const int file_rc = a.LoadFromBinaryFile(path.c_str(), true);
  const int mem_rc = size ? b.LoadFromMemory(data, static_cast<std::int64_t>(size), true) : file_rc;
  if ((file_rc == 0) != (mem_rc == 0)) __builtin_trap();
  if (file_rc == 0 && a.lex_data() != b.lex_data()) __builtin_trap();
  return 0;
}

// Fuzz target: a binary decoder-dictionary resource file (1024-byte head, then the dictionary
// blob); what loads answers its word look-ups.
#include <cstdint>
#include <string>

#include "engine/res/decdict/trvd_dict_res.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sres::decdictres_lib no_trellis("/nonexistent/libTrellisres.so");
  const std::string path = vekfuzz::WriteInput("dict.bin", std::string(reinterpret_cast<const char*>(data), size));
  sres::trvd_dict_res d(&no_trellis);
  if (d.LoadFromBinaryFile(path.c_str(), true) != 0) return 0;
  for (int i = 0; i < d.word_count(); ++i) {
    const char* w = d.word_at(i);
    if (!w) __builtin_trap();
    d.word_phone_count(w);
    d.unit_count(w);
    // A look-up answers an entry of the dictionary or none: the load does not check the order of
    // a damaged file's word index, so the entry found may not be this one.
    const int id = d.word_to_id(w);
    if (id < -1 || id >= d.word_count()) __builtin_trap();
  }
  return 0;
}

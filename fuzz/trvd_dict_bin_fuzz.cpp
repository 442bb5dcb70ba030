// Fuzz target: a binary decoder-dictionary resource file (1024-byte head, then the dictionary
// blob); what loads answers its word look-ups, each word with its own entry.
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
    // The load refuses a word index out of order and names with a NUL inside, and its tables end
    // before a repeated name: every word's look-up finds its own entry ("NULL", 0, has none).
    if (i > 0 && d.word_to_id(w) != i) __builtin_trap();
  }
  return 0;
}

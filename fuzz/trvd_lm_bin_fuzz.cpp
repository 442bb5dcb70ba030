// Fuzz target: a binary language-model resource (1024-byte head, then the model blob): what loads
// answers look-ups, writes ARPA text and merges with itself.
#include <cstdint>
#include <string>

#include "engine/res/decdict/trvd_lm_res.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sres::decdictres_lib no_trellis("/nonexistent/libTrellisres.so");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  sres::trvd_lm_res lm(&no_trellis);
  if (lm.LoadFromMemory(bytes.data(), static_cast<std::int64_t>(bytes.size()), true) != 0) return 0;
  const std::int32_t n = std::min<std::int32_t>(lm.info().word_num + 1, 12);
  for (std::int32_t a = -1; a < n; ++a) {
    for (std::int32_t b = -1; b < n; ++b) {
      lm.score2(a, b);
      for (std::int32_t c = -1; c < n; ++c) lm.score3(a, b, c);
    }
  }
  trvd::LmTrigramView view{};
  if (lm.assign_to(&view) != 0) __builtin_trap();
  lm.save_to_txt((vekfuzz::WorkFolder() + "/lm.arpa").c_str());
  sres::trvd_lm_res merged(&no_trellis);
  if (merged.merge(&lm, &lm, 0.5) == 0 && merged.info().word_num != lm.info().word_num) __builtin_trap();
  return 0;
}

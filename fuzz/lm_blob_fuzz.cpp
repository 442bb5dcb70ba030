// Fuzz target: loading a language-model blob; what loads writes back the same bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/trellis/lm_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  trellisres::LmMode lm;
  if (lm.LoadFromMemory(data, static_cast<int32_t>(size)) != 0) return 0;
  int32_t n = 0;
  if (lm.GetMemorySize(&n) != 0 || static_cast<size_t>(n) != size) __builtin_trap();
  std::string buf(size, '\0');
  if (lm.SaveToMemory(buf.data(), n) != 0 || std::memcmp(buf.data(), data, size) != 0) __builtin_trap();
  return 0;
}

// Fuzz target: loading a full dictionary blob; what loads writes back the same bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/engine/trellis/fuzz/fuzz_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  trellisres::LmDict d(&trellis_fuzz::cmu_phone_table());
  if (d.LoadFromMemory(data, static_cast<int32_t>(size)) != 0) return 0;
  int32_t n = 0;
  if (d.GetMemorySize(0, &n) != 0 || static_cast<size_t>(n) > size) __builtin_trap();
  std::string buf(static_cast<std::size_t>(n), '\0');
  if (d.SaveToMemory(buf.data(), n, 0) != 0 || std::memcmp(buf.data(), data, n) != 0) __builtin_trap();
  return 0;
}

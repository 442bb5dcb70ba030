// Fuzz target: the dictionary text reader, then the blobs of what it read.
#include <cstdint>
#include <string>

#include "tests/engine/trellis/fuzz/fuzz_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trellisres::LmDict d(&trellis_fuzz::cmu_phone_table());
  if (trellis_fuzz::load_dict_text(d, std::string(reinterpret_cast<const char*>(data), size)) != 0) return 0;
  for (int32_t form : {0, 1}) {
    int32_t n = 0;
    if (d.GetMemorySize(form, &n) != 0) return 0;
    std::string buf(static_cast<std::size_t>(n), '\0');
    if (d.SaveToMemory(buf.data(), n, form) != 0) __builtin_trap();
    if (form == 0) {
      // What the text read writes, the blob loader takes back.
      trellisres::LmDict back(&trellis_fuzz::cmu_phone_table());
      if (back.LoadFromMemory(buf.data(), n) != 0) __builtin_trap();
    }
  }
  return 0;
}

// Fuzz target: the ARPA reader over both line sources (text in memory and a stream), then the
// language-model blob of what it read.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/engine/trellis/fuzz/fuzz_fixture.h"
#include "engine/trellis/lm_mode.h"

namespace {

void write_and_reload(const trellisres::LmMode& lm) {
  int32_t n = 0;
  if (lm.GetMemorySize(&n) != 0) return;
  std::string buf(static_cast<std::size_t>(n), '\0');
  if (lm.SaveToMemory(buf.data(), n) != 0) __builtin_trap();
  trellisres::LmMode back;
  if (back.LoadFromMemory(buf.data(), n) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static trellisres::LmDict* dict = [] {
    auto* d = new trellisres::LmDict(&trellis_fuzz::cmu_phone_table());
    trellis_fuzz::load_dict_text(*d, trellis_fuzz::dict_text());
    return d;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  trellisres::LmMode lm;
  if (lm.LoadFromTextContent(text.c_str(), dict) == 0) write_and_reload(lm);
  if (size == 0) return 0;
  std::FILE* f = ::fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  if (!f) return 0;
  if (lm.LoadFromTextStream(f, dict) == 0) write_and_reload(lm);
  std::fclose(f);
  return 0;
}

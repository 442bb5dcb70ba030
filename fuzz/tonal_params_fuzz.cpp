// A parameter text of the quality library into a fresh engine record: pair parsing, the number
// reader and every key's rule; nothing may be written past a slot.
#include <cstdint>
#include <string>

#include "engine/quality/tonal_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // ends at the first NUL
  auto* p = new tonal::params;
  tonal::params_defaults(p);
  tonal::params_apply_text(p, text.c_str());
  if (p->sample_rate != 16000 && p->sample_rate != 8000) __builtin_trap();
  if (p->front_check_frames <= 0 || p->max_frames_once_append == 0) __builtin_trap();
  if (p->modules) {
    const char* base = reinterpret_cast<const char*>(p->pairs);
    if (p->modules < base || p->modules >= base + sizeof(p->pairs)) __builtin_trap();
  }
  delete p;
  return 0;
}

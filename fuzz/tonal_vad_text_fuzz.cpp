// A voice-activity parameter text into the default record: the splitter, the millisecond
// conversion and every key's range; a refused key leaves its field unchanged.
#include <cstdint>
#include <string>

#include "engine/quality/vad/tonal_vad_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // ends at the first NUL
  tonal::vad_params p;
  tonal::vad_params_apply_text(&p, text.c_str());
  if (p.bos_margin > 200 || p.eos_margin > 200 || p.min_silence > 500 || p.min_speech > 500) __builtin_trap();
  if (p.response_timeout < -1 || p.response_timeout > 1000 || p.silence_wait < -1 || p.silence_wait > 1000) __builtin_trap();
  if (p.gmm_window < 30 || p.gmm_window > 60 || p.type > 4 || p.sensitivity > 10) __builtin_trap();
  if (p.shift_bytes * 5 != p.window_bytes * 2 || (p.sample_rate != 8000 && p.sample_rate != 16000)) __builtin_trap();
  return 0;
}

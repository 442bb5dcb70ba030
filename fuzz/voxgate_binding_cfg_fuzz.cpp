// The voice-activity library's configuration file as the speech module's binding reads it
// (bin/cfg/module/vad_com.cfg): its lines joined into one comma-separated text.
#include <cstdint>
#include <string>

#include "engine/speech/bindings/voxgate_iv_lib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = vad_ns::voxgate_iv_lib::cfg_text_of(bytes);
  // Every line feed ends a piece and is dropped; every piece ends with a comma.
  if (text.find('\n') != std::string::npos) __builtin_trap();
  if (!bytes.empty() && text.back() != ',') __builtin_trap();
  if (text.size() > 2 * bytes.size()) __builtin_trap();
  return 0;
}

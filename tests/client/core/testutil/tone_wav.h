#pragma once
// A short mono 16-bit 16 kHz 440 Hz tone as the bytes of a wav file, for tests that play media.
#include <cmath>
#include <cstdint>
#include <string>

namespace testutil {

inline std::string MakeToneWav(double seconds) {
  const int samples = static_cast<int>(16000 * seconds);
  std::string data;
  for (int i = 0; i < samples; ++i) {
    auto v = static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / 16000));
    data.append(reinterpret_cast<const char*>(&v), 2);
  }
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + u32(static_cast<uint32_t>(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(16000) +
         u32(32000) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(data.size())) + data;
}

}  // namespace testutil

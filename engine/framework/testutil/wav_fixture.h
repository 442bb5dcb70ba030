#pragma once
// Test recordings: 16-bit mono PCM audio behind a canonical 44-byte wav header.
#include <cstdint>
#include <cstring>
#include <string>

namespace wav_fixture {

// The canonical 44-byte header of bytes of 16-bit mono PCM at rate samples per second.
inline std::string pcm16_header(std::uint32_t bytes, std::uint32_t rate = 16000) {
  std::string s(44, '\0');
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(s.data() + at, &v, 2); };
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(s.data() + at, &v, 4); };
  std::memcpy(s.data(), "RIFF", 4);
  put32(4, 36 + bytes);
  std::memcpy(s.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, rate);
  put32(28, rate * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(s.data() + 36, "data", 4);
  put32(40, bytes);
  return s;
}

// seconds of a sawtooth at rate samples per second, header included.
inline std::string pcm16_mono(std::uint32_t seconds = 1, std::uint32_t rate = 16000) {
  const std::uint32_t bytes = seconds * rate * 2;
  std::string s = pcm16_header(bytes, rate);
  for (std::uint32_t i = 0; i < bytes / 2; ++i) {
    const std::int16_t v = static_cast<std::int16_t>((i % 40) * 200 - 4000);
    s.append(reinterpret_cast<const char*>(&v), 2);
  }
  return s;
}

// samples of digital silence at rate, header included.
inline std::string pcm16_silence(std::uint32_t samples, std::uint32_t rate = 16000) {
  return pcm16_header(samples * 2, rate) + std::string(samples * 2, '\0');
}

}  // namespace wav_fixture

#pragma once
// Test recordings: 16-bit mono PCM audio behind a canonical 44-byte wav header.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wav_fixture {

// 16-bit mono samples behind the canonical header.
inline std::string pcm16_wav(const std::vector<std::int16_t>& samples, std::uint32_t rate = 16000) {
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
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
  s.append(reinterpret_cast<const char*>(samples.data()), bytes);
  return s;
}

// seconds of a sawtooth at rate samples per second, header included.
inline std::string pcm16_mono(std::uint32_t seconds = 1, std::uint32_t rate = 16000) {
  std::vector<std::int16_t> samples(seconds * rate);
  for (std::uint32_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i % 40) * 200 - 4000);
  return pcm16_wav(samples, rate);
}

}  // namespace wav_fixture

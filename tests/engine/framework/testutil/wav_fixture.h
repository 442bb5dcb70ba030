#pragma once
// Test recordings: 16-bit mono PCM audio behind a canonical 44-byte wav header.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// 16-bit mono samples behind the canonical header.
inline std::string pcm16_wav(const std::vector<std::int16_t>& samples, std::uint32_t rate = 16000) {
  std::string s = pcm16_header(static_cast<std::uint32_t>(samples.size() * 2), rate);
  s.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
  return s;
}

// seconds of a sawtooth at rate samples per second, header included.
inline std::string pcm16_mono(std::uint32_t seconds = 1, std::uint32_t rate = 16000) {
  std::vector<std::int16_t> samples(seconds * rate);
  for (std::uint32_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i % 40) * 200 - 4000);
  return pcm16_wav(samples, rate);
}

// samples of digital silence at rate, header included.
inline std::string pcm16_silence(std::uint32_t samples, std::uint32_t rate = 16000) {
  return pcm16_wav(std::vector<std::int16_t>(samples, 0), rate);
}

}  // namespace wav_fixture

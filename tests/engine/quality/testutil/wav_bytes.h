#pragma once
// Wav heads and sample runs for the quality library's tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tonal_testutil {

// A head of `length` bytes (44, 58, 60 or 90) with the "data" tag 8 bytes before its end.
inline std::vector<uint8_t> wav_head(uint32_t length, uint16_t channels, uint32_t rate, uint16_t bits,
                                     uint32_t data_bytes = 0) {
  std::vector<uint8_t> h(length, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&h[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&h[at], &v, 2); };
  std::memcpy(&h[0], "RIFF", 4);
  put32(4, length - 8 + data_bytes);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  put32(16, length - 28);
  put16(20, 1);
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * channels * bits / 8);
  put16(32, static_cast<uint16_t>(channels * bits / 8));
  put16(34, bits);
  std::memcpy(&h[length - 8], "data", 4);
  put32(length - 4, data_bytes);
  return h;
}

inline void append_samples(std::vector<uint8_t>* out, const std::vector<int16_t>& s) {
  const size_t at = out->size();
  out->resize(at + s.size() * 2);
  std::memcpy(out->data() + at, s.data(), s.size() * 2);
}

}  // namespace tonal_testutil

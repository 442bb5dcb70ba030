#pragma once
// Test signals of the speech front end: tones, a chirp, seeded white noise and the committed
// speech fixtures (16 kHz mono 16-bit WAV files written by tools/speechfix).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace speech_test {

inline std::vector<std::int16_t> tone(double hz, double seconds, double amp = 8000.0) {
  const int n = static_cast<int>(seconds * 16000);
  std::vector<std::int16_t> s(n);
  for (int i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>(std::lround(amp * std::sin(2 * M_PI * hz * i / 16000.0)));
  return s;
}

// Linear sweep from f0 to f1 Hz.
inline std::vector<std::int16_t> chirp(double f0, double f1, double seconds, double amp = 8000.0) {
  const int n = static_cast<int>(seconds * 16000);
  std::vector<std::int16_t> s(n);
  for (int i = 0; i < n; ++i) {
    const double t = i / 16000.0;
    const double phase = 2 * M_PI * (f0 * t + (f1 - f0) * t * t / (2 * seconds));
    s[i] = static_cast<std::int16_t>(std::lround(amp * std::sin(phase)));
  }
  return s;
}

inline std::vector<std::int16_t> white_noise(double seconds, double sigma, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> d(0.0, sigma);
  const int n = static_cast<int>(seconds * 16000);
  std::vector<std::int16_t> s(n);
  for (auto& v : s) v = static_cast<std::int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, d(gen)))));
  return s;
}

// The samples of a 16-bit PCM WAV file (the data chunk found by walking the chunks); empty when
// the file cannot be read.
inline std::vector<std::int16_t> read_wav(const std::string& path) {
  std::vector<std::int16_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
  std::fclose(f);
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::uint32_t len = bytes[pos + 4] | bytes[pos + 5] << 8 | bytes[pos + 6] << 16 | static_cast<std::uint32_t>(bytes[pos + 7]) << 24;
    if (std::string(reinterpret_cast<char*>(&bytes[pos]), 4) == "data") {
      const std::size_t end = std::min<std::size_t>(bytes.size(), pos + 8 + len);
      for (std::size_t i = pos + 8; i + 1 < end; i += 2) out.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
      return out;
    }
    pos += 8 + len + (len & 1);
  }
  return out;
}

// The committed fixtures of tools/speechfix.
inline std::string fixture_path(const std::string& name) {
  return std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + name;
}

}  // namespace speech_test

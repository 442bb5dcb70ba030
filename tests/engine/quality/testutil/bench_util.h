#pragma once
// The quality library's benchmarks: a steady clock, medians, and a 16 kHz wav of samples written to
// a scratch file for a peer program.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace tonal_testutil {

using bench_clock = std::chrono::steady_clock;

inline double seconds_since(bench_clock::time_point t) {
  return std::chrono::duration<double>(bench_clock::now() - t).count();
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline void write_wav16k(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  const std::string bytes = espeak_fixture::wav16k(samples);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tonal_testutil

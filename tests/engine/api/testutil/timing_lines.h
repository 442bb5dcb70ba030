#pragma once
// Benchmarks only: the engine's timing lines ("<scope> <ms> msec.", written at the logger's
// detailed level) in the module logs of an engine home, summed by scope or listed one by one.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace pexapi_test {

// Every timing line of `name` (ms) in the logs below root/log, in file order.
inline std::vector<double> timing_lines(const std::filesystem::path& root, const std::string& name) {
  std::vector<double> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(root / "log", ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".log") continue;
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(name + " ");
      if (at == std::string::npos || line.find("msec.") == std::string::npos) continue;
      out.push_back(std::atof(line.c_str() + at + name.size() + 1));
    }
  }
  return out;
}

// The sum of the timing lines of `name` (ms), and how many there were.
inline std::pair<double, int> timed(const std::filesystem::path& root, const std::string& name) {
  const std::vector<double> v = timing_lines(root, name);
  double ms = 0;
  for (double x : v) ms += x;
  return {ms, static_cast<int>(v.size())};
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace pexapi_test

#include "tools/acmodel/refalign/features.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace refalign {

namespace {

bool read_bytes(const std::string& path, std::string* out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *error = "cannot read " + path;
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// Regression over +-2 frames of column block [from, from + 13) into [to, to + 13).
void regress(Frames& f, int from, int to) {
  const int T = static_cast<int>(f.size());
  for (int t = 0; t < T; ++t) {
    for (int d = 0; d < 13; ++d) {
      double num = 0;
      for (int k = 1; k <= 2; ++k) {
        const int a = std::min(T - 1, t + k), b = std::max(0, t - k);
        num += k * (f[a][from + d] - f[b][from + d]);
      }
      f[t][to + d] = static_cast<float>(num / 10.0);
    }
  }
}

}  // namespace

Frames with_dynamics(Frames statics) {
  const std::size_t T = statics.size();
  std::vector<double> mean(13, 0.0);
  for (const auto& f : statics)
    for (int d = 0; d < 13; ++d) mean[d] += f[d];
  for (auto& m : mean) m /= T ? static_cast<double>(T) : 1.0;
  for (auto& f : statics) {
    f.resize(39, 0.0f);
    for (int d = 0; d < 13; ++d) f[d] = static_cast<float>(f[d] - mean[d]);
  }
  regress(statics, 0, 13);
  regress(statics, 13, 26);
  return statics;
}

bool read_raw_frames(const std::string& path, Frames* out, std::string* error) {
  std::string bytes;
  if (!read_bytes(path, &bytes, error)) return false;
  if (bytes.size() % (39 * 4) != 0) {
    *error = path + ": not a whole number of 39-value frames";
    return false;
  }
  out->assign(bytes.size() / (39 * 4), std::vector<float>(39));
  for (std::size_t t = 0; t < out->size(); ++t) std::memcpy((*out)[t].data(), bytes.data() + t * 39 * 4, 39 * 4);
  return true;
}

bool read_source_cepstra(const std::string& path, Frames* out, std::string* error) {
  std::string bytes;
  if (!read_bytes(path, &bytes, error)) return false;
  std::int32_t count = 0;
  if (bytes.size() < 4) {
    *error = path + ": too short";
    return false;
  }
  std::memcpy(&count, bytes.data(), 4);
  if (count < 0 || static_cast<std::size_t>(count) * 4 + 4 != bytes.size() || count % 13 != 0) {
    *error = path + ": size does not match its count";
    return false;
  }
  Frames statics(static_cast<std::size_t>(count / 13), std::vector<float>(13));
  for (std::size_t t = 0; t < statics.size(); ++t) {
    float c[13];
    std::memcpy(c, bytes.data() + 4 + t * 13 * 4, sizeof c);
    for (int d = 1; d < 13; ++d) statics[t][d - 1] = c[d];
    statics[t][12] = static_cast<float>(c[0] * std::sqrt(2.0));
  }
  *out = with_dynamics(std::move(statics));
  return true;
}

}  // namespace refalign

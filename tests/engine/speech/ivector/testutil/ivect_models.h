#pragma once
// Tests only: small extractor models built in memory. A UBM of C diagonal Gaussians over the raw
// feature dimension as the HMM "sil-a+sil" of an HMM-set resource (tools/hmmimage, vectors padded
// to the aligned dimension), and an i-vector data resource of kind 1 holding the sizes, the
// offset table and T (C*D rows of R floats) behind a few bytes of other data.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/models/ivect_data_res.h"
#include "tools/hmmimage/hmmimage.h"

namespace ivect_test {

struct ubm_model {
  int gauss = 0, raw_dim = 0, dim = 0, ivec = 0;
  std::vector<float> weight;             // C
  std::vector<std::vector<float>> mean;  // C x raw_dim
  std::vector<std::vector<float>> var;   // C x raw_dim
  std::vector<float> t;                  // C*dim rows of ivec floats (rows past raw_dim unused)
};

// A seeded model: means spread apart, variances 0.5-2, weights not all equal, T of small values.
inline ubm_model random_model(int gauss, int raw_dim, int dim, int ivec, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  ubm_model m;
  m.gauss = gauss;
  m.raw_dim = raw_dim;
  m.dim = dim;
  m.ivec = ivec;
  float wsum = 0.0f;
  for (int c = 0; c < gauss; ++c) {
    m.weight.push_back(1.0f + 0.5f * (u(rng) + 1.0f));
    wsum += m.weight.back();
    std::vector<float> mu, v;
    for (int i = 0; i < raw_dim; ++i) {
      mu.push_back(3.0f * u(rng));
      v.push_back(1.25f + 0.75f * u(rng));
    }
    m.mean.push_back(mu);
    m.var.push_back(v);
  }
  for (float& w : m.weight) w /= wsum;
  m.t.assign(static_cast<std::size_t>(gauss) * dim * ivec, 0.0f);
  for (int c = 0; c < gauss; ++c)
    for (int i = 0; i < raw_dim; ++i)
      for (int h = 0; h < ivec; ++h) m.t[(static_cast<std::size_t>(c) * dim + i) * ivec + h] = 0.5f * u(rng);
  return m;
}

// Loads the UBM into r as HMM `hmm_name` (0 or the loader's code; -100 when the writer refuses).
inline int load_ubm(sres::hmm_res& r, const ubm_model& m, const std::string& hmm_name = "sil-a+sil",
                    int mixes = -1) {
  hmmimage::Desc d;
  d.vec = m.raw_dim;
  d.packed = m.dim;
  d.name = "ivect_ubm";
  hmmimage::Hmm h;
  h.name = hmm_name;
  hmmimage::State st;
  const int n = mixes < 0 ? m.gauss : mixes;
  for (int c = 0; c < n; ++c) st.mixes.push_back({m.weight[c], m.mean[c], m.var[c]});
  h.states.push_back(st);
  d.hmms.push_back(h);
  const std::vector<std::uint8_t> file = hmmimage::write_resource(d);
  if (file.empty()) return -100;
  return r.LoadFromBinaryImage(file.data(), file.size());
}

struct data_fields {
  std::int32_t kind = 1, aligned = 1, word2 = 0;
  std::int32_t raw[3] = {0, 0, 0};      // Gaussians, feature dimension, i-vector dimension
  std::int32_t aligned3[3] = {0, 0, 0};
  std::int32_t tables[5][20] = {};      // block0 .. block4
};

inline data_fields fields_of(const ubm_model& m, std::int32_t offset = 32) {
  data_fields f;
  f.raw[0] = m.gauss;
  f.raw[1] = m.raw_dim;
  f.raw[2] = m.ivec;
  f.aligned3[0] = m.gauss;
  f.aligned3[1] = m.dim;
  f.aligned3[2] = m.ivec;
  f.tables[0][0] = offset;
  return f;
}

// The 440-byte header of the data file.
inline std::string header_bytes(const data_fields& f) {
  std::string h(sres::k_ivect_header, '\0');
  const std::int32_t words[9] = {f.kind,        f.aligned,     f.word2,       f.raw[0],     f.raw[1],
                                 f.aligned3[0], f.aligned3[1], f.raw[2],      f.aligned3[2]};
  std::memcpy(&h[0], words, sizeof words);
  for (int t = 0; t < 5; ++t) std::memcpy(&h[36 + 80 * t], f.tables[t], 80);
  return h;
}

// Loads header and data block into r from memory: 0 or the loader's code.
inline int load_data(sres::ivect_data_res& r, const data_fields& f, const std::string& block) {
  // The head's length: what a load of that many zero bytes does not count as data.
  sres::ivect_data_res probe;
  const std::string zeros(4096, '\0');
  if (probe.LoadFromMemory(zeros.data(), static_cast<std::int64_t>(zeros.size()), true) != 0) return -100;
  const std::size_t head = zeros.size() - sres::k_ivect_header - static_cast<std::size_t>(probe.get_data_size());
  const std::string bytes = std::string(head, '\0') + header_bytes(f) + block;
  return r.LoadFromMemory(bytes.data(), static_cast<std::int64_t>(bytes.size()), true);
}

// The data block of model m: `offset` bytes of filler, then T.
inline std::string matrix_block(const ubm_model& m, std::int32_t offset = 32) {
  std::string b(static_cast<std::size_t>(offset), '\x5a');
  b.append(reinterpret_cast<const char*>(m.t.data()), m.t.size() * sizeof(float));
  return b;
}

inline int load_matrix(sres::ivect_data_res& r, const ubm_model& m) {
  return load_data(r, fields_of(m), matrix_block(m));
}

// Frames near the UBM's means (raw values, zeros to the aligned dimension).
inline std::vector<float> frames_near(const ubm_model& m, int count, unsigned seed = 11) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> g(0.0f, 1.0f);
  std::vector<float> f(static_cast<std::size_t>(count) * m.dim, 0.0f);
  for (int t = 0; t < count; ++t) {
    const int c = static_cast<int>(rng() % static_cast<unsigned>(m.gauss));
    for (int i = 0; i < m.raw_dim; ++i)
      f[static_cast<std::size_t>(t) * m.dim + i] = m.mean[c][i] + std::sqrt(m.var[c][i]) * g(rng);
  }
  return f;
}

}  // namespace ivect_test

/*
 * Builds small random feed-forward nets and writes them as the binary blobs and text tables of a
 * resource. A net's parameters are drawn as doubles, then quantise picks each layer's exponents
 * and snaps the values onto the grid the blob can store. From then on blob and reference_outputs
 * share the same numbers, so the double-precision outputs belong to the stored net and not to the
 * unrounded one. The state passed between the steps is the net_desc: quantise must have filled wq,
 * bq and largest before blob reads them. Random draws come from explicit seeds, so equal options
 * give equal nets.
 */
#include "tools/dnnblob/dnnblob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

namespace dnnblob {

namespace {

// Bytes before the first weight. Offsets that blob does not set stay zero.
constexpr int k_head = 1148;
// Normalised inputs the exponents allow for, and the bits of the 16-bit activations.
constexpr double k_input_bound = 8.0;
constexpr int k_q11 = 11;

bool integer_type(int type) { return type != 6; }
// The first and last layers keep 16-bit weights even in types 1 and 5: of four layers, only 1 and
// 2 are eight-bit, and a net of two has none.
bool eight_bit_layer(const net_desc& n, int j) {
  return (n.type == 1 || n.type == 5) && j >= 1 && j <= static_cast<int>(n.sizes.size()) - 2;
}

// The largest e with 2^e <= v, negative below 1. For a top weight of 0.5, 127 / 0.5 = 254 gives 7,
// and 0.5 * 2^7 = 64 still fits.
int floor_log2(double v) { return static_cast<int>(std::floor(std::log2(v))); }

// Copies the value in the host's byte order. The string must already reach at + sizeof(T), as
// nothing grows here.
template <class T>
void put(std::string* s, std::size_t at, T v) {
  std::memcpy(s->data() + at, &v, sizeof(T));
}
template <class T>
void append(std::string* s, T v) {
  const auto* p = reinterpret_cast<const char*>(&v);
  s->append(p, sizeof(T));
}

int round_up(int v, int step) { return (v + step - 1) / step * step; }

}  // namespace

net_desc make_net(const net_options& o) {
  net_desc n;
  n.type = o.type;
  n.feat_dim = o.feat_dim;
  n.window = o.window;
  n.sizes = o.sizes;
  std::mt19937 rng(o.seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // The order of the draws is part of what a seed means: mean and scale in turn, then each layer's
  // weights before its biases. Another order would change the net of every seed. Scale stays at
  // 0.2 or more, so frames can divide by it.
  for (int k = 0; k < o.feat_dim; ++k) {
    n.mean.push_back(static_cast<float>(5.0 * unit(rng)));
    n.scale.push_back(static_cast<float>(0.6 + 0.4 * unit(rng)));
  }
  const int layers = static_cast<int>(n.sizes.size());
  n.weights.resize(layers);
  n.biases.resize(layers);
  for (int j = 0; j < layers; ++j) {
    const int in = n.inputs(j);
    const double limit = o.gain / std::sqrt(static_cast<double>(in));
    std::vector<double>& w = n.weights[j];
    w.resize(static_cast<std::size_t>(n.sizes[j]) * in);
    for (double& v : w) v = limit * unit(rng);
    std::vector<double>& b = n.biases[j];
    b.resize(n.sizes[j]);
    for (double& v : b) v = 0.5 * unit(rng);
  }
  quantise(&n, o);
  return n;
}

void quantise(net_desc* net, const net_options& o) {
  net_desc& n = *net;
  const int layers = static_cast<int>(n.sizes.size());
  n.wq.assign(layers, 0);
  n.bq.assign(layers, 0);
  for (int j = 0; j < layers; ++j) {
    std::vector<double>& w = n.weights[j];
    std::vector<double>& b = n.biases[j];
    const int in = n.inputs(j);
    // Float nets keep exponents of 0. Narrowing here gives the doubles exactly the values blob
    // will write.
    if (!integer_type(n.type)) {
      for (double& v : w) v = static_cast<float>(v);
      for (double& v : b) v = static_cast<float>(v);
      continue;
    }
    // The largest weight, the row sums of magnitudes and of each sign.
    double most = 0.0, row_abs = 0.0, row_sign = 0.0;
    for (int r = 0; r < n.sizes[j]; ++r) {
      double a = 0.0, pos = 0.0, neg = 0.0;
      for (int k = 0; k < in; ++k) {
        const double v = w[static_cast<std::size_t>(r) * in + k];
        most = std::max(most, std::fabs(v));
        a += std::fabs(v);
        (v > 0 ? pos : neg) += std::fabs(v);
      }
      row_abs = std::max(row_abs, a);
      row_sign = std::max(row_sign, std::max(pos, neg));
    }
    const bool eight = eight_bit_layer(n, j);
    const int in_bits = eight ? o.act_bits : k_q11;
    const double in_bound = j == 0 ? k_input_bound : 1.0;
    int a = eight ? floor_log2(127.0 / most) : floor_log2(32767.0 / most);
    // Hidden activations are never negative, so any partial sum of a row lies between minus its
    // negative part and its positive part; row_sign is therefore enough. With row_sign 4 and 7
    // activation bits, 32767 / 512 gives 5, below the 7 a top weight of 0.5 would allow.
    if (eight) {
      // No pair sum saturates and no 16-bit sum wraps.
      a = std::min(a, floor_log2(32767.0 / (row_sign * std::ldexp(1.0, in_bits))));
    } else {
      // First-layer inputs carry either sign, so the full sum of magnitudes counts. The extra -1
      // keeps the weighted sum within about half the 32-bit range.
      a = std::min(a, floor_log2(2147483647.0 / (row_abs * in_bound * std::ldexp(1.0, in_bits))) - 1);
    }
    // Pre-activations (at most row_abs * in_bound + the largest bias, at least 0.5) must fit with
    // B fractional bits.
    double bias_bound = 0.5;
    for (double v : b) bias_bound = std::max(bias_bound, std::fabs(v));
    const int b_room = 30 - static_cast<int>(std::ceil(std::log2(row_abs * in_bound + bias_bound)));
    const bool hidden = j < layers - 1;
    int bq = a + in_bits + o.extra_bias_bits;
    const int b_max = std::min(b_room, hidden ? 26 : 30);
    // The weight exponent drops by the same amount, which keeps bq = a + in_bits +
    // extra_bias_bits. For a hidden layer with a = 15, 11 input bits and 2 extra bits, bq is 28; a
    // limit of 26 turns the pair into 13 and 26.
    if (bq > b_max) {
      a -= bq - b_max;
      bq = b_max;
    }
    n.wq[j] = a;
    n.bq[j] = bq;
    const double wunit = std::ldexp(1.0, a), bunit = std::ldexp(1.0, bq);
    // Scaling by a power of two is exact, so blob's lround gets back precisely these integers.
    for (double& v : w) v = std::round(v * wunit) / wunit;
    for (double& v : b) v = std::round(v * bunit) / bunit;
  }
  // Hidden sizes are padded to a multiple that depends on the type; the output size counts
  // unpadded. In type 1 a hidden layer of 100 counts as 112.
  const int pad = (n.type == 0 || n.type == 4) ? 8 : (n.type == 1 || n.type == 5) ? 16 : 4;
  n.largest = n.sizes.back();
  for (int j = 0; j + 1 < layers; ++j) n.largest = std::max(n.largest, round_up(n.sizes[j], pad));
}

std::string blob(const net_desc& n) {
  std::string s(k_head, '\0');
  const int layers = static_cast<int>(n.sizes.size());
  put<std::int16_t>(&s, 0, static_cast<std::int16_t>(layers));
  put<std::int16_t>(&s, 2, static_cast<std::int16_t>(n.feat_dim));
  put<std::int16_t>(&s, 4, static_cast<std::int16_t>(n.largest));
  put<std::uint16_t>(&s, 6, static_cast<std::uint16_t>(n.sizes.back()));
  put<std::int16_t>(&s, 8, static_cast<std::int16_t>(n.window));
  // Ten slots only: 52 + 4 * 10 is 92, where the next field starts. The two exponent tables below
  // have the same limit.
  for (int j = 0; j < layers && j < 10; ++j) put<std::int32_t>(&s, 52 + 4 * j, n.sizes[j]);
  put<std::int16_t>(&s, 92, static_cast<std::int16_t>(n.mean.size()));
  put<std::int16_t>(&s, 94, static_cast<std::int16_t>(n.scale.size()));
  for (int j = 0; j < layers && j < 10; ++j) {
    s[98 + j] = static_cast<char>(static_cast<std::int8_t>(n.wq[j]));
    s[108 + j] = static_cast<char>(static_cast<std::int8_t>(n.bq[j]));
  }
  put<std::uint32_t>(&s, 120, static_cast<std::uint32_t>(n.type));
  const bool flt = !integer_type(n.type);
  // All layers' weights come first, then all biases, then mean and scale. Eight-bit layers are
  // also stored as 16-bit values, though theirs fit in 127.
  for (int j = 0; j < layers; ++j) {
    const double unit = std::ldexp(1.0, n.wq[j]);
    for (double v : n.weights[j]) {
      if (flt) append<float>(&s, static_cast<float>(v));
      else append<std::int16_t>(&s, static_cast<std::int16_t>(std::lround(v * unit)));
    }
  }
  for (int j = 0; j < layers; ++j) {
    const double unit = std::ldexp(1.0, n.bq[j]);
    for (double v : n.biases[j]) {
      if (flt) append<float>(&s, static_cast<float>(v));
      else append<std::int32_t>(&s, static_cast<std::int32_t>(std::lround(v * unit)));
    }
  }
  for (float v : n.mean) append<float>(&s, v);
  for (float v : n.scale) append<float>(&s, v);
  return s;
}

// Undoes the normalisation, so normalised inputs fall within 2.5 of zero, well inside
// k_input_bound. Mean 2, scale 0.5 and a draw of 1 give 7, which normalises to (7 - 2) * 0.5 =
// 2.5.
std::vector<float> frames(const net_desc& n, int count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(count) * n.feat_dim);
  for (int f = 0; f < count; ++f)
    for (int k = 0; k < n.feat_dim; ++k) out.push_back(static_cast<float>(n.mean[k] + 2.5 * unit(rng) / n.scale[k]));
  return out;
}

// The window holds n.window frames of feat_dim values, frame after frame, and the same mean and
// scale apply to each frame.
std::vector<double> reference_outputs(const net_desc& n, const float* window) {
  std::vector<double> x(static_cast<std::size_t>(n.feat_dim) * n.window);
  for (int w = 0; w < n.window; ++w)
    for (int k = 0; k < n.feat_dim; ++k) {
      const std::size_t at = static_cast<std::size_t>(w) * n.feat_dim + k;
      x[at] = (static_cast<double>(window[at]) - n.mean[k]) * n.scale[k];
    }
  const int layers = static_cast<int>(n.sizes.size());
  for (int j = 0; j < layers; ++j) {
    const int in = n.inputs(j);
    std::vector<double> y(n.sizes[j]);
    for (int r = 0; r < n.sizes[j]; ++r) {
      double z = n.biases[j][r];
      for (int k = 0; k < in; ++k) z += n.weights[j][static_cast<std::size_t>(r) * in + k] * x[k];
      // The sigmoid keeps hidden outputs between 0 and 1, the bound quantise assumes for later
      // layers. The last layer stays linear, with no softmax.
      y[r] = j < layers - 1 ? 1.0 / (1.0 + std::exp(-z)) : z;
    }
    x.swap(y);
  }
  return x;
}

resource_files resource(const std::string& name, const net_desc& n, const std::string& data_file,
                        const std::string& trvd_file, const std::string& dbn_file, int mutil_frame,
                        std::uint32_t prior_seed) {
  resource_files r;
  // The last layer covers mutil_frame frames at once: 120 outputs for 3 frames make 40 states. A
  // count below 1 is taken as 1.
  const int outputs = n.sizes.back() / std::max(1, mutil_frame);
  std::mt19937 rng(prior_seed);
  std::uniform_real_distribution<double> weight(0.1, 1.0);
  std::vector<double> p(outputs);
  double total = 0.0;
  // Each weight is at least 0.1, so no share is zero and its logarithm below is finite.
  for (double& v : p) total += (v = weight(rng));
  for (int i = 0; i < outputs; ++i) {
    const float prior = static_cast<float>(std::log(p[i] / total));
    r.prior.push_back(prior);
    r.trvd += "s" + std::to_string(i) + " " + std::to_string(i) + "\n";
    char value[32];
    std::snprintf(value, sizeof value, "%.6f", prior);
    r.dbn += "s" + std::to_string(i) + " " + std::to_string(i) + " " + value + "\n";
    // The prior is read back from its six printed decimals, so it equals what a reader of the dbn
    // table parses.
    r.prior.back() = std::strtof(value, nullptr);
  }
  r.text = "Norvane Resource File\n[head]\nname = " + name + "\nres_type = 27\nfea_dim = " +
           std::to_string(n.feat_dim) + "\noutput_size = " + std::to_string(outputs) +
           "\nwindow_size = " + std::to_string(n.window) + "\nmutil_frame = " + std::to_string(mutil_frame) +
           "\nhidden_size = " + std::to_string(n.sizes.size() > 1 ? n.sizes[n.sizes.size() - 2] : 0) +
           "\ndata_file = " + data_file + "\ntrvd_id_file = " + trvd_file + "\ndbn_id_file = " + dbn_file +
           "\n[data]\n";
  return r;
}

// The files go to folder, while the head names them under folder_in_head, so the two paths may
// differ.
bool write_resource(const std::string& folder, const std::string& folder_in_head, const std::string& name,
                    const net_desc& n, int mutil_frame, resource_files* written) {
  auto join = [](const std::string& a, const std::string& b) {
    return a.empty() ? b : (a.back() == '/' || a.back() == '\\') ? a + b : a + "/" + b;
  };
  const resource_files r = resource(name, n, join(folder_in_head, name + ".bin"),
                                    join(folder_in_head, name + "_trvd.txt"), join(folder_in_head, name + "_dbn.txt"),
                                    mutil_frame);
  auto write = [&](const std::string& file, const std::string& bytes) {
    std::ofstream out(join(folder, file), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
  };
  // Stops at the first failed write and leaves the earlier files in place; the head text goes
  // last, after the files it names. The contents are handed to written even on failure.
  const bool ok = write(name + ".bin", blob(n)) && write(name + "_trvd.txt", r.trvd) &&
                  write(name + "_dbn.txt", r.dbn) && write(name + ".txt", r.text);
  if (written) *written = r;
  return ok;
}

}  // namespace dnnblob

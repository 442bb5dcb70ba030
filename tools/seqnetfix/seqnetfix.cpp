/*
 * Draws a float LSTM network from a seeded generator and, where the shape asks for them, derives
 * default adaptation tables and 16-bit and 8-bit copies from the same weights. The constructor
 * chains layer widths from the stacked input frames through the recurrent layers to the fully
 * connected ones, then points net_ at the member vectors and arena arrays. Adaptation and i-vector
 * records are made on request afterwards, sized from the finished layers.
 */
#include "tools/seqnetfix/seqnetfix.h"

#include <cmath>
#include <cstring>

#include "engine/nn/seqnet/seqnet_api.h"

namespace seqnetfix {

// Each random array advances the one generator, so adding or reordering a draw changes the weights
// drawn after it. The adaptation tables and integer forms draw nothing, so switching them on
// leaves a seed's float weights unchanged.
fixture::fixture(const net_shape& s) : shape_(s), arena_(s.seed * 2654435761u + 17u) {
  using seqnet::FcLayerRes;
  using seqnet::LstmLayerRes;
  const int K = static_cast<int>(s.cells.size());
  const int L = K + static_cast<int>(s.fc_rows.size());
  net_.kind = s.kind;
  net_.layers = L;
  net_.frame_width = s.frame_width;
  net_.frames = s.frames;
  net_.out_width = s.out_width;
  net_.mean = random_floats(static_cast<std::size_t>(s.frame_width), 0.5f);
  float* scale = random_floats(static_cast<std::size_t>(s.frame_width), 0.3f);
  for (int k = 0; k < s.frame_width; ++k) scale[k] += 1.0f;
  net_.scale = scale;
  net_.prior = random_floats(static_cast<std::size_t>(s.out_width), 2.0f);
  int in = s.frames * s.frame_width;
  for (int j = 0; j < K; ++j) {
    LstmLayerRes l{};
    const int c = s.cells[j], h = s.projections[j];
    // Dividing by the root of the number of inputs keeps a row's weighted sum from growing with
    // the layer width: 3 frames of 16 give 48 inputs and a limit of about 0.217.
    const float ws = 1.5f / std::sqrt(static_cast<float>(in)), us = 1.0f / std::sqrt(static_cast<float>(h));
    for (int k = 0; k < 4; ++k) {
      l.W[k] = random_floats(static_cast<std::size_t>(c) * in, ws);
      l.bias[k] = random_floats(static_cast<std::size_t>(c), 0.3f);
      l.U[k] = random_floats(static_cast<std::size_t>(c) * h, us);
    }
    for (int k = 0; k < 3; ++k) l.peep[k] = random_floats(static_cast<std::size_t>(c), 0.5f);
    l.proj = random_floats(static_cast<std::size_t>(h) * c, 1.2f / std::sqrt(static_cast<float>(c)));
    l.proj_bias = random_floats(static_cast<std::size_t>(h), 0.1f);
    l.gate_width = l.cell_width = l.cell_state_width = l.proj_input_width = c;
    l.input_width = in;
    l.rec_width = l.proj_width = h;
    lstm_.push_back(l);
    rec_list_.push_back(j);
    in = h;
  }
  for (std::size_t j = 0; j < s.fc_rows.size(); ++j) {
    FcLayerRes l{};
    l.rows = s.fc_rows[j];
    l.cols = in;
    l.W = random_floats(static_cast<std::size_t>(l.rows) * in, 2.0f / std::sqrt(static_cast<float>(in)));
    l.bias = random_floats(static_cast<std::size_t>(l.rows), 0.2f);
    fc_.push_back(l);
    fc_list_.push_back(K + static_cast<int>(j));
    in = l.rows;
  }
  // Taken only after the last push_back, since a growing vector may reallocate and leave these
  // pointers dangling.
  net_.lstm = lstm_.data();
  net_.rec_list = rec_list_.data();
  net_.rec_count = K;
  net_.fc = fc_.data();
  net_.fc_list = fc_list_.data();
  net_.fc_count = static_cast<std::int32_t>(fc_.size());

  if (s.adapt_tables) {
    // Default transforms: the identity, and after it the layer's own weights, so a stream without
    // an adaptation record scores as without adaptation.
    auto identity = [&](int w) {
      float* a = alloc<float>(static_cast<std::size_t>(w) * w);
      for (int i = 0; i < w; ++i) a[i * w + i] = 1.0f;
      return a;
    };
    // Eight slots per layer: slot k holds a transform and slot 4 + k the weights that follow it.
    // Only k = 2 and 3 are filled, so layer 1 uses entries 10, 11, 14 and 15 and its others stay
    // null.
    rec_adapt_.assign(static_cast<std::size_t>(8 * K), nullptr);
    for (int j = 0; j < K; ++j)
      for (int k = 2; k < 4; ++k) {
        rec_adapt_[8 * j + k] = identity(lstm_[j].input_width);
        rec_adapt_[8 * j + 4 + k] = static_cast<const float*>(lstm_[j].W[k]);
      }
    fc_adapt_.assign(2 * fc_.size(), nullptr);
    for (std::size_t j = 0; j < fc_.size(); ++j) {
      fc_adapt_[2 * j] = identity(fc_[j].cols);
      fc_adapt_[2 * j + 1] = static_cast<const float*>(fc_[j].W);
    }
    net_.rec_adapt = rec_adapt_.data();
    net_.fc_adapt = fc_adapt_.data();
  }

  // Must come before the early return below, or a shape asking for the 16-bit form alone would not
  // get it.
  if (s.sixteen_bit) build_sixteen_bit();
  if (!s.eight_bit) return;
  // The 8-bit form of the same weights.
  using E = exponents;
  for (int j = 0; j < K; ++j) {
    const LstmLayerRes& f = lstm_[j];
    LstmLayerRes l = f;
    const int c = f.cell_width, h = f.proj_width, w = f.input_width;
    for (int k = 0; k < 4; ++k) {
      const auto* src = static_cast<const float*>(f.W[k]);
      const std::size_t n = static_cast<std::size_t>(c) * w;
      // Layer 0 keeps 16-bit input weights with 14 fractional bits and gets no row sums; later
      // layers use 8 bits with 7 fractional bits. A weight of 0.2 becomes 3277 in the first case
      // and 26 in the second; at 7 bits, 1.0 would be held to 127.
      if (j == 0) {
        auto* q = alloc<std::int16_t>(n);
        for (std::size_t i = 0; i < n; ++i) q[i] = quantise<std::int16_t>(src[i], E::in_w0, -32768, 32767);
        l.W[k] = q;
        net_.ew[j][k] = E::in_w0;
      } else {
        auto* q = alloc<std::int8_t>(n);
        // Three entries per row, of which only the third receives the sum of the quantised
        // weights: row 1 adds into sums[5]. The += relies on the arena's zeroed storage.
        auto* sums = alloc<std::int32_t>(3u * c);
        for (std::size_t i = 0; i < n; ++i) q[i] = quantise<std::int8_t>(src[i], E::w, -128, 127);
        for (int r = 0; r < c; ++r)
          for (int i = 0; i < w; ++i) sums[3 * r + 2] += q[r * w + i];
        l.W[k] = q;
        net_.in_rowsum8[j][k] = sums;
        net_.ew[j][k] = E::w;
      }
      auto* b = alloc<std::int32_t>(static_cast<std::size_t>(c));
      for (int r = 0; r < c; ++r) b[r] = quantise<std::int32_t>(static_cast<const float*>(f.bias[k])[r], E::acc, -2147483647L, 2147483647L);
      l.bias[k] = b;
      net_.ea[j][k] = E::acc;
      const auto* usrc = static_cast<const float*>(f.U[k]);
      auto* uq = alloc<std::int8_t>(static_cast<std::size_t>(c) * h);
      auto* usums = alloc<std::int32_t>(3u * c);
      for (int i = 0; i < c * h; ++i) uq[i] = quantise<std::int8_t>(usrc[i], E::u, -128, 127);
      for (int r = 0; r < c; ++r)
        for (int i = 0; i < h; ++i) usums[3 * r + 2] += uq[r * h + i];
      l.U[k] = uq;
      net_.rec_rowsum8[j][k] = usums;
      net_.eu[j][k] = E::u;
    }
    for (int k = 0; k < 3; ++k) {
      auto* p = alloc<std::int16_t>(static_cast<std::size_t>(c));
      for (int r = 0; r < c; ++r) p[r] = quantise<std::int16_t>(static_cast<const float*>(f.peep[k])[r], E::peep, -32768, 32767);
      l.peep[k] = p;
      net_.ep[j][k] = E::peep;
    }
    auto* pj = alloc<std::int16_t>(static_cast<std::size_t>(h) * c);
    for (int i = 0; i < h * c; ++i) pj[i] = quantise<std::int16_t>(static_cast<const float*>(f.proj)[i], E::proj, -32768, 32767);
    l.proj = pj;
    l.proj_bias = nullptr;
    net_.ej[j] = E::proj;
    net_.em[j] = E::m;
    // Stored one place past the layer index, so two layers fill slots 1 and 2 while slot 0 keeps
    // its zero.
    net_.ex[j + 1] = E::x;
    lstm8_.push_back(l);
  }
  // Only the last fully connected layer is converted, and fc8_ holds that single record, so this
  // form expects a shape with one fc_rows entry.
  const FcLayerRes& f = fc_.back();
  FcLayerRes l = f;
  auto* q = alloc<std::int8_t>(static_cast<std::size_t>(f.rows) * f.cols);
  auto* sums = alloc<std::int32_t>(3u * f.rows);
  for (int i = 0; i < f.rows * f.cols; ++i) q[i] = quantise<std::int8_t>(static_cast<const float*>(f.W)[i], E::fc_w, -128, 127);
  for (int r = 0; r < f.rows; ++r)
    for (int i = 0; i < f.cols; ++i) sums[3 * r + 2] += q[r * f.cols + i];
  auto* b = alloc<std::int32_t>(static_cast<std::size_t>(f.rows));
  for (int r = 0; r < f.rows; ++r) b[r] = quantise<std::int32_t>(static_cast<const float*>(f.bias)[r], E::fc_acc, -2147483647L, 2147483647L);
  l.W = q;
  l.bias = b;
  fc8_.push_back(l);
  net_.fc_rowsum8[0] = sums;
  net_.ef = E::fc_w;
  net_.eb = E::fc_acc;
  net_.et = E::tanh;
  net_.ec = E::cell;
  net_.es = E::sigmoid;
  net_.lstm8 = lstm8_.data();
  net_.fc8 = fc8_.data();
}

// Relies on the float layers being complete: it copies each record for its widths, then replaces
// the weight and bias pointers with quantised arrays.
void fixture::build_sixteen_bit() {
  using E = exponents16;
  auto q16 = [&](const void* src, std::size_t n, int bits) {
    auto* q = alloc<std::int16_t>(n);
    for (std::size_t i = 0; i < n; ++i) q[i] = quantise<std::int16_t>(static_cast<const float*>(src)[i], bits, -32768, 32767);
    return q;
  };
  auto q32 = [&](const void* src, std::size_t n, int bits) {
    auto* q = alloc<std::int32_t>(n);
    for (std::size_t i = 0; i < n; ++i)
      q[i] = quantise<std::int32_t>(static_cast<const float*>(src)[i], bits, -2147483647L, 2147483647L);
    return q;
  };
  for (std::size_t j = 0; j < lstm_.size(); ++j) {
    const seqnet::LstmLayerRes& f = lstm_[j];
    seqnet::LstmLayerRes l = f;
    const std::size_t c = static_cast<std::size_t>(f.cell_width), h = static_cast<std::size_t>(f.proj_width);
    const std::size_t w = static_cast<std::size_t>(f.input_width);
    const int in_bits = j == 0 ? E::in : E::out;
    for (int k = 0; k < 4; ++k) {
      // The weight exponent is chosen so that input times weight lands on the accumulator's 24
      // bits: 10 + 14 on layer 0, 12 + 12 on later ones. The bias can then be added without a
      // shift.
      l.W[k] = q16(f.W[k], c * w, E::acc - in_bits);
      l.bias[k] = q32(f.bias[k], c, E::acc);
      l.U[k] = q16(f.U[k], c * h, E::rec);
    }
    for (int k = 0; k < 3; ++k) l.peep[k] = q16(f.peep[k], c, E::peep);
    l.proj = q16(f.proj, h * c, E::proj);
    // The bias takes the exponent of a projection product, 14 + 14 = 28, so 0.0625 is stored as
    // 16777216 and values from 8 upwards would saturate.
    l.proj_bias = q32(f.proj_bias, h, E::proj + E::m);
    lstm16_.push_back(l);
    net_.e16_acc[j] = E::acc;
    net_.e16_rec[j] = E::rec;
    net_.e16_peep[j] = E::peep;
    net_.e16_proj[j] = E::proj;
    net_.e16_m[j] = E::m;
    net_.e16_out[j] = E::out;
  }
  const seqnet::FcLayerRes& f = fc_.back();
  seqnet::FcLayerRes l = f;
  l.W = q16(f.W, static_cast<std::size_t>(f.rows) * f.cols, E::fc_w);
  l.bias = q32(f.bias, static_cast<std::size_t>(f.rows), E::fc_acc);
  fc16_.push_back(l);
  net_.e16_t = E::tanh;
  net_.e16_c = E::cell;
  net_.e16_s = E::sigmoid;
  net_.e16_fw = E::fc_w;
  net_.e16_fb = E::fc_acc;
  net_.lstm16 = lstm16_.data();
  net_.fc16 = fc16_.data();
}

const void* fixture::adaptation(unsigned seed) {
  // The generator is reseeded for this record and restored at the end, so the same seed gives the
  // same values whatever was requested before.
  const unsigned saved = arena_.rng;
  arena_.rng = seed * 40503u + 3u;
  // Entries not set below stay null. The peephole ranges start at 512 and 544, so at most 32
  // recurrent layers fit before they overlap; layer 1 fills 6, 7, 513, 545 and 644 to 647.
  std::vector<const float*> a(seqnet::k_rnn_adapt_entries, nullptr);
  for (std::size_t j = 0; j < lstm_.size(); ++j) {
    const int w = lstm_[j].input_width, c = lstm_[j].cell_width;
    for (int k = 2; k < 4; ++k) a[4 * j + k] = random_floats(static_cast<std::size_t>(w) * w, 1.0f / std::sqrt(static_cast<float>(w)));
    a[512 + j] = random_floats(static_cast<std::size_t>(c), 0.5f);
    // The same peephole as 16-bit values for the 16-bit form.
    auto* p16 = alloc<std::int16_t>(static_cast<std::size_t>(c));
    for (int r = 0; r < c; ++r) p16[r] = quantise<std::int16_t>(a[512 + j][r], exponents16::peep, -32768, 32767);
    // The slot's type is a float pointer but it addresses 16-bit integers, so a reader must cast
    // it back before use.
    a[544 + j] = reinterpret_cast<const float*>(p16);
    for (int g = 0; g < 4; ++g) a[640 + 4 * j + g] = random_floats(static_cast<std::size_t>(c), 0.3f);
  }
  // One fully connected transform and bias (the fixtures' adapted layers share one width).
  const int w = fc_.front().cols;
  a[1024] = random_floats(static_cast<std::size_t>(w) * w, 1.0f / std::sqrt(static_cast<float>(w)));
  a[1028] = random_floats(static_cast<std::size_t>(fc_.front().rows), 0.2f);
  arena_.rng = saved;
  adapt_records_.push_back(std::move(a));
  // Stays valid when more records are added: growing the outer vector moves the inner ones, which
  // keep their heap buffers.
  return adapt_records_.back().data();
}

const seqnet::IvecRes* fixture::ivec(unsigned seed, int length) {
  const unsigned saved = arena_.rng;
  arena_.rng = seed * 69069u + 5u;
  // A negative length selects the default of four values per gate cell, 128 for a width of 32.
  // Zero is kept as the record's length, though one value is still drawn.
  const int n = length >= 0 ? length : 4 * lstm_.front().gate_width;
  seqnet::IvecRes iv{};
  iv.bound_here = 1;
  iv.length = n;
  iv.values = random_floats(static_cast<std::size_t>(n > 0 ? n : 1), 0.4f);
  arena_.rng = saved;
  // A deque keeps its elements in place on push_back, so pointers returned by earlier calls stay
  // valid.
  ivecs_.push_back(iv);
  return &ivecs_.back();
}

}  // namespace seqnetfix

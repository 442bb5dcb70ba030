/*
 * Builds a small recurrent network with reproducible pseudo-random weights and computes its
 * expected output, once in double precision and once in integers. The constructor fills the tables
 * and buffers; both reference functions take a finished record and follow the same path. Frames
 * are normalised and joined into super-frames, the lower layers and the branch run forward over
 * all of them, and the backward layer then runs window by window from a fresh state. Its output is
 * joined with the branch's and passed through the dense layers. answer_windows decides for both
 * which super-frames a window covers and answers.
 */
#include "tools/netblob/ubrnn_record.h"

#include <cmath>
#include <cstring>

#include "tools/seqnetfix/int_rules.h"

namespace netblob {

namespace {

using sres::nnblob::block_record;
using sres::nnblob::network_record;

constexpr int k_ew0 = 10, k_ea = 20, k_ep = 12, k_ej = 10, k_em = 12, k_ex = 5, k_eb = 20;

// The decoder's windows over D super-frames: answer(newest, oldest, from, to) runs the backward
// layer over newest .. oldest and answers from .. to; a window every 5 from 14 answers w-14 ..
// w-10, the flush the rest.
template <class F>
void answer_windows(int D, F&& answer) {
  // first is the oldest super-frame not yet answered, so each one is answered exactly once. For D
  // = 20 the calls are (14, 0, 0, 4), (19, 5, 5, 9) and the flush (19, 10, 10, 19). With fewer
  // than 15 super-frames only the flush runs, and with D = 0 nothing does.
  int first = 0;
  for (int w = 14; w < D; w += 5) {
    answer(w, w - 14, w - 14, w - 10);
    first = w - 9;
  }
  if (first < D) answer(D - 1, first, first, D - 1);
}

}  // namespace

template <class T>
T* ubrnn_record::alloc(std::size_t n) {
  // The buffer is zeroed and has 64 spare bytes, so rounding its start up to a multiple of 64 (at
  // most 63 bytes further) still leaves room for n elements. store_ owns the memory; growing it
  // moves the owning pointers and not the buffers, so pointers handed out earlier stay valid.
  store_.emplace_back(new unsigned char[sizeof(T) * (n ? n : 1) + 64]());
  auto p = reinterpret_cast<std::uintptr_t>(store_.back().get());
  return reinterpret_cast<T*>((p + 63) / 64 * 64);
}

// Draws come from the one generator state rng_, so each value depends on how many were drawn
// before it: reordering or adding a call in the constructor changes every later weight for the
// same seed. A range of 40 gives a remainder of 0 .. 80 and so values of -40 .. 40. The range must
// fit T, which for 8-bit weights means at most 127.
template <class T>
T* ubrnn_record::seeded(std::size_t n, int range) {
  T* out = alloc<T>(n);
  for (std::size_t i = 0; i < n; ++i) {
    rng_ = rng_ * 1103515245u + 12345u;
    out[i] = static_cast<T>(static_cast<int>((rng_ >> 8) % static_cast<unsigned>(2 * range + 1)) - range);
  }
  return out;
}

// The shape needs at least one lower layer, and as many projections as cells, since the branch and
// backward sizes are appended to both lists and then read by block number. rec_ points at table_
// and holder_ at rec_, so both are usable only while this object lives and stays at its address.
ubrnn_record::ubrnn_record(const ubrnn_shape& s) : shape_(s), rng_(s.seed * 2654435761u + 7u) {
  const int F = static_cast<int>(s.cells.size());
  rec_.layers = &table_;
  table_.fea_dim = s.fea_dim;
  table_.lstm_layers = F;
  table_.backward = 1;
  table_.splice = s.b;
  table_.pri_per_splice = s.n;
  auto floats = [&](int n, float base, float step) {
    float* p = alloc<float>(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) p[i] = base + step * static_cast<float>(i % 7);
    return p;
  };
  table_.mean = floats(s.fea_dim, -0.3f, 0.1f);
  // The references multiply by these values, so they act as scale factors and not as variances.
  // They repeat 0.5 .. 0.8 every seven dimensions.
  table_.var = floats(s.fea_dim, 0.5f, 0.05f);
  table_.pri = floats(s.b * s.n, -2.0f, 0.25f);
  // Blocks: the lower layers, the forward branch, the backward layer.
  std::vector<int> cells = s.cells, outs = s.projections, ins;
  cells.push_back(s.branch_cells);
  outs.push_back(s.branch_out);
  cells.push_back(s.backward_cells);
  outs.push_back(s.joined);
  // The branch (g = F) and the backward layer (g = F + 1) both read the output of the last lower
  // layer, so the backward layer skips over the branch's. With the default shape the inputs are
  // 32, 12 and 12 and the outputs 12, 8 and 8.
  for (int g = 0; g <= F + 1; ++g) ins.push_back(g == 0 ? s.b * s.fea_dim : g == F + 1 ? outs[F - 1] : outs[g - 1]);
  for (int g = 0; g <= F + 1; ++g) {
    block_record& b = rec_.blocks[g];
    const std::size_t N = static_cast<std::size_t>(cells[g]), in = static_cast<std::size_t>(ins[g]),
                      P = static_cast<std::size_t>(outs[g]);
    b.in_width = cells[g];
    b.in_rows = ins[g];
    b.rec_width = cells[g];
    b.rec_rows = outs[g];
    b.cell = cells[g];
    b.proj_cols = outs[g];
    b.proj_rows = cells[g];
    for (int k = 0; k < 4; ++k) {
      // Block 0 holds 16-bit input weights and the others 8-bit ones. Every reader of in_gate
      // picks its cast by the same g == 0 test, so the two must change together.
      if (g == 0) b.in_gate[k] = seeded<std::int16_t>(N * in, 300);
      else b.in_gate[k] = seeded<std::int8_t>(N * in, s.int8_range);
      b.bias[k] = alloc<float>(N);
      for (std::size_t i = 0; i < N; ++i) b.bias[k][i] = static_cast<float>(seeded<std::int8_t>(1, 100)[0]) / 1000.0f;
      b.rec_gate[k] = seeded<std::int8_t>(N * P, s.int8_range);
      // The exponent sets the real size of a weight: up to 300 / 2^10, about 0.29, in block 0, and
      // by default up to 40 / 2^7, about 0.31, in the 8-bit gates.
      rec_.gate_c1[g][k] = static_cast<std::int8_t>(g == 0 ? k_ew0 : s.int8_exponent);
      rec_.gate_c2[g][k] = k_ea;
      rec_.gate_c3[g][k] = static_cast<std::int8_t>(s.int8_exponent);
    }
    for (int k = 0; k < 3; ++k) {
      b.peephole[k] = seeded<std::int16_t>(N, 400);
      rec_.gate_c4[g][k] = k_ep;
    }
    b.projection = seeded<std::int16_t>(P * N, 300);
    rec_.block_c1[g] = k_ej;
    rec_.block_c2[g] = k_em;
  }
  // One entry more than there are blocks, because qstep reads the position after its own for the
  // output exponent, and the backward block F + 1 thus reads F + 2. The entries are all equal,
  // which lets one layer's output feed both the branch and the backward layer, and lets their two
  // outputs sit side by side in one dense input.
  for (int g = 0; g <= F + 2; ++g) rec_.block_c3[g] = k_ex;
  std::vector<int> d_out = s.dense_out;
  d_out.push_back(s.b * s.n);
  table_.dense = static_cast<int>(d_out.size());
  // in carries the width from layer to layer: each layer has as many rows as the one before it has
  // columns. The default shape gives 16 inputs to 12 outputs, then 12 to b x n = 12.
  int in = s.dense0_in > 0 ? s.dense0_in : 2 * s.joined;
  for (std::size_t k = 0; k < d_out.size(); ++k) {
    auto& d = rec_.dense[k];
    d.cols = d_out[k];
    d.rows = in;
    d.weight = seeded<std::int8_t>(static_cast<std::size_t>(d.cols) * static_cast<std::size_t>(d.rows), s.int8_range);
    d.bias = alloc<float>(static_cast<std::size_t>(d.cols));
    for (int i = 0; i < d.cols; ++i) d.bias[i] = static_cast<float>(seeded<std::int8_t>(1, 100)[0]) / 500.0f;
    rec_.dense_c1[k] = static_cast<std::int8_t>(s.int8_exponent);
    rec_.dense_c2[k] = k_eb;
    // Entry k is the exponent of the input of dense layer k in ubrnn_fixed_reference, which reads
    // it from k = 1 on; layer 0 takes its input exponent from block_c3.
    rec_.dense_c3[k] = static_cast<std::int8_t>(k == 0 ? 6 : 5);
    in = d.cols;
  }
  rec_.shared_c[0] = 11;
  rec_.shared_c[1] = 22;
  rec_.shared_c[2] = 11;
  holder_ = {&rec_, sres::nnblob::k_holder_kind_network};
}

namespace {

using vec = std::vector<double>;

double sig(double v) { return 1.0 / (1.0 + std::exp(-v)); }

// A block with its integers turned into real values. The gates stand in the order input, forget,
// output, cell input; only the first three have a peephole. Matrices are stored one output after
// the other, so cell i's input weights start at i * in.
struct layer_d {
  int N = 0, in = 0, P = 0;
  std::vector<vec> W, U;  // per gate, N x in / N x P
  std::vector<vec> bias, peep;
  vec proj;  // P x N
};

// Multiplying by a power of two only moves the binary point, so the doubles hold the integer
// weights exactly: 300 with exponent 10 becomes 0.29296875.
template <class T>
vec deq(const T* p, std::size_t n, int e) {
  vec v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>(p[i]) * std::ldexp(1.0, -e);
  return v;
}

layer_d layer_of(const network_record& r, int g) {
  const block_record& b = r.blocks[g];
  layer_d l;
  l.N = b.in_width;
  l.in = b.in_rows;
  l.P = b.proj_cols;
  const std::size_t N = static_cast<std::size_t>(l.N);
  for (int k = 0; k < 4; ++k) {
    const std::size_t n = N * static_cast<std::size_t>(l.in);
    l.W.push_back(g == 0 ? deq(static_cast<const std::int16_t*>(b.in_gate[k]), n, r.gate_c1[g][k])
                         : deq(static_cast<const std::int8_t*>(b.in_gate[k]), n, r.gate_c1[g][k]));
    l.U.push_back(deq(b.rec_gate[k], N * static_cast<std::size_t>(l.P), r.gate_c3[g][k]));
    l.bias.emplace_back(b.bias[k], b.bias[k] + N);
  }
  for (int k = 0; k < 3; ++k) l.peep.push_back(deq(b.peephole[k], N, r.gate_c4[g][k]));
  l.proj = deq(b.projection, static_cast<std::size_t>(l.P) * N, r.block_c1[g]);
  return l;
}

struct state {
  vec out, c;
};

// One step: peepholes of the input and forget gates on tanh of the previous cell, of the output
// gate on tanh of the new one.
vec step(const layer_d& l, const vec& x, state* s) {
  const std::size_t N = static_cast<std::size_t>(l.N), in = static_cast<std::size_t>(l.in),
                    P = static_cast<std::size_t>(l.P);
  // An empty state means the start of a sequence and is filled with zeros, so callers need only
  // pass a default-constructed one.
  if (s->out.empty()) s->out.assign(P, 0.0);
  if (s->c.empty()) s->c.assign(N, 0.0);
  vec m(N);
  vec c_new(N);
  for (std::size_t i = 0; i < N; ++i) {
    double a[4];
    for (int k = 0; k < 4; ++k) {
      double v = l.bias[k][i];
      for (std::size_t t = 0; t < in; ++t) v += l.W[k][i * in + t] * x[t];
      for (std::size_t t = 0; t < P; ++t) v += l.U[k][i * P + t] * s->out[t];
      a[k] = v;
    }
    const double tc_prev = std::tanh(s->c[i]);
    const double ig = sig(a[0] + l.peep[0][i] * tc_prev);
    const double fg = sig(a[1] + l.peep[1][i] * tc_prev);
    const double gg = std::tanh(a[3]);
    c_new[i] = fg * s->c[i] + ig * gg;
    const double tc = std::tanh(c_new[i]);
    // The output gate has to wait for the new cell value, which is why its sum a[2] is completed
    // here and not with the other gates.
    const double og = sig(a[2] + l.peep[2][i] * tc);
    m[i] = og * tc;
  }
  // All cells above read the previous s->out, so the new output is built apart and stored only
  // once the whole step is done.
  vec out(P, 0.0);
  for (std::size_t p = 0; p < P; ++p)
    for (std::size_t i = 0; i < N; ++i) out[p] += l.proj[p * N + i] * m[i];
  s->c = c_new;
  s->out = out;
  return out;
}

}  // namespace

std::vector<std::vector<double>> ubrnn_reference(const network_record& r, const std::vector<std::vector<float>>& frames) {
  const auto& lt = *r.layers;
  const int b = lt.splice, n = lt.pri_per_splice, fea = lt.fea_dim, F = lt.lstm_layers, K = lt.dense;
  const int T = static_cast<int>(frames.size());
  // Rounds up, so a partial last super-frame still counts. Five frames with b = 4 give D = 2, and
  // the second super-frame reads frame 4 four times through the min below. No frames give D = 0
  // and an empty result.
  const int D = (T + b - 1) / b;
  std::vector<layer_d> layers;
  for (int g = 0; g <= F + 1; ++g) layers.push_back(layer_of(r, g));
  // The branch must give at least this many values, and the first dense layer must have at least 2
  // x part inputs.
  const int part = layers[static_cast<std::size_t>(F + 1)].P;
  // Only the forward blocks keep a state across the whole stream; the backward layer gets a new
  // one in each window.
  std::vector<state> st(static_cast<std::size_t>(F + 1));
  std::vector<vec> ring(static_cast<std::size_t>(D)), branch(static_cast<std::size_t>(D));
  for (int t = 0; t < D; ++t) {
    vec x(static_cast<std::size_t>(b * fea));
    for (int s = 0; s < b; ++s) {
      const int f = std::min(t * b + s, T - 1);
      for (int d = 0; d < fea; ++d)
        x[static_cast<std::size_t>(s * fea + d)] =
            (static_cast<double>(frames[static_cast<std::size_t>(f)][static_cast<std::size_t>(d)]) - lt.mean[d]) * lt.var[d];
    }
    for (int j = 0; j <= F; ++j) {
      x = step(layers[static_cast<std::size_t>(j)], j == F ? ring[static_cast<std::size_t>(t)] : x,
               &st[static_cast<std::size_t>(j)]);
      // ring keeps the last lower layer's output for every super-frame, because the backward layer
      // reads it again later, several times where windows overlap.
      if (j == F - 1) ring[static_cast<std::size_t>(t)] = x;
    }
    branch[static_cast<std::size_t>(t)] = x;
  }
  std::vector<std::vector<double>> out(static_cast<std::size_t>(T));
  // Super-frames from..to answered by one backward pass over newest .. oldest.
  auto answer = [&](int newest, int oldest, int from, int to) {
    // The backward pass starts from zeros at the newest super-frame and meets the answered ones
    // last: in the window 14 .. 0, super-frame 4 is reached after ten later ones. bwd is indexed
    // by absolute super-frame, and its entries below oldest stay empty.
    state bs;
    std::vector<vec> bwd(static_cast<std::size_t>(newest + 1));
    for (int t = newest; t >= oldest; --t) bwd[static_cast<std::size_t>(t)] = step(layers.back(), ring[static_cast<std::size_t>(t)], &bs);
    for (int t = from; t <= to; ++t) {
      vec y(static_cast<std::size_t>(r.dense[0].rows), 0.0);
      for (int i = 0; i < part; ++i) {
        y[static_cast<std::size_t>(i)] = branch[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
        y[static_cast<std::size_t>(part + i)] = bwd[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
      }
      for (int k = 0; k < K; ++k) {
        const auto& d = r.dense[k];
        vec z(static_cast<std::size_t>(d.cols));
        for (int o = 0; o < d.cols; ++o) {
          double v = d.bias[o];
          for (int i = 0; i < d.rows; ++i)
            v += static_cast<double>(d.weight[static_cast<std::size_t>(o) * static_cast<std::size_t>(d.rows) + static_cast<std::size_t>(i)]) *
                 std::ldexp(1.0, -r.dense_c1[k]) * y[static_cast<std::size_t>(i)];
          z[static_cast<std::size_t>(o)] = k == 0 ? std::max(0.0, v) : v;
        }
        y = z;
      }
      for (int k = 0; k < b; ++k) {
        const int f = t * b + k;
        // Rows for the padding frames are dropped: with five frames, the second super-frame covers
        // frames 4 .. 7 and only frame 4 is kept.
        if (f < T) out[static_cast<std::size_t>(f)].assign(y.begin() + k * n, y.begin() + (k + 1) * n);
      }
    }
  };
  answer_windows(D, answer);
  return out;
}

namespace {

using namespace seqnetfix::int_rules;

// Scaling in double keeps this to a single rounding. A bias of 0.1 with exponent 20 becomes
// 104858; the result must fit 32 bits.
std::int32_t fixed(float b, int e) { return static_cast<std::int32_t>(std::round(static_cast<double>(b) * std::ldexp(1.0, e))); }

// Activations are held by their values (an 8-bit row's bytes plus its offset): every product of
// the fixtures' small weights is exact in both forms.
using ivec = std::vector<std::int64_t>;

// tc keeps the table's tanh of the cell for the next step, where the input and forget peepholes
// read it.
struct qstate {
  ivec out, c, tc;
};

// v / 2^a rounded to float, times 2^b, rounded half away from zero, held in lo .. hi.
std::int64_t requant(int a, int b, std::int64_t x, long lo, long hi) {
  // The cast to float is part of the rule: a sum beyond 2^24 can lose low bits there, so working
  // in double throughout could round a near tie differently. With a = 22 and b = 5, x = 2^22
  // stands for 1.0 and gives 32.
  const float y = static_cast<float>(static_cast<double>(x) / std::ldexp(1.0, a)) * std::ldexp(1.0f, b);
  return clampl(rnd(y), lo, hi);
}

std::int64_t dot(const std::int8_t* w, const ivec& x, int n) {
  std::int64_t a = 0;
  for (int i = 0; i < n; ++i) a += static_cast<std::int64_t>(w[i]) * x[static_cast<std::size_t>(i)];
  return a;
}

// One step of block g (input exponent position p_in): x holds 16-bit features for block 0, else
// the values of the layer before. Outputs are requantised to 8 bits or (wide) 16 bits.
ivec qstep(const network_record& r, int g, int p_in, const ivec& x, bool wide, qstate* s) {
  const block_record& b = r.blocks[g];
  const int N = b.in_width, in = b.in_rows, P = b.proj_cols;
  const int Es = r.shared_c[0], Ec = r.shared_c[1], Et = r.shared_c[2];
  const int EXi = r.block_c3[p_in], EXo = r.block_c3[p_in + 1];
  if (s->out.empty()) s->out.assign(static_cast<std::size_t>(P), 0);
  if (s->c.empty()) s->c.assign(static_cast<std::size_t>(N), 0);
  if (s->tc.empty()) s->tc.assign(static_cast<std::size_t>(N), 0);
  ivec m(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    std::int32_t G[4];
    for (int k = 0; k < 4; ++k) {
      const int EA = r.gate_c2[g][k], EW = r.gate_c1[g][k], EU = r.gate_c3[g][k];
      std::int64_t acc = 0;
      if (g == 0) {
        const auto* w = static_cast<const std::int16_t*>(b.in_gate[k]) + static_cast<std::ptrdiff_t>(i) * in;
        for (int t = 0; t < in; ++t) acc += static_cast<std::int64_t>(w[t]) * x[static_cast<std::size_t>(t)];
      } else {
        acc = dot(static_cast<const std::int8_t*>(b.in_gate[k]) + static_cast<std::ptrdiff_t>(i) * in, x, in);
      }
      // Features carry exponent 10, so in block 0 the sum has 10 + 10 = 20, already the gate
      // exponent; in later blocks it has 7 + 5 = 12 by default. The bias is converted to the gate
      // exponent EA before it is added.
      const std::int32_t gin = shift_add(EA, EW + (g == 0 ? 10 : EXi), static_cast<std::int32_t>(acc), fixed(b.bias[k][i], EA));
      std::int32_t t = static_cast<std::int32_t>(dot(b.rec_gate[k] + static_cast<std::ptrdiff_t>(i) * P, s->out, P));
      // The peephole term joins the recurrent sum at exponent EU + EXo before that sum is brought
      // to the gate exponent. The order matters, since each rescaling may round. s->tc still holds
      // the previous step's value here.
      if (k < 2)
        t = shift_add(EU + EXo, r.gate_c4[g][k] + Et, b.peephole[k][i] * s->tc[static_cast<std::size_t>(i)], t);
      G[k] = shift_add(EA, EXo + EU, t, gin);
    }
    const std::int16_t ig = table_fn(false, Es, r.gate_c2[g][0], G[0]);
    const std::int16_t fg = table_fn(false, Es, r.gate_c2[g][1], G[1]);
    const std::int16_t gg = table_fn(true, Et, r.gate_c2[g][3], G[3]);
    std::int64_t& c = s->c[static_cast<std::size_t>(i)];
    // c refers to the stored state, so the 16-bit copy of the old cell must be taken before the
    // next line overwrites it.
    const std::int16_t c16 = rq16(Ec, Et, c);
    // Both products carry exponent Es + Et, which the constructor makes equal to the cell
    // exponent: 11 + 11 = 22.
    c = shift_add(Ec, Es + Et, static_cast<std::int32_t>(ig) * gg, static_cast<std::int32_t>(fg) * c16);
    const std::int16_t tc = table_fn(true, Et, Ec, static_cast<std::int32_t>(c));
    s->tc[static_cast<std::size_t>(i)] = tc;
    const std::int32_t go = shift_add(r.gate_c2[g][2], r.gate_c4[g][2] + Et, static_cast<std::int32_t>(b.peephole[2][i]) * tc, G[2]);
    const std::int16_t o = table_fn(false, Es, r.gate_c2[g][2], go);
    m[static_cast<std::size_t>(i)] = rq16(Es + Et, r.block_c2[g], static_cast<std::int32_t>(o) * tc);
  }
  for (int p = 0; p < P; ++p) {
    std::int64_t a = 0;
    for (int i = 0; i < N; ++i) a += static_cast<std::int64_t>(b.projection[static_cast<std::size_t>(p) * N + i]) * m[static_cast<std::size_t>(i)];
    s->out[static_cast<std::size_t>(p)] =
        requant(r.block_c1[g] + r.block_c2[g], EXo, static_cast<std::int32_t>(a), wide ? -32768 : -128, wide ? 32767 : 127);
  }
  return s->out;
}

}  // namespace

std::vector<std::vector<float>> ubrnn_fixed_reference(const network_record& r, const std::vector<std::vector<float>>& frames,
                                                      bool wide) {
  const auto& lt = *r.layers;
  const int b = lt.splice, n = lt.pri_per_splice, fea = lt.fea_dim, F = lt.lstm_layers, K = lt.dense, L = F + 1;
  // The backward values start at this fixed position however narrow the layers are, so the first
  // dense layer needs at least part inputs plus the backward values copied. A small shape must set
  // dense0_in for that, for example 350 for the 8-bit form.
  const int part = wide ? 300 : 175;
  const int T = static_cast<int>(frames.size());
  const int D = (T + b - 1) / b;
  std::vector<qstate> st(static_cast<std::size_t>(F + 1));
  std::vector<ivec> ring(static_cast<std::size_t>(D)), branch(static_cast<std::size_t>(D));
  for (int t = 0; t < D; ++t) {
    ivec x(static_cast<std::size_t>(b * fea));
    for (int s = 0; s < b; ++s) {
      const int f = std::min(t * b + s, T - 1);
      for (int d = 0; d < fea; ++d) {
        const float v = frames[static_cast<std::size_t>(f)][static_cast<std::size_t>(d)] - lt.mean[d];
        const float y = v * lt.var[d];
        // Mean and scale are applied in float before the rounding. A factor of 1024 is exponent
        // 10, as qstep assumes for block 0, so 0.5 becomes 512; the normalised feature must stay
        // below 32 in size to fit 16 bits.
        x[static_cast<std::size_t>(s * fea + d)] = static_cast<std::int16_t>(rnd(static_cast<double>(y) * 1024.0));
      }
    }
    for (int j = 0; j < F; ++j) x = qstep(r, j, j, x, wide, &st[static_cast<std::size_t>(j)]);
    ring[static_cast<std::size_t>(t)] = x;
    branch[static_cast<std::size_t>(t)] = qstep(r, F, F, x, wide, &st[static_cast<std::size_t>(F)]);
  }
  std::vector<std::vector<float>> out(static_cast<std::size_t>(T));
  auto answer = [&](int newest, int oldest, int from, int to) {
    qstate bs;
    std::vector<ivec> bwd(static_cast<std::size_t>(newest + 1));
    for (int t = newest; t >= oldest; --t)
      bwd[static_cast<std::size_t>(t)] = qstep(r, L, L, ring[static_cast<std::size_t>(t)], wide, &bs);
    for (int t = from; t <= to; ++t) {
      // The joined input: the first part values of each (zeros past a narrower output).
      const auto& d0 = r.dense[0];
      ivec y(static_cast<std::size_t>(d0.rows), 0);
      const ivec& f = branch[static_cast<std::size_t>(t)];
      const ivec& w = bwd[static_cast<std::size_t>(t)];
      for (int i = 0; i < part && i < static_cast<int>(f.size()); ++i) y[static_cast<std::size_t>(i)] = f[static_cast<std::size_t>(i)];
      for (int i = 0; i < part && i < static_cast<int>(w.size()); ++i) y[static_cast<std::size_t>(part + i)] = w[static_cast<std::size_t>(i)];
      for (int k = 0; k < K; ++k) {
        const auto& d = r.dense[k];
        ivec z(static_cast<std::size_t>(d.cols));
        for (int o = 0; o < d.cols; ++o) {
          const std::int64_t acc = dot(d.weight + static_cast<std::ptrdiff_t>(o) * d.rows, y, d.rows);
          const int in_e = k == 0 ? r.block_c3[L] : r.dense_c3[k];
          const std::int32_t a = shift_add(r.dense_c2[k], r.dense_c1[k] + in_e, static_cast<std::int32_t>(acc), fixed(d.bias[o], r.dense_c2[k]));
          // The last layer always leaves at exponent 5, which the division by 32 below undoes: 48
          // is returned as 1.5. A rectified layer 0 has no negative values and so can use the full
          // byte range up to 255, while the layers between keep a signed range.
          if (k == K - 1) z[static_cast<std::size_t>(o)] = rq16(r.dense_c2[k], 5, a);
          else if (k == 0) z[static_cast<std::size_t>(o)] = a <= 0 ? 0 : requant(r.dense_c2[0], r.dense_c3[1], a, 0, wide ? 32767 : 255);
          else z[static_cast<std::size_t>(o)] = requant(r.dense_c2[k], r.dense_c3[k + 1], a, wide ? -32768 : -128, wide ? 32767 : 127);
        }
        y = z;
      }
      for (int k = 0; k < b; ++k) {
        const int fr = t * b + k;
        if (fr >= T) continue;
        // Values are appended and not assigned, so a row has exactly n entries only because
        // answer_windows answers each super-frame once.
        for (int v = 0; v < n; ++v) out[static_cast<std::size_t>(fr)].push_back(static_cast<float>(y[static_cast<std::size_t>(k * n + v)]) / 32.0f);
      }
    }
  };
  answer_windows(D, answer);
  return out;
}

}  // namespace netblob

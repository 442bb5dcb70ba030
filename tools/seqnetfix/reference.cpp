/*
 * Runs recurrent networks over a frame sequence in double precision, in 8-bit integers with byte
 * offsets, or in 16-bit integers. State is zeroed on entry and advances once per net.frames input
 * frames: the frames are stacked and normalised, passed through the recurrent layers and turned
 * into outputs by a dense layer. The float version takes the layer order from the network's lists,
 * while the integer versions run the recurrent layers first and then one dense layer. A step's
 * output is split into one row per frame, except for the CTC kind, which fills the first row and
 * leaves the others empty.
 */
#include "tools/seqnetfix/reference.h"

#include <algorithm>
#include <cmath>

#include "engine/nn/seqnet/seqnet_api.h"
#include "tools/seqnetfix/int_rules.h"

namespace seqnetfix {

namespace {

using seqnet::FcLayerRes;
using seqnet::LstmLayerRes;
using seqnet::RnnNetRes;
using vec = std::vector<double>;

const float* F(const void* p) { return static_cast<const float*>(p); }
double sig(double y) { return 1.0 / (1.0 + std::exp(-y)); }

vec matvec(const float* W, int rows, int cols, const vec& x) {
  vec y(static_cast<std::size_t>(rows), 0.0);
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < cols; ++k) y[r] += static_cast<double>(W[r * cols + k]) * x[k];
  return y;
}

// The stacked, normalised input row of one block (CTC: an all-zero frame stays as it is).
vec input_row(const RnnNetRes& net, const frames_t& frames, std::size_t first) {
  vec row;
  const std::vector<float>* last = &frames[first];
  for (int s = 0; s < net.frames; ++s) {
    // Past the end, the last frame is repeated: seven frames stacked by three give a final row
    // made of frame 6 three times.
    if (first + s < frames.size()) last = &frames[first + s];
    // Normalising a zero frame would turn it into -mean * scale, so the CTC kind passes it
    // through.
    const bool zero = net.kind == MLP_RES_RNN_CTC && std::all_of(last->begin(), last->end(), [](float v) { return v == 0.0f; });
    for (int k = 0; k < net.frame_width; ++k)
      row.push_back(zero ? 0.0 : (static_cast<double>((*last)[k]) - net.mean[k]) * net.scale[k]);
  }
  return row;
}

}  // namespace

std::vector<std::vector<double>> float_reference(const RnnNetRes& net, const frames_t& frames, const void* adapt_rec,
                                                 const seqnet::IvecRes* ivec) {
  // The adaptation record is a table of float pointers with fixed slots: input transforms from 0,
  // output peepholes from 512, gate biases from 640, and the dense transform and bias at 1024 and
  // 1028.
  const auto* adapt = static_cast<const float* const*>(adapt_rec);
  std::vector<std::vector<double>> result(frames.size());
  // Per recurrent layer: r is the projected output, c the cell and th its tanh. They carry over
  // between steps, and th must follow each change of c.
  std::vector<vec> r(static_cast<std::size_t>(net.rec_count)), c(r.size()), th(r.size());
  for (int j = 0; j < net.rec_count; ++j) {
    r[j].assign(static_cast<std::size_t>(net.lstm[j].proj_width), 0.0);
    c[j].assign(static_cast<std::size_t>(net.lstm[j].cell_width), 0.0);
    th[j] = c[j];
  }
  for (std::size_t first = 0; first < frames.size(); first += static_cast<std::size_t>(net.frames)) {
    vec x = input_row(net, frames, first);
    for (int p = 0; p < net.layers; ++p) {
      // A position is looked up in both lists and a dense match is handled first; one in neither
      // would leave rec at -1, so the lists must cover all layers.
      int fc = -1, rec = -1;
      for (int j = 0; j < net.fc_count; ++j)
        if (net.fc_list[j] == p) fc = j;
      for (int j = 0; j < net.rec_count; ++j)
        if (net.rec_list[j] == p) rec = j;
      if (fc >= 0) {
        const FcLayerRes& l = net.fc[fc];
        // Adapted input first goes through a square transform and then through the network's
        // separate adapted weights.
        vec y = adapt ? matvec(net.fc_adapt[2 * fc + 1], l.rows, l.cols, matvec(adapt[1024], l.cols, l.cols, x))
                      : matvec(F(l.W), l.rows, l.cols, x);
        const float* b = adapt ? adapt[1028] : F(l.bias);
        for (int i = 0; i < l.rows; ++i) {
          y[i] += b[i];
          // The last layer stays linear, so its raw values become the result.
          if (p != net.layers - 1) y[i] = sig(y[i]);
        }
        x = y;
        continue;
      }
      const int j = rec;
      const LstmLayerRes& l = net.lstm[j];
      const int n = l.cell_width;
      vec g[4];
      for (int k = 0; k < 4; ++k) {
        // With adaptation, gates 2 and 3 take transformed input, while gates 0 and 1 keep their
        // plain weights but still get adapted biases.
        g[k] = adapt && k >= 2 ? matvec(net.rec_adapt[8 * j + 4 + k], n, l.input_width,
                                        matvec(adapt[4 * j + k], l.input_width, l.input_width, x))
                               : matvec(F(l.W[k]), n, l.input_width, x);
        const vec u = matvec(F(l.U[k]), n, l.rec_width, r[j]);
        const float* b = adapt ? adapt[640 + 4 * j + k] : F(l.bias[k]);
        for (int i = 0; i < n; ++i) {
          g[k][i] += b[i] + u[i];
          // The vector holds four runs of gate_width values, one per gate, and acts on the first
          // recurrent layer alone.
          if (j == 0 && ivec && ivec->length / 4 == l.gate_width) g[k][i] += ivec->values[k * l.gate_width + i];
          // Gates 0 and 1 see the previous step's cell. Gate 2's peephole needs the new cell, so
          // it is added after the update.
          if (k < 2) g[k][i] += F(l.peep[k])[i] * th[j][i];
        }
      }
      const float* po = adapt ? adapt[512 + j] : F(l.peep[2]);
      vec m(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        // Gate 1 scales the old cell and gate 0 the new candidate; the cell must be final before
        // th and m are computed.
        c[j][i] = sig(g[1][i]) * c[j][i] + sig(g[0][i]) * std::tanh(g[3][i]);
        th[j][i] = std::tanh(c[j][i]);
        m[i] = sig(g[2][i] + po[i] * th[j][i]) * th[j][i];
      }
      r[j] = matvec(F(l.proj), l.proj_width, n, m);
      for (int i = 0; i < l.proj_width; ++i) r[j][i] += F(l.proj_bias)[i];
      x = r[j];
    }
    const int slots = net.kind == MLP_RES_RNN_CTC ? 1 : net.frames;
    // The bound drops rows for repeated frames, so a short last step writes no more rows than
    // there are input frames.
    for (int s = 0; s < slots && first + s < frames.size(); ++s)
      result[first + s].assign(x.begin() + s * net.out_width, x.begin() + (s + 1) * net.out_width);
  }
  return result;
}

using namespace int_rules;

std::vector<std::vector<float>> int8_reference(const RnnNetRes& net, const frames_t& frames, bool avx2) {
  std::vector<std::vector<float>> result(frames.size());
  // Shifts are stored in the low byte of record words, and ex() reads them as signed.
  const int K = net.rec_count, Et = ex(net.et), Ec = ex(net.ec), Es = ex(net.es);
  std::vector<std::vector<std::uint8_t>> out(K);
  // A layer output is out + off, an unsigned byte plus an offset that is zero or negative. Both
  // start at zero, which means a zero output.
  std::vector<int> off(K, 0);
  std::vector<std::vector<std::int32_t>> cell(K);
  std::vector<std::vector<std::int16_t>> tc(K);
  for (int j = 0; j < K; ++j) {
    out[j].assign(static_cast<std::size_t>(net.lstm8[j].proj_width), 0);
    cell[j].assign(static_cast<std::size_t>(net.lstm8[j].cell_width), 0);
    tc[j].assign(cell[j].size(), 0);
  }
  for (std::size_t first = 0; first < frames.size(); first += static_cast<std::size_t>(net.frames)) {
    // Input: (v - mean) * scale in single precision, then 10 fractional bits.
    std::vector<std::int16_t> x16;
    const std::vector<float>* last = &frames[first];
    for (int s = 0; s < net.frames; ++s) {
      if (first + s < frames.size()) last = &frames[first + s];
      const bool zero = net.kind == MLP_RES_RNN_CTC && std::all_of(last->begin(), last->end(), [](float v) { return v == 0.0f; });
      for (int k = 0; k < net.frame_width; ++k) {
        const float d = (*last)[k] - net.mean[k];
        const float y = d * net.scale[k];
        // Rounds half away from zero at 10 fraction bits and then wraps to 16 bits: 1.5 becomes
        // 1536.
        x16.push_back(zero ? 0 : static_cast<std::int16_t>(rnd(static_cast<double>(y) * 1024.0)));
      }
    }
    for (int j = 0; j < K; ++j) {
      const LstmLayerRes& l = net.lstm8[j];
      const int c = l.cell_width, h = l.proj_width, in = l.input_width;
      const int EXo = ex(net.ex[j + 1]);
      std::vector<std::int32_t> G[4];
      for (int k = 0; k < 4; ++k) {
        G[k].resize(static_cast<std::size_t>(c));
        const int EA = ex(net.ea[j][k]), EW = ex(net.ew[j][k]), EU = ex(net.eu[j][k]);
        for (int r = 0; r < c; ++r) {
          std::int64_t acc = 0;
          int from;
          // The first layer multiplies 16-bit inputs exactly in 64 bits; later layers read the
          // bytes below them and need the offset correction.
          if (j == 0) {
            const auto* w = static_cast<const std::int16_t*>(l.W[k]) + r * in;
            for (int i = 0; i < in; ++i) acc += static_cast<std::int64_t>(w[i]) * x16[i];
            from = EW + 10;
          } else {
            const auto* w = static_cast<const std::int8_t*>(l.W[k]) + r * in;
            long sum = 0;
            for (int i = 0; i < in; ++i) sum += w[i];
            // Adds back the offset that the bytes lack. Values -3 and 5 are stored as 0 and 8 with
            // offset -3; weights 2 and 1 give 8 + (-3 * 3) = -1, the same as 2 * -3 + 5.
            acc = dot8(avx2, w, out[j - 1].data(), in) + static_cast<std::int64_t>(off[j - 1]) * sum;
            from = EW + ex(net.ex[j]);
          }
          std::int32_t gin = shift_add(EA, from, acc, static_cast<const std::int32_t*>(l.bias[k])[r]);
          const auto* u = static_cast<const std::int8_t*>(l.U[k]) + r * h;
          long usum = 0;
          for (int i = 0; i < h; ++i) usum += u[i];
          std::int32_t t = dot8(avx2, u, out[j].data(), h) + off[j] * static_cast<std::int32_t>(usum);
          if (k < 2) {
            // The peephole product uses the previous step's tc and is brought to the recurrent
            // product's bits before both move to the gate's bits.
            const std::int32_t sp = static_cast<const std::int16_t*>(l.peep[k])[r] * tc[j][r];
            t = shift_add(EU + EXo, ex(net.ep[j][k]) + Et, sp, t);
          }
          G[k][r] = shift_add(EA, EXo + EU, t, gin);
        }
      }
      std::vector<std::int16_t> m(static_cast<std::size_t>(c));
      for (int r = 0; r < c; ++r) {
        const std::int16_t i = table_fn(false, Es, ex(net.ea[j][0]), G[0][r]);
        const std::int16_t f = table_fn(false, Es, ex(net.ea[j][1]), G[1][r]);
        const std::int16_t g = table_fn(true, Et, ex(net.ea[j][3]), G[3][r]);
        // The old cell must be read here, before the next line overwrites it; it is rounded and
        // saturated to 16 bits at Et.
        const std::int16_t c16 = rq16(Ec, Et, cell[j][r]);
        cell[j][r] = shift_add(Ec, Es + Et, static_cast<std::int32_t>(i) * g, static_cast<std::int32_t>(f) * c16);
        tc[j][r] = table_fn(true, Et, Ec, cell[j][r]);
        const std::int32_t so = static_cast<const std::int16_t*>(l.peep[2])[r] * tc[j][r];
        // The output gate adds its peephole from the tc just computed, so this cannot move into
        // the gate loop above.
        const std::int32_t go = shift_add(ex(net.ea[j][2]), ex(net.ep[j][2]) + Et, so, G[2][r]);
        const std::int16_t o = table_fn(false, Es, ex(net.ea[j][2]), go);
        m[r] = rq16(Es + Et, ex(net.em[j]), static_cast<std::int32_t>(o) * tc[j][r]);
      }
      std::vector<int> v(static_cast<std::size_t>(h));
      // Starting from zero keeps the offset at or below zero, even when no value is negative.
      int low = 0;
      for (int r = 0; r < h; ++r) {
        std::int64_t acc = 0;
        const auto* p = static_cast<const std::int16_t*>(l.proj) + r * c;
        for (int i = 0; i < c; ++i) acc += static_cast<std::int64_t>(p[i]) * m[i];
        // The sum is cut to 32 bits before it is rescaled, so an overflow wraps rather than
        // saturates.
        const float y = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(acc)) /
                                           std::ldexp(1.0, ex(net.ej[j]) + ex(net.em[j]))) *
                        std::ldexp(1.0f, EXo);
        v[r] = static_cast<int>(clampl(rnd(y), -128, 127));
        low = std::min(low, v[r]);
      }
      // Values lie in -128..127 and low is no greater than any of them, so the difference fits
      // 0..255.
      for (int r = 0; r < h; ++r) out[j][r] = static_cast<std::uint8_t>(v[r] - low);
      // Must be stored together with the new bytes, because the next layer and the next step
      // combine the two.
      off[j] = low;
    }
    const FcLayerRes& l = net.fc8[0];
    std::vector<std::int16_t> y(static_cast<std::size_t>(l.rows));
    for (int r = 0; r < l.rows; ++r) {
      const auto* w = static_cast<const std::int8_t*>(l.W) + r * l.cols;
      long sum = 0;
      for (int i = 0; i < l.cols; ++i) sum += w[i];
      const std::int64_t acc = dot8(avx2, w, out[K - 1].data(), l.cols) + static_cast<std::int64_t>(off[K - 1]) * sum;
      const std::int32_t a = shift_add(ex(net.eb), ex(net.ex[K]) + ex(net.ef), acc, static_cast<const std::int32_t*>(l.bias)[r]);
      // Outputs have 5 fraction bits, which the division by 32 below undoes: 48 stands for 1.5.
      y[r] = rq16(ex(net.eb), 5, a);
    }
    const int slots = net.kind == MLP_RES_RNN_CTC ? 1 : net.frames;
    for (int s = 0; s < slots && first + s < frames.size(); ++s)
      for (int k = 0; k < net.out_width; ++k) result[first + s].push_back(static_cast<float>(y[s * net.out_width + k]) / 32.0f);
  }
  return result;
}

namespace {
// v shifted left (s >= 0) or arithmetically right, in 64 bits, then its low 32 bits.
std::int32_t sh(std::int64_t v, int s) {
  return static_cast<std::int32_t>(s >= 0 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(v) << s) : v >> -s);
}
std::int32_t lo(std::int64_t v) { return static_cast<std::int32_t>(v); }
// 32-bit sums of 16-bit products over n values (the sums wrap).
std::int32_t dot16(const std::int16_t* w, const std::int16_t* x, int n) {
  std::int64_t s = 0;
  for (int i = 0; i < n; ++i) s += static_cast<std::int64_t>(w[i]) * x[i];
  return lo(s);
}
}  // namespace

std::vector<std::vector<float>> int16_reference(const RnnNetRes& net, const frames_t& frames, const void* adapt,
                                                bool adapted_call) {
  std::vector<std::vector<float>> result(frames.size());
  const int K = net.rec_count, Et = ex(net.e16_t), Ec = ex(net.e16_c), Es = ex(net.e16_s);
  const auto* ad = static_cast<const float* const*>(adapt);
  // Either the flag or a record selects the adapted rounding of the output gate, so a call can
  // take that path with no record at all.
  const bool adapted = adapted_call || ad;
  std::vector<std::vector<std::int16_t>> out(K), tc(K);
  std::vector<std::vector<std::int32_t>> cell(K);
  for (int j = 0; j < K; ++j) {
    out[j].assign(static_cast<std::size_t>(net.lstm16[j].proj_width), 0);
    cell[j].assign(static_cast<std::size_t>(net.lstm16[j].cell_width), 0);
    tc[j].assign(cell[j].size(), 0);
  }
  for (std::size_t first = 0; first < frames.size(); first += static_cast<std::size_t>(net.frames)) {
    std::vector<std::int16_t> x;
    const std::vector<float>* last = &frames[first];
    for (int s = 0; s < net.frames; ++s) {
      if (first + s < frames.size()) last = &frames[first + s];
      const bool zero = net.kind == MLP_RES_RNN_CTC && std::all_of(last->begin(), last->end(), [](float v) { return v == 0.0f; });
      for (int k = 0; k < net.frame_width; ++k) {
        const float y = ((*last)[k] - net.mean[k]) * net.scale[k];
        x.push_back(zero ? 0 : static_cast<std::int16_t>(rnd(static_cast<double>(y) * 1024.0)));
      }
    }
    for (int j = 0; j < K; ++j) {
      const LstmLayerRes& l = net.lstm16[j];
      const int c = l.cell_width, h = l.proj_width, in = l.input_width;
      const int B = ex(net.e16_acc[j]), Fj = ex(net.e16_rec[j]), D = ex(net.e16_out[j]), A = ex(net.e16_peep[j]);
      const int C = ex(net.e16_proj[j]), E = ex(net.e16_m[j]);
      // From the record, this form takes just the output peephole, read as 16-bit values from slot
      // 544 + j; a null slot falls back to the layer's own.
      const auto* peep_o = ad && ad[544 + j] ? reinterpret_cast<const std::int16_t*>(ad[544 + j])
                                             : static_cast<const std::int16_t*>(l.peep[2]);
      std::vector<std::int16_t> m(static_cast<std::size_t>(c));
      // out[j] is replaced after this loop, so each cell sees the whole of the previous step's
      // output.
      for (int v = 0; v < c; ++v) {
        std::int32_t a[4], u[4];
        for (int k = 0; k < 4; ++k) {
          a[k] = lo(static_cast<std::int64_t>(dot16(static_cast<const std::int16_t*>(l.W[k]) + v * in, x.data(), in)) +
                    static_cast<const std::int32_t*>(l.bias[k])[v]);
          u[k] = dot16(static_cast<const std::int16_t*>(l.U[k]) + v * h, out[j].data(), h);
        }
        std::int16_t g16[4];
        // Gate 2 is left out because its peephole depends on the cell computed further down.
        for (int k : {0, 1, 3}) {
          // The recurrent sum has Fj + D fraction bits and is shifted to the B bits of the input
          // sum and bias.
          std::int64_t t = static_cast<std::int64_t>(a[k]) + sh(u[k], B - (Fj + D));
          if (k < 2) t = lo(t) + static_cast<std::int64_t>(sh(static_cast<std::int64_t>(static_cast<const std::int16_t*>(l.peep[k])[v]) * tc[j][v], B - (A + Et)));
          g16[k] = table_fn(k == 3, k == 3 ? Et : Es, B, lo(t));
        }
        // The old cell moves from Ec to Et bits, so both products stand at Es + Et before they are
        // added and wrapped.
        cell[j][v] = lo(static_cast<std::int64_t>(g16[3]) * g16[0] + static_cast<std::int64_t>(g16[1]) * sh(cell[j][v], Et - Ec));
        tc[j][v] = table_fn(true, Et, Ec, cell[j][v]);
        const std::int64_t pt = static_cast<std::int64_t>(peep_o[v]) * tc[j][v];
        // The adapted path shifts by way of B bits and can lose low bits. With B = 10, Fj + D = 13
        // and A + Et = 13, a sum of 5 becomes 0 there, but stays 5 with the single shift.
        const std::int32_t xo = adapted ? lo(sh(sh(u[2], B - (Fj + D)), A - B + Et) + pt) : lo(sh(u[2], Et + A - Fj - D) + pt);
        const int d = Et + A;
        // Adds at the finer of the two precisions: with d at least B, the input sum is raised to d
        // bits and the total brought back; otherwise the other term is raised to B.
        const std::int32_t z = d >= B ? sh(static_cast<std::int64_t>(sh(a[2], d - B)) + xo, B - d)
                                      : lo(static_cast<std::int64_t>(sh(xo, B - d)) + a[2]);
        const std::int16_t o = table_fn(false, Es, B, z);
        // Shifts and wraps, where the 8-bit form rounds and saturates.
        m[v] = static_cast<std::int16_t>(sh(static_cast<std::int64_t>(o) * tc[j][v], E - Es - Et));
      }
      for (int r = 0; r < h; ++r) {
        const std::int32_t acc = dot16(static_cast<const std::int16_t*>(l.proj) + r * c, m.data(), c);
        // The bias is added at the product's C + E bits; the total is then scaled to D bits,
        // truncated toward zero and cut to 16 bits.
        const long double t = (static_cast<long double>(acc) + static_cast<const std::int32_t*>(l.proj_bias)[r]) *
                              std::ldexp(1.0L, D - C - E);
        out[j][r] = static_cast<std::int16_t>(static_cast<std::int64_t>(std::trunc(t)));
      }
      // The next layer, or the dense layer after the last one, reads these signed values directly,
      // with no offset.
      x = out[j];
    }
    const FcLayerRes& l = net.fc16[0];
    std::vector<std::int16_t> y(static_cast<std::size_t>(l.rows));
    for (int r = 0; r < l.rows; ++r) {
      const std::int32_t acc = dot16(static_cast<const std::int16_t*>(l.W) + r * l.cols, x.data(), l.cols);
      // The product's bits are the dense weight bits plus the last recurrent layer's output bits,
      // so at least one recurrent layer is required.
      const std::int32_t a = shift_add(ex(net.e16_fb), ex(net.e16_fw) + ex(net.e16_out[K - 1]), acc,
                                       static_cast<const std::int32_t*>(l.bias)[r]);
      y[r] = rq16(ex(net.e16_fb), 5, a);
    }
    const int slots = net.kind == MLP_RES_RNN_CTC ? 1 : net.frames;
    for (int s = 0; s < slots && first + s < frames.size(); ++s)
      for (int k = 0; k < net.out_width; ++k) result[first + s].push_back(static_cast<float>(y[s * net.out_width + k]) / 32.0f);
  }
  return result;
}

}  // namespace seqnetfix

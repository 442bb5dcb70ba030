/*
 * Computes the block-RNN in fixed point for both activation widths, with `Wide` choosing the
 * element type, the weight tables and whether row offsets exist. Input features are normalised
 * into `x16_`, then `layer` runs one time step per stream group, taking each stream's recurrent
 * state from its history and putting it back afterwards. `backward` runs the last recurrent layer
 * over a window from a zero state, `join` sets its outputs beside the saved forward rows, and
 * `outputs` turns these into the floats that `final_row` returns. The stages pass data through
 * member buffers of four rows each, so they depend on being called in that order with matching row
 * counts.
 */
#include "engine/nn/seqnet/ubrnn/decode_ubrnn_fixed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/nn/seqnet/rnn/fixpoint.h"
#include "engine/nn/seqnet/rnn/rnn_stream_state.h"
#include "engine/nn/seqnet/seqnet_handle.h"

namespace seqnet {

namespace {

// The argument is evaluated in int before the clamp, so index products such as r * M must fit an
// int.
std::size_t sz(int v) { return static_cast<std::size_t>(v > 0 ? v : 0); }

// acc[r][o] += f_r x sums[o] for each of the rows (an 8-bit input row with offset f stands for
// its bytes plus f), in the accumulators' wrapping 32-bit arithmetic.
void add_offsets(std::int32_t* acc, int rows, int M, const std::int8_t* f, const std::vector<std::int32_t>& sums) {
  for (int r = 0; r < rows; ++r) {
    // A zero offset adds nothing, so the row is skipped. Otherwise, an offset of -3 with a column
    // sum of 10 adds -30 to that output.
    if (f[r] == 0) continue;
    std::int32_t* a = acc + sz(r * M);
    for (int o = 0; o < M; ++o)
      a[o] = static_cast<std::int32_t>(static_cast<std::uint32_t>(a[o]) +
                                       static_cast<std::uint32_t>(static_cast<std::int32_t>(f[r]) * sums[sz(o)]));
  }
}

// The rectified output of output layer 0: v / 2^a rounded to float, times 2^b, rounded half away
// from zero and held in 0 .. top (bytes without an offset, or 16-bit values).
template <class T>
T rectified(int a, int b, std::int32_t v, double top) {
  // Values at or below zero end here, so adding 0.5 and truncating is enough to round the rest
  // half away from zero. With a = 4, b = 2 and v = 10: 10 / 16 = 0.625, times 4 is 2.5, which
  // becomes 3. The cap is applied before the cast so that the result fits T.
  if (v <= 0) return 0;
  const float y = static_cast<float>(static_cast<long double>(v) / std::ldexp(1.0L, a)) * std::ldexp(1.0f, b);
  const double r = std::trunc(static_cast<double>(y) + 0.5);
  return static_cast<T>(r > top ? top : r);
}

// A row of a layer's output from its 32-bit products: 8 bits with the row's offset, or 16 bits.
template <class T>
std::int8_t requant_row(int a, int b, const std::int32_t* x, int count, T* out) {
  // The 16-bit form has no offsets; returning 0 lets callers store the result the same way for
  // both forms.
  if constexpr (std::is_same_v<T, std::int16_t>) {
    fixp::requant16(a, b, x, count, out);
    return 0;
  } else {
    return fixp::requant8(a, b, x, count, out);
  }
}

}  // namespace

// The kernels work on four rows whatever the number of streams, which is why the buffers from
// `rows` hold four. Rows beyond the streams in use yield results that the later loops, bounded by
// the row count, do not read.
template <bool Wide>
void Decode_ubrnn_fixed<Wide>::product(int n, int M, const std::vector<std::int8_t>& W8,
                                       const std::vector<std::int16_t>& W16, const act* x, std::int32_t* out) const {
  if constexpr (Wide) k_.matvec4_s16_s32(n, M, W16.data(), x, out);
  else k_.matvec4_u8s8_s32(n, M, W8.data(), x, out);
}

// Each row places its F frames side by side, frame s starting at column s * width, and every frame
// uses the same per-dimension mean and scale. Columns from F * width up to in_pad are not written
// here.
template <bool Wide>
void Decode_ubrnn_fixed<Wide>::normalize_input(int N, int F, int width, int distance) {
  const int in = view_->qlayers[0].in_pad;
  std::int16_t* x = rows(x16_, sz(in));
  for (int r = 0; r < N; ++r)
    for (int s = 0; s < F; ++s) {
      const float* src = input_rows_ + static_cast<std::ptrdiff_t>(r) * distance + s * width;
      std::int16_t* dst = x + sz(r * in + s * width);
      for (int d = 0; d < width; ++d) {
        const float v = src[d] - view_->mean[d];
        dst[d] = fixp::quantise_input(v * view_->scale[d]);
      }
    }
}

// Callers set `rows_in_call_` first, since it bounds the work after the matrix products. The index
// k runs over input gate, forget gate, output gate and cell candidate, in that order. `r` and
// `out` may be the same buffer, as they are when `layer` calls: all four recurrent products are
// finished before the projection writes `out` at the end.
template <bool Wide>
void Decode_ubrnn_fixed<Wide>::step(const ubrnn::lstm_layer_q& l, int j, const void* x, const std::int8_t* xo,
                                    const act* r, const std::int8_t* ro, std::int32_t* c, std::int16_t* tc, act* out,
                                    std::int8_t* oo) {
  const int N = l.cells, rows_n = rows_in_call_;
  // The output exponent also scales the recurrent input, because `r` is an earlier output of this
  // same layer.
  const int EXi = view_->EX[sz(j)], EXo = view_->EX[sz(j + 1)];
  const int Es = view_->Es, Et = view_->Et, Ec = view_->Ec;
  const int count = rows_n * N;
  std::int32_t* G[4];
  std::int32_t* T[4];
  for (int k = 0; k < 4; ++k) {
    G[k] = rows(G_[k], sz(N));
    T[k] = rows(T_[k], sz(N));
  }
  std::int32_t* S = rows(S_, sz(N));
  // Input part, recurrent part (with the 8-bit offsets' corrections) and the sums of each gate.
  for (int k = 0; k < 4; ++k) {
    if (j == 0) {
      k_.matvec4_s16_s32(l.in_pad, N, l.W16[k].data(), static_cast<const std::int16_t*>(x), G[k]);
      // A product carries the sum of its factors' exponents: weights at EW times features at 10
      // give EW + 10, which is brought to the gate's exponent EA before the bias is added.
      fixp::align_add(l.EA[k], l.EW[k] + 10, G[k], l.bias[k].data(), false, rows_n, N, G[k]);
    } else {
      product(l.in_pad, N, l.W8[k], l.W16[k], static_cast<const act*>(x), G[k]);
      if (!Wide) add_offsets(G[k], rows_n, N, xo, l.in_sum[k]);
      fixp::align_add(l.EA[k], l.EW[k] + EXi, G[k], l.bias[k].data(), false, rows_n, N, G[k]);
    }
    product(l.rec_pad, N, l.U[k], l.U16[k], r, T[k]);
    if (!Wide) add_offsets(T[k], rows_n, N, ro, l.rec_sum[k]);
  }
  // Only the input and forget gates take their peephole here, while `tc` still holds the tanh of
  // the previous cell. The output gate has to wait for the new cell, and the candidate has no
  // peephole.
  for (int k = 0; k < 2; ++k) {
    fixp::mul16(tc, l.peep[k].data(), false, rows_n, N, S);
    fixp::align_add(l.EU[k] + EXo, l.EP[k] + Et, S, T[k], true, rows_n, N, T[k]);
  }
  for (int k = 0; k < 4; ++k) fixp::align_add(l.EA[k], EXo + l.EU[k], T[k], G[k], true, rows_n, N, G[k]);
  std::int16_t* gi = rows(g16_[0], sz(N));
  std::int16_t* gf = rows(g16_[1], sz(N));
  std::int16_t* go = rows(g16_[2], sz(N));
  std::int16_t* gg = rows(g16_[3], sz(N));
  std::int16_t* c16 = rows(c16_, sz(N));
  for (int i = 0; i < count; ++i) {
    gi[i] = fixp::sigmoid16(Es, l.EA[0], G[0][i]);
    gf[i] = fixp::sigmoid16(Es, l.EA[1], G[1][i]);
    gg[i] = fixp::tanh16(Et, l.EA[3], G[3][i]);
  }
  // Cell: i g rescaled to Ec plus f times the 16-bit copy of the previous cell; its tanh.
  std::int32_t* P1 = rows(P_, sz(N));
  fixp::mul16(gi, gg, true, rows_n, N, P1);
  // The 16-bit copy must be taken before the next line, which overwrites `c` with the forget-gate
  // product.
  fixp::requant16(Ec, Et, c, count, c16);
  fixp::mul16(gf, c16, true, rows_n, N, c);
  fixp::align_add(Ec, Es + Et, P1, c, true, rows_n, N, c);
  for (int i = 0; i < count; ++i) tc[i] = fixp::tanh16(Et, Ec, c[i]);
  // Output gate with its peephole on the new cell's tanh, the cell output m, the projection.
  fixp::mul16(tc, l.peep[2].data(), false, rows_n, N, S);
  fixp::align_add(l.EA[2], l.EP[2] + Et, S, G[2], true, rows_n, N, G[2]);
  for (int i = 0; i < count; ++i) go[i] = fixp::sigmoid16(Es, l.EA[2], G[2][i]);
  // `P1` is reused: the input-gate product it held has already been added into the cell.
  fixp::mul16(go, tc, true, rows_n, N, P1);
  std::int16_t* m = rows(m16_, sz(l.cells_pad));
  // The source rows lie `cells` apart and the destination rows `cells_pad` apart, the spacing the
  // projection kernel reads, so each row is converted separately.
  for (int q = 0; q < rows_n; ++q) fixp::requant16(Es + Et, l.EM, P1 + sz(q * N), N, m + sz(q * l.cells_pad));
  std::int32_t* acc = rows(acc_, sz(l.out));
  k_.matvec4_s16_s32(l.cells_pad, l.out, l.proj.data(), m, acc);
  // The projection sums carry exponent EJ + EM. With EJ = 9, EM = 11 and EXo = 5, a sum of 98304
  // stands for 98304 / 2^20 = 0.09375, which is 3 at the output exponent.
  for (int q = 0; q < rows_n; ++q)
    oo[q] = requant_row(l.EJ + l.EM, EXo, acc + sz(q * l.out), l.out, out + sz(q * l.rec_pad));
}

// Layers must run in ascending j for the same streams, because layer j reads the rows and offsets
// that layer j - 1 left in `out_` and `off_`. Those rows are spaced by the lower layer's rec_pad
// and read at this layer's in_pad, so the two must agree.
template <bool Wide>
void Decode_ubrnn_fixed<Wide>::layer(int N, int j) {
  const ubrnn::lstm_layer_q& l = view_->qlayers[sz(j)];
  act* out = rows(out_[j], sz(l.rec_pad));
  std::int32_t* c = rows(cell_[j], sz(l.cells));
  std::int16_t* tc = rows(tanh_[j], sz(l.cells));
  // The streams' history: the previous output row (the recurrent input, read before the new row
  // is written) with its offset, the cell and its tanh.
  for (int r = 0; r < N; ++r) {
    const RnnStreamState* st = groups_[r].state;
    const auto* h = static_cast<const std::uint8_t*>(st->hist_output(j));
    std::memcpy(out + sz(r * l.rec_pad), h, sizeof(act) * sz(l.out));
    // The offset shares the slice with the activations, so in the 8-bit form l.out must be smaller
    // than hist_slice(), or the offset would replace an activation.
    off_[j][r] = Wide ? 0 : static_cast<std::int8_t>(h[st->hist_slice() - 1]);
    std::memcpy(c + sz(r * l.cells), st->hist_cell(j), 4 * sz(l.cells));
    std::memcpy(tc + sz(r * l.cells), st->hist_tanh(j), 2 * sz(l.cells));
  }
  rows_in_call_ = N;
  const void* x = j == 0 ? static_cast<const void*>(x16_.data()) : static_cast<const void*>(out_[j - 1].data());
  step(l, j, x, j == 0 ? nullptr : off_[j - 1], out, off_[j], c, tc, out, off_[j]);
  for (int r = 0; r < N; ++r) {
    RnnStreamState* st = groups_[r].state;
    auto* h = static_cast<std::uint8_t*>(st->hist_output(j));
    std::memcpy(h, out + sz(r * l.rec_pad), sizeof(act) * sz(l.out));
    if (!Wide) h[st->hist_slice() - 1] = static_cast<std::uint8_t>(off_[j][r]);
    std::memcpy(st->hist_cell(j), c + sz(r * l.cells), 4 * sz(l.cells));
    std::memcpy(st->hist_tanh(j), tc + sz(r * l.cells), 2 * sz(l.cells));
  }
}

template <bool Wide>
const void* Decode_ubrnn_fixed<Wide>::layer_row(int j, int r) const {
  return out_[j].data() + sz(r * view_->qlayers[sz(j)].rec_pad);
}

template <bool Wide>
std::uint8_t Decode_ubrnn_fixed<Wide>::layer_offset(int j, int r) const {
  return static_cast<std::uint8_t>(off_[j][r]);
}

template <bool Wide>
std::size_t Decode_ubrnn_fixed<Wide>::ring_bytes() const {
  return sizeof(act) * sz(view_->qlayers[sz(view_->F - 1)].rec_pad);
}

template <bool Wide>
std::size_t Decode_ubrnn_fixed<Wide>::saved_bytes() const {
  return sizeof(act) * k_part;
}

// Needs `layer` to have run for index F. A row longer than k_part is cut and a shorter one is
// followed by zeros, so `join` can copy a whole block regardless of the layer's width.
template <bool Wide>
void Decode_ubrnn_fixed<Wide>::save_row(void* block, int r) const {
  const ubrnn::lstm_layer_q& l = view_->qlayers[sz(view_->F)];
  std::memset(block, 0, saved_bytes());
  std::memcpy(block, layer_row(view_->F, r), sizeof(act) * sz(std::min(l.out, k_part)));
}

template <bool Wide>
void* Decode_ubrnn_fixed<Wide>::ring_slot(RnnStreamState* st, int slot) const {
  return Wide ? st->wide_ring[slot] : st->out_ring[slot];
}

// i must be 0 to 3. The buffer is sized for four rows on first use, so addresses handed out for
// the other rows of the step stay valid.
template <bool Wide>
void* Decode_ubrnn_fixed<Wide>::window_in(int k, int i) {
  const int in = view_->qlayers.back().in_pad;
  return rows(win_in_[k], sz(in)) + sz(i * in);
}

template <bool Wide>
void Decode_ubrnn_fixed<Wide>::backward(int W, int B) {
  const ubrnn::lstm_layer_q& l = view_->qlayers.back();
  const int L = view_->F + view_->G;
  std::int32_t* c = rows(bcell_, sz(l.cells));
  std::int16_t* tc = rows(btanh_, sz(l.cells));
  // Cell, tanh and previous output all start from zero on each call, so nothing carries over from
  // an earlier window.
  std::fill(c, c + 4 * sz(l.cells), 0);
  std::fill(tc, tc + 4 * sz(l.cells), std::int16_t{0});
  act* zero = rows(zero_, sz(l.rec_pad));
  std::fill(zero, zero + 4 * sz(l.rec_pad), act{0});
  static constexpr std::int8_t k_no_offsets[4] = {};
  rows_in_call_ = B;
  for (int k = 0; k < W; ++k) {
    act* out = rows(win_out_[k], sz(l.rec_pad));
    step(l, L, win_in_[k].data(), reinterpret_cast<const std::int8_t*>(win_in_off_[k]),
         k == 0 ? zero : win_out_[k - 1].data(), k == 0 ? k_no_offsets : win_out_off_[k - 1], c, tc, out,
         win_out_off_[k]);
  }
}

// J must not exceed W. The backward steps are taken in reverse: with W = 5 and J = 3, q = 0, 1, 2
// use steps 4, 3, 2. Each row holds the forward part at column 0 and the backward part at k_part.
template <bool Wide>
void Decode_ubrnn_fixed<Wide>::join(int J, int B, int W) {
  const int cols = view_->qdense[0].cols_pad;
  const ubrnn::lstm_layer_q& bwd = view_->qlayers.back();
  const std::size_t part = sz(std::min(bwd.out, k_part));
  for (int q = 0; q < J; ++q) {
    act* row = rows(joined_[q], sz(cols));
    std::fill(row, row + 4 * sz(cols), act{0});
    for (int i = 0; i < B; ++i) {
      act* dst = row + sz(i * cols);
      // Saved rows are grouped by stream, J to each: with J = 3, stream 1 and q = 2 give entry 5.
      // An entry past the end leaves the forward part zero with offset 0.
      const std::size_t at = static_cast<std::size_t>(i * J + q);
      join_off_[q][0][i] = 0;
      if (at < saved_.size()) {
        std::memcpy(dst, saved_[at].block, saved_bytes());
        join_off_[q][0][i] = static_cast<std::int8_t>(saved_off_[at]);
      }
      std::memcpy(dst + k_part, win_out_[W - 1 - q].data() + sz(i * bwd.rec_pad), sizeof(act) * part);
      // The two halves were quantised separately and keep their own offsets, which `outputs`
      // applies with separate column sums.
      join_off_[q][1][i] = win_out_off_[W - 1 - q][i];
    }
  }
}

// At least two output layers are needed: layer 0 is scaled and spaced for d[1], and the final
// floats are written inside the loop that starts at k = 1.
template <bool Wide>
void Decode_ubrnn_fixed<Wide>::outputs(int J, int B) {
  B_ = B;
  const auto& d = view_->qdense;
  const int K = view_->K, EXL = view_->EX[sz(view_->F + view_->G)];
  for (int q = 0; q < J; ++q) {
    // Output layer 0 over the joined rows: both parts' offsets, bias, rectified, without offset.
    const ubrnn::dense_layer_q& d0 = d[0];
    std::int32_t* acc = rows(acc_, sz(d0.rows));
    product(d0.cols_pad, d0.rows, d0.W, d0.W16, joined_[q].data(), acc);
    if (!Wide) {
      add_offsets(acc, B, d0.rows, join_off_[q][0], d0.sum_fwd);
      add_offsets(acc, B, d0.rows, join_off_[q][1], d0.sum_bwd);
    }
    fixp::align_add(d0.EB, d0.EF + EXL, acc, d0.bias.data(), false, B, d0.rows, acc);
    const int stride0 = d[1].cols_pad;
    act* y = rows(y_[0], sz(stride0));
    for (int i = 0; i < B; ++i)
      for (int o = 0; o < d0.rows; ++o)
        y[sz(i * stride0 + o)] = rectified<act>(d0.EB, d[1].EY, acc[sz(i * d0.rows + o)], Wide ? 32767.0 : 255.0);
    std::int8_t yo[4] = {};
    for (int k = 1; k < K; ++k) {
      const ubrnn::dense_layer_q& dk = d[sz(k)];
      acc = rows(acc_, sz(dk.rows));
      // The two buffers alternate: k = 1 reads y_[0] and writes y_[1], k = 2 reads y_[1] and
      // writes y_[0], so a layer does not overwrite its own input.
      product(dk.cols_pad, dk.rows, dk.W, dk.W16, y_[(k + 1) % 2].data(), acc);
      // Layer 1 reads the rectified bytes, which have no offset. From k = 2 on, `yo` holds the
      // offsets set by the preceding layer and is used before this layer replaces them.
      if (!Wide && k >= 2) add_offsets(acc, B, dk.rows, yo, dk.sum_all);
      fixp::align_add(dk.EB, dk.EF + dk.EY, acc, dk.bias.data(), false, B, dk.rows, acc);
      if (k < K - 1) {
        const int stride = d[sz(k + 1)].cols_pad;
        act* next = rows(y_[k % 2], sz(stride));
        for (int i = 0; i < B; ++i)
          yo[i] = requant_row(dk.EB, d[sz(k + 1)].EY, acc + sz(i * dk.rows), dk.rows, next + sz(i * stride));
      } else {
        std::int16_t* v = rows(final16_, sz(dk.rows));
        // Exponent 5 means 32 steps to the unit, so a stored 48 is handed over as 1.5.
        fixp::requant16(dk.EB, 5, acc, B * dk.rows, v);
        float* f = rows(final_[q], sz(dk.rows));
        for (int i = 0; i < B * dk.rows; ++i) f[i] = fixp::output_value(v[i]);
      }
    }
  }
}

// Relies on the B kept by the last `outputs` call. Rows count through the streams first: with B_ =
// 3, row 7 is q = 2, stream 1.
template <bool Wide>
const float* Decode_ubrnn_fixed<Wide>::final_row(int row) const {
  const int q = row / B_, i = row % B_;
  return final_[q].data() + sz(i * view_->qdense.back().rows);
}

// The member bodies are defined here and the header declares both instantiations extern, so these
// two lines supply the code that other sources link to.
template class Decode_ubrnn_fixed<false>;
template class Decode_ubrnn_fixed<true>;

void Decode_ubrnn_imp_16bit::hand_over(const pending_record& rec, const float* row, int k) const {
  // With the softmax parameter on, the prior-adjusted score (the LSTM forms' scale); the prior
  // has one value per output of the super-frame's row.
  const CFG_MLP& cfg = rec.handle->cfg;
  // k picks one block of n outputs from the row, and the prior is indexed alike. With prior -2,
  // prior factor 0.5, x = 3 and factor 0.1, the score is (-1 + 3) * 0.1 = 0.2.
  const int n = view_->n;
  for (int v = 0; v < n; ++v) {
    const float x = row[k * n + v];
    rec.out[v] = cfg.is_softmax ? (view_->prior[k * n + v] * cfg.acmodel_prior_factor + x) * cfg.acmodel_factor : x;
  }
}

}  // namespace seqnet

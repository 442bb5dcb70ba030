/*
 * Computes the block decoder's layers in float, four rows at a time, one row per stream or window
 * block. A forward layer loads each stream's history, takes one LSTM step and stores the history
 * back; its output buffer then feeds the next layer. The backward pass starts from zero state over
 * copied ring slots, and its outputs are joined with the saved forward parts before the output
 * layers run. The row buffers are members reused across calls, so join must follow backward and
 * outputs must follow join.
 */
#include "engine/nn/seqnet/ubrnn/decode_ubrnn_float.h"

#include <algorithm>
#include <cstring>

#include "engine/nn/seqnet/rnn/rnn_stream_state.h"

namespace seqnet {

namespace {
std::size_t z(int v) { return static_cast<std::size_t>(v > 0 ? v : 0); }
}  // namespace

Decode_ubrnn_imp_float::Decode_ubrnn_imp_float(const kernel_set& k) : Decode_ubrnn_imp(k) {}

// Works in place, so a second run over the same rows would normalise them twice. One frame's mean
// and scale serve each frame s of a row.
void Decode_ubrnn_imp_float::normalize_input(int N, int F, int width, int distance) {
  for (int r = 0; r < N; ++r)
    for (int s = 0; s < F; ++s) {
      float* x = input_rows_ + static_cast<std::ptrdiff_t>(r) * distance + s * width;
      for (int d = 0; d < width; ++d) {
        const float v = x[d] - view_->mean[d];
        x[d] = v * view_->scale[d];
      }
    }
}

void Decode_ubrnn_imp_float::step(const ubrnn::lstm_layer_f& l, const float* x, const float* r, float* c, float* tc,
                                  float* out) {
  const int N = l.cells;
  float* G[4];
  float* T[4];
  for (int k = 0; k < 4; ++k) {
    G[k] = rows(G_[k], z(N));
    T[k] = rows(T_[k], z(N));
  }
  float* P = rows(P_, z(N));
  float* M = rows(M_, z(N));
  for (int k = 0; k < 4; ++k) {
    k_.matvec4_f32(l.in, N, l.W[k].data(), x, G[k]);
    k_.vec4_add_f32(N, G[k], l.bias[k].data(), 1);
    k_.matvec4_f32(l.rec, N, l.U[k].data(), r, T[k]);
  }
  // The input and forget gates must read tc here, while it still holds the tanh of the previous
  // cell; it is overwritten further down.
  for (int k = 0; k < 2; ++k) {
    k_.vec4_mul_f32(N, tc, l.peep[k].data(), 1, P);
    k_.vec4_add_f32(N, T[k], P, 0);
  }
  // Gate 2 is left out because its peephole term needs the cell computed below.
  for (int k : {0, 1, 3}) k_.vec4_add_f32(N, G[k], T[k], 0);
  k_.sigmoid_f32(4, N, G[0], G[0]);
  k_.sigmoid_f32(4, N, G[1], G[1]);
  k_.tanh_f32(4, N, G[3], G[3]);
  k_.lstm_cell_update_f32(4, N, G[1], G[0], G[3], c);
  k_.tanh_f32(4, N, c, tc);
  k_.vec4_mul_add_f32(N, l.peep[2].data(), tc, T[2]);
  k_.vec4_add_f32(N, T[2], G[2], 0);
  k_.sigmoid_f32(4, N, T[2], T[2]);
  k_.vec4_mul_f32(N, T[2], tc, 0, M);
  // This write must stay last: layer() passes one buffer as both r and out, and r is read by the U
  // products above.
  k_.matvec4_f32(l.cells_pad, l.out_pad, l.proj.data(), M, out);
}

void Decode_ubrnn_imp_float::layer(int N, int j) {
  const ubrnn::lstm_layer_f& l = view_->layers[static_cast<std::size_t>(j)];
  float* out = rows(out_[j], z(l.out_pad));
  float* c = rows(cell_[j], z(l.cells));
  float* tc = rows(tanh_[j], z(l.cells));
  // The streams' history of this layer: the previous output (read before it is overwritten),
  // the cell and its tanh.
  for (int r = 0; r < N; ++r) {
    const RnnStreamState* st = groups_[r].state;
    std::memcpy(out + z(r * l.out_pad), st->hist_output(j), sizeof(float) * z(l.out_pad));
    std::memcpy(c + z(r * l.cells), st->hist_cell(j), sizeof(float) * z(l.cells));
    std::memcpy(tc + z(r * l.cells), st->hist_tanh(j), sizeof(float) * z(l.cells));
  }
  const float* x = j == 0 ? input_rows_ : out_[j - 1].data();
  // The step computes four rows even when N is smaller; just the first N are loaded from and
  // stored to a stream.
  step(l, x, out, c, tc, out);
  for (int r = 0; r < N; ++r) {
    RnnStreamState* st = groups_[r].state;
    std::memcpy(st->hist_output(j), out + z(r * l.out_pad), sizeof(float) * z(l.out_pad));
    std::memcpy(st->hist_cell(j), c + z(r * l.cells), sizeof(float) * z(l.cells));
    std::memcpy(st->hist_tanh(j), tc + z(r * l.cells), sizeof(float) * z(l.cells));
  }
}

const void* Decode_ubrnn_imp_float::layer_row(int j, int r) const {
  return out_[j].data() + z(r * view_->layers[static_cast<std::size_t>(j)].out_pad);
}

std::size_t Decode_ubrnn_imp_float::ring_bytes() const {
  return sizeof(float) * z(view_->layers[static_cast<std::size_t>(view_->F - 1)].out_pad);
}

std::size_t Decode_ubrnn_imp_float::saved_bytes() const { return sizeof(float) * z(view_->join_part); }

void* Decode_ubrnn_imp_float::ring_slot(RnnStreamState* st, int slot) const { return st->slices[slot]; }

void* Decode_ubrnn_imp_float::window_in(int k, int i) {
  const int in = view_->layers.back().in;
  // The first call sizes the buffer for four rows, so a later block's call does not reassign it
  // and wipe the rows already copied.
  return rows(win_in_[k], z(in)) + z(i * in);
}

void Decode_ubrnn_imp_float::backward(int W, int B) {
  (void)B;
  const ubrnn::lstm_layer_f& l = view_->layers.back();
  float* c = rows(bcell_, z(l.cells));
  float* tc = rows(btanh_, z(l.cells));
  std::fill(c, c + 4 * z(l.cells), 0.0f);
  std::fill(tc, tc + 4 * z(l.cells), 0.0f);
  float* zero = rows(zero_, z(l.rec));
  std::fill(zero, zero + 4 * z(l.rec), 0.0f);
  for (int k = 0; k < W; ++k) {
    float* out = rows(win_out_[k], z(l.out_pad));
    // Each step keeps its own output buffer, since it is the next step's recurrent input and join
    // reads several of them afterwards.
    step(l, win_in_[k].data(), k == 0 ? zero : win_out_[k - 1].data(), c, tc, out);
  }
}

void Decode_ubrnn_imp_float::join(int J, int B, int W) {
  const int cols = view_->dense[0].cols, part = view_->join_part;
  const int bwd = view_->layers.back().out_pad;
  for (int q = 0; q < J; ++q) {
    float* row = rows(joined_[q], z(cols));
    std::fill(row, row + 4 * z(cols), 0.0f);
    for (int i = 0; i < B; ++i) {
      float* dst = row + z(i * cols);
      const std::size_t at = static_cast<std::size_t>(i * J + q);
      // With fewer saved outputs than super-frames, the forward part keeps the zeros filled in
      // above.
      if (at < saved_.size()) std::memcpy(dst, saved_[at].block, sizeof(float) * z(part));
      // Step 0 is the newest super-frame, so the order is reversed: with W = 15, q = 0 takes step
      // 14 (the oldest) and q = 4 takes step 10.
      std::memcpy(dst + part, win_out_[W - 1 - q].data() + z(i * bwd), sizeof(float) * z(part));
    }
  }
}

void Decode_ubrnn_imp_float::outputs(int J, int B) {
  B_ = B;
  const auto& d = view_->dense;
  const int K = view_->K;
  for (int q = 0; q < J; ++q) {
    const float* x = joined_[q].data();
    for (int k = 0; k < K; ++k) {
      // Alternating Y_[0] and Y_[1] keeps a layer's input and output apart, also when rows()
      // reallocates y. The last layer writes to a buffer per q, because the caller reads the
      // results after the whole loop.
      float* y = k == K - 1 ? rows(final_[q], z(d[z(k)].rows)) : rows(Y_[k % 2], z(d[z(k)].rows));
      k_.matvec4_f32(d[z(k)].cols, d[z(k)].rows, d[z(k)].W.data(), x, y);
      k_.vec4_add_f32(d[z(k)].rows, y, d[z(k)].bias.data(), 1);
      if (k == 0) k_.relu_f32(4, d[0].rows, y, y);
      x = y;
    }
  }
}

const float* Decode_ubrnn_imp_float::final_row(int row) const {
  // Undoes q B + i with the B of the last outputs() call: for B = 2, row 7 is q = 3, i = 1.
  const int q = row / B_, i = row % B_;
  return final_[q].data() + z(i * view_->dense.back().rows);
}

}  // namespace seqnet

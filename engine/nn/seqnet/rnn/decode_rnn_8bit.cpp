/*
 * Turns a batch of float feature rows into task scores with integer arithmetic: the features are
 * quantised in place, the recurrent layers run one after another, and the output layer leaves
 * 16-bit rows that are turned back into floats. A layer hands on its byte rows in areas_ together
 * with one offset per row in offsets_, and neither means anything without the other. Stream states
 * carry the output, cell and tanh rows from one call to the next. bind_buffers must come before a
 * batch, because the working pointers it sets are null until then.
 */
#include "engine/nn/seqnet/rnn/decode_rnn_8bit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/nn/seqnet/rnn/fixpoint.h"
#include "engine/nn/seqnet/rnn/mlp_decode_rnn_inst.h"
#include "engine/nn/seqnet/rnn/rnn_stream_state.h"

namespace seqnet {

namespace {
// Least sizes of the own buffers. They cover rows of 4096 values: the six 16-bit slots used by
// lstm_layer then take 6 x 4 x 4096 x 2 = 196608 bytes of the second scratch buffer.
constexpr std::size_t k_scratch_bytes = 576512, k_out_bytes = 288256;
int e(std::int32_t word) { return fixp::exponent(word); }
const std::int16_t* s16(const void* p) { return static_cast<const std::int16_t*>(p); }
const std::int8_t* s8(const void* p) { return static_cast<const std::int8_t*>(p); }
const std::int32_t* s32(const void* p) { return static_cast<const std::int32_t*>(p); }
}  // namespace

Decode_rnn_imp_8bit::Decode_rnn_imp_8bit(const kernel_set& k) : Decode_rnn_imp(k) {
  scratch1_ = static_cast<std::int32_t*>(zeroed_buffer(k_scratch_bytes));
  // The destructor does not run for an object whose constructor throws, so what was obtained so
  // far is freed here. A buffer not yet allocated is still null, which free accepts.
  try {
    scratch2_ = static_cast<std::int32_t*>(zeroed_buffer(k_scratch_bytes));
    out16_ = static_cast<std::int16_t*>(zeroed_buffer(k_out_bytes));
  } catch (...) {
    std::free(scratch1_);
    std::free(scratch2_);
    throw;
  }
}

Decode_rnn_imp_8bit::~Decode_rnn_imp_8bit() {
  std::free(scratch1_);
  std::free(scratch2_);
  std::free(out16_);
}

void Decode_rnn_imp_8bit::bind_buffers(MLPDecodeRnnInst& inst) {
  Decode_rnn_imp::bind_buffers(inst);
  if (inst.row_values() > rows_) {
    // Rows wider than the buffers were made for: the scratch buffers grow with the instance's
    // (32-bit rows of four frames; six 16-bit slots of four rows in the second).
    const std::size_t R = static_cast<std::size_t>(inst.row_values());
    // All new buffers are obtained before an old one is freed, so a failed allocation leaves the
    // old buffers and rows_ matching each other. With R = 20000 the second buffer grows to 48 x
    // 20000 = 960000 bytes, while the first keeps its least size because 16 x 20000 = 320000 is
    // smaller.
    std::int32_t* s1 = static_cast<std::int32_t*>(zeroed_buffer(std::max(k_scratch_bytes, 16 * R)));
    std::int32_t* s2 = nullptr;
    std::int16_t* o = nullptr;
    try {
      s2 = static_cast<std::int32_t*>(zeroed_buffer(std::max(k_scratch_bytes, 48 * R)));
      o = static_cast<std::int16_t*>(zeroed_buffer(std::max(k_out_bytes, 8 * R)));
    } catch (...) {
      std::free(s1);
      std::free(s2);
      throw;
    }
    std::free(std::exchange(scratch1_, s1));
    std::free(std::exchange(scratch2_, s2));
    std::free(std::exchange(out16_, o));
    rows_ = inst.row_values();
  }
  for (int k = 0; k < 4; ++k) {
    G_[k] = static_cast<std::int32_t*>(inst.gates[0][k]);
    T_[k] = static_cast<std::int32_t*>(inst.gates[1][k]);
  }
  for (int k = 0; k < 3; ++k) S_[k] = static_cast<std::int32_t*>(inst.gates[2][k]);
  for (int p = 0; p < 10; ++p) {
    // Area 1 + p holds the output of position p, so layer j reads its input from areas_[j - 1].
    areas_[p] = reinterpret_cast<std::uint8_t*>(inst.layer_areas[1 + p]);
    A_[p] = static_cast<std::int32_t*>(inst.states[0][p]);
    B_[p] = static_cast<std::int16_t*>(inst.states[1][p]);
  }
  std::memset(offsets_, 0, sizeof offsets_);
}

void quantise_rows(const RnnNetRes& net, float* rows, int N, int F, int width, int distance) {
  const bool ctc = net.kind == MLP_RES_RNN_CTC;
  auto* bytes = reinterpret_cast<unsigned char*>(rows);
  // The 16-bit features go into the same area, element for element: each float is read before
  // its place is written.
  for (int r = 0; r < N; ++r)
    for (int s = 0; s < F; ++s) {
      // Going upwards through the elements is what makes the shared area work: element 10 is read
      // from bytes 40 to 43 and written to bytes 20 and 21, which belonged to float 5, already
      // read. Going downwards would overwrite floats still to come.
      const std::size_t base = static_cast<std::size_t>(r) * distance + static_cast<std::size_t>(s) * width;
      // For a CTC network the whole frame is tested before its first value is written. One nonzero
      // value is enough for the frame to be normalised like any other.
      bool zero = ctc;
      for (int k = 0; k < width && zero; ++k) {
        float v;
        std::memcpy(&v, bytes + 4 * (base + k), 4);
        zero = v == 0.0f;
      }
      for (int k = 0; k < width; ++k) {
        float v;
        std::memcpy(&v, bytes + 4 * (base + k), 4);
        std::int16_t q = 0;
        if (!zero) {
          const float d = v - net.mean[k];
          // With 10 fractional bits a normalised value of 0.5 becomes 512. The same mean and scale
          // serve each of the F frames in a row.
          q = fixp::quantise_input(d * net.scale[k]);
        }
        std::memcpy(bytes + 2 * (base + k), &q, 2);
      }
    }
  // A padded network's row ends in zeros (after every value of the row was read).
  for (int r = 0; r < N; ++r)
    for (int k = F * width; k < distance; ++k) std::memset(bytes + 2 * (static_cast<std::size_t>(r) * distance + k), 0, 2);
}

void Decode_rnn_imp_8bit::normalize_input(int N, int F, int width, int distance) {
  quantise_rows(*net_, input_rows_, N, F, width, distance);
}

void Decode_rnn_imp_8bit::forward_layers(int N, task_callback callback, void* param, MlpTask** tasks) {
  const int K = net_->rec_count;
  for (int j = 0; j < K; ++j) {
    lstm_layer(N, j);
    // Progress is reported once per batch, after the first recurrent layer.
    if (j == 0) report_layer_pass(callback, param, tasks);
  }
  output_layer(N, K);
}

// Computes one time step for N rows. The order matters because buffers are reused: the area, A_
// and B_ start with the values of t-1 and are overwritten with those of t, so each use of an old
// value has to come before its replacement. The history is loaded after wait_layer and stored
// before signal_layer; both copies must stay between the two calls.
void Decode_rnn_imp_8bit::lstm_layer(int N, int j) {
  const RnnNetRes& n = *net_;
  const LstmLayerRes& l = n.lstm8[j];
  const int in = l.input_width, c = l.cell_width, h = l.proj_width;
  const int Et = e(n.et), Ec = e(n.ec), Es = e(n.es);
  // ex is indexed one higher than the layers: layer j writes with ex[j + 1], and the next layer
  // reads the same entry as its input exponent.
  const int EXo = e(n.ex[j + 1]);  // this layer's output (and recurrent input) exponent
  std::uint8_t* area = areas_[j];
  wait_layer(N, j);
  for (int r = 0; r < N; ++r) {
    const RnnStreamState* st = groups_[r].state;
    std::uint8_t* row = area + static_cast<std::ptrdiff_t>(r) * h;
    if (st && st->has_history()) {
      std::memcpy(row, st->hist_output(j), static_cast<std::size_t>(h));
      // The offset travels in the last byte of the history slice, so the h output bytes must end
      // before it.
      offsets_[j][r] = static_cast<std::int8_t>(static_cast<const std::uint8_t*>(st->hist_output(j))[st->hist_slice() - 1]);
      std::memcpy(A_[j] + static_cast<std::ptrdiff_t>(r) * c, st->hist_cell(j), 4u * static_cast<std::size_t>(c));
      std::memcpy(B_[j] + static_cast<std::ptrdiff_t>(r) * c, st->hist_tanh(j), 2u * static_cast<std::size_t>(c));
    } else {
      // A row without a stream or without history starts from an all-zero state with offset 0.
      std::memset(row, 0, static_cast<std::size_t>(h));
      offsets_[j][r] = 0;
      std::memset(A_[j] + static_cast<std::ptrdiff_t>(r) * c, 0, 4u * static_cast<std::size_t>(c));
      std::memset(B_[j] + static_cast<std::ptrdiff_t>(r) * c, 0, 2u * static_cast<std::size_t>(c));
    }
  }
  // Input part.
  for (int k = 0; k < 4; ++k) {
    const int EA = e(n.ea[j][k]), EW = e(n.ew[j][k]);
    if (j == 0) {
      k_.matvec4_s16_s32(in, c, s16(l.W[k]), reinterpret_cast<const std::int16_t*>(input_rows_), G_[k]);
      // A product's exponent is the sum of its factors' exponents, and the features have 10
      // fractional bits: weights with exponent 6 give sums with exponent 16, which are brought to
      // EA before the bias is added. The false flag goes with a single row shared by the batch,
      // true with one row per batch row.
      fixp::align_add(EA, EW + 10, G_[k], s32(l.bias[k]), false, N, c, G_[k]);
    } else {
      k_.matvec4_u8s8_s32(in, c, s8(l.W[k]), areas_[j - 1], G_[k]);
      // Bytes stored with an offset shift each sum by the offset times the sum of that weight row:
      // weights 3 and -1 with an offset of 5 shift it by 10. The row sums are ready-made, so this
      // costs one term per output. The offsets are those of the layer that wrote the input.
      for (int r = 0; r < N; ++r)
        fixp::offset_correct(G_[k] + static_cast<std::ptrdiff_t>(r) * c, c, n.in_rowsum8[j][k], offsets_[j - 1][r]);
      fixp::align_add(EA, EW + e(n.ex[j]), G_[k], s32(l.bias[k]), false, N, c, G_[k]);
    }
  }
  // Recurrent part, the input and forget peepholes, and the sums.
  for (int k = 0; k < 4; ++k) {
    // The area and offsets_[j] still describe the previous output here; the projection below
    // replaces both.
    k_.matvec4_u8s8_s32(h, c, s8(l.U[k]), area, T_[k]);
    for (int r = 0; r < N; ++r)
      fixp::offset_correct(T_[k] + static_cast<std::ptrdiff_t>(r) * c, c, n.rec_rowsum8[j][k], offsets_[j][r]);
  }
  for (int k = 0; k < 2; ++k) {
    // B_ is still tanh(c(t-1)) at this point. The output gate's peephole needs the new tanh and
    // therefore waits until the cell is updated.
    fixp::mul16(B_[j], s16(l.peep[k]), false, N, c, S_[k]);
    fixp::align_add(e(n.eu[j][k]) + EXo, e(n.ep[j][k]) + Et, S_[k], T_[k], true, N, c, T_[k]);
  }
  for (int k = 0; k < 4; ++k) fixp::align_add(e(n.ea[j][k]), EXo + e(n.eu[j][k]), T_[k], G_[k], true, N, c, G_[k]);
  // Gate values (16-bit) in the second scratch buffer: i, f, o, g, the 16-bit cell, m.
  auto* g16 = reinterpret_cast<std::int16_t*>(scratch2_);
  // Slots are spaced by rows_, not by c, so N x c must not exceed 4 x rows_.
  const int k_slot = 4 * rows_;  // int16 values per gate slot: four rows
  std::int16_t* gi = g16;
  std::int16_t* gf = g16 + k_slot;
  std::int16_t* go = g16 + 2 * k_slot;
  std::int16_t* gg = g16 + 3 * k_slot;
  std::int16_t* c16 = g16 + 4 * k_slot;
  std::int16_t* m16 = g16 + 5 * k_slot;
  const int count = N * c;
  for (int i = 0; i < count; ++i) {
    gi[i] = fixp::sigmoid16(Es, e(n.ea[j][0]), G_[0][i]);
    gf[i] = fixp::sigmoid16(Es, e(n.ea[j][1]), G_[1][i]);
    gg[i] = fixp::tanh16(Et, e(n.ea[j][3]), G_[3][i]);
  }
  // Cell: c(t) = i g rescaled to Ec plus f c16.
  fixp::mul16(gi, gg, true, N, c, scratch1_);
  // The old cell is copied to its 16-bit slot first, because A_[j] is the destination of the next
  // product.
  fixp::requant16(Ec, Et, A_[j], count, c16);
  fixp::mul16(gf, c16, true, N, c, A_[j]);
  fixp::align_add(Ec, Es + Et, scratch1_, A_[j], true, N, c, A_[j]);
  for (int i = 0; i < count; ++i) B_[j][i] = fixp::tanh16(Et, Ec, A_[j][i]);
  // Output gate with its peephole on tanh(c(t)), then the cell output.
  fixp::mul16(B_[j], s16(l.peep[2]), false, N, c, S_[2]);
  fixp::align_add(e(n.ea[j][2]), e(n.ep[j][2]) + Et, S_[2], G_[2], true, N, c, G_[2]);
  for (int i = 0; i < count; ++i) go[i] = fixp::sigmoid16(Es, e(n.ea[j][2]), G_[2][i]);
  // T_[3] is free for reuse: its recurrent part was already added to G_[3].
  fixp::mul16(go, B_[j], true, N, c, T_[3]);
  fixp::requant16(Es + Et, e(n.em[j]), T_[3], count, m16);
  // Projection to this layer's 8-bit output, one offset per row.
  k_.matvec4_s16_s32(c, h, s16(l.proj), m16, scratch1_);
  // Each row gets its own offset from requant8, and it must be kept with the bytes written in the
  // same call.
  for (int r = 0; r < N; ++r)
    offsets_[j][r] = fixp::requant8(e(n.ej[j]) + e(n.em[j]), EXo, scratch1_ + static_cast<std::ptrdiff_t>(r) * h, h,
                                    area + static_cast<std::ptrdiff_t>(r) * h);
  for (int r = 0; r < N; ++r) {
    RnnStreamState* st = groups_[r].state;
    if (!st || !st->has_history()) continue;
    auto* out = static_cast<std::uint8_t*>(st->hist_output(j));
    // Output, offset, cell and tanh are stored as a set, in the places the next call loads them
    // from.
    std::memcpy(out, area + static_cast<std::ptrdiff_t>(r) * h, static_cast<std::size_t>(h));
    out[st->hist_slice() - 1] = static_cast<std::uint8_t>(offsets_[j][r]);
    std::memcpy(st->hist_cell(j), A_[j] + static_cast<std::ptrdiff_t>(r) * c, 4u * static_cast<std::size_t>(c));
    std::memcpy(st->hist_tanh(j), B_[j] + static_cast<std::ptrdiff_t>(r) * c, 2u * static_cast<std::size_t>(c));
  }
  signal_layer(N, j);
}

void Decode_rnn_imp_8bit::output_layer(int N, int K) {
  const RnnNetRes& n = *net_;
  const FcLayerRes& l = n.fc8[0];
  // Reads the last recurrent layer's bytes, so K must be at least 1.
  k_.matvec4_u8s8_s32(l.cols, l.rows, s8(l.W), areas_[K - 1], scratch1_);
  for (int r = 0; r < N; ++r)
    fixp::offset_correct(scratch1_ + static_cast<std::ptrdiff_t>(r) * l.rows, l.rows, n.fc_rowsum8[0], offsets_[K - 1][r]);
  fixp::align_add(e(n.eb), e(n.ex[K]) + e(n.ef), scratch1_, s32(l.bias), false, N, l.rows, scratch1_);
  // Exponent 5 means 32 steps per unit: a score of 2.0 is stored as 64.
  fixp::requant16(e(n.eb), 5, scratch1_, N * l.rows, out16_);
}

void put_fixed_outputs(const RnnNetRes& net, const std::int16_t* out16, int R, MlpTask** tasks, int count) {
  const int F = net.frames, out = net.out_width;
  const int slots = net.kind == MLP_RES_RNN_CTC ? 1 : F;
  // Tasks lie in groups of F. With F = 3 and 12 tasks there are 4 groups, and task 7 is group 2,
  // slot 1, whose values start at 2 x R + out. A CTC network fills only the first slot of a group.
  for (int g = 0; g < count / F; ++g)
    for (int s = 0; s < slots; ++s) {
      MlpTask* t = tasks[g * F + s];
      if (!t) continue;
      const std::int16_t* v = out16 + static_cast<std::ptrdiff_t>(g) * R + s * out;
      auto* dst = static_cast<float*>(t->out_scores);
      // The settings come from each task's own handle, so tasks in one batch may scale
      // differently. With v = 64, prior -3, prior factor 0.5 and factor 0.5 the score is (-1.5 +
      // 2) x 0.5 = 0.25.
      const CFG_MLP& cfg = t->handle->cfg;
      for (int k = 0; k < out; ++k) {
        const float x = fixp::output_value(v[k]);
        // With the softmax parameter on, the prior-adjusted score; the same scale as the other forms.
        dst[k] = cfg.is_softmax ? (net.prior[k] * cfg.acmodel_prior_factor + x) * cfg.acmodel_factor : x;
      }
    }
}

void Decode_rnn_imp_8bit::put_outputs(MlpTask** tasks, int count) {
  // The row distance has to be the output layer's row count, as output_layer packs its rows that
  // tightly.
  put_fixed_outputs(*net_, out16_, net_->fc8[0].rows, tasks, count);
}

}  // namespace seqnet

/*
 * Runs the network in floating point, position by position, where each position is either a fully
 * connected or a recurrent layer and writes its rows to its own area. Recurrent layers load their
 * previous output, cell and tanh rows from the stream states and store the new ones at the end. As
 * soon as one group of the batch has adaptation records, the whole batch takes the adapted path,
 * and groups without a record use the network's default matrices there. The last position's area
 * is what the tasks receive.
 */
#include "engine/nn/seqnet/rnn/decode_rnn_float.h"

#include <cstring>

#include "engine/nn/seqnet/rnn/mlp_decode_rnn_inst.h"
#include "engine/nn/seqnet/rnn/rnn_stream_state.h"
#include "engine/nn/seqnet/seqnet_log.h"

namespace seqnet {

namespace {
const float* f(const void* p) { return static_cast<const float*>(p); }
}  // namespace

void Decode_rnn_imp_float::bind_buffers(MLPDecodeRnnInst& inst) {
  Decode_rnn_imp::bind_buffers(inst);
  for (int k = 0; k < 4; ++k) {
    G_[k] = static_cast<float*>(inst.gates[0][k]);
    U_[k] = static_cast<float*>(inst.gates[1][k]);
    P_[k] = static_cast<float*>(inst.gates[2][k]);
  }
  // A shared work buffer: it holds the transformed inputs of an adapted layer, and later in
  // lstm_layer the gated cell output. Each use ends before the next begins.
  M_ = static_cast<float*>(inst.product);
  for (int p = 0; p < 10; ++p) {
    areas_[p] = inst.layer_areas[1 + p];
    A_[p] = static_cast<float*>(inst.states[0][p]);
    B_[p] = static_cast<float*>(inst.states[1][p]);
  }
}

void Decode_rnn_imp_float::normalize_input(int N, int F, int width, int distance) {
  const bool ctc = net_->kind == MLP_RES_RNN_CTC;
  for (int r = 0; r < N; ++r)
    for (int s = 0; s < F; ++s) {
      float* x = input_rows_ + static_cast<std::ptrdiff_t>(r) * distance + s * width;
      if (ctc) {
        bool zero = true;
        for (int k = 0; k < width && zero; ++k) zero = x[k] == 0.0f;
        // An all-zero CTC frame is left at zero; normalising it would turn it into -mean x scale.
        if (zero) continue;
      }
      for (int k = 0; k < width; ++k) {
        const float d = x[k] - net_->mean[k];
        x[k] = d * net_->scale[k];
      }
    }
}

void Decode_rnn_imp_float::add_row(float* block, int n, int r, const float* v) {
  float* row = block + static_cast<std::ptrdiff_t>(r) * n;
  for (int k = 0; k < n; ++k) row[k] = row[k] + v[k];
}

void Decode_rnn_imp_float::forward_layers(int N, task_callback callback, void* param, MlpTask** tasks) {
  for (int p = 0; p < net_->layers; ++p) {
    // The position is searched in fc_list first, and rec_list is consulted only when that finds
    // nothing. The index found selects the layer's weights, while p selects its areas.
    int fc = -1, rec = -1;
    for (int j = 0; j < net_->fc_count && fc < 0; ++j)
      if (net_->fc_list[j] == p) fc = j;
    for (int j = 0; j < net_->rec_count && fc < 0 && rec < 0; ++j)
      if (net_->rec_list[j] == p) rec = j;
    if (fc >= 0) {
      fc_layer(N, fc, p);
    } else if (rec >= 0) {
      lstm_layer(N, rec, p);
      // The test is on the recurrent index, so the report also comes after the first recurrent
      // layer when fully connected layers precede it.
      if (rec == 0) report_layer_pass(callback, param, tasks);
    } else {
      seqnet_log(LOG_LVL_ERR, "cant not find valiable layer\n");
    }
  }
  last_area_ = net_->layers - 1;
}

void Decode_rnn_imp_float::fc_layer(int N, int j, int p) {
  const FcLayerRes& l = net_->fc[j];
  const float* X = area_in(p);
  float* Y = areas_[p];
  // any_adapt_ speaks for the batch, not for a group, so the adapted branch must also give correct
  // input to groups whose adapt is null.
  if (!any_adapt_) {
    k_.matvec4_f32(l.cols, l.rows, f(l.W), X, Y);
    k_.vec4_add_f32(l.rows, Y, f(l.bias), 1);
  } else {
    // Per group: its own input transform (or the network's default), then the weights after it.
    for (int r = 0; r < N; ++r) {
      const float* A = groups_[r].adapt ? groups_[r].adapt[1024] : net_->fc_adapt[2 * j];
      // The transform is square (cols x cols) and its result goes to M_, which leaves the previous
      // layer's area unchanged.
      k_.matvec1_f32(l.cols, l.cols, A, X + static_cast<std::ptrdiff_t>(r) * l.cols, M_ + static_cast<std::ptrdiff_t>(r) * l.cols);
    }
    k_.matvec4_f32(l.cols, l.rows, net_->fc_adapt[2 * j + 1], M_, Y);
    for (int r = 0; r < N; ++r) add_row(Y, l.rows, r, groups_[r].adapt ? groups_[r].adapt[1028] : f(l.bias));
  }
  // The last position stays linear, so the scores are not squashed to the range 0 to 1.
  if (p != net_->layers - 1) k_.sigmoid_f32(N, l.rows, Y, Y);
}

// Computes one time step for N rows. Two indexes are in use: j, the recurrent index, selects
// weights, adaptation entries and the wait and signal calls, while p, the position, selects areas
// and history. They differ as soon as a fully connected layer comes earlier, so they must not be
// swapped.
void Decode_rnn_imp_float::lstm_layer(int N, int j, int p) {
  const LstmLayerRes& l = net_->lstm[j];
  const int in = l.input_width, c = l.cell_width, h = l.proj_width;
  const float* x = area_in(p);
  float* area = areas_[p];
  wait_layer(N, j);
  // The streams' history of this layer into the batch rows.
  for (int r = 0; r < N; ++r) {
    const RnnStreamState* st = groups_[r].state;
    // When nothing is kept, the sources passed to load are null and are not read; the rows are
    // cleared instead.
    const bool kept = st && st->has_history();
    auto load = [&](float* dst, const void* src, int n) {
      if (kept) std::memcpy(dst, src, sizeof(float) * static_cast<std::size_t>(n));
      else std::memset(dst, 0, sizeof(float) * static_cast<std::size_t>(n));
    };
    load(area + static_cast<std::ptrdiff_t>(r) * h, kept ? st->hist_output(p) : nullptr, h);
    load(A_[p] + static_cast<std::ptrdiff_t>(r) * c, kept ? st->hist_cell(p) : nullptr, c);
    load(B_[p] + static_cast<std::ptrdiff_t>(r) * c, kept ? st->hist_tanh(p) : nullptr, c);
  }
  // Input part, gates i, f, o, g.
  for (int k = 0; k < 4; ++k) {
    // Only the output gate and the cell input have an input transform; gates 0 and 1 use the plain
    // weights even in an adapted batch. For j = 1 and k = 2 a group's transform is adapt[6], the
    // default is rec_adapt[10] and the weights after it are rec_adapt[14].
    if (any_adapt_ && k >= 2) {
      for (int r = 0; r < N; ++r) {
        const float* A = groups_[r].adapt ? groups_[r].adapt[4 * j + k] : net_->rec_adapt[8 * j + k];
        k_.matvec1_f32(in, in, A, x + static_cast<std::ptrdiff_t>(r) * in, M_ + static_cast<std::ptrdiff_t>(r) * in);
      }
      k_.matvec4_f32(in, c, net_->rec_adapt[8 * j + 4 + k], M_, G_[k]);
    } else {
      k_.matvec4_f32(in, c, f(l.W[k]), x, G_[k]);
    }
    if (!any_adapt_) {
      k_.vec4_add_f32(c, G_[k], f(l.bias[k]), 1);
    } else {
      // Unlike the transforms, adapted biases exist for all four gates: j = 1 and k = 3 gives
      // entry 647.
      for (int r = 0; r < N; ++r) add_row(G_[k], c, r, groups_[r].adapt ? groups_[r].adapt[640 + 4 * j + k] : f(l.bias[k]));
    }
    // The i-vector record acts as an extra bias on the first recurrent layer, with one part per
    // gate. For a gate width of 512 a length of 2048 fits, and gate 3 starts at value 1536. A
    // record of another size is passed over without a message.
    if (j == 0 && any_ivec_)
      for (int r = 0; r < N; ++r)
        if (const IvecRes* iv = groups_[r].ivec; iv && iv->length / 4 == l.gate_width)
          add_row(G_[k], c, r, iv->values + k * l.gate_width);
  }
  // Recurrent part and the input and forget gates' peepholes on tanh(c(t-1)).
  for (int k = 0; k < 4; ++k) k_.matvec4_f32(l.rec_width, c, f(l.U[k]), area, U_[k]);
  for (int k = 0; k < 2; ++k) {
    // B_ must still be tanh(c(t-1)) here. The argument 1 goes with a single row shared by the
    // batch, 0 with a block that has its own row for each group.
    k_.vec4_mul_f32(c, B_[p], f(l.peep[k]), 1, P_[k]);
    k_.vec4_add_f32(c, U_[k], P_[k], 0);
  }
  // Gate 2 is left out because its peephole needs the new cell. Its recurrent part stays in U_[2],
  // where the sum is completed later.
  for (int k : {0, 1, 3}) k_.vec4_add_f32(c, G_[k], U_[k], 0);
  k_.sigmoid_f32(N, c, G_[0], G_[0]);
  k_.sigmoid_f32(N, c, G_[1], G_[1]);
  k_.tanh_f32(N, c, G_[3], G_[3]);
  // Cell and its tanh.
  k_.lstm_cell_update_f32(N, c, G_[1], G_[0], G_[3], A_[p]);
  k_.tanh_f32(N, c, A_[p], B_[p]);
  // Output gate with its peephole on tanh(c(t)).
  if (!any_adapt_) {
    k_.vec4_mul_add_f32(c, f(l.peep[2]), B_[p], U_[2]);
  } else {
    for (int r = 0; r < N; ++r) {
      // Each group may have its own peephole row here, so the shared-row kernel of the other
      // branch cannot be used.
      const float* peep = groups_[r].adapt ? groups_[r].adapt[512 + j] : f(l.peep[2]);
      float* u = U_[2] + static_cast<std::ptrdiff_t>(r) * c;
      const float* b = B_[p] + static_cast<std::ptrdiff_t>(r) * c;
      for (int i = 0; i < c; ++i) {
        const float prod = b[i] * peep[i];
        u[i] = u[i] + prod;
      }
    }
  }
  k_.vec4_add_f32(c, U_[2], G_[2], 0);
  k_.sigmoid_f32(N, c, U_[2], U_[2]);
  // From here M_ holds the gated tanh of the cell, the input of the projection.
  k_.vec4_mul_f32(c, U_[2], B_[p], 0, M_);
  // Projection: the layer's output r(t).
  k_.matvec4_f32(c, h, f(l.proj), M_, area);
  k_.vec4_add_f32(h, area, f(l.proj_bias), 1);
  // Storing comes after the projection and before signal_layer, so the history is complete when
  // the signal is given.
  for (int r = 0; r < N; ++r) {
    RnnStreamState* st = groups_[r].state;
    if (!st || !st->has_history()) continue;
    std::memcpy(st->hist_output(p), area + static_cast<std::ptrdiff_t>(r) * h, sizeof(float) * static_cast<std::size_t>(h));
    std::memcpy(st->hist_cell(p), A_[p] + static_cast<std::ptrdiff_t>(r) * c, sizeof(float) * static_cast<std::size_t>(c));
    std::memcpy(st->hist_tanh(p), B_[p] + static_cast<std::ptrdiff_t>(r) * c, sizeof(float) * static_cast<std::size_t>(c));
  }
  signal_layer(N, j);
}

void Decode_rnn_imp_float::put_outputs(MlpTask** tasks, int count) {
  // The last layer's rows are the output rows (one per group).
  const int p = net_->layers - 1;
  int rows = 0;
  // The distance between output rows is the row count of the fully connected layer at the last
  // position.
  for (int j = 0; j < net_->fc_count; ++j)
    if (net_->fc_list[j] == p) rows = net_->fc[j].rows;
  const int F = net_->frames, out = net_->out_width;
  const int slots = net_->kind == MLP_RES_RNN_CTC ? 1 : F;
  for (int g = 0; g < count / F; ++g)
    for (int s = 0; s < slots; ++s)
      if (MlpTask* t = tasks[g * F + s])
        std::memcpy(t->out_scores, areas_[p] + static_cast<std::ptrdiff_t>(g) * rows + s * out,
                    sizeof(float) * static_cast<std::size_t>(out));
}

}  // namespace seqnet

/*
 * Runs one batch from task slots to finished tasks. decode checks the batch, binds the network,
 * packs each stream's frames into a row and calls the virtual steps in a fixed order, each relying
 * on members the earlier ones set. wait_layer and signal_layer order the blocks of one stream
 * across calls, and report_layer_pass lets a form report from inside its layer pass.
 */
#include "engine/nn/seqnet/rnn/decode_rnn_imp.h"

#include <algorithm>
#include <cstring>

#include "engine/nn/seqnet/rnn/mlp_decode_rnn_inst.h"
#include "engine/nn/seqnet/rnn/rnn_stream_state.h"
#include "engine/nn/seqnet/seqnet_log.h"

namespace seqnet {

void Decode_rnn_imp::bind_buffers(MLPDecodeRnnInst& inst) { input_rows_ = inst.layer_areas[0]; }

int Decode_rnn_imp::decode(MlpTask** tasks, int count, task_callback callback, void* param) {
  MlpTask* first = count > 0 ? tasks[0] : nullptr;
  if (!first || !first->handle) return SEQNET_ERROR_INVALID_PARA_VALUE;
  int F = 0, width = 0;
  row_width_ = 0;
  // A failed bind sets F back to 0, and since count is above 0 here the size check below rejects
  // the batch.
  if (!bind_model(first, &F, &width)) F = 0;
  if (count != 4 * F) {
    seqnet_log(LOG_LVL_ERR, "%s | nTaskNum : %d, should be the same with internal task num : %d", "Decode_rnn_imp::decode",
               count, 4 * F);
    seqnet_log_code("SEQNET_ERROR_INVALID_PARA_VALUE", SEQNET_ERROR_INVALID_PARA_VALUE);
    return SEQNET_ERROR_INVALID_PARA_VALUE;
  }
  for (int i = 0; i < count; ++i)
    if (tasks[i] && tasks[i]->model != first->model) {
      seqnet_log(LOG_LVL_ERR, "%s | rnn use different res can't calc by one group", "Decode_rnn_imp::decode");
      seqnet_log_code("SEQNET_ERROR_INVALID_PARA_VALUE", SEQNET_ERROR_INVALID_PARA_VALUE);
      return SEQNET_ERROR_INVALID_PARA_VALUE;
    }
  use_type_ = first->handle->useType;
  frames_ = F;
  // The first layer's input width: the frames' values, zeros after them in a padded network's row.
  const int distance = std::max(F * width, row_width_);
  // Gather the groups that hold tasks (the caller fills them from the front).
  int N = 0;
  any_adapt_ = any_ivec_ = false;
  flush_markers_.clear();
  // Rows stay dense: N advances only for a group that is computed, so after a marker in group 0
  // the frames of group 1 go to row 0. The first empty head ends the scan.
  for (int g = 0; g < 4; ++g) {
    MlpTask* head = tasks[g * F];
    if (!head) break;
    if (!head->in_frame) {
      flush_markers_.push_back(head);
      continue;
    }
    RnnStreamState* st = head->handle ? head->handle->rnn_state.get() : nullptr;
    group& gr = groups_[N];
    gr.state = st;
    gr.tasks = tasks + g * F;
    // With F = 4, a head whose seq is 8 gives block 2, the number the layer notifications are
    // derived from.
    gr.block = head->seq / F;
    gr.adapt = st ? static_cast<const float* const*>(st->adapt_res) : nullptr;
    gr.ivec = st ? static_cast<const IvecRes*>(st->ivec_res) : nullptr;
    any_adapt_ = any_adapt_ || gr.adapt;
    any_ivec_ = any_ivec_ || gr.ivec;
    float* row = input_rows_ + static_cast<std::ptrdiff_t>(N) * distance;
    const float* last = head->in_frame;
    for (int s = 0; s < F; ++s) {
      if (MlpTask* t = tasks[g * F + s]) last = t->in_frame;
      std::memcpy(row + s * width, last, sizeof(float) * static_cast<std::size_t>(width));
    }
    std::fill(row + F * width, row + distance, 0.0f);
    ++N;
  }
  normalize_input(N, F, width, distance);
  // Set before the layers and cleared before the final report, since report_layer_pass calls back
  // only while the phase is 1.
  first->callback_phase = 1;
  forward_layers(N, callback, param, tasks);
  put_outputs(tasks, count);
  first->callback_phase = 0;
  const RnnDecodeInfo info{use_type_, F, 4 * F, width, distance};
  if (callback) callback(param, &info);
  notify_tasks(tasks, count);
  return 0;
}

bool Decode_rnn_imp::bind_model(const MlpTask* first, int* frames, int* frame_width) {
  const auto* net = static_cast<const RnnNetRes*>(first->model);
  if (!net) return false;
  set_res(net);
  row_width_ = rnn_first_input(*net, first->handle->useType);
  *frames = net->frames;
  *frame_width = net->frame_width;
  return true;
}

void Decode_rnn_imp::notify_tasks(MlpTask** tasks, int count) {
  for (int i = 0; i < count; ++i)
    if (tasks[i]) finish_task(tasks[i], true);
}

// Layer 2 of block 3 waits on 2 + 30 = 32, the entry signal_layer set for block 2 as 2 + 20 + 10.
// Block 63 wraps round and sets entry 2 for block 64. The factor 10 matches the limit of ten
// layers, so the layers of neighbouring blocks do not share an entry.
void Decode_rnn_imp::wait_layer(int N, int j) {
  for (int g = 0; g < N; ++g)
    if (RnnStreamState* st = groups_[g].state; st && st->has_history())
      st->notification((j + 10 * groups_[g].block) % RnnStreamState::k_ring).wait();
}

void Decode_rnn_imp::signal_layer(int N, int j) {
  for (int g = 0; g < N; ++g)
    if (RnnStreamState* st = groups_[g].state; st && st->has_history())
      st->notification((j + 10 * groups_[g].block + 10) % RnnStreamState::k_ring).set();
}

void Decode_rnn_imp::report_layer_pass(task_callback callback, void* param, MlpTask** tasks) {
  const rnn_batch_info info{use_type_, frames_};
  if (callback && tasks[0] && tasks[0]->callback_phase == 1) callback(param, &info);
}

}  // namespace seqnet

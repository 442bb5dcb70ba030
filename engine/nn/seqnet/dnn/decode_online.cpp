/*
 * Scores batches of feed-forward tasks through one set of reusable buffers. decode() takes the
 * model, sizes and use type from the first task, grows the buffers, binds the matching arithmetic
 * form and then runs each part of the batch through gathering, normalising, the layers and the
 * copy-out. Decode_online supplies those steps and delegates the arithmetic to the form in bound_,
 * which works on the same buffers. Callback and task signals come only after every part has
 * succeeded.
 */
#include "engine/nn/seqnet/dnn/decode_online.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "engine/nn/seqnet/cfg_mlp.h"
#include "engine/nn/seqnet/dnn/dnn_padded.h"
#include "engine/nn/seqnet/dnn/dnn_steps.h"
#include "engine/nn/seqnet/task_control.h"
#include "engine/nn/seqnet/rnn/mlp_decode_rnn_inst.h"
#include "engine/nn/seqnet/seqnet_log.h"

namespace seqnet {

MLPDecodeDNNInst::MLPDecodeDNNInst(int frames) : frames_(frames) { allocate(); }

MLPDecodeDNNInst::~MLPDecodeDNNInst() { release(); }

void MLPDecodeDNNInst::release() {
  for (void* p : {static_cast<void*>(buffers.in_f), static_cast<void*>(buffers.in16), static_cast<void*>(buffers.in8),
                  static_cast<void*>(buffers.work_f), static_cast<void*>(buffers.acc), static_cast<void*>(buffers.r16),
                  static_cast<void*>(buffers.scores)})
    std::free(p);
  // Resetting the record nulls the pointers, so a repeated release frees nothing twice and
  // ensureBuffers can see that no buffers exist.
  buffers = dnn_buffers{};
}

void MLPDecodeDNNInst::allocate() {
  release();
  // Room for frames_ * block_cap rows of capacity elements: with 4 frames, block factor 1 and
  // capacity 9024 that is 36096 elements per buffer, or 144384 bytes for a float one.
  const std::size_t n = static_cast<std::size_t>(frames_) * static_cast<std::size_t>(block_cap) *
                        static_cast<std::size_t>(capacity);
  try {
    buffers.in_f = static_cast<float*>(zeroed_buffer(n * sizeof(float)));
    buffers.in16 = static_cast<std::int16_t*>(zeroed_buffer(n * sizeof(std::int16_t)));
    buffers.in8 = static_cast<std::uint8_t*>(zeroed_buffer(n));
    buffers.work_f = static_cast<float*>(zeroed_buffer(n * sizeof(float)));
    buffers.acc = static_cast<std::int32_t*>(zeroed_buffer(n * sizeof(std::int32_t)));
    buffers.r16 = static_cast<std::int16_t*>(zeroed_buffer(n * sizeof(std::int16_t)));
    buffers.scores = static_cast<std::int16_t*>(zeroed_buffer(n * sizeof(std::int16_t)));
  } catch (...) {
    // A partial set is never kept: after a failure in_f is null again.
    release();
    throw;
  }
  buffers.elems = n;
}

// Must run before gatherInputs, since growing replaces the buffers and loses their contents. The
// width covers the input, the output and each layer, because all of them pass through the same
// buffers.
void MLPDecodeDNNInst::ensureBuffers(const DnnModelRes& m) {
  std::uint32_t widest = static_cast<std::uint32_t>(std::max(m.out_dim, 0));
  widest = std::max(widest, static_cast<std::uint32_t>(m.in_dim));
  for (int l = 0; l < m.layer_count && l < k_dnn_max_layers; ++l) widest = std::max(widest, static_cast<std::uint32_t>(m.dims[l]));
  const bool tree = m.res_type == MLP_RES_DNN_TREE;
  if (tree) {
    // The factor products are kept per sub-frame in the same buffers.
    const int L = m.layer_count - 1;
    // The block path stores the products for K sub-frames of up to four blocks side by side, so
    // the factor widths must fit a row as well.
    widest = std::max({widest, static_cast<std::uint32_t>(m.f1_out[L]), static_cast<std::uint32_t>(m.f2_out[L])});
  }
  bool grew = false;
  if (widest > static_cast<std::uint32_t>(capacity)) {
    capacity = static_cast<std::int32_t>(widest);
    grew = true;
  }
  if (tree && m.block_frames > block_cap) {
    block_cap = m.block_frames;
    grew = true;
  }
  // The null test matters after a failed allocation: capacity has already been raised by then, so
  // grew stays false on the next call and only the missing buffer triggers the retry.
  if (grew || !buffers.in_f) allocate();
}

// Rows are in_dim apart, but a task supplies only caller_in floats. The rest is zeroed each time
// because the row still holds values of an earlier batch: with caller_in 429 and in_dim 440, the
// last 11 are cleared.
void MLPDecodeDNNInst::gatherInputs(MlpTask** tasks, int count) {
  const std::size_t d = static_cast<std::size_t>(model->in_dim), n = static_cast<std::size_t>(caller_in);
  for (int i = 0; i < count; ++i) {
    std::memcpy(buffers.in_f + i * d, tasks[i]->in_frame, n * sizeof(float));
    std::fill(buffers.in_f + i * d + n, buffers.in_f + (i + 1) * d, 0.0f);
  }
}

int MLPDecodeDNNInst::decode(MlpTask** tasks, int count, task_callback callback, void* param) {
  if (count < 1 || !tasks[0] || !tasks[0]->handle || !tasks[0]->model) {
    seqnet_log(LOG_LVL_ERR, "%s | no task or model in the call", "MLPDecodeDNNInst::decode");
    seqnet_log_code("SEQNET_ERROR_INVALID_PARA_VALUE", SEQNET_ERROR_INVALID_PARA_VALUE);
    return SEQNET_ERROR_INVALID_PARA_VALUE;
  }
  for (int i = 1; i < count; ++i)
    if (!tasks[i]) {
      seqnet_log(LOG_LVL_ERR, "%s | task %d of the call is null", "MLPDecodeDNNInst::decode", i);
      return SEQNET_ERROR_INVALID_PARA_VALUE;
    }
  // The first task speaks for the batch: handle, model and use type of the others are not
  // compared, so callers must group tasks beforehand.
  const SeqnetHandleRec* h = tasks[0]->handle;
  const int kind = control_kind(h->res_type);
  // net_view is read as a padded copy only for control kinds 0 and 2; otherwise, or when it is
  // null, the caller's sizes are the model's own.
  const auto* copy = (kind == 0 || kind == 2) ? static_cast<const dnn_padded*>(h->net_view) : nullptr;
  model = copy ? &copy->model : static_cast<const DnnModelRes*>(tasks[0]->model);
  caller_in = copy ? copy->in_dim : model->in_dim;
  caller_out = copy ? copy->out_dim : model->out_dim;
  caller_first = copy ? copy->first_dim : model->dims[0];
  use_type = h->useType;
  try {
    ensureBuffers(*model);
  } catch (const std::bad_alloc&) {
    seqnet_log(LOG_LVL_CRT, "%s | out of memory. %s = %d", "MLPDecodeDNNInst::decode", "SEQNET_ERROR_NO_ENOUGH_BUFFER",
               SEQNET_ERROR_NO_ENOUGH_BUFFER);
    return SEQNET_ERROR_NO_ENOUGH_BUFFER;
  }
  if (const int rc = bindModel(model, use_type); rc != 0) return rc;
  // The step matches the rows the buffers hold for four frames or four blocks. With K = 8 it is
  // 32, so 70 tasks run as 32, 32 and 6.
  const int step = model->res_type == MLP_RES_DNN_TREE ? 4 * model->block_frames : 4;
  for (int at = 0; at < count; at += step) {
    MlpTask** part = tasks + at;
    const int n = std::min(step, count - at);
    gatherInputs(part, n);
    int rc = normalizeBufs(part, n);
    const char* what = "normalizeBufs";
    if (rc == 0) {
      rc = forward(part, n);
      what = "forward";
    }
    if (rc == 0) {
      rc = updateOutput(part, n);
      what = "updateOutput";
    }
    if (rc != 0) {
      seqnet_log(LOG_LVL_ERR, "%s | %s err, ret = %d", "MLPDecodeDNNInst::decode", what, rc);
      seqnet_log_code("ret", rc);
      // Leaves before the callback and the signals, though earlier parts may already have written
      // their scores.
      return rc;
    }
  }
  if (callback) callback(param, nullptr);
  // Signalling comes last because a waiter may read its scores once woken; the output buffers are
  // filled by then.
  for (int i = count - 1; i >= 0; --i) finish_task(tasks[i], true);
  afterDecode();
  return 0;
}

Decode_online::Decode_online(const kernel_set& kernels, int frames) : MLPDecodeDNNInst(frames), kernels_(kernels) {}

// Runs on every decode call, as model and use type can change between batches. An unsupported type
// returns before bound_ is touched, and decode() then stops before using it.
int Decode_online::bindModel(const DnnModelRes* m, std::int32_t use) {
  switch (use) {
    case MLP_USE_FLOAT:
      bound_ = &float_;
      break;
    case MLP_USE_8BIT:
      bound_ = &fix8_;
      break;
    case MLP_USE_16BIT:
      bound_ = &fix16_;
      break;
    default:
      seqnet_log(LOG_LVL_ERR, "%s | m_emMlpType = %d don't support.", "Decode_online::bindModel", use);
      seqnet_log_code("SEQNET_ERROR_DONNT_SUPPORT", SEQNET_ERROR_DONNT_SUPPORT);
      return SEQNET_ERROR_DONNT_SUPPORT;
  }
  bound_->bind(m, &buffers, &kernels_, default_cfg().active_func, caller_first);
  return 0;
}

int Decode_online::normalizeBufs(MlpTask** tasks, int count) {
  const int D = model->in_dim;
  // The fixed-point scale is two to the power input_shift: with a shift of 10, 0.5 becomes 512.
  const float scale = std::ldexp(1.0f, model->input_shift);
  for (int i = 0; i < count; ++i) {
    float* v = buffers.in_f + static_cast<std::ptrdiff_t>(i) * D;
    // Normalises the float row in place, which has to happen before the int16 copy is taken from
    // it.
    bound_->normalize(v, model->feat_dim, model->win_frames);
    if (use_type == MLP_USE_FLOAT) continue;
    std::int16_t* q = buffers.in16 + static_cast<std::ptrdiff_t>(i) * D;
    for (int j = 0; j < D; ++j) q[j] = dnn::trunc_low16(static_cast<double>(v[j] * scale));
  }
  return 0;
}

int Decode_online::forward(MlpTask** tasks, int count) { return bound_->forward(tasks, count); }

// Source rows are out_dim apart, possibly padded, while only caller_out scores are copied, so
// padding never reaches the task's buffer.
int Decode_online::updateOutput(MlpTask** tasks, int count) {
  const std::size_t n = static_cast<std::size_t>(model->out_dim), out = static_cast<std::size_t>(caller_out);
  for (int i = 0; i < count; ++i) std::memcpy(tasks[i]->out_scores, buffers.scores + i * n, out * sizeof(std::int16_t));
  return 0;
}

}  // namespace seqnet

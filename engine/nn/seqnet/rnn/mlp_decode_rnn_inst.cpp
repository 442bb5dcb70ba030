/*
 * Routes a batch to one of six decoders and owns the work memory they share. decode picks the
 * decoder from the first task's handle, lets fit enlarge the buffers for the network and passes
 * the call on. The decoders are bound to these buffers, so a reallocation in fit is followed by
 * bind_buffers. Since the memory is shared, two calls must not run at once.
 */
#include "engine/nn/seqnet/rnn/mlp_decode_rnn_inst.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "engine/nn/seqnet/rnn/decode_rnn_16bit.h"
#include "engine/nn/seqnet/rnn/decode_rnn_8bit.h"
#include "engine/nn/seqnet/rnn/decode_rnn_float.h"
#include "engine/nn/seqnet/seqnet_log.h"
#include "engine/nn/seqnet/ubrnn/decode_ubrnn_fixed.h"
#include "engine/nn/seqnet/ubrnn/decode_ubrnn_float.h"
#include "engine/nn/seqnet/ubrnn/ubrnn_model.h"
#include "engine/nn/seqnet/seqnet_handle.h"

namespace seqnet {

void* zeroed_buffer(std::size_t bytes) {
  // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes become 128.
  void* p = std::aligned_alloc(64, (bytes + 63) / 64 * 64);
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, bytes);
  return p;
}

MLPDecodeRnnInst::MLPDecodeRnnInst(const kernel_set& kernels) {
  try {
    allocate(k_row_values, k_input_floats);
    decoders[0] = std::make_unique<Decode_rnn_imp_8bit>(kernels);
    decoders[1] = std::make_unique<Decode_rnn_imp_16bit>(kernels);
    decoders[2] = std::make_unique<Decode_rnn_imp_float>(kernels);
    decoders[3] = std::make_unique<Decode_ubrnn_imp_float>(kernels);
    decoders[4] = std::make_unique<Decode_ubrnn_imp_8bit>(kernels);
    decoders[5] = std::make_unique<Decode_ubrnn_imp_16bit>(kernels);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the raw buffers have to be freed here.
    // Those not yet allocated are still null, which free accepts.
    for (auto& d : decoders) d.reset();
    release_buffers();
    throw;
  }
  for (auto& d : decoders)
    if (d) d->bind_buffers(*this);
}

MLPDecodeRnnInst::~MLPDecodeRnnInst() {
  for (auto& d : decoders) d.reset();
  release_buffers();
}

void MLPDecodeRnnInst::allocate(int rows, int input) {
  const std::size_t R = static_cast<std::size_t>(rows);
  const std::size_t row_bytes = 16 * R;  // four rows of four-byte values
  for (auto& set : gates)
    for (void*& g : set) g = zeroed_buffer(row_bytes);
  product = zeroed_buffer(std::max(k_product_bytes, row_bytes));
  for (auto& set : states)
    for (void*& s : set) s = zeroed_buffer(row_bytes);
  const std::size_t area = 4 * R;
  layer_buffer_ = zeroed_buffer(sizeof(float) * (static_cast<std::size_t>(input) + 10 * area));
  auto* base = static_cast<float*>(layer_buffer_);
  layer_areas[0] = base;
  // The input area comes first and the ten areas follow back to back: with 2048 input floats and
  // rows of 4096, layer_areas[3] starts at float 2048 + 2 * 16384 = 34816.
  for (int k = 0; k < 10; ++k) layer_areas[1 + k] = base + input + area * static_cast<std::size_t>(k);
  row_values_ = rows;
  input_floats_ = input;
}

void MLPDecodeRnnInst::fit(int rows, int input) {
  if (rows <= row_values_ && input <= input_floats_) return;
  // Each size keeps its larger value, so asking for 5000 and 1000 on buffers of 4096 and 2048
  // yields 5000 and 2048. The old memory is freed first: its contents are lost and pointers into
  // it are stale until the rebinding below, so this must not run during a decode.
  const int r = std::max(rows, row_values_), in = std::max(input, input_floats_);
  release_buffers();
  allocate(r, in);
  for (auto& d : decoders)
    if (d) d->bind_buffers(*this);
}

void MLPDecodeRnnInst::release_buffers() {
  // exchange leaves null behind, so a repeated release frees nothing twice.
  for (auto& set : gates)
    for (void*& g : set) std::free(std::exchange(g, nullptr));
  std::free(std::exchange(product, nullptr));
  for (auto& set : states)
    for (void*& s : set) std::free(std::exchange(s, nullptr));
  std::free(std::exchange(layer_buffer_, nullptr));
}

int MLPDecodeRnnInst::decode(MlpTask** tasks, int count, task_callback callback, void* param) {
  MlpTask* first = count > 0 ? tasks[0] : nullptr;
  const SeqnetHandleRec* h = first ? first->handle : nullptr;
  const int use = h ? h->useType : MLP_USE_UNSET;
  const bool block_rnn = h && h->res_type == MLP_RES_UBRNN;
  // Row 0 is for LSTM networks and row 1 for block RNNs; the columns follow the use type as float,
  // 8-bit, 16-bit, so an 8-bit block RNN takes slot 4. The range check has to come before the
  // table is indexed.
  static const int k_slot[2][3] = {{2, 0, 1}, {3, 4, 5}};
  if (use < MLP_USE_FLOAT || use > MLP_USE_16BIT) {
    seqnet_log(LOG_LVL_ERR, "%s | useType = %d don't support.", "MLPDecodeRnnInst::decode", use);
    seqnet_log_code("SEQNET_ERROR_DONNT_SUPPORT", SEQNET_ERROR_DONNT_SUPPORT);
    return SEQNET_ERROR_DONNT_SUPPORT;
  }
  used = decoders[k_slot[block_rnn ? 1 : 0][use]].get();
  // A network without the 16-bit form (the start refuses it; a batch built directly may not).
  const auto* net = static_cast<const RnnNetRes*>(first->model);
  // Clearing used sends this case into the refusal below, before a buffer grows.
  if (!block_rnn && use == MLP_USE_16BIT && (!net || !net->lstm16 || !net->fc16)) used = nullptr;
  if (!used) {
    // A 16-bit batch for an LSTM network without that form.
    seqnet_log(LOG_LVL_ERR, "%s | useType = %d of kind %d is not built for this network.", "MLPDecodeRnnInst::decode", use,
               h->res_type);
    seqnet_log_code("SEQNET_ERROR_DONNT_SUPPORT", SEQNET_ERROR_DONNT_SUPPORT);
    return SEQNET_ERROR_DONNT_SUPPORT;
  }
  // The buffers grow to the batch's network (the recurrent rows and four input rows).
  if (block_rnn) {
    const auto* v = static_cast<const ubrnn::view*>(h->net_view);
    if (v) fit(k_row_values, 4 * v->b * v->fea_dim);
  } else if (net) {
    fit(rnn_net_row_values(net), 4 * net->frames * net->frame_width);
  }
  const int rc = used->decode(tasks, count, callback, param);
  // The code goes back to the caller unchanged; the log adds the call's arguments, with pointers
  // as numbers.
  if (rc != 0) {
    const std::string para = std::to_string(reinterpret_cast<std::uintptr_t>(tasks)) + ", " + std::to_string(count) +
                             ", " + std::to_string(reinterpret_cast<std::uintptr_t>(callback)) + ", " +
                             std::to_string(reinterpret_cast<std::uintptr_t>(param));
    seqnet_log(LOG_LVL_ERR, "%s | %s(%s) err, %s = %d, para = %s\n", "MLPDecodeRnnInst::decode", "decodeused_->decode",
               "pCMlpTaskBase, nTaskNum, taskCallBack_, parain_", "ret", rc, para.c_str());
    seqnet_log_code("ret", rc);
  }
  return rc;
}

}  // namespace seqnet

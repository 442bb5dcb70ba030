/*
 * Reads a bound model's dimensions, recycles completion records and signals finished tasks. Start
 * asks shape_of for the window and output width. A push takes a record from the handle's pool,
 * finish_task or finish_record signals it, and a successful wait gives it back.
 */
#include "engine/nn/seqnet/seqnet_handle.h"

#include <atomic>

#include "engine/nn/seqnet/dnn/dnn_model.h"
#include "engine/nn/seqnet/rnn/rnn_net.h"
#include "engine/nn/seqnet/task_control.h"
#include "engine/nn/seqnet/seqnet_api.h"
#include "engine/nn/seqnet/ubrnn/ubrnn_model.h"

namespace seqnet {

namespace {
std::atomic<model_reader> g_reader{nullptr};

model_shape built_in_shape(const void* model, std::int32_t res_type) {
  if ((res_type == MLP_RES_RNN || res_type == MLP_RES_RNN_CTC) && model) {
    const auto* net = static_cast<const RnnNetRes*>(model);
    return model_shape{net->frames, net->out_width, 1};
  }
  if (res_type == MLP_RES_UBRNN && model) {
    const std::shared_ptr<const ubrnn::view> v = ubrnn::view_of(model);
    return v ? model_shape{v->b, v->n, 1} : model_shape{};
  }
  if (control_kind(res_type) != 1 && control_kind(res_type) != 3 && model) {
    const auto* m = static_cast<const DnnModelRes*>(model);
    return model_shape{m->win_frames, m->out_dim, res_type == MLP_RES_DNN_TREE ? m->block_frames : 1};
  }
  // The window of 0 makes start refuse a recurrent model that has no record.
  return model_shape{};
}
}  // namespace

done_record* completion_pool::take() {
  if (next_ < k_block && !blocks_.empty()) return &blocks_.back()[next_++];
  if (!returned_.empty()) {
    done_record* r = returned_.front();
    returned_.pop_front();
    return r;
  }
  // Records keep their addresses when blocks_ grows, because the vector moves only the owning
  // pointers. Index 0 goes out here, so next_ becomes 1 and the block's 1024th record is index
  // 1023.
  blocks_.emplace_back(new done_record[k_block]);
  next_ = 1;
  return &blocks_.back()[0];
}

void completion_pool::give_back(done_record* record) {
  if (record) returned_.push_back(record);
}

void set_model_reader(model_reader reader) { g_reader = reader; }

bool built_in_models() { return g_reader.load() == nullptr; }

model_shape shape_of(const void* model, std::int32_t res_type) {
  model_reader r = g_reader.load();
  return r ? r(model, res_type) : built_in_shape(model, res_type);
}

void finish_task(MlpTask* task, bool ok) {
  if (!task || task->finished) return;
  task->finished = true;
  finish_record(task->done_record_, task->handle, ok);
}

void finish_record(done_record* r, SeqnetHandleRec* h, bool ok) {
  if (r) {
    vek::MutexLock g(r->mutex);
    r->failed = !ok;
    r->done = true;
    r->cond.notify_one();
  }
  // The count drops only after the record is signalled: at zero, destroy may delete the handle,
  // and its pool and records go with it.
  if (h) {
    vek::MutexLock g(h->pending_mutex);
    --h->pending;
    h->pending_cond.notify_all();
  }
}

}  // namespace seqnet

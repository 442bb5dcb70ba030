#pragma once
// A decode handle (SeqnetHandle), its completion records and pool, and one pushed frame (MlpTask).
//
// A completion record is signalled by the worker that scored (or failed) its task: done, or
// failed (a task no decoder could score, or one left when the library stopped). Records come from
// the handle's pool in blocks of 1024; a record goes back to the pool after a successful wait (a
// failed record stays taken). The pool is used only on the handle's calling thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/nn/seqnet/cfg_mlp.h"
#include "engine/nn/seqnet/seqnet_api.h"
#include "platform/base/mutex.h"

namespace seqnet {

class RnnStreamState;

struct done_record {
  vek::Mutex mutex;
  bool done GUARDED_BY(mutex) = false;
  bool failed GUARDED_BY(mutex) = false;
  // Read under the lock (the tests' view).
  bool Done() EXCLUDES(mutex) {
    vek::MutexLock g(mutex);
    return done;
  }
  bool Failed() EXCLUDES(mutex) {
    vek::MutexLock g(mutex);
    return failed;
  }
  vek::CondVar cond;
  SeqnetHandleRec* owner = nullptr;
};

class completion_pool {
 public:
  static constexpr std::size_t k_block = 1024;
  // The current block's next fresh record, else the oldest returned one, else a new block.
  done_record* take();
  void give_back(done_record* record);
  std::size_t blocks() const { return blocks_.size(); }

 private:
  std::vector<std::unique_ptr<done_record[]>> blocks_;
  std::size_t next_ = k_block;
  std::deque<done_record*> returned_;
};

// What the task system knows of a bound model: its window (frames per block), its scores per
// frame and, for block feed-forward models, its block count.
struct model_shape {
  std::int32_t window = 0;
  std::int32_t outputs = 0;
  std::int32_t tree_blocks = 1;
};
using model_reader = model_shape (*)(const void* model, std::int32_t res_type);
// The reader of the models' records (tests install their own; null: the built-in one).
void set_model_reader(model_reader reader);
model_shape shape_of(const void* model, std::int32_t res_type);
// True while no test reader is installed (the records are the library's own).
bool built_in_models();

// One pushed frame of one handle.
struct MlpTask {
  virtual ~MlpTask() = default;
  const float* in_frame = nullptr;
  void* out_scores = nullptr;
  done_record* done_record_ = nullptr;
  std::int32_t seq = 0;
  std::int32_t flushed = 0;
  const void* model = nullptr;
  std::int32_t eMlpTaskType = 3;
  std::int32_t state = 0;
  std::int32_t callback_phase = 0;
  SeqnetHandleRec* handle = nullptr;
  bool finished = false;  // its record was signalled
};

// Signals a task's record (done or failed) and lets its handle know; a task is finished once.
void finish_task(MlpTask* task, bool ok);
// The same for a record kept after its task went (a decoder that answers frames in a later call
// marks the task finished without signalling and keeps its record and handle).
void finish_record(done_record* record, SeqnetHandleRec* h, bool ok);

}  // namespace seqnet

struct SeqnetHandleRec {
  char name[2048] = "undefine";
  void* model = nullptr;
  std::int32_t res_type = MLP_RES_NONE;
  std::int32_t task_counter = 0;
  void* ivec = nullptr;
  std::int32_t useType = MLP_USE_UNSET;
  seqnet::CFG_MLP cfg;
  // Written by the caller's flush, read by the scheduler and the block-RNN decoder.
  std::atomic<std::int32_t> flush_mark{0};
  seqnet::completion_pool completion_pool;
  std::shared_ptr<seqnet::RnnStreamState> rnn_state;  // made with the handle
  std::unique_ptr<std::int16_t[]> score_buf;
  seqnet::model_shape shape;  // of the bound model, read at start
  // The decoder's view of the bound model: the block-RNN decoder's, or the feed-forward
  // decoder's padded copy.
  const void* net_view = nullptr;
  std::shared_ptr<const void> net_view_keep;  // held from start to stop
  // Tasks pushed and not yet finished: stop and destroy wait for them.
  vek::Mutex pending_mutex;
  vek::CondVar pending_cond;
  int pending GUARDED_BY(pending_mutex) = 0;
  // Read or moved under the lock (the tests' view).
  int Pending() EXCLUDES(pending_mutex) {
    vek::MutexLock g(pending_mutex);
    return pending;
  }
  void AddPending(int n) EXCLUDES(pending_mutex) {
    vek::MutexLock g(pending_mutex);
    pending += n;
  }
};

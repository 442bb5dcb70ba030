/*
 * Feeds frames to an asynchronous neural library as one task each and reports how many outputs are
 * complete. load_res creates the library handle and sizes the ring, start gives the handle the
 * network, and process_frame copies each frame into the ring, pushes it and at times waits for the
 * oldest tasks. frames_ counts pushes and waited_ counts tasks known to be complete; the tasks
 * between them may still be running, so their ring slots and output buffers must stay untouched.
 * stop drains those tasks before it stops the library, and unload_res destroys the handle.
 */
#include "engine/speech/scorers/rnn_online.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/framework/log.h"
#include "engine/framework/trace.h"
#include "engine/framework/ret_code.h"
#include "engine/nn/seqnet/seqnet_api.h"
#include "engine/res/models/dbn_res.h"
#include "engine/speech/bindings/seqnet_lib.h"

namespace rnn_online_ns {

namespace {
constexpr int k_fail = static_cast<int>(0x80000000u);
const char* const k_use_texts[4] = {"MLP_USE_FLOAT", "MLP_USE_8BIT", "MLP_USE_16BIT", "MLP_USE_UNKNOWN"};
}  // namespace

rnn_online::rnn_online() : lib_(&seqnet_mngr::instance().lib()) {}

rnn_online::rnn_online(seqnet_lib* lib) : lib_(lib) {}

rnn_online::~rnn_online() = default;

bool rnn_online::usable() const { return lib_ && lib_->complete(); }

int rnn_online::not_loaded(const char* op) const {
  log_error("%s loading \"%s\" is failed!", op, lib_ ? lib_->file_name().c_str() : "");
  return scom::ret_code(scom::ec::load_module_failed);
}

const float* rnn_online::prior() const { return res_ ? res_->get_values() : nullptr; }

int rnn_online::load_res(sres::dbn_res_i* res) {
  perf_timer timer("rnn_online::load_res");
  if (!usable()) return not_loaded("rnn_online::load_res");
  res_ = res;
  if (!res) {
    log_error("rnn::load_res rnn res is NULL");
    return scom::ret_code(scom::ec::res_not_exist);
  }
  window_size_ = res->get_window_size();
  fea_dim_ = res->get_fea_dim();
  output_size_ = res->get_output_size();
  task_step_ = res->get_task_step();
  task_delay_ = res->get_task_delay();
  // Both counts divide (the ring, the waits); waits past the pushed tasks would never return.
  if (task_delay_ <= 0 || window_size_ <= 0 || task_step_ <= 0 || task_step_ > task_delay_ || fea_dim_ <= 0 ||
      output_size_ <= 0) {
    log_error("rnn_online::load_res the resource's task_delay %d, task_step %d, window_size %d, fea_dim %d or "
              "output_size %d cannot be run",
              task_delay_, task_step_, window_size_, fea_dim_, output_size_);
    res_ = nullptr;
    return scom::ret_code(scom::ec::load_resource);
  }
  // With task_delay 8 and task_step 4 the ring holds 32 frames and each wait covers 16 tasks. As
  // task_step is at most task_delay, a wait on a full ring stays within the tasks already pushed.
  wait_step_ = 4 * task_step_;
  ring_frames_ = 4 * task_delay_;
  try {
    ring_.assign(static_cast<std::size_t>(fea_dim_) * static_cast<std::size_t>(ring_frames_), 0.0f);
  } catch (const std::bad_alloc&) {
    return scom::ret_code(scom::ec::alloc_failed);
  }
  const int rc = lib_->fn<decltype(&SeqnetCreate)>(seqnet_lib::create)(&handle_);
  if (rc != 0 || !handle_) {
    log_error("rnn_online::load_res Seqnet2Create create instance failed, ERR[%d]", rc);
    return k_fail;
  }
  auto set = lib_->fn<decltype(&SeqnetParameterSet)>(seqnet_lib::parameter_set);
  if (const int r = set(handle_, "seqnet_param_is_softmax", "0"); r != 0 || !handle_) {
    log_error("rnn_online::load_res SeqnetParameterSet failed, ERR[%d]", r);
    return scom::ret_code(scom::ec::load_resource);
  }
  const int use = res->get_use_type();
  // A use type outside 0 to 3 leaves the parameter unset and is not an error; the test also keeps
  // the index inside k_use_texts.
  if (use >= 0 && use <= 3) {
    if (const int r = set(handle_, "seqnet_param_mlp_use_type", k_use_texts[use]); r != 0) {
      log_error("rnn_online::load_res SeqnetParameterSet  failed, ERR[%d]", r);
      return k_fail;
    }
  }
  return 0;
}

int rnn_online::unload_res() {
  perf_timer timer("rnn_online::unload_res");
  if (!usable()) return not_loaded("rnn::unload_res");
  if (handle_) {
    ring_.clear();
    ring_.shrink_to_fit();
    res_ = nullptr;
    lib_->fn<decltype(&SeqnetDestroy)>(seqnet_lib::destroy)(handle_);
    handle_ = nullptr;
  }
  return 0;
}

int rnn_online::start() {
  perf_timer timer("rnn_online::start");
  if (!usable()) return not_loaded("rnn::start");
  // Starting from the failure code lets a missing handle or resource take the same error path as a
  // failed library call.
  int rc = k_fail;
  if (handle_ && res_) {
    SeqnetResEntry entry{res_->get_data(), MLP_RES_UBRNN};
    rc = lib_->fn<decltype(&SeqnetStart)>(seqnet_lib::start)(handle_, &entry, 1);
  }
  if (rc != 0 || !handle_) {
    log_error("rnn::start SeqnetStart instance failed, ERR[%d]", rc);
    return k_fail;
  }
  return 0;
}

void rnn_online::push(const float* frame, float* out) {
  ++frames_;
  // Slots are reused in turn: with 32 ring frames, frame 33 lands in slot 0 again. That is allowed
  // only because process_frame has by then waited for the task that used the slot.
  float* slot = ring_.data() + static_cast<std::size_t>((frames_ - 1) % ring_frames_) * static_cast<std::size_t>(fea_dim_);
  std::memcpy(slot, frame, sizeof(float) * static_cast<std::size_t>(fea_dim_));
  outputs_.push_back(out);
  // The identifier stays null if the library supplies none; wait_tasks later reports such a task
  // as failed, so the lists keep one entry per frame.
  void* task = nullptr;
  lib_->fn<decltype(&SeqnetPushTask)>(seqnet_lib::push_task)(handle_, slot, out, &task);
  tasks_.push_back(task);
}

bool rnn_online::wait_tasks(int from, int to) {
  auto wait = lib_->fn<decltype(&SeqnetWaitComplete)>(seqnet_lib::wait_complete);
  // A wait result of 0 means the task did not complete. Tasks before the failing one have been
  // waited for, but the callers leave waited_ unchanged.
  for (int i = from; i < to; ++i)
    if (!tasks_[static_cast<std::size_t>(i)] || wait(handle_, tasks_[static_cast<std::size_t>(i)], -1) == 0) return false;
  return true;
}

int rnn_online::process_frame(const float* frame, float* out, int* produced, int, bool last) {
  if (!handle_) {
    log_error("rnn_online::process_frame instance is NULL, please start first!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  if (!usable()) return not_loaded("rnn_online::process_frame");
  push(frame, out);
  if (last) {
    // The flush must come before the wait, because the library holds frames back until their block
    // is final and the tail tasks would otherwise stay pending.
    lib_->fn<decltype(&SeqnetFlushTask)>(seqnet_lib::flush_task)(handle_);
    if (!wait_tasks(waited_, frames_)) {
      log_error("rnn_online::process_frame: Seqnet2WaitComplete is not complete!");
      return k_fail;
    }
    // From here stop has no stream left to close. The produced counter is set to the total, not
    // advanced, so it ends at frames_ whatever was added before.
    finished_ = true;
    *produced = frames_;
    waited_ = frames_;
    return 0;
  }
  // This holds when the unfinished tasks fill the ring, just before the next push would overwrite
  // the oldest slot. With 32 ring frames and a wait step of 16, frame 32 waits for tasks 0 to 15
  // and frame 48 for tasks 16 to 31.
  if ((frames_ - waited_) % ring_frames_ == 0) {
    if (!wait_tasks(waited_, waited_ + wait_step_)) {
      log_error("rnn_online::process_frame: Seqnet2WaitComplete is not complete!");
      return k_fail;
    }
    waited_ += wait_step_;
    *produced += wait_step_;
  }
  return 0;
}

int rnn_online::stop() {
  perf_timer timer("rnn_online::stop");
  if (!handle_) return 0;
  if (!usable()) return not_loaded("rnn_online::stop");
  if (!finished_) {
    // Stopped before the last frame: a zero frame closes the stream so that no task is left to
    // write into a caller's buffer.
    std::vector<float> zero(static_cast<std::size_t>(fea_dim_), 0.0f);
    // The closing frame needs an output buffer of its own, as the library writes a row for it too;
    // it lives until the wait below has ended.
    std::vector<float> scratch(static_cast<std::size_t>(output_size_), 0.0f);
    push(zero.data(), scratch.data());
    lib_->fn<decltype(&SeqnetFlushTask)>(seqnet_lib::flush_task)(handle_);
    const bool ok = wait_tasks(waited_, frames_);
    if (!ok) {
      log_error("rnn_online::process_frame: SeqnetWaitComplete is not complete!");
      return k_fail;
    }
    // The closing frame is counted in frames_ and waited_ as well, so after an early stop both are
    // one above the number of frames the caller fed.
    waited_ = frames_;
    finished_ = true;
  }
  // Stopping leaves handle_ in place, so start can use it again; only unload_res destroys it.
  const int rc = lib_->fn<decltype(&SeqnetStop)>(seqnet_lib::stop)(handle_);
  if (rc != 0) {
    log_error("rnn::start SeqnetStop instance failed, ERR[%d]", rc);
    return k_fail;
  }
  return 0;
}

int rnn_online::restart() {
  const int rc = stop();
  return rc == 0 ? start() : rc;
}

}  // namespace rnn_online_ns

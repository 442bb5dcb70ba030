/*
 * Scores feature frames on a network run by the DFMLP library, whose functions are looked up
 * through lib_. load_res must come first, then start, one process_frame per frame, and stop;
 * unload_res destroys the instance. Frames go into a ring, every four form a block that is pushed
 * as a task, and results are picked up later by waiting on the blocks in push order. The counters
 * frames_ and waited_ tie pushing and waiting together.
 */
#include "engine/speech/scorers/dfseqnet.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/models/dbn_res.h"
#include "engine/speech/bindings/seqnet_gpu_lib.h"
#include "engine/speech/scorers/seqnet_gpu_res_mngr.h"

namespace dfseqnet_ns {

namespace {
// The lowest int, returned when creating, starting or stopping an instance fails; the other
// failures use ret_code values.
constexpr int k_fail = static_cast<int>(0x80000000u);
// The block length the ring's blocks and waits are laid out for.
constexpr int k_block_frames = 4;
}  // namespace

dfseqnet::dfseqnet() : lib_(&seqnet_gpu_lib::instance()), mngr_(&seqnet_gpu_res_mngr::instance) {}
dfseqnet::dfseqnet(seqnet_gpu_lib* lib, mngr_source mngr) : lib_(lib), mngr_(mngr) {}
dfseqnet::~dfseqnet() = default;

bool dfseqnet::loaded() const { return lib_ && lib_->complete(); }

int dfseqnet::not_loaded(const char* op) const {
  log_error("%s loading \"%s\" is failed!", op, lib_ ? lib_->path().c_str() : "");
  return scom::ret_code(scom::ec::load_module_failed);
}

const float* dfseqnet::prior_values() const { return res_ ? res_->get_values() : nullptr; }

int dfseqnet::load_res(sres::dbn_res_i* res, int gpu) {
  perf_timer timer("dfseqnet::load_res");
  seqnet_gpu_res_mngr& mngr = mngr_(gpu);
  if (!mngr.loaded()) {
    log_error("seqnet_gpu::load_res loading \"%s\" is failed!", mngr.path());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!mngr.manager()) {
    log_error("seqnet_gpu::load_res no accelerator for gpu %d", mngr.gpu());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  outside::model_name_record name = mngr.name_record();
  void* model = outside::model_reference(mngr.manager()->find_model(&name));
  if (!model) {
    log_error("seqnet_gpu::load_res the model manager holds no model \"%s\"", mngr.name_record().name);
    return scom::ret_code(scom::ec::res_not_exist);
  }
  // Kept as a member because start, not this method, hands it to the library.
  pair_ = {model, outside::k_managed_model_kind};
  // Set before the null check, so after that failure prior_values gives null and not an older
  // resource's values.
  res_ = res;
  if (!res) {
    log_error("seqnet_gpu::load_res rnn res is NULL");
    return scom::ret_code(scom::ec::res_not_exist);
  }
  window_size_ = res->get_window_size();
  fea_dim_ = res->get_fea_dim();
  output_size_ = res->get_output_size();
  task_step_ = res->get_task_step();
  task_delay_ = res->get_task_delay();
  // The step may not exceed the delay, or a wait would reach past the blocks pushed so far. The
  // window must be 4, as the ring length and wait step below are built on that length.
  if (task_delay_ <= 0 || task_step_ <= 0 || task_step_ > task_delay_ || window_size_ != k_block_frames || fea_dim_ <= 0 ||
      output_size_ <= 0) {
    log_error("seqnet_gpu::load_res the resource's task_delay %d, task_step %d, window_size %d, fea_dim %d or output_size %d "
              "cannot be run",
              task_delay_, task_step_, window_size_, fea_dim_, output_size_);
    res_ = nullptr;
    return scom::ret_code(scom::ec::load_resource);
  }
  // With task_delay 3 and task_step 1 the ring holds 12 frames and each wait covers 4 of them.
  wait_step_ = 4 * task_step_;
  ring_frames_ = 4 * task_delay_;
  try {
    ring_.assign(static_cast<std::size_t>(fea_dim_) * static_cast<std::size_t>(ring_frames_), 0.0f);
  } catch (const std::bad_alloc&) {
    return scom::ret_code(scom::ec::alloc_failed);
  }
  if (!loaded()) return not_loaded("seqnet_gpu::load_res");
  // A repeated load renews the model pair, sizes and ring but keeps the existing instance.
  if (handle_) return 0;
  const int rc = lib_->fn<decltype(&DFMLPCreate)>(seqnet_gpu_lib::create)(&handle_);
  if (rc != 0 || !handle_) {
    log_error("seqnet_gpu::load_res DFMLPCreate create instance failed, ERR[%d]", rc);
    handle_ = nullptr;
    return k_fail;
  }
  return 0;
}

int dfseqnet::unload_res() {
  perf_timer timer("dfseqnet::unload_res");
  if (!handle_) return 0;
  ring_ = {};
  res_ = nullptr;
  if (!loaded()) return not_loaded("seqnet_gpu::unload_res");
  lib_->fn<decltype(&DFMLPDestroy)>(seqnet_gpu_lib::destroy)(handle_);
  handle_ = nullptr;
  return 0;
}

int dfseqnet::start() {
  perf_timer timer("dfseqnet::start");
  if (!loaded()) return not_loaded("seqnet_gpu::start");
  const int rc = handle_ ? lib_->fn<decltype(&DFMLPStart)>(seqnet_gpu_lib::start)(handle_, &pair_, 1) : k_fail;
  if (rc != 0 || !handle_) {
    log_error("seqnet_gpu::start DFMLPStart instance failed, ERR[%d]", rc);
    return k_fail;
  }
  return 0;
}

// Room for one block, window_size_ rows of output_size_ scores, zeroed. It comes from new[], so
// free_block is its counterpart.
float* dfseqnet::new_block() {
  return new float[static_cast<std::size_t>(window_size_) * static_cast<std::size_t>(output_size_)]();
}

// slot counts frames in the ring, not blocks. tasks_ and block_list_ grow together, so one index
// finds a block's task and its output in both.
void dfseqnet::push_block(int slot, float* out) {
  void* task = nullptr;
  lib_->fn<decltype(&DFMLPPushTask)>(seqnet_gpu_lib::push_task)(
      handle_, ring_.data() + static_cast<std::size_t>(slot) * static_cast<std::size_t>(fea_dim_),
      window_size_ * fea_dim_ * static_cast<int>(sizeof(float)), out, &task);
  tasks_.push_back(task);
  block_list_.push_back(out);
}

// Covers the blocks from "from" up to but not including "to", limited to those pushed. With a list
// it adds one pointer per frame into the blocks, without copying; only block to - 1 is cut to
// last_frames, which keeps padding frames out.
void dfseqnet::wait_blocks(int from, int to, std::vector<float*>* list, int last_frames) {
  auto wait = lib_->fn<decltype(&DFMLPWaitComplete)>(seqnet_gpu_lib::wait_complete);
  for (int b = from; b < to && b < static_cast<int>(tasks_.size()); ++b) {
    wait(handle_, tasks_[static_cast<std::size_t>(b)], -1);
    if (!list) continue;
    const int n = b == to - 1 ? last_frames : window_size_;
    for (int i = 0; i < n; ++i)
      list->push_back(block_list_[static_cast<std::size_t>(b)] + static_cast<std::size_t>(i) * static_cast<std::size_t>(output_size_));
  }
}

int dfseqnet::process_frame(const float* frame, std::vector<float*>* frame_outputs, std::vector<float*>* blocks, int* produced,
                            int, bool last) {
  if (!handle_) {
    log_error("seqnet_gpu::process_frame instance is NULL, please start first!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  if (!loaded()) return not_loaded("seqnet_gpu::process_frame");
  const std::size_t fea = static_cast<std::size_t>(fea_dim_);
  const int w = window_size_;
  std::memcpy(ring_.data() + static_cast<std::size_t>(frames_ % ring_frames_) * fea, frame, sizeof(float) * fea);
  ++frames_;
  const int p = frames_ % w;
  auto flush = [this] { lib_->fn<decltype(&DFMLPFlushTask)>(seqnet_gpu_lib::flush_task)(handle_); };
  if (p != 0 && last) {
    // The rest of the last block is zeros.
    const int at = frames_ % ring_frames_;
    // The padding can't run over the ring's end, because the ring's length is a multiple of the
    // block's.
    std::memset(ring_.data() + static_cast<std::size_t>(at) * fea, 0, sizeof(float) * fea * static_cast<std::size_t>(w - p));
    float* out = new_block();
    blocks->push_back(out);
    push_block(at / w * w, out);
    flush();
    finished_ = true;
  }
  if (p == 0) {
    float* out = new_block();
    blocks->push_back(out);
    push_block((frames_ - w) % ring_frames_, out);
    if (last) {
      flush();
      finished_ = true;
    }
  }
  // The ring is full of frames not yet waited for. With 12 ring frames and a step of 4, the wait
  // at frames_ 12 is for block 0, whose slots the next frame starts to overwrite; at 16 it is for
  // block 1.
  if (!last && (frames_ - waited_) % ring_frames_ == 0) {
    wait_blocks(waited_ / w, waited_ / w + task_step_, frame_outputs, w);
    waited_ += wait_step_;
    *produced += wait_step_;
  }
  if (last) {
    // Rounding up counts the padded block: 14 frames give (14 + 3) / 4 = 4 blocks, the last of
    // which lists 2 frames.
    wait_blocks(waited_ / w, (frames_ + w - 1) / w, frame_outputs, p == 0 ? w : p);
    *produced = frames_;
    waited_ = frames_;
  }
  return 0;
}

int dfseqnet::stop() {
  perf_timer timer("dfseqnet::stop");
  if (!handle_) return 0;
  if (!loaded()) return not_loaded("seqnet_gpu::stop");
  if (!finished_) {
    // Stopped before the last frame: the current block closes with zeros into a block of its own,
    // so no pushed block is left to write after the caller's have gone.
    const int w = window_size_;
    // When m is 0 a whole block of zeros is pushed; with 6 frames m is 2 and two zero frames
    // complete the block.
    const int m = frames_ % w;
    const int at = frames_ % ring_frames_;
    std::memset(ring_.data() + static_cast<std::size_t>(at) * static_cast<std::size_t>(fea_dim_), 0,
                sizeof(float) * static_cast<std::size_t>(fea_dim_) * static_cast<std::size_t>(w - m));
    std::unique_ptr<float[]> scratch(new_block());
    push_block(at / w * w, scratch.get());
    lib_->fn<decltype(&DFMLPFlushTask)>(seqnet_gpu_lib::flush_task)(handle_);
    frames_ += w - m;
    wait_blocks(waited_ / w, (frames_ + w - 1) / w, nullptr, 0);
    // scratch is freed at the end of this scope, so the list must not keep its address.
    block_list_.back() = nullptr;
    waited_ = frames_;
    finished_ = true;
  }
  const int rc = lib_->fn<decltype(&DFMLPStop)>(seqnet_gpu_lib::stop)(handle_);
  if (rc != 0) {
    log_error("seqnet_gpu::stop DFMLPStop instance failed, ERR[%d]", rc);
    return k_fail;
  }
  return 0;
}

// A failed stop is returned without starting again. With no instance stop gives 0, and start then
// reports the failure.
int dfseqnet::restart() {
  const int rc = stop();
  return rc == 0 ? start() : rc;
}

void free_block(float* block) { delete[] block; }

}  // namespace dfseqnet_ns

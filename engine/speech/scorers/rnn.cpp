/*
 * Runs a recurrent network over blocks of frames and copies each frame's output row into the
 * buffer the caller passed with that frame. load_res takes the sizes from the resource and
 * allocates the blocks, start creates the network instance from the same resource, and
 * process_frame fills rows until a block is full or the stream ends. position_ counts the rows
 * filled in the open block and delivered_ indexes the next waiting buffer in outputs_, so rows
 * reach the buffers in feeding order.
 */
#include "engine/speech/scorers/rnn.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/nn/outside/blob_extent.h"
#include "engine/res/models/dbn_res.h"
#include "engine/speech/bindings/rnn_lib.h"

namespace rnn_ns {

namespace {
constexpr int k_fail = static_cast<int>(0x80000000u);
}

rnn::rnn() : lib_(&rnn_lib::instance()) {}
rnn::rnn(rnn_lib* lib) : lib_(lib) {}
rnn::~rnn() = default;

bool rnn::loaded() const { return lib_ && lib_->complete(); }

int rnn::not_loaded(const char* op) const {
  log_error("%s loading \"%s\" is failed!", op, lib_ ? lib_->path().c_str() : "");
  return scom::ret_code(scom::ec::load_module_failed);
}

const float* rnn::prior_values() const { return res_ ? res_->get_values() : nullptr; }

int rnn::load_res(sres::dbn_res_i* res) {
  perf_timer timer("rnn::load_res");
  if (!loaded()) return not_loaded("rnn::load_res");
  res_ = res;
  if (!res) {
    log_error("rnn::load_res rnn res is NULL");
    return scom::ret_code(scom::ec::res_not_exist);
  }
  window_size_ = res->get_window_size();
  fea_dim_ = res->get_fea_dim();
  output_size_ = res->get_output_size();
  const auto* blob = static_cast<const unsigned char*>(res->get_data());
  const std::int32_t size = res->get_data_size();
  // The size is signed: a zero or negative one yields extent 0 here instead of becoming a huge
  // unsigned length, and the test below then refuses the resource.
  const std::size_t extent = size > 0 ? outside::blob_extent(blob, static_cast<std::size_t>(size)) : 0;
  if (window_size_ <= 0 || fea_dim_ <= 0 || output_size_ <= 0 || extent == 0 || extent > static_cast<std::size_t>(size)) {
    log_error("rnn::load_res the resource's window_size %d, fea_dim %d, output_size %d or its blob of %d bytes "
              "(%zu by its descriptor) cannot be run",
              window_size_, fea_dim_, output_size_, size, extent);
    // With the pointer cleared a later start fails as well, and prior_values returns null, which
    // the score operations count as zeros.
    res_ = nullptr;
    return scom::ret_code(scom::ec::load_resource);
  }
  try {
    // Rows lie one after another: with window_size 4 and fea_dim 40 the input block holds 160
    // floats and row 3 begins at 120.
    in_.assign(static_cast<std::size_t>(window_size_) * static_cast<std::size_t>(fea_dim_), 0.0f);
    out_.assign(static_cast<std::size_t>(window_size_) * static_cast<std::size_t>(output_size_), 0.0f);
  } catch (const std::bad_alloc&) {
    return scom::ret_code(scom::ec::alloc_failed);
  }
  return 0;
}

int rnn::unload_res() {
  perf_timer timer("rnn::unload_res");
  if (!loaded()) return not_loaded("rnn::unload_res");
  if (handle_) {
    res_ = nullptr;
    in_ = {};
    out_ = {};
  }
  return 0;
}

int rnn::start() {
  perf_timer timer("rnn::start");
  if (!loaded()) return not_loaded("rnn::start");
  if (!res_) {
    log_error("rnn::start RNNDecodeModuleCreate create instance failed, ERR[%d]", -1);
    return k_fail;
  }
  if (handle_) stop();
  std::uint64_t h = 0;
  const int rc = lib_->create_fn()(&h, res_->get_data());
  if (rc != 0 || h == 0) {
    log_error("rnn::start RNNDecodeModuleCreate create instance failed, ERR[%d]", rc);
    return k_fail;
  }
  std::int32_t fea = 0, out = 0, w = 0;
  // The transform gets bare pointers without lengths, so the network's sizes must equal those in_
  // and out_ were allocated for. On a mismatch the new instance is destroyed and handle_ is not
  // set to it.
  if (lib_->head_fn()(h, &fea, &out, &w) != 0 || fea != fea_dim_ || out != output_size_ || w != window_size_) {
    log_error("rnn::start the network (fea_dim %d, output_size %d, window_size %d) is not the resource's (%d, %d, %d)", fea,
              out, w, fea_dim_, output_size_, window_size_);
    lib_->destroy_fn()(h);
    return k_fail;
  }
  handle_ = h;
  return 0;
}

int rnn::stop() {
  perf_timer timer("rnn::stop");
  // Having no instance counts as success, even without the library, so stop may be repeated and
  // restart also works before the first start.
  if (!handle_) return 0;
  if (!loaded()) return not_loaded("rnn::stop");
  const int rc = lib_->destroy_fn()(handle_);
  // handle_ keeps its value on failure, so a later stop tries again and restart returns without
  // calling start.
  if (rc != 0) {
    log_error("rnn::stop RNNDecodeModuleDestroy destory instance failed, ERR[%d]", rc);
    return k_fail;
  }
  handle_ = 0;
  return 0;
}

int rnn::restart() {
  const int rc = stop();
  return rc == 0 ? start() : rc;
}

int rnn::process_frame(const float* frame, float* out, int* produced, int flag, bool last) {
  if (!handle_) {
    log_error("rnn::process_frame instance is NULL, please start first!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  const std::size_t fea = static_cast<std::size_t>(fea_dim_);
  // A null buffer is queued too, which keeps the index in outputs_ equal to the frame's number;
  // its row is skipped at delivery but still counted.
  outputs_.push_back(out);
  position_ = (position_ + 1) % window_size_;
  if (position_ != 0) {
    // position_ has already advanced, so this frame's own row is position_ - 1. With window_size
    // 4, a sixth frame has position_ 2 and fills row 1; if it is the last one, it fills rows 1, 2
    // and 3.
    for (int r = position_ - 1; r < (last ? window_size_ : position_); ++r)
      std::memcpy(in_.data() + static_cast<std::size_t>(r) * fea, frame, sizeof(float) * fea);
    if (!last) return 0;
  } else {
    std::memcpy(in_.data() + static_cast<std::size_t>(window_size_ - 1) * fea, frame, sizeof(float) * fea);
  }
  const int rc = lib_->transform_fn()(handle_, in_.data(), out_.data(), flag);
  if (rc != 0) {
    log_error("rnn::process_frame RNNDecodeModuleTransform failed, ERR[%d]", rc);
    return k_fail;
  }
  // Padded rows have no buffer waiting, so they are left out: six frames at window_size 4 deliver
  // 4 rows at the fourth frame and 2 at the sixth.
  const int k = position_ == 0 ? window_size_ : position_;
  const std::size_t width = static_cast<std::size_t>(output_size_);
  for (int i = 0; i < k; ++i) {
    float* dst = outputs_[static_cast<std::size_t>(delivered_)];
    if (dst) std::memcpy(dst, out_.data() + static_cast<std::size_t>(i) * width, sizeof(float) * width);
    ++delivered_;
  }
  *produced += k;
  // After a padded block position_ is still above 0; clearing it makes a following frame open a
  // new block at row 0.
  position_ = 0;
  return 0;
}

}  // namespace rnn_ns

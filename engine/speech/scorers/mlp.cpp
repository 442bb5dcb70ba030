/*
 * Slides a window over incoming feature frames, hands each due window to netcalc and copies the
 * delayed results back into the output buffers the caller listed. Two handles gate everything:
 * held_ says a network is registered, decode_ says a run is open, and each teardown path closes
 * the second before the first. All four frame operations end in run_frame, which shares the window
 * pair, the output lists and the frame counters that start resets. Because results arrive later
 * than the frames they belong to, run_frame works out which buffers are final from the change in
 * the caller's produced counter. The score operations bypass netcalc and pass the resource's prior
 * and width to the shared score functions.
 */
#include "engine/speech/scorers/mlp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/models/dbn_res.h"
#include "engine/speech/bindings/mlp_lib.h"

namespace mlp_ns {

namespace {

// The next multiple of 8 strictly above v.
int stride_above(int v) { return v + 8 - v % 8; }

// Memory from here is released with std::free, not delete. T must be a plain type for which
// all-zero bytes are a valid value.
template <class T>
T* zeroed(std::size_t count) {
  // A count of 0 still asks for one element, so a null result means out of memory and nothing
  // else.
  return static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)));
}

// The blob's F (int16 at 2), W (int16 at 8) and output width (uint16 at 6), or false when the blob
// is shorter than those fields.
bool blob_shape(const void* blob, int size, int* feat, int* window, int* out_width) {
  // The last field read occupies bytes 8 and 9, so 10 bytes is the smallest blob that can be read.
  if (!blob || size < 10) return false;
  const auto* p = static_cast<const unsigned char*>(blob);
  // The fields are copied out with memcpy because the blob pointer carries no alignment promise.
  // The width is unsigned, so it can reach 65535, while the other two are signed.
  std::int16_t f, w;
  std::uint16_t o;
  std::memcpy(&f, p + 2, 2);
  std::memcpy(&o, p + 6, 2);
  std::memcpy(&w, p + 8, 2);
  *feat = f;
  *window = w;
  *out_width = o;
  return true;
}

}  // namespace

mlp::mlp() : mlp(&mlp_lib::instance()) {}

// The binding is borrowed: the destructor calls through lib but does not delete it, so lib must
// outlive the scorer.
mlp::mlp(mlp_lib* lib) : lib_(lib) {}

mlp::~mlp() {
  // The instance goes before the network it was created from. Results are ignored here, as a
  // destructor has no way to report them.
  if (decode_ && lib_ && lib_->destroy()) lib_->destroy()(decode_);
  if (held_ && lib_ && lib_->remove()) lib_->remove()(&net_);
  free_buffers();
  // The 16-bit buffers are outside free_buffers because they belong to init_hidden_output and stay
  // in place across unload_res.
  std::free(batch_ex_);
  std::free(scratch_ex_);
}

// Checks just the entry points the caller names, so a library lacking one export fails the
// operations that need it and leaves the others working.
bool mlp::library_ready(const char* op, std::initializer_list<int> entries) const {
  bool ready = lib_ && lib_->loaded();
  for (const int e : entries) ready = ready && lib_->entry(e) != nullptr;
  if (!ready) log_error("mlp::%s loading \"%s\" is failed!", op, lib_ ? lib_->path().c_str() : "netcalc.dll");
  return ready;
}

void mlp::free_buffers() {
  std::free(window_a_);
  std::free(window_b_);
  std::free(window_c_);
  std::free(batch_);
  std::free(scratch_);
  window_a_ = window_b_ = window_c_ = batch_ = scratch_ = nullptr;
}

int mlp::width() const { return res_ ? output_size_ : 0; }

// Stays null until load_res has picked a resource. unload_res does not clear res_, so the resource
// object must stay alive as long as score operations are called.
const float* mlp::prior() const { return res_ ? res_->get_values() : nullptr; }

int mlp::load_res(sres::dbn_res_i* res, sres::dbn_res_i* res_sse2) {
  perf_timer timer("mlp::load_res");
  func_trace trace("mlp::load_res");
  if (held_) {
    log_error("mlp::load_res loading \"%s\" is failed!", lib_->path().c_str());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!library_ready("load_res", {mlp_lib::resource_add, mlp_lib::resource_delete}))
    return scom::ret_code(scom::ec::load_module_failed);
  const bool sse2 = lib_->needs_sse2_res();
  res_ = sse2 ? res_sse2 : res;
  if (!res_) {
    log_error("mlp::load_res mlp res \"%s\" is NULL", sse2 ? "dbn_res_sse2" : "dbn_res");
    return scom::ret_code(scom::ec::res_not_exist);
  }
  fea_dim_ = res_->get_fea_dim();
  output_size_ = res_->get_output_size();
  window_ = res_->get_window_size();
  // Clamped to 1 because run_frame uses it as a divisor and as a factor for slot sizes.
  mutil_frame_ = std::max(1, res_->get_mutil_frame());
  const void* blob = res_->get_data();
  const int size = res_->get_data_size();
  // The network must read and write what the resource says it does: the windows handed to it are
  // window_size x fea_dim floats and its outputs land in slots of mutil_frame x out_stride floats.
  int feat = 0, win = 0, out_width = 0;
  // The dimension tests come first, so when one of them fails the blob is not read and the log
  // line shows zeros for it. A network of 3000 outputs and 3 frames per window must declare a
  // width of 9000.
  if (fea_dim_ < 1 || window_ < 1 || output_size_ < 1 || !blob_shape(blob, size, &feat, &win, &out_width) ||
      feat != fea_dim_ || win != window_ || out_width != output_size_ * mutil_frame_) {
    log_error("mlp::load_res the network (F %d, W %d, %d outputs) does not match its resource (%d, %d, %d x %d)", feat,
              win, out_width, fea_dim_, window_, output_size_, mutil_frame_);
    return scom::ret_code(scom::ec::load_resource);
  }
  net_ = nullptr;
  const int rc = lib_->add()(blob, size, &net_);
  // Both the code and the handle are tested; a handle that came back along with an error is still
  // given back.
  if (rc != 0 || !net_) {
    log_error("mlp::load_res MLPResourceAdd failed, ERR[%d]", rc);
    if (net_) lib_->remove()(&net_);
    net_ = nullptr;
    return scom::ret_code(scom::ec::load_resource);
  }
  in_stride_ = stride_above(fea_dim_);
  out_stride_ = stride_above(output_size_);
  // Rows are packed fea_dim apart, not in_stride_ apart. With fea_dim 40 and window 11 the buffer
  // has 11 x 48 = 528 floats, of which the first 440 carry frames and the tail stays zero.
  const std::size_t window_floats = static_cast<std::size_t>(window_) * in_stride_;
  free_buffers();
  window_a_ = zeroed<float>(window_floats);
  window_b_ = zeroed<float>(window_floats);
  window_c_ = zeroed<float>(window_floats);
  // Four slots, one per window of a netcalc group, each with room for the outputs of mutil_frame_
  // frames.
  batch_ = zeroed<float>(4 * static_cast<std::size_t>(out_stride_) * mutil_frame_);
  scratch_ = zeroed<float>(static_cast<std::size_t>(out_stride_));
  if (!window_a_ || !window_b_ || !window_c_ || !batch_ || !scratch_) {
    free_buffers();
    lib_->remove()(&net_);
    net_ = nullptr;
    log_error("mlp::load_res no memory for the window and batch buffers");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  // Set last, so after any earlier return the destructor and unload_res see nothing to release.
  held_ = true;
  return 0;
}

int mlp::unload_res() {
  perf_timer timer("mlp::unload_res");
  func_trace trace("mlp::unload_res");
  if (!held_) {
    log_error("mlp::unload_res loading \"%s\" is failed!", lib_->path().c_str());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!library_ready("unload_res", {mlp_lib::resource_delete})) return scom::ret_code(scom::ec::load_module_failed);
  // The decode instance reads the resource's arrays: it goes first.
  if (decode_) {
    // When the instance cannot be closed the network stays registered, so unload_res can be called
    // again.
    if (const int rc = stop()) return rc;
  }
  const int rc = lib_->remove()(&net_);
  if (rc != 0) {
    log_error("mlp::unload_res MLPResourceDelete failed, ERR[%d]", rc);
    return scom::ret_code(scom::ec::load_resource);
  }
  free_buffers();
  net_ = nullptr;
  held_ = false;
  return 0;
}

int mlp::start() {
  perf_timer timer("mlp::start");
  func_trace trace("mlp::start");
  if (!held_) {
    log_error("mlp::start loading \"%s\" is failed!", lib_->path().c_str());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!library_ready("start", {mlp_lib::decode_create, mlp_lib::decode_destroy}))
    return scom::ret_code(scom::ec::load_module_failed);
  // A run still going ends first: its instance is not left behind.
  if (decode_) {
    if (const int rc = stop()) return rc;
  }
  std::uint64_t handle = 0;
  // The shift is read at this point, so a set_decode_shift during a run takes effect at the next
  // start.
  const int rc = lib_->create()(&handle, net_, decode_shift_);
  if (rc != 0 || handle == 0) {
    log_error("mlp::start MLPDecodeModuleCreate create instance failed, ERR[%d]", rc);
    if (handle) lib_->destroy()(handle);
    return scom::ret_code(scom::ec::fail);
  }
  decode_ = handle;
  const std::size_t window_floats = static_cast<std::size_t>(window_) * in_stride_;
  std::memset(window_a_, 0, window_floats * sizeof(float));
  std::memset(window_b_, 0, window_floats * sizeof(float));
  std::memset(window_c_, 0, window_floats * sizeof(float));
  ping_ = false;
  frame_count_ = 0;
  // The first full window is centred on frame window_ / 2: frame 5 for a window of 11. Taking
  // skip_parity_ from the same value makes skip mode compute that first centre.
  next_centre_ = window_ / 2;
  skip_parity_ = (window_ / 2) % 2;
  // Addresses from the previous run are dropped, so its buffers may be freed once start has
  // returned.
  outputs_.clear();
  outputs_ex_.clear();
  fill_ = 0;
  head_padded_ = false;
  return 0;
}

int mlp::stop() {
  perf_timer timer("mlp::stop");
  func_trace trace("mlp::stop");
  if (!held_) {
    log_error("mlp::stop loading \"%s\" is failed!", lib_->path().c_str());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!library_ready("stop", {mlp_lib::decode_destroy})) return scom::ret_code(scom::ec::load_module_failed);
  if (!decode_) return 0;
  const int rc = lib_->destroy()(decode_);
  if (rc != 0) {
    log_error("mlp::stop MLPDecodeModuleDestroy destory instance failed, ERR[%d]", rc);
    return scom::ret_code(scom::ec::fail);
  }
  decode_ = 0;
  return 0;
}

int mlp::restart() {
  if (const int rc = stop()) return rc;
  return start();
}

// Common core of the four frame operations; a non-null out_ex selects the 16-bit path. With n the
// frame's number and h half the window, the window completed by frame n is centred on n - h, so
// outputs trail the input by at least h frames.
int mlp::run_frame(const float* frame, float* out, std::int16_t* out_ex, int* produced, bool last, form f) {
  const bool ex = out_ex != nullptr;
  const char* op = f == form::skip ? (ex ? "skip_process_frame_ex" : "skip_process_frame")
                                   : (ex ? "process_frame_ex" : "process_frame");
  // Both 16-bit forms need init_hidden_output (its stride; the batch for process_frame_ex).
  const bool needs_batch = ex;
  if (!library_ready(op, {ex ? mlp_lib::decode_transform_ex : mlp_lib::decode_transform}))
    return scom::ret_code(scom::ec::load_module_failed);
  // scratch_ex_ needs no test of its own, since init_hidden_output sets it together with
  // batch_ex_.
  if (!decode_ || !window_a_ || (needs_batch && !batch_ex_)) {
    log_error("mlp::process_frame instance is NULL, please start first!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  // All refusals up to here come before the lists and windows are touched, so a refused call
  // leaves the run as it was.
  if (!produced || (!out && !out_ex)) return scom::ret_code(scom::ec::invalid_arg);
  if (f == form::skip && mutil_frame_ != 1) {
    // Skip mode writes one frame's outputs straight into the caller's buffer.
    log_error("mlp::%s needs a network of one frame per window (mutil_frame %d)", op, mutil_frame_);
    return scom::ret_code(scom::ec::fail);
  }
  const int w = window_, h = w / 2, m = mutil_frame_, n = frame_count_;
  float* dst = ping_ ? window_b_ : window_a_;
  float* src = ping_ ? window_a_ : window_b_;
  const std::size_t row_bytes = static_cast<std::size_t>(fea_dim_) * sizeof(float);
  // The address is kept because the result is written during a later call, or by the padding at
  // either end.
  if (ex) outputs_ex_.push_back(out_ex);
  else outputs_.push_back(out);
  const int listed = static_cast<int>(ex ? outputs_ex_.size() : outputs_.size());
  // Copies one whole output row between listed buffers. Indices outside the list are ignored, so
  // the padding loops need no bounds checks.
  auto copy_output = [&](int from, int to) {
    if (from < 0 || to < 0 || from >= listed || to >= listed || from == to) return;
    if (ex) std::memcpy(outputs_ex_[to], outputs_ex_[from], static_cast<std::size_t>(ex_stride_) * 2);
    else std::memcpy(outputs_[to], outputs_[from], static_cast<std::size_t>(out_stride_) * sizeof(float));
  };
  auto put_frame = [&](float* row) {
    if (frame) std::memcpy(row, frame, row_bytes);
    else std::memset(row, 0, row_bytes);
  };

  // Filling: frames 0 .. w-2 go to rows 1 .. w-1; row 0 stays zero.
  if (n + 1 < w) {
    // With a window of 11, frames 0 to 9 land in rows 1 to 10. Frame 10 then shifts them to rows 0
    // to 9 of the other buffer and takes row 10 itself.
    put_frame(src + static_cast<std::size_t>((n + 1) % w) * fea_dim_);
    ++frame_count_;
    return 0;
  }
  // The window of frames n-w+1 .. n, centred on frame next_centre_.
  std::memmove(dst, src + fea_dim_, static_cast<std::size_t>(w - 1) * row_bytes);
  put_frame(dst + static_cast<std::size_t>(w - 1) * fea_dim_);
  // The window just built becomes the source for the next frame, so the flip must happen even when
  // this window is not computed.
  ping_ = !ping_;

  if (f == form::skip) {
    // With a window of 11, centres 5, 7, 9 and so on are computed. The last frame's window is
    // computed whatever its parity, so the tail has a result to repeat.
    if (next_centre_ % 2 == skip_parity_ || last) {
      // netcalc gets a copy, so the window the next frame is built from stays independent of what
      // the call does with its input.
      std::memcpy(window_c_, dst, static_cast<std::size_t>(w) * in_stride_ * sizeof(float));
      const int old = *produced;
      // An output already final (a run going on after a last frame) may be gone: its window's
      // result lands in the scratch row instead.
      const bool final_already = next_centre_ < old;
      void* dest = final_already ? static_cast<void*>(ex ? static_cast<void*>(scratch_ex_) : static_cast<void*>(scratch_))
                                 : (ex ? static_cast<void*>(outputs_ex_[next_centre_]) : static_cast<void*>(outputs_[next_centre_]));
      const int rc = ex ? lib_->transform_ex()(decode_, window_c_, static_cast<std::int16_t*>(dest), last, produced)
                        : lib_->transform()(decode_, window_c_, static_cast<float*>(dest), last, produced);
      if (rc != 0) {
        log_error("mlp::skip_process_frame MLPDecodeModuleTransform failed, ERR[%d]", rc);
        return scom::ret_code(scom::ec::fail);
      }
      // When netcalc counts its first four windows, at centres 5, 7, 9 and 11, the counter goes
      // from 4 to 4 + 5 + 3 = 12, covering frames 0 to 11. Later groups span eight frames, hence
      // the further 4. Outputs between computed centres are not filled here.
      if (old == 0 && *produced > 0) {
        for (int t = 0; t < h; ++t) copy_output(h, t);
        *produced += h + 3;
      } else if (*produced > old && !last) {
        *produced += 4;
      }
      if (last) {
        // Frames past the final centre repeat its result. Starting no lower than old keeps outputs
        // already reported as final unchanged.
        for (int t = std::max(next_centre_ + 1, old); t <= n; ++t) {
          if (ex) std::memcpy(outputs_ex_[t], dest, static_cast<std::size_t>(ex_stride_) * 2);
          else std::memcpy(outputs_[t], dest, static_cast<std::size_t>(out_stride_) * sizeof(float));
        }
        *produced = n + 1;
      }
    }
    ++next_centre_;
    ++frame_count_;
    return 0;
  }

  // A network scoring m frames per window runs on every m-th frame. With a window of 11 and m = 3,
  // frames 10, 13 and 16 trigger it, for centres 5, 8 and 11; the last frame triggers it
  // regardless.
  if ((n - h + 1) % m != 0 && !last) {
    ++frame_count_;
    return 0;
  }
  std::memcpy(window_c_, dst, static_cast<std::size_t>(w) * in_stride_ * sizeof(float));
  const int old = *produced;
  int rc;
  // Results go to a batch slot, not to the caller, because one window may serve several output
  // buffers. fill_ moves on only after success, so a failed call's slot is used again.
  if (ex) rc = lib_->transform_ex()(decode_, window_c_, batch_ex_ + static_cast<std::size_t>(fill_) * ex_stride_, last, produced);
  else rc = lib_->transform()(decode_, window_c_, batch_ + static_cast<std::size_t>(fill_) * m * out_stride_, last, produced);
  if (rc != 0) {
    log_error("mlp::%s MLPDecodeModuleTransform failed, ERR[%d]", op, rc);
    return scom::ret_code(scom::ec::fail);
  }
  ++fill_;
  if (*produced > old) {
    // A rise in the counter means the waiting slots now hold results. The first group starts at
    // output h, as earlier frames have no full window; later groups continue at the old counter.
    const int start = old == 0 ? h : old;
    const int k = last ? fill_ : 4;
    for (int j = 0; j < k; ++j)
      for (int i = 0; i < m; ++i) {
        const int index = start + j * m + i;
        // On the last frame a multi-frame window can reach beyond the frames fed, and those
        // outputs have no buffer.
        if (index >= listed) break;
        // The 16-bit form has one hidden row per window, so all m frames receive the same row. The
        // float form packs m outputs per slot: with 10 outputs, m = 3 and stride 16, frame 2
        // starts at 20 and its 16-float copy ends at 36, inside the 48-float slot.
        if (ex)
          std::memcpy(outputs_ex_[index], batch_ex_ + static_cast<std::size_t>(j) * ex_stride_,
                      static_cast<std::size_t>(ex_stride_) * 2);
        else
          std::memcpy(outputs_[index], batch_ + static_cast<std::size_t>(j) * m * out_stride_ + static_cast<std::size_t>(i) * output_size_,
                      static_cast<std::size_t>(out_stride_) * sizeof(float));
      }
    fill_ = 0;
  }
  *produced += (*produced - old) * (m - 1);
  // netcalc counts windows, the caller counts frames. For m = 3 and h = 5, a first count of 4
  // becomes 12 by the scaling above and 17 with the head, matching outputs 0 to 16. head_padded_
  // limits this to once per start.
  if (old == 0 && *produced > 0 && !head_padded_) {
    for (int t = 0; t < h; ++t) copy_output(h, t);
    *produced += h;
    head_padded_ = true;
  }
  next_centre_ += m;
  if (last) {
    // The frames after the last computed one repeat it; then every frame fed is final. (In a run
    // that goes on after a last frame, as over the sub-module's speech segments, the counter
    // already names outputs past the centre: the copies start at the counter, from the output
    // delivered last, and never touch an output that was already final.)
    if (*produced > old) {
      // Taken after the scaling and head padding, so it names the last output delivered. With a
      // window of 11, m = 1 and last frame 20, output 15 is repeated into 16 to 20 and the counter
      // ends at 21.
      const int from = *produced - 1;
      for (int t = *produced; t <= n; ++t) copy_output(from, t);
    }
    *produced = n + 1;
  }
  ++frame_count_;
  return 0;
}

int mlp::process_frame(const float* frame, float* out, int* produced, bool last) {
  return run_frame(frame, out, nullptr, produced, last, form::every);
}

int mlp::skip_process_frame(const float* frame, float* out, int* produced, bool last) {
  return run_frame(frame, out, nullptr, produced, last, form::skip);
}

int mlp::process_frame_ex(const float* frame, std::int16_t* out, int* produced, bool last) {
  return run_frame(frame, nullptr, out, produced, last, form::every);
}

int mlp::skip_process_frame_ex(const float* frame, std::int16_t* out, int* produced, bool last) {
  return run_frame(frame, nullptr, out, produced, last, form::skip);
}

// The three bias operations: the resource held and the entry bound, then netcalc's answer.
template <class Call>
int mlp::bias_call(const char* op, const char* export_name, int entry, Call call) {
  // The call runs only after both checks, so its lambda can use net_ and the bound entry directly.
  // library_ready logs its own failure, which is why only the missing resource is logged here.
  if (!held_ || !library_ready(op, {entry})) {
    if (!held_) log_error("mlp::%s loading \"%s\" is failed!", op, lib_->path().c_str());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  const int rc = call();
  if (rc != 0) {
    log_error("mlp::%s %s failed, ERR[%d]", op, export_name, rc);
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

int mlp::set_dnn_bias(const float* values, int count) {
  return bias_call("set_dnn_bias", "MLPSetResourceBias", mlp_lib::set_bias,
                   [&] { return lib_->set_bias_fn()(net_, values, count); });
}

int mlp::add_dnn_bias(const float* values, int count) {
  return bias_call("add_dnn_bias", "MLPAddResourceBias", mlp_lib::add_bias,
                   [&] { return lib_->add_bias_fn()(net_, values, count); });
}

int mlp::get_dnn_bias(std::int32_t** fixed, float** values, int* count) {
  return bias_call("get_dnn_bias", "MLPGetResourceBias", mlp_lib::get_bias,
                   [&] { return lib_->get_bias_fn()(net_, fixed, values, count); });
}

int mlp::init_hidden_output(MLPHid2OutParam* record) {
  if (!held_ || !library_ready("init_hidden_output", {mlp_lib::hid2out_param})) {
    if (!held_) log_error("mlp::init_hidden_output loading \"%s\" is failed!", lib_->path().c_str());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!record) return scom::ret_code(scom::ec::invalid_arg);
  lib_->hid2out()(net_, record);
  const int hidden = std::max(0, record->hidden_width);
  // Both new buffers are obtained before the old ones are freed, so running out of memory leaves
  // the previous pair and stride usable.
  std::int16_t* batch = zeroed<std::int16_t>(4 * static_cast<std::size_t>(stride_above(hidden)));
  if (!batch) return scom::ret_code(scom::ec::alloc_failed);
  std::int16_t* scratch = zeroed<std::int16_t>(static_cast<std::size_t>(stride_above(hidden)));
  if (!scratch) {
    std::free(batch);
    return scom::ret_code(scom::ec::alloc_failed);
  }
  // Replacing the batch discards slots not yet delivered, so this must not be called in the middle
  // of a 16-bit run.
  std::free(batch_ex_);
  std::free(scratch_ex_);
  batch_ex_ = batch;
  scratch_ex_ = scratch;
  ex_stride_ = stride_above(hidden);
  return 0;
}

int mlp::log_softmax_range(const float* in, float* out, float scale, int first, int last) {
  // The namespace prefix is required: inside the class the bare name finds the member, which takes
  // no rules argument.
  mlp_ns::log_softmax_range(in, out, scale, first, last, score_rules::dnn);
  return 0;
}

int mlp::log_softmax(const float* in, float* out, float scale, int count) {
  // The range end is inclusive: a count of 10 covers indices 0 to 9.
  mlp_ns::log_softmax_range(in, out, scale, 0, count - 1, score_rules::dnn);
  return 0;
}

void mlp::score_frame(float* post, float* score, int first, const dbn_param& param) {
  mlp_ns::score_frame(post, score, first, param, prior(), width(), score_rules::dnn);
}

void mlp::prior_subtract_range(const float* in, float* out, int count, int first, float a, float b, float c) {
  mlp_ns::prior_subtract_range(in, out, count, first, prior(), width(), a, b, c);
}

void mlp::prior_subtract(const float* in, float* out, int count, float a, float b, float c) {
  mlp_ns::prior_subtract(in, out, count, prior(), width(), a, b, c);
}

void mlp::append_max(const float* in, float* out, int index, float offset) { mlp_ns::append_max(in, out, index, offset); }

}  // namespace mlp_ns

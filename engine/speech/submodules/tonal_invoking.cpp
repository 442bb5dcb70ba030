/*
 * Streams the item's original recording to the Tonal library and hangs the resulting list on the
 * data tree. init makes the wrapper and its library instance, first_run opens the reader and
 * starts the stream, run drains whole frames, and final_run sends the remainder, fetches the list,
 * stops the stream and publishes. The node receives the address of items_, so emptying that member
 * also empties what the tree shows. After clear the wrapper is gone, and init must come before the
 * next first_run.
 */
#include "engine/speech/submodules/tonal_invoking.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "audio/format/audio_format.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/bindings/tonal_lib.h"
#include "engine/speech/submodules/reader_tail.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"
#include "platform/base/mutex.h"

namespace speechproc {

namespace {
constexpr std::uint32_t k_frame_bytes = audio::kSpeechByteRate / 2;  // half a second
// Compared with the code that append_frame returns, so append_frame must pass library codes
// through unchanged; run and final_run turn them into FAIL for their callers.
constexpr int k_library_full = 4;
}  // namespace

tonal_invoking::tonal_invoking(tonal_ns::tonal_lib* lib) : lib_(lib) {}

// fini calls the virtual clear, which during destruction resolves to this class's version, so the
// library instance is destroyed before the members go.
tonal_invoking::~tonal_invoking() { tonal_invoking::fini(); }

// A wrapper left by a failed create is used again, so init can be retried without allocating
// another.
int tonal_invoking::init() {
  step_timing timing(name(), "init");
  if (!tonal_obj_) {
    tonal_obj_.reset(new (std::nothrow) tonal_ns::tonal(lib_));
    if (!tonal_obj_) return scom::ret_code(scom::ec::module_instance_failed);
  }
  if (tonal_obj_->create() != 0) {
    log_error("tonal_invoking::init tonal_obj_ create failed!");
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

int tonal_invoking::first_run(int) {
  step_timing timing("speechproc::tonal_invoking::first_run");
  if (const int rc = update_worked_data()) {
    log_error("speechproc::tonal_invoking::first_run update_worked_data failed!");
    return rc;
  }
  // The reader is on the original audio, which ready binds; update_worked_data above refreshes the
  // worked buffer.
  audio_ite_for_tonal_ = ori_audio_buf_ ? ori_audio_buf_->open_reader(k_frame_bytes, k_frame_bytes, "fortonal") : nullptr;
  if (!audio_ite_for_tonal_) {
    log_error("speechproc::tonal_invoking::first_run audio_ite_for_tonal_ is NULL!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  // After clear there is no wrapper: refused, never a call on a missing one.
  if (!tonal_obj_) {
    log_error("speechproc::tonal_invoking::first_run tonal_obj_ is NULL!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  return tonal_obj_->start();
}

int tonal_invoking::append_frame(bool final) {
  if (!audio_ite_for_tonal_ || !tonal_obj_) return scom::ret_code(scom::ec::fail);
  audio_buffer* buffer = ori_audio_buf_;
  int rc = 0;
  while (true) {
    short* frame = nullptr;
    {
      // The lock covers the size check and the fetch and ends with this block, so a slow library
      // call does not hold up others waiting for the buffer's mutex.
      vek::RecursiveMutexLock g(buffer->mutex());
      if (audio_ite_for_tonal_->held_bytes() < k_frame_bytes || audio_ite_for_tonal_->fetch() != 0) break;
      frame = audio_ite_for_tonal_->frame();
    }
    rc = tonal_obj_->append_audio(frame, k_frame_bytes, false);
    // Leaving before advance keeps the refused frame held, so the next call offers it again.
    if (rc != 0) break;
    audio_ite_for_tonal_->advance();
  }
  if (!final) return rc;

  // The partial frame left, copied across the end of the ring when it wraps.
  std::vector<char> partial = held_from_position(audio_ite_for_tonal_);
  // With 40000 bytes held, two frames go out and 8000 bytes remain as the partial frame. If the
  // library refuses the second frame, 24000 bytes remain; that is no partial frame, so it is
  // dropped here and just the last record follows.
  if (partial.size() >= k_frame_bytes) partial.clear();
  if (!partial.empty()) {
    const int sent = tonal_obj_->append_audio(partial.data(), static_cast<std::uint32_t>(partial.size()), false);
    if (sent != 0) {
      log_error("tonal_invoking::append_frame append_audio failed\xA3\xA1");  // failed！
      return sent;
    }
  }
  const char last = 0;
  // Sent even when no partial frame was left, because the true flag is what marks the end of the
  // stream.
  return tonal_obj_->append_audio(&last, 1, true);
}

int tonal_invoking::run(int) {
  step_timing timing("speechproc::tonal_invoking::run");
  if (const int rc = append_frame(false)) {
    log_error("tonal_invoking::run append_frame failed![0x%x]", static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

int tonal_invoking::final_run(int) {
  step_timing timing("speechproc::tonal_invoking::final_run");
  // Code 4 may come from the partial frame, with the last record then not sent, or from the last
  // record itself; both go on to the results. Without a reader or wrapper append_frame answers
  // FAIL, so tonal_obj_ is set below.
  if (const int rc = append_frame(true); rc != 0 && rc != k_library_full) {
    log_error("tonal_invoking::final_run append_frame failed![0x%x]", static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::fail);
  }
  if (tonal_obj_->get_result(&items_) != 0) {
    log_error("tonal_invoking::final_run tonal_obj_->get_result() failed!");
    return scom::ret_code(scom::ec::fail);
  }
  if (tonal_obj_->stop() != 0) {
    log_error("tonal_invoking::final_run tonal_obj_->stop() failed!");
    return scom::ret_code(scom::ec::fail);
  }
  return output_to_tree();
}

int tonal_invoking::output_to_tree() {
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->create_by_path("NODE_AUDIO_INFO", item, 1, 0, 0) : nullptr;
  if (!node) {
    log_error("speechproc::tonal_invoking::output_to_tree::insert_node-->tonal_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  set_ptr_content(eval_pools(dm), node, dm, &items_);
  return 0;
}

// After final_run this stops a stream that is already stopped. The codes of stop and start are
// ignored, and the answer is 0 with or without a wrapper.
int tonal_invoking::reset() {
  items_.clear();
  if (tonal_obj_) {
    tonal_obj_->stop();
    tonal_obj_->start();
  }
  return 0;
}

// The reader pointer is forgotten, not deleted. When destory fails the wrapper stays, so a later
// clear can try again; a second clear after success returns 0 at once.
int tonal_invoking::clear() {
  audio_ite_for_tonal_ = nullptr;
  if (!tonal_obj_) return 0;
  if (tonal_obj_->destory() != 0) {
    log_error("tonal_invoking::fini tonal_obj_ destory failed!");
    return scom::ret_code(scom::ec::fail);
  }
  tonal_obj_.reset();
  return 0;
}

int tonal_invoking::fini() {
  items_.clear();
  return clear();
}

}  // namespace speechproc

/*
 * Adds speech-only online normalisation to the MFCC base's frames. In each run the base computes
 * raw frames, calc_vadet_margine feeds the worked audio to the detector and appends closed
 * segments to bounds_, and do_evad_online_cmn turns those bounds into a running mean. The three
 * share one frame index: pass_.counter is the next frame to step, and segment bounds and silence
 * are compared with it directly. first_run must come before run and final_run because it wires the
 * buffers, callbacks and normaliser that clear takes away again. The bounds and the published
 * cells outlive clear and are released in fini.
 */
#include "engine/speech/submodules/mfcc_on_evad_cmn.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/bindings/voxgate_iv_lib.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/published_cells.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"
#include "platform/base/mutex.h"

namespace speechproc {

namespace {
constexpr std::uint32_t k_vad_frame = vad_ns::iv_vadet::k_frame_bytes;
// Trailing silence must exceed this before frames are stepped without any speech: at 500 the pass
// still waits, at 501 it goes.
constexpr int k_no_speech_wait = 500;
}  // namespace

mfcc_on_evad_cmn::mfcc_on_evad_cmn(vad_ns::voxgate_iv_lib* lib) : lib_(lib), instance_(next_debug_instance()) {}

// Virtual dispatch in a destructor stops at this class, and the qualified name makes that plain:
// an override of fini in a derived class is not reached from here.
mfcc_on_evad_cmn::~mfcc_on_evad_cmn() { mfcc_on_evad_cmn::fini(); }

int mfcc_on_evad_cmn::init() {
  step_timing timing("speechproc::mfcc_on_evad_cmn::init");
  // A configuration the base refuses (an unknown initial mean) would leave frames unnormalised.
  if (const int rc = mfcc_base::init()) return rc;
  delay_time_ = submod_data_->cfg->mfcc_on_evad_cmn.cmn.delay_time;
  iv_vadet_obj_.reset(new (std::nothrow) vad_ns::iv_vadet(lib_ ? lib_ : &vad_ns::voxgate_iv_lib::instance()));
  if (!iv_vadet_obj_) {
    log_error("speechproc::mfcc_on_evad_cmn::init get iv_vadet object failed!");
    return scom::ret_code(scom::ec::fail);
  }
  mean_ = speech_mean<13>{};
  cells_.reset();
  return 0;
}

int mfcc_on_evad_cmn::first_run(int pass) {
  step_timing timing("speechproc::mfcc_on_evad_cmn::first_run");
  // Each recording starts with an empty normaliser and a fresh detector.
  cmn_.init();
  mean_ = speech_mean<13>{};
  pass_ = cmn_pass<13>{};
  bounds_consumed_ = silence_ref_ = 0;
  // No segment begins at -1, so even one that begins at frame 0 counts as new.
  last_begin_ = -1;
  if (const int rc = mfcc_base::first_run(pass)) return rc;
  audio_ite_for_vad_et_ = worked_audio_buf_ ? worked_audio_buf_->reader_by_kind(2, "forvad_et") : nullptr;
  if (!audio_ite_for_vad_et_) {
    log_error("speechproc::mfcc_base::first_run audio_ite_for_vad_et_ is NULL!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  mfcc_proc_->set_mfcc_frame_callback(&mfcc_on_evad_cmn::send_mfcc_frame_cb_evad_on, this);
  mfcc_proc_->set_ftbk_frame_callback(&mfcc_on_evad_cmn::send_ftbk_frame_cb_evad_on, this);
  // A detector that init has just made is kept. One that has already taken frames, or that clear
  // has dropped, is replaced so that frame numbers start from 0 again. The cast holds because only
  // iv_vadet objects are ever stored in this pointer.
  if (!iv_vadet_obj_ || static_cast<vad_ns::iv_vadet*>(iv_vadet_obj_.get())->next_frame() > 0)
    iv_vadet_obj_.reset(new (std::nothrow) vad_ns::iv_vadet(lib_ ? lib_ : &vad_ns::voxgate_iv_lib::instance()));
  if (!iv_vadet_obj_) return scom::ret_code(scom::ec::fail);
  if (const int rc = iv_vadet_obj_->init(nullptr)) {
    log_error("mfcc_on_evad_cmn::first_run vad init failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  cmn_.input = mfcc_ori_buf_;
  cmn_.output = mfcc_cmn_buf_;
  // pass_ was blanked above, so its links are set again here. While norm is null,
  // do_evad_online_cmn returns 0 without doing anything.
  pass_.norm = &cmn_;
  pass_.initial_mean = initial_mean_;
  raw_sum_ite_ = mfcc_ori_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_evad_cmn_sum");
  raw_.bind(raw_sum_ite_);
  return 0;
}

int mfcc_on_evad_cmn::output_to_tree() {
  if (const int rc = mfcc_base::output_to_tree()) return rc;
  eva_data_mgr_i* dm = data_mgr();
  heap_mgr* pools = tree_pools();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  // The bounds node travels with the serialised result ("serialize"); the first mean's nodes not.
  auto node_of = [&](const char* name, int serialize = 0) -> DOMElement* {
    if (!item) return nullptr;
    DOMElement* n = dm->find_by_path(name, item);
    return n ? n : dm->create_by_path(name, item, serialize, 0, 0);
  };
  // The old list goes back to the pools it was taken from, which bounds_pools_ remembers, since
  // the tree's current pools may be different ones.
  if (bounds_ && bounds_pools_) free_pooled(bounds_, bounds_pools_);
  bounds_ = nullptr;
  if (alloc_custom_type(pools, &bounds_) != 0 || !bounds_) {
    log_error("speechproc::mfcc_on_evad_cmn::output_to_tree::alloc_custom_type-->bounds is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  bounds_pools_ = pools;
  set_ptr_content(pools, node_of("NODE_WORKED_VAD_BOUND", 1), dm, bounds_);
  // The published values live in the tree's pools, so the tree never points into this object.
  cells_.take(pools);
  set_ptr_content(pools, node_of("NODE_VADM_CMN_MEAN"), dm, cells_.sum);
  set_ptr_content(pools, node_of("NODE_VADM_FRAME_CNT"), dm, cells_.count);
  return put_int_attr(pools, item, "ATTR_CUR_SIL_LEN", cells_.silence);
}

// Static so that it can serve as a plain function pointer; pthis is the object that first_run
// registered with the callback.
int mfcc_on_evad_cmn::send_mfcc_frame_cb_evad_on(mfcc_ns::frame_record* frame, void* pthis) {
  return keep_mfcc_frame(static_cast<mfcc_on_evad_cmn*>(pthis), frame,
                         "speechproc::mfcc_on_evad_cmn::send_mfcc_frame_cb_evad_on");
}

int mfcc_on_evad_cmn::send_ftbk_frame_cb_evad_on(mfcc_ns::frame_record* frame, void* pthis) {
  return keep_ftbk_frame(static_cast<mfcc_on_evad_cmn*>(pthis), frame,
                         "speechproc::mfcc_on_evad_cmn::send_ftbk_frame_cb_evad_on");
}

// Returns the detector's first error. A missing reader or list gives 0, and a failed fetch or
// advance merely ends the loop.
int mfcc_on_evad_cmn::calc_vadet_margine(data_buffer<short>::reader* reader, vad_ns::vad_endpoint* bounds, bool final) {
  if (!iv_vadet_obj_) {
    log_error("mfcc_on_evad_cmn::calc_vadet_margine iv_vadet_obj_ is NULL!");
    return scom::ret_code(scom::ec::invalid_handle);
  }
  if (!reader || !bounds) return 0;
  int result = 0;
  while (true) {
    // The buffer's lock keeps the ring in place while the frame is read from it.
    vek::RecursiveMutexLock lock(reader->buffer()->mutex());
    const std::uint32_t frames = reader->frames_available();
    if (frames == 0) break;
    if (!final && frames <= 1) break;  // the newest frame waits for the next call
    // With three frames waiting, a normal run processes two and keeps the third; a final run
    // processes all three and flags the third as last. The frame held back is what lets the final
    // run carry that flag.
    const bool last = final && frames <= 1;
    const void* data = nullptr;
    if (reader->readable_bytes() >= k_vad_frame) {
      data = reader->position();
    } else {
      if (reader->fetch() != 0) break;
      data = reader->frame();  // the frame wraps past the ring's end: copied
    }
    result = iv_vadet_obj_->process(data, k_vad_frame, last);
    if (result != 0) return result;
    const int g = iv_vadet_obj_->last_speech_begin();
    const int h = iv_vadet_obj_->last_speech_end();
    // The detector may report the same closed segment over many frames. If 120 to 300 is reported
    // again and again, only the first report is appended, because its begin then equals
    // last_begin_.
    if (g >= 0 && (bounds->segments.empty() || g != last_begin_)) {
      bounds->segments.emplace_back(g, h);
      last_begin_ = g;
    }
    if (reader->advance() != 0) break;
  }
  return result;
}

bool mfcc_on_evad_cmn::add_raw(int k) {
  const float* f = raw_.frame(k);
  if (!f) return false;
  mean_.add(f);
  return true;
}

// The mean takes effect even when writing the margin attribute fails; that code is only returned.
// fixed_mean is set just this once, so later updates of mean_ reach the normaliser through it, and
// mean_ must stay in place while cmn_ is in use.
int mfcc_on_evad_cmn::establish(int last) {
  mean_.update();
  std::copy(mean_.sum, mean_.sum + 13, cells_.sum);
  *cells_.count = mean_.summed;
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_VADM_FRAME_CNT", item) : nullptr;
  const int rc = put_heap_value(tree_pools(), "NODE_EVAD_MEAN_END_MARGIN", node, static_cast<std::int32_t>(last), 0);
  cmn_.fixed_mean = mean_.mean;
  mean_.established = true;
  // Through the last frame summed: every frame enters the sum once.
  pass_.step_below(last + 1);
  return rc;
}

// Works in three stages: form the first mean, catch up with closed and open speech, then step
// through trailing silence. An early return leaves the remaining work to a later call.
int mfcc_on_evad_cmn::do_evad_online_cmn(int delay_time, bool final) {
  if (!iv_vadet_obj_ || !bounds_ || !pass_.norm) return 0;
  int s = 0, e = 0;
  iv_vadet_obj_->open_segment(&s, &e);
  const int held = static_cast<int>(cmn_.records());
  const auto& segs = bounds_->segments;
  int rc = 0;
  if (!mean_.established) {
    int last = 0;
    if (!segs.empty() || e - s <= delay_time) {
      if (segs.empty()) {
        const int t = iv_vadet_obj_->trailing_silence();
        if (t > k_no_speech_wait) pass_.step_below(t);
        return rc;
      }
      pass_.step_below(segs.front().first);
      int total = 0;
      for (const auto& [b, end] : segs) {
        total += end - b;
        if (end >= held) return rc;
      }
      // Speech must exceed delay_time. With a delay of 50, a closed segment 100 to 130 and open
      // speech 200 to 215, there are 45 frames and the pass waits. At 200 to 221 there are 51, and
      // frame 220 must also be held. The sum then takes 30 closed frames and 200 to 219, so last
      // is 219.
      if (delay_time >= total + (e - s) || s + delay_time - total >= held) return rc;
      // The first delay_time frames of speech: the bounds in order, then the open segment.
      std::vector<int> frames;
      // Indexes are gathered before anything is summed, so a return for a frame not yet held
      // leaves the mean untouched and the next call can start over without counting frames twice.
      // A closed segment's end is exclusive.
      for (const auto& [b, end] : segs)
        for (int k = b; k < end && static_cast<int>(frames.size()) < delay_time; ++k) frames.push_back(k);
      for (int k = s; k <= e && static_cast<int>(frames.size()) < delay_time; ++k) {
        if (k >= held) return rc;
        frames.push_back(k);
      }
      if (frames.empty()) return rc;
      for (int k : frames) add_raw(k);
      last = frames.back();
    } else {
      // Open speech alone suffices here: with s at 100 and a delay of 50, frames 100 to 149 are
      // summed and the counter then moves to 150.
      last = s + delay_time - 1;
      if (last >= held) return rc;
      pass_.step_below(s);
      for (int k = s; k <= last; ++k) add_raw(k);
    }
    rc = establish(last);
  }
  for (; bounds_consumed_ < static_cast<int>(segs.size()); ++bounds_consumed_) {
    const auto [b, end] = segs[static_cast<std::size_t>(bounds_consumed_)];
    // Frames in the gap before a segment are stepped but not summed, which keeps silence out of
    // the mean.
    pass_.step_below(b);
    if (pass_.counter < end) silence_ref_ = 0;
    while (pass_.counter < end && pass_.counter < held) {
      // The frame is added before the step, so the mean in force at that step already includes it.
      add_raw(pass_.counter);
      mean_.update();
      pass_.step();
    }
  }
  // Open speech is summed up to e. When the segment closes later, the loop above resumes from the
  // counter, so these frames are not added again.
  if (pass_.counter < e) {
    pass_.step_below(s);
    while (pass_.counter < e && pass_.counter < held) {
      add_raw(pass_.counter);
      mean_.update();
      pass_.step();
    }
  }
  if (bounds_consumed_ >= 1) {
    const int t = iv_vadet_obj_->trailing_silence();
    // Only the growth of the silence is stepped: with a reference of 20 and a silence of 35, that
    // is 15 steps. The final run instead goes from the counter to the last held frame if there is
    // any trailing silence.
    int n = t - silence_ref_, u = 0;
    if (final) {
      u = pass_.counter;
      n = t > 0 ? held : t - silence_ref_;
    }
    for (int i = u; i < n; ++i) pass_.step();
    silence_ref_ = t;
  }
  return rc;
}

int mfcc_on_evad_cmn::run(int pass) {
  step_timing timing("speechproc::mfcc_on_evad_cmn::run");
  if (const int rc = mfcc_base::run(pass)) return rc;
  if (const int rc = calc_vadet_margine(audio_ite_for_vad_et_, bounds_, false)) return rc;
  if (!iv_vadet_obj_ || !bounds_) return 0;
  int s = 0, e = 0;
  iv_vadet_obj_->open_segment(&s, &e);
  const int t = iv_vadet_obj_->trailing_silence();
  const int segs = static_cast<int>(bounds_->segments.size());
  const int done = pass_.counter;
  // Goes on for a new segment, a closed one not fully stepped, grown or long silence, or enough
  // open speech. This only filters calls; do_evad_online_cmn checks its own conditions again.
  const bool go = segs > bounds_consumed_ ||
                  (segs > 0 && segs == bounds_consumed_ && bounds_->segments.back().second > done) ||
                  (t > silence_ref_ && done > 0) || t > k_no_speech_wait || (e - s > delay_time_ && done == 0) ||
                  (e - s > 0 && done > 0);
  if (go) do_evad_online_cmn(delay_time_, false);
  *cells_.silence = t;
  return 0;
}

void mfcc_on_evad_cmn::dump_debug_files() {
  if (mfcc_ori_buf_) mfcc_ori_buf_->save_text(debug_file_path(instance_, "pre_cmn.mfc").c_str(), true, 39);
  if (mfcc_cmn_buf_) mfcc_cmn_buf_->save_text(debug_file_path(instance_, "evad_online_cmn.mfc").c_str(), true, 39);
  if (ftbk_ori_buf_) ftbk_ori_buf_->save_text(debug_file_path(instance_, "pre_cmn.ftbk").c_str(), true, 120);
}

int mfcc_on_evad_cmn::final_run(int pass) {
  step_timing timing("speechproc::mfcc_on_evad_cmn::final_run");
  if (const int rc = mfcc_base::final_run(pass)) return rc;
  if (const int rc = calc_vadet_margine(audio_ite_for_vad_et_, bounds_, true)) return rc;
  // Comes after the final detector call, which may close one more segment. The debug files are
  // written last, so they include what finish adds.
  do_evad_online_cmn(delay_time_, true);
  if (pass_.norm) pass_.finish();
  if (submod_data_->cfg->mfcc_on_evad_cmn.save_mfcc) dump_debug_files();
  return 0;
}

int mfcc_on_evad_cmn::clear() {
  step_timing timing("speechproc::mfcc_on_evad_cmn::clear");
  iv_vadet_obj_.reset();
  // The reader is closed through the base's raw buffer, so this has to precede the base's clear.
  if (raw_sum_ite_ && mfcc_ori_buf_) mfcc_ori_buf_->close_reader(&raw_sum_ite_);
  raw_sum_ite_ = nullptr;
  raw_.bind(nullptr);
  audio_ite_for_vad_et_ = nullptr;
  mfcc_base::clear();
  mean_ = speech_mean<13>{};
  pass_ = cmn_pass<13>{};
  return 0;
}

int mfcc_on_evad_cmn::fini() {
  step_timing timing("speechproc::mfcc_on_evad_cmn::fini");
  clear();
  // Clearing both pointers afterwards keeps a second fini, such as the destructor's, from freeing
  // the list twice.
  if (bounds_ && bounds_pools_) free_pooled(bounds_, bounds_pools_);
  bounds_ = nullptr;
  bounds_pools_ = nullptr;
  cells_.reset();
  return mfcc_base::fini();
}

}  // namespace speechproc

/*
 * Normalises MFCC and filter-bank frames a second time while audio still arrives, with a running
 * mean over the speech a model detector finds in the first-pass frames. It computes no features
 * itself: first_run borrows the raw and first-pass buffers from the item's tree and then publishes
 * its own outputs there. Each frame_calc feeds new raw frames to the normalisers and first-pass
 * frames to the detector, and do_pass moves both outputs as far as the shared bounds_ allow.
 * final_run ends the detector and then the passes; clear forgets the borrowed buffers and fini
 * returns the owned ones.
 */
#include "engine/speech/submodules/mfcc_on_2mvad_cmn.h"

#include <algorithm>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/mvad_setup.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {
constexpr int k_first_mean_frames = 50;
constexpr int k_no_speech_wait = 500;
constexpr int k_mfcc_values = 39;
constexpr int k_ftbk_values = 3 * cmn_ns::ftbk_cmn::k_channels;

// Every frame the reader holds to the normaliser (statics first), counted.
template <class Norm>
void feed_raw(data_buffer<float>::reader* reader, Norm& norm, int* fed) {
  if (!reader) return;
  while (reader->fetch() == 0) {
    norm.add_frame(reader->frame());
    ++*fed;
    if (reader->advance() != 0) break;
  }
}
}  // namespace

mfcc_on_2mvad_cmn::mfcc_on_2mvad_cmn() : instance_(next_debug_instance()) {}

mfcc_on_2mvad_cmn::~mfcc_on_2mvad_cmn() { mfcc_on_2mvad_cmn::fini(); }

int mfcc_on_2mvad_cmn::init() {
  step_timing timing("speechproc::mfcc_on_2mvad_cmn::init");
  if (!submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::null_pointer);
  const vad_ns::vad_param p = vad_block(submod_data_->cfg->mfcc_on_2mvad_cmn.vad);
  if (const int rc = vadm_proc_.init(&p)) {
    log_error("speechproc::mfcc_off_cmn::final_run vadm_proc_ init failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  mfcc_cmn_.init();
  ftbk_cmn_.init();
  mfcc_ = pass_state<13>{};
  ftbk_ = pass_state<40>{};
  frame_count_ = 0;
  return 0;
}

int mfcc_on_2mvad_cmn::load_res() { return load_mvad_models(submod_data_, &vadm_proc_, "mfcc_off_cmn"); }

int mfcc_on_2mvad_cmn::update_worked_data() {
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) {
    log_error("speechproc::mfcc_on_2mvad_cmn::update_worked_data current eval item is NULL!");
    return -1;
  }
  if (const int rc = sub_module_base::update_worked_data()) return rc;
  constexpr int kind = feature_buffer<float>::k_frame_reader;
  // Clears the target before looking, so a failed lookup cannot leave a pointer from an earlier
  // item. A missing node and an empty slot both count as failure, as the pass cannot run without
  // these three buffers.
  auto take = [&](const char* name, feature_buffer<float>** buf) -> int {
    *buf = nullptr;
    DOMElement* node = dm->find_by_path(name, item);
    if (!node) return scom::ret_code(scom::ec::fail);
    if (const int rc = get_slot_data(dm, node, buf)) return rc;
    return *buf ? 0 : scom::ret_code(scom::ec::fail);
  };
  if (const int rc = take("NODE_ORI_MFCC", &ori_mfcc_)) return rc;
  if (const int rc = take("NODE_WORKED_MFCC", &first_pass_)) return rc;
  if (const int rc = take("NODE_ORI_FTBK", &ori_ftbk_buf_)) return rc;
  ori_mfcc_reader_ = ori_mfcc_->reader_by_kind(kind, "for_mvad_ori_mfcc");
  first_pass_reader_ = first_pass_->reader_by_kind(kind, "for_mvad_1st_result");
  ori_ftbk_reader_ = ori_ftbk_buf_->reader_by_kind(kind, "for_mvad_ori_ftbk");
  // The two sums are optional: without their nodes the pointers stay null and take_evad_sum turns
  // the shortcut down.
  evad_sum_ = nullptr;
  evad_count_ = nullptr;
  if (DOMElement* node = dm->find_by_path("NODE_VADM_CMN_MEAN", item)) {
    float* sum = nullptr;
    if (get_slot_data(dm, node, &sum) == 0) evad_sum_ = sum;
  }
  if (DOMElement* node = dm->find_by_path("NODE_VADM_FRAME_CNT", item)) {
    std::int32_t* count = nullptr;
    if (get_slot_data(dm, node, &count) == 0) evad_count_ = count;
  }
  return 0;
}

int mfcc_on_2mvad_cmn::output_to_tree() {
  eva_data_mgr_i* dm = data_mgr();
  heap_mgr* pools = tree_pools();
  // Remembered because fini has to return the buffers to the registry they came from, whatever the
  // tree holds by then.
  out_pools_ = pools;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (alloc_custom_type(pools, &mfcc_2mvad_cmn_buf_) != 0 || !mfcc_2mvad_cmn_buf_) {
    log_error("speechproc::mfcc_on_2mvad_cmn::output_to_tree::alloc_custom_type-->mfcc_2mvad_cmn_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  set_ptr_content(pools, item ? dm->find_by_path("NODE_WORKED_MFCC", item) : nullptr, dm,
                  static_cast<feature_buffer<float>*>(mfcc_2mvad_cmn_buf_));
  if (alloc_custom_type(pools, &ftbk_2mvad_cmn_buf_) != 0 || !ftbk_2mvad_cmn_buf_) {
    log_error("speechproc::mfcc_on_2mvad_cmn::output_to_tree::alloc_custom_type-->ftbk_2mvad_cmn_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  set_ptr_content(pools, item ? dm->find_by_path("NODE_WORKED_FTBK", item) : nullptr, dm,
                  static_cast<feature_buffer<float>*>(ftbk_2mvad_cmn_buf_));
  DOMElement* node = item ? dm->find_by_path("NODE_WORKED_VAD_BOUND", item) : nullptr;
  if (!node && item) node = dm->create_by_path("NODE_WORKED_VAD_BOUND", item, 1, 0, 0);
  if (alloc_custom_type(pools, &bounds_) != 0 || !bounds_) {
    log_error("speechproc::mfcc_on_2mvad_cmn::output_to_tree::alloc_custom_type-->bounds is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  return set_ptr_content(pools, node, dm, bounds_);
}

int mfcc_on_2mvad_cmn::first_run(int) {
  step_timing timing("speechproc::mfcc_on_2mvad_cmn::first_run");
  // This must run before output_to_tree, which replaces the content of NODE_WORKED_MFCC: taken
  // afterwards, first_pass_ would be this pass's own empty output.
  if (const int rc = update_worked_data()) {
    log_error("speechproc::mfcc_on_2mvad_cmn::first_run update_worked_data failed!");
    return rc;
  }
  if (const int rc = load_res()) return rc;
  if (const int rc = output_to_tree()) return rc;
  // Filter banks of another width would be read as statics and deltas mixed.
  if (ori_ftbk_buf_->dim() != cmn_ns::ftbk_cmn::k_channels) {
    log_error("speechproc::mfcc_on_2mvad_cmn::first_run filter-bank buffer holds %d values, the pass takes %d!",
              ori_ftbk_buf_->dim(), cmn_ns::ftbk_cmn::k_channels);
    return scom::ret_code(scom::ec::invalid_config);
  }
  if (frame_count_ > 0) {
    // A second recording on this object: the detector and the passes start again.
    const vad_ns::vad_param p = vad_block(submod_data_->cfg->mfcc_on_2mvad_cmn.vad);
    vadm_proc_.init(&p);
    frame_count_ = 0;
  }
  mfcc_cmn_.init();
  ftbk_cmn_.init();
  mfcc_ = pass_state<13>{};
  ftbk_ = pass_state<40>{};
  mfcc_cmn_.input = ori_mfcc_;
  mfcc_cmn_.output = mfcc_2mvad_cmn_buf_;
  ftbk_cmn_.input = ori_ftbk_buf_;
  ftbk_cmn_.output = ftbk_2mvad_cmn_buf_;
  // The detector needs its output in place before start(), and do_pass reads the same object
  // afterwards.
  vadm_proc_.set_output(bounds_);
  if (const int rc = vadm_proc_.start()) {
    log_error("mfcc_on_2mvad_cmn::first_run vad start_input failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  if (const int rc = get_initial_cmn(submod_data_->cfg->mfcc.cmn.initial_cmn_name.c_str())) return rc;
  constexpr int kind = feature_buffer<float>::k_frame_reader;
  mfcc_.pass.norm = &mfcc_cmn_;
  mfcc_.pass.initial_mean = initial_mean_;
  // The sums look frames up by index through a reader of their own, apart from the one that
  // feed_raw advances.
  mfcc_.sum_reader = ori_mfcc_->reader_by_kind(kind, "for_mvad_mfcc_sum");
  mfcc_.raw.bind(mfcc_.sum_reader);
  ftbk_.pass.norm = &ftbk_cmn_;
  ftbk_.pass.initial_mean = initial_ftbk_mean_;
  ftbk_.sum_reader = ori_ftbk_buf_->reader_by_kind(kind, "for_mvad_ftbk_sum");
  ftbk_.raw.bind(ftbk_.sum_reader);
  return 0;
}

template <int N>
void mfcc_on_2mvad_cmn::add_raw(pass_state<N>& st, int k) {
  // A frame the first pass has not computed yet is left out of the sum.
  if (const float* f = st.raw.frame(k)) st.mean.add(f);
}

// Tells whether the sum left in the tree may start the first mean. It may when its end margin lies
// less than 50 frames beyond c1: with c1 = 80 a margin of 120 passes (40) and one of 140 does not
// (60). A missing sum, count, node or margin means no.
bool mfcc_on_2mvad_cmn::take_evad_sum(int c1) const {
  if (!evad_sum_ || !evad_count_) return false;
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_VADM_FRAME_CNT", item) : nullptr;
  std::int32_t margin = 0;
  return node && get_heap_value("NODE_EVAD_MEAN_END_MARGIN", node, &margin) == 0 && margin - c1 < k_first_mean_frames;
}

// Brings one output up to date with the detector: first the initial mean, then closed segments,
// then speech still open, then the pause behind it. It can be called again at any time, because
// consumed and the pass counter remember what is done. Segment ends are exclusive.
template <int N, class Norm>
void mfcc_on_2mvad_cmn::do_pass(pass_state<N>& st, Norm& norm, bool with_evad_sum) {
  if (!bounds_ || !st.pass.norm) return;
  const auto& segs = bounds_->segments;
  auto& p = st.pass;
  const auto pending = [&] { return st.consumed < static_cast<int>(segs.size()); };
  if (!st.mean.established) {
    int b = 0, c = 0;
    if (pending()) {
      b = segs[static_cast<std::size_t>(st.consumed)].first;
      c = segs[static_cast<std::size_t>(st.consumed)].second;
    } else {
      // No closed segment yet, so speech still running is used. A last speech frame of 0 means
      // none was found; after more than 500 frames of that, output is released up to the settled
      // frame so that readers do not wait for speech without end.
      c = bounds_->last_speech_frame;
      if (c == 0) {
        if (bounds_->settled_frame > k_no_speech_wait && frame_count_ > k_no_speech_wait)
          p.step_below(bounds_->settled_frame);
        return;
      }
      b = bounds_->open_begin;
    }
    // Frames ahead of the speech go out before fixed_mean is set, so the speech mean does not
    // touch them.
    p.step_below(b);
    // Open speech from 30 to 60 is only 30 frames and waits. Once it reaches 95, c1 is 80 and
    // frames 30 to 79 make the first mean. A closed segment does not wait, however short it is.
    if (c - b <= k_first_mean_frames && segs.empty()) return;  // the first mean waits for more speech
    const int c1 = std::min(c, b + k_first_mean_frames);
    if (with_evad_sum && take_evad_sum(c1)) st.mean.take_over(evad_sum_, *evad_count_);
    for (int k = b; k < c1; ++k) add_raw(st, k);
    st.mean.update();
    // The normaliser gets a pointer into the pass state and not a copy, so the later update()
    // calls reach it without setting it again.
    norm.fixed_mean = st.mean.mean;
    st.mean.established = true;
    p.step_below(c1);
    // A segment used up by the first mean is done. A longer one, say 30 to 200, stays pending, and
    // the loop below resumes it at frame 80.
    if (c1 == c && pending()) ++st.consumed;
  }
  for (; pending(); ++st.consumed) {
    const auto [b, e] = segs[static_cast<std::size_t>(st.consumed)];
    p.step_below(b);
    // Each frame joins the mean before it is normalised, so the mean follows the speech and
    // includes the current frame.
    while (p.counter < e) {
      add_raw(st, p.counter);
      st.mean.update();
      p.step();
    }
  }
  // Speech not yet closed is treated the same way, up to the last frame known to be speech. If the
  // segment closes later, the counter is already past these frames and none is added twice.
  p.step_below(bounds_->open_begin);
  while (p.counter < bounds_->last_speech_frame) {
    add_raw(st, p.counter);
    st.mean.update();
    p.step();
  }
  // The pause after a closed segment goes out with the mean unchanged. With the segment closed at
  // 200 and frames settled up to 230, the counter moves from 200 to 231.
  if (bounds_->closed_end <= p.counter && p.counter <= bounds_->settled_frame) p.step_below(bounds_->settled_frame + 1);
}

void mfcc_on_2mvad_cmn::do_mvad_online_cmn() { do_pass(mfcc_, mfcc_cmn_, true); }

void mfcc_on_2mvad_cmn::do_mvad_online_ftbk_cmn() { do_pass(ftbk_, ftbk_cmn_, false); }

int mfcc_on_2mvad_cmn::frame_calc() {
  if (!first_pass_reader_) return 0;
  // Returning here also skips the raw frames, which is why final_run feeds them once more.
  if (first_pass_reader_->frames_available() == 0) return 0;
  // Raw frames go in ahead of the detector, so that they are there when new bounds let the passes
  // move on.
  feed_raw(ori_mfcc_reader_, mfcc_cmn_, &mfcc_.fed);
  feed_raw(ori_ftbk_reader_, ftbk_cmn_, &ftbk_.fed);
  if (const int rc = feed_mvad_frames(first_pass_reader_, &vadm_proc_, &frame_count_)) return rc;
  if (!bounds_) return 0;
  const int segs = static_cast<int>(bounds_->segments.size());
  const int done = mfcc_.pass.counter;
  // The passes run only when they can advance: a closed segment is waiting, open speech has passed
  // the output, more than 500 frames brought no speech, or output has begun and a pause may have
  // settled. The MFCC state decides for both passes.
  if (segs > mfcc_.consumed || bounds_->last_speech_frame > done ||
      (frame_count_ > k_no_speech_wait && segs == 0 && bounds_->open_begin == 0) ||
      (bounds_->settled_frame > 0 && done >= 1)) {
    do_mvad_online_cmn();
    do_mvad_online_ftbk_cmn();
  }
  return 0;
}

int mfcc_on_2mvad_cmn::run(int) {
  step_timing timing("speechproc::mfcc_on_2mvad_cmn::run");
  return frame_calc();
}

void mfcc_on_2mvad_cmn::dump_debug_files() {
  if (ori_mfcc_) ori_mfcc_->save_text(debug_file_path(instance_, "ori.mfc").c_str(), true, k_mfcc_values);
  if (first_pass_) first_pass_->save_text(debug_file_path(instance_, "fst_cmn.mfc").c_str(), true, k_mfcc_values);
  if (mfcc_2mvad_cmn_buf_)
    mfcc_2mvad_cmn_buf_->save_text(debug_file_path(instance_, "2mvad_online_cmn.mfc").c_str(), true, k_mfcc_values);
  if (ori_ftbk_buf_) ori_ftbk_buf_->save_text(debug_file_path(instance_, "ori.ftbk").c_str(), true, k_ftbk_values);
  if (ftbk_2mvad_cmn_buf_)
    ftbk_2mvad_cmn_buf_->save_text(debug_file_path(instance_, "2mvad_online_cmn.ftbk").c_str(), true, k_ftbk_values);
}

int mfcc_on_2mvad_cmn::final_run(int) {
  step_timing timing("speechproc::mfcc_on_2mvad_cmn::final_run");
  if (const int rc = frame_calc()) return rc;
  // Ending the input lets the detector settle its last frames, so the bounds are checked again
  // below before the passes are ended.
  if (const int rc = vadm_proc_.finish()) {
    log_error("speechproc::mfcc_on_2mvad_cmn::final_run::end_input --> \"model vad end failed!\"");
    return rc;
  }
  // Raw frames the first pass computed after its last normalised frame reach the passes too.
  feed_raw(ori_mfcc_reader_, mfcc_cmn_, &mfcc_.fed);
  feed_raw(ori_ftbk_reader_, ftbk_cmn_, &ftbk_.fed);
  if (bounds_ && (static_cast<int>(bounds_->segments.size()) > mfcc_.consumed ||
                  bounds_->last_speech_frame > mfcc_.pass.counter)) {
    do_mvad_online_cmn();
    do_mvad_online_ftbk_cmn();
  }
  // norm is set near the end of first_run; a pass that was never set up is not finished. finish()
  // has to come after the last do_pass call.
  if (mfcc_.pass.norm) mfcc_.pass.finish();
  if (ftbk_.pass.norm) ftbk_.pass.finish();
  if (submod_data_->cfg->mfcc_on_2mvad_cmn.save_mfcc) dump_debug_files();
  return 0;
}

// Keeps the two output buffers and the bounds, so the published results outlast a clear; fini
// gives them back.
int mfcc_on_2mvad_cmn::clear() {
  step_timing timing("speechproc::mfcc_on_2mvad_cmn::clear");
  mfcc_cmn_.clear();
  ftbk_cmn_.clear();
  mfcc_ = pass_state<13>{};
  ftbk_ = pass_state<40>{};
  // The borrowed buffers and their readers are the first pass's: forgotten, not released.
  ori_mfcc_ = first_pass_ = ori_ftbk_buf_ = nullptr;
  ori_mfcc_reader_ = first_pass_reader_ = ori_ftbk_reader_ = nullptr;
  evad_sum_ = nullptr;
  evad_count_ = nullptr;
  return mfcc_base::clear();
}

int mfcc_on_2mvad_cmn::fini() {
  step_timing timing("speechproc::mfcc_on_2mvad_cmn::fini");
  clear();
  // out_pools_ is set by output_to_tree and emptied below, so the destructor's call after an
  // explicit fini releases nothing twice.
  if (out_pools_) {
    if (bounds_) free_pooled(bounds_, out_pools_);
    if (mfcc_2mvad_cmn_buf_) {
      mfcc_2mvad_cmn_buf_->finish();
      free_custom_type(mfcc_2mvad_cmn_buf_, out_pools_);
    }
    if (ftbk_2mvad_cmn_buf_) {
      ftbk_2mvad_cmn_buf_->finish();
      free_custom_type(ftbk_2mvad_cmn_buf_, out_pools_);
    }
  }
  bounds_ = nullptr;
  mfcc_2mvad_cmn_buf_ = nullptr;
  ftbk_2mvad_cmn_buf_ = nullptr;
  out_pools_ = nullptr;
  return 0;
}

}  // namespace speechproc

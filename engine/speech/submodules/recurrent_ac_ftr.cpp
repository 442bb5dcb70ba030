/*
 * Streams filter-bank frames through a recurrent scorer and publishes the scores in the evaluation
 * tree while audio still arrives. init reads the keys and makes the scorer; first_run binds the
 * inputs, loads the resource, publishes the outputs and starts the scorer, in that order because
 * the outputs need the resource's dimensions. run and final_run share rnn_proc_mfcc, which feeds
 * frames and passes the range of new outputs to save_rnn_result. next_frame_ numbers the input
 * frames, while out_count_ counts the outputs and is advanced through the scorer.
 */
#include "engine/speech/submodules/recurrent_ac_ftr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/models/dbn_res.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/scorers/score_ops.h"
#include "engine/speech/submodules/mfcc_base.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"
#include "platform/base/mutex.h"

namespace speechproc {

namespace {

constexpr std::int32_t k_min_frames = 6000;
// The smallest int: non-zero, so a caller testing the return code takes it as a failure.
constexpr int k_fail = static_cast<int>(0x80000000u);

}  // namespace

recurrent_ac_ftr::recurrent_ac_ftr(const traits& t) : t_(t), instance_(next_debug_instance()) {}

// clear cannot be left to this destructor: the derived part is gone by then, and drop_scorer is
// pure virtual here.
recurrent_ac_ftr::~recurrent_ac_ftr() = default;

std::string recurrent_ac_ftr::msg(const char* what) const { return std::string("speechproc::") + t_.texts + "::" + what; }

int recurrent_ac_ftr::init() {
  step_timing timing(("speechproc::" + std::string(t_.name) + "::init").c_str());
  // Releases whatever an earlier init or item left, so init may be called again; it comes before
  // the configuration check, so even a failing init leaves the old state dropped.
  clear();
  if (!submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::null_pointer);
  next_frame_ = 0;
  out_count_ = 0;
  seg_index_ = 0;
  last_seg_end_ = seg_start_ = 0;
  is_last_ = false;
  released_segments_ = 0;
  released_frames_ = 0;
  rec_calc_size_ = nullptr;
  const keys k = read_keys();
  rnn_delay_ = std::max(0, k.rnn_delay);
  do_softmax_ = k.do_softmax;
  is_use_vec_buf_ = k.is_use_vec_buf;
  is_skip_frame_ = k.is_skip_frame;
  save_rnn_ = k.save_rnn;
  softmax_ = k.softmax;
  if (!make_scorer()) return scom::ret_code(scom::ec::module_instance_failed);
  if (const int rc = get_pri_param()) {
    log_error("%s::init get_pri_param_failed!", t_.texts);
    return rc;
  }
  return 0;
}

int recurrent_ac_ftr::get_pri_param() {
  if (!softmax_) return scom::ret_code(scom::ec::invalid_config);
  return mlp_ns::read_dbn_params(*softmax_, t_.texts, &sections_);
}

int recurrent_ac_ftr::load_res() {
  const auto& cfg = *submod_data_->cfg;
  rnn_res_ = t_.find(cfg.res.package.c_str(), cfg.sub_module.res.rnn_res.c_str());
  if (!rnn_res_) {
    log_error("%s", msg("load_res Cannot find res rnn_res_").c_str());
    return scom::ret_code(scom::ec::res_not_exist);
  }
  outputs_ = std::max(0, rnn_res_->get_output_size());
  // Gives 16 for 13 outputs and 24 for 16. It is at least 8 even with no outputs, so feed never
  // asks calloc for zero bytes.
  padded_ = outputs_ - outputs_ % 8 + 8;
  window_ = rnn_res_->get_window_size();
  return 0;
}

int recurrent_ac_ftr::update_worked_data() {
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) {
    log_error("%s", msg("update_worked_data current eval item is NULL!").c_str());
    return -1;
  }
  if (worked_buffer(dm, item, "NODE_WORKED_MFCC", t_.texts, "worked_mfcc", &worked_mfcc_buf_) ||
      worked_buffer(dm, item, t_.ftbk_node, t_.texts, "worked_ftbk", &worked_ftbk_buf_))
    return -1;
  worked_ftbk_buf_iter_ = worked_ftbk_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_rnn");
  if (!worked_ftbk_buf_iter_) {
    log_error("%s", msg("update_worked_data worked_ftbk_buf_iter_ is NULL!").c_str());
    return scom::ret_code(scom::ec::null_pointer);
  }
  // The bounds are required: a missing node and an empty one both end in k_fail. The pointer is
  // kept rather than the values, so each run reads the segments as they stand then.
  DOMElement* bound = dm->find_by_path("NODE_WORKED_VAD_BOUND", item);
  vad_ns::vad_endpoint* bounds = nullptr;
  if (bound) get_slot_data(dm, bound, &bounds);
  if (!bounds) return k_fail;
  vad_bounds_ = bounds;
  return 0;
}

int recurrent_ac_ftr::first_run(int) {
  step_timing timing(("speechproc::" + std::string(t_.name) + "::first_run").c_str());
  if (!has_scorer() || !submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::not_initialised);
  if (const int rc = update_worked_data()) {
    log_error("%s", msg("first_run update_worked_data failed!").c_str());
    return rc;
  }
  worked_mfcc_buf_iter_ = worked_mfcc_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_rnn");
  if (!worked_mfcc_buf_iter_) {
    log_error("%s", msg("first_run worked_mfcc_buf_iter_ is NULL!").c_str());
    return scom::ret_code(scom::ec::null_pointer);
  }
  frame_iter_ = worked_ftbk_buf_iter_;
  {
    step_timing t(("speechproc::" + std::string(t_.name) + "::load_res").c_str());
    if (const int rc = load_res()) return rc;
  }
  // The scorer reads fea_dim values of every frame: a resource of another width would read past
  // the filter bank's frames.
  const std::uint32_t width = frame_iter_->frame_bytes() / sizeof(float);
  if (static_cast<std::int64_t>(rnn_res_->get_fea_dim()) != static_cast<std::int64_t>(width)) {
    log_error("%s the resource's fea_dim %d is not the filter bank's %u", msg("first_run").c_str(), rnn_res_->get_fea_dim(), width);
    return scom::ret_code(scom::ec::invalid_config);
  }
  // Must follow load_res, since the buffer's dimensions come from outputs_ and the skip flag from
  // window_.
  if (const int rc = output_to_tree()) return rc;
  if (const int rc = scorer_load(rnn_res_)) return rc;
  return scorer_start();
}

int recurrent_ac_ftr::output_to_tree() {
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return scom::ret_code(scom::ec::fail);
  pools_ = eval_pools(dm);
  auto node_of = [&](const char* name) { return dm->create_by_path(name, item, 0, 0, 0); };
  DOMElement* node = node_of("NODE_DNN_STATESCORE");
  if (!node) {
    log_error("%s", msg("output_to_tree::insert_node-->buf_node is NULL!").c_str());
    return scom::ret_code(scom::ec::fail);
  }
  if (is_use_vec_buf_) {
    // The list form hands over the address of the member itself, so this object must outlive any
    // reader that follows that address.
    publish_output(pools_, node, dm, &frame_outputs_);
  } else {
    state_score_buf_ = take_score_buffer(pools_);
    if (!state_score_buf_) {
      log_error("%s", msg("output_to_tree::alloc_custom_type-->state_score_buf_ is NULL!").c_str());
      return scom::ret_code(scom::ec::alloc_failed);
    }
    state_score_buf_->set_dims(outputs_, 1, k_min_frames);
    set_ptr_content(pools_, node, dm, static_cast<feature_buffer<float>*>(state_score_buf_));
  }
  // The second cell holds either the delay or the flag. Window 6 gives 6 / 2 = 3, odd, so flag 0;
  // window 8 gives 4, even, so flag 1. When frames are skipped, the flag equals the parity of the
  // output indices save_rnn_result keeps.
  calc_size_ = take_cell(pools_);
  skip_flag_ = take_cell(pools_);
  // Recorded before the check below, so that when only one of the two allocations succeeds clear
  // still gives that cell back.
  for (std::int32_t* cell : {calc_size_, skip_flag_})
    if (cell) cells_.push_back(cell);
  if (!calc_size_ || !skip_flag_) return scom::ret_code(scom::ec::alloc_failed);
  *calc_size_ = 0;
  DOMElement* size_node = node_of("NODE_DNN_CALCU_SIZE");
  if (!size_node) {
    log_error("speechproc::mlp_ac_ftr::output_to_tree::insert_node-->buf_size_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  publish_output(pools_, size_node, dm, calc_size_);
  *skip_flag_ = t_.delay_node ? rnn_delay_ : 1 - ((window_ / 2) % 2);
  DOMElement* third = node_of(t_.delay_node ? "NODE_RNN_DELAY" : "NODE_SKIP_FLAG");
  if (!third) {
    log_error("%s", t_.delay_node ? msg("output_to_tree::insert_node-->rnn_delay_node is NULL!").c_str()
                                  : "speechproc::mlp_ac_ftr::output_to_tree::insert_node-->skip_flag_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  publish_output(pools_, third, dm, skip_flag_);
  return 0;
}

int recurrent_ac_ftr::run(int) {
  step_timing timing(("speechproc::" + std::string(t_.name) + "::run").c_str());
  return rnn_proc_mfcc(false);
}

int recurrent_ac_ftr::final_run(int) {
  step_timing timing(("speechproc::" + std::string(t_.name) + "::final_run").c_str());
  const int rc = rnn_proc_mfcc(true);
  if (rc == 0 && save_rnn_ && !is_use_vec_buf_ && state_score_buf_)
    state_score_buf_->save_text(debug_file_path(instance_, "rnn_result.mfc").c_str(), true, t_.dump_values);
  return rc;
}

int recurrent_ac_ftr::feed(const float* frame, int reset, bool last) {
  float* out = nullptr;
  if (!t_.scorer_arrays) {
    out = static_cast<float*>(std::calloc(static_cast<std::size_t>(padded_), sizeof(float)));
    if (!out) return scom::ret_code(scom::ec::alloc_failed);
    // The list owns the array before the scorer sees it, so clear frees it even if scorer_frame
    // fails.
    frame_outputs_.push_back(out);
  }
  return scorer_frame(frame, out, reset, last);
}

int recurrent_ac_ftr::rnn_proc_mfcc(bool final) {
  step_timing timing(("speechproc::" + std::string(t_.name) + "::rnn_proc_mfcc").c_str());
  if (!frame_iter_ || !has_scorer() || !vad_bounds_ || !worked_ftbk_buf_) return 0;
  // Outputs below this index were handled by earlier runs; save_rnn_result starts here so that no
  // frame is post-processed twice.
  const int first = out_count_;
  const auto& closed = vad_bounds_->segments;
  const std::int32_t open_end = vad_bounds_->last_speech_frame;
  // The comparison is unsigned: a last_speech_frame of -1 becomes 4294967295, so no frame counts
  // as past the end and this limit does not hold the loop back.
  const std::uint32_t L = closed.empty() ? static_cast<std::uint32_t>(open_end)
                                         : std::max(static_cast<std::uint32_t>(open_end),
                                                    static_cast<std::uint32_t>(closed.back().second));
  const std::int32_t pending_end = vad_bounds_->settled_frame;
  // Held for the whole loop, scoring included, so a writer that takes this lock waits until the
  // loop ends.
  vek::RecursiveMutexLock lock(worked_ftbk_buf_->mutex());
  while (true) {
    const std::uint32_t held = frame_iter_->frames_available();
    // Holding one frame back leaves the final run a frame to mark as last and to copy for the
    // delay.
    if (held < 1 || (!final && held < 2)) break;
    const std::int32_t n = next_frame_;
    if (seg_index_ < closed.size()) seg_start_ = closed[seg_index_].first;
    else if (vad_bounds_->open_begin > n) seg_start_ = vad_bounds_->open_begin;
    // The segment's end frame still uses that segment's start; the next segment's start is picked
    // up one frame later.
    if (seg_index_ < closed.size() && n == closed[seg_index_].second) {
      ++seg_index_;
      last_seg_end_ = n;
    }
    const bool past = static_cast<std::uint32_t>(n) > L;
    // Up to L frames always pass. Beyond L they pass only while n + 30 stays within the settled
    // frame: with L = 100, a segment start of 50 and 200 settled, frame 170 is fed and frame 171
    // waits. If the settled frame is non-zero but not after the segment's start, the loop stops
    // right after L. The final run ignores this limit and drains the reader.
    const bool beyond =
        pending_end != 0 && pending_end <= seg_start_ ? past : past && n + k_margin > pending_end;
    bool last = false;
    if (!final) {
      if (beyond) break;
    } else {
      last = held == 1;
    }
    if (frame_iter_->fetch() != 0) break;
    const float* frame = frame_iter_->frame();
    // The copies go in before the real frame, which has the same values, so that the scorer gets
    // the last flag on its final call only. With 100 frames and a delay of 5 it receives 105, and
    // the first 5 outputs are dropped later.
    if (last)
      for (int k = 0; k < rnn_delay_; ++k)
        if (const int rc = feed(frame, 0, false)) return rc;
    is_last_ = last;
    const std::int32_t s = seg_start_ - k_margin;
    // Resets the network on the last frame of the window that holds the point 30 frames before the
    // segment. Start 100 and window 8 give s = 70, window 64 to 71, reset at 71. Start 0 gives s =
    // -30 and a target of -17, which no frame matches. The out_count_ test holds the reset off
    // until the outputs before the previous segment's end are out, delay included.
    const int reset = out_count_ >= last_seg_end_ + rnn_delay_ && window_ > 0 && n == s - s % window_ + window_ - 1;
    if (const int rc = feed(frame, reset, last)) return rc;
    // Reader and counter move together, and only after a successful feed, so next_frame_ stays the
    // number of the frame at the reader's position.
    frame_iter_->advance();
    ++next_frame_;
  }
  // The new outputs are post-processed before calc_size_ is raised, so a reader that keeps below
  // that count does not meet raw scores.
  const int rc = save_rnn_result(first, is_last_);
  *calc_size_ = out_count_;
  return rc;
}

void recurrent_ac_ftr::post_process(float* frame) {
  const float* prior = rnn_res_ ? rnn_res_->get_values() : nullptr;
  int s = 0;
  for (const mlp_ns::dbn_param& p : sections_) {
    // Sections are inclusive ranges laid end to end and cut at the last output. Maximum ids 99 and
    // 4999 with 3000 outputs give 0 to 99 and 100 to 2999; a section starting past the outputs is
    // skipped.
    const int e = std::min(p.section_max_id, outputs_ - 1);
    if (s <= e) {
      // Works in place, so the softmax has to come first: score_frame then applies its rules to
      // the normalised values.
      if (do_softmax_) mlp_ns::log_softmax_range(frame, frame, p.softmax_weight, s, e, mlp_ns::score_rules::recurrent);
      mlp_ns::score_frame(frame, frame, s, p, prior, outputs_, mlp_ns::score_rules::recurrent);
    }
    s = p.section_max_id + 1;
  }
}

void recurrent_ac_ftr::free_entry(std::int64_t i) {
  if (i < 0 || i >= static_cast<std::int64_t>(frame_outputs_.size())) return;
  // The scorer's arrays lie in its blocks, which drop_scorer frees.
  if (!t_.scorer_arrays) std::free(frame_outputs_[static_cast<std::size_t>(i)]);
  // The entry is nulled, not erased: indices must stay equal to output frame numbers, and the null
  // makes freeing the same entry again harmless.
  frame_outputs_[static_cast<std::size_t>(i)] = nullptr;
}

int recurrent_ac_ftr::save_rnn_result(int first, bool last) {
  step_timing timing(("speechproc::" + std::string(t_.name) + "::save_rnn_result").c_str());
  if (frame_outputs_.empty() || out_count_ <= first) return 0;
  const int parity = (window_ / 2) % 2;
  for (int i = first; i < out_count_ && i < static_cast<int>(frame_outputs_.size()); ++i) {
    if (i < rnn_delay_) {
      free_entry(i);
      continue;
    }
    if (t_.skip_mode && is_skip_frame_) {
      // Window 8 has parity 0 and keeps odd indices, window 6 has parity 1 and keeps even ones.
      // With parity 0 the very last output is kept as well: of 11 outputs, index 10 stays although
      // it is even.
      const bool keep = parity == 0 ? (i % 2 == 1 || (last && i == out_count_ - 1)) : i % 2 == 0;
      if (!keep) {
        free_entry(i);
        continue;
      }
    }
    float* frame = frame_outputs_[static_cast<std::size_t>(i)];
    if (!frame) continue;
    post_process(frame);
    if (!is_use_vec_buf_ && state_score_buf_ && outputs_ > 0) {
      state_score_buf_->write(frame, static_cast<std::uint32_t>(outputs_) * sizeof(float));
      if (t_.free_stored) free_entry(i);
    }
  }
  if (is_use_vec_buf_ && t_.recogniser_feedback) release_frames(last);
  return 0;
}

void recurrent_ac_ftr::release_frames(bool last) {
  const auto& closed = vad_bounds_->segments;
  // Frees the gaps between closed segments but leaves one frame on each side. Segments 10 to 40
  // and 60 to 90 free 0 to 8, then 42 to 58. released_segments_ remembers the gaps already done,
  // so g resumes two frames after the last handled segment.
  std::int64_t g = released_segments_ == 0 ? 0 : static_cast<std::int64_t>(closed[released_segments_ - 1].second) + 2;
  for (std::uint32_t k = released_segments_; k < closed.size(); ++k) {
    // A gap is freed only once all of its frames have been computed; otherwise it waits for a
    // later call.
    if (out_count_ <= closed[k].first - 1) break;
    for (std::int64_t i = g; i <= static_cast<std::int64_t>(closed[k].first) - 2; ++i) free_entry(i);
    g = static_cast<std::int64_t>(closed[k].second) + 2;
    released_segments_ = k + 1;
  }
  if (last && released_segments_ > 0)
    for (std::int64_t i = static_cast<std::int64_t>(closed[released_segments_ - 1].second) + 2;
         i < vad_bounds_->settled_frame; ++i)
      free_entry(i);
  // Looked up until found, because the node may not be there yet; until then nothing is freed on
  // the recogniser's account.
  if (!rec_calc_size_) {
    eva_data_mgr_i* dm = data_mgr();
    DOMElement* item = dm ? dm->current_item() : nullptr;
    if (!item) {
      log_error("speechproc::mlp_ac_ftr::update_worked_data current eval item is NULL!");
      return;
    }
    DOMElement* node = dm->find_by_path("NODE_REC_CALCU_SIZE", item);
    if (!node) return;
    get_slot_data(dm, node, &rec_calc_size_);
    if (!rec_calc_size_) return;
  }
  // released_frames_ only rises: going from 20 to a consumed count of 35 frees 20 to 34, and a
  // lower count later frees nothing.
  for (std::int64_t i = released_frames_; i < *rec_calc_size_; ++i) free_entry(i);
  released_frames_ = std::max(released_frames_, *rec_calc_size_);
}

int recurrent_ac_ftr::clear() {
  // The scorer goes first, before the arrays it was given to write into are freed.
  drop_scorer();
  for (std::size_t i = 0; i < frame_outputs_.size(); ++i) free_entry(static_cast<std::int64_t>(i));
  frame_outputs_.clear();
  if (state_score_buf_) {
    {
      vek::RecursiveMutexLock g(state_score_buf_->mutex());
      state_score_buf_->rewind();
    }
    // The pool's lock is taken without the buffer's: handing a buffer out takes them the other
    // way round (the pool's, then the buffer's to rewind it).
    give_back(state_score_buf_, pools_);
    state_score_buf_ = nullptr;
  }
  sections_.clear();
  for (std::int32_t* cell : cells_) give_back(cell, pools_);
  cells_.clear();
  calc_size_ = skip_flag_ = nullptr;
  rec_calc_size_ = nullptr;
  worked_mfcc_buf_ = worked_ftbk_buf_ = nullptr;
  worked_mfcc_buf_iter_ = worked_ftbk_buf_iter_ = frame_iter_ = nullptr;
  vad_bounds_ = nullptr;
  rnn_res_ = nullptr;
  return 0;
}

}  // namespace speechproc

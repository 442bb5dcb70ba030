/*
 * Normalises the cepstral mean of a whole recording, in one or two passes, after its audio has
 * ended. While audio runs, the front end's callbacks only collect raw frames into the buffers and
 * the normalisers. final_run then ends the front end, writes the first-pass frames and, with
 * mvad_cmn.is_open, runs the detector over them and fills the second-pass buffer, which
 * output_to_tree has already published in place of the first. The passes share cmn_, cmn2_,
 * second_mean_ and the detector, so first_run has to come before the audio and final_run after the
 * last of it.
 */
#include "engine/speech/submodules/mfcc_off_cmn.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/control/ifaces/pcd_if.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/feature_frames.h"
#include "engine/speech/submodules/mvad_setup.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {
constexpr int k_stat = cmn_ns::cmn::k_values;
// A stored frame is three blocks of k_stat values, statics first, and the means here are taken
// over the statics only. With 13 values a frame holds 39, so static 5 of frame 2 is element 83.
constexpr int k_frame = 3 * k_stat;
}  // namespace

// The number is drawn once per object, so all recordings run through one object give their debug
// files the same names.
mfcc_off_cmn::mfcc_off_cmn() : instance_(next_debug_instance()) {}

mfcc_off_cmn::~mfcc_off_cmn() { mfcc_off_cmn::fini(); }

void mfcc_off_cmn::clear_members() {
  mfcc_base::clear_members();
  // The segment bounds belong to the current item and are not freed here; do_mvad_cmn_seg fetches
  // them again through prepare.
  bounds_seg_ = nullptr;
}

int mfcc_off_cmn::init() {
  step_timing timing("speechproc::mfcc_off_cmn::init");
  // The base step goes first because it refuses a missing configuration, which the following line
  // dereferences unchecked.
  if (const int rc = mfcc_base::init()) return rc;
  use_raw_ = submod_data_->cfg->mfcc_off_cmn.mvad_cmn.use_ori_mfc_4_2cmn;
  cmn2_.init();
  second_mean_.fill(0.0f);
  return 0;
}

// Drops just the second mean: first_run empties the normalisers and final_run rewinds the bounds.
int mfcc_off_cmn::reset() {
  second_mean_.fill(0.0f);
  return 0;
}

// Leaves mfcc_off_vc_buf_ alone, so the second-pass frames stay held after a clear; fini or the
// next output_to_tree gives that buffer back.
int mfcc_off_cmn::clear() {
  step_timing timing("speechproc::mfcc_off_cmn::clear");
  mfcc_base::clear();
  second_mean_.fill(0.0f);
  cmn2_.clear();
  bounds_all_.rewind();
  return 0;
}

int mfcc_off_cmn::fini() {
  step_timing timing("speechproc::mfcc_off_cmn::fini");
  clear();
  if (mfcc_off_vc_buf_) {
    mfcc_off_vc_buf_->finish();
    if (heap_mgr* pools = held_pools()) free_custom_type(mfcc_off_vc_buf_, pools);
    mfcc_off_vc_buf_ = nullptr;
  }
  return mfcc_base::fini();
}

int mfcc_off_cmn::load_res() { return load_mvad_models(submod_data_, &vadm_proc_, "mfcc_off_cmn"); }

int mfcc_off_cmn::output_to_tree() {
  if (const int rc = mfcc_base::output_to_tree()) return rc;
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm->current_item();
  DOMElement* node = item ? dm->find_by_path("NODE_WORKED_MFCC", item) : nullptr;
  if (!node && item) node = dm->create_by_path("NODE_WORKED_MFCC", item, 1, 0, 0);
  if (!node) {
    log_error("speechproc::mfcc_off_cmn::output_to_tree::insert_node-->mfcc_worked_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  // Without a second pass the node keeps the first-pass buffer that the base put there.
  if (!submod_data_->cfg->mfcc_off_cmn.mvad_cmn.is_open) return 0;
  heap_mgr* pools = tree_pools();
  // A buffer left from an earlier recording is finished and returned before the pointer is
  // overwritten.
  if (mfcc_off_vc_buf_) {
    mfcc_off_vc_buf_->finish();
    free_custom_type(mfcc_off_vc_buf_, pools);
    mfcc_off_vc_buf_ = nullptr;
  }
  if (alloc_custom_type(pools, &mfcc_off_vc_buf_) != 0 || !mfcc_off_vc_buf_) {
    log_error("speechproc::mfcc_off_cmn::output_to_tree::alloc_custom_type-->mfcc_off_vc_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  // From here on a reader of NODE_WORKED_MFCC gets the second-pass buffer, which stays empty until
  // the final run. The first-pass buffer is still reached through mfcc_cmn_buf_ and its reader.
  set_ptr_content(pools, node, dm, static_cast<feature_buffer<float>*>(mfcc_off_vc_buf_));
  return 0;
}

int mfcc_off_cmn::first_run(int pass) {
  step_timing timing("speechproc::mfcc_off_cmn::first_run");
  // Each recording starts with empty normalisers.
  cmn_.init();
  cmn2_.init();
  if (const int rc = mfcc_base::first_run(pass)) return rc;
  // The base's first_run has just refreshed user_model_. stored_mean_ points into that model and
  // is no copy, so the blends read it in place and the save at the end of final_run writes into
  // it.
  stored_mean_ = user_model_;
  mfcc_proc_->set_mfcc_frame_callback(&mfcc_off_cmn::send_mfcc_frame_cb_off, this);
  mfcc_proc_->set_ftbk_frame_callback(&mfcc_off_cmn::send_ftbk_frame_cb_off, this);
  return 0;
}

int mfcc_off_cmn::send_mfcc_frame_cb_off(mfcc_ns::frame_record* frame, void* pthis) {
  auto* self = static_cast<mfcc_off_cmn*>(pthis);
  // A null self comes back as an error here, so the next line can use it. cmn2_ is filled from one
  // source only: raw statics here with use_raw_, first-pass statics in feed_detector without it.
  if (const int rc = keep_mfcc_frame(self, frame, "speechproc::mfcc_off_cmn::send_mfcc_frame_cb_off")) return rc;
  if (frame && frame->stat && self->use_raw_) self->cmn2_.add_frame(frame->stat);
  return 0;
}

int mfcc_off_cmn::send_ftbk_frame_cb_off(mfcc_ns::frame_record* frame, void* pthis) {
  return keep_ftbk_frame(static_cast<mfcc_off_cmn*>(pthis), frame, "speechproc::mfcc_off_cmn::send_ftbk_frame_cb_off");
}

// size goes in as the capacity, 16 bytes above the data size, and is read again after the copy as
// the byte count. The division drops an odd last byte: 801 bytes give 400 samples. No buffer or a
// failed copy gives an empty vector.
std::vector<std::int16_t> mfcc_off_cmn::worked_samples() const {
  std::vector<std::int16_t> s;
  if (!worked_audio_buf_) return s;
  std::uint32_t size = worked_audio_buf_->data_size() + 16;
  std::vector<char> bytes(size);
  if (!worked_audio_buf_->copy_out(bytes.data(), &size, false, true)) return s;
  s.resize(size / sizeof(std::int16_t));
  std::memcpy(s.data(), bytes.data(), s.size() * sizeof(std::int16_t));
  return s;
}

// c is the weight of the stored mean: with c = 0.25, a stored value of 8 and a fresh one of 4 the
// result is 0.25 * 8 + 0.75 * 4 = 5. A stored mean of nothing but zeros counts as absent, since
// blending it in would only shrink the fresh mean.
bool mfcc_off_cmn::blend(float* mean, float c) const {
  if (!submod_data_->cfg->mfcc_off_cmn.is_cmn_mean_itpl || !stored_mean_) return false;
  bool any = false;
  for (int i = 0; i < k_stat; ++i) any = any || stored_mean_[i] != 0.0f;
  if (!any) return false;
  for (int i = 0; i < k_stat; ++i) mean[i] = c * stored_mean_[i] + (1.0f - c) * mean[i];
  return true;
}

int mfcc_off_cmn::calc_proto_vadet_margine(int n, frame_bounds* out) {
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::int16_t> samples = worked_samples();
  const frame_bounds segs = proto_vadet(proto_frame_energies(samples.data(), samples.size()));
  out->clear();
  // The detector's ends are inclusive while calc_evad_cmn_mean walks half-open bounds, so speech
  // from frame 10 to frame 20 becomes (10, 21).
  for (const auto& [s, e] : segs) out->emplace_back(s, e + 1);
  if (out->empty()) out->emplace_back(0, n - 1);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  log_info("%s %s %.03f msec.", "speechproc::mfcc_off_cmn", "calc_proto_vadet_margine", ms);
  return 0;
}

int mfcc_off_cmn::calc_pexa_vadet_margine(frame_bounds* out) {
  const std::vector<std::int16_t> samples = worked_samples();
  return pexa_vadet_bounds(samples.data(), samples.size(), out);
}

// Averages the statics of the raw frames that the chosen energy detector marks. Bounds are cut to
// the frames present, so (-3, 5) adds frames 0 to 4, and a frame lying in two bounds counts twice.
// Without raw frames the mean is zero. The blend uses this step's own itpl_coef, not that of the
// second pass.
int mfcc_off_cmn::calc_evad_cmn_mean(float* mean) {
  const auto& ev = submod_data_->cfg->mfcc_off_cmn.evad_cmn_mean;
  const std::vector<float> raw = all_frames(mfcc_ori_buf_);
  const int n = static_cast<int>(raw.size() / k_frame);
  frame_bounds bounds;
  const int rc = ev.use_proto_evad ? calc_proto_vadet_margine(n, &bounds) : calc_pexa_vadet_margine(&bounds);
  if (rc) return rc;
  double sum[k_stat] = {};
  int count = 0;
  for (const auto& [b, e] : bounds)
    for (int f = std::max(b, 0); f < e && f < n; ++f) {
      for (int i = 0; i < k_stat; ++i) sum[i] += raw[static_cast<std::size_t>(f) * k_frame + i];
      ++count;
    }
  // No frame inside the bounds: the mean of all frames (nothing to divide by otherwise).
  if (count == 0)
    for (int f = 0; f < n; ++f, ++count)
      for (int i = 0; i < k_stat; ++i) sum[i] += raw[static_cast<std::size_t>(f) * k_frame + i];
  for (int i = 0; i < k_stat; ++i) mean[i] = count ? static_cast<float>(sum[i] / count) : 0.0f;
  blend(mean, ev.itpl_coef);
  return 0;
}

// Widens the span from the first to the last detected speech by the margin and averages every
// frame inside it, pauses between segments included. With 500 frames, a margin of 30 and speech
// from 100 to 299 inclusive, the window is 70 to 330, which is 260 frames.
bool mfcc_off_cmn::calc_quiet_bounded_mean(float* mean) {
  const int margin = submod_data_->cfg->mfcc_off_cmn.quiet_margin.max_frames;
  if (margin <= 0) return false;
  const std::vector<float> raw = all_frames(mfcc_ori_buf_);
  const int n = static_cast<int>(raw.size() / k_frame);
  const std::vector<std::int16_t> samples = worked_samples();
  const frame_bounds segs = proto_vadet(proto_frame_energies(samples.data(), samples.size()));
  if (segs.empty() || n == 0) return false;
  const int begin = std::clamp(segs.front().first - margin, 0, n);
  // The + 1 turns the inclusive end into an exclusive one. begin is already within 0..n, which
  // keeps the lower limit of this clamp from passing the upper one.
  const int end = std::clamp(segs.back().second + 1 + margin, begin, n);
  // A window over the whole recording returns false, so the normaliser's own mean is used; an
  // empty window would divide by zero below.
  if ((begin == 0 && end == n) || begin == end) return false;
  double sum[k_stat] = {};
  for (int f = begin; f < end; ++f)
    for (int i = 0; i < k_stat; ++i) sum[i] += raw[static_cast<std::size_t>(f) * k_frame + i];
  for (int i = 0; i < k_stat; ++i) mean[i] = static_cast<float>(sum[i] / (end - begin));
  log_info("speechproc::mfcc_off_cmn::calc_quiet_bounded_mean frames %d-%d of %d", begin, end, n);
  return true;
}

int mfcc_off_cmn::feed_detector(data_buffer<float>::reader* reader, const char* who, int* fed) {
  *fed = 0;
  reader->set_position(reader->buffer()->read_position());
  // The count is taken once, before the loop; the caller gets the number really fed, which is
  // smaller when fetch stops early.
  const int total = static_cast<int>(reader->frames_available());
  int i = 0;
  for (; i < total; ++i) {
    if (reader->fetch() != 0) break;
    const float* frame = reader->frame();
    if (const int rc = vadm_proc_.input_data(frame)) {
      log_error("speechproc::mfcc_off_cmn::%s %sinput_data failed! - frame[%d]. ERR[0x%x]", who,
                std::strcmp(who, "do_mvad_cmn_all") == 0 ? "mvad " : "vad ", i, static_cast<unsigned>(rc));
      *fed = i;
      return rc;
    }
    if (!use_raw_) cmn2_.add_frame(frame);
    reader->advance();
  }
  *fed = i;
  // The detector's input is ended only after a full feed. A loop cut short by fetch returns 0
  // without finish(), and *fed tells the caller how far it came.
  if (i >= total) {
    if (const int rc = vadm_proc_.finish()) {
      log_error("speechproc::mfcc_off_cmn::%s::end_input --> \"vad end failed!\"", who);
      return rc;
    }
  }
  return 0;
}

// Puts the code on the exception of the item's result node, reusing one that is already there, and
// tells the callback. result_node_ serves only when there is no current item; an item without
// NODE_RESULT just gets the code returned, with no callback.
int mfcc_off_cmn::report_item_exception(int code) {
  eva_data_mgr_i* dm = data_mgr();
  heap_mgr* pools = tree_pools();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_RESULT", item) : result_node_;
  if (!node) return code;
  TException* ex = nullptr;
  if (get_ref_attr(node, &ex) != 0 || !ex) alloc_custom_type(pools, &ex);
  if (!ex) return code;
  scom::ret_code(scom::ec::ex_no_speech);
  ex->set_code(code, false);
  // The code is read back because a reused exception may hold another one than was passed in; the
  // callback and the caller both get the held value.
  const int held = ex->code();
  if (const int rc = set_ref_attr(pools, node, ex))
    log_error("prepare set_ref_attr failed! ERR[0x%x]", static_cast<unsigned>(rc));
  if (auto cb = reinterpret_cast<pcd::step_callback>(submod_data_->callback))
    cb(ex->detail(), held, 0, submod_data_->callback_context);
  return held;
}

// Expects final_run to have pointed the detector at bounds_all_, since the segments are read from
// there. A code from the no-speech exception is returned only after the output frames are written.
int mfcc_off_cmn::do_mvad_cmn_all(data_buffer<float>::reader* reader, bool all_proc_mid) {
  if (!reader) reader = cmn_mfcc_ite_;
  if (!reader) {
    log_error("speechproc::mfcc_off_cmn::do_mvad_cmn_all mfcc_iter is NULL!");
    return 0;
  }
  int fed = 0;
  if (const int rc = feed_detector(reader, "do_mvad_cmn_all", &fed)) return rc;
  const auto& c = submod_data_->cfg->mfcc_off_cmn.mvad_cmn;
  auto& segs = bounds_all_.segments;
  int result = 0;
  if (segs.empty()) {
    if (submod_data_->cfg->sub_module.mvad.no_ret_use_all) segs.emplace_back(0, fed - 1);
    else if (submod_data_->callback) result = report_item_exception(scom::ec::ex_no_speech.code);
  }
  const std::vector<float> first = all_frames(mfcc_cmn_buf_);
  if (segs.empty() || fed == 0) {
    // Nothing to take a mean over: the second pass hands on the first-pass frames unchanged.
    second_mean_.fill(0.0f);
    // The node already publishes this buffer, so without the copy its readers would find no
    // frames.
    append_frames(mfcc_off_vc_buf_, first);
    return result;
  }
  const std::vector<float> raw = use_raw_ ? all_frames(mfcc_ori_buf_) : std::vector<float>();
  float mean[k_stat];
  segments_mean(use_raw_ ? raw : first, segs, all_proc_mid, mean);
  std::copy(mean, mean + k_stat, second_mean_.begin());

  bool blended = false;
  float mixed[k_stat];
  if (submod_data_->cfg->mfcc_off_cmn.is_cmn_mean_itpl && stored_mean_) {
    bool any = false;
    for (int i = 0; i < k_stat; ++i) any = any || stored_mean_[i] != 0.0f;
    if (any) {
      const float cf = c.itpl_coef;
      const float* first_mean = cmn_.computed_mean() ? cmn_.computed_mean() : cmn_.current_mean();
      // The mix is made on the scale of the raw frames. Without use_raw_, mean is what remained
      // after the first mean was taken off, so that one is added back: stored 10, first 12,
      // remainder 3 and cf 0.5 give 0.5 * 10 + 0.5 * 15 = 12.5.
      for (int i = 0; i < k_stat; ++i)
        mixed[i] = cf * stored_mean_[i] + (1.0f - cf) * (use_raw_ ? mean[i] : first_mean[i] + mean[i]);
      blended = true;
    }
  }
  if (blended) {
    // The mixed mean fits raw frames only, so a normaliser of its own is fed from the raw buffer;
    // cmn2_ may hold first-pass statistics.
    cmn_ns::cmn temp;
    temp.init();
    const std::vector<float> raw_frames = use_raw_ ? raw : all_frames(mfcc_ori_buf_);
    for (std::size_t f = 0; f + k_frame <= raw_frames.size(); f += k_frame) temp.add_frame(&raw_frames[f]);
    temp.input = mfcc_ori_buf_;
    temp.output = mfcc_off_vc_buf_;
    temp.fixed_mean = mixed;
    temp.offlineCMN();
  } else {
    cmn2_.input = use_raw_ ? static_cast<feature_buffer<float>*>(mfcc_ori_buf_) : mfcc_cmn_buf_;
    cmn2_.output = mfcc_off_vc_buf_;
    cmn2_.fixed_mean = mean;
    cmn2_.offlineCMN();
    // mean is a local array, so the member must not keep its address.
    cmn2_.fixed_mean = nullptr;
  }
  return result;
}

int mfcc_off_cmn::do_mvad_cmn_seg(data_buffer<float>::reader* reader) {
  if (!reader) {
    log_error("speechproc::mfcc_off_cmn::do_mvad_cmn_seg mfcc_iter is NULL!");
    return 0;
  }
  eva_data_mgr_i* dm = data_mgr();
  vad_ns::vad_endpoint* snr = nullptr;
  if (const int rc = prepare(dm, &bounds_seg_, "NODE_WORKED_VAD_BOUND", tree_pools())) {
    log_error(
        "speechproc::mfcc_off_cmn::do_mvad_cmn_seg::find_form_cur_item_user_type_try_add --> \"set "
        "NODE_WORKED_VAD_BOUND failed!\"");
    return rc;
  }
  if (const int rc = prepare(dm, &snr, "NODE_WORKED_SNR_MVAD", tree_pools())) {
    log_error(
        "speechproc::mfcc_off_cmn::do_mvad_cmn_seg::find_form_cur_item_user_type_try_add --> \"set "
        "NODE_WORKED_SNR_MVAD failed!\"");
    return rc;
  }
  // final_run set the output to bounds_all_; it has to move to the item's bounds before the first
  // frame is fed, or the published bounds would stay empty.
  vadm_proc_.set_output(bounds_seg_);
  int fed = 0;
  if (const int rc = feed_detector(reader, "do_mvad_cmn_seg", &fed)) return rc;
  const auto& cfg = *submod_data_->cfg;
  auto& segs = bounds_seg_->segments;
  // Unlike the all mode, this one drops the exception's code and goes on to the SNR bounds and the
  // output frames.
  if (segs.empty()) {
    if (cfg.sub_module.mvad.no_ret_use_all) segs.emplace_back(0, fed - 1);
    else if (submod_data_->callback) report_item_exception(scom::ec::ex_no_speech.code);
  }
  if (cfg.mfcc_off_cmn.save_mfcc) save_vad_result(*bounds_seg_, "vad_result.txt");
  // Moving the output first keeps the second decision out of the speech bounds, which segs still
  // refers to and the normalisation below needs. redecide gets new parameters but no frames; it
  // works on what the detector was already fed.
  vadm_proc_.set_output(snr);
  const vad_ns::vad_param snr_params = vad_block(cfg.mfcc_off_cmn.mvad_cmn.vad_snr);
  if (const int rc = vadm_proc_.redecide(&snr_params)) {
    log_error("speechproc::mfcc_off_cmn::do_mvad_cmn_seg::get_snr_vad --> \"get snr vad failed!\"");
    return rc;
  }
  // Per segment: its own mean off the source frames up to the middle of the following pause. The
  // source is the raw frames with use_ori_mfc_4_2cmn, else the first-pass frames.
  const std::vector<float> source = all_frames(use_raw_ ? mfcc_ori_buf_ : mfcc_cmn_buf_);
  const float coef = cfg.mfcc_off_cmn.mvad_cmn.itpl_coef;
  append_frames(mfcc_off_vc_buf_, segment_normalise(source, segs, [&](float* mean) { blend(mean, coef); }));
  return 0;
}

bool mfcc_off_cmn::save_vad_result(const vad_ns::vad_endpoint& bounds, const char* name) {
  return write_bounds_file(debug_file_path(instance_, name), bounds);
}

void mfcc_off_cmn::dump_debug_files() {
  if (mfcc_ori_buf_) mfcc_ori_buf_->save_binary(debug_file_path(instance_, "pre_cmn.mfc").c_str(), true, true);
  if (mfcc_cmn_buf_) mfcc_cmn_buf_->save_binary(debug_file_path(instance_, "offline_cmn.mfc").c_str(), true, true);
  if (mfcc_off_vc_buf_)
    mfcc_off_vc_buf_->save_binary(debug_file_path(instance_, "offline_vad_cmn.mfc").c_str(), true, true);
  if (ftbk_ori_buf_) ftbk_ori_buf_->save_binary(debug_file_path(instance_, "ftbk_pre_cmn.mfc").c_str(), true, true);
}

int mfcc_off_cmn::final_run(int pass) {
  step_timing timing("speechproc::mfcc_off_cmn::final_run");
  // Ending the front end pushes its last frames through the callbacks, so the raw buffer and cmn_
  // are complete before any mean is taken.
  if (const int rc = mfcc_base::final_run(pass)) return rc;
  const auto& oc = submod_data_->cfg->mfcc_off_cmn;
  float evad[k_stat] = {};
  if (oc.evad_cmn_mean.is_using) {
    if (const int rc = calc_evad_cmn_mean(evad)) return rc;
  }
  float bounded[k_stat] = {};
  const bool bound = !oc.evad_cmn_mean.is_using && calc_quiet_bounded_mean(bounded);
  cmn_.input = mfcc_ori_buf_;
  // Both arrays are locals, hence the reset to null after offlineCMN. A null here leaves the
  // normaliser to the statistics it gathered frame by frame.
  cmn_.fixed_mean = oc.evad_cmn_mean.is_using ? evad : bound ? bounded : nullptr;
  // The test hook: the normalised frames pass through the configured affine map on their way
  // to the decoding (off in every shipped unit).
  const float scale = oc.frame_affine.scale, offset = oc.frame_affine.offset;
  // The comparison is exact, so 1 and 0 write straight to the first-pass buffer. Any other pair
  // maps every value of a frame, not just the statics: scale 2 and offset 1 turn 0.5 into 2.
  const bool moved = scale != 1.0f || offset != 0.0f;
  feature_buffer<float> unmoved;
  if (moved) unmoved.set_dims(13, 3, std::max(frames_computed(), 1));
  cmn_.output = moved ? &unmoved : mfcc_cmn_buf_;
  cmn_.offlineCMN();
  cmn_.fixed_mean = nullptr;
  if (moved) {
    std::vector<float> frames = all_frames(&unmoved);
    for (float& v : frames) v = scale * v + offset;
    append_frames(mfcc_cmn_buf_, frames);
    // unmoved dies with this function, so the normaliser is pointed back at the buffer that stays.
    cmn_.output = mfcc_cmn_buf_;
  }

  if (oc.mvad_cmn.is_open) {
    const vad_ns::vad_param p = vad_block(oc.mvad_cmn.vad);
    if (const int rc = vadm_proc_.init(&p)) {
      log_error("speechproc::mfcc_off_cmn::final_run vadm_proc_ init failed! ERR[0x%x]", static_cast<unsigned>(rc));
      return rc;
    }
    // bounds_all_ outlives a recording; segments left from the previous one would otherwise count
    // as speech in this one.
    bounds_all_.rewind();
    vadm_proc_.set_output(&bounds_all_);
    if (oc.mvad_cmn.is_seg_proc) {
      if (const int rc = do_mvad_cmn_seg(cmn_mfcc_ite_)) {
        log_error("speechproc::mfcc_off_cmn::final_run --> \"do_mvad_cmn_seg failed!\"");
        return rc;
      }
    } else if (const int rc = do_mvad_cmn_all(cmn_mfcc_ite_, oc.mvad_cmn.all_proc_mid)) {
      log_error("speechproc::mfcc_off_cmn::final_run --> \"do_mvad_cmn_all failed!\"");
      return rc;
    }
  }
  // This has to follow both passes: their blends read stored_mean_, and an earlier write would mix
  // the new mean with itself.
  if (oc.is_save_cmn_mean && stored_mean_) std::copy(second_mean_.begin(), second_mean_.end(), stored_mean_);
  if (oc.save_mfcc) dump_debug_files();
  return 0;
}

}  // namespace speechproc

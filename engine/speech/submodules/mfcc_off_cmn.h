#pragma once
// The offline MFCC sub-module ("mfcc_off_cmn"): on top of the MFCC base it normalises the cepstral
// mean of the whole recording at the final run.
//   First pass (always): one mean off every raw frame into NODE_WORKED_MFCC; the mean is that of
//     all frames or, with mfcc_off_cmn\evad_cmn_mean\is_using, that of the frames an energy VAD
//     marks as speech (optionally blended with the user model's stored mean). With
//     mfcc_off_cmn\quiet_margin\max_frames the mean of all frames leaves out the quiet more than
//     that many frames before the first and after the last speech the built-in energy detector
//     finds, so that a recorder left running after the answer does not pull the mean towards the
//     room's noise; a recording whose margins are within it (or without speech found) keeps the
//     mean of all its frames, computed as before.
//   Second pass (mvad_cmn\is_open): the model VAD runs over the first-pass frames; the mean of the
//     speech it finds is taken off again, over all speech at once (all mode) or per segment
//     (is_seg_proc, which also publishes NODE_WORKED_VAD_BOUND and the SNR bounds in
//     NODE_WORKED_SNR_MVAD). Its output buffer replaces the content of NODE_WORKED_MFCC.
// A recording in which the model VAD finds no speech is one segment with the key no_ret_use_all of
// sub_module\mvad; otherwise the item gets exception 28673 "无语音,或音量太小" through the callback
// (all mode then fails the final run with the item's code; segment mode goes on with the frames
// unchanged). Without any segment the all mode's output is the first-pass frames unchanged.
//
// Debug files (save_mfcc) go to the engine's log folder, prefixed with the instance's number.
#include <array>
#include <string>
#include <vector>

#include "engine/data/vad_endpoint.h"
#include "engine/speech/featbuf/cmn.h"
#include "engine/speech/frontend/model_vad.h"
#include "engine/speech/submodules/energy_vad.h"
#include "engine/speech/submodules/mfcc_base.h"

struct speechproc_vad_set;

namespace speechproc {

class mfcc_off_cmn : public mfcc_base {
 public:
  mfcc_off_cmn();
  ~mfcc_off_cmn() override;

  int init() override;
  int fini() override;
  int reset() override;
  int first_run(int pass) override;
  int final_run(int pass) override;
  int clear() override;
  int output_to_tree() override;
  void clear_members() override;
  // The model VAD's resource (sub_module\res\mvad_hmm in package res\package): 0; 1294
  // "资源不存在" when missing; the detector's code when it refuses the models.
  int load_res() override;

  // The front end's frame callbacks (owner: the sub-module).
  static int send_mfcc_frame_cb_off(mfcc_ns::frame_record* frame, void* pthis);
  static int send_ftbk_frame_cb_off(mfcc_ns::frame_record* frame, void* pthis);

  // Own steps, public for the tests.
  int calc_evad_cmn_mean(float* mean);
  // The mean of the frames within the quiet margin of the speech: true when it left any frame
  // out (mean set), false when the mean of all frames stands (margin off, no speech found, or
  // margins within it).
  bool calc_quiet_bounded_mean(float* mean);
  int calc_proto_vadet_margine(int n, frame_bounds* out);
  int calc_pexa_vadet_margine(frame_bounds* out);
  int do_mvad_cmn_all(data_buffer<float>::reader* reader, bool all_proc_mid);
  int do_mvad_cmn_seg(data_buffer<float>::reader* reader);
  int report_item_exception(int code);
  bool save_vad_result(const vad_ns::vad_endpoint& bounds, const char* name);

  vad_ns::vad& detector() { return vadm_proc_; }
  mfcc_buffer* second_pass() const { return mfcc_off_vc_buf_; }
  const float* second_mean() const { return second_mean_.data(); }
  const vad_ns::vad_endpoint& all_bounds() const { return bounds_all_; }
  int instance() const { return instance_; }

 private:
  // The worked audio's samples from the buffer start.
  std::vector<std::int16_t> worked_samples() const;
  // Feeds every frame of reader to the detector (statics also to the second normaliser when the
  // use-raw flag is clear) and ends its input when all were fed; the frames fed in *fed.
  int feed_detector(data_buffer<float>::reader* reader, const char* who, int* fed);
  // Blends mean with the stored mean (c of the stored mean) when blending is on and the user model
  // holds a stored mean with a non-zero value: true when it did.
  bool blend(float* mean, float c) const;
  void dump_debug_files();

  cmn_ns::cmn cmn2_;
  vad_ns::vad vadm_proc_;
  mfcc_buffer* mfcc_off_vc_buf_ = nullptr;
  bool use_raw_ = false;
  std::array<float, 13> second_mean_{};
  vad_ns::vad_endpoint bounds_all_;
  vad_ns::vad_endpoint* bounds_seg_ = nullptr;
  int instance_ = 0;
};

}  // namespace speechproc

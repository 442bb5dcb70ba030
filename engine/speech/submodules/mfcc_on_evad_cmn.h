#pragma once
// The online MFCC sub-module with the voxgate detector ("mfcc_on_evad_cmn"): on top of the MFCC
// base it computes the frames while the audio arrives and normalises them online into
// NODE_WORKED_MFCC with a mean over speech only. The worked audio goes to the detector
// (vad_ns::iv_vadet) in 10 ms frames straight from the audio ring (a frame that wraps is copied;
// the newest frame waits for the next call unless the run is final); each speech segment the
// detector closes enters the bounds (NODE_WORKED_VAD_BOUND) once. Frames before any speech get
// the initial mean (once 50 are due); after delay_time frames of speech the running mean of the
// speech frames becomes the normaliser's fixed mean, and every later frame is written with the
// mean of the moment (one frame per step, so the output may trail the frames computed).
//
// Published for the sub-modules after it: the sum and the frame count of the first mean
// (NODE_VADM_CMN_MEAN, 13 floats; NODE_VADM_FRAME_CNT, the frames actually summed, with its
// integer attribute NODE_EVAD_MEAN_END_MARGIN, the last frame summed) and the trailing silence
// ATTR_CUR_SIL_LEN on the item, an int updated in place at every run.
//
// Debug files (save_mfcc) go to the engine's log folder as "<instance>_<name>". One evaluation
// thread at a time.
#include <memory>

#include "engine/data/vad_endpoint.h"
#include "engine/speech/frontend/iv_vadet.h"
#include "engine/speech/submodules/mfcc_base.h"
#include "engine/speech/submodules/online_cmn_pass.h"
#include "engine/speech/submodules/published_cells.h"

namespace vad_ns {
class voxgate_iv_lib;
}

namespace speechproc {

class mfcc_on_evad_cmn : public mfcc_base {
 public:
  // Detectors over the process's binding, or over lib (tests).
  explicit mfcc_on_evad_cmn(vad_ns::voxgate_iv_lib* lib = nullptr);
  ~mfcc_on_evad_cmn() override;

  // The base init (its code returned), delay_time, a new detector: 0, or 0x80000000 "FAIL".
  int init() override;
  int fini() override;
  // The base first run, the reader "forvad_et", the frame callbacks and the detector's init with
  // the library's own configuration: 0 or the failing step's code (517 without the reader).
  int first_run(int pass) override;
  int run(int pass) override;
  int final_run(int pass) override;
  int clear() override;
  // The base's nodes, then NODE_WORKED_VAD_BOUND, NODE_VADM_CMN_MEAN, NODE_VADM_FRAME_CNT and
  // ATTR_CUR_SIL_LEN (the last one's code).
  int output_to_tree() override;

  static int send_mfcc_frame_cb_evad_on(mfcc_ns::frame_record* frame, void* pthis);
  static int send_ftbk_frame_cb_evad_on(mfcc_ns::frame_record* frame, void* pthis);

  // Own steps, public for the tests.
  int calc_vadet_margine(data_buffer<short>::reader* reader, vad_ns::vad_endpoint* bounds, bool final);
  int do_evad_online_cmn(int delay_time, bool final);

  vad_ns::iv_vadet_i* detector() const { return iv_vadet_obj_.get(); }
  const vad_ns::vad_endpoint* bounds() const { return bounds_; }
  int frames_normalised() const { return pass_.counter; }
  // Frames the first-pass normaliser has normalised (the counter may run ahead of it).
  int frames_written() const { return cmn_.frames_normalised(); }
  int frames_summed() const { return mean_.summed; }
  bool established() const { return mean_.established; }
  const float* running_mean() const { return mean_.mean; }
  const float* published_sum() const { return cells_.sum; }
  std::int32_t published_count() const { return *cells_.count; }
  std::int32_t current_silence() const { return *cells_.silence; }
  int instance() const { return instance_; }

 private:
  // Adds raw frame k to the sum (false when the raw buffer does not hold it).
  bool add_raw(int k);
  // The first mean is formed: published, the margin attribute set to last, the fixed mean on.
  int establish(int last);
  void dump_debug_files();

  vad_ns::voxgate_iv_lib* lib_;
  std::unique_ptr<vad_ns::iv_vadet_i> iv_vadet_obj_;
  data_buffer<short>::reader* audio_ite_for_vad_et_ = nullptr;
  vad_ns::vad_endpoint* bounds_ = nullptr;
  heap_mgr* bounds_pools_ = nullptr;
  int bounds_consumed_ = 0;
  int silence_ref_ = 0;
  int last_begin_ = -1;
  cmn_pass<13> pass_;
  speech_mean<13> mean_;
  frame_cursor raw_;
  data_buffer<float>::reader* raw_sum_ite_ = nullptr;
  published_cells cells_;
  std::int32_t delay_time_ = 0;
  int instance_ = 0;
};

}  // namespace speechproc

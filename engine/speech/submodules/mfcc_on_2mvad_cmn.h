#pragma once
// The online second pass with the model VAD ("mfcc_on_2mvad_cmn"): behind an MFCC sub-module
// that publishes raw MFCC (NODE_ORI_MFCC), first-pass frames (NODE_WORKED_MFCC) and raw filter
// banks (NODE_ORI_FTBK), such as "mfcc_on_evad_cmn", it computes no features itself:
//   - the model VAD runs over the first-pass frames as they arrive; its bounds go to
//     NODE_WORKED_VAD_BOUND;
//   - the raw MFCC are normalised a second time, online, with a running mean over the speech the
//     model VAD finds (the initial mean until a first stretch of speech is there; that first
//     mean takes at most its first 50 frames, or starts from the energy-VAD sum the first pass
//     published when that sum ends fewer than 50 frames past them), into a buffer of its own that
//     replaces the first pass's as NODE_WORKED_MFCC;
//   - the 40-channel filter banks the same way (cmn_ns::ftbk_cmn, no energy-VAD sum) into a
//     buffer of its own that becomes NODE_WORKED_FTBK.
// Each frame is written with the mean of the moment; the final run flushes both.
//
// Debug files (save_mfcc) go to the engine's log folder as "<instance>_<name>". One evaluation
// thread at a time.
#include <cstdint>

#include "engine/data/vad_endpoint.h"
#include "engine/speech/featbuf/ftbk_cmn.h"
#include "engine/speech/frontend/model_vad.h"
#include "engine/speech/submodules/mfcc_base.h"
#include "engine/speech/submodules/online_cmn_pass.h"

namespace speechproc {

class mfcc_on_2mvad_cmn : public mfcc_base {
 public:
  mfcc_on_2mvad_cmn();
  ~mfcc_on_2mvad_cmn() override;

  // The model VAD's parameters of section mfcc_on_2mvad_cmn, both normalisers: 0 or the VAD's
  // code.
  int init() override;
  int fini() override;
  // update_worked_data, load_res, output_to_tree, the normalisers' buffers, the VAD's start and
  // the initial means: 0 or the failing step's code.
  int first_run(int pass) override;
  int run(int pass) override;
  int final_run(int pass) override;
  int clear() override;
  // Fresh output buffers on the existing NODE_WORKED_MFCC and NODE_WORKED_FTBK, a bounds list on
  // NODE_WORKED_VAD_BOUND: 0, 513 "申请内存", or the attach's code.
  int output_to_tree() override;
  // The current item's raw MFCC, first-pass frames and raw filter banks (and the energy-VAD sum
  // when published): 0; -1 without a current item; 0x80000000 "FAIL" when one of the three is
  // missing.
  int update_worked_data() override;
  // The model VAD's resource: 0; 1294 "资源不存在"; the detector's code.
  int load_res() override;
  // The frame calculation: new frames to the normalisers and the VAD, then both passes.
  int frame_calc() override;

  // Own steps, public for the tests.
  void do_mvad_online_cmn();
  void do_mvad_online_ftbk_cmn();

  vad_ns::vad& detector() { return vadm_proc_; }
  const vad_ns::vad_endpoint* bounds() const { return bounds_; }
  int frames_fed() const { return frame_count_; }
  int mfcc_normalised() const { return mfcc_.pass.counter; }
  int ftbk_normalised() const { return ftbk_.pass.counter; }
  bool mfcc_established() const { return mfcc_.mean.established; }
  const float* mfcc_running_mean() const { return mfcc_.mean.mean; }
  const speech_mean<13>& mfcc_mean() const { return mfcc_.mean; }
  const speech_mean<40>& ftbk_mean() const { return ftbk_.mean; }
  mfcc_buffer* second_mfcc() const { return mfcc_2mvad_cmn_buf_; }
  ftbk_buffer* second_ftbk() const { return ftbk_2mvad_cmn_buf_; }
  int instance() const { return instance_; }

 private:
  // The state of one normalisation pass (MFCC or filter banks).
  template <int N>
  struct pass_state {
    cmn_pass<N> pass;
    speech_mean<N> mean;
    frame_cursor raw;
    data_buffer<float>::reader* sum_reader = nullptr;
    int consumed = 0;
    int fed = 0;  // raw frames handed to the normaliser
  };
  template <int N, class Norm>
  void do_pass(pass_state<N>& st, Norm& norm, bool with_evad_sum);
  template <int N>
  void add_raw(pass_state<N>& st, int k);
  // Whether the energy-VAD sum may start the first mean that ends at c1.
  bool take_evad_sum(int c1) const;
  void dump_debug_files();

  vad_ns::vad vadm_proc_;
  vad_ns::vad_endpoint* bounds_ = nullptr;
  heap_mgr* out_pools_ = nullptr;
  mfcc_buffer* mfcc_2mvad_cmn_buf_ = nullptr;
  ftbk_buffer* ftbk_2mvad_cmn_buf_ = nullptr;
  cmn_ns::cmn mfcc_cmn_;
  cmn_ns::ftbk_cmn ftbk_cmn_;
  pass_state<13> mfcc_;
  pass_state<40> ftbk_;
  // Borrowed from the sub-module that produced them.
  feature_buffer<float>* ori_mfcc_ = nullptr;
  data_buffer<float>::reader* ori_mfcc_reader_ = nullptr;
  feature_buffer<float>* first_pass_ = nullptr;
  data_buffer<float>::reader* first_pass_reader_ = nullptr;
  feature_buffer<float>* ori_ftbk_buf_ = nullptr;
  data_buffer<float>::reader* ori_ftbk_reader_ = nullptr;
  const float* evad_sum_ = nullptr;
  const std::int32_t* evad_count_ = nullptr;
  int instance_ = 0;
};

}  // namespace speechproc

#pragma once
// The recurrent acoustic-scores sub-module ("online_seqnet_ac_ftr"): feeds the current item's
// worked filter-bank frames (NODE_WORKED_FTBK, reader "for_rnn"; NODE_WORKED_MFCC must be there
// too) one by one to the online block-RNN scorer over seqnet while the audio still arrives, and
// publishes the scores for the decoder: NODE_DNN_STATESCORE (a feature buffer of D floats a kept
// frame, or with is_use_vec_buf the list of per-frame arrays of P floats indexed by output frame,
// null where a frame was dropped), NODE_DNN_CALCU_SIZE (output frames computed) and
// NODE_SKIP_FLAG (1 - ((W div 2) mod 2)). D is the network's outputs, W its window, P = D raised
// to the next multiple of 8 strictly above it.
//
// The frame loop holds one frame back until more arrives or the final run, and does not run
// past what the voice-activity detector settled (NODE_WORKED_VAD_BOUND: the last closed or open
// segment's end, with a margin of 30 frames against the frames not yet settled). The network's
// delay (strategy rnn_delay) pads the end of the input with copies of the last frame and drops as
// many first output frames. Kept frames are post-processed per output section (softmax lists):
// an optional weighted log-softmax, then the section's prior, lift, scale, silence and filler
// rules. In the list form, the arrays of silence gaps (but one frame beside each segment) and of
// frames the recogniser consumed (NODE_REC_CALCU_SIZE) are freed as soon as they are known.
//
// Resource: sub_module\res\rnn_res of package res\package (an online "rnn_res"). A resource
// whose fea_dim is not the filter bank's frame width fails first_run with 23. save_rnn writes the
// score buffer as text to "<instance>_rnn_result.mfc" in the engine's log folder at the final
// run (not in the list form). One evaluation thread at a time.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/data/vad_endpoint.h"
#include "engine/speech/scorers/dbn_param.h"
#include "engine/speech/scorers/rnn_online.h"
#include "engine/speech/submodules/dnn_buffers.h"
#include "engine/speech/submodules/sub_module_base.h"

namespace sres {
class dbn_res_i;
}

namespace speechproc {

class online_seqnet_ac_ftr : public sub_module_base {
 public:
  online_seqnet_ac_ftr();
  ~online_seqnet_ac_ftr() override;

  int init() override;
  int fini() override { return clear(); }
  int first_run(int) override;
  int run(int) override;
  int final_run(int) override;
  int clear() override;
  int output_to_tree() override;
  int update_worked_data() override;

  int get_pri_param();
  int load_res();

  // Tests read these.
  const std::vector<mlp_ns::dbn_param>& sections() const { return sections_; }
  const std::vector<float*>& frame_outputs() const { return frame_outputs_; }
  std::int32_t calc_size() const { return calc_size_ ? *calc_size_ : -1; }
  std::int32_t skip_flag() const { return skip_flag_ ? *skip_flag_ : -1; }
  int frames_fed() const { return scorer_ ? scorer_->frames_pushed() : 0; }
  int instance() const { return instance_; }

 private:
  int rnn_proc_mfcc(bool final);
  int save_rnn_result(int first, bool last);
  void post_process(float* frame);
  void release_frames(bool last);
  void free_entry(std::int64_t i);
  // A new zeroed frame array appended to the list; null when memory runs out.
  float* new_array();

  std::unique_ptr<rnn_online_ns::rnn_online> scorer_;
  feature_buffer<float>* worked_mfcc_buf_ = nullptr;
  data_buffer<float>::reader* worked_mfcc_buf_iter_ = nullptr;
  feature_buffer<float>* worked_ftbk_buf_ = nullptr;
  data_buffer<float>::reader* worked_ftbk_buf_iter_ = nullptr;
  data_buffer<float>::reader* frame_iter_ = nullptr;
  score_buffer* state_score_buf_ = nullptr;
  sres::dbn_res_i* rnn_res_ = nullptr;
  std::vector<mlp_ns::dbn_param> sections_;
  std::int32_t next_frame_ = 0;
  int out_count_ = 0;
  int rnn_delay_ = 0;
  std::vector<float*> frame_outputs_;
  vad_ns::vad_endpoint* vad_bounds_ = nullptr;
  std::uint32_t seg_index_ = 0;
  std::int32_t last_seg_end_ = 0;
  std::int32_t seg_start_ = 0;
  static constexpr std::int32_t k_margin = 30;
  bool do_softmax_ = false, is_use_vec_buf_ = false, is_last_ = false, is_skip_frame_ = false, save_rnn_ = false;
  std::int32_t* calc_size_ = nullptr;
  std::int32_t* skip_flag_ = nullptr;
  std::int32_t* rec_calc_size_ = nullptr;
  std::uint32_t released_segments_ = 0;
  std::int32_t released_frames_ = 0;
  int outputs_ = 0, padded_ = 0, window_ = 0;
  heap_mgr* pools_ = nullptr;
  std::vector<std::int32_t*> cells_;
  int instance_ = 0;
};

}  // namespace speechproc

#pragma once
// The recurrent acoustic-scores sub-module over the outside GPU block-RNN library
// ("seqnet_gpu_ac_ftr"; recurrent_ac_ftr.h for the frame loop and what it publishes): frames
// from NODE_WORKED_FTBK fed to dfseqnet_ns::dfseqnet on the GPU of strategy gpu_id (-1: the
// processor). The scorer hands out the frame arrays, pointers into its output blocks, which the
// sub-module keeps in gpu_scorer_blocks_ and frees at clear (each once). NODE_SKIP_FLAG
// (1 - ((W div 2) mod 2)) as the third cell; is_skip_frame drops no frame: every frame from the
// delay on is kept. The save_rnn dump has 3992 values a line; messages are the online
// sub-module's.
//
// Resource: sub_module\res\rnn_res of package res\package (kind 32) for the dimensions; the
// network itself is the model manager's ("seqnet_res_gpu_fb" of package "en").
#include <memory>
#include <vector>

#include "engine/speech/scorers/dfseqnet.h"
#include "engine/speech/submodules/recurrent_ac_ftr.h"

namespace speechproc {

class seqnet_gpu_ac_ftr : public recurrent_ac_ftr {
 public:
  seqnet_gpu_ac_ftr();
  ~seqnet_gpu_ac_ftr() override;
  int frames_fed() const override { return scorer_ ? scorer_->frames() : 0; }
  const std::vector<float*>& gpu_scorer_blocks() const { return gpu_scorer_blocks_; }

 protected:
  keys read_keys() const override;
  bool make_scorer() override;
  bool has_scorer() const override { return scorer_ != nullptr; }
  void drop_scorer() override;
  int scorer_load(sres::dbn_res_i* res) override { return scorer_->load_res(res, gpu_id_); }
  int scorer_start() override { return scorer_->start(); }
  int scorer_frame(const float* frame, float*, int reset, bool last) override {
    return scorer_->process_frame(frame, &frame_outputs_, &gpu_scorer_blocks_, &out_count_, reset, last);
  }

 private:
  std::unique_ptr<dfseqnet_ns::dfseqnet> scorer_;
  std::vector<float*> gpu_scorer_blocks_;
  int gpu_id_ = 0;
};

}  // namespace speechproc

#pragma once
// The recurrent acoustic-scores sub-module ("online_seqnet_ac_ftr") over the online block-RNN
// scorer over seqnet (recurrent_ac_ftr.h for the frame loop and what it publishes): frames from
// NODE_WORKED_FTBK, NODE_SKIP_FLAG (1 - ((W div 2) mod 2)) as the third cell, skip mode (odd
// frames kept, and the newest at the final run, when (W div 2) is even, else even frames). In the
// list form, the arrays of silence gaps (but one frame beside each segment) and of frames the
// recogniser consumed (NODE_REC_CALCU_SIZE) are freed as soon as they are known.
//
// Resource: sub_module\res\rnn_res of package res\package (an online "rnn_res", kind 31).
#include <memory>

#include "engine/speech/scorers/rnn_online.h"
#include "engine/speech/submodules/recurrent_ac_ftr.h"

namespace speechproc {

class online_seqnet_ac_ftr : public recurrent_ac_ftr {
 public:
  online_seqnet_ac_ftr();
  ~online_seqnet_ac_ftr() override;
  int frames_fed() const override { return scorer_ ? scorer_->frames_pushed() : 0; }

 protected:
  keys read_keys() const override;
  bool make_scorer() override;
  bool has_scorer() const override { return scorer_ != nullptr; }
  void drop_scorer() override;
  int scorer_load(sres::dbn_res_i* res) override { return scorer_->load_res(res); }
  int scorer_start() override { return scorer_->start(); }
  int scorer_frame(const float* frame, float* out, int reset, bool last) override {
    return scorer_->process_frame(frame, out, &out_count_, reset, last);
  }

 private:
  std::unique_ptr<rnn_online_ns::rnn_online> scorer_;
};

}  // namespace speechproc

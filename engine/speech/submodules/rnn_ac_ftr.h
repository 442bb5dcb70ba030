#pragma once
// The recurrent acoustic-scores sub-module over the outside block-RNN library rnn ("rnn_ac_ftr";
// recurrent_ac_ftr.h for the frame loop and what it publishes): frames from NODE_ORI_FTBK, fed
// to rnn_ns::rnn window by window with the loop's reset flag; NODE_RNN_DELAY (the network's delay,
// strategy rnn_delay) as the third cell. Every frame from the delay on is kept; without
// is_use_vec_buf each kept frame's array is freed as soon as its scores are in the buffer. The
// save_rnn dump has 39 values a line.
//
// Resource: sub_module\res\rnn_res of package res\package (a GPU-form "rnn_res", kind 32: its
// weight blob is what the library is given).
#include <memory>

#include "engine/speech/scorers/rnn.h"
#include "engine/speech/submodules/recurrent_ac_ftr.h"

namespace speechproc {

class rnn_ac_ftr : public recurrent_ac_ftr {
 public:
  rnn_ac_ftr();
  ~rnn_ac_ftr() override;
  int frames_fed() const override { return scorer_ ? scorer_->delivered() : 0; }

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
  std::unique_ptr<rnn_ns::rnn> scorer_;
};

}  // namespace speechproc

#pragma once
// The model voice-activity detector: decides speech and pause frame by frame from 39-value
// feature frames (MFCC with deltas and accelerations, one per 10 ms). Each frame is scored as the
// log-likelihood ratio of the "speech" and "nonspeech" mixtures of an HMM-set resource (the
// output distribution of each model's first emitting state); a four-state decision with a
// threshold, minimum lengths and margins turns the kept scores into speech segments, written as
// frame pairs into a caller's vad_endpoint together with its four progress values.
//
// Use: load_models once per resource, set_output, init with the run's parameters, input_data per
// frame, finish; redecide may then decide the kept scores again with other parameters (point the
// detector at another, empty list first). One detector, one thread.
#include <cstdint>
#include <vector>

#include "engine/data/vad_endpoint.h"
#include "engine/framework/if_base.h"

namespace sres {
class hmm_res_i;
struct hmm_mix;
}  // namespace sres

namespace vad_ns {

// The decision parameters, in the order the callers fill them; the seventh value is always 0.
struct vad_param {
  float threshold = 0.0f;            // a frame is speech when its score is at least this
  std::int32_t min_speech_length = 10;
  std::int32_t max_speech_needcombine = 700;
  std::int32_t margine_length = 25;  // frames added before and after a segment
  std::int32_t min_pause = 20;
  std::int32_t max_pause = 70;
  std::int32_t reserved = 0;
};

class vad_i {
 public:
  virtual ~vad_i() = default;
  virtual int init(const vad_param* param) = 0;
  virtual int reset() = 0;
  virtual int set_param(int code, int value) = 0;
  virtual int get_param(int code, int* out) = 0;
  virtual int start() = 0;
  virtual int input_data(const float* frame) = 0;
  virtual int finish() = 0;
  virtual int fini() = 0;
  virtual int load_models(sres::hmm_res_i* res) = 0;
  virtual void set_output(vad_endpoint* out) = 0;
  virtual void set_pair(int a, int b) = 0;
};

class vad : public vad_i, public sr::if_base {
 public:
  static constexpr int k_dims = 39;

  vad() = default;
  ~vad() override = default;

  // -1 for a null record; else takes the parameters and starts a new recording (scores emptied).
  int init(const vad_param* param) override;
  int reset() override { return 0; }
  // Codes 0-5 in the record's order; code 0 takes value / 100. 6 "无效参数" for other codes.
  int set_param(int code, int value) override;
  int get_param(int code, int* out) override;
  int start() override { return 0; }
  // Scores the frame and decides every undecided frame. 0x80000000 (with a line) before
  // load_models succeeded or for a null frame.
  int input_data(const float* frame) override;
  // Ends the input and writes the last segment. 0x80000000 before load_models succeeded.
  int finish() override;
  int fini() override { return 0; }
  // Takes "speech" and "nonspeech" of the resource: 0; 0x80000000 "FAIL" when either is missing,
  // has no emitting state or mixture, or the set's vectors hold fewer than 39 values.
  int load_models(sres::hmm_res_i* res) override;
  void set_output(vad_endpoint* out) override { out_ = out; }
  void set_pair(int a, int b) override {
    pair_[0] = a;
    pair_[1] = b;
  }
  // Decides every kept score again with these parameters: 0; 1945 without kept scores;
  // 0x80000000 before load_models succeeded; -1 for a null record.
  int redecide(const vad_param* param);

  // The score of one frame under the loaded models (no state changes).
  float score_frame(const float* frame) const;
  const std::vector<float>& scores() const { return scores_; }
  const vad_param& param() const { return param_; }
  bool models_loaded() const { return speech_ != nullptr && nonspeech_ != nullptr; }

  static float log_add(float a, float b);

 private:
  struct mixture {
    std::vector<const sres::hmm_mix*> comps;
  };
  static bool take_mixture(sres::hmm_res_i* res, const char* name, mixture* out);
  static float gmm_log_likelihood(const mixture& m, const float* x);

  void reset_decision();
  bool decide_frame(int a, float s);
  void step(int a);
  void run_pending();
  void end_of_input(int n);
  void append(int begin, int end);

  enum state_t { speech = 0, silence = 1, speech_cand = 2, pause_cand = 3 };

  vad_param param_;
  double threshold_ = 0.0;
  std::vector<float> scores_;
  int state_ = silence;
  int cand_begin_ = 0, pause_begin_ = 0, seg_begin_ = -1;
  int prev_begin_ = -1, prev_end_ = -1;
  bool prev_closed_ = false;
  int split_frame_ = -1;
  bool unwritten_ = false;
  int next_ = 0;
  bool ended_ = false;
  int settled_ = 0;
  vad_endpoint* out_ = nullptr;
  sres::hmm_res_i* res_ = nullptr;
  mixture speech_mix_, nonspeech_mix_;
  const void* speech_ = nullptr;
  const void* nonspeech_ = nullptr;
  int pair_[2] = {0, 0};
};

}  // namespace vad_ns

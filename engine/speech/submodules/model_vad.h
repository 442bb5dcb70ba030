#pragma once
// The model-based voice-activity sub-module ("model_vad"): feeds the current item's worked MFCC
// frames (NODE_WORKED_MFCC, reader "for_vad") to the model VAD as they arrive and publishes the
// speech segments as frame pairs in NODE_WORKED_VAD_BOUND. With the optional key
// model_vad\snr_pass (off unless it says true) a second decision over the same frame scores, with
// the "_snr" parameters, publishes NODE_WORKED_SNR_MVAD. A pass without any segment publishes the
// whole item [0, n - 1] when sub_module\mvad\no_ret_use_all is on. With model_vad\save_mvad the
// lists go to "vad_result.txt" and "vad_snr_result.txt" in the engine's log folder, prefixed with
// the instance's number.
//
// A frame whose input fails stops the run at that frame; the next run starts again there.
#include <cstdint>

#include "engine/data/feature_buffer.h"
#include "engine/data/vad_endpoint.h"
#include "engine/speech/frontend/model_vad.h"
#include "engine/speech/submodules/sub_module_base.h"

namespace speechproc {

class model_vad : public sub_module_base {
 public:
  model_vad();
  ~model_vad() override;

  int init() override;
  int first_run(int) override;
  int run(int) override { return frame_calc(); }
  int final_run(int) override;
  int clear() override;
  int output_to_tree() override;
  int update_worked_data() override;
  // The HMM set sub_module\res\mvad_hmm of package res\package to the engine: 0; 1294 when
  // missing; the engine's code when it refuses the models.
  int load_res();
  int frame_calc();

  vad_ns::vad& engine() { return mvad_proc_; }
  const vad_ns::vad_param& first_block() const { return first_; }
  const vad_ns::vad_param& second_block() const { return second_; }
  std::int32_t frames_fed() const { return frames_fed_; }
  vad_ns::vad_endpoint* bounds() const { return mvad_endpoint_; }
  vad_ns::vad_endpoint* snr_bounds() const { return vad_snr_endpoint_ptr_; }
  bool snr_pass() const { return snr_pass_; }
  int instance() const { return instance_; }

 private:
  feature_buffer<float>* worked_mfcc_buf_ = nullptr;
  data_buffer<float>::reader* worked_mfcc_buf_iter_ = nullptr;
  vad_ns::vad mvad_proc_;
  vad_ns::vad_param first_;
  vad_ns::vad_param second_;
  vad_ns::vad_endpoint* mvad_endpoint_ = nullptr;
  vad_ns::vad_endpoint* vad_snr_endpoint_ptr_ = nullptr;
  std::int32_t frames_fed_ = 0;
  bool snr_pass_ = false;
  int instance_ = 0;
};

}  // namespace speechproc

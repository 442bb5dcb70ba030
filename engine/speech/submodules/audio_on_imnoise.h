#pragma once
// Online noise imposition ("audio_on_imnoise"): while the audio arrives it first decides the
// noise gain, then mixes white noise into the worked audio in 200 ms chunks (at most 100 a run)
// and publishes the result as the item's NODE_WORKED_WAV. With
// audio_on_imnoise\strategy\need_calc_noise_rate the gain puts the noise 40 dB below the speech
// level the voxgate detector measures on the first seconds of speech (from speech begin s, the
// first chunk past s + 800 frames, or once 600 frames of speech came out; without speech,
// noise_calc_stop_time frames; never later than the final run), measured against
// sub_module\res\white_noise_avg_energy; without speech or without the key the noise gets the RMS
// amplitude default_noise_rate. A sum at or beyond the 16-bit range keeps the input sample.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/data/data_buffer.h"
#include "engine/speech/submodules/imnoise_mix.h"
#include "engine/speech/submodules/sub_module_base.h"

class heap_mgr;
namespace vad_ns {
class iv_vadet_i;
class voxgate_iv_lib;
}  // namespace vad_ns

namespace speechproc {

class audio_on_imnoise : public sub_module_base {
 public:
  // lib: the voxgate binding (null: the process's).
  explicit audio_on_imnoise(vad_ns::voxgate_iv_lib* lib = nullptr);
  ~audio_on_imnoise() override;

  // The detector and the 640000-byte work buffer: 0, or 513 "申请内存".
  int init() override;
  int fini() override { return clear(); }
  int reset() override;
  int first_run(int) override;
  int run(int) override;
  int final_run(int) override;
  int clear() override;
  int output_to_tree() override;

  bool rate_decided() const { return rate_decided_; }
  float noise_rate() const { return noise_rate_; }
  float default_noise_rate() const { return default_noise_rate_; }
  std::int32_t elapsed_frames() const { return elapsed_frames_; }
  std::int32_t noise_pos() const { return noise_.pos; }
  audio_buffer* output() const { return out_.buffer; }
  // The detector (tests give their own through the binding).
  vad_ns::iv_vadet_i* detector() const { return vad_.get(); }

 private:
  int decide_noise_rate(bool final);
  int mix_chunks(bool final);
  void mix_into(const std::int16_t* in, std::size_t samples, std::size_t at);
  bool make_parts();

  vad_ns::voxgate_iv_lib* lib_;
  white_noise noise_;
  data_buffer<short>::reader* imnoise_audio_ite_ = nullptr;
  data_buffer<short>::reader* noise_rate_audio_ite_ = nullptr;
  std::unique_ptr<vad_ns::iv_vadet_i> vad_;
  std::vector<std::int16_t> work_buf_;
  noisy_output out_;  // the published noisy audio
  double noise_level_db_ = 0.0;
  float noise_rate_ = 0.0f;
  float default_noise_rate_ = 0.0f;
  bool rate_decided_ = false;
  bool need_calc_ = false;
  bool speech_begun_ = false;
  std::int32_t speech_begin_frame_ = 0;
  std::int32_t elapsed_frames_ = 0;
  int instance_ = 0;
};

}  // namespace speechproc

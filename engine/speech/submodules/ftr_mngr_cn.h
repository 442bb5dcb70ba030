#pragma once
// The feature manager ("ftr_mngr_cn"): computes the current item's MFCC frames (NODE_ORI_MFCC) and
// their mean-normalised form (NODE_WORKED_MFCC), online while the audio arrives
// (ftr_mngr_cn\cmn\online_cmn: the initial mean weighs as 50 frames against the first
// delay_time frames) or offline at the final run. With ADDNOISE of section mfcc it adds the white
// noise divided by 470.1701 to every sample and, with ftr_mngr_cn\strategy\need_calc_noise_rate,
// holds every frame back until the energy VAD hears speech, then computes them from the first
// frame on, read again from the audio by their index. One evaluation thread at a time.
#include <cstdint>
#include <memory>

#include "engine/data/data_buffer.h"
#include "engine/speech/featbuf/cmn.h"
#include "engine/speech/frontend/mfcc.h"
#include "engine/speech/frontend/vadet.h"
#include "engine/speech/submodules/sub_module_base.h"

class mfcc_buffer;
class heap_mgr;

namespace speechproc {

class ftr_mngr_cn : public sub_module_base {
 public:
  static constexpr float k_noise_scale = 470.1701f;

  ftr_mngr_cn() = default;
  ~ftr_mngr_cn() override;

  // 0, 23 "无效配置" for an initial mean the manager does not know, the front end's code, or
  // 0x80000000 "FAIL" when the energy VAD cannot be made.
  int init() override;
  int fini() override;
  int run(int) override;
  int first_run(int) override;
  int final_run(int) override;
  int clear() override;
  int output_to_tree() override;

  static int send_mfcc_frame_cb(mfcc_ns::frame_record* frame, void* pthis);

  float noise_scale() const { return noise_scale_; }
  bool adds_noise() const { return add_noise_; }
  std::int32_t frames_taken() const { return frame_count_; }
  mfcc_ns::mfcc* frontend() const { return mfcc_proc_.get(); }

 private:
  int frame_loop(bool final);
  int noise_loop();

  mfcc_cfg cfg_;
  std::unique_ptr<mfcc_ns::mfcc> mfcc_proc_;
  std::int32_t frame_count_ = 0;
  data_buffer<short>::reader* audio_ite_for_mfcc_ = nullptr;
  mfcc_buffer* mfcc_ori_buf_ = nullptr;
  mfcc_buffer* mfcc_buf_ = nullptr;
  data_buffer<float>::reader* ori_ite_ = nullptr;
  data_buffer<float>::reader* buf_ite_ = nullptr;
  cmn_ns::cmn cmn_;
  std::unique_ptr<vad_ns::vadet> vad_et_obj_;
  bool add_noise_ = false;
  const float* initial_mean_ = nullptr;
  bool need_calc_noise_rate_ = false;
  bool replayed_ = false;
  float noise_scale_ = 0.0f;
  bool online_cmn_ = true;
  std::int32_t delay_time_ = 0;
  bool speech_begun_ = false;
  std::int32_t speech_begin_frame_ = 0;
  heap_mgr* pools_ = nullptr;
};

}  // namespace speechproc

#pragma once
// The MFCC front end: takes 16-bit frames of N samples (400 at 16 kHz, one every 160 samples),
// conditions them (noise or zero-sample replacement, mean removal, pre-emphasis, Hamming
// window), computes them with the signal processor and pushes the results through two parameter
// buffers that add deltas and accelerations:
//   MFCC frames: NUMCEPS cepstra, C0, their deltas, their accelerations (39 values by default);
//   filter-bank frames: the first FTBKNUMCEPS + 1 log mel energies of the second bank, their
//   deltas and accelerations (120 values with 40 channels).
// Finished frames reach the two callbacks, in push order, synchronously inside input_data and
// end_input.
//
// Use: init(cfg) once, then per recording start_input, input_data per frame, end_input; fini
// before deleting. Results: 0 "OK" or an engine code with its text.
#include <cstdint>

#include "audio/format/audio_format.h"
#include "engine/framework/if_base.h"
#include "engine/speech/frontend/mfcc_cfg.h"
#include "engine/speech/frontend/param_buffer.h"
#include "engine/speech/frontend/signal_process.h"

namespace sres {
class binary_data_res_i;
}

namespace mfcc_ns {

// Finds the white-noise samples ("white_noise" of package "zh-cn") for ADDNOISE; null when none.
using noise_finder = sres::binary_data_res_i* (*)(const char* package, const char* name);

class mfcc_i : public sr::if_base {
 public:
  virtual int init(const mfcc_cfg* cfg) = 0;
  virtual int fini() = 0;
  virtual int set_param(int code, int value) = 0;
  virtual int get_param(int code, int* out) = 0;
  virtual int set_mfcc_frame_callback(mfcc_frame_callback cb, void* owner) = 0;
  virtual int set_ftbk_frame_callback(mfcc_frame_callback cb, void* owner) = 0;
  virtual int start_input() = 0;
  virtual int input_data(const std::int16_t* samples, float noise_scale) = 0;
  virtual int end_input() = 0;
  virtual int reset() = 0;
};

class mfcc : public mfcc_i {
 public:
  mfcc();
  ~mfcc() override;

  // Copies the record and builds every table. 0, or: 6 "无效参数" (a delta or acceleration window
  // below 1, FTBKNUMCEPS + 1 above FTBKNUMCHANS, a window under 2 samples), 1294 "资源不存在"
  // (ADDNOISE without white noise of at least 2 samples), 517/513 from the tables.
  int init(const mfcc_cfg* cfg) override;
  int fini() override;
  // Parameter codes 0-17 and 19-23 (see the code table in mfcc.cpp); 6 "无效参数" for any other
  // code and, after init, for values the tables or rings cannot hold (nothing changes).
  int set_param(int code, int value) override;
  int get_param(int code, int* out) override;
  int set_mfcc_frame_callback(mfcc_frame_callback cb, void* owner) override;
  int set_ftbk_frame_callback(mfcc_frame_callback cb, void* owner) override;
  int start_input() override;
  // One frame of N samples; noise_scale -1.0 adds no noise. 17 "没有初始化" before init.
  int input_data(const std::int16_t* samples, float noise_scale) override;
  int end_input() override;
  int reset() override;

  // Where ADDNOISE finds its samples.
  void set_noise_finder(noise_finder finder) { finder_ = finder; }
  int frame_samples() const { return n_; }
  const mfcc_cfg& cfg() const { return cfg_; }
  const CSignalProcess& signal() const { return sp_; }
  std::uint32_t noise_position() const { return noise_pos_; }

 private:
  void free_frame_tables();

  std::int32_t val23_ = 1;
  mfcc_cfg cfg_;
  param_buffer mfcc_buf_;
  param_buffer ftbk_buf_;
  CSignalProcess sp_;
  float* frame_ = nullptr;
  std::uint32_t noise_pos_ = 0;
  sres::binary_data_res_i* noise_ = nullptr;
  std::int32_t rate_ = audio::kSpeechRate;
  std::int32_t bits_ = audio::kSpeechBits;
  std::int32_t n_ = 400;
  float k_ = 0.97f;
  double* hamming_ = nullptr;
  noise_finder finder_ = nullptr;
  int frame_alloc_ = 0;
};

}  // namespace mfcc_ns

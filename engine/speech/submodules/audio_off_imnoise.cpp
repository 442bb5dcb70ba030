/*
 * Mixes white noise into a complete recording in one go at the final run. first_run takes a reader
 * on the worked audio, binds the noise, publishes an empty output buffer and sets a fallback gain.
 * final_run then measures the speech level, replaces the gain if enough speech was found, and
 * writes the noisy samples to the output. The reader serves only as the way back to the input
 * buffer, because the published output takes that buffer's place in the tree.
 */
#include "engine/speech/submodules/audio_off_imnoise.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/data_res.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/mfcc_base.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"
#include "platform/base/mutex.h"

namespace speechproc {

audio_off_imnoise::audio_off_imnoise() : instance_(next_debug_instance()) {}

// The qualified name fixes which clear runs, as a virtual call from a destructor would not reach a
// derived class anyway.
audio_off_imnoise::~audio_off_imnoise() { audio_off_imnoise::clear(); }

int audio_off_imnoise::init() {
  step_timing timing("speechproc::audio_off_imnoise::init");
  noise_level_db_ = 0.0;
  noise_rate_ = 0.0f;
  noise_ = white_noise{};
  imnoise_audio_ite_ = nullptr;
  out_ = noisy_output{};
  return 0;
}

int audio_off_imnoise::first_run(int) {
  step_timing timing("speechproc::audio_off_imnoise::first_run");
  if (const int rc = update_worked_data()) {
    log_error("speechproc::audio_off_imnoise::first_run update_worked_data failed!");
    return rc;
  }
  // This has to come before output_to_tree: afterwards the worked audio node names this step's own
  // output, and a reader taken then would find no recording.
  imnoise_audio_ite_ = worked_audio_buf_ ? worked_audio_buf_->reader_by_kind(0, "addnoise") : nullptr;
  if (!imnoise_audio_ite_) {
    log_error("get_iter-->imnoise_audio_ite_ is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  const cfghelper_speechproc* cfg = submod_data_ ? submod_data_->cfg : nullptr;
  sres::binary_data_res_i* res =
      cfg ? pexa::find_binary_data_res(cfg->res.package.c_str(), cfg->sub_module.res.white_noise.c_str()) : nullptr;
  if (!res) {
    log_error("speechproc::audio_off_imnoise::load_res Cannot find res white_noise");
    return scom::ret_code(scom::ec::res_not_exist);
  }
  noise_.bind(res);
  if (const int rc = output_to_tree()) return rc;
  noise_level_db_ = white_noise_level(noise_);
  // A noise of no whole frame has no level: refused rather than passing the audio unchanged.
  if (!std::isfinite(noise_level_db_)) {
    log_error("speechproc::audio_off_imnoise::load_res white_noise holds %d samples, under one frame", noise_.count);
    return scom::ret_code(scom::ec::res_not_exist);
  }
  // cfg needs no check here, since res can be non-null only when cfg was.
  noise_rate_ = default_gain(cfg->audio_off_imnoise.strategy.default_noise_rate, noise_level_db_);
  return 0;
}

std::vector<std::int16_t> audio_off_imnoise::recording() const {
  // The buffer behind the reader: NODE_WORKED_WAV holds the output by now.
  std::vector<std::int16_t> s;
  data_buffer<short>* source = imnoise_audio_ite_ ? imnoise_audio_ite_->buffer() : nullptr;
  if (!source) return s;
  // The lock is held through the copy so that size and contents belong together; callers then work
  // on their own samples without it.
  vek::RecursiveMutexLock g(source->mutex());
  // An odd last byte is dropped: 7 bytes held give 3 samples.
  const std::uint32_t bytes = source->data_size() / 2 * 2;
  s.resize(bytes / 2);
  if (bytes) std::memcpy(s.data(), source->buffer_begin(), bytes);
  return s;
}

// Replaces the gain only when speech_level returns a level of zero or more. A negative result
// means too little speech, and noise_rate_ then keeps the default set by first_run, which is why
// first_run must have succeeded before.
int audio_off_imnoise::calc_noise_rate_proto() {
  const std::vector<std::int16_t> s = recording();
  const auto& strategy = submod_data_->cfg->audio_off_imnoise.strategy;
  const double level = speech_level(s.data(), s.size(), strategy.pre_speech_frame);
  if (level >= 0.0) {
    // Decibels to an amplitude factor: speech at 60, noise at 30 and a target of 40 give (60 - 30
    // - 40) / 20 = -0.5, a gain of about 0.32.
    noise_rate_ = static_cast<float>(std::pow(10.0, (level - noise_level_db_ - strategy.target_noise) / 20.0));
  } else {
    log_warning("speechproc::audio_off_imnoise::calc_noise_rate_proto speech frame is less than %f",
                strategy.pre_speech_frame / 100.0);
  }
  return 0;
}

// Takes a fresh copy of the recording, so the low-pass filter changes neither the input buffer nor
// the level already measured by calc_noise_rate_proto.
int audio_off_imnoise::process_cur_wav() {
  step_timing timing("speechproc::audio_off_imnoise::process_cur_wav");
  std::vector<std::int16_t> s = recording();
  if (submod_data_->cfg->audio_off_imnoise.preprocessing.do_low_filter) low_filter(s.data(), s.size());
  std::vector<std::int16_t> out(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = mix_offline(s[i], noise_rate_, &noise_);
  // write counts bytes, two for each sample. An empty recording writes nothing and still succeeds.
  if (!out.empty() && out_.buffer) return out_.buffer->write(out.data(), static_cast<std::uint32_t>(out.size() * 2));
  return 0;
}

int audio_off_imnoise::final_run(int) {
  step_timing timing("speechproc::audio_off_imnoise::final_run");
  // The two helpers below use the configuration without checking it, so this test has to stay
  // ahead of them.
  if (!imnoise_audio_ite_ || !submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::fail);
  if (const int rc = calc_noise_rate_proto()) return rc;
  if (const int rc = process_cur_wav()) return rc;
  if (submod_data_->cfg->audio_off_imnoise.save_audio && out_.buffer) {
    out_.buffer->save_binary(debug_file_path(instance_, "imnoise.wav").c_str(), false, true);
  }
  return 0;
}

int audio_off_imnoise::output_to_tree() {
  return out_.publish(data_mgr(), "speechproc::audio_off_imnoise::output_to_tree::alloc_custom_type-->adn_audio_buf_ is NULL!");
}

// Reached from fini and again from the destructor, so give_back has to bear being called twice.
int audio_off_imnoise::clear() {
  out_.give_back();
  return 0;
}

}  // namespace speechproc

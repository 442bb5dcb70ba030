/*
 * Mixes white noise into audio while it arrives, once a gain has been settled. Two readers walk
 * the same input buffer independently: one feeds the speech detector until decide_noise_rate fixes
 * the gain, the other feeds mix_chunks. Until rate_decided_ is set, run mixes nothing, and the
 * audio waiting at the mixing reader is caught up on later, so the output still starts at the
 * beginning of the input. final_run mixes whatever is left, including a last piece shorter than a
 * chunk. After clear the detector and work buffer are gone, and first_run or reset makes them
 * again.
 */
#include "engine/speech/submodules/audio_on_imnoise.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "audio/format/audio_format.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/data_res.h"
#include "engine/speech/bindings/voxgate_iv_lib.h"
#include "engine/speech/frontend/iv_vadet.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/mfcc_base.h"
#include "engine/speech/submodules/reader_tail.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {
// 6400 bytes are 3200 samples of 16 bits; at 200 ms a chunk is 20 frames of 10 ms, the step by
// which elapsed_frames_ grows.
constexpr std::uint32_t k_chunk_bytes = 6400;  // 200 ms
constexpr std::size_t k_chunk_samples = k_chunk_bytes / 2;
// Room for 320000 samples, exactly 100 chunks of 3200. k_run_chunks and the flush test in
// mix_chunks both depend on this being a whole number of chunks.
constexpr std::size_t k_work_samples = 640000 / 2;
constexpr std::size_t k_run_chunks = 100;
}  // namespace

audio_on_imnoise::audio_on_imnoise(vad_ns::voxgate_iv_lib* lib) : lib_(lib), instance_(next_debug_instance()) {}

audio_on_imnoise::~audio_on_imnoise() { audio_on_imnoise::clear(); }

// Makes the detector and the work buffer, turning a failed allocation of either into false instead
// of an exception. Without a binding given to the constructor the detector uses the shared
// instance.
bool audio_on_imnoise::make_parts() {
  vad_.reset(new (std::nothrow) vad_ns::iv_vadet(lib_ ? lib_ : &vad_ns::voxgate_iv_lib::instance()));
  try {
    work_buf_.assign(k_work_samples, 0);
  } catch (const std::bad_alloc&) {
    work_buf_.clear();
    return false;
  }
  return vad_ != nullptr;
}

int audio_on_imnoise::init() {
  step_timing timing("speechproc::audio_on_imnoise::init");
  return make_parts() ? 0 : scom::ret_code(scom::ec::alloc_failed);
}

int audio_on_imnoise::reset() {
  step_timing timing("speechproc::audio_on_imnoise::reset");
  noise_level_db_ = 0.0;
  noise_rate_ = default_noise_rate_ = 0.0f;
  noise_ = white_noise{};
  imnoise_audio_ite_ = noise_rate_audio_ite_ = nullptr;
  out_ = noisy_output{};  // forgotten, not given back
  rate_decided_ = need_calc_ = speech_begun_ = false;
  speech_begin_frame_ = elapsed_frames_ = 0;
  // After clear the detector and the work buffer are made again.
  return make_parts() ? 0 : scom::ret_code(scom::ec::alloc_failed);
}

int audio_on_imnoise::first_run(int) {
  step_timing timing("speechproc::audio_on_imnoise::first_run");
  if (const int rc = update_worked_data()) {
    log_error("speechproc::audio_on_imnoise::first_run update_worked_data failed!");
    return rc;
  }
  imnoise_audio_ite_ = worked_audio_buf_ ? worked_audio_buf_->open_reader(k_chunk_bytes, k_chunk_bytes, "addnoise") : nullptr;
  if (!imnoise_audio_ite_) {
    log_error("get_iter-->imnoise_audio_ite_ is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  // A second reader with its own position lets the detector run ahead without using up audio that
  // still has to be mixed.
  noise_rate_audio_ite_ = worked_audio_buf_->open_reader(k_chunk_bytes, k_chunk_bytes, "noise_rate");
  if (!noise_rate_audio_ite_) {
    log_error("get_iter-->noise_rate_audio_ite_ is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  const cfghelper_speechproc* cfg = submod_data_ ? submod_data_->cfg : nullptr;
  sres::binary_data_res_i* res =
      cfg ? pexa::find_binary_data_res(cfg->res.package.c_str(), cfg->sub_module.res.white_noise.c_str()) : nullptr;
  if (!res) {
    log_error("speechproc::audio_on_imnoise::load_res Cannot find res white_noise");
    return scom::ret_code(scom::ec::res_not_exist);
  }
  noise_.bind(res);
  if (const int rc = output_to_tree()) return rc;
  // An earlier clear leaves vad_ null and work_buf_ empty, so a first_run without a new init
  // rebuilds them here.
  if ((!vad_ || work_buf_.empty()) && !make_parts()) return scom::ret_code(scom::ec::alloc_failed);
  if (const int rc = vad_->init(nullptr)) {
    log_error("audio_on_imnoise::first_run vad init failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  noise_level_db_ = white_noise_level(noise_);
  if (!std::isfinite(noise_level_db_)) {
    log_error("speechproc::audio_on_imnoise::load_res white_noise holds %d samples, under one frame", noise_.count);
    return scom::ret_code(scom::ec::res_not_exist);
  }
  default_noise_rate_ = default_gain(cfg->audio_on_imnoise.strategy.default_noise_rate, noise_level_db_);
  need_calc_ = cfg->audio_on_imnoise.strategy.need_calc_noise_rate;
  // With a fixed gain the decision counts as made at once: run mixes from its first call and never
  // feeds the detector.
  if (!need_calc_) {
    rate_decided_ = true;
    noise_rate_ = default_noise_rate_;
  }
  return 0;
}

// Feeds whole chunks to the detector until a stopping condition holds, then sets noise_rate_ and
// rate_decided_. A return of 0 does not mean the gain is settled: when the held audio runs out
// first, the state stays in the members and the next call goes on from there, so callers must look
// at rate_decided_.
int audio_on_imnoise::decide_noise_rate(bool final) {
  const auto& strategy = submod_data_->cfg->audio_on_imnoise.strategy;
  const float stop = static_cast<float>(strategy.noise_calc_stop_time);
  const float ignore = strategy.noise_beg_ignore_time > 0.0f ? strategy.noise_beg_ignore_time : 0.0f;
  const int result = 0;
  while (true) {
    if (rate_decided_ || noise_rate_audio_ite_->held_bytes() < k_chunk_bytes || noise_rate_audio_ite_->fetch() != 0)
      return result;
    if (const int rc = vad_->process(noise_rate_audio_ite_->frame(), k_chunk_bytes, final)) return rc;
    // A negative begin means no speech yet. The first begin found is latched, so the limit below
    // stays counted from the same frame.
    if (!speech_begun_ && vad_->first_speech_begin() >= 0) {
      speech_begin_frame_ = vad_->first_speech_begin();
      speech_begun_ = true;
    }
    bool done = vad_->speech_frames() >= 600;
    // elapsed_frames_ does not yet include the chunk just processed. With speech beginning at
    // frame 130 the limit is 930; counting in steps of 20, it is first exceeded at 940, while the
    // 48th chunk is handled.
    if (!done) done = speech_begun_ ? elapsed_frames_ > speech_begin_frame_ + 800 : stop <= elapsed_frames_;
    if (done || final) break;
    noise_rate_audio_ite_->advance();
    elapsed_frames_ += 20;
  }
  if (speech_begun_) {
    // The time to ignore is cut to whole seconds before becoming bytes, so 1.9 skips one second of
    // audio.
    const auto skip =
        static_cast<std::uint32_t>(static_cast<int>(ignore)) * static_cast<std::uint32_t>(audio::kSpeechByteRate);
    const double level = vad_->speech_energy(false, skip, true);
    // The noise level comes from the configured average here, not from noise_level_db_, which
    // serves only the default gain. Speech at 70 against an average of 50 gives (70 - 50 - 40) /
    // 20 = -1, a gain of 0.1.
    noise_rate_ = static_cast<float>(std::pow(10.0, (level - submod_data_->cfg->sub_module.res.white_noise_avg_energy - 40.0) / 20.0));
  } else {
    noise_rate_ = default_noise_rate_;
    speech_begun_ = true;
  }
  rate_decided_ = true;
  return result;
}

// at is a sample index into work_buf_, and samples that would fall past its end are not mixed.
// noise_ is shared by all calls, so pieces must be mixed in playing order.
void audio_on_imnoise::mix_into(const std::int16_t* in, std::size_t samples, std::size_t at) {
  for (std::size_t i = 0; i < samples && at + i < work_buf_.size(); ++i) work_buf_[at + i] = mix_online(in[i], noise_rate_, &noise_);
}

// Mixes from the mixing reader into work_buf_ and appends the result to the output. A normal run
// takes a limited number of whole chunks; the final one empties the reader.
int audio_on_imnoise::mix_chunks(bool final) {
  if (!imnoise_audio_ite_ || !out_.buffer || work_buf_.empty()) return 0;
  auto append = [&](std::size_t samples) {
    if (samples) out_.buffer->write(work_buf_.data(), static_cast<std::uint32_t>(samples * 2));
  };
  std::fill(work_buf_.begin(), work_buf_.end(), 0);
  if (!final) {
    // The cap keeps one run within the work buffer. With 700000 bytes held there are 109 whole
    // chunks: 100 are mixed now and 9 wait for the next run.
    const std::size_t n = std::min<std::size_t>(imnoise_audio_ite_->held_bytes() / k_chunk_bytes, k_run_chunks);
    std::size_t k = 0;
    for (; k < n; ++k) {
      if (imnoise_audio_ite_->fetch() != 0) break;
      mix_into(imnoise_audio_ite_->frame(), k_chunk_samples, k * k_chunk_samples);
      imnoise_audio_ite_->advance();
    }
    // k counts the chunks really mixed, so a failed fetch does not append the zeros behind them.
    append(k * k_chunk_samples);
    return 0;
  }
  std::size_t fill = 0;
  while (imnoise_audio_ite_->held_bytes() >= k_chunk_bytes && imnoise_audio_ite_->fetch() == 0) {
    mix_into(imnoise_audio_ite_->frame(), k_chunk_samples, fill);
    fill += k_chunk_samples;
    // Testing for equality is enough because fill grows by whole chunks and the buffer holds
    // exactly 100 of them.
    if (fill == k_work_samples) {
      append(fill);
      std::fill(work_buf_.begin(), work_buf_.end(), 0);
      fill = 0;
    }
    imnoise_audio_ite_->advance();
  }
  append(fill);
  std::fill(work_buf_.begin(), work_buf_.end(), 0);
  // What remains is too short for the chunk reader and is taken out directly. An odd last byte is
  // dropped: 1001 bytes give 500 samples.
  const std::vector<char> rest = held_from_position(imnoise_audio_ite_);
  const std::size_t samples = rest.size() / 2;
  if (samples) {
    mix_into(reinterpret_cast<const std::int16_t*>(rest.data()), samples, 0);
    append(samples);
  }
  return 0;
}

int audio_on_imnoise::run(int) {
  step_timing timing("speechproc::audio_on_imnoise::run");
  if (!rate_decided_) {
    if (!vad_ || !noise_rate_audio_ite_) return scom::ret_code(scom::ec::fail);
    if (const int rc = decide_noise_rate(false)) return rc;
    // Still undecided is not an error; the chunks stay with the mixing reader until the gain is
    // known.
    if (!rate_decided_) return 0;
  }
  return mix_chunks(false);
}

int audio_on_imnoise::final_run(int) {
  step_timing timing("speechproc::audio_on_imnoise::final_run");
  if (!rate_decided_) {
    if (!vad_ || !noise_rate_audio_ite_) return scom::ret_code(scom::ec::fail);
    if (const int rc = decide_noise_rate(true)) return rc;
  }
  mix_chunks(true);
  if (submod_data_->cfg->audio_on_imnoise.save_audio && out_.buffer) {
    out_.buffer->save_binary(debug_file_path(instance_, "imnoise.wav").c_str(), false, true);
  }
  return 0;
}

int audio_on_imnoise::output_to_tree() {
  return out_.publish(data_mgr(), "speechproc::audio_on_imnoise::output_to_tree::alloc_custom_type-->adn_audio_buf_ is NULL!");
}

int audio_on_imnoise::clear() {
  // Closed through the buffer they read (NODE_WORKED_WAV holds the output by now).
  if (imnoise_audio_ite_ && noise_rate_audio_ite_ && imnoise_audio_ite_->buffer()) {
    // The buffer is looked up once beforehand, because close_reader is given the address of the
    // reader pointer and the second close still needs the buffer.
    data_buffer<short>* source = imnoise_audio_ite_->buffer();
    source->close_reader(&imnoise_audio_ite_);
    source->close_reader(&noise_rate_audio_ite_);
  }
  imnoise_audio_ite_ = noise_rate_audio_ite_ = nullptr;
  out_.give_back();
  vad_.reset();
  work_buf_.clear();
  // clear alone would keep the 640000 bytes reserved; the emptied vector also tells first_run to
  // make the parts again.
  work_buf_.shrink_to_fit();
  return 0;
}

}  // namespace speechproc

/*
 * Conditions each audio frame in place in one work buffer, has the signal processor compute
 * cepstra and filter-bank energies from it, and pushes these into two parameter buffers that
 * deliver to the callbacks. init checks the settings, sizes the frame and builds the tables, and
 * input_data refuses to run without them. Parameters live partly in cfg_ and partly in the
 * processor and the buffers, so set_param and get_param route each code to the part that holds it.
 */
#include "engine/speech/frontend/mfcc.h"

#include <cmath>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/data_res.h"
#include "engine/speech/frontend/aligned.h"

namespace mfcc_ns {

namespace {

// The f suffix rounds the constant to float before it is widened, so the window table depends on
// that rounded value; a full double constant would change the coefficients slightly.
constexpr double k_two_pi = static_cast<double>(6.28318530717958647692f);

// The cast truncates toward zero and does not round: 0.97f is slightly above 0.97 as a double and
// so gives 97.
int hundredfold(double v) { return static_cast<int>(v * 100.0); }
float hundredth(int v) { return static_cast<float>(v) / 100.0f; }

int ok() { return scom::ret_code(scom::ec::ok); }
int invalid() { return scom::ret_code(scom::ec::invalid_arg); }

}  // namespace

mfcc::mfcc() = default;

// The owner calls fini first; the signal processor frees its own tables.
mfcc::~mfcc() { free_frame_tables(); }

void mfcc::free_frame_tables() {
  aligned_free(frame_);
  aligned_free(hamming_);
  frame_alloc_ = 0;
}

int mfcc::init(const mfcc_cfg* cfg) {
  if (!cfg) return scom::ret_code(scom::ec::null_pointer);
  cfg_ = *cfg;
  k_ = cfg_.PREEMCOEF;
  // Windows below 1 would divide by zero; a filter-bank frame wider than its bank would read
  // past the bank's table.
  if (cfg_.DELTAWINDOW < 1 || cfg_.ACCELERATEWINDOW < 1 || cfg_.FTBKDELTAWINDOW < 1 ||
      cfg_.FTBKACCELERATEWINDOW < 1 || cfg_.FTBKNUMCEPS < 0 || cfg_.NUMCEPS < 0 ||
      cfg_.FTBKNUMCEPS + 1 > cfg_.FTBKNUMCHANS) {
    log_error("mfcc::init invalid windows (%d, %d, %d, %d) or filter-bank width %d of %d channels",
              cfg_.DELTAWINDOW, cfg_.ACCELERATEWINDOW, cfg_.FTBKDELTAWINDOW, cfg_.FTBKACCELERATEWINDOW,
              cfg_.FTBKNUMCEPS + 1, cfg_.FTBKNUMCHANS);
    return invalid();
  }
  const std::uint32_t ws = cfg_.WINDOWSIZE > 0.0f ? static_cast<std::uint32_t>(cfg_.WINDOWSIZE) : 0u;
  // Integer steps: 16000 / 1000 = 16, times 250000 = 4000000, over 10000 = 400 samples. The first
  // division drops the remainder of the rate, so 11025 Hz counts as 11 per millisecond and gives
  // 275.
  n_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(rate_) / 1000u * ws / 10000u);
  // The Hamming formula below divides by n_ - 1, so one sample is not enough.
  if (n_ < 2) {
    log_error("mfcc::init window of %d samples", n_);
    return invalid();
  }
  noise_ = nullptr;
  if (cfg_.ADDNOISE) {
    noise_ = finder_ ? finder_("zh-cn", "white_noise") : nullptr;
    if (!noise_) {
      log_error("mfcc::init Cannot find res white_noise");
      return scom::ret_code(scom::ec::res_not_exist);
    }
    // size() is in bytes, hence the halving to count 16-bit samples.
    if (!noise_->content() || noise_->size() / 2 < 2) {
      log_error("mfcc::init res white_noise holds %lld samples", static_cast<long long>(noise_->size() / 2));
      noise_ = nullptr;
      return scom::ret_code(scom::ec::res_not_exist);
    }
  }
  int rc = sp_.init(&cfg_);
  if (rc != 0) return rc;
  rc = mfcc_buf_.init(&cfg_, 0);
  if (rc == 0) rc = ftbk_buf_.init(&cfg_, 1);
  // A failure in either buffer also releases the processor, which was set up before them.
  if (rc != 0) {
    sp_.release();
    return rc;
  }
  free_frame_tables();
  frame_ = aligned_alloc16<float>(static_cast<std::size_t>(n_));
  if (!frame_) return scom::ret_code(scom::ec::alloc_failed);
  hamming_ = aligned_alloc16<double>(static_cast<std::size_t>(n_));
  if (!hamming_) {
    aligned_free(frame_);
    return scom::ret_code(scom::ec::alloc_failed);
  }
  // input_data takes its length from here and not from n_: a later init that fails early may
  // already have changed n_ while the old tables are still in place.
  frame_alloc_ = n_;
  // The window runs from 0.08 at both ends to about 1 in the middle.
  for (int i = 0; i < n_; ++i) hamming_[i] = 0.54 - 0.46 * std::cos(i * k_two_pi / (n_ - 1));
  return ok();
}

int mfcc::fini() {
  free_frame_tables();
  mfcc_buf_.release();
  ftbk_buf_.release();
  sp_.release();
  return ok();
}

// Codes: 0/1 MFCC delta/acceleration windows; 2-4 CEPLIFTER, NUMCEPS, NUMCHANS (signal codes
// 0-2); 5 SOURCERATE; 6-9 ENORMALISE, USEHAMMING, USEPOWER, ZMEANSOURCE; 10/11 HIFREQ, LOFREQ;
// 12 TARGETRATE; 13 PREEMCOEF; 14-16 WARPFREQ, WARPLCUTOFF, WARPUCUTOFF; 17 WINDOWSIZE; 19 the
// sample rate of the next init; 20 bits per sample; 21/22 signal codes 19/20; 23 a plain value.
// Float fields take value / 100 and read back as the field x 100.
int mfcc::set_param(int code, int value) {
  switch (code) {
    case 0:
    case 1: {
      // The buffer decides first; cfg_ changes only when it accepts the value, so the two stay in
      // step.
      if (mfcc_buf_.set_value(code, value) != 0) return invalid();
      (code == 0 ? cfg_.DELTAWINDOW : cfg_.ACCELERATEWINDOW) = value;
      return ok();
    }
    case 2:
    case 3:
    case 4: {
      // Codes forwarded to the processor are this table's codes minus 2, here and in the cases
      // below: 10 becomes 8, 20 becomes 18.
      if (!sp_.set_param(code - 2, value)) return invalid();
      (code == 2 ? cfg_.CEPLIFTER : code == 3 ? cfg_.NUMCEPS : cfg_.NUMCHANS) = value;
      return ok();
    }
    case 5: cfg_.SOURCERATE = value; return ok();
    case 6: cfg_.ENORMALISE = value != 0; return ok();
    case 7: cfg_.USEHAMMING = value != 0; return ok();
    case 8: cfg_.USEPOWER = value != 0; return ok();
    case 9: cfg_.ZMEANSOURCE = value != 0; return ok();
    case 10:
    case 11:
      (code == 10 ? cfg_.HIFREQ : cfg_.LOFREQ) = hundredth(value);
      sp_.set_param(code == 10 ? 8 : 9, value);
      return ok();
    case 12: cfg_.TARGETRATE = hundredth(value); return ok();
    case 13:
      cfg_.PREEMCOEF = hundredth(value);
      // Pre-emphasis reads k_, not the record, so both must change together.
      k_ = cfg_.PREEMCOEF;
      return ok();
    case 14:
    case 15:
    case 16:
      (code == 14 ? cfg_.WARPFREQ : code == 15 ? cfg_.WARPLCUTOFF : cfg_.WARPUCUTOFF) = hundredth(value);
      sp_.set_param(code - 2, value);
      return ok();
    // Stored only: the frame length is worked out in init, so a new window size or sample rate has
    // no effect on frames until then.
    case 17: cfg_.WINDOWSIZE = hundredth(value); return ok();
    case 19: rate_ = value; return ok();
    case 20:
      bits_ = value;
      sp_.set_param(18, value);
      return ok();
    case 21:
    case 22: sp_.set_param(code - 2, value); return ok();
    case 23: val23_ = value; return ok();
    default: return invalid();
  }
}

int mfcc::get_param(int code, int* out) {
  if (!out) return invalid();
  switch (code) {
    case 0:
    case 1: return mfcc_buf_.get_value(code, out);
    case 2:
    case 3:
    // Values forwarded by set_param are read back from the processor, not from cfg_.
    case 4: sp_.get_param(code - 2, out); return ok();
    case 5: *out = cfg_.SOURCERATE; return ok();
    case 6: *out = cfg_.ENORMALISE ? 1 : 0; return ok();
    case 7: *out = cfg_.USEHAMMING ? 1 : 0; return ok();
    case 8: *out = cfg_.USEPOWER ? 1 : 0; return ok();
    case 9: *out = cfg_.ZMEANSOURCE ? 1 : 0; return ok();
    case 10:
    case 11: sp_.get_param(code == 10 ? 8 : 9, out); return ok();
    case 12: *out = hundredfold(cfg_.TARGETRATE); return ok();
    case 13: *out = hundredfold(cfg_.PREEMCOEF); return ok();
    case 14:
    case 15:
    case 16: sp_.get_param(code - 2, out); return ok();
    case 17: *out = hundredfold(cfg_.WINDOWSIZE); return ok();
    case 19: *out = rate_; return ok();
    case 20: *out = bits_; return ok();
    case 21:
    case 22: sp_.get_param(code - 2, out); return ok();
    case 23: *out = val23_; return ok();
    default: return invalid();
  }
}

int mfcc::set_mfcc_frame_callback(mfcc_frame_callback cb, void* owner) {
  mfcc_buf_.set_callback(cb, owner);
  return ok();
}

int mfcc::set_ftbk_frame_callback(mfcc_frame_callback cb, void* owner) {
  ftbk_buf_.set_callback(cb, owner);
  return ok();
}

// Resets just the two buffers. noise_pos_ runs on, so the noise does not restart with each
// recording.
int mfcc::start_input() {
  mfcc_buf_.reset();
  ftbk_buf_.reset();
  return ok();
}

int mfcc::input_data(const std::int16_t* samples, float noise_scale) {
  if (!frame_ || !hamming_) return scom::ret_code(scom::ec::not_initialised);
  if (!samples) return invalid();
  const int n = frame_alloc_;
  // noise_scale divides the noise, so a larger value makes it quieter: noise 200 at scale 10 adds
  // 20 to the sample. At -1 the frame takes the other branch, including its replacement of zeros.
  if (cfg_.ADDNOISE && noise_ && noise_scale != -1.0f) {
    const auto* noise = static_cast<const std::int16_t*>(noise_->content());
    const std::uint32_t count = static_cast<std::uint32_t>(noise_->size() / 2);
    for (int i = 0; i < n; ++i) {
      if (noise_pos_ >= count) noise_pos_ = 0;  // the resource may have changed since
      frame_[i] = static_cast<float>(noise[noise_pos_]) / noise_scale + static_cast<float>(samples[i]);
      if (++noise_pos_ == count) noise_pos_ = 0;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      frame_[i] = samples[i];
      // The sign alternates so that a frame of pure zeros keeps some energy: over an even length
      // the values average 0 and survive the mean removal, which would cancel a constant.
      if (cfg_.PROCZEROSIL && samples[i] == 0) frame_[i] = (i % 2 == 0) ? 1.0f : -1.0f;
    }
  }
  if (cfg_.ZMEANSOURCE) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += frame_[i];
    const float mean = static_cast<float>(sum / n);
    for (int i = 0; i < n; ++i) frame_[i] -= mean;
  }
  // Runs backwards because each step needs the unfiltered left neighbour; going forwards would
  // feed results back in. With k_ = 0.97, two neighbours of 100 give 100 - 97 = 3.
  for (int i = n - 1; i >= 1; --i) frame_[i] = frame_[i] - k_ * frame_[i - 1];
  // The first sample has no neighbour and is treated as if preceded by itself, so 100 also gives
  // 3. It must come last, since the loop reads the original frame_[0].
  frame_[0] = (1.0f - k_) * frame_[0];
  if (cfg_.USEHAMMING) {
    for (int i = 0; i < n; ++i) frame_[i] = static_cast<float>(frame_[i] * hamming_[i]);
  }
  const float* cep = nullptr;
  const float* bank = nullptr;
  sp_.process(frame_, n, &cep, &bank);
  // MFCC goes before the filter bank, here and in end_input, so callbacks run in that order within
  // a call.
  mfcc_buf_.push_frame(cep);
  ftbk_buf_.push_frame(bank);
  return ok();
}

int mfcc::end_input() {
  mfcc_buf_.flush();
  ftbk_buf_.flush();
  return ok();
}

int mfcc::reset() {
  mfcc_buf_.reset();
  ftbk_buf_.reset();
  return ok();
}

}  // namespace mfcc_ns

/*
 * Turns one frame of samples into log filter-bank energies and cepstral coefficients. init sizes
 * and allocates the tables from the configuration, then fills the ones process reads on its way
 * through FFT, mel channel energies, logs, cosine transform and liftering. set_param changes
 * settings afterwards, within the sizes init recorded in the alloc_ fields. ready_ tells whether
 * the tables exist, and the builders do nothing while it is false. process needs an init that
 * returned ok.
 */
#include "engine/speech/frontend/signal_process.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/format/audio_format.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/frontend/aligned.h"
#include "engine/speech/frontend/mfcc_cfg.h"

namespace mfcc_ns {

namespace {

// The front end works with the single-precision values of pi and 2 pi.
constexpr double k_pi = static_cast<double>(3.14159265358979323846f);
constexpr double k_two_pi = static_cast<double>(6.28318530717958647692f);

double mel(double hz) { return 1127.0 * std::log(1.0 + hz / 700.0); }
double hz(double m) { return 700.0 * (std::exp(m / 1127.0) - 1.0); }

// Value x 100, truncated toward zero.
int hundredfold(double v) { return static_cast<int>(v * 100.0); }

}  // namespace

CSignalProcess::CSignalProcess() = default;

CSignalProcess::~CSignalProcess() { free_tables(); }

void CSignalProcess::release() { free_tables(); }

void CSignalProcess::free_tables() {
  aligned_free(fft_in_);
  aligned_free(re_);
  aligned_free(im_);
  aligned_free(log_ftbk_);
  aligned_free(log_mfcc_);
  aligned_free(ftbk_out_);
  aligned_free(cep_out_);
  aligned_free(lifter_w_);
  aligned_free(chan_ftbk_);
  aligned_free(weight_ftbk_);
  aligned_free(cen_ftbk_);
  aligned_free(chan_mfcc_);
  aligned_free(weight_mfcc_);
  aligned_free(cen_mfcc_);
  aligned_free(bitrev_);
  aligned_free(dct_);
  ready_ = false;
  alloc_m_ = alloc_n1_ = alloc_n2_ = alloc_ceps_ = 0;
}

void CSignalProcess::set_rate(int rate) {
  rate_ = rate;
  // 25 ms of samples, computed in 64 bits so that a large rate cannot overflow: 16000 gives 400
  // samples, an FFT length m_ of 512 and 31.25 Hz per bin.
  w_ = static_cast<int>(static_cast<long long>(rate) * 25 / 1000);
  m_ = 2;
  log2m_ = 1;
  while (w_ > m_) {
    m_ *= 2;
    ++log2m_;
  }
  fres_ = static_cast<float>(static_cast<double>(rate) / m_);
}

int CSignalProcess::init(const mfcc_cfg* cfg) {
  if (!cfg) return scom::ret_code(scom::ec::null_pointer);
  free_tables();
  lifter_ = cfg->CEPLIFTER;
  numceps_ = cfg->NUMCEPS;
  n1_ = cfg->NUMCHANS;
  n2_ = cfg->FTBKNUMCHANS;
  hifreq_ = cfg->HIFREQ;
  lofreq_ = cfg->LOFREQ;
  alpha_ = cfg->WARPFREQ;
  warp_lcut_ = cfg->WARPLCUTOFF;
  warp_ucut_ = cfg->WARPUCUTOFF;
  power_ = cfg->USEPOWER;

  rate_ = audio::kSpeechRate;
  bits_ = audio::kSpeechBits;
  win_bytes_ = audio::kSpeechByteRate;
  // Integer steps from left to right: 250000 gives 25, then 400 samples at a rate of 16000; a
  // remainder below 10000 is dropped.
  w_ = static_cast<int>(cfg->WINDOWSIZE) / 10000 * audio::kSpeechRate / 1000;
  m_ = 2;
  log2m_ = 1;
  while (w_ > m_) {
    m_ *= 2;
    ++log2m_;
  }
  fres_ = static_cast<float>(static_cast<double>(audio::kSpeechRate) / m_);

  const auto count = [](int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; };
  fft_in_ = aligned_alloc16<float>(count(m_));
  re_ = aligned_alloc16<double>(count(m_));
  im_ = aligned_alloc16<double>(count(m_));
  log_ftbk_ = aligned_alloc16<double>(count(n2_));
  log_mfcc_ = aligned_alloc16<double>(count(n1_));
  ftbk_out_ = aligned_alloc16<float>(count(n2_));
  if (!fft_in_ || !re_ || !im_ || !log_ftbk_ || !log_mfcc_ || !ftbk_out_) {
    free_tables();
    return scom::ret_code(scom::ec::null_pointer);
  }
  const int half = m_ / 2;
  weight_ftbk_ = aligned_alloc16<float>(count(half));
  chan_ftbk_ = aligned_alloc16<std::int32_t>(count(half));
  cen_ftbk_ = aligned_alloc16<double>(count(n2_ + 2));
  weight_mfcc_ = aligned_alloc16<float>(count(half));
  chan_mfcc_ = aligned_alloc16<std::int32_t>(count(half));
  cen_mfcc_ = aligned_alloc16<double>(count(n1_ + 2));
  if (!weight_ftbk_ || !chan_ftbk_ || !cen_ftbk_ || !weight_mfcc_ || !chan_mfcc_ || !cen_mfcc_) {
    free_tables();
    return scom::ret_code(scom::ec::alloc_failed);
  }
  cep_out_ = aligned_alloc16<float>(count(numceps_ + 1));
  lifter_w_ = aligned_alloc16<float>(std::max<std::size_t>(count(numceps_), 1));
  bitrev_ = aligned_alloc16<std::int32_t>(count(m_));
  dct_ = aligned_alloc16<double>(std::max<std::size_t>(count(numceps_) * count(n1_), 1));
  if (!cep_out_ || !lifter_w_ || !bitrev_ || !dct_) {
    free_tables();
    return scom::ret_code(scom::ec::null_pointer);
  }
  const float half_l = static_cast<float>(lifter_) / 2.0f;
  for (int i = 0; i < numceps_; ++i) {
    const float arg = static_cast<float>((i + 1) * k_pi / lifter_);
    const float s = static_cast<float>(std::sin(static_cast<double>(arg)));
    // The weight is 1 + L/2 * sin((i + 1) * pi / L): with L = 22 it is about 2.57 at i = 0 and 12
    // at i = 10.
    lifter_w_[i] = 1.0f + static_cast<float>(half_l * s);
  }
  alloc_m_ = m_;
  alloc_n1_ = n1_;
  alloc_n2_ = n2_;
  alloc_ceps_ = numceps_;
  // Must be set before the builders below, which return at once while it is false.
  ready_ = true;
  build_bitrev();
  build_dct();
  rebuild_banks();
  return scom::ret_code(scom::ec::ok);
}

void CSignalProcess::build_bitrev() {
  if (!ready_) return;
  for (int i = 0; i < m_; ++i) {
    unsigned r = 0;
    // Bit b moves to position log2m_ - 1 - b: with 9 bits, 1 becomes 256 and 6 becomes 192.
    for (int b = 0; b < log2m_; ++b) r |= ((static_cast<unsigned>(i) >> b) & 1u) << (log2m_ - 1 - b);
    bitrev_[i] = static_cast<std::int32_t>(r);
  }
}

void CSignalProcess::build_dct() {
  if (!ready_) return;
  // Rows lie n1_ apart, not at the allocated width, so the table has to be rebuilt whenever n1_
  // changes; process steps through it with the same n1_.
  for (int i = 0; i < numceps_; ++i)
    for (int j = 0; j < n1_; ++j) dct_[i * n1_ + j] = std::cos((j + 0.5) * (i + 1) * k_pi / n1_);
}

double CSignalProcess::warp(double f, double mlo, double mhi) const {
  const double s = 1.0 / alpha_;
  const double fl = hz(mlo);
  const double fh = hz(mhi);
  // Between cl and cu the frequency is scaled by s; outside, straight lines lead to the unchanged
  // edges fl and fh. With alpha_ 0.8, warp_ucut_ 3600 and fh 8000, s is 1.25 and cu 3200, which
  // maps to 4000; 5600 then maps to 4000 + 4000 / 4800 * 2400 = 6000.
  const double cu = 2.0 * warp_ucut_ / (s + 1.0);
  const double cl = 2.0 * warp_lcut_ / (s + 1.0);
  if (f > cu) return s * cu + (fh - s * cu) / (fh - cu) * (f - cu);
  if (f < cl) return fl + (s * cl - fl) / (cl - fl) * (f - fl);
  return s * f;
}

void CSignalProcess::build_bank(int n, float* weight, std::int32_t* chan, double* cen) {
  const int half = m_ / 2;
  const double fres = fres_;
  // Entry k stands for FFT bin k + 1, so bin 0 is left out. A negative limit means no limit on
  // that side. The range does not depend on n, so both banks leave the same klo_ and khi_ for
  // accumulate.
  klo_ = 0;
  khi_ = half - 2;
  double mlo = 0.0;
  double mhi = mel(fres * half);
  if (lofreq_ >= 0.0f) {
    mlo = mel(lofreq_);
    // With a rate of 16000 and m_ 512, a limit of 100 Hz gives 3.2 + 0.5, so klo_ is 3: FFT bin 4
    // at 125 Hz, the first above the limit.
    klo_ = std::max(0, static_cast<int>(static_cast<double>(lofreq_) / audio::kSpeechRate * m_ + 2.5 - 2.0));
  }
  if (hifreq_ >= 0.0f) {
    mhi = mel(hifreq_);
    khi_ = std::min(half - 2, static_cast<int>(static_cast<double>(hifreq_) / audio::kSpeechRate * m_ + 0.5 - 2.0));
  }
  for (int i = 0; i <= n + 1; ++i) {
    // Points 0 and n + 1 are the outer edges; channel c has its centre at cen[c + 1].
    cen[i] = mlo + i * (mhi - mlo) / (n + 1);
    if (alpha_ != 1.0 && i > 0) cen[i] = mel(warp(hz(cen[i]), mlo, mhi));
  }
  int j = 0;
  for (int k = 0; k <= half - 2; ++k) {
    if (k < klo_ || k > khi_) {
      chan[k] = -1;
      weight[k] = 0.0f;
      continue;
    }
    const double m = mel(fres * (k + 1));
    while (j <= n + 1 && m >= cen[j]) ++j;
    // The weight is the bin's share for channel j - 1, centred at cen[j]; the rest goes to the
    // channel below. A bin a quarter of the way up gives 0.25 and 0.75.
    chan[k] = j - 1;
    // A bin outside the centres feeds nothing.
    weight[k] = j >= 1 && j <= n + 1 ? static_cast<float>((m - cen[j - 1]) / (cen[j] - cen[j - 1])) : 0.0f;
  }
}

void CSignalProcess::rebuild_banks() {
  if (!ready_) return;
  build_bank(n1_, weight_mfcc_, chan_mfcc_, cen_mfcc_);
  // With equal counts the MFCC bank serves both, and process copies its logs.
  if (n2_ != n1_) build_bank(n2_, weight_ftbk_, chan_ftbk_, cen_ftbk_);
}

bool CSignalProcess::set_param(int code, int value) {
  // Codes 8, 9 and 12 to 14 take hundredths: 700000 is 7000 Hz, 110 a warp factor of 1.1.
  const float v100 = static_cast<float>(value) / 100.0f;
  switch (code) {
    case 0: lifter_ = value; return true;
    case 1:
      if (value < 0 || (ready_ && value > alloc_ceps_)) return false;
      numceps_ = value;
      build_dct();
      return true;
    case 2:
      if (value < 1 || (ready_ && value > alloc_n1_)) return false;
      n1_ = value;
      build_dct();
      return true;
    case 8: hifreq_ = v100; rebuild_banks(); return true;
    case 9: lofreq_ = v100; rebuild_banks(); return true;
    case 12: alpha_ = v100; rebuild_banks(); return true;
    case 13: warp_lcut_ = v100; rebuild_banks(); return true;
    case 14: warp_ucut_ = v100; rebuild_banks(); return true;
    case 17: {
      if (value < 1) return false;
      // The probe works out the FFT length for the new rate without touching this object: with
      // tables for 512, a rate of 8000 needs 256 and passes, 22050 needs 1024 and is refused.
      if (ready_) {
        CSignalProcess probe;
        probe.set_rate(value);
        if (probe.m_ > alloc_m_) return false;
      }
      set_rate(value);
      build_bitrev();
      rebuild_banks();
      return true;
    }
    case 18:
      bits_ = value;
      win_bytes_ = w_ * value / 8;
      return true;
    case 19: val19_ = value; return true;
    case 20: win_bytes_ = value; return true;
    default: return false;
  }
}

bool CSignalProcess::get_param(int code, int* out) const {
  if (!out) return false;
  switch (code) {
    case 0: *out = lifter_; return true;
    case 1: *out = numceps_; return true;
    case 2: *out = n1_; return true;
    case 8: *out = hundredfold(hifreq_); return true;
    case 9: *out = hundredfold(lofreq_); return true;
    case 12: *out = hundredfold(alpha_); return true;
    case 13: *out = hundredfold(warp_lcut_); return true;
    case 14: *out = hundredfold(warp_ucut_); return true;
    case 17: *out = rate_; return true;
    case 18: *out = bits_; return true;
    case 19: *out = val19_; return true;
    case 20: *out = win_bytes_; return true;
    default: return false;
  }
}

void CSignalProcess::fft() {
  const int m = m_;
  for (int i = 0; i < m; ++i) {
    re_[bitrev_[i]] = fft_in_[i];
    im_[bitrev_[i]] = 0.0;
  }
  for (int b = 2; b <= m; b *= 2) {
    const double delta = k_two_pi / b;
    // Starting from the angles -2 delta and -delta, the recurrence x(n) = 2 cos(delta) x(n - 1) -
    // x(n - 2) yields the cosine and sine of n * delta from n = 0 without a library call per
    // butterfly. The positive angle gives the conjugate of the usual forward transform; accumulate
    // uses only magnitudes, which are the same.
    const double sm2 = std::sin(-2.0 * delta);
    const double sm1 = std::sin(-delta);
    const double cm2 = std::cos(-2.0 * delta);
    const double cm1 = std::cos(-delta);
    const double w = 2.0 * cm1;
    const int h = b / 2;
    for (int i = 0; i < m; i += b) {
      double ar2 = cm2, ar1 = cm1, ai2 = sm2, ai1 = sm1;
      for (int n = 0; n < h; ++n) {
        const double ar0 = w * ar1 - ar2;
        ar2 = ar1;
        ar1 = ar0;
        const double ai0 = w * ai1 - ai2;
        ai2 = ai1;
        ai1 = ai0;
        const int j = i + n;
        const int k = j + h;
        const double tr = ar0 * re_[k] - ai0 * im_[k];
        const double ti = ar0 * im_[k] + ai0 * re_[k];
        re_[k] = re_[j] - tr;
        im_[k] = im_[j] - ti;
        re_[j] += tr;
        im_[j] += ti;
      }
    }
  }
}

void CSignalProcess::accumulate(int n, const float* weight, const std::int32_t* chan, double* energy) const {
  std::fill(energy, energy + n, 0.0);
  for (int k = klo_; k <= khi_; ++k) {
    const double p = re_[k + 1] * re_[k + 1] + im_[k + 1] * im_[k + 1];
    const double v = power_ ? p : std::sqrt(p);
    const int c = chan[k];
    const float w = weight[k];
    if (c >= 0 && c < n) energy[c] += w * v;
    // A bin below the first centre has no lower channel, and one above the last centre (c = n)
    // feeds only this lower one.
    if (c >= 1 && c - 1 < n) energy[c - 1] += (1.0f - w) * v;
  }
  // Energies below 1 are raised to 1, so no log falls below 0 and an empty channel gives 0.
  for (int i = 0; i < n; ++i) energy[i] = std::log(std::max(energy[i], 1.0));
}

void CSignalProcess::process(const float* frame, int frame_len, const float** mfcc, const float** ftbk) {
  // 400 samples in an FFT of 512 leave 112 zeros; a negative length counts as 0.
  const int take = std::min(w_, frame_len);
  std::memcpy(fft_in_, frame, sizeof(float) * static_cast<std::size_t>(std::max(take, 0)));
  std::fill(fft_in_ + std::max(take, 0), fft_in_ + m_, 0.0f);
  fft();
  if (n2_ != n1_) accumulate(n2_, weight_ftbk_, chan_ftbk_, log_ftbk_);
  accumulate(n1_, weight_mfcc_, chan_mfcc_, log_mfcc_);
  if (n2_ == n1_) std::copy(log_mfcc_, log_mfcc_ + n1_, log_ftbk_);
  const double scale = std::sqrt(2.0 / n1_);
  for (int i = 0; i < numceps_; ++i) {
    float acc = 0.0f;
    const double* cosines = dct_ + i * n1_;
    for (int j = 0; j < n1_; ++j) acc = static_cast<float>(acc + cosines[j] * log_mfcc_[j]);
    cep_out_[i] = static_cast<float>(acc * scale) * lifter_w_[i];
  }
  float c0 = 0.0f;
  for (int j = 0; j < n1_; ++j) c0 = static_cast<float>(c0 + log_mfcc_[j]);
  // The last slot holds the sum without liftering: with 8 channels whose logs are all 1, the scale
  // is 0.5 and it becomes 4.
  cep_out_[numceps_] = static_cast<float>(c0 * scale);
  for (int i = 0; i < n2_; ++i) ftbk_out_[i] = static_cast<float>(log_ftbk_[i]);
  // Both outputs point into this object's buffers: the next call overwrites them, and release or
  // init frees them. mfcc has numceps_ + 1 values, ftbk n2_.
  if (mfcc) *mfcc = cep_out_;
  if (ftbk) *ftbk = ftbk_out_;
}

}  // namespace mfcc_ns

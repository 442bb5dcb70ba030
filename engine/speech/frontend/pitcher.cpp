/*
 * Turns blocks of 160 samples into one pitch value per frame, in two stages. append_data fills a
 * mirrored ring, and analyse_frame stores each frame's pitch candidates in frames_ without
 * choosing among them. find_path then searches the stored frames for the best path and sets
 * chosen, which get_pitch reads. pitch_front drives this: samples go straight to the tracker, and
 * end_input adds the end frames, runs the search and feeds the values through the parameter buffer
 * to the callback. The tracker still holds its frames afterwards, so clear must run before the
 * next input.
 */
#include "engine/speech/frontend/pitcher.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "platform/base/mutex.h"

namespace mfcc_ns {

namespace {

constexpr int k_ring = 11000;
constexpr int k_end_frames = 6;
constexpr double k_pi = 3.14159265358979323846;

// The two 1024-point plans of FFTW's double-precision library, shared by every tracker, made when
// the first one starts (FFTW's planner is not thread-safe: under the lock) and kept until the
// library is unloaded, whose destructor destroys them and lets FFTW free its planner: made anew
// for every answer's tracker they cost more than the answer's transforms. Double precision keeps
// this state apart from the single-precision FFTW the audio-quality library runs and cleans up
// on its own.
struct fft_plans {
  vek::Mutex lock;  // the making of the plans; once made they are only read
  fftw_plan forward = nullptr;
  fftw_plan backward = nullptr;
  ~fft_plans() {
    vek::MutexLock g(lock);
    if (!forward) return;
    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);
    fftw_cleanup();
  }
};

fft_plans& plans() {
  static fft_plans p;
  return p;
}

void acquire_plans() EXCLUDES(plans().lock) {
  fft_plans& p = plans();
  vek::MutexLock g(p.lock);
  if (p.forward) return;
  double* in = fftw_alloc_real(1024);
  fftw_complex* out = fftw_alloc_complex(513);
  // FFTW_ESTIMATE plans without running transforms, so these arrays are mere scratch and can be
  // freed at once; each tracker executes the plans on its own arrays.
  p.forward = fftw_plan_dft_r2c_1d(1024, in, out, FFTW_ESTIMATE);
  p.backward = fftw_plan_dft_c2r_1d(1024, out, in, FFTW_ESTIMATE);
  fftw_free(out);
  fftw_free(in);
}

// The autocorrelation of in[0..1023] (zero-padded) into in: power spectrum, transformed back.
void autocorrelate(double* in, fftw_complex* spectrum) {
  fft_plans& p = plans();
  // Executing a plan on other arrays needs them aligned like the planned ones, which the
  // fftw_alloc functions provide. With 550 samples in 1024, lags up to 474 are untouched by
  // wrap-around. FFTW does not scale, so the result carries a factor of 1024, which analyse_frame
  // cancels by dividing by lag 0.
  fftw_execute_dft_r2c(p.forward, in, spectrum);
  for (int k = 0; k <= 512; ++k) {
    spectrum[k][0] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
    spectrum[k][1] = 0.0;
  }
  fftw_execute_dft_c2r(p.backward, spectrum, in);
}

double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(x) / x; }

}  // namespace

const pitch_setup& pitch_setup::get() {
  static const pitch_setup setup = [] {
    pitch_setup s;
    s.hanning.resize(static_cast<std::size_t>(s.window));
    // Counting from i + 1 over 551 keeps both ends of the window above zero.
    const float n1 = static_cast<float>(s.window + 1);
    for (int i = 0; i < s.window; ++i) {
      s.hanning[static_cast<std::size_t>(i)] =
          0.5f - 0.5f * std::cos(2.0f * static_cast<float>(k_pi) * static_cast<float>(i + 1) / n1);
    }
    // The window's autocorrelation, summed directly (once).
    s.window_ac.assign(static_cast<std::size_t>(s.window), 0.0);
    std::vector<double> ac(static_cast<std::size_t>(s.window), 0.0);
    for (int j = 0; j < s.window; ++j) {
      double sum = 0.0;
      for (int i = 0; i + j < s.window; ++i) {
        sum += static_cast<double>(s.hanning[static_cast<std::size_t>(i)]) * s.hanning[static_cast<std::size_t>(i + j)];
      }
      ac[static_cast<std::size_t>(j)] = sum;
    }
    s.window_ac[0] = 1.0;
    for (int j = 1; j < s.window; ++j) s.window_ac[static_cast<std::size_t>(j)] = ac[static_cast<std::size_t>(j)] / ac[0];
    return s;
  }();
  return setup;
}

pitcher::pitcher() {
  acquire_plans();
  fft_in_ = fftw_alloc_real(1024);
  fft_out_ = fftw_alloc_complex(513);
  init();
}

pitcher::~pitcher() {
  fini();
  fftw_free(fft_in_);
  fftw_free(static_cast<fftw_complex*>(fft_out_));
}

int pitcher::init() {
  log_info("pitcher::init");
  setup_ = pitch_setup::get();
  // The extra 550 floats let analyse_frame read a whole window in one run even when read_ is near
  // the end of the ring.
  ring_.assign(static_cast<std::size_t>(k_ring + setup_.window), 0.0f);
  write_ = read_ = 0;
  appended_ = decided_ = 0;
  running_max_ = 0.0;
  global_peak_ = 0.0;
  corr_.assign(static_cast<std::size_t>(2 * setup_.half_window + 1), 0.0);
  return 0;
}

void pitcher::fini() {
  log_info("pitcher::fini");
  frames_.clear();
  frames_.shrink_to_fit();
}

int pitcher::reset() {
  log_info("pitcher::reset");
  appended_ = decided_ = 0;
  write_ = read_ = 0;
  // init leaves the frame list alone, so it is emptied here.
  frames_.clear();
  return init();
}

int pitcher::append_data(const std::int16_t* samples, int* appended) {
  if (!samples) {
    log_error("pitcher::append_data Input data is invalidate.");
    return -1;
  }
  const int w = setup_.window;
  for (int i = 0; i < 160; ++i) {
    const float v = static_cast<float>(samples[i]) / 32768.0f;
    ring_[static_cast<std::size_t>(write_)] = v;
    // The mirror after the ring repeats its first frame's worth of samples.
    if (write_ < w) ring_[static_cast<std::size_t>(k_ring + write_)] = v;
    write_ = (write_ + 1) % k_ring;
  }
  // The seventh block brings 1120 pending samples and the first frame; taking 160 leaves 960, so
  // from then on each block yields one frame, and 100 blocks yield 94.
  while ((write_ - read_ + k_ring) % k_ring >= 2 * w) {
    analyse_frame(&ring_[static_cast<std::size_t>(read_)]);
    read_ = (read_ + 160) % k_ring;
  }
  if (appended) *appended = appended_;
  return 0;
}

void pitcher::analyse_frame(const float* x) {
  const pitch_setup& s = setup_;
  ++appended_;
  const int w = s.window;
  const int centre = s.half_window;

  double sum = 0.0;
  // The mean spans 532 samples around the centre, the peak below only 268.
  for (int j = centre - s.period_samples; j < centre + s.period_samples; ++j) sum += x[j];
  const double mean = sum / (2.0 * s.period_samples);

  double* f = fft_in_;
  for (int j = 0; j < w; ++j) f[j] = (x[j] - mean) * s.hanning[static_cast<std::size_t>(j)];
  std::fill(f + w, f + s.fft_size, 0.0);

  double peak = 0.0;
  for (int j = centre - s.half_period_samples; j < centre + s.half_period_samples; ++j) {
    peak = std::max(peak, static_cast<double>(std::fabs(f[j])));
  }
  running_max_ = std::max(running_max_, peak);
  if (appended_ > 30) {
    // After 30 frames the reference drifts from 0.9 towards the loudest peak so far: with
    // running_max_ at 0.4 the first step gives 0.882 + 0.008 = 0.89.
    global_peak_ = 0.98 * global_peak_ + 0.02 * running_max_;
  } else {
    global_peak_ = s.initial_global_peak;
  }

  pitch_frame frame;
  frame.intensity = peak > global_peak_ ? 1.0 : peak / global_peak_;
  frame.count = 1;
  frame.candidates[0] = pitch_candidate{0.0, 0.0};
  // A flat frame stops here with the unvoiced candidate alone; its lag 0 would be 0, and the
  // correlation below divides by it.
  if (peak == 0.0) {
    frames_.push_back(frame);
    return;
  }

  autocorrelate(f, static_cast<fftw_complex*>(fft_out_));
  const double ac0 = f[0];
  double* r = corr_.data() + centre;  // r[-275..275]
  r[0] = 1.0;
  for (int l = 1; l <= centre; ++l) {
    // Dividing by the window's own autocorrelation undoes its taper, which would otherwise weaken
    // the peaks at longer lags.
    r[l] = r[-l] = f[l] / (ac0 * s.window_ac[static_cast<std::size_t>(l)]);
  }

  const double floor_strength = 0.5 * s.voicing_threshold;
  auto measure = [&](const pitch_candidate& c) {
    return c.strength - s.octave_cost * std::log2(s.pitch_floor / c.frequency);
  };
  for (int l = 1; l < s.max_lag && l < centre; ++l) {
    // Strict on the left but not on the right, so a plateau counts once and the denominator below
    // stays positive.
    if (!(r[l] > floor_strength && r[l] > r[l - 1] && r[l] >= r[l + 1])) continue;
    // The vertex of the parabola through three points: values 0.6, 0.8 and 0.7 around l = 100 give
    // 100 + 0.05 / 0.3 = 100.17, about 159.7 Hz at 16 kHz.
    const double lag = l + 0.5 * (r[l + 1] - r[l - 1]) / (2.0 * r[l] - r[l - 1] - r[l + 1]);
    pitch_candidate c;
    c.frequency = 1.0 / (s.sample_period * lag);
    c.strength = sinc_interpolate(corr_.data(), centre, lag, 30);
    // Interpolation can overshoot 1; the reciprocal folds it back, 1.25 to 0.8.
    if (c.strength > 1.0) c.strength = 1.0 / c.strength;
    if (frame.count < s.candidates) {
      frame.candidates[frame.count++] = c;
      continue;
    }
    // Slot 0 holds the unvoiced candidate and is never replaced. measure slightly favours higher
    // frequencies, by 0.01 per octave.
    int weakest = 1;
    for (int i = 2; i < s.candidates; ++i) {
      if (measure(frame.candidates[i]) < measure(frame.candidates[weakest])) weakest = i;
    }
    if (measure(c) > measure(frame.candidates[weakest])) frame.candidates[weakest] = c;
  }
  frames_.push_back(frame);
}

double pitcher::sinc_interpolate(const double* r, int half, double x, int depth) {
  // r[0] is lag -half, r[2 * half] lag +half.
  auto at = [&](long lag) { return r[lag + half]; };
  if (x <= -half) return at(-half);
  if (x >= half) return at(half);
  const long left = static_cast<long>(std::floor(x));
  if (static_cast<double>(left) == x) return at(left);
  const long right = left + 1;
  // Whole lags available on each side of x.
  const long d = std::min<long>({depth, left + half + 1, half - left});
  if (d <= 0) return x - left < right - x ? at(left) : at(right);
  const double t = x - left;
  const double yl = at(left), yr = at(right);
  if (d == 1) return yl + t * (yr - yl);
  if (d == 2) {
    // Two points a side: a cubic through yl and yr with central-difference slopes.
    const double dl = 0.5 * (yr - at(left - 1));
    const double dr = 0.5 * (at(right + 1) - yl);
    return yl * (1.0 - t) + yr * t - t * (1.0 - t) * (0.5 * (dr - dl) + (t - 0.5) * (dl + dr - 2.0 * (yr - yl)));
  }
  // Windowed sinc over d points on each side; each side's window spans to its outermost point.
  const double left_span = x - (right - d) + 1.0;
  // For x = 100.25, half 275 and depth 30, lags 71 to 130 take part and the spans are 30.25 and
  // 30.75; the extra 1 keeps the outermost weights above zero.
  const double right_span = (left + d) - x + 1.0;
  double sum = 0.0;
  for (long i = right - d; i <= left; ++i) {
    const double u = x - static_cast<double>(i);
    sum += at(i) * sinc(k_pi * u) * 0.5 * (1.0 + std::cos(k_pi * u / left_span));
  }
  for (long i = right; i <= left + d; ++i) {
    const double u = static_cast<double>(i) - x;
    sum += at(i) * sinc(k_pi * u) * 0.5 * (1.0 + std::cos(k_pi * u / right_span));
  }
  return sum;
}

int pitcher::append_finished() {
  log_info("pitcher::append_finished");
  for (int i = 0; i < k_end_frames; ++i) {
    pitch_frame frame;
    frame.intensity = 0.0;
    frame.count = 1;
    frame.candidates[0] = pitch_candidate{0.0, 1.0};
    frame.chosen = 0;
    frames_.push_back(frame);
    ++appended_;
  }
  return 0;
}

int pitcher::find_path(int* decided) {
  const pitch_setup& s = setup_;
  const int n = static_cast<int>(frames_.size());
  // Goes back up to ten frames into decided ones, whose chosen may change with what followed.
  const int start = decided_ > 10 ? decided_ - 10 : decided_;
  if (start < n) {
    const double unvoiced_base =
        s.silence_threshold > 0.0 ? s.silence_threshold / (1.0 + s.voicing_threshold) : 0.0;
    auto local = [&](const pitch_frame& fr, int j) {
      const pitch_candidate& c = fr.candidates[j];
      if (voiceless(c.frequency)) {
        // Silence favours the unvoiced candidate: unvoiced_base is 0.03 / 1.45 = 0.0207, so an
        // intensity of 0.01 adds 2 - 0.48 = 1.52, and from about 0.041 upwards nothing is added.
        const double extra = s.silence_threshold > 0.0 ? std::max(0.0, 2.0 - fr.intensity / unvoiced_base) : 0.0;
        return s.voicing_threshold + extra;
      }
      return c.strength - s.octave_cost * std::log2(s.pitch_ceiling / c.frequency);
    };
    pitch_frame& first = frames_[static_cast<std::size_t>(start)];
    for (int j = 0; j < first.count; ++j) {
      first.score[j] = local(first, j);
      first.from[j] = 0;
    }
    for (int k = start + 1; k < n; ++k) {
      const pitch_frame& prev = frames_[static_cast<std::size_t>(k - 1)];
      pitch_frame& cur = frames_[static_cast<std::size_t>(k)];
      for (int j = 0; j < cur.count; ++j) {
        const double fj = cur.candidates[j].frequency;
        const double lj = local(cur, j);
        double best = -10.0;
        int from = 0;
        for (int i = 0; i < prev.count; ++i) {
          const double fi = prev.candidates[i].frequency;
          const bool vi = voiceless(fi), vj = voiceless(fj);
          double cost = 0.0;
          if (vi != vj) {
            cost = s.voiced_unvoiced_cost;
          } else if (!vi) {
            // A jump from 100 to 200 Hz costs 0.35 and a change of voicing 0.14; staying unvoiced
            // is free. Both frequencies are above 0 here, so the ratio is defined.
            cost = s.octave_jump_cost * std::fabs(std::log2(fi / fj));
          }
          const double value = prev.score[i] - cost + lj;
          if (value > best) {
            best = value;
            from = i;
          }
        }
        cur.score[j] = best;
        cur.from[j] = from;
      }
    }
    pitch_frame& last = frames_[static_cast<std::size_t>(n - 1)];
    int pick = 0;
    for (int j = 1; j < last.count; ++j) {
      // A tie keeps the lower index, so slot 0 wins over a candidate of 1000 Hz or more, which
      // voiceless also counts as unvoiced.
      if (last.score[j] > last.score[pick]) pick = j;
    }
    // Each back-pointer names a candidate of the frame before, so chosen is stored before pick
    // steps back.
    for (int k = n - 1; k >= start; --k) {
      pitch_frame& fr = frames_[static_cast<std::size_t>(k)];
      fr.chosen = pick;
      pick = fr.from[pick];
    }
  }
  decided_ = appended_;
  if (decided) *decided = decided_;
  return 0;
}

int pitcher::get_pitch(int first, int count, float* out) const {
  if (first < 0 || count < 0 || !out || static_cast<long>(first) + count > static_cast<long>(frames_.size())) return -1;
  for (int i = 0; i < count; ++i) {
    const pitch_frame& fr = frames_[static_cast<std::size_t>(first + i)];
    const double f = fr.candidates[fr.chosen].frequency;
    out[i] = voiceless(f) ? 0.0f : static_cast<float>(f);
  }
  return 0;
}

int pitch_front::start() {
  active_ = true;
  decided_ = delivered_ = 0;
  params_.set_callback(&pitch_front::deliver, this);
  // alloc takes its sizes from what set_value just stored, so this order gives vectors of three
  // floats.
  if (params_.set_value(3, 0) != 0 || params_.alloc() != 0) return scom::ret_code(scom::ec::fail);
  return 0;
}

int pitch_front::start_input() {
  params_.reset();
  return 0;
}

int pitch_front::deliver(frame_record* frame, void* self) {
  auto* front = static_cast<pitch_front*>(self);
  // stat addresses all three groups, which lie next to each other with one value each: pitch,
  // delta, acceleration.
  if (front->callback_) front->callback_(frame->stat, front->owner_);
  return 0;
}

int pitch_front::end_input() {
  if (!active_) return 0;
  delivered_ = 0;
  tracker_.append_finished();
  tracker_.find_path(&decided_);
  // With both windows at 2 the first four pushes hand on nothing; of 100 values the loop delivers
  // 96 and flush the last four.
  for (int k = delivered_; k < decided_; ++k) {
    float value = 0.0f;
    if (tracker_.get_pitch(k, 1, &value) != 0) break;
    params_.push_frame(&value);
  }
  delivered_ = decided_;
  params_.flush();
  return 0;
}

void pitch_front::clear() {
  params_.reset();
  tracker_.reset();
}

}  // namespace mfcc_ns

#include "engine/nn/w2v/net_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "engine/nn/w2v/w2v_pass.h"
#include "engine/nn/w2v/w2v_rows.h"

namespace w2v {

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) { return std::chrono::duration<double>(clock_type::now() - t).count(); }

// The group norm (scale and shift a channel, on the first convolution's output of the normalised
// input, its bias left out) of statistics gathered on the raw samples: the normalisation
// x = (s - mean) inv moves a channel's output to inv (y - mean S) (S its taps' sum), so its mean
// to inv (m - mean S) and its variance to inv^2 v.
void group_norm_from(const std::vector<double>& ch_sum, const std::vector<double>& ch_sq,
                     const std::vector<double>& tap_sum, long rows, double mean, double inv, const norm_weights& gn,
                     std::vector<float>* scale, std::vector<float>* shift) {
  const std::size_t ch = ch_sum.size();
  scale->resize(ch);
  shift->resize(ch);
  for (std::size_t c = 0; c < ch; ++c) {
    const double m = ch_sum[c] / rows, v = std::max(0.0, ch_sq[c] / rows - m * m);
    const double nm = inv * (m - mean * tap_sum[c]), nv = inv * inv * v;
    const double s = gn.g[c] / std::sqrt(nv + 1e-5);
    (*scale)[c] = static_cast<float>(s);
    (*shift)[c] = static_cast<float>(gn.b[c] - nm * s);
  }
}

}  // namespace

net_stream::net_stream(const net& n, const pass_options& how, const stream_options& cut)
    : net_(n), how_(how), cut_(cut) {
  cut_.chunk_frames = std::max(1, cut_.chunk_frames);
  cut_.context_frames = std::max(0, cut_.context_frames);
  const conv_weights& c0 = net_.first_conv();
  ch_sum_.assign(static_cast<std::size_t>(c0.out), 0.0);
  ch_sq_.assign(static_cast<std::size_t>(c0.out), 0.0);
  tap_sum_.assign(static_cast<std::size_t>(c0.out), 0.0);
  for (int c = 0; c < c0.out; ++c)
    for (int t = 0; t < c0.kernel * c0.in; ++t) tap_sum_[static_cast<std::size_t>(c)] += c0.w[c * c0.kernel * c0.in + t];
}

int net_stream::fail(int code, const std::string& why, std::string* error) {
  failed_ = code;
  failure_ = why;
  raw_.clear();
  raw_.shrink_to_fit();
  early_.clear();
  if (error) *error = why;
  return code;
}

long net_stream::frames_wanted() const {
  const long C = cut_.chunk_frames, X = cut_.context_frames;
  // More frames than one window holds, and more than the window's right edge (so that it is not
  // the last window, which takes every sample left).
  return std::max(C + 2 * X, (next_ + 1) * C + X) + 1;
}

std::size_t net_stream::samples_wanted() const {
  if (failed_ || finished_) return std::numeric_limits<std::size_t>::max();
  const net_config& c = net_.config();
  return static_cast<std::size_t>((frames_wanted() - 1) * c.frame_step() + c.receptive_field());
}

clock_type::time_point net_stream::deadline(clock_type::time_point now) const {
  const double bound = pass_time_bound(how_, raw_.size(), net_.config().sampling_rate);
  if (bound <= 0) return clock_type::time_point::max();
  return now + std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(bound - spent_));
}

void net_stream::sum_first_conv() {
  const conv_weights& c0 = net_.first_conv();
  const long n = static_cast<long>(raw_.size());
  if (n < c0.kernel) return;
  const long rows = (n - c0.kernel) / c0.stride + 1;
  const long block = 4096;
  for (long r0 = conv_rows_; r0 < rows; r0 += block) {
    const long r = std::min(block, rows - r0);
    conv_scratch_.resize(static_cast<std::size_t>(r) * c0.out);
    rows::conv_rows(raw_.data() + r0 * c0.stride, 1, r, c0.w, c0.kernel, c0.stride, c0.out, conv_scratch_.data());
    for (long t = 0; t < r; ++t) {
      const float* row = conv_scratch_.data() + t * c0.out;
      for (int c = 0; c < c0.out; ++c) {
        ch_sum_[static_cast<std::size_t>(c)] += row[c];
        ch_sq_[static_cast<std::size_t>(c)] += static_cast<double>(row[c]) * row[c];
      }
    }
  }
  conv_rows_ = rows;
}

int net_stream::append(const float* samples, std::size_t count, std::string* error) {
  std::string local;
  if (!error) error = &local;
  if (failed_) {
    *error = failure_;
    return failed_;
  }
  if (finished_ || (!samples && count > 0)) {
    *error = finished_ ? "forward: the stream has ended" : "forward: no samples";
    return forward_bad_call;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(samples[i]))
      return fail(forward_bad_samples, "forward: sample " + std::to_string(raw_.size() + i) + " is not a finite number",
                  error);
  const net& n = net_;
  const int code = n.guarded_pass(nullptr, error, [&]() -> int {
    raw_.insert(raw_.end(), samples, samples + count);
    for (std::size_t i = 0; i < count; ++i) {
      sum_ += samples[i];
      sq_ += static_cast<double>(samples[i]) * samples[i];
    }
    return run_due(error);
  }, pass_time_bound(how_, raw_.size() + count, n.config().sampling_rate),
     static_cast<double>(raw_.size() + count) / n.config().sampling_rate);
  if (code != forward_ok) return fail(code, *error, error);
  return forward_ok;
}

int net_stream::run_due(std::string* error) {
  const net_config& c = net_.config();
  const long count = static_cast<long>(raw_.size());
  const long F = c.frames_of(count);
  if (F < frames_wanted()) return forward_ok;
  if (F > (1L << 24)) {
    *error = "forward: the input is too long";
    return forward_bad_call;
  }
  sum_first_conv();
  const long C = cut_.chunk_frames, X = cut_.context_frames;
  // The audio so far: its normalisation, the group norm of its first convolution's rows.
  double mean = 0, inv = 1;
  if (c.do_normalize) {
    mean = sum_ / count;
    inv = 1.0 / std::sqrt(std::max(0.0, sq_ / count - mean * mean) + 1e-7);
  }
  std::vector<float> scale, shift;
  group_norm_from(ch_sum_, ch_sq_, tap_sum_, conv_rows_, mean, inv, net_.group_norm(), &scale, &shift);
  std::vector<float> x;
  while (F >= frames_wanted()) {
    const auto begun = clock_type::now();
    early_window w;
    w.f0 = next_ * C;
    w.f1 = w.f0 + C;
    w.mean = mean;
    w.inv = inv;
    w.scale = scale;
    w.shift = shift;
    long s0 = 0, s1 = 0;
    const long w0 = std::max(0L, w.f0 - X);
    net_.window_range(F, count, w0, w.f1 + X, &s0, &s1);
    x.resize(static_cast<std::size_t>(s1 - s0));
    for (long i = s0; i < s1; ++i) x[static_cast<std::size_t>(i - s0)] = static_cast<float>((raw_[i] - mean) * inv);
    w.logprob.resize(static_cast<std::size_t>(C) * c.vocab);
    net::pass_lease lease(net_, how_);
    window_pass& pass = lease.pass();
    pass.set_deadline(deadline(begun));
    pass.group_norm_given(scale, shift);
    pass.run(x.data(), s1 - s0, w.f0 - w0, w.f1 - w0, w.logprob.data());
    lease.done();
    early_.push_back(std::move(w));
    ++next_;
    ++figures_.early;
    const double took = seconds_since(begun);
    spent_ += took;
    figures_.early_seconds += took;
  }
  return forward_ok;
}

double net_stream::drift_of(const early_window& w, double mean, double inv, const std::vector<float>& scale,
                            const std::vector<float>& shift) const {
  // A first-layer value z = A y + B of the raw first-convolution output y; the window's (A, B)
  // against the whole answer's (A*, B*): z = a z* + b with a = A / A*, b = B - a B*. At two spreads
  // from the channel's centre (|z*| <= |beta| + 2 |g|) that moves z by |a - 1| (|beta| + 2 |g|) + |b|,
  // measured in spreads |g|.
  const norm_weights& gn = net_.group_norm();
  double largest = 0;
  for (std::size_t c = 0; c < scale.size(); ++c) {
    const double A = w.scale[c] * w.inv, B = w.shift[c] - A * w.mean * tap_sum_[c];
    const double As = scale[c] * inv, Bs = shift[c] - As * mean * tap_sum_[c];
    const double g = std::max(1e-6, std::fabs(static_cast<double>(gn.g[c])));
    const double a = As != 0 ? A / As : 1.0, b = B - a * Bs;
    largest = std::max(largest, (std::fabs(a - 1) * (std::fabs(static_cast<double>(gn.b[c])) + 2 * g) + std::fabs(b)) / g);
  }
  return largest;
}

int net_stream::finish(letter_posteriors* out, std::string* error) {
  std::string local;
  if (!error) error = &local;
  if (!out) {
    *error = "forward: no place for the posteriors";
    return forward_bad_call;
  }
  if (failed_) {
    *error = failure_;
    out->frames = 0;
    out->logprob.clear();
    return failed_;
  }
  if (finished_) {
    *error = "forward: the stream has ended";
    return forward_bad_call;
  }
  finished_ = true;
  const auto begun = clock_type::now();
  const net_config& c = net_.config();
  const long count = static_cast<long>(raw_.size());
  int code = forward_ok;
  if (early_.empty()) {
    // Never longer than one window while it came: one whole pass, as forward_with gives it (no
    // window has run, so its time bound is the pass's whole bound).
    code = net_.forward_with(raw_.data(), raw_.size(), how_, out, error);
    figures_.at_end = out->frames > 0 ? 1 : 0;
  } else {
    out->tokens = c.vocab;
    out->frame_seconds = static_cast<double>(c.frame_step()) / c.sampling_rate;
    out->frames = 0;
    out->logprob.clear();
    code = net_.guarded_pass(out, error, [&]() -> int {
      const long F = c.frames_of(count);
      const std::size_t V = static_cast<std::size_t>(c.vocab);
      std::vector<float> x;
      double mean = 0, inv = 1;  // the whole answer's normalisation
      if (const int rc = normalise_input(raw_.data(), raw_.size(), c.do_normalize, &x, error, &mean, &inv)) return rc;
      out->logprob.resize(static_cast<std::size_t>(F) * V);
      out->frames = static_cast<int>(F);
      net::pass_lease lease(net_, how_);
      window_pass& pass = lease.pass();
      pass.set_deadline(deadline(begun));
      pass.group_norm_of(x.data(), count);
      const std::vector<float> scale = pass.group_norm_scale(), shift = pass.group_norm_shift();
      const long X = cut_.context_frames;
      for (const early_window& w : early_) {
        const double d = drift_of(w, mean, inv, scale, shift);
        figures_.largest_drift = std::max(figures_.largest_drift, d);
        figures_.drifts.push_back(d);
        float* to = out->logprob.data() + static_cast<std::size_t>(w.f0) * V;
        if (d <= cut_.drift) {
          std::copy(w.logprob.begin(), w.logprob.end(), to);
          continue;
        }
        long s0 = 0, s1 = 0;
        const long w0 = std::max(0L, w.f0 - X);
        net_.window_range(F, count, w0, w.f1 + X, &s0, &s1);
        pass.run(x.data() + s0, s1 - s0, w.f0 - w0, w.f1 - w0, to);
        ++figures_.again;
      }
      // The last window: its kept frames from the first one not run, with its left context.
      const long f0 = next_ * cut_.chunk_frames, w0 = std::max(0L, f0 - X);
      long s0 = 0, s1 = 0;
      net_.window_range(F, count, w0, F, &s0, &s1);
      pass.run(x.data() + s0, s1 - s0, f0 - w0, F - w0, out->logprob.data() + static_cast<std::size_t>(f0) * V);
      ++figures_.at_end;
      lease.done();
      return forward_ok;
    }, pass_time_bound(how_, raw_.size(), c.sampling_rate), static_cast<double>(count) / c.sampling_rate);
  }
  const double took = seconds_since(begun);
  spent_ += took;
  figures_.end_seconds += took;
  raw_.clear();
  raw_.shrink_to_fit();
  early_.clear();
  return code;
}

}  // namespace w2v

#include "engine/nn/w2v/net_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "engine/nn/w2v/w2v_pass.h"
#include "engine/nn/w2v/w2v_rows.h"
#include "engine/nn/w2v/window_jobs.h"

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
  features_.clear();
  parts_.clear();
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
  long frames = frames_wanted();
  // The front end's next step (once the window that moves the last one's start has run, from its
  // start); a frame more when its frames are here (the first append runs no step).
  if (cut_.early_features) {
    const long step = std::max(feat_to_, last_window_from()) + std::max(1, cut_.feature_frames);
    frames = std::min(frames, std::max(step, c.frames_of(static_cast<long>(raw_.size())) + 1));
  }
  return static_cast<std::size_t>((frames - 1) * c.frame_step() + c.receptive_field());
}

pass_clock::time_point net_stream::deadline(pass_clock::time_point now) const {
  const double bound = pass_time_bound(how_, raw_.size(), net_.config().sampling_rate);
  if (bound <= 0) return pass_clock::time_point::max();
  return now + std::chrono::duration_cast<pass_clock::duration>(std::chrono::duration<double>(bound - spent_));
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
    // The front end runs from the second append on: a recording given in one append is one whole
    // pass at the end.
    const bool came_before = !raw_.empty();
    raw_.insert(raw_.end(), samples, samples + count);
    for (std::size_t i = 0; i < count; ++i) {
      sum_ += samples[i];
      sq_ += static_cast<double>(samples[i]) * samples[i];
    }
    if (const int rc = run_due(error)) return rc;
    return came_before && cut_.early_features && !cut_.deferred ? run_features(error) : forward_ok;
  }, pass_time_bound(how_, raw_.size() + count, n.config().sampling_rate),
     static_cast<double>(raw_.size() + count) / n.config().sampling_rate);
  if (code != forward_ok) return fail(code, *error, error);
  return forward_ok;
}

net_stream::norm_stats net_stream::stats_so_far() {
  sum_first_conv();
  const long count = static_cast<long>(raw_.size());
  norm_stats st;
  if (net_.config().do_normalize && count > 0) {
    st.mean = sum_ / count;
    st.inv = 1.0 / std::sqrt(std::max(0.0, sq_ / count - st.mean * st.mean) + 1e-7);
  }
  group_norm_from(ch_sum_, ch_sq_, tap_sum_, conv_rows_, st.mean, st.inv, net_.group_norm(), &st.scale, &st.shift);
  return st;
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
  const long C = cut_.chunk_frames, X = cut_.context_frames;
  // The audio so far: its normalisation, the group norm of its first convolution's rows.
  const norm_stats now = stats_so_far();
  std::vector<float> x;
  while (F >= frames_wanted()) {
    const auto begun = clock_type::now();
    const auto charged = pass_clock::now();
    early_window w;
    w.f0 = next_ * C;
    w.f1 = w.f0 + C;
    w.stats = now;
    long s0 = 0, s1 = 0;
    const long w0 = std::max(0L, w.f0 - X);
    net_.window_range(F, count, w0, w.f1 + X, &s0, &s1);
    w.s0 = s0;
    w.s1 = s1;
    if (cut_.deferred) {
      // Run at the end with the statistics the drift rule picks.
      early_.push_back(std::move(w));
      ++next_;
      continue;
    }
    x.resize(static_cast<std::size_t>(s1 - s0));
    for (long i = s0; i < s1; ++i)
      x[static_cast<std::size_t>(i - s0)] = static_cast<float>((raw_[i] - now.mean) * now.inv);
    w.logprob.resize(static_cast<std::size_t>(C) * c.vocab);
    if (keeps_rows()) w.rows.resize(static_cast<std::size_t>(C) * c.hidden);
    net::pass_lease lease(net_, how_);
    window_pass& pass = lease.pass();
    pass.set_deadline(deadline(charged));
    pass.group_norm_given(now.scale, now.shift);
    pass.keep_rows(keeps_rows() ? how_.keep_layer : 0, keeps_rows() ? w.rows.data() : nullptr);
    pass.run(x.data(), s1 - s0, w.f0 - w0, w.f1 - w0, w.logprob.data());
    lease.done();
    early_.push_back(std::move(w));
    ++next_;
    ++figures_.early;
    spent_ += pass_seconds_since(charged);
    figures_.early_seconds += seconds_since(begun);
  }
  return forward_ok;
}

long net_stream::last_window_from() const {
  return std::max(0L, next_ * cut_.chunk_frames - cut_.context_frames);
}

void net_stream::drop_features_before(long f) {
  if (feat_to_ <= f) {
    features_.clear();
    parts_.clear();
    feat_from_ = feat_to_ = f;
    return;
  }
  if (feat_from_ >= f) return;
  const std::size_t W = static_cast<std::size_t>(net_.config().conv_dim.back());
  features_.erase(features_.begin(), features_.begin() + static_cast<std::ptrdiff_t>((f - feat_from_) * W));
  feat_from_ = f;
  while (!parts_.empty() && parts_.front().f1 <= f) parts_.erase(parts_.begin());
  if (!parts_.empty()) parts_.front().f0 = std::max(parts_.front().f0, f);
}

void net_stream::compute_features(window_pass& pass, long f0, long f1, const float* x, const norm_stats* stats) {
  const net_config& c = net_.config();
  const long P = c.frame_step(), R = c.receptive_field();
  const long s0 = f0 * P, s1 = (f1 - 1) * P + R;
  const std::size_t W = static_cast<std::size_t>(c.conv_dim.back());
  if (f1 > feat_to_) {
    features_.resize(static_cast<std::size_t>(f1 - feat_from_) * W);
    feat_to_ = f1;
  }
  std::vector<float> own;
  if (!x) {
    own.resize(static_cast<std::size_t>(s1 - s0));
    for (long i = s0; i < s1; ++i)
      own[static_cast<std::size_t>(i - s0)] = static_cast<float>((raw_[i] - stats->mean) * stats->inv);
  }
  pass.features(x ? x + s0 : own.data(), s1 - s0, static_cast<int>(f1 - f0),
                features_.data() + static_cast<std::size_t>(f0 - feat_from_) * W);
}

long net_stream::redo_features(window_pass& pass, const norm_stats& now, double bound, int step, const float* x) {
  long redone = 0;
  for (std::size_t i = 0; i < parts_.size();) {
    if (!(drift_of(parts_[i].stats, now) > bound)) {
      ++i;
      continue;
    }
    // This part and the drifted ones after it, as one.
    std::size_t j = i + 1;
    while (j < parts_.size() && drift_of(parts_[j].stats, now) > bound) ++j;
    const long f0 = parts_[i].f0, f1 = parts_[j - 1].f1;
    compute_features(pass, f0, f1, x, &now);
    redone += f1 - f0;
    parts_[i].f1 = f1;
    parts_[i].step = step;
    parts_[i].stats = now;
    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(i + 1), parts_.begin() + static_cast<std::ptrdiff_t>(j));
    ++i;
  }
  return redone;
}

int net_stream::run_features(std::string* error) {
  const net_config& c = net_.config();
  const long count = static_cast<long>(raw_.size());
  const long F = c.frames_of(count);
  if (F > (1L << 24)) {
    *error = "forward: the input is too long";
    return forward_bad_call;
  }
  drop_features_before(last_window_from());
  if (F - feat_to_ < std::max(1, cut_.feature_frames)) return forward_ok;
  const auto begun = clock_type::now();
  const auto charged = pass_clock::now();
  const norm_stats now = stats_so_far();
  const int step = ++figures_.feature_steps;
  net::pass_lease lease(net_, how_);
  window_pass& pass = lease.pass();
  pass.set_deadline(deadline(charged));
  pass.group_norm_given(now.scale, now.shift);
  // A bound of 0 computes everything again at the end: nothing is worth redoing before it.
  if (cut_.feature_drift > 0) figures_.features_redone += redo_features(pass, now, cut_.feature_drift / 2, step, nullptr);
  const long f0 = feat_to_;
  compute_features(pass, f0, F, nullptr, &now);
  if (!parts_.empty() && parts_.back().step == step)
    parts_.back().f1 = F;
  else
    parts_.push_back({f0, F, step, now});
  lease.done();
  spent_ += pass_seconds_since(charged);
  figures_.feature_seconds += seconds_since(begun);
  return forward_ok;
}

double net_stream::drift_of(const norm_stats& w, const norm_stats& whole) const {
  // A first-layer value z = A y + B of the raw first-convolution output y; the window's (A, B)
  // against the whole answer's (A*, B*): z = a z* + b with a = A / A*, b = B - a B*. At two spreads
  // from the channel's centre (|z*| <= |beta| + 2 |g|) that moves z by |a - 1| (|beta| + 2 |g|) + |b|,
  // measured in spreads |g|.
  const norm_weights& gn = net_.group_norm();
  double largest = 0;
  for (std::size_t c = 0; c < whole.scale.size(); ++c) {
    const double A = w.scale[c] * w.inv, B = w.shift[c] - A * w.mean * tap_sum_[c];
    const double As = whole.scale[c] * whole.inv, Bs = whole.shift[c] - As * whole.mean * tap_sum_[c];
    const double g = std::max(1e-6, std::fabs(static_cast<double>(gn.g[c])));
    const double a = As != 0 ? A / As : 1.0, b = B - a * Bs;
    largest = std::max(largest, (std::fabs(a - 1) * (std::fabs(static_cast<double>(gn.b[c])) + 2 * g) + std::fabs(b)) / g);
  }
  return largest;
}

// An early window's kept frames at the end: its posteriors as they came when its statistics
// drifted no more than the bound from the whole answer's; a deferred window run now as it would
// have run while the audio came; else run again with the whole answer's statistics. A window to
// run is added to *jobs (each job sets its pass's group norm and kept rows).
void net_stream::finish_early_window(const early_window& w, const norm_stats& whole, const float* x, long F, long count,
                                     float* logprob, float* rows, std::vector<window_job>* jobs) {
  const net_config& c = net_.config();
  const std::size_t V = static_cast<std::size_t>(c.vocab), H = static_cast<std::size_t>(c.hidden);
  const long X = cut_.context_frames;
  const double d = drift_of(w.stats, whole);
  figures_.largest_drift = std::max(figures_.largest_drift, d);
  figures_.drifts.push_back(d);
  float* to = logprob + static_cast<std::size_t>(w.f0) * V;
  float* rows_to = rows ? rows + static_cast<std::size_t>(w.f0) * H : nullptr;
  const long w0 = std::max(0L, w.f0 - X);
  const int layer = rows_to ? how_.keep_layer : 0;
  if (d <= cut_.drift && !w.logprob.empty()) {
    std::copy(w.logprob.begin(), w.logprob.end(), to);
    if (rows_to) std::copy(w.rows.begin(), w.rows.end(), rows_to);
    return;
  }
  if (d <= cut_.drift) {
    // Deferred: the window as it would have run while the audio came.
    ++figures_.at_end;
    jobs->push_back([this, &w, w0, to, rows_to, layer](window_pass& pass) {
      std::vector<float> xw(static_cast<std::size_t>(w.s1 - w.s0));
      for (long i = w.s0; i < w.s1; ++i)
        xw[static_cast<std::size_t>(i - w.s0)] = static_cast<float>((raw_[i] - w.stats.mean) * w.stats.inv);
      pass.group_norm_given(w.stats.scale, w.stats.shift);
      pass.keep_rows(layer, rows_to);
      pass.run(xw.data(), w.s1 - w.s0, w.f0 - w0, w.f1 - w0, to);
    });
    return;
  }
  long s0 = 0, s1 = 0;
  net_.window_range(F, count, w0, w.f1 + X, &s0, &s1);
  if (w.logprob.empty())
    ++figures_.at_end;
  else
    ++figures_.again;
  jobs->push_back([&w, &whole, x, s0, s1, w0, to, rows_to, layer](window_pass& pass) {
    pass.group_norm_given(whole.scale, whole.shift);
    pass.keep_rows(layer, rows_to);
    pass.run(x + s0, s1 - s0, w.f0 - w0, w.f1 - w0, to);
  });
}

// The last window: its kept frames from the first one not run, with its left context; its front
// end's output as it came, the parts that drifted and the frames not yet run computed with the
// whole answer's statistics.
void net_stream::finish_last_window(window_pass& pass, const norm_stats& whole, const float* x, long F, long count,
                                    float* logprob, float* rows) {
  const net_config& c = net_.config();
  const std::size_t V = static_cast<std::size_t>(c.vocab), H = static_cast<std::size_t>(c.hidden);
  const long f0 = next_ * cut_.chunk_frames, w0 = last_window_from();
  pass.group_norm_given(whole.scale, whole.shift);
  pass.keep_rows(rows ? how_.keep_layer : 0, rows ? rows + static_cast<std::size_t>(f0) * H : nullptr);
  if (parts_.empty()) {
    long s0 = 0, s1 = 0;
    net_.window_range(F, count, w0, F, &s0, &s1);
    pass.run(x + s0, s1 - s0, f0 - w0, F - w0, logprob + static_cast<std::size_t>(f0) * V);
  } else {
    drop_features_before(w0);
    figures_.features_at_end += redo_features(pass, whole, cut_.feature_drift, 0, x);
    if (feat_to_ < F) {
      figures_.features_at_end += F - feat_to_;
      compute_features(pass, feat_to_, F, x, nullptr);
    }
    pass.run_features(features_.data(), static_cast<int>(F - w0), f0 - w0, F - w0, logprob + static_cast<std::size_t>(f0) * V);
  }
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
  const auto charged = pass_clock::now();
  const net_config& c = net_.config();
  const long count = static_cast<long>(raw_.size());
  int code = forward_ok;
  if (early_.empty() && parts_.empty()) {
    // Never longer than one window while it came and no front end run: one whole pass, as
    // forward_with gives it (nothing has run, so its time bound is the pass's whole bound).
    code = net_.forward_with(raw_.data(), raw_.size(), how_, out, error);
    figures_.at_end = out->frames > 0 ? 1 : 0;
  } else {
    out->tokens = c.vocab;
    out->frame_seconds = static_cast<double>(c.frame_step()) / c.sampling_rate;
    out->frames = 0;
    out->logprob.clear();
    out->row_layer = out->row_width = 0;
    out->rows.clear();
    if (how_.keep_layer < 0 || how_.keep_layer > c.layers) {
      *error = "forward: no encoder layer " + std::to_string(how_.keep_layer) + " to keep the rows of (the network has " +
               std::to_string(c.layers) + ")";
      return forward_bad_call;
    }
    if (keeps_rows()) {
      out->row_layer = how_.keep_layer;
      out->row_width = c.hidden;
    }
    code = net_.guarded_pass(out, error, [&]() -> int {
      const long F = c.frames_of(count);
      const std::size_t V = static_cast<std::size_t>(c.vocab);
      std::vector<float> x;
      norm_stats whole;  // the whole answer's normalisation and group norm
      if (const int rc = normalise_input(raw_.data(), raw_.size(), c.do_normalize, &x, error, &whole.mean, &whole.inv))
        return rc;
      if (F <= 0) return forward_ok;
      out->logprob.resize(static_cast<std::size_t>(F) * V);
      out->frames = static_cast<int>(F);
      const std::size_t H = static_cast<std::size_t>(c.hidden);
      float* rows = nullptr;
      if (keeps_rows()) {
        out->rows.resize(static_cast<std::size_t>(F) * H);
        rows = out->rows.data();
      }
      net::pass_lease lease(net_, how_);
      window_pass& pass = lease.pass();
      pass.set_deadline(deadline(charged));
      pass.group_norm_of(x.data(), count);
      whole.scale = pass.group_norm_scale();
      whole.shift = pass.group_norm_shift();
      std::vector<window_job> jobs;
      for (const early_window& w : early_) finish_early_window(w, whole, x.data(), F, count, out->logprob.data(), rows, &jobs);
      ++figures_.at_end;
      // The last window runs beside the others unless its front end came in steps (they are the
      // stream's own state).
      const bool last_apart = !parts_.empty();
      if (!last_apart)
        jobs.push_back([&](window_pass& p) { finish_last_window(p, whole, x.data(), F, count, out->logprob.data(), rows); });
      const int at_once = windows_at_once(how_.windows_at_once, how_.threads, jobs.size());
      if (at_once <= 1 || last_apart) {
        for (const window_job& job : jobs) job(pass);
        if (last_apart) finish_last_window(pass, whole, x.data(), F, count, out->logprob.data(), rows);
        lease.done();
        return forward_ok;
      }
      // Side by side (window_jobs.h): the lease's state goes back first, for one of their threads.
      lease.done();
      const double bound = pass_time_bound(how_, raw_.size(), c.sampling_rate);
      const double left = bound > 0 ? bound - spent_ - pass_seconds_since(charged) : 0;
      if (bound > 0 && left <= 0) throw pass_timed_out{};
      double helpers = 0;
      run_window_jobs(net_, how_, jobs, at_once, left, &helpers);
      // Charged as the longest of the threads (the caller's own share is among them).
      spent_ += std::max(0.0, helpers - pass_seconds_since(charged));
      return forward_ok;
    }, pass_time_bound(how_, raw_.size(), c.sampling_rate), static_cast<double>(count) / c.sampling_rate);
  }
  spent_ += pass_seconds_since(charged);
  figures_.end_seconds += seconds_since(begun);
  raw_.clear();
  raw_.shrink_to_fit();
  early_.clear();
  features_.clear();
  features_.shrink_to_fit();
  parts_.clear();
  return code;
}

}  // namespace w2v

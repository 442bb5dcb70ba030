/*
 * Lays out parameter frames in one block, derives their delta and acceleration, and cuts and
 * repairs the voiced core of a pitch segment. process_segment works in place on the pitch buffer:
 * it finds runs of steady pitch, picks or joins them into a core, zeroes the rest, then fills
 * gaps, corrects outliers and smooths, in that order. calc_pitch_feature reallocates the same
 * buffer and frees it at the end, so values loaded for a segment do not survive it.
 */
#include "engine/signal/pitch/pitch_transform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace pitch {

namespace {

// The divisor that turns the weighted differences of calc_delta into a slope. For w = 2 it is 2 *
// (1 + 4) = 10; a track rising by 1 per frame sums to 1 * 2 + 2 * 4 = 10, so its delta is 1.
float window_norm(int w) {
  int s = 0;
  for (int k = 1; k <= w; ++k) s += k * k;
  return 2.0f * static_cast<float>(s);
}

// Thresholds given in single precision and compared in double precision.
constexpr double k_share_alone = static_cast<double>(0.9f);
constexpr double k_cost_rise = static_cast<double>(0.0001f);
constexpr double k_octave_high = static_cast<double>(1.7f);
constexpr double k_octave_back = static_cast<double>(1.6f);
constexpr double k_octave_low = static_cast<double>(0.65f);
constexpr double k_octave_up_back = static_cast<double>(0.7f);
// Thresholds given in double precision.
constexpr double k_share_run = 0.7;
constexpr double k_core_cover = 0.8;
constexpr double k_high_pitch = 400.0;
constexpr double k_octave_down_back = 0.7;
// Just under 0.8, so a core with exactly four of five frames unvoiced is refused.
constexpr double k_max_unvoiced = 0.79999999;
// Just over 0.1, so a core of 6 frames in a segment of 60 is refused.
constexpr double k_min_length = 0.1000000001;
constexpr float k_jump = 40.0f;
// An octave loop never needs more steps than a float has exponent range.
constexpr int k_max_octave_steps = 256;

// A frame range with a pending factor. The stored values stay as they are until merge applies
// scale, so a trial octave correction can be undone by setting it back to 1.
struct run {
  int start;
  int end;  // exclusive
  float scale = 1.0f;
  int length() const { return end - start; }
};

// The working view of the segment: frame i's pitch is the first static value of row i.
class segment {
 public:
  segment(CPitchBuffer& b, int length) : buf_(b), length_(length) {}
  float& p(int i) { return buf_.static_of(static_cast<std::size_t>(i))[0]; }
  int length() const { return length_; }

  // Zero frames inside the run count too. Runs come from find_runs with at least two frames, so
  // the length is not 0.
  double scaled_mean(const run& r) {
    double sum = 0;
    for (int i = r.start; i < r.end; ++i) sum += p(i);
    return r.scale * sum / r.length();
  }

  // Collects stretches whose frame-to-frame steps stay within k_jump. The values 0, 0, 200, 210,
  // 205, 207, 0 give steps 0, 0, 200, 10, 5, 2, 207: frame 2 fails on its own step up from zero,
  // so the run is [3, 6), long enough for a minimum of 2 but not of 4.
  std::vector<run> find_runs(int min_length) {
    const int L = length_;
    std::vector<float> d(static_cast<std::size_t>(L));
    for (int k = 1; k < L; ++k) d[static_cast<std::size_t>(k)] = std::fabs(p(k - 1) - p(k));
    // Frame 0 has no predecessor and borrows the step to frame 1.
    d[0] = L > 1 ? d[1] : 0.0f;
    std::vector<run> runs;
    int k = 0;
    while (k < L) {
      while (k < L - 1 && p(k) == 0.0f) ++k;
      int m = k;
      while (m < L && d[static_cast<std::size_t>(m)] <= k_jump) ++m;
      if (m - k >= min_length) runs.push_back({k, m});
      // The frame at the jump is skipped, so two runs are never adjacent.
      k = m + 1;
    }
    return runs;
  }

  // Sums the changes of slope, so a straight line costs 0. Both neighbours must lie in the run;
  // fewer than three frames give 0.
  float second_difference_sum(const run& r) {
    float s = 0;
    for (int i = r.start + 1; i <= r.end - 2; ++i) s += std::fabs((p(i) - p(i - 1)) - (p(i + 1) - p(i))) * r.scale;
    return s;
  }

  float continuity_cost(const run& a, const run& b) {
    float cost = second_difference_sum(a);
    if (b.start != a.end) {
      // The slope of a straight line across the gap, compared with the last step of a and the
      // first of b. From 102 at frame 9 to 108 at frame 12, g is 6 / 3 = 2, which adds nothing if
      // both steps are 2 as well.
      const float g =
          (p(b.start) * b.scale - p(a.end - 1) * a.scale) / static_cast<float>(b.start - a.end + 1);
      cost += std::fabs(g - (p(a.end - 1) - p(a.end - 2)) * a.scale);
      cost += std::fabs(g - (p(b.start + 1) - p(b.start)) * b.scale);
    }
    return cost + second_difference_sum(b);
  }

  // Doubles (or halves) one run's scale until the two means are within an octave band. Runs of
  // no positive mean are left alone.
  void octave_correct(run& a, run& b) {
    const double ma = scaled_mean(a), mb = scaled_mean(b);
    // Written as !(x > 0) so that NaN is refused as well.
    if (!(ma > 0) || !(mb > 0) || !std::isfinite(ma) || !std::isfinite(mb)) return;
    const double c = ma / mb;
    int steps = 0;
    if (c > k_octave_high) {
      // The higher mean decides which run moves. Means of 220 and 110 double b to 220; means of
      // 440 and 220 halve a to 220, as 440 is not below 400.
      if (ma < k_high_pitch) {
        do b.scale *= 2.0f;
        while (ma / scaled_mean(b) > k_octave_back && ++steps < k_max_octave_steps);
      } else {
        do a.scale *= 0.5f;
        while (scaled_mean(a) / mb > k_octave_back && ++steps < k_max_octave_steps);
      }
    } else if (c < k_octave_low) {
      // The mirror case, where b has the higher mean.
      if (mb < k_high_pitch) {
        do a.scale *= 2.0f;
        while (scaled_mean(a) / mb < k_octave_up_back && ++steps < k_max_octave_steps);
      } else {
        do b.scale *= 0.5f;
        while (ma / scaled_mean(b) < k_octave_down_back && ++steps < k_max_octave_steps);
      }
    }
  }

  void merge(run& a, run& b) {
    if (a.scale != 1.0f)
      for (int i = a.start; i < a.end; ++i) p(i) *= a.scale;
    // a is already rescaled here and b is not, hence the factor on p(b.start) alone. From 100 to
    // 106 over two gap frames, g is 6 / 3 = 2 and the gap becomes 102, 104, whatever it held
    // before.
    const float g = (p(b.start) * b.scale - p(a.end - 1)) / static_cast<float>(b.start - a.end + 1);
    for (int k = a.end; k < b.start; ++k) p(k) = p(a.end - 1) + g * static_cast<float>(k - a.end + 1);
    if (b.scale != 1.0f)
      for (int i = b.start; i < b.end; ++i) p(i) *= b.scale;
    // The factors are now in the values; left in place, the next join would apply them again.
    a.scale = b.scale = 1.0f;
  }

  void join(run& a, run& b) {
    const float before = continuity_cost(a, b);
    octave_correct(a, b);
    const float after = continuity_cost(a, b);
    // The correction is dropped if it makes the joined curve rougher. This must happen before
    // merge, which writes the scales into the buffer.
    if (static_cast<double>(after) - static_cast<double>(before) > k_cost_rise) a.scale = b.scale = 1.0f;
    merge(a, b);
  }

  // Needs at least one run. Shares are measured against the frames of all runs, not against the
  // segment length.
  void choose_core(std::vector<run>& runs, int* b, int* e) {
    const std::size_t n = runs.size();
    double total = 0;
    for (const run& r : runs) total += r.length();
    auto share = [&](const run& r) { return r.length() / total; };
    if (n == 1) {
      *b = runs[0].start, *e = runs[0].end;
    } else if (n == 2) {
      // 0.9f widened to double is slightly below 0.9, so 18 of 20 frames already pass.
      if (share(runs[0]) > k_share_alone) {
        *b = runs[0].start, *e = runs[0].end;
      } else if (share(runs[1]) > k_share_alone) {
        *b = runs[1].start, *e = runs[1].end;
      } else {
        join(runs[0], runs[1]);
        *b = runs[0].start, *e = runs[1].end;
      }
    } else if (length_ > 200) {
      // Three or more runs in a long segment: the longest is taken alone, the earlier one on a
      // tie.
      std::size_t best = 0;
      for (std::size_t j = 1; j < n; ++j)
        if (runs[j].length() > runs[best].length()) best = j;
      *b = runs[best].start, *e = runs[best].end;
    } else {
      const int first = runs[0].start;
      int x = runs[0].end;
      for (std::size_t j = 0; j + 1 < n; ++j) {
        // A dominant run is returned alone, even when earlier runs have already been joined to it.
        if (share(runs[j]) > k_share_run) {
          *b = runs[j].start, *e = runs[j].end;
          return;
        }
        join(runs[j], runs[j + 1]);
        x = runs[j + 1].end;
        // Joining stops once the span covers enough: frames 5 to 90 of 100 give 0.85, and later
        // runs are left out.
        if (static_cast<double>(x - first) / length_ > k_core_cover) break;
      }
      *b = first, *e = x;
    }
  }

  void interpolate(int b, int e) {
    double sum = 0;
    int voiced = 0;
    for (int i = b; i < e; ++i)
      if (p(i) != 0.0f) sum += p(i), ++voiced;
    if (voiced == 0) return;
    const float mu = static_cast<float>(sum / voiced);
    // Voiced edges give each gap a value on both sides and stop the search for w below.
    if (p(b) == 0.0f) p(b) = mu;
    if (p(e - 1) == 0.0f) p(e - 1) = mu;
    for (int z = b + 1; z < e - 1; ++z) {
      if (p(z) != 0.0f) continue;
      int w = z;
      while (p(w) == 0.0f) ++w;  // p(e - 1) is voiced
      // p(z - 1) is voiced, being the edge, a voiced frame or one just filled. Three zeros between
      // 100 and 120 become 105, 110, 115.
      const float from = p(z - 1), to = p(w);
      for (int i = 0; z + i < w; ++i) p(z + i) = from + static_cast<float>(i + 1) * (to - from) / static_cast<float>(w - z + 1);
      z = w;
    }
  }

  void correct_outliers(int b, int e) {
    if (e - b < 5) return;
    const int blocks = (e - b) / 5;
    float mu = 0;
    for (int f = b; f < e; ++f) {
      // Each block of five sets the mean for its frames. With 13 frames there are two blocks, and
      // the last three frames keep the second mean, so p(f + 4) stays inside the core.
      if ((f - b) % 5 == 0 && (f - b) / 5 < blocks) mu = (p(f) + p(f + 1) + p(f + 2) + p(f + 3) + p(f + 4)) / 5.0f;
      if (mu == 0.0f) continue;
      const float ratio = p(f) / mu;
      if (!(ratio < 0.65f || ratio > 1.6f)) continue;
      // Corrected in place, so the left neighbour may already be a repaired value. The two ends
      // have neighbours on one side only and use the nearest three.
      if (f == b)
        p(f) = (p(f + 1) + p(f + 2) + p(f + 3)) / 3.0f;
      else if (f < e - 1)
        p(f) = (p(f - 1) + p(f + 1)) / 2.0f;
      else
        p(f) = (p(f - 3) + p(f - 2) + p(f - 1)) / 3.0f;
    }
  }

  void smooth(int b, int e) {
    if (e - b < 3) return;
    // Averages are taken from a copy, or smoothed values would feed into the next frame.
    std::vector<float> q(static_cast<std::size_t>(e - b));
    for (int i = b; i < e; ++i) q[static_cast<std::size_t>(i - b)] = p(i);
    p(b) = (q[0] + q[1] + q[2]) / 3.0f;
    for (int i = b + 1; i < e - 1; ++i) {
      const auto j = static_cast<std::size_t>(i - b);
      p(i) = (q[j - 1] + q[j] + q[j + 1]) / 3.0f;
    }
  }

 private:
  CPitchBuffer& buf_;
  int length_;
};

}  // namespace

CParamBuffer::CParamBuffer() : CParamBuffer(12, 39, 2, 2) {}

CParamBuffer::CParamBuffer(int last_static, int value_count, int delta_window, int acc_window)
    : last_static_(last_static),
      value_count_(value_count),
      delta_window_(delta_window),
      acc_window_(acc_window),
      delta_norm_(window_norm(delta_window)),
      acc_norm_(window_norm(acc_window)) {}

CParamBuffer::~CParamBuffer() { free_frames(); }

void CParamBuffer::free_frames() {
  std::free(frames_);
  frames_ = nullptr;
  count_ = 0;
}

bool CParamBuffer::alloc_frames(std::size_t n) {
  free_frames();
  if (n == 0) return true;
  const std::size_t values = static_cast<std::size_t>(value_count_);
  // Halving the limit leaves room for the rounding up below.
  if (n > (std::numeric_limits<std::size_t>::max() / 2) / (sizeof(frame_rec) + values * sizeof(float))) return false;
  std::size_t bytes = n * sizeof(frame_rec) + n * values * sizeof(float);
  // The size is made a multiple of the alignment: with 8-byte pointers, 3 pitch frames need 96 +
  // 36 = 132 bytes, rounded to 144.
  bytes = (bytes + 15) / 16 * 16;
  void* block = std::aligned_alloc(16, bytes);
  if (!block) return false;
  std::memset(block, 0, bytes);
  frames_ = static_cast<frame_rec*>(block);
  float* v = reinterpret_cast<float*>(frames_ + n);
  const std::size_t part = static_cast<std::size_t>(last_static_) + 1;
  for (std::size_t i = 0; i < n; ++i) {
    float* f = v + i * values;
    // value_count_ has to cover three parts: 13 static values put them at 0, 13 and 26 of 39.
    frames_[i] = {f, f + part, f + 2 * part, nullptr};
  }
  count_ = n;
  return true;
}

void CParamBuffer::calc_delta(std::size_t n) {
  first_kept_ = received_ = next_delta_ = next_acc_ = 0;
  if (n > count_) n = count_;
  if (n == 0) return;
  const auto last = static_cast<long long>(n) - 1;
  auto at = [last](long long t) { return static_cast<std::size_t>(t < 0 ? 0 : (t > last ? last : t)); };
  const int parts = last_static_ + 1;
  for (long long t = 0; t <= last; ++t)
    for (int j = 0; j < parts; ++j) {
      float s = 0;
      for (int k = 1; k <= delta_window_; ++k)
        s += static_cast<float>(k) * (static_of(at(t + k))[j] - static_of(at(t - k))[j]);
      delta_of(static_cast<std::size_t>(t))[j] = s / delta_norm_;
    }
  // A separate pass, since the acceleration at t reads deltas of later frames.
  for (long long t = 0; t <= last; ++t)
    for (int j = 0; j < parts; ++j) {
      float s = 0;
      for (int k = 1; k <= acc_window_; ++k)
        s += static_cast<float>(k) * (delta_of(at(t + k))[j] - delta_of(at(t - k))[j]);
      acc_of(static_cast<std::size_t>(t))[j] = s / acc_norm_;
    }
  received_ = next_delta_ = next_acc_ = static_cast<int>(n);
}

bool CTransform::process_segment(int& begin, int& end, segment_info* info) {
  offset_ = begin;
  // Widened first, as end - begin could overflow an int.
  const long long span = static_cast<long long>(end) - begin;
  segment_info found;
  int b = 0, e = 0;
  bool usable = false;
  if (span > 0 && static_cast<unsigned long long>(span) <= pitch_.frame_count()) {
    const int L = static_cast<int>(span);
    segment s(pitch_, L);
    bool voiced = false;
    for (int i = 0; i < L && !voiced; ++i) voiced = s.p(i) != 0.0f;
    b = 0, e = L;
    if (voiced) {
      if (L >= 7) {
        // Runs of four frames are preferred; two are accepted only if there are none.
        std::vector<run> runs = s.find_runs(4);
        if (runs.empty()) runs = s.find_runs(2);
        if (!runs.empty()) s.choose_core(runs, &b, &e);
      }
      while (e - b < 6 && e < L) ++e;
      while (e - b < 6 && b > 0) --b;
      // The core has just been widened towards six frames, to the right first: [10, 13) in a
      // segment of 14 becomes [8, 14).
      for (int i = 0; i < b; ++i) s.p(i) = 0.0f;
      for (int i = e; i < L; ++i) s.p(i) = 0.0f;
      // Counted before interpolate, which fills the zeros.
      int zeros = 0;
      for (int i = b; i < e; ++i) zeros += s.p(i) == 0.0f;
      found.unvoiced_ratio = static_cast<double>(zeros) / (e - b);
      found.length_ratio = static_cast<double>(e - b) / L;
      s.interpolate(b, e);
      s.correct_outliers(b, e);
      s.smooth(b, e);
    }
    // A segment with no voiced frame keeps the defaults 1.0 and 0.0 and fails here.
    usable = found.unvoiced_ratio <= k_max_unvoiced && found.length_ratio >= k_min_length;
    if (!usable)
      for (int i = b; i < e; ++i) s.p(i) = 0.0f;
    begin = offset_ + b;
    end = offset_ + e;
  }
  if (info) *info = found;
  return usable;
}

bool CTransform::calc_pitch_feature(float* frames, std::size_t n) {
  // No frames count as success, even with a null pointer.
  if (!frames || n == 0) return n == 0;
  if (!pitch_.alloc_frames(n)) return false;
  for (std::size_t i = 0; i < n; ++i) pitch_.static_of(i)[0] = frames[3 * i];
  pitch_.calc_delta(n);
  for (std::size_t i = 0; i < n; ++i) {
    frames[3 * i] = pitch_.static_of(i)[0];
    frames[3 * i + 1] = pitch_.delta_of(i)[0];
    frames[3 * i + 2] = pitch_.acc_of(i)[0];
  }
  pitch_.free_frames();
  return true;
}

}  // namespace pitch

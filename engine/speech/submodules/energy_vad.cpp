/*
 * Finds the frames that hold speech in a complete recording, by two independent routes. In the
 * first, proto_frame_energies turns the samples into energies and proto_vadet walks that list,
 * alternating between a search for a start and a walk to the end of the speech. In the second,
 * pexa_vadet_bounds streams the samples through a vad_ns::vadet and rebuilds a list from its
 * endpoints. Both routes give pairs of frame numbers and keep nothing between calls.
 */
#include "engine/speech/submodules/energy_vad.h"

#include <algorithm>
#include <cmath>

#include "engine/speech/frontend/vadet.h"

namespace speechproc {

namespace {
constexpr std::size_t k_window = 400;
constexpr std::size_t k_shift = 160;
// The floor keeps the logarithms in proto_vadet in range: ln 400000 is about 12.9, so both ln m -
// 4 and ln m - 11 stay positive. With a mean below e^11 (about 59874) the high threshold would
// change sign.
constexpr double k_energy_floor = 400000.0;
constexpr double k_log_offset = 4.0;
constexpr int k_start_run = 5;
constexpr int k_high_run = 4;
constexpr int k_end_confirm = 3;
constexpr int k_min_speech = 35;
constexpr int k_search_window = 20;
constexpr int k_confirm_window = 40;
constexpr int k_tail_window = 15;
constexpr int k_tail = 8;
constexpr int k_frames_per_wrap = 1600;

// The longest run of energies above level in frames from .. to - 1.
int longest_run(const std::vector<double>& e, int from, int to, double level) {
  int best = 0, run = 0;
  for (int k = from; k < to; ++k) {
    run = e[static_cast<std::size_t>(k)] > level ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

int count_above(const std::vector<double>& e, int from, int to, double level) {
  int n = 0;
  for (int k = from; k < to; ++k) n += e[static_cast<std::size_t>(k)] > level ? 1 : 0;
  return n;
}
}  // namespace

std::vector<double> proto_frame_energies(const std::int16_t* samples, std::size_t count) {
  std::vector<double> e;
  if (!samples || count < k_window) return e;
  // Samples after the last whole window are left out: 720 samples give (720 - 400) / 160 + 1 = 3
  // frames, and so do 879.
  const std::size_t n = (count - k_window) / k_shift + 1;
  e.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::int16_t* w = samples + k * k_shift;
    double sum = 0.0;
    for (std::size_t i = 0; i < k_window; ++i) sum += w[i];
    const double m = sum / static_cast<double>(k_window);
    double v = 0.0;
    for (std::size_t i = 0; i < k_window; ++i) v += (w[i] - m) * (w[i] - m);
    e.push_back(v + k_energy_floor);
  }
  return e;
}

// q is the search position, r the frame being read and s the start of the current candidate. The
// energies must carry the floor added by proto_frame_energies. Three frames or fewer give no
// segment.
frame_bounds proto_vadet(const std::vector<double>& e) {
  frame_bounds out;
  const int n = static_cast<int>(e.size());
  auto at = [&](int k) { return e[static_cast<std::size_t>(k)]; };
  int q = 0, r = 0, s = 0;
  bool first = true;
  double first_mean = 0.0;
  while (true) {
    // Search for a start.
    if (r > n || q + 3 >= n) break;
    const double m = (at(q) + at(q + 1) + at(q + 2)) / 3.0;
    if (q == 0) first_mean = m;
    // Both thresholds follow the three-frame mean m at q, so they change as the search moves. At
    // the bare floor, low is about 6.7 x m and high about 71 x m.
    const double low = 60.0 * m / (std::log(m) - k_log_offset);
    r = q + 1;
    const int end = std::min(r + k_search_window, n);
    int best = 0, cand = 0, run = 0;
    for (int k = r; k < end; ++k) {
      if (at(k) > low) {
        ++run;
        continue;
      }
      if (run > best) {
        best = run;
        cand = k <= k_start_run ? 0 : k - k_start_run;
      }
      run = 0;
    }
    // A run still open at the window's end has not met the closing branch above, so it is weighed
    // here, and on a tie it wins over an earlier run. With end 21 and a run of 8, the run begins
    // at frame 13 and the candidate at 8.
    if (run > 0 && run >= best) {
      best = run;
      cand = std::max(end - run - k_start_run, 0);
    }
    if (best < k_start_run) {
      ++q;
      continue;
    }
    const double high = 1200.0 * m / ((std::log(m) - k_log_offset) * (std::log(m) - 11.0));
    // Passing low is not enough for a start: four frames in a row must also pass high within 20
    // frames of the candidate, otherwise the search moves on by one frame.
    if (longest_run(e, cand, std::min(cand + k_search_window, n), high) < k_high_run) {
      ++q;
      continue;
    }
    // The search goes on past this position afterwards, so that the same start is never found
    // twice (a segment from frame 0 of a loud start may end before it).
    int next_search = q + 1;
    r = s = cand;
    if (first) {
      first = false;
      // A recording that starts loud: speech from frame 0 when its first frames are high.
      if (!(low > first_mean) && longest_run(e, 0, std::min(n, k_search_window), high) > k_start_run) {
        q = r = s = 0;
        next_search = 0;
      }
    }
    // In speech.
    bool searching_again = false;
    while (true) {
      while (r < n && at(r) >= low) ++r;
      if (r >= n) {
        if (n - s >= k_min_speech) out.emplace_back(std::max(s, 0), n - 1);
        return out;
      }
      const int dip = r;
      // Three frames above high among the next 40 make this dip a pause inside the speech, so the
      // walk steps over it and the segment stays open.
      if (count_above(e, r, std::min(r + k_confirm_window, n), high) >= k_end_confirm) {
        ++r;
        continue;
      }
      int end_frame = dip;
      // With s = 10, a dip at frame 44 gives 34 frames and the candidate is dropped; a dip at 45
      // gives 35 and it is kept.
      if (end_frame - s < k_min_speech) {
        // The search always moves on, also when the candidate began before its search position.
        q = std::max(r, next_search);
        searching_again = true;
        break;
      }
      end_frame = r;
      // Weak sound after the dip, three of 15 frames above low, lengthens the segment by up to 8
      // frames, and the next search then starts behind that tail.
      if (count_above(e, r, std::min(r + k_tail_window, n), low) >= k_end_confirm) r = end_frame = std::min(r + k_tail, n);
      out.emplace_back(std::max(s, 0), std::min(end_frame, n - 1));
      if (r < n) {
        q = std::max(r, next_search);
        searching_again = true;
      }
      break;
    }
    if (!searching_again) break;
  }
  return out;
}

int pexa_vadet_bounds(const std::int16_t* samples, std::size_t count, frame_bounds* out) {
  out->clear();
  vad_ns::vadet det;
  int rc = 0;
  int begin_wraps = 0, end_wraps = 0;
  int prev_begin = -1, prev_end = -1;
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t pos = 0; pos + k_shift <= count; pos += k_shift) {
    rc = det.process(samples + pos, static_cast<std::uint32_t>(k_shift * sizeof(std::int16_t)));
    det.copy_endpoints(&pairs);
    if (pairs.empty()) continue;
    int begin = pairs.back().first / static_cast<int>(k_shift);
    int end = pairs.back().second;
    if (end > 0) end /= static_cast<int>(k_shift);
    // A position lower than the one before is taken as a restart of the detector's count, worth
    // 1600 frames: a begin of 10 after 1590 becomes 1610. The previous values are stored without
    // the added wraps, so the next comparison is like with like.
    if (prev_begin >= 0 && begin < prev_begin) ++begin_wraps;
    if (prev_end >= 0 && end < prev_end) ++end_wraps;
    prev_begin = begin;
    prev_end = end;
    begin += begin_wraps * k_frames_per_wrap;
    end += end_wraps * k_frames_per_wrap;
    if (out->empty()) {
      out->emplace_back(begin, end);
    } else if (begin == out->back().first) {
      if (end > out->back().second) out->back().second = end;
    } else if (end != out->back().second) {
      out->emplace_back(begin, end);
    }
  }
  return rc;
}

}  // namespace speechproc

/*
 * Turns one word's pitch frames into slope features and a verdict. process runs the steps in a
 * fixed order: set_pitch fills values_, pitch_precess derives segments_ and contour_, extract_ftr
 * computes features_ from those, and check scales them by name and asks the model. The steps pass
 * their results through members, so each relies on the one before having run for the same word.
 * judged_, failed_ and covered_ carry the outcome between them: missing frames can leave a word
 * unjudged, while a fully covered word without a usable contour gets -1.
 */
#include "engine/checks/detectcalc/rising_tone_check.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/models/svm_res.h"
#include "engine/res/svm/svm_classifier.h"

namespace detectcalc {

namespace {

constexpr int k_frame_reader = 3;
constexpr float k_jump = 50.0f, k_share = 0.7f, k_cost_margin = 0.0001f;
constexpr std::size_t k_long = 4, k_many = 200;

int fail() { return scom::ret_code(scom::ec::fail); }

// An empty vector gives 0, which octave_correct then refuses as a mean that is not above 0.
float mean_of(const std::vector<float>& v) {
  if (v.empty()) return 0.0f;
  double sum = 0.0;
  for (float x : v) sum += x;
  return static_cast<float>(sum / static_cast<double>(v.size()));
}

void scale(pitch_segment* s, float by) {
  for (float& x : s->values) x *= by;
}

// The contour of the joined pair: A, the plain merge, unless B, the merge after octave correction
// of `later` against `earlier`, is not rougher by more than the margin.
pitch_segment join_pair(const pitch_segment& earlier, const pitch_segment& later) {
  pitch_segment a, b;
  merge_segments(earlier, later, &a);
  pitch_segment r = earlier, s = later;
  octave_correct(&s, &r);  // no correction (a mean of 0) keeps the copies as they are
  merge_segments(r, s, &b);
  // Ties and differences within the margin go to the corrected merge.
  return contour_cost(b.values) - contour_cost(a.values) > k_cost_margin ? a : b;
}

}  // namespace

// The arguments may come in either order, but out must be neither of them, because it is emptied
// before they are read.
int merge_segments(const pitch_segment& x, const pitch_segment& y, pitch_segment* out) {
  const pitch_segment& e = y.first < x.first ? y : x;
  const pitch_segment& l = y.first < x.first ? x : y;
  *out = pitch_segment{};
  if (l.first <= e.last) return fail();
  out->first = e.first;
  out->last = l.last;
  out->values = e.values;
  // The line runs from the last value before the gap to the first after it. With 100 at position 4
  // and 130 at position 7, span is 3 and positions 5 and 6 get 110 and 120, so positions and
  // values stay one to one.
  if (l.first > e.last + 1) {
    const float from = e.values.empty() ? 0.0f : e.values.back();
    const float to = l.values.empty() ? 0.0f : l.values.front();
    const float span = static_cast<float>(l.first - e.last);
    for (int p = e.last + 1; p < l.first; ++p)
      out->values.push_back(from + static_cast<float>(p - e.last) * (to - from) / span);
  }
  out->values.insert(out->values.end(), l.values.begin(), l.values.end());
  return 0;
}

// A steady slope costs nothing and a bend costs its size: 100, 110, 100 gives |-10 - 10| = 20.
float contour_cost(const std::vector<float>& v) {
  if (v.size() < 3) return 0.0f;
  float sum = 0.0f;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) sum += std::fabs((v[i + 1] - v[i]) - (v[i] - v[i - 1]));
  return sum;
}

int octave_correct(pitch_segment* s, pitch_segment* r) {
  const float ms = mean_of(s->values), mr = mean_of(r->values);
  // Voiced values are above 0; a mean that is not leaves both as they are.
  if (!(ms > 0.0f) || !(mr > 0.0f)) return fail();
  // The 400 limit decides which side moves, so that doubling is used for lower pitch and halving
  // for higher. With r at 220 and s at 110 the ratio is 2 and s is doubled; with r at 440 and s at
  // 220, r is halved instead. Each pass changes the ratio by a factor of two, and the means above
  // 0 checked before are what let the loops end.
  const float ratio = mr / ms;
  if (ratio > 1.7f) {
    if (mr < 400.0f)
      while (mean_of(r->values) / mean_of(s->values) > 1.6f) scale(s, 2.0f);
    else
      while (mean_of(r->values) / mean_of(s->values) > 1.6f) scale(r, 0.5f);
  } else if (ratio < 0.65f) {
    if (ms < 400.0f)
      while (mean_of(r->values) / mean_of(s->values) < 0.7f) scale(r, 2.0f);
    else
      while (mean_of(r->values) / mean_of(s->values) < 0.7f) scale(s, 0.5f);
  }
  return 0;
}

int fit_line(const float* v, std::size_t m, line_fit* out) {
  if (m < 3) return fail();
  double si = 0, sv = 0, siv = 0, sii = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const double x = static_cast<double>(i);
    si += x;
    sv += v[i];
    siv += x * v[i];
    sii += x * x;
  }
  const double n = static_cast<double>(m);
  // The denominator is above 0 for the 3 or more distinct positions required here. For 1, 3, 5 it
  // is 3 * 5 - 3 * 3 = 6 and the numerator 3 * 13 - 3 * 9 = 12, so the slope is 2 and the
  // intercept 1.
  const double slope = (n * siv - si * sv) / (n * sii - si * si);
  const double intercept = (sv - slope * si) / n;
  double res = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const double e = v[i] - slope * static_cast<double>(i) - intercept;
    res += e * e;
  }
  *out = line_fit{static_cast<float>(slope), static_cast<float>(intercept), static_cast<float>(res / n)};
  return 0;
}

// segments_ and contour_ are not touched here; set_pitch empties them for a word without frames,
// and pitch_precess replaces them otherwise.
void rising_tone_check::reset() {
  verdict_ = 1;
  failed_ = false;
  judged_ = true;
  covered_ = true;
  syll_start_ = syll_end_ = 0;
  values_.clear();
  features_.clear();
  sample_.clear();
  pitch_ = nullptr;
  model_ = nullptr;
  rec_ = nullptr;
  word_ = nullptr;
}

void rising_tone_check::set_inputs(data_buffer<float>* pitch, sres::svm_res_i* model, paper_info_mgr_i* rec,
                                   DOMElement* word) {
  pitch_ = pitch;
  model_ = model;
  rec_ = rec;
  word_ = word;
}

// Stands in for set_pitch, so the later steps are then called one by one; process would read the
// frames again and overwrite these values.
void rising_tone_check::set_values(std::vector<float> values, int syll_start, int syll_end, bool covered) {
  values_ = std::move(values);
  syll_start_ = syll_start;
  syll_end_ = syll_end;
  covered_ = covered;
  judged_ = true;
}

int rising_tone_check::process() {
  if (!pitch_ || !model_ || !rec_ || !word_) {
    log_error("rising_tone_check::process input data is NULL!");
    return fail();
  }
  if (const int rc = set_pitch()) {
    log_error("rising_tone_check::process set_pitch failed");
    return rc;
  }
  if (!judged_) return 0;
  if (const int rc = pitch_precess()) {
    log_error("rising_tone_check::process pitch_precess failed");
    return rc;
  }
  if (const int rc = extract_ftr()) {
    // Missing frames may be the reason that no contour was found, so no verdict is given. A partly
    // covered word whose contour does yield features goes on to check like any other.
    if (!failed_ || !covered_) {
      log_warning("rising_tone_check::process extract_ftr failed: the pitch track does not cover the word, it is "
                  "not judged");
      judged_ = false;
      return 0;
    }
    // Nothing voiced in a word the track covers: not rising (check).
    (void)rc;
  }
  if (const int rc = check()) {
    log_error("rising_tone_check::process check failed");
    return rc;
  }
  return 0;
}

int rising_tone_check::set_pitch() {
  std::int32_t wb = 0, we = 0, sb = 0, se = 0;
  read_int(word_, "beg_pos", &wb);
  read_int(word_, "end_pos", &we);
  if (DOMElement* syll = rec_->last_at_level(word_, "syll", k_link)) {
    read_int(syll, "beg_pos", &sb);
    read_int(syll, "end_pos", &se);
  }
  // we is one past the word's last frame, while syll_end_ is used as an inclusive index and so is
  // capped at n - 1. A word at 100 to 130 whose last syllable is 115 to 130 gives n = 30 and
  // bounds 15 and 29. Without a syllable sb and se stay 0, the range is too short for a line, and
  // extract_ftr falls back to the total slope.
  const std::int32_t n = we - wb;
  syll_start_ = std::max(sb - wb, 0);
  syll_end_ = se - wb;
  if (syll_end_ >= n) syll_end_ = n - 1;
  data_buffer<float>::reader* reader = pitch_->reader_by_kind(k_frame_reader, "rising_tone");
  if (!reader) {
    log_error("rising_tone_check::set_pitch There has no data on pitch_buf_!");
    return fail();
  }
  values_.clear();
  covered_ = true;
  if (n < 1) {
    // No frames: nothing to judge, and nothing of an earlier word stays.
    segments_.clear();
    contour_ = pitch_segment{};
    judged_ = false;
    log_warning("rising_tone_check::set_pitch the word has no frames: it is not judged");
  } else {
    values_.assign(static_cast<std::size_t>(n), 0.0f);
    for (std::int32_t f = wb; f < we; ++f) {
      const float* frame = seek_frame(reader, f);
      if (!frame) {
        // Reading stops at the first frame the track lacks; the break still reaches close_reader
        // below.
        covered_ = false;
        break;
      }
      values_[static_cast<std::size_t>(f - wb)] = frame[0];
    }
  }
  pitch_->close_reader(&reader);
  return 0;
}

int rising_tone_check::pitch_precess() {
  if (values_.empty()) return 0;
  const int n = static_cast<int>(values_.size());
  // If every value is 0, both ends stay at 0 and the length is 1, but no run is found, so
  // segments_ and contour_ end up empty and extract_ftr reports the failure.
  int a = 0, z = 0;
  for (int i = 0; i < n; ++i)
    if (values_[static_cast<std::size_t>(i)] != 0.0f) {
      a = i;
      break;
    }
  for (int i = n - 1; i >= 0; --i)
    if (values_[static_cast<std::size_t>(i)] != 0.0f) {
      z = i;
      break;
    }
  contour_start_ = a;
  contour_length_ = z - a + 1;
  // The syllable bounds move with the trimmed start; extract_ftr limits them again to the
  // contour's size.
  syll_start_ = std::max(syll_start_ - a, 0);
  syll_end_ = std::min(syll_end_ - a, z);
  const float* t = values_.data() + a;
  const int len = contour_length_;

  // Voiced runs, cut at jumps; pieces of at least 2 values.
  std::vector<pitch_segment> shorts, longs;
  auto piece = [&](int from, int to) {
    if (to - from + 1 < 2) return;
    pitch_segment s{std::vector<float>(t + from, t + to + 1), from, to};
    (s.values.size() < k_long ? shorts : longs).push_back(std::move(s));
  };
  auto run = [&](int from, int to) {
    if (to - from + 1 < 2) return;
    int start = from;
    // The value after a jump opens the next piece: 200, 205, 120, 118 is cut before 120 into two
    // pieces of 2. A step of exactly 50 does not cut.
    for (int i = from + 1; i <= to; ++i)
      if (std::fabs(t[i] - t[i - 1]) > k_jump) {
        piece(start, i - 1);
        start = i;
      }
    piece(start, to);
  };
  int open = -1;
  for (int i = 0; i < len; ++i) {
    if (t[i] > 0.0f) {
      if (open < 0) open = i;
    } else if (open >= 0) {
      run(open, i - 1);
      open = -1;
    }
  }
  // A run that reaches the last value has no unvoiced value after it to close it.
  if (open >= 0) run(open, len - 1);
  // One long piece is enough to drop all the short ones. Otherwise each short one is padded with
  // its own mean, taken before padding: 100, 110 becomes 100, 110, 105, 105. last moves along, so
  // the positions still match the number of values.
  if (longs.empty()) {
    for (pitch_segment& s : shorts) {
      const float m = mean_of(s.values);
      while (s.values.size() < k_long) {
        s.values.push_back(m);
        ++s.last;
      }
    }
    segments_ = std::move(shorts);
  } else {
    segments_ = std::move(longs);
  }

  // One contour.
  contour_ = pitch_segment{};
  std::size_t total = 0;
  for (const pitch_segment& s : segments_) total += s.values.size();
  if (segments_.size() == 1) {
    contour_ = segments_[0];
  } else if (segments_.size() == 2) {
    const pitch_segment& x = segments_[0];
    const pitch_segment& y = segments_[1];
    const pitch_segment& longer = x.values.size() > y.values.size() ? x : y;
    // Lengths 10 and 4 keep the longer alone, as 10 is above 0.7 * 14 = 9.8; lengths 9 and 4 are
    // joined, as 9 is not above 9.1.
    if (static_cast<float>(longer.values.size()) > k_share * static_cast<float>(total))
      contour_ = longer;
    else
      contour_ = join_pair(x, y);
  } else if (segments_.size() >= 3) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < segments_.size(); ++k)
      if (segments_[k].values.size() > segments_[best].values.size()) best = k;
    // Above 200 values in total the longest piece is taken whatever its share; the first one wins
    // a tie. Otherwise the pieces are joined from left to right, each against the contour built so
    // far.
    if (static_cast<float>(segments_[best].values.size()) > k_share * static_cast<float>(total) || total > k_many) {
      contour_ = segments_[best];
    } else {
      contour_ = segments_[0];
      for (std::size_t k = 1; k < segments_.size(); ++k) contour_ = join_pair(contour_, segments_[k]);
    }
  }

  // Three-point smoothing, from the unsmoothed values.
  std::vector<float>& v = contour_.values;
  if (v.size() >= 3) {
    // The copy keeps already smoothed neighbours out of the next mean. 90, 120, 150, 120 becomes
    // 120, 120, 130, 120: the first value takes the mean of the first three, and the last stays as
    // it is.
    const std::vector<float> u = v;
    v[0] = (u[0] + u[1] + u[2]) / 3.0f;
    for (std::size_t i = 1; i + 1 < u.size(); ++i) v[i] = (u[i - 1] + u[i] + u[i + 1]) / 3.0f;
  }
  return 0;
}

int rising_tone_check::extract_ftr() {
  if (failed_) return 0;
  if (segments_.empty()) {
    failed_ = true;
    return fail();
  }
  const std::vector<float>& v = contour_.values;
  line_fit total;
  if (fit_line(v.data(), v.size(), &total) != 0) {
    failed_ = true;
    return fail();
  }
  features_["total_slope"] = total.slope;
  double weighted = 0.0, weights = 0.0;
  // Uses the separate pieces before joining and smoothing, weighted by length: slope 1 over 4
  // values and slope 3 over 12 give 40 / 16 = 2.5.
  for (const pitch_segment& s : segments_) {
    line_fit f;
    if (fit_line(s.values.data(), s.values.size(), &f) != 0) continue;
    weighted += static_cast<double>(s.values.size()) * f.slope;
    weights += static_cast<double>(s.values.size());
  }
  features_["avg_knl_slope"] = weights > 0.0 ? static_cast<float>(weighted / weights) : 0.0f;
  const int from = std::max(syll_start_, 0);
  const int to = std::min(syll_end_, static_cast<int>(v.size()) - 1);
  line_fit last;
  // Fewer than 3 values of the syllable inside the contour cannot carry a line, so the total slope
  // stands in.
  features_["last_syll_slope"] =
      to >= from && fit_line(v.data() + from, static_cast<std::size_t>(to - from + 1), &last) == 0 ? last.slope
                                                                                                      : total.slope;
  double var = 0.0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double e = v[i] - (total.slope * static_cast<double>(i) + total.intercept);
    var += e * e;
  }
  features_["word_pitch_var"] = static_cast<float>(var / static_cast<double>(v.size()));
  float thirds[3] = {total.slope, total.slope, total.slope};
  if (v.size() >= 7) {
    // The first r parts get q values and the rest q + 1, so 11 values split into 3, 4, 4. At 7 the
    // split is 2, 2, 3: only the last part can be fitted, and its slope fills all three features.
    // Below 7 values all three keep the total slope.
    const std::size_t length = v.size(), q = length / 3, r = 3 - length % 3;
    std::vector<float> slopes;
    std::size_t at = 0;
    for (std::size_t part = 0; part < 3; ++part) {
      const std::size_t count = part < r ? q : q + 1;
      line_fit f;
      if (fit_line(v.data() + at, count, &f) == 0) slopes.push_back(f.slope);
      at += count;
    }
    while (!slopes.empty() && slopes.size() < 3) slopes.push_back(slopes.back());
    for (std::size_t k = 0; k < slopes.size(); ++k) thirds[k] = slopes[k];
  }
  features_["first_seg_slope"] = thirds[0];
  features_["second_seg_slope"] = thirds[1];
  features_["third_seg_slope"] = thirds[2];
  return 0;
}

int rising_tone_check::check() {
  // No features means not rising, without asking the model. The flag is cleared again, so failed()
  // is false after this verdict.
  if (failed_ || features_.empty()) {
    verdict_ = -1;
    failed_ = false;
    return 0;
  }
  const int d = model_ ? model_->get_dim_count() : 0;
  if (d <= 0) {
    log_error("rising_tone_check::check cannot get svm feature");
    return scom::ret_code(scom::ec::data_not_found);
  }
  const std::vector<std::string>& names = model_->get_ftrname();
  const std::vector<double>& hi = model_->get_max();
  const std::vector<double>& lo = model_->get_min();
  std::vector<float>& x = sample_;
  x.assign(static_cast<std::size_t>(d), 0.0f);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The model's own name list sets the order. A name without a feature counts as 0 before
    // scaling, so it need not end up as 0.
    const auto it = i < names.size() ? features_.find(names[i]) : features_.end();
    const double value = it != features_.end() ? it->second : 0.0;
    // Equal bounds (or none) carry no scale: the feature maps to 0.
    if (i < hi.size() && i < lo.size() && hi[i] != lo[i])
      x[i] = static_cast<float>(2.0 * (value - hi[i]) / (hi[i] - lo[i]) + 1.0);
  }
  auto c = std::make_unique<svm_classifier>();
  c->set_sample(x.data(), d);
  if (const int rc = c->set_modul(model_)) return rc;
  if (const int rc = c->classify()) return rc;
  verdict_ = c->decision() >= 0.0 ? 1 : -1;
  return 0;
}

}  // namespace detectcalc

/*
 * Builds a pitch track and vowel units from each reading's paper, then scores how closely the
 * student's melody follows the standard's. For each reading the order is set_pitch, pre_process,
 * set_bound: the smoothing in set_bound rewrites the track in place and expects normalised values.
 * calc_cadence_score then pairs the units of the two tracks by index and the vowels inside them by
 * index, warps each pair with dtw and writes r[1] of the shared record. A unit missing on one side
 * would therefore shift every later pair.
 */
#include "engine/scoring/category/pitch_process.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/scoring/category/rule_categories.h"

namespace scorecalc {

namespace {

int fail() { return scom::ret_code(scom::ec::fail); }

// Every word of the paper's text of every sentence, in order (the alignment's silences between
// them carry no verdict and are no words of the reading).
std::vector<DOMElement*> words_of(paper_info_mgr_i* paper) {
  std::vector<DOMElement*> out;
  for (DOMElement* s : nodes_at(paper, "sentence"))
    for (DOMElement* w : nodes_below(paper, s, "word", paper_info_mgr_i::kind_paper)) out.push_back(w);
  return out;
}

// Space-separated floats: 0, or 40 "非法数据" for an empty text.
int parse_pitch_text(const std::string& text, std::vector<float>* out) {
  // Reading stops at the first text strtof cannot take, and the values before it are kept; only a
  // text without a leading number is an error.
  out->clear();
  const char* p = text.c_str();
  char* end = nullptr;
  for (;;) {
    const float v = std::strtof(p, &end);
    if (end == p) break;
    out->push_back(v);
    p = end;
  }
  return out->empty() ? scom::ret_code(scom::ec::illegal_data) : 0;
}

// Only the first letter decides, and only in lower case, so "ai" and "uh" both count as vowels.
bool is_vowel(const std::string& phone) { return !phone.empty() && std::strchr("aiueo", phone[0]) != nullptr; }

bool unvoiced(float v) { return std::fabs(v) <= 0.00001f; }

}  // namespace

double frame_distance(const double* a, const double* b, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum);
}

// Fills a table of cheapest costs d from the first frame pair to the last. The table s has two
// uses: -1 marks a cell no path may use, and 1, 2 or 3 records the step that reached it (left,
// above, diagonal). Time and memory grow with rows times rows, which is why calc_cadence_score
// bounds the vowel length before calling.
int dtw(const frame_matrix& a, const frame_matrix& b, double w, double* cost) {
  if (a.cols != b.cols) return 1002;
  const int na = a.rows, nb = b.rows;
  if (na <= 0 || nb <= 0) return 1002;
  constexpr double k_none = 999999999.0;
  std::vector<double> d(static_cast<std::size_t>(na) * static_cast<std::size_t>(nb), 0.0);
  std::vector<int> s(d.size(), 0);
  auto at = [nb](int i, int j) { return static_cast<std::size_t>(i) * static_cast<std::size_t>(nb) + static_cast<std::size_t>(j); };
  if (w > 0) {
    for (int i = 0; i < na; ++i)
      for (int j = 0; j < nb; ++j) {
        // r1 is the slope from the start to this cell, r2 the slope from this cell to the end;
        // both must lie in [w, 1/w]. With w 0.5 the cell i 0, j 2 has r1 = 1/3 and is closed.
        const double r1 = double(i + 1) / double(j + 1), r2 = double(na - i) / double(nb - j);
        if (r1 < w || r1 > 1 / w || r2 < w || r2 > 1 / w) s[at(i, j)] = -1;
      }
    // At the two corners the ratios come down to 1 and na / nb, so this refuses sequences whose
    // lengths differ by more than the band allows.
    if (s[at(0, 0)] == -1 || s[at(na - 1, nb - 1)] == -1) return 1501;
  }
  d[at(0, 0)] = frame_distance(a.row(0), b.row(0), a.cols);
  // Cells are visited by anti-diagonals, so the left, upper and diagonal neighbours, which lie on
  // the two diagonals before, are final when they are read.
  for (int diag = 1; diag <= na + nb - 2; ++diag) {
    for (int i = std::max(0, diag - (nb - 1)); i <= std::min(na - 1, diag); ++i) {
      const int j = diag - i;
      if (s[at(i, j)] == -1) continue;
      const double dist = frame_distance(a.row(i), b.row(j), a.cols);
      const double left = j > 0 && s[at(i, j - 1)] != -1 ? d[at(i, j - 1)] + dist : k_none;
      const double up = i > 0 && s[at(i - 1, j)] != -1 ? d[at(i - 1, j)] + dist : k_none;
      const double diagonal = i > 0 && j > 0 && s[at(i - 1, j - 1)] != -1 ? d[at(i - 1, j - 1)] + dist : k_none;
      double best = left;
      int step = 1;
      // The comparisons are strict, so on equal cost left wins over above and above over diagonal.
      if (up < best) best = up, step = 2;
      if (diagonal < best) best = diagonal, step = 3;
      d[at(i, j)] = best;
      // A cell with no usable neighbour is closed as well, so that later cells do not build on its
      // placeholder cost.
      s[at(i, j)] = best >= k_none ? -1 : step;
    }
  }
  // The walk back only proves that the last cell is joined to the first; the path itself is not
  // kept. The first cell has no step, but the loop ends on reaching it.
  for (int i = na - 1, j = nb - 1; i > 0 || j > 0;) {
    const int step = s[at(i, j)];
    if (step == 1) --j;
    else if (step == 2) --i;
    else if (step == 3) --i, --j;
    else return 1501;
  }
  *cost = d[at(na - 1, nb - 1)];
  return 0;
}

// Works in three passes: mean of the voiced values, deviation from it with the extremes, then
// scaling. For 100, 150, 350 the mean is 200, the deviations -100, -50, 150 and the range 250,
// which gives -0.5, -0.3, 0.5.
int pitch_norm_linear(float* values, std::uint32_t n) {
  if (!values || n == 0) return fail();
  float sum = 0.0f;
  int counted = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (values[i] <= 0.0f) continue;
    // The quartered value goes into the mean as well as into the track: 1000 counts as 250. It is
    // done once, so a value above 3200 stays above 800.
    if (values[i] > 800.0f) values[i] *= 0.25f;
    sum += values[i];
    ++counted;
  }
  const float mean = counted ? sum / static_cast<float>(counted) : 0.0f;
  float largest = -1000.0f, smallest = 1000.0f;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (values[i] <= 0.0f) {
      values[i] = 0.0f;
      continue;
    }
    values[i] -= mean;
    largest = std::max(largest, values[i]);
    smallest = std::min(smallest, values[i]);
  }
  const float range = largest - smallest;
  // Equal voiced values have range 0 and are left as their deviation, which avoids a division by
  // zero. With no voiced value the range is -2000 from the starting extremes, but each value is
  // then 0 and is skipped.
  if (range != 0.0f)
    for (std::uint32_t i = 0; i < n; ++i)
      if (values[i] != 0.0f) values[i] = (values[i] - smallest - range * 0.5f) / range;
  return 0;
}

// A null paper or one without a root returns 0 and leaves the earlier track as it was.
int PitchPreProcess::set_pitch(paper_info_mgr_i* paper) {
  if (!paper || !paper->get_root()) return 0;
  DOMElement* last = paper->get_descendant(paper->get_root(), -1, "sentence", 0);
  const std::int32_t count = last ? paper_int(last, "end_pos") : 0;
  pitch_.clear();
  if (count > 0 && static_cast<std::uint32_t>(count) > k_max_frames) {
    log_error("PitchPreProcess::set_pitch %d frames is beyond the track's bound", count);
    return scom::ret_code(scom::ec::illegal_data);
  }
  // Frames that no word fills stay 0 and so read as unvoiced; a count of 0 or less gives an empty
  // track, which pre_process refuses.
  pitch_.assign(count > 0 ? static_cast<std::size_t>(count) : 0u, 0.0f);
  std::vector<float> values;
  for (DOMElement* w : words_of(paper)) {
    if (parse_pitch_text(paper_text(w, "pitch"), &values) != 0) continue;
    const std::int64_t beg = paper_int(w, "pitch_beg"), end = paper_int(w, "pitch_end");
    // The value index is counted from pitch_beg even when that is negative, so the values keep
    // their place: with pitch_beg -2, frame 0 takes the third value. Where words overlap, the
    // later one overwrites.
    for (std::int64_t k = std::max<std::int64_t>(beg, 0); k < end; ++k) {
      const std::size_t v = static_cast<std::size_t>(k - beg);
      if (v >= values.size() || static_cast<std::size_t>(k) >= pitch_.size()) break;
      pitch_[static_cast<std::size_t>(k)] = values[v];
    }
  }
  return 0;
}

// Run once after each set_pitch: the result has negative values, and a second run would take them
// for unvoiced and set them to 0.
int PitchPreProcess::pre_process() {
  if (pitch_.empty()) {
    log_error("PitchPreProcess::pre_process pitch_ is empty!");
    return fail();
  }
  const int r = pitch_norm_linear(pitch_.data(), count());
  if (r != 0) log_error("pitch_pre_process::pitch_norm_linear error, with error code [0x%x]", r);
  return r;
}

// Rebuilds the units from the paper, then smooths the track inside each. A unit starts at the
// word's first vowel and ends with its last vowel whose phone_dp_message is not 16.
int PitchPreProcess::set_bound(paper_info_mgr_i* paper) {
  if (!paper || !paper->get_root()) {
    log_error("UserPitchProc::set_bound std_rec_paper_ is NULL!");
    return 0;
  }
  units_.clear();
  for (DOMElement* w : words_of(paper)) {
    const std::int32_t dp = paper_int(w, "dp_message");
    if (dp != 0 && dp != 16 && dp != 128) continue;
    pitch_unit unit;
    unit.beg = static_cast<std::uint32_t>(paper_int(w, "beg_pos"));
    // The word's own end holds only while no vowel phone below replaces it.
    unit.end = static_cast<std::uint32_t>(paper_int(w, "end_pos"));
    bool vowel = false;
    for (DOMElement* p : nodes_below(paper, w, "phone")) {
      const std::string phone = paper_text(p, "content");
      if (!is_vowel(phone)) continue;
      // The first vowel fixes the start even when its phone_dp_message is 16 and it is therefore
      // not kept as a child.
      if (!vowel) {
        unit.content = paper_text(w, "content");
        unit.beg = static_cast<std::uint32_t>(paper_int(p, "beg_pos"));
        vowel = true;
      }
      if (paper_int(p, "phone_dp_message") != 16) {
        unit.end = static_cast<std::uint32_t>(paper_int(p, "end_pos"));
        unit.children.push_back({phone, static_cast<std::uint32_t>(paper_int(p, "beg_pos")),
                                 static_cast<std::uint32_t>(paper_int(p, "end_pos")), {}});
      }
    }
    // A word without a vowel still gets a unit, with the empty range 0 to 0, because
    // calc_cadence_score pairs units by index.
    if (!vowel) {
      unit.content = paper_text(w, "content");
      unit.beg = unit.end = 0;
    } else if (unit.end < unit.beg) {
      unit.beg = unit.end = 0;
    }
    units_.push_back(std::move(unit));
  }
  for (pitch_unit& u : units_) {
    // Smoothing may move the unit's range, so the vowels are cut to it afterwards. A vowel left
    // with its start at or past its end is passed over by calc_cadence_score.
    smooth_unit_pitch(&u);
    for (pitch_unit& c : u.children) {
      c.beg = std::max(c.beg, u.beg);
      c.end = std::min(c.end, u.end);
    }
  }
  return 0;
}

void PitchPreProcess::smooth_unit_pitch(pitch_unit* unit) {
  std::int64_t beg = unit->beg, end = unit->end;
  const std::int64_t n = static_cast<std::int64_t>(pitch_.size());
  auto p = [this](std::int64_t k) -> float& { return pitch_[static_cast<std::size_t>(k)]; };
  if (end == beg || n == 0) return;
  if (end >= n) end = n - 1;
  // A unit that starts beyond the track is moved to the three frames before its last frame; a
  // track too short for that leaves the unit unchanged.
  if (end < beg) {
    if (end < 3) return;
    beg = end - 3;
  }
  while (beg < end && unvoiced(p(beg))) ++beg;
  for (std::int64_t k = end - 1; k >= beg; --k) {
    if (!unvoiced(p(k))) break;
    end = k - 1;
  }
  if (end - beg < 4) end = beg + 4;
  // Ranges under 5 frames, or running past the track, are stored without touching the pitch.
  if (end - beg < 5 || end > n) {
    unit->beg = static_cast<std::uint32_t>(beg);
    unit->end = static_cast<std::uint32_t>(end);
    return;
  }
  // Bridges each unvoiced gap with a straight line. j - 1 is the gap's first frame, j - 2 the
  // value before it and k the first voiced frame after it, or the range's end. With 0.1 at frame
  // 10, a gap at 11 and 12, and 0.4 at 13, the step is 0.3 / 3 and the gap becomes 0.2, 0.3.
  for (std::int64_t j = beg + 1; j - 1 < end; ++j) {
    if (!(std::fabs(p(j - 1)) < 0.00001f) || j < 2) continue;
    std::int64_t k = j;
    while (k < end && std::fabs(p(k)) < 0.00001f) ++k;
    const float from = p(j - 2), to = k < n ? p(k) : 0.0f;
    const float step = (to - from) / static_cast<float>(k - j + 2);
    for (std::int64_t l = j - 1; l < k; ++l) p(l) = from + step * static_cast<float>(l - j + 2);
  }
  // The mean of three runs in place, so p(k - 1) is already smoothed and the direction of the loop
  // affects the result: 0.3, 0, 0, 0 becomes 0.3, 0.1, 0.033, 0. The first and last frames of the
  // range are not changed.
  for (std::int64_t k = beg + 1; k < end - 1; ++k) p(k) = (p(k - 1) + p(k) + p(k + 1)) / 3.0f;
  unit->beg = static_cast<std::uint32_t>(beg);
  unit->end = static_cast<std::uint32_t>(end);
}

int calc_cadence_score(paper_info_mgr_i* user_paper, imitate_scores* rec) {
  if (!rec || !rec->user_pitch_info_ || !rec->std_pitch_info_) {
    log_error("pitch_pre_process::calc_cadence_score user_pitch_info_ or std_pitch_info_ is NULL!");
    return fail();
  }
  if (!user_paper) return scom::ret_code(scom::ec::null_pointer);
  double total = 0.0, bad = 0.0;
  int words = 0;
  for (DOMElement* w : words_of(user_paper)) {
    int rc = 0;
    const std::int32_t dp = paper_int(w, "dp_message", &rc), beg = paper_int(w, "beg_pos", &rc), end = paper_int(w, "end_pos", &rc);
    if (rc != 0) {
      log_error("pitch_pre_process::calc_cadence_score get ATTR_DP_MSG or ATTR_BEG_POS or ATTR_END_POS failed, with error code [0x%x]", rc);
      return rc;
    }
    // Counts all words of the student's text, including those that set_bound gave no unit.
    ++words;
    const double frames = static_cast<double>(end) - static_cast<double>(beg);
    total += frames;
    if (dp == 32 || dp == 64 || dp == 128) bad += frames;
  }
  const PitchPreProcess& user = *rec->user_pitch_info_;
  const PitchPreProcess& standard = *rec->std_pitch_info_;
  const std::size_t u_count = user.units().size(), n_count = standard.units().size();
  // Surplus standard units are allowed and ignored; surplus student units would have no partner.
  if (n_count < u_count) {
    log_error("pitch_pre_process::calc_cadence_score can't calculate score, because user_pitch_count > std_pitch_count_");
    return fail();
  }
  // Extra weight of the last unit, growing with the length of the text: none up to 3 words, 1 for
  // 4 words (2 / 7 + 0.5 cuts to 0, plus 1), 4 for 10 words.
  const int h = words <= 3 ? 0 : static_cast<int>((3.0 * words - 10.0) / 7.0 + 0.5) + 1;
  struct sums {
    double f = 0, g = 0, c = 0;
    int counted = 0;
    bool any = false;
  };
  // One full comparison with the student's pitch shifted by offset. The sums are f for distance
  // times frames, g for frames, and counted for the units that take part in the score.
  auto pass = [&](float offset, bool cap) {
    sums out;
    for (std::size_t i = 0; i < u_count; ++i) {
      const pitch_unit& su = standard.units()[i];
      const pitch_unit& uu = user.units()[i];
      bool compared = false;
      for (std::size_t p = 0; p < su.children.size() && p < uu.children.size(); ++p) {
        const pitch_unit& sc = su.children[p];
        const pitch_unit& uc = uu.children[p];
        if (!(sc.beg < sc.end) || !(uc.beg < uc.end)) continue;
        if (sc.end - sc.beg > k_max_vowel_frames || uc.end - uc.beg > k_max_vowel_frames) {
          log_error("pitch_pre_process::calc_cadence_score calc dtw failed!");
          break;
        }
        frame_matrix s, x;
        s.create(static_cast<int>(sc.end - sc.beg), 1);
        x.create(static_cast<int>(uc.end - uc.beg), 1);
        for (std::uint32_t k = sc.beg; k < sc.end; ++k)
          s.row(static_cast<int>(k - sc.beg))[0] = k < standard.count() ? standard.pitch()[k] : 0.0;
        for (std::uint32_t k = uc.beg; k < uc.end; ++k)
          x.row(static_cast<int>(k - uc.beg))[0] = k < user.count() ? static_cast<double>(user.pitch()[k] + offset) : 0.0;
        double cost = 0.0;
        // The ratio -1 turns the band off, so vowels of very different length can still be warped.
        if (dtw(s, x, -1, &cost) != 0) {
          log_error("pitch_pre_process::calc_cadence_score calc dtw failed!");
          break;
        }
        // Dividing by the geometric mean of the two lengths keeps long vowels from costing more
        // merely for their length: 4 and 9 frames divide by 6.
        double d = cost / std::sqrt(static_cast<double>(s.rows) * x.rows);
        if (cap && d > 0.6) d = 0.6;
        if (i + 1 == u_count) {
          // With 4 words h is 1, so a distance in the last unit counts double.
          d *= 1 + h;
          out.c = s.rows;
        }
        out.f += d * s.rows;
        out.g += s.rows;
        compared = true;
        out.any = true;
      }
      // A standard unit of at most 5 frames counts even when nothing was compared, so very short
      // words do not lower the score.
      if (compared || su.end - su.beg <= 5u) ++out.counted;
    }
    return out;
  };
  float best_offset = 0.0f;
  double best = 100000.0;
  // Tries shifts of the student's track to take out a general difference in level. The strict
  // comparison below keeps the lowest of equally good offsets.
  for (float offset = -0.5f; offset <= 0.5f; offset += 0.1f) {
    const sums s = pass(offset, false);
    // The shift does not change which vowels pair up, so if one offset compares nothing the others
    // are not tried.
    if (s.g == 0) break;
    const double cost = s.c > 0 ? s.f / (s.g + s.c * h) : s.f / s.g;
    if (cost < best) {
      best = cost;
      best_offset = offset;
    }
  }
  // The search ran without the cap, so that bad pairs still steer the offset; the scoring pass
  // limits each pair to 0.6, so one bad vowel cannot sink the whole reading.
  const sums s = pass(best_offset, true);
  // No pair compared, or student words without duration: no cadence.
  if (s.g == 0 || total == 0) {
    rec->r[1] = 0.0f;
    return 0;
  }
  const double avg = s.c > 0 ? s.f / (s.c * h + s.g) : s.f / s.g;
  double v = u_count > 0 ? avg / 6 : avg;
  // An average distance of 0.6 or more reaches this limit and scores 0. An average of 0.3 gives v
  // 0.05 and a score of 2.5, and 0 gives 5.
  if (v > 0.1) v = 0.1;
  double score = (0.1 - v) * 50;
  // Scales by the share of student units that counted, so vowels that could not be compared lower
  // the score.
  score = u_count > 0 ? score * s.counted / static_cast<double>(u_count) : 0.0;
  // Words marked 32, 64 or 128 cost at most half: with 50 of 200 frames marked, the factor is 1 -
  // 50 / 400 = 0.875.
  rec->r[1] = static_cast<float>((1.0 - bad / (2.0 * total)) * score);
  return 0;
}

}  // namespace scorecalc

/*
 * Scores how well the timing of a student's reading matches a standard reading of the same text.
 * calc_rhythm_score walks the sentences and words of both papers in step, gathers penalties for
 * the lengths of words, phones and gaps, and blends them into r[3]. It also calls cal_rel_rhythm,
 * which compares how the pace changes from word to word regardless of overall tempo. Both need the
 * same number of sentences on each side and pair words by position, ignoring any surplus.
 */
#include "engine/scoring/category/rhythm.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/list_res.h"
#include "engine/scoring/category/pitch_process.h"
#include "engine/scoring/category/rule_categories.h"

namespace scorecalc {

namespace {

// The words of the paper's text of a sentence (the alignment's silences between them are none:
// words pair by their place in the text).
std::vector<DOMElement*> words(paper_info_mgr_i* paper, DOMElement* sentence) {
  return nodes_below(paper, sentence, "word", paper_info_mgr_i::kind_paper);
}

double duration(DOMElement* n) {
  return static_cast<double>(paper_int(n, "end_pos")) - static_cast<double>(paper_int(n, "beg_pos"));
}

// The phone's statistics: true with mean and var when both items exist.
bool phone_stats(sres::cost_weight_res_i* res, const std::string& phone, double* mean, double* var) {
  // An item of this kind is looked up by the phone's name plus a suffix; with only one of the two
  // present the phone counts as unknown.
  const auto* m = static_cast<const sres::cost_weight_item*>(res->item_by_key((phone + "_mean").c_str()));
  const auto* v = static_cast<const sres::cost_weight_item*>(res->item_by_key((phone + "_var").c_str()));
  if (!m || !v) return false;
  *mean = m->weight;
  *var = v->weight;
  return true;
}

// 1 - exp(-(ln b - ln a)^2 / (2 sigma)); 0 for sigma 0.
double penalty(double a, double b, double sigma) {
  if (sigma == 0.0) return 0.0;
  const double d = std::log(b) - std::log(a);
  return 1.0 - std::exp(-(d * d) / (2.0 * sigma));
}

// The fraction is cut after the floor is applied, so a floor of 1.5 really gives at least 1. The
// logarithm of a result is then never negative.
double at_least(double v, double low) { return std::trunc(std::max(v, low)); }

}  // namespace

int cal_rel_rhythm(paper_info_mgr_i* standard, float* out, sres::cost_weight_res_i* res, paper_info_mgr_i* student) {
  if (!standard || !student || !res || !out) return scom::ret_code(scom::ec::null_pointer);
  const std::vector<DOMElement*> ss = nodes_at(standard, "sentence"), us = nodes_at(student, "sentence");
  if (ss.size() != us.size()) return scom::ret_code(scom::ec::fail);
  struct pair {
    double sd, sp, ud, up;
  };
  std::vector<pair> pairs;
  for (std::size_t s = 0; s < ss.size(); ++s) {
    const std::vector<DOMElement*> sw = words(standard, ss[s]), uw = words(student, us[s]);
    for (std::size_t j = 0; j < uw.size() && j < sw.size(); ++j) {
      int rc = 0;
      const std::int32_t dp = paper_int(uw[j], "dp_message", &rc);
      if (rc != 0) {
        log_error("pitch_pre_process::cal_rel_rhythm get ATTR_DP_MSG failed, with error code [0x%x]",
                  scom::ret_code(scom::ec::data_not_found));
        return scom::ret_code(scom::ec::data_not_found);
      }
      // Words with any other dp_message are left out on both sides, so the remaining pairs become
      // neighbours.
      if (dp != 0 && dp != 128) continue;
      pairs.push_back({std::max(duration(sw[j]), 3.0), static_cast<double>(nodes_below(standard, sw[j], "phone").size()),
                       std::max(duration(uw[j]), 3.0), static_cast<double>(nodes_below(student, uw[j], "phone").size())});
    }
  }
  // A change of pace needs two words. The -1 means not measured, and calc_rhythm_score tests for
  // it.
  if (pairs.size() < 2) {
    *out = -1.0f;
    return 0;
  }
  // Rates of each reading, extended at both ends and divided by the reading's overall rate.
  auto rates = [&](bool std_side) {
    double d_sum = 0, p_sum = 0;
    std::vector<double> r;
    for (const pair& p : pairs) {
      const double d = std_side ? p.sd : p.ud, n = std_side ? p.sp : p.up;
      d_sum += d;
      p_sum += n;
      r.push_back(n > 0 ? d / n : 0.0);
    }
    // The first and last rates are doubled so that each word has two neighbours: pair i sits at i
    // + 1, between i and i + 2.
    r.insert(r.begin(), r.front());
    r.push_back(r.back());
    const double overall = p_sum > 0 ? d_sum / p_sum : 0.0;
    // Dividing by the overall rate takes out the tempo, so an evenly slower reading is not
    // punished for it.
    for (double& v : r) v = overall > 0 ? v / overall : 0.0;
    return r;
  };
  const std::vector<double> sr = rates(true), ur = rates(false);
  double sum = 0.0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // Half the difference between the neighbours is the local change of pace. Relative rates 0.8,
    // 1.0, 1.4 give 0.1, 0.3, 0.2.
    const double ds = (sr[i + 2] - sr[i]) * 0.5, du = (ur[i + 2] - ur[i]) * 0.5;
    // A difference of 0.2 between the two changes costs 1 - exp(-1) = 0.63; no word can cost more
    // than 1, which keeps the result within 0 to 5.
    sum += 1.0 - std::exp(-((du - ds) * (du - ds)) / 0.04);
  }
  *out = static_cast<float>(5.0 * (1.0 - sum / static_cast<double>(pairs.size())));
  return 0;
}

int calc_rhythm_score(sres::cost_weight_res_i* res, imitate_scores* rec, paper_info_mgr_i* standard,
                      paper_info_mgr_i* student) {
  if (!res) return scom::ret_code(scom::ec::null_pointer);
  if (!rec || !standard || !student) return scom::ret_code(scom::ec::null_pointer);
  const std::vector<DOMElement*> ss = nodes_at(standard, "sentence"), us = nodes_at(student, "sentence");
  if (ss.size() != us.size()) return scom::ret_code(scom::ec::fail);
  double P = 0;
  for (DOMElement* s : ss)
    for (DOMElement* w : words(standard, s)) P += static_cast<double>(nodes_below(standard, w, "phone").size());
  // Sp, Sw and St sum the penalties of phones, words and gaps, with Np, Nw and Nt as their counts.
  // Ts and Tu are the speaking times of standard and student, Gs and Gu their gaps, Tm the
  // student's time on words marked 32 or 64, and Nph the phones credited as read.
  double Ts = 0, Tu = 0, Tm = 0, Gs = 0, Gu = 0, Sp = 0, Sw = 0, St = 0, Np = 0, Nw = 0, Nt = 0, Nph = 0, Eu = 0, Es = 0;
  for (std::size_t s = 0; s < ss.size(); ++s) {
    const std::vector<DOMElement*> sw = words(standard, ss[s]), uw = words(student, us[s]);
    for (std::size_t j = 0; j < uw.size() && j < sw.size(); ++j) {
      DOMElement* sword = sw[j];
      DOMElement* uword = uw[j];
      Ts += duration(sword);
      Tu += duration(uword);
      const std::int32_t cls = paper_int(uword, "dp_message");
      if (cls == 0) {
        double Ls = duration(sword), Lu = duration(uword), V = 0, M = 0;
        const std::vector<DOMElement*> sp = nodes_below(standard, sword, "phone"), up = nodes_below(student, uword, "phone");
        for (std::size_t k = 0; k < sp.size(); ++k) {
          // The first phone of a sentence is left out of the word lengths and the speaking times
          // on both sides, unless it is the word's only phone.
          if (j == 0 && k == 0 && sp.size() > 1) {
            const double sd = duration(sp[0]), ud = up.empty() ? 0.0 : duration(up[0]);
            Ls -= sd;
            Ts -= sd;
            Lu -= ud;
            Tu -= ud;
            continue;
          }
          double mean = 0, var = 0;
          if (phone_stats(res, paper_text(sp[k], "content"), &mean, &var)) {
            V += var;
            M += std::exp(mean);
          }
        }
        const double a = at_least(Ls, 3), b = at_least(Lu, 3);
        // The tolerance grows with the standard word's length relative to the length expected from
        // its phones' means. The tests avoid a division by zero; a word without usable statistics
        // adds no penalty but still counts in Nw.
        if (V != 0 && M != 0 && std::log(M) != 0) Sw += penalty(a, b, 0.3 * std::log(a) / std::log(M));
        Nw += 1;
        for (std::size_t m = 0; m < up.size() && m < sp.size(); ++m) {
          const std::string uc = paper_text(up[m], "content");
          // A phone that differs from the standard's is credited in Nph but not timed, since its
          // length has no fair counterpart.
          if (uc != paper_text(sp[m], "content")) {
            Nph += 1;
            continue;
          }
          if (j == 0 && m == 0 && up.size() > 1) {
            Nph += 1;
            continue;
          }
          const double pa = at_least(duration(sp[m]), 1.5), pb = at_least(paper_int(up[m], "time_len"), 1.5);
          double mean = 0, var = 0;
          if (phone_stats(res, uc, &mean, &var)) {
            // A mean of 0 would divide by zero, and a sigma below 0 is raised to 0, which penalty
            // treats as no cost.
            if (mean != 0) Sp += penalty(pa, pb, std::max(0.0, std::log(pa) / mean * var));
            Np += 1;
          }
          Nph += 1;
        }
      } else if (cls == 32 || cls == 64) {
        Tm += duration(uword);
      } else if (cls == 128) {
        int absent = 0;
        const double t = paper_int(sword, "time_len", &absent);
        // The standard's time_len is preferred; its span is used when the attribute cannot be
        // read.
        const double a = at_least(absent == 0 ? t : duration(sword), 1.5), b = at_least(duration(uword), 1.5);
        St += penalty(a, b, std::max(0.0, std::log(a) * 0.25 * 0.5));
        Nt += 1;
        Nph += 1;
      }
      if (cls != 16) {
        // Both ends are 0 until a word has been passed, so the first word has no gap. They are not
        // reset between sentences, so the pause between two sentences is compared as well.
        if (Eu > 0 && Es > 0) {
          // Overlapping or touching words give a gap of 1 frame, which keeps the logarithms
          // defined.
          const double gu = at_least(paper_int(uword, "beg_pos") - Eu, 1.5), gs = at_least(paper_int(sword, "beg_pos") - Es, 1.5);
          Gs += gs;
          Gu += gu;
          const double d = std::log(gu) - std::log(gs);
          St += 1.0 - std::exp(-(d * d));
          Nt += 1;
        }
        Eu = paper_int(uword, "end_pos");
      }
      Es = paper_int(sword, "end_pos");
    }
  }
  // Each mean penalty becomes a mark where 1 is perfect. A part with nothing measured gets 0, not
  // full marks.
  const double B = Np > 0 ? 1 - Sp / Np : 0, C = Nt > 0 ? 1 - St / Nt : 0, D = Nw > 0 ? 1 - Sw / Nw : 0;
  const double all = Gs + Ts + Tu + Gu;
  // Share of speech in the whole time of both readings. It weighs the lengths of sounds against
  // the gaps: 190 frames of speech and 10 of gaps give 0.95.
  const double Q = all != 0 ? (Ts + Tu) / all : 0;
  double W = 5 * (Q * B + (1 - Q) * C), Y = 5 * (Q * D + (1 - Q) * C);
  // Time on words marked 32 or 64 costs at half rate: if they take half of the student's time, K
  // is 0.75.
  const double K = Tu != 0 ? 1 - Tm / (2 * Tu) : 0;
  // Capped at the standard's phone count, so that extra credited phones cannot raise the score
  // above full coverage.
  const double R = P > 0 ? std::min(Nph, P) / P : 0;
  if (P > 0) {
    W *= R * K;
    Y *= R * K;
  }
  W = std::max(W, 0.0);
  // When cal_rel_rhythm returns an error, rel stays 0 and the relative part adds nothing.
  float rel = 0.0f;
  cal_rel_rhythm(standard, &rel, res, student);
  // Without a relative mark its tenth goes to the word part. With Y 4, W 3 and R and K 1, a rel of
  // 5 gives 0.8 + 2.1 + 0.5 = 3.4, and -1 gives 1.2 + 2.1 = 3.3.
  rec->r[3] = static_cast<float>(rel >= 0 ? 0.2 * Y + 0.7 * W + 0.1 * rel * R * K : 0.3 * Y + 0.7 * W);
  return 0;
}

}  // namespace scorecalc

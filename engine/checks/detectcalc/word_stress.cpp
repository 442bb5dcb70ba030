/*
 * Judges whether a marked word stands out from the words around it. For such a word, final_run
 * averages phone length, collects peak vowel energy and pitch from neighbours on both sides,
 * measures the word the same way, and passes three features to judge. Both peak measures share one
 * vowel scan, max_over_vowels, which also returns the frame count used as the weight in the
 * neighbour means. The result is a bit in the word's message, so earlier bits are read back before
 * writing.
 */
#include "engine/checks/detectcalc/word_stress.h"

#include <algorithm>
#include <cmath>

#include "engine/checks/detectcalc/paper_access.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace detectcalc {

namespace {

constexpr stress_lines k_lines{
    "detectcalc_word_stress::first_run get magnitude_ failed! return 0x%x.",
    "detectcalc_word_stress::calc_syllable_stress The ED_PITCH_NODE is NULL!",
    "detectcalc_word_stress::calc_syllable_stress There has no data on ED_PITCH_NODE!",
    "detectcalc_word_stress::calc_syllable_stress get_iter failed!",
    "detectcalc_word_stress::get_pitch_mean_rec get NODE_PITCH or ATTR_PITCH_END or ATTR_PITCH_BEGIN failed, return "
    "error code:[0x%x]",
};

constexpr std::int32_t k_marked = 0x20, k_stress_error = 0x800;
// Applies to each direction separately, so a word is compared with at most twenty others.
constexpr int k_neighbours = 10;

// Hands the code back unchanged, so a caller can log and return in one statement. The line must
// hold one %x placeholder.
int failed(const char* line, int rc) {
  log_error(line, static_cast<unsigned>(rc));
  return rc;
}

}  // namespace

word_stress::word_stress() : stress_base("word_stress", k_lines, {"f1", "f2", "f3"}) {}

// An empty result means a failed read, not a word without vowels: with nothing measurable the scan
// returns 0 with a count of 1. Callers therefore have to treat 0 as "no measure" themselves.
template <class Measure>
std::optional<float> word_stress::max_over_vowels(DOMElement* word, const char* who, std::int32_t* n, int* code,
                                                  Measure measure) {
  paper_info_mgr_i* rec = rec_inst();
  float best = 0.0f;
  std::int32_t count = 1;
  for (DOMElement* p = rec->first_at_level(word, "phone", k_link); p; p = rec->next_of_kind(p, k_link, word)) {
    std::string content;
    std::int32_t pdm = 0, beg = 0, end = 0;
    int rc = read_text(p, "content", &content);
    if (rc == 0) rc = read_int(p, "phone_dp_message", &pdm);
    if (rc != 0) {
      log_error("detectcalc_word_stress::%s get ATTR_CONTENT or ATTR_PHONE_DP_MSG failed, return error code:[0x%x]", who,
                static_cast<unsigned>(rc));
      *code = rc;
      return std::nullopt;
    }
    if (!is_vowel(content) || pdm == k_deleted) continue;
    rc = read_int(p, "end_pos", &end);
    if (rc == 0) rc = read_int(p, "beg_pos", &beg);
    if (rc != 0) {
      log_error("detectcalc_word_stress::%s get ATTR_END_POS or ATTR_BEG_POS failed, return error code:[0x%x]", who,
                static_cast<unsigned>(rc));
      *code = rc;
      return std::nullopt;
    }
    // The measure of the vowel (absent: left out), with end shortened to the frames it used.
    const std::optional<float> v = measure(content, &beg, &end);
    // The strict comparison keeps the earliest vowel on a tie and ignores measures of zero or
    // less.
    if (v && *v > best) {
      best = *v;
      // beg and end were passed by pointer, so this counts what the measure left: a vowel at 100
      // to 140 cut to 110 counts 10 frames.
      count = end - beg;
    }
  }
  *n = count;
  return best;
}

std::optional<float> word_stress::get_max_word_vowel_energy(DOMElement* word, std::int32_t* n, int* code) {
  return max_over_vowels(word, "get_max_word_vowel_energy", n, code,
                         [this](const std::string& content, std::int32_t* beg, std::int32_t* end) -> std::optional<float> {
                           const std::optional<float> norm = vowel_energy_norm(content);
                           // A vowel with no norm has nothing to be divided by and is left out of
                           // the maximum.
                           if (!norm) return std::nullopt;
                           return top_energy_mean(*beg, end) / *norm;
                         });
}

std::optional<float> word_stress::get_max_word_vowel_pitch(DOMElement* word, std::int32_t* n, int* code) {
  std::int32_t pitch_beg = 0, pitch_end = 0;
  // The pitch range belongs to the word, so it is read once, before the scan; a failure here skips
  // the vowels entirely.
  int rc = read_int(word, "pitch_end", &pitch_end);
  if (rc == 0) rc = read_int(word, "pitch_beg", &pitch_beg);
  if (rc != 0) {
    *code = failed("detectcalc_word_stress::get_max_word_vowel_pitch get ATTR_PITCH_END or ATTR_PITCH_BEGIN failed, "
                   "return error code:[0x%x]",
                   rc);
    return std::nullopt;
  }
  return max_over_vowels(word, "get_max_word_vowel_pitch", n, code,
                         [&](const std::string&, std::int32_t* beg, std::int32_t* end) -> std::optional<float> {
                           *end = std::min(*end, pitch_end);
                           *beg = std::max(*beg, pitch_beg);
                           // Clamping can leave nothing: a vowel at 40 to 50 with pitch starting
                           // at 50 becomes 50 to 50 and is dropped before the mean is taken.
                           if (*beg >= *end) return std::nullopt;
                           return top_pitch_mean(word, beg, end);
                         });
}

int word_stress::final_run(int) {
  step_scope s("detectcalc::word_stress::final_run");
  paper_info_mgr_i* rec = rec_inst();
  DOMElement* root = rec ? rec->get_root() : nullptr;
  judged_.clear();
  if (!root) return scom::ret_code(scom::ec::fail);
  heap_mgr* pools = data() ? data()->attr_pools : nullptr;
  for (DOMElement* st = rec->first_at_level(root, "sentence", k_link); st; st = rec->next_of_kind(st, k_link, root)) {
    for (DOMElement* w = rec->first_at_level(st, "word", k_link); w; w = rec->next_of_kind(w, k_link, st)) {
      std::int32_t dp = 0, property = 0;
      if (const int rc = read_int(w, "dp_message", &dp))
        return failed("detectcalc_word_stress::final_run get ATTR_DP_MSG failed, return error code:[0x%x]", rc);
      if (dp != 0) continue;
      if (const int rc = read_int(w, "property", &property))
        return failed("detectcalc_word_stress::final_run get ATTR_PROPERTY failed, return error code:[0x%x]", rc);
      if (!(property & k_marked)) continue;
      if (rec->count_descendants(w, "syll", k_link) == 0) {
        log_error("detectcalc_word_stress::final_run The syll_cnt is 0!");
        continue;
      }
      // Mean phone length.
      std::int64_t total = 0;
      int phones = 0;
      for (DOMElement* p = rec->first_at_level(w, "phone", k_link); p; p = rec->next_of_kind(p, k_link, w)) {
        std::int32_t beg = 0, end = 0;
        int rc = read_int(p, "beg_pos", &beg);
        if (rc == 0) rc = read_int(p, "end_pos", &end);
        if (rc != 0)
          return failed("detectcalc_word_stress::final_run get ATTR_BEG_POS or ATTR_END_POS failed, return error "
                        "code:[0x%x]",
                        rc);
        // Phones of every kind count here, not just vowels: lengths 10, 20, 12 and 18 total 60, a
        // mean of 15.
        total += end - beg;
        ++phones;
      }
      // Neighbours: the ten nearest ordinary words before, then the ten after.
      float e_sum = 0.0f, p_sum = 0.0f;
      std::uint32_t e_cnt = 0, p_cnt = 0;
      // Each pass starts again from w with its own quota. The walk is bounded by root rather than
      // by the sentence, which is what lets it cross sentence borders.
      for (const bool forward : {false, true}) {
        int taken = 0;
        for (DOMElement* o = forward ? rec->next_of_kind(w, k_link, root) : rec->prev_of_kind(w, k_link, root);
             o && taken < k_neighbours;
             o = forward ? rec->next_of_kind(o, k_link, root) : rec->prev_of_kind(o, k_link, root)) {
          std::int32_t odp = 0, oprop = 0;
          int rc = read_int(o, "dp_message", &odp);
          if (rc == 0) rc = read_int(o, "property", &oprop);
          if (rc != 0)
            return failed("detectcalc_word_stress::final_run get ATTR_DP_MSG or ATTR_PROPERTY failed, return error "
                          "code:[0x%x]",
                          rc);
          // Passing over a word does not use up the quota. Other nonzero dp_message values are
          // accepted here, although the judged word itself needs 0.
          if ((oprop & k_marked) || odp == k_deleted) continue;
          // Counted before measuring, so a neighbour that yields no measure still takes one of the
          // ten places.
          ++taken;
          int code = 0;
          std::int32_t n = 0, ne = 0;
          const std::optional<float> p = get_max_word_vowel_pitch(o, &n, &code);
          // Weighting by frames lets longer vowels count more: 1.2 over 10 frames and 0.6 over 5
          // give 15 / 15 = 1.0.
          if (p && *p > 0.1f) {
            p_cnt += static_cast<std::uint32_t>(n);
            p_sum += *p * static_cast<float>(n);
          }
          const std::optional<float> e = get_max_word_vowel_energy(o, &ne, &code);
          if (e) {
            // Energy has no lower limit as pitch does, so a neighbour without a measurable vowel
            // adds one frame of zero and pulls the mean down slightly.
            e_cnt += static_cast<std::uint32_t>(ne);
            e_sum += *e * static_cast<float>(ne);
          }
        }
      }
      int code = 0;
      std::int32_t unused = 0;
      const std::optional<float> ew = get_max_word_vowel_energy(w, &unused, &code);
      const std::optional<float> pw = get_max_word_vowel_pitch(w, &unused, &code);
      const float e_word = ew.value_or(0.0f), p_word = pw.value_or(0.0f);
      const float m_e = e_cnt > 0 ? e_sum / static_cast<float>(e_cnt) : 0.0f;
      // With no neighbour pitch the word is divided by its own, giving a ratio of 1. The final 1.0
      // keeps the divisor from being zero.
      const float m_p = p_cnt > 0 ? p_sum / static_cast<float>(p_cnt) : p_word != 0.0f ? p_word : 1.0f;
      // Guards the divisions below. The mean can be zero even with neighbours present, when none
      // of them had a measurable vowel.
      if (m_e == 0.0f || phones == 0) {
        log_warning("detectcalc_word_stress::final_run no neighbour energy or no phones: the word is not judged");
        continue;
      }
      // For example, energy 1.5 against a mean of 1.0, no pitch, and 60 frames over 4 phones give
      // 1.5, 1 and 15.
      const float f[3] = {e_word / m_e, p_word == 0.0f ? 1.0f : p_word / m_p,
                          static_cast<float>(total) / static_cast<float>(phones)};
      bool unstressed = false;
      if (const int rc = judge(f, w, "svm_word_stress", "detectcalc_word_stress::final_run can not find svm_word_stess.or!!!.",
                               "detectcalc_word_stress::final_run classfier.classify failed\xA3\xA1", &unstressed))
        return rc;
      if (!unstressed) continue;
      std::int32_t werr = 0;
      read_int(w, "werr_msg", &werr);
      // OR-ing makes the mark repeatable: a word that already carries this bit keeps the same
      // value.
      if (const int rc = write_int(pools, w, "werr_msg", werr | k_stress_error)) {
        log_error("detectcalc_word_stress::final_run set ATTR_WERR_MSG failed\xA3\xA1");
        return rc;
      }
    }
  }
  return 0;
}

}  // namespace detectcalc

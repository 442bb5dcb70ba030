/*
 * Compares a word's stressed syllables with its other vowels in two passes. The first pass gathers
 * the reference: peak energy P, peak pitch Q, and summed length R over S vowels. The second pass
 * turns each stressed syllable into three ratios and lets judge, from the base class, decide. The
 * passes cannot be merged, because a stressed syllable may come before the vowels it is measured
 * against.
 */
#include "engine/checks/detectcalc/syll_stress.h"

#include <algorithm>

#include "engine/checks/detectcalc/paper_access.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace detectcalc {

namespace {

constexpr stress_lines k_lines{
    "detectcalc_syll_stress::first_run get magnitude_ failed! return 0x%x.",
    "detectcalc_syll_stress::calc_syllable_stress The ED_PITCH_NODE is NULL!",
    "detectcalc_syll_stress::calc_syllable_stress There has no data on ED_PITCH_NODE!",
    "detectcalc_syll_stress::calc_syllable_stress There has no data on ED_PITCH_NODE!",
    "detectcalc_syll_stress::final_run get_ref_attr failed, ERR[0x%x]",
};

constexpr std::int32_t k_stress_error = 0x800;


int read_failed(int rc) {
  log_error("detectcalc_syll_stress::final_run get_ref_attr failed, ERR[0x%x]", static_cast<unsigned>(rc));
  return rc;
}

}  // namespace

syll_stress::syll_stress() : stress_base("syll_stress", k_lines, {"E", "Pf", "Df"}) {}

int syll_stress::final_run(int) {
  step_scope s("detectcalc::syll_stress::final_run");
  paper_info_mgr_i* rec = rec_inst();
  DOMElement* root = rec ? rec->get_root() : nullptr;
  // Cleared ahead of the root check, so a run that fails there leaves no earlier judgements
  // behind.
  judged_.clear();
  if (!root) return scom::ret_code(scom::ec::fail);
  heap_mgr* pools = data() ? data()->attr_pools : nullptr;
  for (DOMElement* w = rec->first_at_level(root, "word", k_link); w; w = rec->next_of_kind(w, k_link, root)) {
    std::int32_t dp = 0, pitch_beg = 0, pitch_end = 0;
    if (const int rc = read_int(w, "dp_message", &dp)) return read_failed(rc);
    if (dp != 0) continue;
    if (const int rc = read_int(w, "pitch_end", &pitch_end)) return read_failed(rc);
    if (const int rc = read_int(w, "pitch_beg", &pitch_beg)) return read_failed(rc);

    // Reference: the strongest unstressed vowel by energy and by pitch, and their mean length.
    float P = 0.0f, Q = 0.0f, R = 0.0f;
    int S = 0;
    for (DOMElement* p = rec->first_at_level(w, "phone", k_link); p; p = rec->next_of_kind(p, k_link, w)) {
      std::string content;
      std::int32_t pdm = 0, beg = 0, end = 0, accent = 0;
      if (const int rc = read_text(p, "content", &content)) return read_failed(rc);
      if (const int rc = read_int(p, "phone_dp_message", &pdm)) return read_failed(rc);
      if (!is_vowel(content) || pdm == k_deleted) continue;
      read_int(parent_of(p), "syll_accent", &accent);
      // Secondary stress is scaled down so that it raises the bar less: a measured 1.0 counts as
      // 0.7 in both P and Q, while its length enters R unweighted.
      const float weight = accent == 2 ? 0.7f : 1.0f;
      if (const int rc = read_int(p, "end_pos", &end)) return read_failed(rc);
      if (const int rc = read_int(p, "beg_pos", &beg)) return read_failed(rc);
      // The skip stands after the position reads, so an unreadable position on a stressed vowel
      // ends the run in this pass already.
      if (accent == 1) continue;
      const std::optional<float> norm = vowel_energy_norm(content);
      // Pitch is taken where the vowel overlaps the word's pitch range: a vowel at 40 to 60 with
      // pitch from 50 to 90 uses 50 to 60. The length added to R keeps the full 20 frames.
      std::int32_t pb = std::max(beg, pitch_beg), pe = std::min(end, pitch_end);
      const std::optional<float> pitch = top_pitch_mean(w, &pb, &pe);
      if (!norm || !pitch) continue;
      S += 1;
      R += static_cast<float>(end - beg);
      std::int32_t e_end = end;
      const float e = weight * top_energy_mean(beg, &e_end) / *norm;
      if (P < e) P = e;
      const float q = weight * *pitch;
      if (Q < q) Q = q;
    }

    // Check: every stressed syllable against the reference.
    for (DOMElement* y = rec->first_at_level(w, "syll", k_link); y; y = rec->next_of_kind(y, k_link, w)) {
      std::int32_t accent = 0;
      read_int(y, "syll_accent", &accent);
      if (accent != 1) continue;
      // A later measured vowel in the same syllable overwrites these, so the last one stands. With
      // no measured vowel the three zeros go to judge.
      float E = 0.0f, Pf = 0.0f, Df = 0.0f;
      for (DOMElement* p = rec->first_at_level(y, "phone", k_link); p; p = rec->next_of_kind(p, k_link, y)) {
        std::string content;
        std::int32_t pdm = 0, beg = 0, end = 0;
        if (const int rc = read_text(p, "content", &content)) return read_failed(rc);
        if (const int rc = read_int(p, "phone_dp_message", &pdm)) return read_failed(rc);
        if (!is_vowel(content) || pdm == k_deleted) continue;
        if (const int rc = read_int(p, "end_pos", &end)) return read_failed(rc);
        if (const int rc = read_int(p, "beg_pos", &beg)) return read_failed(rc);
        const std::optional<float> norm = vowel_energy_norm(content);
        std::int32_t pb = std::max(beg, pitch_beg), pe = std::min(end, pitch_end);
        const std::optional<float> pitch = top_pitch_mean(w, &pb, &pe);
        if (!norm || !pitch) continue;
        const float d = static_cast<float>(end - beg);
        // Length relative to the reference mean: R = 30 over S = 2 gives 15, so 24 frames yield
        // 1.6. Without reference vowels the ratio is a neutral 1.
        Df = R != 0.0f && S != 0 ? d / (R / static_cast<float>(S)) : 1.0f;
        // The energy measure takes the end by pointer, so it gets a copy.
        std::int32_t e_end = end;
        const float e = top_energy_mean(beg, &e_end) / *norm;
        // Raising P to this vowel's energy keeps E from exceeding 1: with P = 0.8, an energy of
        // 1.2 gives 1.0 and 0.4 gives 0.5. The raised P stays in force for later stressed
        // syllables of the word.
        if (P < e) P = e;
        E = P != 0.0f ? e / P : 0.0f;
        // No reference pitch counts as clearly higher (2), and a ratio of zero is replaced by 1.
        Pf = Q != 0.0f ? *pitch / Q : 2.0f;
        if (Pf == 0.0f) Pf = 1.0f;
      }
      const float features[3] = {E, Pf, Df};
      bool unstressed = false;
      if (const int rc = judge(features, y, "svm_syll_stress",
                               "detectcalc_syll_stress::check_syll_stess can not find svm_syll_stess.or!!!.",
                               "detectcalc_syll_stress::calc_syllable_stress classfier.classify failed\xA3\xA1", &unstressed))
        return rc;
      if (!unstressed) continue;
      std::int32_t serr = 0, werr = 0;
      read_int(y, "serr_msg", &serr);
      int rc = write_int(pools, y, "serr_msg", serr | k_stress_error);
      // The word is marked after its syllable, and not at all if the syllable's write failed.
      if (rc == 0) {
        read_int(w, "werr_msg", &werr);
        rc = write_int(pools, w, "werr_msg", werr | k_stress_error);
      }
      if (rc != 0) {
        log_error("detectcalc_syll_stress::calc_syllable_stress set LABEL_WERR_MSG failed\xA3\xA1");
        return rc;
      }
    }
  }
  return 0;
}

}  // namespace detectcalc

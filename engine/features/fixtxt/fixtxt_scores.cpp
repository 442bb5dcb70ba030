/*
 * Scores words from their phone records and sentences from values already stored on their word
 * records. Word-level compute methods loop over the phones and reduce outcome codes, likelihoods
 * or positions to one number. Most sentence-level ones look up such numbers by name through
 * word_feature and average them, so the word pass has to finish first. The last two combine peer
 * calculators of the same node. Codes 0 and 128 usually use a unit's own values, but deletions and
 * insertions are treated differently from one calculator to the next, so check each loop before
 * sharing code between them.
 */
#include "engine/features/fixtxt/fixtxt_scores.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/features/fixtxt/fixtxt_common.h"
#include "engine/features/fixtxt/fixtxt_duration.h"
#include "engine/features/fixtxt/fixtxt_input.h"
#include "engine/features/fixtxt/fixtxt_stats.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"

namespace eftr {

namespace {

// Used on phone codes and, in fixtxt_sent_frame, on word codes, as both share one numbering.
bool right_or_replaced(std::int32_t code) { return code == 0 || code == 128; }
bool at_edge(const phone_rec& p) { return p.is_first_sent_phone || p.is_end_sent_phone; }

// The reference of key in the cost table, or null.
const float* reference(sres::cost_weight_res_i* table, const std::string& key) {
  if (!table) return nullptr;
  const auto* it = static_cast<const sres::cost_weight_item*>(table->item_by_key(key.c_str()));
  // A pointer lets callers tell a missing key from a stored reference of 0. It points into the
  // table's item, so it must not outlive that item.
  return it ? &it->weight : nullptr;
}

// Sum of phone_count x F(word, feature) over speech words of code 0 or 64, over their phone count.
bool weighted_by_phones(const fixtxt_input* in, const char* feature, float* out) {
  // Long words weigh more: words of 2 and 4 phones scoring 3.0 and 4.5 give (6 + 18) / 6 = 4.0,
  // not 3.75.
  float t = 0.0f, n = 0.0f;
  if (in)
    for (const word_rec& w : in->words) {
      if (!is_speech_unit(w.content) || (w.dp_message != 0 && w.dp_message != 64)) continue;
      t += static_cast<float>(w.phone_count) * word_feature(w, feature);
      n += static_cast<float>(w.phone_count);
    }
  // With nothing to weigh, out stays untouched and false tells the caller to apply its own
  // fallback.
  if (n == 0.0f) return false;
  *out = t / n;
  return true;
}

// Sum of F(word, "rm_sentside_cnt") x F(word, feature) over speech words of code 0 or 64, over the
// sum of their rm_sentside_cnt.
bool weighted_by_inner_phones(const fixtxt_input* in, const char* feature, float* out) {
  float t = 0.0f, n = 0.0f;
  if (in)
    for (const word_rec& w : in->words) {
      if (!is_speech_unit(w.content) || (w.dp_message != 0 && w.dp_message != 64)) continue;
      // A word without this feature reads as 0 and drops out of both sums, so the count has to be
      // stored before these means are taken.
      const float b = word_feature(w, "rm_sentside_cnt");
      t += b * word_feature(w, feature);
      n += b;
    }
  if (!(n > 0.0f)) return false;
  *out = t / n;
  return true;
}

// per_phone adds to the sum and raises the count itself, so a phone it returns from early affects
// neither.
template <class F>
float mean_over_phones(const fixtxt_input* in, F per_phone) {
  float sum = 0.0f;
  int count = 0;
  if (in)
    for (const phone_rec& p : in->phones) per_phone(p, &sum, &count);
  return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

}  // namespace

float word_feature(const word_rec& w, const char* name) {
  // An absent feature and a stored 0 look the same to callers, so a mistyped name pulls a mean
  // down without any error.
  if (!w.score_eftr || !name) return 0.0f;
  for (const auto& [n, s] : *w.score_eftr)
    if (n == name) return s.score;
  return 0.0f;
}

// ---- word level ----------------------------------------------------------------------------

float fixtxt_word_accuracy::compute() {
  // Mean phone quality minus the inserted runs per counted phone, times 5 and floored at 0. Three
  // right phones with gwpp 0, one deleted phone and one inserted run give 5 x (3/4 - 1/4) = 2.5.
  if (!paper_gate(*this) || !input_) return 0.0f;
  float sum = 0.0f;
  int count = 0, runs = 0;
  bool in_run = false;
  for (const phone_rec& p : input_->phones) {
    if (right_or_replaced(p.phone_dp_message)) {
      // The floor of -1 means that even a very poor phone still adds e^-1, about 0.37.
      sum += std::exp(std::max(p.gwpp, -1.0f));
      ++count;
      in_run = false;
    } else if (p.phone_dp_message == 32) {
      // Neighbouring insertions cost one run together; a phone of another code ends the run.
      if (!in_run) ++runs;
      in_run = true;
    } else {
      ++count;
      in_run = false;
    }
  }
  // Reached with 0 when the node holds nothing but inserted phones, which are not counted.
  if (count == 0) return 0.0f;
  const float q = std::max(-static_cast<float>(runs) / static_cast<float>(count), -1.0f);
  return std::max(5.0f * (sum / static_cast<float>(count) + q), 0.0f);
}

// Phones without a reference, and deleted or inserted ones, add nothing yet stay in the divisor,
// which is the whole phone list. With gwpp -1 and r -2 a phone scores 5 - 1.75 = 3.25; gwpp equal
// to r scores 1.5.
float fixtxt_word_accuracy_rule::compute() {
  if (!input_ || input_->phones.empty()) return 0.0f;
  sres::cost_weight_res_i* table = input_->cost_phone_weight;
  const auto& ph = input_->phones;
  // Reference r: 5 - 3.5 gwpp / r within [0, 5]; a reference of 0 gives no score.
  auto score = [](float gwpp, float r) { return r == 0.0f ? 0.0f : std::clamp(5.0f - 3.5f * gwpp / r, 0.0f, 5.0f); };
  float sum = 0.0f;
  // One key is probed to learn whether the table is positional. A null table fails the probe too,
  // and the plain loop then finds no references and the result is 0.
  if (reference(table, "aa_1")) {
    int c = 0;
    for (std::size_t i = 0; i < ph.size(); ++i) {
      const phone_rec& p = ph[i];
      const bool has_next = i + 1 < ph.size();
      if (right_or_replaced(p.phone_dp_message)) {
        // c counts the phones passed in the syllable. Three right phones followed by another
        // syllable get "_0", "_1" and "_2"; the node's last phone gets "_2" even when it stands
        // alone.
        const char* suffix = !has_next ? "_2" : c == 0 ? "_0" : ph[i + 1].syll_no == p.syll_no ? "_1" : "_2";
        const float* r = reference(table, p.content + suffix);
        // A phone without a positional entry falls back to its bare name.
        if (!r) r = reference(table, p.content);
        if (r) sum += score(p.gwpp, *r);
        ++c;
        if (has_next && ph[i + 1].syll_no != p.syll_no) c = 0;
      } else if (p.phone_dp_message == 16) {
        // A deleted phone still takes its place, so the one after it is not looked up as the first
        // of the syllable.
        ++c;
      }
    }
  } else {
    for (const phone_rec& p : ph)
      if (right_or_replaced(p.phone_dp_message))
        if (const float* r = reference(table, p.content)) sum += score(p.gwpp, *r);
  }
  return sum / static_cast<float>(ph.size());
}

float fixtxt_word_standard::compute() {
  if (!paper_gate(*this) || !input_) return 0.0f;
  float sum = 0.0f;
  int count = 0;
  for (const phone_rec& p : input_->phones) {
    if (right_or_replaced(p.phone_dp_message)) {
      const float n = p.nat_likelihood, e = p.eng_likelihood;
      float c = p.chi_likelihood;
      // Limits chi to e times the eng probability, so that it cannot swamp the other two in the
      // normalisation below.
      if (c - e > 1.0f) c = e + 1.0f;
      const float z = log_add(log_add(n, c), e);
      const float pn = std::exp(n - z), pc = std::exp(c - z);
      // The three shares sum to 1, so this is the nat share plus half the eng share. Three equal
      // likelihoods give 1/3 + 1/6 = 0.5, or 2.5 after scaling.
      sum += pn + 0.5f * (1.0f - pn - pc);
      ++count;
    } else if (p.phone_dp_message != 32) {
      // Deleted phones, among others, count with a score of 0; inserted ones are left out
      // entirely.
      ++count;
    }
  }
  return count == 0 ? 0.0f : 5.0f * sum / static_cast<float>(count);
}

namespace {
// Mean over counted phones: right or replaced ones add lead(p), deleted ones `deleted`, others 0;
// inserted phones are not counted.
template <class L>
float likelihood_ratio(const fixtxt_input* in, L lead, float deleted) {
  return mean_over_phones(in, [&](const phone_rec& p, float* sum, int* count) {
    if (p.phone_dp_message == 32) return;
    if (right_or_replaced(p.phone_dp_message)) *sum += lead(p);
    else if (p.phone_dp_message == 16) *sum += deleted;
    ++*count;
  });
}
}  // namespace

// A deleted phone counts as -6 here but as +6 in the chi ratio, so deletions push the two results
// in opposite directions.
float fixtxt_nat_word_ratio::compute() {
  if (!paper_gate(*this)) return 0.0f;
  return likelihood_ratio(input_, [](const phone_rec& p) { return p.nat_likelihood - p.eng_likelihood; }, -6.0f);
}

float fixtxt_chi_word_ratio::compute() {
  if (!paper_gate(*this)) return 0.0f;
  // The cap keeps a single phone from adding more than 1: chi -2 against eng -5 adds 1, not 3. The
  // difference has no lower limit.
  return likelihood_ratio(
      input_, [](const phone_rec& p) { return std::min(p.chi_likelihood, p.eng_likelihood + 1.0f) - p.eng_likelihood; },
      6.0f);
}

namespace {
// Mean per-frame likelihood over right and replaced phones; phones of no frames are skipped.
template <class L>
float per_frame(const fixtxt_input* in, L like) {
  return mean_over_phones(in, [&](const phone_rec& p, float* sum, int* count) {
    // Dividing by the frames before averaging gives long phones no extra weight: -40 over 10
    // frames and -10 over 5 give (-4 - 2) / 2 = -3.
    if (!right_or_replaced(p.phone_dp_message) || p.duration == 0) return;
    *sum += like(p) / static_cast<float>(p.duration);
    ++*count;
  });
}
}  // namespace

float fixtxt_high_level_nat::compute() {
  return per_frame(input_, [](const phone_rec& p) { return p.nat_likelihood; });
}

float fixtxt_high_level_chi::compute() {
  return per_frame(input_, [](const phone_rec& p) { return p.chi_likelihood; });
}

float fixtxt_rm_sentside_cnt::compute() {
  if (!paper_gate(*this) || !input_) return 0.0f;
  int n = 0;
  // Phones that open or close a sentence are left out. The sentence duration and speed means
  // weight words by a feature of this name.
  for (const phone_rec& p : input_->phones)
    if (right_or_replaced(p.phone_dp_message) && !at_edge(p)) ++n;
  return static_cast<float>(n);
}

float fixtxt_sil_len::compute() {
  if (!input_ || input_->phones.empty()) return min_;
  const auto& ph = input_->phones;
  std::int64_t sum = 0;
  // Sums the gaps between neighbours in 64 bits; overlaps subtract. The divisor is the phone
  // count, not the gap count, so two phones 4 apart give 2.
  for (std::size_t i = 0; i + 1 < ph.size(); ++i)
    sum += static_cast<std::int64_t>(ph[i + 1].beg_pos) - static_cast<std::int64_t>(ph[i].end_pos);
  return static_cast<float>(sum) / static_cast<float>(ph.size());
}

float fixtxt_long_sil_ratio::compute() {
  if (!input_ || input_->phones.empty()) return 1.0f;
  const auto& ph = input_->phones;
  int pauses = 0;
  for (std::size_t i = 0; i + 1 < ph.size(); ++i) {
    // Compared unsigned: an overlap counts as a very long gap, as the stored positions are read.
    const std::uint32_t gap = static_cast<std::uint32_t>(ph[i + 1].beg_pos) - static_cast<std::uint32_t>(ph[i].end_pos);
    // The sentence end is tested first, so a gap of 45 there is no pause, while the same gap
    // between two words of a sentence is. Gaps inside a word are not counted.
    if (ph[i].is_end_sent_phone) {
      if (gap > 60) ++pauses;
    } else if (ph[i + 1].word_no != ph[i].word_no && gap > 30) {
      ++pauses;
    }
  }
  return static_cast<float>(pauses) / static_cast<float>(ph.size());
}

float fixtxt_word_gwpp::compute() {
  if (!input_) return -5.0f;
  float sum = 0.0f;
  std::int64_t n = 0;
  const auto& ph = input_->phones;
  for (const word_rec& w : input_->words) {
    if (w.dp_message == 16) continue;
    std::string unused;
    const float weight =
        input_->stopwords_rej && input_->stopwords_rej->Lookup(w.content.c_str(), &unused) ? 0.8f : 1.0f;
    // The stop word weight scales the sum but not the divisor: a phone with gwpp -2 adds -1.6 and
    // still counts as one.
    for (long k = w.first_phone; k < static_cast<long>(w.first_phone) + w.phone_cnt; ++k)
      if (k >= 0 && k < static_cast<long>(ph.size())) sum += ph[static_cast<std::size_t>(k)].gwpp * weight;
    n += w.phone_cnt;
  }
  return n == 0 ? -5.0f : sum / static_cast<float>(n);
}

// ---- sentence level ------------------------------------------------------------------------

float fixtxt_spec_accuracy::compute() {
  float t = 0.0f, n = 0.0f;
  if (input_)
    for (const word_rec& w : input_->words) {
      if (!is_speech_unit(w.content)) continue;
      const float pc = static_cast<float>(w.phone_count);
      // Deleted and replaced words enlarge only the divisor; inserted and repeated ones are
      // ignored. A right word of 3 phones scoring 4.0 and a deleted one of 1 phone give 12 / 4 / 5
      // = 0.6.
      if (w.dp_message == 0) {
        t += pc * word_feature(w, "word_accuracy_rule");
        n += pc;
      } else if (w.dp_message == 16 || w.dp_message == 128) {
        n += pc;
      }
    }
  return n == 0.0f ? 5.0f : t / n / 5.0f;
}

void fixtxt_sent_accuracy::register_keys(cfg_keys k) {
  k.add_optional("is_word_category", &is_word_category, is_word_category,
                 "a word item: the inner filler time is not subtracted");
}

float fixtxt_sent_accuracy::compute() {
  if (!paper_gate(*this)) return 0.0f;
  float r = 0.0f;
  if (!weighted_by_phones(input_, "word_accuracy", &r)) return 0.0f;
  const float normal = stat(fixtxt::k_sent, "NORMAL_SENT_TIME_LEN");
  // Filler inside the sentence costs points in proportion to the normal speech time: 20 frames
  // against 200 take off 0.5. Testing normal first avoids a division by zero.
  if (!is_word_category && normal > 0.0f) r -= 5.0f * stat(fixtxt::k_sent, "INNER_SENT_FIL_TIME_LEN") / normal;
  return r;
}

float fixtxt_sent_standard::compute() {
  float r = 0.0f;
  return paper_gate(*this) && weighted_by_phones(input_, "word_standard", &r) ? r : 0.0f;
}

float fixtxt_sent_nat_ratio::compute() {
  if (!paper_gate(*this)) return 0.0f;
  float r = 0.0f;
  // The fallback sits at the low end here and at the high end in the chi ratio, matching the signs
  // used for deleted phones.
  return weighted_by_phones(input_, "nat_word_ratio", &r) ? r : -5.0f;
}

float fixtxt_sent_chi_ratio::compute() {
  if (!paper_gate(*this)) return 0.0f;
  float r = 0.0f;
  return weighted_by_phones(input_, "chi_word_ratio", &r) ? r : 5.0f;
}

float fixtxt_sent_dur::compute() {
  if (!paper_gate(*this)) return 0.0f;
  float r = 0.0f;
  return weighted_by_inner_phones(input_, "word_dur", &r) ? r : -5.0f;
}

float fixtxt_sent_speeking_speed::compute() {
  float r = 0.0f;
  return paper_gate(*this) && weighted_by_inner_phones(input_, "long_ph_ratio", &r) ? r : 0.0f;
}

// Inserted and repeated words do not add to this count, which the improper score and fluency use
// as a peer.
float fixtxt_sent_word_cnt::compute() {
  int n = 0;
  if (input_)
    for (const word_rec& w : input_->words)
      if (is_speech_unit(w.content) && (w.dp_message == 0 || w.dp_message == 16 || w.dp_message == 128)) ++n;
  return static_cast<float>(n);
}

float fixtxt_sent_del_word_cnt::compute() {
  int n = 0;
  if (input_)
    for (const word_rec& w : input_->words)
      if (is_speech_unit(w.content) && w.dp_message == 16) ++n;
  return static_cast<float>(n);
}

float fixtxt_sent_frame::compute() {
  std::uint64_t n = 0;
  if (input_)
    for (const word_rec& w : input_->words)
      if (is_speech_unit(w.content) && right_or_replaced(w.dp_message)) n += w.duration;
  return static_cast<float>(n);
}

float fixtxt_sent_insert_frame::compute() {
  std::uint64_t n = 0;
  if (input_)
    for (const word_rec& w : input_->words)
      if (is_fil_name(w.content) || w.dp_message == 32 || w.dp_message == 64) n += w.duration;
  return static_cast<float>(n);
}

float fixtxt_sent_improper_score::compute() {
  if (!paper_gate(*this) || !has_peer("sent_word_cnt") || !has_peer("sent_improper_cnt")) return 0.0f;
  const float n = peer_value("sent_word_cnt");
  // n words have n - 1 joins, so 5 words with 2 improper ones give 5 - 10 / 4 = 2.5. A single word
  // has no join and gets the full 5, which also avoids dividing by zero.
  return n > 1.0f ? 5.0f - 5.0f * peer_value("sent_improper_cnt") / (n - 1.0f) : 5.0f;
}

void fixtxt_sent_fluency::register_keys(cfg_keys k) {
  k.add_optional("is_word_category", &is_word_category, is_word_category,
                 "a word item: the speaking speed alone");
}

float fixtxt_sent_fluency::compute() {
  // All three peers must exist, even when only the speed is returned in the end.
  if (!paper_gate(*this) || !has_peer("sent_speeking_speed") || !has_peer("sent_improper_score") ||
      !has_peer("sent_word_cnt"))
    return 0.0f;
  const float s = peer_value("sent_speeking_speed");
  const float n = peer_value("sent_word_cnt");
  if (static_cast<long long>(n) == 1 || is_word_category) return s;
  // Speed and improper score weigh equally: 4 and 3 give 3.5. A sentence with no counted words
  // falls through to 0.
  if (n > 1.0f) return (s + peer_value("sent_improper_score")) / 2.0f;
  return 0.0f;
}

}  // namespace eftr

/*
 * Computes the timing, completeness and accuracy ratios of a reading. The calculators draw named
 * totals from four statistics groups through stat(), and those that need a threshold or a filler
 * test also scan the records of input_. The small helpers at the top build the shared divisors and
 * times, and quotient() settles what an empty divisor gives. Apart from parameters set in
 * register_keys(), the calculators here keep no state of their own between calls.
 */
#include "engine/features/fixtxt/fixtxt_ratios.h"

#include <cstddef>
#include <string>
#include <type_traits>

#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/features/fixtxt/fixtxt_input.h"
#include "engine/features/fixtxt/fixtxt_stats.h"

namespace eftr {

namespace {

constexpr const char* k_ph = "fixtxt_phone_base";
constexpr const char* k_syll = "fixtxt_syll_base";
constexpr const char* k_word = "fixtxt_word_base";
constexpr const char* k_sent = "fixtxt_sent_base";

// Only an exact 0 divisor takes the fallback; the totals are mostly counts and frames, for which 0
// means there was nothing to measure.
float quotient(float num, float den, float fallback = 0.0f) { return den == 0.0f ? fallback : num / den; }

// Phones that are neither silence, filler nor short pause.
float speech_phones(const fixtxt_calculator_base& c) {
  // Deleted phones remain in this count, so callers that want time per spoken phone subtract
  // DELETE_PH_CNT themselves.
  return c.stat(k_ph, "ALL_PH_CNT") - c.stat(k_ph, "FILV_CNT") - c.stat(k_ph, "FIL_CNT") - c.stat(k_ph, "SIL_CNT") -
         c.stat(k_ph, "SP_CNT");
}

float all_words(const fixtxt_calculator_base& c) {
  return c.stat(k_word, "RIGHT_WORD_CNT") + c.stat(k_word, "DELETE_WORD_CNT") + c.stat(k_word, "INSERT_WORD_CNT") +
         c.stat(k_word, "REPEAT_WORD_CNT") + c.stat(k_word, "REPLACE_WORD_CNT");
}

// Sentence time without head and tail silences and fillers and without inner variants.
float speech_time(const fixtxt_calculator_base& c) {
  return c.stat(k_sent, "ALL_SENT_TIME_LEN") - c.stat(k_sent, "HEAD_SENT_SIL_TIME_LEN") -
         c.stat(k_sent, "TAIL_SENT_SIL_TIME_LEN") - c.stat(k_sent, "HEAD_SENT_FIL_TIME_LEN") -
         c.stat(k_sent, "TAIL_SENT_FIL_TIME_LEN") - c.stat(k_sent, "INNER_SENT_V_TIME_LEN");
}

float right_plus_deleted(const fixtxt_calculator_base& c) {
  return c.stat(k_ph, "RIGHT_PH_CNT") + c.stat(k_ph, "DELETE_PH_CNT");
}

// Right (dp 0) phone records, silences and fillers included, that pass the test.
template <class F>
float count_dp0(const fixtxt_input* in, F test) {
  std::size_t n = 0;
  if (in)
    for (const phone_rec& p : in->phones)
      if (p.dp_message == 0 && test(p)) ++n;
  return static_cast<float>(n);
}

}  // namespace

float fixtxt_time_len::compute() {
  // Deleted phones take no time, so they leave the divisor: 300 frames over 32 speech phones, 2 of
  // them deleted, give 10 frames per phone.
  return quotient(speech_time(*this), speech_phones(*this) - stat(k_ph, "DELETE_PH_CNT"));
}

float fixtxt_time_len_con_fil::compute() {
  float fil_time = 0.0f, fil_words = 0.0f;
  if (input_)
    for (const word_rec& w : input_->words)
      if (is_fil_name(w.content)) fil_time += static_cast<float>(w.duration), fil_words += 1.0f;
  // Each filler word adds its frames to the time and counts as one phone: 300 frames and 30 phones
  // with one filler of 20 frames give 320 / 31, about 10.3.
  return quotient(speech_time(*this) + fil_time, speech_phones(*this) + fil_words);
}

float fixtxt_rsp_time_len::compute() {
  return quotient(stat(k_sent, "BOUND_SENT_TIME_LEN"), speech_phones(*this) - stat(k_ph, "DELETE_PH_CNT"));
}

float fixtxt_time_len_dp_right::compute() {
  return quotient(stat(k_ph, "RIGHT_PH_TIME_LEN"), stat(k_ph, "RIGHT_PH_CNT"));
}

float fixtxt_delete_ratio::compute() { return quotient(stat(k_ph, "DELETE_PH_CNT"), speech_phones(*this)); }

float fixtxt_delete_ratio_word::compute() { return quotient(stat(k_word, "DELETE_WORD_CNT"), all_words(*this)); }

float fixtxt_spec_integ::compute() {
  const float all = all_words(*this);
  // No words at all gives 1, in line with the 0 that the deleted-word ratio gives then. With 2 of
  // 10 words deleted the result is 0.8.
  return all == 0.0f ? 1.0f : 1.0f - stat(k_word, "DELETE_WORD_CNT") / all;
}

// The voiced share of the speech's own span: REAL_SENT_TIME_LEN runs from the first speech
// syllable to the last and so holds no head or tail silence or filler already (taking them off
// again made the ratio negative once the quiet before or after the speech outlasted it).
float fixtxt_speech_frm_ratio::compute() {
  return quotient(stat(k_ph, "VOICED_PH_TIME_LEN"), stat(k_sent, "REAL_SENT_TIME_LEN"));
}

float fixtxt_ros::compute() {
  // This is frames per spoken phone, so a slower reading gives a larger value.
  return quotient(stat(k_ph, "VOICED_PH_TIME_LEN"), stat(k_ph, "REPEAT_PH_CNT") + stat(k_ph, "RIGHT_PH_CNT") +
                                                        stat(k_ph, "REPLACE_PH_CNT") + stat(k_ph, "INSERT_PH_CNT"));
}

float fixtxt_right_ratio::compute() {
  // Inserted and repeated phones stay out of the divisor, so extra speech does not lower the
  // ratio: 8 right, 1 deleted and 1 replaced give 0.8 however many are repeated.
  return quotient(stat(k_ph, "RIGHT_PH_CNT"),
                  stat(k_ph, "RIGHT_PH_CNT") + stat(k_ph, "DELETE_PH_CNT") + stat(k_ph, "REPLACE_PH_CNT"));
}

float fixtxt_likelihood::compute() {
  // Averages per frame, where the next calculator averages per phone. Without right phones both
  // return min_ and leave valid_ as it was.
  return quotient(stat(k_ph, "RIGHT_FRAME_LIKE_SUM"), stat(k_ph, "RIGHT_PH_TIME_LEN"), min_);
}

float fixtxt_nlikelihood::compute() {
  return quotient(stat(k_ph, "RIGHT_PH_LIKE_SUM"), stat(k_ph, "RIGHT_PH_CNT"), min_);
}

float fixtxt_readback::compute() { return stat(k_syll, "REPEAT_SYLL_CNT"); }

float fixtxt_std_paper_word_cnt::compute() {
  return input_ ? static_cast<float>(input_->std_words.size()) : 0.0f;
}

float fixtxt_short_phone_rate::compute() {
  const float den = right_plus_deleted(*this);
  // With nothing to judge, the result is 1, the same as when every phone is deleted.
  if (den == 0.0f) return 1.0f;
  // A deleted phone counts as short. With 18 right and 2 deleted phones, 3 of the right ones under
  // 4 frames, the rate is (2 + 3) / 20 = 0.25.
  return (stat(k_ph, "DELETE_PH_CNT") + count_dp0(input_, [](const phone_rec& p) { return p.duration < 4; })) / den;
}

float fixtxt_gwpp_bad_ratio::compute() {
  // Deleted phones count as bad. A right phone from -3 up to but not including -2 is neither bad
  // here nor good in the next ratio, so the two need not add up to 1.
  return quotient(stat(k_ph, "DELETE_PH_CNT") + count_dp0(input_, [](const phone_rec& p) { return p.gwpp < -3.0f; }),
                  right_plus_deleted(*this));
}

float fixtxt_gwpp_good_ratio::compute() {
  return quotient(count_dp0(input_, [](const phone_rec& p) { return p.gwpp >= -2.0f; }), right_plus_deleted(*this));
}

void fixtxt_correct_phone_ratio::register_keys(cfg_keys k) {
  k.add_optional("all_ph_cnt_select", &all_ph_cnt_select, all_ph_cnt_select,
                 "not 0: the divisor is every speech phone instead of right + deleted")
      .within(0, 1);
}

float fixtxt_correct_phone_ratio::compute() {
  const float den = all_ph_cnt_select ? speech_phones(*this) : right_plus_deleted(*this);
  // The limit itself fails here: a posterior of exactly -1.5 is not counted, though the word ratio
  // below accepts it.
  return quotient(count_dp0(input_, [](const phone_rec& p) { return p.gwpp > -1.5f; }), den);
}

void fixtxt_correct_word_ratio::register_keys(cfg_keys k) {
  k.add_optional("all_wd_cnt_select", &all_wd_cnt_select, all_wd_cnt_select,
                 "not 0: the divisor is every counted word instead of the right ones")
      .within(0, 1);
}

float fixtxt_correct_word_ratio::compute() {
  const float den = all_wd_cnt_select ? all_words(*this) : stat(k_word, "RIGHT_WORD_CNT");
  if (den == 0.0f) return 0.0f;
  std::size_t good = 0;
  if (input_) {
    const auto& ph = input_->phones;
    std::size_t n = 0, g = 0;
    // A word closes only after a right phone that ends it; otherwise its tally runs on.
    for (std::size_t i = 0; i < ph.size(); ++i) {
      if (ph[i].dp_message != 0) continue;
      ++n;
      if (ph[i].gwpp >= -1.5f) ++g;
      // The end test comes first, so the record after the last phone is not read.
      if (i + 1 == ph.size() || ph[i + 1].word_no != ph[i].word_no) {
        // A word is good when at least 60% of its tallied phones are: 3 of 5 pass, while 2 of 4
        // fail because 2.4 are needed.
        if (0.6 * static_cast<double>(n) <= static_cast<double>(g)) ++good;
        n = g = 0;
      }
    }
  }
  return static_cast<float>(good) / den;
}

void fixtxt_filler_ratio::register_keys(cfg_keys k) {
  k.add_optional("fil_frm_deno_select", &fil_frm_deno_select, fil_frm_deno_select,
                 "not 0: the filler frames join the divisor")
      .within(0, 1);
}

float fixtxt_filler_ratio::compute() {
  float f = 0.0f;
  if (input_)
    for (const syll_rec& y : input_->sylls)
      if (is_fil_name(y.content)) f += static_cast<float>(y.duration);
  // With 50 filler frames and 200 voiced ones the ratio is 50 / 200 = 0.25, or 50 / 250 = 0.2 when
  // the filler frames join the divisor.
  return quotient(f, stat(k_ph, "VOICED_PH_TIME_LEN") + (fil_frm_deno_select ? f : 0.0f));
}

void fixtxt_insert_ratio::register_keys(cfg_keys k) {
  k.add_optional("insert_fil_threshold", &insert_fil_threshold, insert_fil_threshold,
                 "times the right phones' magnitude per frame: a louder filler syllable counts as inserted")
      .at_least(0);
  k.add_optional("insert_fil_select", &insert_fil_select, insert_fil_select,
                 "not 0: filler syllables above the threshold count as inserted speech")
      .within(0, 1);
}

float fixtxt_insert_ratio::compute() {
  const float h = insert_fil_threshold * stat(k_ph, "RIGHT_VOICED_AVG_MAGNITUDE");
  float f = 0.0f;
  if (insert_fil_select && input_)
    for (const syll_rec& y : input_->sylls) {
      // A filler of no frames has no level to compare.
      if (!is_fil_name(y.content) || y.duration == 0) continue;
      // Compares the level per frame, so a long quiet filler does not pass on length alone. With a
      // threshold of 0.5 and a right-phone level of 40, h is 20; a filler of magnitude 300 over 10
      // frames has 30 and adds its 10 frames.
      if (static_cast<float>(y.magnitude) / static_cast<float>(y.duration) > h) f += static_cast<float>(y.duration);
    }
  // f joins both sides, so filler frames taken as inserted speech also lengthen the speech they
  // are measured against.
  return quotient(stat(k_ph, "INSERT_PH_TIME_LEN") + stat(k_ph, "REPEAT_PH_TIME_LEN") + f,
                  stat(k_ph, "VOICED_PH_TIME_LEN") + f);
}

namespace {
// These four tables share one outcome order, which is also the index into weight and select; an
// entry moved in one table has to move in all.
constexpr const char* k_weight_keys[5] = {"right_ph_weight", "delete_ph_weight", "insert_ph_weight",
                                          "repeat_ph_weight", "replace_ph_weight"};
constexpr const char* k_select_keys[5] = {"right_ph_select", "delete_ph_select", "insert_ph_select",
                                          "repeat_ph_select", "replace_ph_select"};
constexpr const char* k_ph_cnt[5] = {"RIGHT_PH_CNT", "DELETE_PH_CNT", "INSERT_PH_CNT", "REPEAT_PH_CNT",
                                     "REPLACE_PH_CNT"};
constexpr const char* k_ym_cnt[5] = {"RIGHT_YM_PH_CNT", "DELETE_YM_PH_CNT", "INSERT_YM_PH_CNT",
                                     "REPEAT_YM_PH_CNT", "REPLACE_YM_PH_CNT"};
}  // namespace

void fixtxt_weighted_ph_cnt_ratio::register_keys(cfg_keys k) {
  for (int i = 0; i < 5; ++i) {
    k.add_optional(k_weight_keys[i], &weight[i], weight[i], "the weight of that outcome's count (1)").at_least(0);
    k.add_optional(k_select_keys[i], &select[i], select[i], "whether that outcome's count joins the divisor (1)").within(0, 1);
  }
}

// Weights touch only the numerator and selects only the divisor. For 8 right and 2 deleted phones
// with a delete weight of 0 and the rest 1, the ratio is 8 / 10 = 0.8; a delete select of 0 as
// well makes it 8 / 8 = 1.
float fixtxt_weighted_ph_cnt_ratio::ratio(const char* const keys[5]) const {
  float num = 0.0f, den = 0.0f;
  for (int k = 0; k < 5; ++k) {
    const float c = stat(k_ph, keys[k]);
    num += weight[k] * c;
    den += static_cast<float>(select[k]) * c;
  }
  return quotient(num, den);
}

float fixtxt_weighted_ph_cnt_ratio::compute() { return ratio(k_ph_cnt); }
float fixtxt_weighted_ym_cnt_ratio::compute() { return ratio(k_ym_cnt); }

}  // namespace eftr

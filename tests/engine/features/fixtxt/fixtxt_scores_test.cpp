// The fixed-text duration, fluency, posterior, word/sentence-score and abnormal-reading calculators
// over hand-made records: one table of cases per family, with the edge cases that decide them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/features/fixtxt/fixtxt_abnormal.h"
#include "engine/features/fixtxt/fixtxt_ctc.h"
#include "engine/features/fixtxt/fixtxt_duration.h"
#include "engine/features/fixtxt/fixtxt_factory.h"
#include "engine/features/fixtxt/fixtxt_fluency.h"
#include "engine/features/fixtxt/fixtxt_posterior.h"
#include "engine/features/fixtxt/fixtxt_scores.h"
#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/hmm_res.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using eftr::phone_rec;
using eftr::sent_rec;
using eftr::word_rec;
constexpr float k_big = std::numeric_limits<float>::max();
constexpr float k_two_pi = 6.2831855f;

phone_rec ph(const char* c, unsigned d, int dp, int pdp = -1, float gwpp = 0, int word = 0) {
  phone_rec p;
  p.content = c;
  p.duration = d;
  p.dp_message = dp;
  p.phone_dp_message = pdp < 0 ? dp : pdp;
  p.gwpp = gwpp;
  p.word_no = word;
  return p;
}

word_rec wd(const char* c, unsigned d = 0, int dp = 0, int first_phone = 0, int phone_cnt = 0) {
  word_rec w;
  w.content = c;
  w.duration = d;
  w.dp_message = dp;
  w.first_phone = first_phone;
  w.phone_cnt = phone_cnt;
  w.phone_count = phone_cnt;
  return w;
}

// A factory with the named calculators (and std_paper_word_cnt for the paper-size gate) over its
// own record; value() computes one calculator afresh after the records changed.
struct calcs {
  explicit calcs(const std::string& names, int paper_words = 5) {
    EXPECT_EQ(f.produce(("std_paper_word_cnt|" + names).c_str()), 0);
    f.record().std_words.resize(static_cast<std::size_t>(paper_words));
  }
  eftr::calculator_base* get(const char* name) { return dynamic_cast<eftr::calculator_base*>(f.find(name)); }
  float value(const char* name) {
    for (auto& [n, c] : f) {
      c->reset();
      c->set_input(&f.record());
    }
    for (const char* b : {"fixtxt_phone_base", "fixtxt_syll_base", "fixtxt_word_base", "fixtxt_sent_base"}) {
      f.find(b)->reset();
      f.find(b)->set_input(&f.record());
    }
    eftr::calculator_i* c = f.find(name);
    EXPECT_NE(c, nullptr) << name;
    return c ? c->value() : NAN;
  }
  bool valid(const char* name) { return get(name)->valid(); }
  eftr::fixtxt_input& in() { return f.record(); }
  eftr::eftr_fixtxt_factory f;
};

// ---- duration models ------------------------------------------------------------------------

float density(float m, float v, float x) { return -(x - m) * (x - m) / (2 * v) - 0.5f * std::log(k_two_pi * v); }

struct duration_world : calcs {
  explicit duration_world(int paper_words = 5) : calcs("time_gauss|word_dur|long_ph_ratio", paper_words) {
    // "aa": ln-frames mean ln 4, variance 0.25; "b": mean 1, variance 0.5.
    EXPECT_EQ(table.LoadFromText("aa_mean\t1.3862944\naa_var\t0.25\nb_mean\t1\nb_var\t0.5\n"), 0);
    in().time_gauss = &table;
  }
  sres::cost_weight_res table;
};

TEST(FixtxtDuration, TimeGauss) {
  const float b6 = density(1, 0.5f, std::log(6.0f));
  struct row {
    const char* what;
    std::vector<phone_rec> phones;
    int select[5];
    float expect;
  } rows[] = {
      {"a one-frame phone adds 0", {ph("b", 1, 0)}, {1, 1, 1, 1, 1}, 0},
      {"within 0.001 of the mean adds 0, not the peak", {ph("aa", 4, 0)}, {1, 1, 1, 1, 1}, 0},
      {"silences, fillers and pauses are no phones", {ph("b", 6, 0), ph("sil", 50, 0), ph("fil", 9, 0)},
       {1, 1, 1, 1, 1}, b6},
      {"the divisor counts every outcome", {ph("b", 6, 0), ph("b", 6, 128)}, {1, 1, 1, 1, 1}, b6},
      {"a select of 2 doubles its share of the divisor", {ph("b", 6, 0), ph("b", 6, 32)}, {2, 1, 1, 1, 1},
       2 * b6 / 3},
      {"an unselected outcome leaves the sum", {ph("b", 6, 0), ph("b", 6, 32)}, {1, 1, 0, 1, 1}, b6},
      {"all selects 0 give 0", {ph("b", 6, 0)}, {0, 0, 0, 0, 0}, 0},
      {"a deleted phone of no frames adds nothing", {ph("b", 6, 0), ph("b", 0, 16)}, {1, 1, 1, 1, 1}, b6 / 2},
      {"a phone without a model is skipped", {ph("b", 6, 0), ph("zz", 6, 0)}, {1, 1, 1, 1, 1}, b6 / 2},
  };
  for (const row& r : rows) {
    duration_world w;
    w.in().phones = r.phones;
    auto* tg = static_cast<eftr::fixtxt_time_gauss*>(w.f.find("time_gauss"));
    std::copy(std::begin(r.select), std::end(r.select), tg->select);
    EXPECT_NEAR(w.value("time_gauss"), r.expect, 1e-6) << r.what;
    EXPECT_TRUE(w.valid("time_gauss")) << r.what;
  }
}

TEST(FixtxtDuration, WordDurAndLongPhoneRatio) {
  const float floor_b = -0.5f * std::log(k_two_pi * 0.5f);
  phone_rec first = ph("b", 40, 0), last = ph("b", 40, 0);
  first.is_first_sent_phone = true;
  last.is_end_sent_phone = true;
  struct row {
    const char* what;
    std::vector<phone_rec> phones;
    float word_dur, long_ph;
  } rows[] = {
      {"shorter than the mean scores as the mean", {ph("b", 2, 0)}, floor_b, 5},
      {"longer is penalised one-sidedly", {ph("b", 6, 0)}, density(1, 0.5f, std::log(6.0f)), 5},
      {"a deleted word alone is -5", {ph("b", 0, 16)}, -5, 0},
      {"sentence-edge phones never count", {first, ph("b", 2, 128), last}, floor_b, 5},
      {"inserted phones are skipped, other codes counted",
       {ph("b", 2, 0), ph("b", 50, 32), ph("b", 50, 64)}, floor_b / 2, 2.5f},
      // aa: normal up to 4 e^0.75 = 8.47 frames.
      {"long_ph_ratio splits at 1.5 standard deviations", {ph("aa", 8, 0), ph("aa", 9, 0)},
       (density(1.3862944f, 0.25f, std::log(8.0f)) + density(1.3862944f, 0.25f, std::log(9.0f))) / 2, 2.5f},
      {"a phone without a model is skipped", {ph("b", 2, 0), ph("zz", 2, 0)}, floor_b, 5},
      {"a right phone of no frames lies at the mean", {ph("b", 0, 0)}, floor_b, 5},
      {"nothing counted gives 0", {ph("b", 5, 32)}, 0, 0},
  };
  for (const row& r : rows) {
    duration_world w;
    w.in().phones = r.phones;
    EXPECT_NEAR(w.value("word_dur"), r.word_dur, 1e-5) << r.what;
    EXPECT_NEAR(w.value("long_ph_ratio"), r.long_ph, 1e-6) << r.what;
  }
  duration_world small(4);  // the paper-size gate
  small.in().phones = {ph("b", 0, 16)};
  EXPECT_EQ(small.value("word_dur"), 0);
  EXPECT_EQ(small.value("long_ph_ratio"), 0);
  EXPECT_GT(small.value("time_gauss"), -k_big);  // not gated
}

TEST(FixtxtDuration, DurationParams) {
  sres::cost_weight_res t;
  ASSERT_EQ(t.LoadFromText("a_mean\t2\na_var\t3\nm_mean\t4\n"), 0);
  float m = 9, v = 9;
  EXPECT_EQ(eftr::fixtxt_time_gauss::duration_params(nullptr, "a", &m, &v), -1);
  EXPECT_EQ(m, 9);  // untouched
  EXPECT_EQ(eftr::fixtxt_time_gauss::duration_params(&t, "a", &m, &v), 0);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(eftr::fixtxt_time_gauss::duration_params(&t, "m", &m, &v), -1);
  EXPECT_EQ(m, 4);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(eftr::fixtxt_time_gauss::duration_params(&t, "z", &m, &v), -1);
  EXPECT_EQ(m, 0);
}

// ---- fluency and correctness ------------------------------------------------------------------

TEST(FixtxtFluency, DurationMeasure) {
  struct row {
    const char* what;
    std::vector<unsigned> frames;  // one phone each
    std::vector<int> phones_per_word;
    bool start, end;
    float expect;
  } rows[] = {
      {"one word of 32 frames", {32, 32}, {2}, false, false, (32 - 20) / 4.0f + 8},
      {"one word, v at most 3", {16, 16}, {2}, false, false, 8},
      {"a single-phone word counts half its excess over 13", {20}, {1}, false, false, 16 / 2.0f},
      {"2-4 words, t <= 20, 2t not below W", {30, 10, 10, 10}, {2, 2}, false, false, 15 / (30 / 15.0f)},
      {"2-4 words, t <= 20, 2t below W", {40, 4, 8, 8}, {2, 2}, false, false, 15 / 2.0f},
      {"2-4 words, t > 20", {30, 24, 24, 24}, {2, 2}, false, false, (25.5f - 20) / (30 / 25.5f) + 11.5f},
      {"5-6 words, t > 15", {16, 16, 16, 16, 16, 16, 16, 16, 16, 16}, {2, 2, 2, 2, 2}, false, false, 12.5f},
      {"a single-phone word of 14 frames counts 13", {14, 14, 14, 14, 14}, {1, 1, 1, 1, 1}, false, false, 13 / (14 / 13.0f)},
      {"7 words keep t", std::vector<unsigned>(14, 14), {2, 2, 2, 2, 2, 2, 2}, false, false, 14},
      {"without the first and last phone", {30, 10, 10, 10}, {2, 2}, true, true, 10},
      {"the last phone stays with one word", {30, 10, 12}, {3}, true, true, 11 / 2.0f},
      {"an empty first word starting past its end", {10, 10}, {0, 2}, true, false, 10},
  };
  for (const row& r : rows) {
    std::vector<phone_rec> phones;
    for (unsigned d : r.frames) phones.push_back(ph("p", d, 0));
    std::vector<word_rec> words;
    int at = 0;
    for (int n : r.phones_per_word) {
      words.push_back(wd("w", 0, 0, at, n));
      at += n;
    }
    EXPECT_FLOAT_EQ(eftr::duration_measure_of(words, phones, r.start, r.end), r.expect) << r.what;
  }
  // Deleted, inserted and repeated phones and non-speech words are left out.
  std::vector<phone_rec> phones = {ph("p", 10, 0), ph("p", 90, 16), ph("p", 90, 32), ph("p", 90, 64), ph("s", 90, 0)};
  std::vector<word_rec> words = {wd("w", 0, 0, 0, 4), wd("sil", 0, 0, 4, 1)};
  EXPECT_FLOAT_EQ(eftr::duration_measure_of(words, phones, false, false), 10 / 2.0f);
}

TEST(FixtxtFluency, DisfluencyCount) {
  word_rec marked = wd("w");
  marked.property = 0x4;
  struct row {
    const char* what;
    std::vector<word_rec> words;
    float expect;
  } rows[] = {
      {"two fillers in a row add 1", {wd("a"), wd("fil"), wd("fil"), wd("b")}, 1},
      {"40 frames after a marked word are below 60", {marked, wd("sil", 40), wd("b")}, 0},
      {"40 frames after a plain word count", {wd("a"), wd("sil", 40), wd("b")}, 1},
      {"the walk back passes fillers", {marked, wd("fil"), wd("sil", 130)}, 1},
      {"150 frames after a filler count once more", {wd("a"), wd("fil"), wd("sil", 150)}, 2},
      {"adjoining silences are one pause", {wd("a"), wd("sil", 20), wd("sil", 20), wd("b")}, 1},
      {"a long pause is followed by no filler event", {wd("a"), wd("sil", 40), wd("fil")}, 1},
      {"five repeated words add at most 2", {wd("a", 0, 64), wd("a", 0, 64), wd("a", 0, 64), wd("a", 0, 64),
                                             wd("a", 0, 64)}, 1 + 2},
      {"silv and filv have no effect", {wd("a"), wd("filv"), wd("silv", 100)}, 0},
      {"a leading silence counts against 30", {wd("sil", 31), wd("a")}, 1},
  };
  for (const row& r : rows) EXPECT_FLOAT_EQ(eftr::disfluency_events(r.words), r.expect) << r.what;
}

TEST(FixtxtFluency, FluencyImproperCountAndCorrectValue) {
  struct fixed : eftr::fixtxt_spec_sent_flu {
    using fixtxt_spec_sent_flu::fixtxt_spec_sent_flu;
    void duration_measure() override { A = a; }
    void disfluency_count() override { B = b; }
    float a = 0, b = 0;
  } flu("fluency");
  EXPECT_FLOAT_EQ(flu.compute(), 0);
  flu.a = 10, flu.b = 1;
  EXPECT_FLOAT_EQ(flu.compute(), 0.784f);

  calcs c("fluency|sent_improper_cnt|correct_value");
  c.in().phones = {ph("p", 10, 0), ph("p", 10, 0)};
  c.in().words = {wd("a", 10, 0, 0, 1), wd("fil"), wd("b", 10, 0, 1, 1)};
  // A: two one-phone words without their edge phones: nothing; B: one filler.
  EXPECT_FLOAT_EQ(c.value("fluency"), (143.4f - 10) / 100);
  EXPECT_FLOAT_EQ(c.value("sent_improper_cnt"), 1);
  calcs small("sent_improper_cnt", 4);
  small.in().words = c.in().words;
  EXPECT_EQ(small.value("sent_improper_cnt"), 0);

  // correct_value: sentence 0 words a (right, 0.9) b (right, 0.2) c (deleted); sentence 1: d (right,
  // 0.1) e (replaced, 0.1); the paper has 5 words.
  auto word = [](const char* n, int dp, float g) {
    word_rec w = wd(n, 0, dp);
    w.gwpp = g;
    return w;
  };
  auto sent = [](const char* n, int first, int count) {
    sent_rec s;
    s.content = n;
    s.first_word = first;
    s.word_cnt = count;
    return s;
  };
  c.in().words = {word("a", 0, 0.9f), word("b", 0, 0.2f), word("c", 16, 0), word("sil", 0, 0),
                  word("d", 0, 0.1f), word("e", 128, 0.1f)};
  c.in().sents = {sent("s", 0, 4), sent("sil", 3, 1), sent("t", 4, 2)};
  struct row {
    float sent_thr, word_thr, expect;
  } rows[] = {
      {0, 0, 3.0f / 5},       // the right words
      {0.5f, 0.5f, 2.0f / 5},  // sentence 0 (0.55) keeps both; sentence 1 (0.1) loses d
      {0.6f, 0.5f, 1.0f / 5},  // sentence 0 (0.55) loses b
  };
  auto* cv = static_cast<eftr::fixtxt_correct_value*>(c.f.find("correct_value"));
  for (const row& r : rows) {
    cv->sent_wpp_thr = r.sent_thr, cv->word_wpp_thr = r.word_thr;
    EXPECT_FLOAT_EQ(c.value("correct_value"), r.expect) << r.sent_thr << " " << r.word_thr;
  }
  c.in().std_words.clear();
  EXPECT_EQ(c.value("correct_value"), 0);
  EXPECT_FALSE(c.valid("correct_value"));
  c.in().sents = {sent("sil", 0, 1)};
  EXPECT_EQ(c.value("correct_value"), 0);
}

// ---- posteriors ---------------------------------------------------------------------------------

TEST(FixtxtPosterior, WeightedAverages) {
  calcs c("weighted_avg_gppp|rsp_gwpp|weighted_avg_fgppp|weighted_avg_tgppp|weighted_frm_avg_like|gppp");
  // Only deleted phones besides silence: min, not valid.
  c.in().phones = {ph("sil", 10, 0), ph("a", 0, 16, 16, -2)};
  EXPECT_EQ(c.value("weighted_avg_gppp"), -k_big);
  EXPECT_FALSE(c.valid("weighted_avg_gppp"));
  EXPECT_EQ(c.value("weighted_avg_fgppp"), -k_big);
  EXPECT_FALSE(c.valid("weighted_avg_fgppp"));

  // Right a (-1, 2 frames), right b (-2, 4 frames), replaced c (-3, 1 frame), deleted d (-5).
  c.in().phones = {ph("a", 2, 0, 0, -1), ph("b", 4, 0, 0, -2), ph("c", 1, 128, 128, -3), ph("d", 0, 16, 16, -5)};
  const float tn[4] = {-0.5f, -1.5f, -1.0f, -2.0f};
  for (int i = 0; i < 4; ++i) {
    c.in().phones[static_cast<std::size_t>(i)].tgpp = tn[i];
    c.in().phones[static_cast<std::size_t>(i)].is_yun = i != 1;
  }
  // (sum of every outcome's gppp + 1 per phone) / phones: (-1 - 2 - 3 - 5 + 4) / 4.
  EXPECT_FLOAT_EQ(c.value("weighted_avg_gppp"), -7.0f / 4);
  EXPECT_TRUE(c.valid("weighted_avg_gppp"));
  EXPECT_FLOAT_EQ(c.value("rsp_gwpp"), -7.0f / 4);
  auto* w = static_cast<eftr::fixtxt_weighted_avg_gppp*>(c.f.find("weighted_avg_gppp"));
  w->select[1] = 0;  // the selects weigh only the divisor
  EXPECT_FLOAT_EQ(c.value("weighted_avg_gppp"), -7.0f / 3);
  w->select[1] = 1;
  w->weight[0] = 2, w->gppp_const[0] = 0;
  EXPECT_FLOAT_EQ(c.value("weighted_avg_gppp"), (2 * -3.0f - 3 - 5 + 2) / 4);
  // Frame weighted: sums gwpp x frames, times as counts (the deleted phone has none).
  EXPECT_FLOAT_EQ(c.value("weighted_avg_fgppp"), (-2.0f - 8 - 3 + 7) / 7);
  // Tone: vowel-final right (a) and replaced (c), every deleted phone.
  EXPECT_FLOAT_EQ(c.value("weighted_avg_tgppp"), (-0.5f - 1.5f - 1 - 2 + 1 + 1 + 1) / 3);
  // gppp: right phones only; 0.7 of it on at most two words when asked.
  EXPECT_FLOAT_EQ(c.value("gppp"), -1.5f);
  c.in().words = {wd("a"), wd("b")};
  static_cast<eftr::fixtxt_gppp*>(c.f.find("gppp"))->is_gppp_specific_process = 1;
  EXPECT_FLOAT_EQ(c.value("gppp"), 0.7f * -1.5f);
  c.in().words.push_back(wd("c"));
  EXPECT_FLOAT_EQ(c.value("gppp"), -1.5f);
}

std::string pca_model(int old_names, int new_names, bool mean_first = false) {
  std::string olds = "old_ftrname=", news = "new_ftrname=", mean = "mean=";
  for (int i = 0; i < old_names; ++i) {
    olds += std::string(i ? "\t" : "") + eftr::fixtxt_single_phone_gppp::k_phone_set[i];
    mean += std::string(i ? "\t" : "") + "0.5";
  }
  for (int j = 0; j < new_names; ++j) news += std::string(j ? "\t" : "") + "pc" + std::to_string(j);
  std::string rows;
  for (int i = 0; i < old_names; ++i) {
    for (int j = 0; j < new_names; ++j) rows += std::string(j ? "\t" : "") + (i == j ? "1" : "0");
    rows += "\n";
  }
  return mean_first ? "  " + mean + "\n" + olds + "\n" + news + "\n\n" + rows + " \n"
                    : "  " + olds + "\n" + news + "\n" + mean + "\n\n" + rows + " \n";
}

TEST(FixtxtPosterior, SinglePhoneGpppAndPca) {
  calcs c("single_phone_gppp");
  auto names = [&] {
    eftr::score_list out;
    c.value("single_phone_gppp");
    c.f.find("single_phone_gppp")->output(&out);
    return out;
  };
  c.in().phones = {ph("aa", 5, 0, 0, -1), ph("aa", 5, 0, 0, -2), ph("zh", 5, 32, 32, -3), ph("sil", 5, 0),
                   ph("qq", 5, 0, 0, -9)};
  eftr::score_list out = names();
  ASSERT_EQ(out.size(), 48u);
  EXPECT_EQ(out[0].first, "aa");
  EXPECT_EQ(out[47].first, "zh");
  EXPECT_FLOAT_EQ(out[0].second.score, (-1 - 2 + 2) / 2.0f);
  EXPECT_FLOAT_EQ(out[47].second.score, -3 + 1);
  EXPECT_EQ(out[1].second.score, 0);  // ae did not occur
  EXPECT_TRUE(out[1].second.valid);

  const std::string model = pca_model(48, 3);
  c.in().pca_content = &model;
  out = names();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].first, "pc0");
  EXPECT_FLOAT_EQ(out[0].second.score, -0.5f - 0.5f);  // aa less its mean
  EXPECT_FLOAT_EQ(out[1].second.score, -0.5f);          // ae

  const std::string bad = pca_model(48, 3, true);
  c.in().pca_content = &bad;
  EXPECT_EQ(names().size(), 48u);  // the per-phone features stay

  // Only deleted phones: every feature 0, reduced ones included.
  c.in().pca_content = &model;
  c.in().phones = {ph("aa", 0, 16, 16, -2)};
  for (const auto& [n, s] : names()) EXPECT_EQ(s.score, 0) << n;
}

TEST(FixtxtPosterior, ReduceFtrPca) {
  std::map<std::string, float> in{{"a", 2}, {"b", 3}};
  struct row {
    const char* what;
    std::string model;
    int rc;
    std::map<std::string, float> out;
  } rows[] = {
      {"two to one", "old_ftrname=a\tb\nnew_ftrname=x\nmean=1\t1\n2\n-1\n", 0, {{"x", 2 * 1 - 1 * 2}}},
      {"a missing input counts as 0", "old_ftrname=a\tc\nnew_ftrname=x\ty\nmean=0\t1\n1\t0\n0\t1\n", 0,
       {{"x", 2}, {"y", -1}}},
      {"other keys are ignored", "old_ftrname=a\nversion=3\nnew_ftrname=x\n1\n", 0, {{"x", 2}}},
      {"mean before the names", "mean=1\t1\nold_ftrname=a\tb\nnew_ftrname=x\n1\n1\n", 1296, {}},
      {"a row of the wrong width", "old_ftrname=a\nnew_ftrname=x\ty\n1\n", 1296, {}},
      {"two equals signs", "old_ftrname=a=b\n", 1296, {}},
      {"fewer rows than names", "old_ftrname=a\tb\nnew_ftrname=x\n1\n", 1296, {}},
      {"empty", "", 0, {}},
  };
  for (const row& r : rows) {
    std::map<std::string, float> out;
    EXPECT_EQ(eftr::mapping_coef_prep::reduce_ftr_pca(r.model, in, &out), r.rc) << r.what;
    EXPECT_EQ(out, r.out) << r.what;
  }
}

// ---- word and sentence scores -------------------------------------------------------------------

TEST(FixtxtScores, WordLevel) {
  calcs c("word_accuracy|syll_accuracy|word_standard|nat_word_ratio|chi_word_ratio|high_level_nat|"
          "rm_sentside_cnt|sil_len|long_sil_ratio|word_gwpp");
  auto& in = c.in();
  in.phones = {ph("a", 4, 0, 0, 0), ph("b", 4, 0, 0, 0)};
  EXPECT_FLOAT_EQ(c.value("word_accuracy"), 5);
  in.phones = {ph("a", 4, 0, 0, 0), ph("i", 1, 32), ph("i", 1, 32), ph("i", 1, 32), ph("b", 4, 0, 0, 0)};
  EXPECT_FLOAT_EQ(c.value("word_accuracy"), 2.5f);  // one run of insertions over two phones
  in.phones = {ph("a", 4, 0, 0, -7)};
  EXPECT_FLOAT_EQ(c.value("syll_accuracy"), 5 * std::exp(-1.0f));
  in.phones = {ph("a", 4, 0, 0, -7), ph("d", 0, 16)};
  EXPECT_FLOAT_EQ(c.value("word_accuracy"), 5 * (std::exp(-1.0f) / 2));

  // Likelihood scores: equal likelihoods give 0.5 per phone; the accented lead is capped at 1.
  in.phones = {ph("a", 4, 0), ph("b", 2, 0), ph("d", 0, 16), ph("i", 3, 32)};
  for (auto* p : {&in.phones[0], &in.phones[1]}) p->nat_likelihood = p->chi_likelihood = p->eng_likelihood = -3;
  in.phones[1].nat_likelihood = -1;
  in.phones[1].chi_likelihood = 9;
  in.phones[1].eng_likelihood = 5;
  EXPECT_FLOAT_EQ(c.value("nat_word_ratio"), (0 + -6.0f - 6) / 3);
  EXPECT_FLOAT_EQ(c.value("chi_word_ratio"), (0 + 1.0f + 6) / 3);
  EXPECT_FLOAT_EQ(c.value("high_level_nat"), (-3.0f / 4 + -1.0f / 2) / 2);
  in.phones.resize(1);
  EXPECT_FLOAT_EQ(c.value("word_standard"), 2.5f);
  in.phones.push_back(ph("z", 0, 0));  // a 0-frame phone adds nothing per frame
  EXPECT_FLOAT_EQ(c.value("high_level_nat"), -3.0f / 4);

  // Pauses: gaps between consecutive phones (positions in frames).
  auto at = [](int beg, int end, int word, bool sent_end = false) {
    phone_rec p = ph("p", static_cast<unsigned>(end - beg), 0);
    p.beg_pos = beg, p.end_pos = end, p.word_no = word, p.is_end_sent_phone = sent_end;
    return p;
  };
  in.phones = {at(0, 10, 0), at(50, 60, 1), at(70, 80, 1, true), at(130, 140, 2), at(135, 150, 3)};
  // Gaps 40 (new word: long), 10, 50 (sentence end, not above 60), -5 (unsigned: long).
  EXPECT_FLOAT_EQ(c.value("long_sil_ratio"), 2.0f / 5);
  EXPECT_FLOAT_EQ(c.value("sil_len"), (40.0f + 10 + 50 - 5) / 5);
  in.phones[0].is_first_sent_phone = true;
  EXPECT_FLOAT_EQ(c.value("rm_sentside_cnt"), 3);
  in.phones.clear();
  EXPECT_FLOAT_EQ(c.value("long_sil_ratio"), 1);
  EXPECT_EQ(c.value("sil_len"), -k_big);
  EXPECT_EQ(c.value("word_accuracy"), 0);

  calcs small("word_accuracy|rm_sentside_cnt", 4);
  small.in().phones = {ph("a", 4, 0)};
  EXPECT_EQ(small.value("word_accuracy"), 0);
  EXPECT_EQ(small.value("rm_sentside_cnt"), 0);
}

TEST(FixtxtScores, WordGwppAndRuleBasedAccuracy) {
  sres::test::temp_folder dir;
  const std::string path = dir.file("stop.txt");
  sres::test::write_file(path, "[head]\nname = stopwords\ndata_size = 1\n[data]\nthe\n");
  sres::hash_dict_res stop;
  sres::sr_res_cfg rc;
  rc.set_file(path.c_str());
  rc.set_mode(sres::res_mode_text);
  ASSERT_EQ(stop.load(&rc), 0);

  calcs c("word_gwpp|word_accuracy_rule|accuracy");
  auto& in = c.in();
  in.stopwords_rej = &stop;
  in.phones = {ph("dh", 3, 0, 0, -1), ph("ax", 3, 0, 0, -1), ph("k", 3, 0, 0, -2), ph("x", 0, 16, 16, -4)};
  in.words = {wd("the", 6, 0, 0, 2), wd("cat", 3, 0, 2, 1), wd("dog", 0, 16, 3, 1)};
  EXPECT_FLOAT_EQ(c.value("word_gwpp"), (0.8f * -2 - 2) / 3);
  in.words = {wd("dog", 0, 16, 3, 1)};
  EXPECT_FLOAT_EQ(c.value("word_gwpp"), -5);

  // Rule-based: positional keys when the table has "aa_1".
  sres::cost_weight_res table;
  ASSERT_EQ(table.LoadFromText("aa_1\t1\na_0\t2\nb_1\t1\nc\t0.5\nd\t0\n"), 0);
  in.cost_phone_weight = &table;
  auto syl = [](const char* n, int s, float g, int dp = 0) {
    phone_rec p = ph(n, 3, dp, dp, g);
    p.syll_no = s;
    return p;
  };
  // a_0: 5 - 3.5 x 1 / 2; b_1: 5 - 3.5 x 1; c (no c_2): 5 - 3.5 x 1 / 0.5 < 0 gives 0.
  in.phones = {syl("a", 0, 1), syl("b", 0, 1), syl("c", 0, 1)};
  EXPECT_FLOAT_EQ(c.value("word_accuracy_rule"), (3.25f + 1.5f + 0) / 3);
  // A reference of 0 skips the phone; a deleted phone moves the position.
  in.phones = {syl("d", 0, 1), syl("x", 0, 0, 16), syl("b", 0, -1), syl("q", 0, 0)};
  EXPECT_FLOAT_EQ(c.value("word_accuracy_rule"), (0 + 0 + 5 + 0) / 4.0f);
  EXPECT_TRUE(c.valid("word_accuracy_rule"));
  sres::cost_weight_res plain;
  ASSERT_EQ(plain.LoadFromText("c\t2\n"), 0);
  in.cost_phone_weight = &plain;
  in.phones = {syl("c", 0, 1), syl("z", 0, 1)};
  EXPECT_FLOAT_EQ(c.value("word_accuracy_rule"), (5 - 1.75f) / 2);
}

eftr::score_list features(std::initializer_list<std::pair<const char*, float>> l) {
  eftr::score_list s;
  for (const auto& [n, v] : l) s.push_back({n, {v, true}});
  return s;
}

TEST(FixtxtScores, SentenceLevel) {
  const char* all =
      "sent_accuracy|sent_standard|sent_nat_ratio|sent_chi_ratio|sent_dur|sent_speeking_speed|sent_word_cnt|"
      "sent_del_word_cnt|sent_frame|sent_insert_frame|sent_improper_cnt|sent_improper_score|sent_fluency|accuracy";
  eftr::score_list f1 = features({{"word_accuracy", 4}, {"word_standard", 2}, {"nat_word_ratio", -1},
                                  {"rm_sentside_cnt", 1}, {"word_dur", -2}, {"long_ph_ratio", 5},
                                  {"word_accuracy_rule", 3}});
  eftr::score_list f2 = features({{"word_accuracy", 1}, {"rm_sentside_cnt", 3}, {"word_dur", -4},
                                  {"long_ph_ratio", 1}, {"word_accuracy_rule", 1}});
  calcs c(all);
  auto& in = c.in();
  word_rec a = wd("a", 10, 0, 0, 1), b = wd("b", 20, 64, 1, 3), d = wd("d", 0, 16, 4, 2), r = wd("r", 6, 128, 6, 2);
  a.score_eftr = &f1;
  b.score_eftr = &f2;
  in.words = {wd("sil", 30), a, wd("fil", 8), b, d, r};
  EXPECT_FLOAT_EQ(c.value("sent_accuracy"), (1 * 4.0f + 3 * 1) / 4);  // no sentences: no filler time
  EXPECT_FLOAT_EQ(c.value("sent_standard"), 2.0f / 4);
  EXPECT_FLOAT_EQ(c.value("sent_nat_ratio"), -1.0f / 4);
  EXPECT_FLOAT_EQ(c.value("sent_chi_ratio"), 0);  // present words without the feature give 0
  EXPECT_FLOAT_EQ(c.value("sent_dur"), (1 * -2.0f + 3 * -4) / 4);
  EXPECT_FLOAT_EQ(c.value("sent_speeking_speed"), (5.0f + 3) / 4);
  EXPECT_FLOAT_EQ(c.value("sent_word_cnt"), 3);  // a, d, r
  EXPECT_FLOAT_EQ(c.value("sent_del_word_cnt"), 1);
  EXPECT_FLOAT_EQ(c.value("sent_frame"), 16);
  EXPECT_FLOAT_EQ(c.value("sent_insert_frame"), 28);
  // accuracy: a adds 1 x 3; d and r add their phones to the divisor only; b (64) nothing.
  EXPECT_FLOAT_EQ(c.value("accuracy"), 3.0f / 5 / 5);
  // Improper count 2 (the filler, and b repeated once) over 3 - 1 words; fluency the mean with the
  // speed, or the speed alone for a word category.
  EXPECT_FLOAT_EQ(c.value("sent_improper_cnt"), 2);
  EXPECT_FLOAT_EQ(c.value("sent_improper_score"), 0);
  EXPECT_FLOAT_EQ(c.value("sent_fluency"), (2.0f + 0) / 2);
  auto* sf = static_cast<eftr::fixtxt_sent_fluency*>(c.f.find("sent_fluency"));
  sf->is_word_category = true;
  EXPECT_FLOAT_EQ(c.value("sent_fluency"), 2);
  sf->is_word_category = false;

  // Only deleted words.
  in.words = {d, wd("e", 0, 16, 6, 1)};
  EXPECT_EQ(c.value("sent_accuracy"), 0);
  EXPECT_EQ(c.value("sent_nat_ratio"), -5);
  EXPECT_EQ(c.value("sent_chi_ratio"), 5);
  EXPECT_EQ(c.value("sent_dur"), -5);
  EXPECT_FLOAT_EQ(c.value("accuracy"), 0);
  in.words.clear();
  EXPECT_EQ(c.value("accuracy"), 5);
  EXPECT_EQ(c.value("sent_improper_score"), 5);
  EXPECT_EQ(c.value("sent_fluency"), 0);
  // One word: its speed.
  in.words = {a};
  EXPECT_FLOAT_EQ(c.value("sent_fluency"), 5);

  calcs small(all, 4);
  small.in().words = {a};
  for (const char* n : {"sent_accuracy", "sent_dur", "sent_improper_score", "sent_fluency"})
    EXPECT_EQ(small.value(n), 0) << n;
  // Without its peers a combination gives 0.
  calcs lone("sent_fluency");
  lone.in().words = {a};
  EXPECT_EQ(lone.value("sent_fluency"), 0);
}

// ---- abnormal reading ---------------------------------------------------------------------------

struct abnormal_world : calcs {
  abnormal_world() : calcs("hum") {
    const std::string state = "mix 1 0.1 0.1 0.1 0.5 0.5 0.5\n";
    const std::string desc = "form 0\nvecsize 3\npacked 4\nhmm sil-y+sil\nstate 0.6 0.4\n" + state +
                             "hmm sil-k+sil\nstate 0.9 0.1\n" + state + "pair sil-y+sil\npair sil-k+sil\n";
    EXPECT_EQ(acoustic_test::load_file(set, dir.file("rej.bin"), hmmimage::write_resource(acoustic_test::parse_set(desc))),
              0);
    const std::string errs = dir.file("err.txt");
    sres::test::write_file(errs, "[head]\nname = err\n[data]\ny|aa|b|k|k\n");
    sres::sr_res_cfg rc;
    rc.set_file(errs.c_str());
    rc.set_mode(sres::res_mode_text);
    EXPECT_EQ(list.load(&rc), 0);
    hum = static_cast<eftr::fixtxt_abnormal_feature*>(f.find("hum"));
  }
  sres::test::temp_folder dir;
  sres::hmm_res set;
  sres::err_list_res list;
  eftr::fixtxt_abnormal_feature* hum = nullptr;
};

TEST(FixtxtAbnormal, DnnAndHmmScores) {
  abnormal_world w;
  auto hp = [](unsigned d, float abn, float like, int word) {
    phone_rec p = ph("p", d, 0);
    p.abn_hum_like = abn;
    p.abn_sing_like = abn * 10;
    p.likelihood = like;
    p.word_no = word;
    return p;
  };
  w.in().phones = {hp(10, -2, -1, 0), hp(30, -4, -1, 0)};
  w.hum->feature_type = 3;
  w.hum->is_multi_dnn = 1;
  EXPECT_FLOAT_EQ(w.value("hum"), -0.15f);
  EXPECT_FLOAT_EQ(w.value("hum"), -0.15f);  // the sums restart
  w.in().phones.clear();
  EXPECT_EQ(w.value("hum"), 0);

  // Single model: sil-y+sil (stay ln 0.6, leave ln 0.4) for feature type 0; for the others the
  // model of the error-list entry "y"'s item at that index: "k" at 2 and 3, "b" (no model) at 1.
  w.in().hmm_rej = &w.set;
  w.in().error_list_rej = &w.list;
  w.in().phones = {hp(10, -2, -1, 0), hp(30, -4, -1, 0), hp(5, -1, -2, 1)};
  w.hum->is_multi_dnn = 0;
  auto expect = [](float stay, float leave, float a1, float a2) {
    const float s = 0.3f * (a1 + 39 * stay + leave) + 0.3f * (a2 + 4 * stay + leave);
    return (s - (-40.0f - 10)) / 45;
  };
  EXPECT_NEAR(w.value("hum"), expect(std::log(0.9f), std::log(0.1f), -6, -1), 1e-5);
  EXPECT_TRUE(w.valid("hum"));
  w.hum->feature_type = 0;
  EXPECT_NEAR(w.value("hum"), expect(std::log(0.6f), std::log(0.4f), -60, -10), 1e-5);
  w.hum->feature_type = 2;
  EXPECT_NEAR(w.value("hum"), expect(std::log(0.9f), std::log(0.1f), 0, 0), 1e-5);
  EXPECT_EQ(w.hum->find_hmm_rej(), 0);
  w.hum->feature_type = 1;
  EXPECT_EQ(w.hum->find_hmm_rej(), 1281);
  EXPECT_EQ(w.value("hum"), 0);
  EXPECT_FALSE(w.valid("hum"));

  struct row {
    const char* what;
    int type, multi;
    bool set, list;
  } rows[] = {
      {"feature type -100", -100, 1, true, true},
      {"feature type 5", 5, 0, true, true},
      {"single model without the set", 0, 0, false, true},
  };
  for (const row& r : rows) {
    w.hum->feature_type = r.type;
    w.hum->is_multi_dnn = r.multi;
    w.in().hmm_rej = r.set ? &w.set : nullptr;
    w.in().error_list_rej = r.list ? &w.list : nullptr;
    EXPECT_EQ(w.value("hum"), 0) << r.what;
    EXPECT_FALSE(w.valid("hum")) << r.what;
  }
}

}  // namespace

namespace {

// A word record with the network's evidence: its outcome code, gop (its worst letter twice as bad),
// the words heard in its place and the heard words the paper lacks after it.
word_rec ctc_word(int outcome, float gop, int heard = 0, int inserted = 0) {
  word_rec r = wd("w");
  r.ctc_outcome = outcome;
  r.ctc_gop = gop;
  r.ctc_letter_gop_min = 2 * gop;
  r.ctc_heard_cnt = heard;
  r.ctc_inserted_cnt = inserted;
  return r;
}

// The speech network's evidence over the words: the paper words with evidence (matched,
// substituted, deleted) only; empty values without any.
TEST(FixtxtCtc, TheNetworksEvidenceOverThePaperWords) {
  calcs c("ctc_gop|ctc_gop_min|ctc_letter_gop_min|ctc_heard_ratio|ctc_inserted_cnt");
  auto& in = c.in();
  auto w = [](int outcome, float gop, int inserted = 0) { return ctc_word(outcome, gop, 0, inserted); };
  in.words = {w(0, -0.5f), w(1, -4.0f, 2), w(2, -9.0f), w(3, -20.0f), w(-1, -40.0f), w(0, -0.5f, 1)};
  EXPECT_FLOAT_EQ(c.value("ctc_gop"), (-0.5f - 4 - 9 - 0.5f) / 4);
  EXPECT_FLOAT_EQ(c.value("ctc_gop_min"), -9.0f);
  EXPECT_FLOAT_EQ(c.value("ctc_letter_gop_min"), -18.0f);
  EXPECT_FLOAT_EQ(c.value("ctc_heard_ratio"), 0.5f);
  EXPECT_FLOAT_EQ(c.value("ctc_inserted_cnt"), 3.0f);
  in.words = {w(-1, 0), w(3, -2.0f)};
  EXPECT_FLOAT_EQ(c.value("ctc_gop"), 0.0f);
  EXPECT_FLOAT_EQ(c.value("ctc_gop_min"), 0.0f);
  EXPECT_FLOAT_EQ(c.value("ctc_letter_gop_min"), 0.0f);
  EXPECT_FLOAT_EQ(c.value("ctc_heard_ratio"), 1.0f);
  EXPECT_FLOAT_EQ(c.value("ctc_inserted_cnt"), 0.0f);
  EXPECT_EQ(eftr::ctc_outcome_code("substituted"), 1);
  EXPECT_EQ(eftr::ctc_outcome_code("unspelt"), 3);
  EXPECT_EQ(eftr::ctc_outcome_code(""), -1);
  EXPECT_EQ(eftr::ctc_outcome_code(nullptr), -1);
}

// The phone ear's judgement of a single word: the least lead over the words it judged, held to
// the floor below and to 0 above; a paper the ear did not judge reads 0, as a word read as itself.
TEST(FixtxtCtc, TheEarsLeadOverTheWordsItJudged) {
  calcs c("ctc_ear_lead", 1);
  auto& in = c.in();
  const float none = std::numeric_limits<float>::quiet_NaN();
  struct row {
    const char* what;
    std::vector<float> leads;
    float expected;
  };
  const row rows[] = {
      {"one word read, a little behind the free reading", {-8.5f}, -8.5f},
      {"another word, far below the margin", {-120.0f}, eftr::k_ctc_ear_lead_floor},
      {"the word ahead of every other reading", {6.0f}, 0.0f},
      {"not judged", {none}, 0.0f},
      {"no words", {}, 0.0f},
      {"the worst judged word; one not judged left out", {-2.0f, none, -11.0f}, -11.0f},
  };
  for (const row& r : rows) {
    in.words.clear();
    for (float lead : r.leads) {
      word_rec w = ctc_word(0, -0.1f);
      w.ear_judge_lead = lead;
      in.words.push_back(w);
    }
    EXPECT_FLOAT_EQ(c.value("ctc_ear_lead"), r.expected) << r.what;
  }
}

// What each word costs: a word heard as itself nothing, a word heard worse a share of itself, a
// word not said or another word said the whole word; words heard that are not the paper's count
// beside them. Over the paper words with evidence only; 0 without any.
TEST(FixtxtCtc, TheWordsLossesAndTheWordsHeardThatAreNotThePapers) {
  calcs c("ctc_word_loss|ctc_substituted_loss|ctc_deleted_loss|ctc_inserted_ratio|ctc_foreign_ratio");
  auto& in = c.in();
  auto w = [](int outcome, float gop, int heard = 0, int inserted = 0) { return ctc_word(outcome, gop, heard, inserted); };
  struct loss_case {
    float gop, loss;
  } losses[] = {{0.0f, 0.0f}, {-0.3f, 0.0f}, {-2.15f, 0.5f}, {-4.0f, 1.0f}, {-12.0f, 1.0f}, {0.5f, 0.0f}};
  for (const loss_case& k : losses) EXPECT_NEAR(eftr::ctc_word_loss_of(k.gop), k.loss, 1e-6) << k.gop;

  // Matched, a one-phone change, another word said (two heard in its place, one more heard after
  // it), a word left out; an unspelt word (three heard after it) and one without evidence are
  // not counted among the paper words.
  in.words = {w(0, 0.0f, 1), w(1, -2.15f, 1), w(1, -6.0f, 2, 1), w(2, -9.0f), w(3, -20.0f, 0, 3), w(-1, -40.0f)};
  EXPECT_FLOAT_EQ(c.value("ctc_word_loss"), 2.5f / 4);
  EXPECT_FLOAT_EQ(c.value("ctc_substituted_loss"), 1.5f / 4);
  EXPECT_FLOAT_EQ(c.value("ctc_deleted_loss"), 1.0f / 4);
  EXPECT_FLOAT_EQ(c.value("ctc_inserted_ratio"), 4.0f / 4);
  EXPECT_FLOAT_EQ(c.value("ctc_foreign_ratio"), 7.0f / 4);
  // "a" heard as "gotter": its one frame fits its letter, the word is lost all the same.
  word_rec longer = w(1, -0.33f, 1);
  longer.ctc_heard_longer = 1;
  in.words = {w(0, 0.0f, 1), longer};
  EXPECT_FLOAT_EQ(c.value("ctc_word_loss"), 1.0f / 2);
  EXPECT_FLOAT_EQ(c.value("ctc_substituted_loss"), 1.0f / 2);
  in.words = {w(3, -2.0f, 0, 2), w(-1, -9.0f)};
  for (const char* name : {"ctc_word_loss", "ctc_substituted_loss", "ctc_deleted_loss", "ctc_inserted_ratio", "ctc_foreign_ratio"})
    EXPECT_FLOAT_EQ(c.value(name), 0.0f) << name;
}

// The phone ear's judgement beside the letters' losses: the loss of each word the ear heard read
// as written or in a learner's accent counts, another word's and an unjudged word's do not; over
// the paper words with evidence, so that the letters' loss less it is what the ear left lost.
TEST(FixtxtCtc, TheLossOfTheWordsTheEarHeardSaid) {
  calcs c("ctc_word_loss|ear_read_loss");
  auto& in = c.in();
  auto w = [](int outcome, float gop, int call) {
    word_rec r = ctc_word(outcome, gop);
    r.ear_call = call;
    return r;
  };
  struct call_case {
    const char* what;
    std::vector<word_rec> words;
    float word_loss, read_loss;
  } cases[] = {
      // A learner's changed vowel: the letters heard another word, the ear the paper's in an accent.
      {"accent", {w(0, 0.0f, 0), w(1, -4.0f, 1)}, 1.0f / 2, 1.0f / 2},
      // Read as written by the ear though the letters lost half of it; a word left out the ear
      // also heard said.
      {"as read", {w(1, -2.15f, 0), w(2, -9.0f, 0)}, 1.5f / 2, 1.5f / 2},
      // Another word: lost for both.
      {"other", {w(0, 0.0f, 0), w(1, -6.0f, 2)}, 1.0f / 2, 0.0f},
      // Not judged (a category without the judgement, a word the ear has no phones for): the
      // letters' loss alone.
      {"not judged", {w(1, -4.0f, -1), w(0, -0.3f, -1)}, 1.0f / 2, 0.0f},
      // A word without the letters' evidence is no paper word to either, whatever the ear says.
      {"no evidence", {w(3, -20.0f, 1), w(-1, -9.0f, 0), w(1, -4.0f, 1)}, 1.0f, 1.0f},
      {"none", {}, 0.0f, 0.0f},
  };
  for (const call_case& k : cases) {
    in.words = k.words;
    EXPECT_FLOAT_EQ(c.value("ctc_word_loss"), k.word_loss) << k.what;
    EXPECT_FLOAT_EQ(c.value("ear_read_loss"), k.read_loss) << k.what;
  }
  // A word heard as a far longer one loses the whole word; the ear's call carries that loss.
  word_rec longer = w(1, -0.33f, 1);
  longer.ctc_heard_longer = 1;
  in.words = {longer};
  EXPECT_FLOAT_EQ(c.value("ear_read_loss"), 1.0f);
  EXPECT_EQ(eftr::ear_call_code("as_read"), 0);
  EXPECT_EQ(eftr::ear_call_code("accent"), 1);
  EXPECT_EQ(eftr::ear_call_code("other"), 2);
  EXPECT_EQ(eftr::ear_call_code("Accent"), -1);
  EXPECT_EQ(eftr::ear_call_code(nullptr), -1);
}

}  // namespace

/*
 * Feeds small hand-written label texts and synthetic tokens through the duration model's tool code
 * and compares the results with values worked out by hand. Parsing and phone naming are tested
 * apart; the fitting tests then run the chain from labels to frame counts per phone to a mean and
 * variance of log durations. The largest test goes on to write the fitted table as text and load
 * it through the engine's own resource class, so the tool's output format and the engine's reader
 * are held together.
 */
#include "tools/durmodel/durmodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/res/lexical/list_res.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using durmodel::label;

TEST(Durmodel, LabelFilesAreReadAndMalformedLinesRefused) {
  std::vector<label> labels;
  std::string error;
  // The blank line in the middle yields no label, so index 1 below is the "dh" line after it.
  ASSERT_TRUE(durmodel::parse_labels("0 25 sil sil -1.500 0 -1\n\n25 31 dh dh -0.250 0 0\n31 40 ah ah 2.000 0 0\n",
                                     &labels, &error));
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[1].first, 25);
  EXPECT_EQ(labels[1].end, 31);
  EXPECT_EQ(labels[1].name, "dh");

  // Each text breaks one rule; the first has six fields where a good line has seven.
  struct bad_case {
    const char* what;
    const char* text;
  } const cases[] = {
      {"too few fields", "0 25 sil sil -1.5 0\n"},
      {"a frame that is no number", "0 x sil sil -1.5 0 0\n"},
      {"an end before the first frame", "30 25 ah ah 1 0 0\n"},
      {"a negative first frame", "-3 25 ah ah 1 0 0\n"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<label> out;
    error.clear();
    // A good line goes first, so the error has to give the position of the bad line and not just
    // the start of the text.
    EXPECT_FALSE(durmodel::parse_labels(std::string("0 5 sil sil 0 0 -1\n") + c.text, &out, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

TEST(Durmodel, NamesAndClasses) {
  // A name may carry a left neighbour before "-" and a right one after "+": "w-eh+dh" is the phone
  // "eh". The vowel column counts only for speech rows.
  struct name_case {
    const char* name;
    const char* phone;
    bool speech, vowel;
  } const cases[] = {
      {"eh", "eh", true, true},   {"w-eh+dh", "eh", true, true}, {"s+t", "s", true, false},
      {"k-s", "s", true, false},  {"sil", "sil", false, false},  {"fil", "fil", false, false},
      {"sp", "sp", false, false}, {"er", "er", true, true},      {"hh", "hh", true, false},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = durmodel::base_phone(c.name);
    EXPECT_EQ(p, c.phone);
    EXPECT_EQ(!durmodel::is_nonspeech(p), c.speech);
    if (c.speech) {
      EXPECT_EQ(durmodel::is_vowel(p), c.vowel);
    }
  }
  EXPECT_EQ(durmodel::dictionary_phones("cat k ae t\nthe dh ah\nthe(2) dh iy\n\n"),
            (std::set<std::string>{"ae", "ah", "dh", "iy", "k", "t"}));
}

// Labels of `count` tokens of phone, of the given lengths in turn.
std::vector<label> tokens(const std::string& phone, int count, std::vector<int> lengths) {
  // The tokens lie end to end, with end one past the last frame: three tokens of lengths {5, 10}
  // are 0-5, 5-15 and 15-20. The list of lengths must not be empty, as it is the divisor of the
  // index.
  std::vector<label> out;
  int at = 0;
  for (int i = 0; i < count; ++i) {
    const int n = lengths[static_cast<std::size_t>(i) % lengths.size()];
    out.push_back({at, at + n, phone});
    at += n;
  }
  return out;
}

TEST(Durmodel, FitsOwnValuesPoolsRarePhonesByClassAndFloorsTheVariance) {
  std::map<std::string, std::vector<double>> frames;
  durmodel::collect(tokens("ah", 20, {5, 10}), &frames);  // enough tokens: its own values
  durmodel::collect(tokens("iy", 19, {20}), &frames);     // one short: the vowels' values
  durmodel::collect(tokens("s", 30, {8}), &frames);       // constant: the floor
  // Silences, fillers and records of no frames are no phone tokens.
  durmodel::collect({{0, 30, "sil"}, {30, 40, "fil"}, {40, 40, "ah"}, {40, 44, "sp"}}, &frames);
  // Still 20, not 21: the "ah" at 40-40 was dropped. A length of zero has no finite logarithm.
  ASSERT_EQ(frames["ah"].size(), 20u);
  EXPECT_EQ(frames.count("sil"), 0u);

  std::map<std::string, durmodel::phone_model> models;
  std::string error;
  const durmodel::settings s;
  ASSERT_TRUE(durmodel::fit(frames, {"ah", "iy", "s", "t", "uw"}, s, &models, &error)) << error;
  // Checked before the lookups by name below, because operator[] would quietly add an empty model
  // for a phone that fit left out.
  ASSERT_EQ(models.size(), 5u);

  const double a = std::log(5.0), b = std::log(10.0);
  EXPECT_FALSE(models["ah"].pooled);
  EXPECT_EQ(models["ah"].tokens, 20);
  EXPECT_NEAR(models["ah"].mean, (a + b) / 2, 1e-12);
  // Ten values lie at each of a and b, all (b - a) / 2 from the mean, so the squares sum to 20 (b
  // - a)² / 4; that over 19 is about 0.1264.
  EXPECT_NEAR(models["ah"].var, 20.0 / 19.0 * (b - a) * (b - a) / 4, 1e-12);  // divisor n - 1

  // The vowel class pools every vowel token: 20 of "ah" and 19 of "iy".
  double sum = 10 * a + 10 * b + 19 * std::log(20.0), mean = sum / 39, sq = 0;
  for (double v : {a, b})
    sq += 10 * (v - mean) * (v - mean);
  sq += 19 * (std::log(20.0) - mean) * (std::log(20.0) - mean);
  // "iy" has 19 tokens and "uw" none, yet both get the same pooled values; their token counts stay
  // their own.
  for (const char* p : {"iy", "uw"}) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(models[p].pooled);
    EXPECT_NEAR(models[p].mean, mean, 1e-12);
    EXPECT_NEAR(models[p].var, sq / 38, 1e-12);
  }
  EXPECT_EQ(models["iy"].tokens, 19);
  EXPECT_EQ(models["uw"].tokens, 0);

  // "s" never varies: the floor; "t" (never seen) takes the consonants' values, which are "s"'s.
  EXPECT_FALSE(models["s"].pooled);
  EXPECT_DOUBLE_EQ(models["s"].var, s.var_floor);
  EXPECT_TRUE(models["t"].pooled);
  EXPECT_NEAR(models["t"].mean, std::log(8.0), 1e-12);
  EXPECT_DOUBLE_EQ(models["t"].var, s.var_floor);

  // The text loads as the engine's cost-weight resource, every phone with its two entries.
  testutil::ScratchDir dir("/tmp/vek-durmodel-test-XXXXXX");
  const std::string path = dir / "time_gauss.txt";
  testutil::WriteText(path, durmodel::table_text(models, "test"));
  sres::cost_weight_res res;
  ASSERT_EQ(res.LoadFromTextFile(path.c_str(), true), 0);
  for (const auto& [p, m] : models) {
    SCOPED_TRACE(p);
    const auto* mean_item = static_cast<const sres::cost_weight_item*>(res.item_by_key((p + "_mean").c_str()));
    const auto* var_item = static_cast<const sres::cost_weight_item*>(res.item_by_key((p + "_var").c_str()));
    ASSERT_NE(mean_item, nullptr);
    ASSERT_NE(var_item, nullptr);
    // The values have been through text, so the tolerance is wider than for the fit itself.
    EXPECT_NEAR(mean_item->weight, m.mean, 1e-5);
    EXPECT_NEAR(var_item->weight, m.var, 1e-5);
    // The tolerance alone would let a tiny variance pass that had been rounded to zero in the
    // text.
    EXPECT_GT(var_item->weight, 0.0f);
  }
}

TEST(Durmodel, AClassWithoutTokensIsAnError) {
  std::map<std::string, std::vector<double>> frames;
  durmodel::collect(tokens("ah", 25, {6, 7}), &frames);
  std::map<std::string, durmodel::phone_model> models;
  std::string error;
  // "k" has no tokens, and no other consonant has any to lend it, so neither its own values nor a
  // pool exist. The message has to name both the class and the phone.
  EXPECT_FALSE(durmodel::fit(frames, {"ah", "k"}, durmodel::settings{}, &models, &error));
  EXPECT_NE(error.find("consonant"), std::string::npos) << error;
  EXPECT_NE(error.find("\"k\""), std::string::npos) << error;
  // Without the unseen consonant the vowel alone is modelled.
  EXPECT_TRUE(durmodel::fit(frames, {"ah"}, durmodel::settings{}, &models, &error)) << error;
  // The map is the one the failed call was given, so a size of one also shows that no entry for
  // "k" remains.
  EXPECT_EQ(models.size(), 1u);
}

}  // namespace

// The free-reading target's set, table and fit (tools/scorefit/free_set.h) on small fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/win/testutil/scratch.h"
#include "tools/scorefit/free_set.h"

namespace {

namespace fs = std::filesystem;
using scorefit::free_answer;
using scorefit::free_row;

TEST(FreeSet, OpeningsAreTheStartsOfTheShippedBooksPassages) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(VEK_SOURCE_DIR) / "data" / "engine" / "data" / "en" / "books"))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), static_cast<std::size_t>(scorefit::k_free_passages));
  for (int i = 0; i < scorefit::k_free_passages; ++i) {
    const std::string passage = testutil::ReadText(files[static_cast<std::size_t>(i)].string());
    EXPECT_EQ(passage.rfind(scorefit::k_free_openings[i], 0), 0u) << files[static_cast<std::size_t>(i)];
    EXPECT_LT(std::string(scorefit::k_free_openings[i]).size() + 40, passage.size()) << "an opening, not the passage";
  }
}

TEST(FreeSet, EachTextIsReadCleanAndEditedAndSplitByText) {
  const std::vector<free_answer> set = scorefit::free_set();
  ASSERT_EQ(set.size(), static_cast<std::size_t>(scorefit::k_free_passages * (scorefit::k_free_passage_answers +
                                                                               scorefit::k_free_sentence_answers)));
  // A shorter set is the start of the longer one.
  const std::vector<free_answer> two = scorefit::free_set(2);
  ASSERT_EQ(two.size(), 2u * (scorefit::k_free_passage_answers + scorefit::k_free_sentence_answers));
  for (std::size_t i = 0; i < two.size(); ++i) EXPECT_EQ(two[i].ssml, set[i].ssml) << i;
  std::map<std::string, std::set<std::string>> kinds;  // per text
  std::set<std::string> voices;
  const std::vector<bool> train = scorefit::free_training(set);
  std::map<std::string, std::set<bool>> side;
  std::map<std::string, std::string> clean;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const free_answer& a = set[i];
    kinds[a.text_read()].insert(a.kind);
    voices.insert(a.voice);
    side[a.text_read()].insert(train[i]);
    EXPECT_GE(a.wpm, 130);
    EXPECT_LE(a.wpm, 190);
    EXPECT_EQ(a.kind == "clean", a.rate == 0.0) << i;
    EXPECT_EQ(a.target(), 5.0 * (1.0 - a.rate));
    // An edit changes what is spoken: not the text's clean reading (the first of its answers).
    if (a.kind == "clean") clean[a.text_read()] = a.ssml;
    else EXPECT_NE(a.ssml, clean.at(a.text_read())) << i;
  }
  EXPECT_EQ(kinds.size(), static_cast<std::size_t>(scorefit::k_free_passages + scorefit::k_free_sentences));
  for (const auto& [text, k] : kinds) EXPECT_TRUE(k.count("clean")) << text;
  EXPECT_GE(voices.size(), 5u);
  int trained = 0;
  for (const auto& [text, s] : side) {
    EXPECT_EQ(s.size(), 1u) << "a text on both sides of the split: " << text;
    trained += *s.begin();
  }
  EXPECT_GT(trained, 0);
  EXPECT_LT(trained, static_cast<int>(side.size()));
}

TEST(FreeSet, TableLinesReadBackAndBadLinesAreSkipped) {
  free_row r;
  r.answer = 7;
  r.search = 1;
  r.total = 3.25;
  r.exception = 0;
  r.features = {{"rsp_gwpp", -0.125}, {"ros", 2.5}};
  const std::string line = scorefit::free_table_line(r);
  const char* const bad[] = {
      "x\t1\t3\t0\trsp_gwpp=1 \n",   // no answer number
      "1\t2\t3\t0\trsp_gwpp=1 \n",   // a verdict that is not 0 or 1
      "1\t1\tnan\t0\trsp_gwpp=1 \n",  // no finite total
      "1\t1\t3\n",                    // fields missing
      "1\t1\t3\t0.5\trsp_gwpp=1 \n",  // a code that is not whole
  };
  std::string text = line;
  for (const char* b : bad) text += b;
  std::size_t skipped = 0;
  const std::vector<free_row> rows = scorefit::read_free_table(text + "\n" + line, &skipped);
  EXPECT_EQ(skipped, std::size(bad));
  ASSERT_EQ(rows.size(), 2u);
  for (const free_row& back : rows) {
    EXPECT_EQ(scorefit::free_table_line(back), line);
    EXPECT_EQ(back.search, 1);
    EXPECT_EQ(back.features.at("rsp_gwpp"), -0.125);
  }
}

// Rows whose rubric is a line of the posterior, by the search's verdict: each fit finds its own
// line; the engine's clamp to 0 to 5 holds; the hand-set lines are the package's old ones.
TEST(FreeSet, EachLineIsFittedOnTheRowsOfItsVerdict) {
  const std::vector<free_answer> set = scorefit::free_set(1);  // 6 passage answers, 3 sentence answers
  std::vector<free_row> rows;
  for (std::size_t i = 0; i < set.size(); ++i) {
    free_row r;
    r.answer = i;
    r.search = set[i].passage ? 1 : 0;
    r.total = 1.0;
    r.exception = 0;
    // target = 5 (1 - rate); the posterior chosen so that target = 4 + 2 g (found), 1 + 4 g (not).
    const double t = set[i].target();
    r.features["rsp_gwpp"] = set[i].passage ? (t - 4.0) / 2.0 : (t - 1.0) / 4.0;
    rows.push_back(r);
  }
  std::vector<bool> use(rows.size(), true);
  const scorefit::free_models m = scorefit::fit_free_reading(set, rows, use);
  EXPECT_NEAR(m.found.bias, 4.0, 1e-6);
  EXPECT_NEAR(m.found.weights.at(0), 2.0, 1e-6);
  EXPECT_NEAR(m.sentences.bias, 1.0, 1e-6);
  EXPECT_NEAR(m.sentences.weights.at(0), 4.0, 1e-6);
  EXPECT_NE(m.found_text.find("name = free_read_lr\n"), std::string::npos);
  EXPECT_NE(m.sentences_text.find("name = free_read_sent_lr\n"), std::string::npos);
  EXPECT_NE(m.found_text.find("fitted"), std::string::npos);
  std::vector<double> totals;
  for (const free_row& r : rows) totals.push_back(scorefit::free_total(m, r));
  const scorefit::free_figures f = scorefit::free_figures_of(set, rows, totals, use);
  EXPECT_NEAR(f.mae, 0.0, 1e-6);
  EXPECT_LT(f.rho, -0.9);
  EXPECT_EQ(f.answers, 9);
  EXPECT_EQ(f.found, 6);

  // The clamp, and rows the road did not score (an exception, no total) left out of the fit.
  free_row high = rows[0];
  high.features["rsp_gwpp"] = 10.0;
  EXPECT_EQ(scorefit::free_total(m, high), 5.0);
  high.features["rsp_gwpp"] = -10.0;
  EXPECT_EQ(scorefit::free_total(m, high), 0.0);
  std::vector<free_row> noisy = rows;
  noisy[1].exception = 28689;
  noisy[1].features["rsp_gwpp"] = 3.0;
  noisy[2].total = -1;
  noisy[2].features["rsp_gwpp"] = -3.0;
  const scorefit::free_models again = scorefit::fit_free_reading(set, noisy, use);
  EXPECT_NEAR(again.found.weights.at(0), 2.0, 1e-6);

  // Too few rows of a verdict keep the hand-set line: 5 + g and 2.5 + 0.5 g.
  std::vector<bool> one(rows.size(), false);
  one[0] = true;
  const scorefit::free_models kept = scorefit::fit_free_reading(set, rows, one);
  const scorefit::free_models hand = scorefit::hand_set_free_models();
  EXPECT_EQ(kept.found_text, hand.found_text);
  EXPECT_EQ(kept.sentences_text, hand.sentences_text);
  EXPECT_EQ(hand.found.bias, 5.0);
  EXPECT_EQ(hand.sentences.weights.at(0), 0.5);
}

}  // namespace

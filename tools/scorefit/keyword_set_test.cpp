#include "tools/scorefit/keyword_set.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/win/testutil/scratch.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/nonsense.h"

namespace {

using scorefit::keyword_answer;
using scorefit::keyword_kind;

std::set<std::string> lower_words(const std::string& text) {
  std::set<std::string> out;
  std::string w;
  for (const char c : text + " ") {
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
      w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!w.empty()) {
      out.insert(w);
      w.clear();
    }
  }
  return out;
}

// The keyword rule as the exception checks apply it (keywords 0.5, anti-key words 0.9).
TEST(KeywordSet, TheKeywordRule) {
  const struct {
    float kw, akw;
    bool raised;
  } cases[] = {
      {0.6f, 0.85f, true},   // key words reached and the anti-key words 0.2 above them
      {0.6f, 0.7f, false},   // ... less than 0.2 above
      {0.4f, 0.85f, false},  // key words below their threshold: only akw's own threshold counts
      {0.0f, 0.9f, true},    // the anti-key words at their threshold raise whatever kw is
      {1.0f, 0.9f, true},
      {0.5f, 0.7f, true},    // both at the edge: kw at 0.5 and akw at kw + 0.2 count
      {0.0f, 0.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kw " << c.kw << " akw " << c.akw);
    EXPECT_EQ(scorefit::hits_wrong_keywords(0.5f, 0.9f, c.kw, c.akw), c.raised);
  }
}

TEST(KeywordSet, EachPapersRightAndWrongChoicesAndTheNextPapersAnswers) {
  const std::vector<keyword_answer> set = scorefit::keyword_set();
  ASSERT_EQ(set.size(), 9u * scorefit::k_keyword_papers);
  std::set<std::string> recordings;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const keyword_answer& a = set[i];
    EXPECT_EQ(a.paper, static_cast<int>(i / 9));
    const int k = static_cast<int>(i % 9);
    EXPECT_EQ(a.kind, k < 3 ? keyword_kind::right : k < 6 ? keyword_kind::wrong : keyword_kind::other);
    EXPECT_EQ(a.source, k < 6 ? a.paper : (a.paper + 1) % scorefit::k_keyword_papers) << i;
    EXPECT_EQ(a.recording, std::string(scorefit::k_keyword_paper_list[a.source].name) +
                               (a.kind == keyword_kind::wrong ? "_w" : "_r") + std::to_string(k % 3));
    recordings.insert(a.recording);
  }
  EXPECT_EQ(recordings.size(), 6u * scorefit::k_keyword_papers);
  // The short forms' answers are the first of the full set's.
  const std::vector<keyword_answer> one = scorefit::keyword_set(1);
  ASSERT_EQ(one.size(), 9u);
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i].recording, set[i].recording);
  // Split by the paper: all answers of a paper on one side, both sides taken.
  const std::vector<bool> train = scorefit::keyword_training(set);
  int papers_trained = 0;
  for (int p = 0; p < scorefit::k_keyword_papers; ++p) {
    for (int k = 1; k < 9; ++k) EXPECT_EQ(train[p * 9 + k], train[p * 9]) << p;
    papers_trained += train[p * 9];
  }
  EXPECT_GT(papers_trained, 0);
  EXPECT_LT(papers_trained, scorefit::k_keyword_papers);
}

// The list the build speaks is the set's, and each recording says the choice its kind names.
TEST(KeywordSet, TheCommittedListIsTheSets) {
  const std::string list = scorefit::keyword_list_text();
  EXPECT_EQ(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/espeakset/lists/keyword_road.tsv"), list);
  std::map<std::string, std::string> text_of;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::istringstream row(line);
    for (std::string c; std::getline(row, c, '\t');) cols.push_back(c);
    ASSERT_EQ(cols.size(), 5u) << line;
    EXPECT_TRUE(text_of.emplace(cols[0], cols[4]).second) << cols[0];
  }
  for (const keyword_answer& a : scorefit::keyword_set()) {
    SCOPED_TRACE(a.recording);
    ASSERT_TRUE(text_of.count(a.recording));
    const scorefit::keyword_paper& p = scorefit::k_keyword_paper_list[a.source];
    if (a.kind == keyword_kind::wrong)
      EXPECT_NE(text_of[a.recording], p.choices[p.right]);
    else
      EXPECT_EQ(text_of[a.recording], p.choices[p.right]);
  }
}

// Each paper's key words are words of its right choice alone and its anti-key words of the wrong
// choices alone; the choice paper holds them (the text processing refuses a choice paper whose key
// words are not in its content).
TEST(KeywordSet, PapersCarryEachChoicesKeyWords) {
  for (const scorefit::keyword_paper& p : scorefit::k_keyword_paper_list) {
    SCOPED_TRACE(p.name);
    const std::string text = scorefit::keyword_paper_text(p);
    const std::size_t content = text.find("[content]"), choice = text.find("[choice]");
    ASSERT_NE(content, std::string::npos);
    ASSERT_NE(choice, std::string::npos);
    const std::set<std::string> content_words = lower_words(text.substr(content, choice - content));
    for (int c = 0; c < 3; ++c) {
      const std::set<std::string> keys = lower_words(p.keys[c]);
      EXPECT_EQ(keys.size(), 2u) << p.keys[c];
      for (int o = 0; o < 3; ++o) {
        const std::set<std::string> said = lower_words(p.choices[o]);
        for (const std::string& k : keys) EXPECT_EQ(said.count(k) == 1, o == c) << k << " in choice " << o;
      }
      for (const std::string& k : keys) EXPECT_TRUE(content_words.count(k)) << k;
    }
    EXPECT_NE(text.find(std::string("[keywords]") + p.keys[p.right] + "\n"), std::string::npos) << text;
    std::string anti;
    for (int c = 0; c < 3; ++c)
      if (c != p.right) anti += (anti.empty() ? "" : "|") + std::string(p.keys[c]);
    EXPECT_NE(text.find("[antikeywords]" + anti + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("[question]") + p.question + "\n"), std::string::npos);
  }
}

// The equal-error fit over a small table of hits (kw, akw), with the rows a case uses.
TEST(KeywordSet, ThresholdsAtTheEqualErrorPoint) {
  std::vector<keyword_answer> set;
  std::vector<std::map<std::string, double>> rej;
  auto add = [&](keyword_kind kind, double kw, double akw) {
    set.push_back({0, 0, kind, "r"});
    rej.push_back({{"keyword_hit2", kw}, {"antikeyword_hit2", akw}});
  };
  add(keyword_kind::right, 1.0, 0.0);   // 0
  add(keyword_kind::right, 1.0, 0.5);   // 1: half a wrong choice heard beside the right one
  add(keyword_kind::right, 0.5, 0.0);   // 2
  add(keyword_kind::other, 0.0, 0.0);   // 3
  add(keyword_kind::wrong, 0.0, 1.0);   // 4
  add(keyword_kind::wrong, 0.5, 1.0);   // 5
  add(keyword_kind::wrong, 0.0, 0.5);   // 6: half the wrong choice heard, nothing of the right one
  add(keyword_kind::right, 0.0, 0.5);   // 7: the same hits on a right answer
  const struct {
    const char* name;
    std::vector<int> rows;
    float antikeywords, keywords;
    int wrong_found, others_flagged;
  } cases[] = {
      // Row 6 is raised only by the relative rule with the key-word threshold at 0 (every kw reaches
      // it), and row 1 (akw 0.5 not 0.2 above kw 1) is not: every wrong choice found, nothing else.
      {"the relative rule finds what the anti-key words miss", {0, 1, 2, 3, 4, 5, 6}, 0.75f, 0.0f, 3, 0},
      // With row 7 instead of row 6 the key-word threshold rises above 0 to let row 7 pass.
      {"the key-word threshold keeps a right answer out", {0, 1, 2, 3, 4, 5, 7}, 0.75f, 0.25f, 2, 0},
      // Rows 6 and 7 cannot be told apart: raising both (one other in five raised) is nearer the
      // equal-error point than missing one wrong choice in three.
      {"hits that cannot be told apart", {0, 1, 2, 3, 4, 5, 6, 7}, 0.75f, 0.0f, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> use(set.size(), false);
    for (int r : c.rows) use[r] = true;
    const auto fit = scorefit::fit_keyword_thresholds(set, rej, use);
    ASSERT_TRUE(fit);
    // Midway between the neighbouring values, or the least value.
    EXPECT_FLOAT_EQ(fit->antikeywords, c.antikeywords);
    EXPECT_FLOAT_EQ(fit->keywords, c.keywords);
    EXPECT_EQ(fit->wrong_found, c.wrong_found);
    EXPECT_EQ(fit->others_flagged, c.others_flagged);
    // The counts are the rule's at the thresholds found.
    const scorefit::keyword_thresholds again = scorefit::keyword_rates(fit->keywords, fit->antikeywords, set, rej, use);
    EXPECT_EQ(again.wrong_found, fit->wrong_found);
    EXPECT_EQ(again.others_flagged, fit->others_flagged);
  }
  // The shipped thresholds on every row: rows 4 and 5 raised, rows 6 and 7 not.
  const scorefit::keyword_thresholds shipped = scorefit::keyword_rates(0.5f, 0.9f, set, rej, std::vector<bool>(set.size(), true));
  EXPECT_EQ(shipped.wrong, 3);
  EXPECT_EQ(shipped.wrong_found, 2);
  EXPECT_EQ(shipped.others, 5);
  EXPECT_EQ(shipped.others_flagged, 0);
  EXPECT_DOUBLE_EQ(shipped.balanced_error(), 0.5 * (1.0 / 3.0));
  // Without wrong choices (or without others) there is nothing to balance.
  EXPECT_FALSE(scorefit::fit_keyword_thresholds(set, rej, {true, true, true, true, false, false, false, true}));
  EXPECT_FALSE(scorefit::fit_keyword_thresholds(set, rej, {false, false, false, false, true, true, true, false}));
}

// The committed keyword thresholds come out of the committed table of hits (the full road test's
// first pass, data/engine/fit/tables/keyword_hits.tsv): the fit on its training papers gives the
// thresholds of exceptcheck.cfu, and the held-out figures and digests are the manifest's.
TEST(KeywordSet, TheCommittedThresholdsComeOutOfTheCommittedTable) {
  const std::string root = std::string(VEK_SOURCE_DIR) + "/";
  std::string error;
  const scorefit::sections manifest = scorefit::read_sections(testutil::ReadText(root + "data/engine/fit/manifest.txt"), &error);
  ASSERT_EQ(error, "");
  ASSERT_TRUE(manifest.count("wrong keywords"));
  const auto& section = manifest.at("wrong keywords");
  const std::string table = testutil::ReadText(root + "data/engine/fit/tables/keyword_hits.tsv");
  EXPECT_EQ(scorefit::digest(table), section.at("table_digest"));
  EXPECT_EQ(scorefit::digest(testutil::ReadText(root + "tools/espeakset/lists/keyword_road.tsv")), section.at("set_digest"))
      << "the set changed: refit";
  const std::vector<keyword_answer> set = scorefit::keyword_set();
  EXPECT_EQ(section.at("answers"), std::to_string(set.size()));
  std::vector<bool> found;
  const auto rej = scorefit::read_rej_table(table, set.size(), &found);
  const std::vector<bool> train = scorefit::keyword_training(set);
  std::vector<bool> use_train(set.size()), use_held(set.size());
  for (std::size_t i = 0; i < set.size(); ++i) {
    ASSERT_TRUE(found[i]) << i;
    use_train[i] = train[i];
    use_held[i] = !train[i];
  }
  const auto fit = scorefit::fit_keyword_thresholds(set, rej, use_train);
  ASSERT_TRUE(fit);
  EXPECT_EQ(scorefit::float_text(fit->keywords), section.at("fitted_keywords_hit_threshold"));
  EXPECT_EQ(scorefit::float_text(fit->antikeywords), section.at("fitted_antikeywords_hit_threshold"));
  auto share = [](int n, int of) { return std::to_string(n) + " of " + std::to_string(of); };
  const scorefit::keyword_thresholds first = scorefit::keyword_rates(0.5f, 0.9f, set, rej, use_held);
  EXPECT_EQ(share(first.wrong_found, first.wrong), section.at("held_out_wrong_28707_as_first_written"));
  EXPECT_EQ(share(first.others_flagged, first.others), section.at("held_out_others_flagged_as_first_written"));
  // Not worse held out than as first written, so the fitted thresholds are the module's.
  const scorefit::keyword_thresholds held = scorefit::keyword_rates(fit->keywords, fit->antikeywords, set, rej, use_held);
  EXPECT_FALSE(scorefit::worse_than_committed(1.0 - held.balanced_error(), 1.0 - first.balanced_error()));
  EXPECT_EQ(section.at("keywords_hit_threshold"), scorefit::float_text(fit->keywords));
  EXPECT_EQ(section.at("antikeywords_hit_threshold"), scorefit::float_text(fit->antikeywords));
  const scorefit::sections unit = scorefit::read_sections(testutil::ReadText(root + "data/engine/cfg/exceptcheck.cfu"), &error);
  ASSERT_EQ(error, "");
  const auto& strategy = unit.at("abnormal_reading\\stra_nonsense_antikeywords");
  EXPECT_EQ(strategy.at("keywords_hit_threshold"), scorefit::float_text(fit->keywords));
  EXPECT_EQ(strategy.at("antikeywords_hit_threshold"), scorefit::float_text(fit->antikeywords));
}

}  // namespace

// The goals table: a goal is met when the engine with its model reaches the target and does no
// worse than the baseline; lower-is-better goals, figures a run lacks, and the cost lines.
#include "tools/scorefit/real_goals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace scorefit;

// Figures with the correct readings' words marked w of 100, misread words found m of 10,
// off-topic answers rejected r of 10 and right readings rejected c of 10.
real_figures figures(int w, int m, int r, int c) {
  real_figures f;
  real_kind_figures& right = f.kinds["correct"];
  right.answers = 10;
  right.words = 100;
  right.marked = w;
  right.rejected = c;
  right.totals = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  real_kind_figures& misread = f.kinds["misread"];
  misread.answers = misread.error_words = 10;
  misread.error_marked = m;
  misread.totals = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  real_kind_figures& off = f.kinds["offtopic"];
  off.answers = 10;
  off.rejected = r;
  f.rho_share_read = 0.9;
  return f;
}

// The table's line of a goal.
std::string line_of(const std::string& table, const std::string& goal) {
  const std::size_t at = table.find("| " + goal + " |");
  return at == std::string::npos ? std::string() : table.substr(at, table.find('\n', at) - at);
}

bool met(const std::string& line) { return line.size() > 7 && line.compare(line.size() - 7, 7, "| yes |") == 0; }

TEST(RealGoals, MetWhenTheTargetIsReachedAndTheBaselineIsNotBetter) {
  struct {
    const char* what;
    int engine_marked, base_marked;
    bool met;
  } cases[] = {
      {"reached, baseline lower", 10, 9, true},
      {"reached, baseline equal", 10, 10, true},
      {"reached, baseline higher", 9, 10, false},  // 90 % reaches the target, the baseline finds 100 %
      {"below the target", 8, 0, false},
  };
  const real_cost cost;
  for (const auto& c : cases) {
    const real_figures base = figures(50, c.base_marked, 10, 0);
    const std::string t = real_goals_table(figures(1, c.engine_marked, 10, 0), cost, nullptr, nullptr, &base, -1);
    EXPECT_EQ(met(line_of(t, "misread words marked")), c.met) << c.what << "\n" << t;
  }
}

TEST(RealGoals, LowerIsBetterAndMissingFigures) {
  const real_figures engine = figures(4, 10, 10, 0), base = figures(30, 10, 9, 3);
  const std::string t = real_goals_table(engine, real_cost{}, &engine, nullptr, &base, -1);
  EXPECT_TRUE(met(line_of(t, "right readings' words marked"))) << t;  // 4 % <= 5 %, baseline 30 %
  EXPECT_TRUE(met(line_of(t, "right readings rejected"))) << t;
  EXPECT_NE(line_of(t, "right readings' words marked").find("| 4.0 % | 4.0 % | 30.0 % |"), std::string::npos) << t;
  // No skipped answers and no single words in the run: shown as "-", never met.
  EXPECT_NE(line_of(t, "skipped words marked").find("| - | - | - | no |"), std::string::npos) << t;
  EXPECT_FALSE(met(line_of(t, "single words: right at or above the pass line"))) << t;
  // Without a baseline a reached target is met.
  const std::string alone = real_goals_table(engine, real_cost{}, nullptr, nullptr, nullptr, -1);
  EXPECT_TRUE(met(line_of(alone, "off-topic answers rejected"))) << alone;
}

TEST(RealGoals, CostLines) {
  real_cost with;
  with.answers = 40;
  with.audio_seconds = 100;
  with.scoring_seconds = 5;
  with.threads = 2;
  with.start_ms = 200;
  with.first_answer_extra_ms = 150;  // the model mapped at the first answer
  with.peak_kb = 600 * 1024;
  real_cost without = with;
  without.scoring_seconds = 2;
  without.start_ms = 150;
  without.first_answer_extra_ms = 0;
  without.peak_kb = 100 * 1024;
  const real_figures f = figures(0, 10, 10, 0);
  const std::string share = "scoring time / audio length on 2 processors, distinct recordings";
  const std::string t = real_goals_table(f, with, &f, &without, &f, 30);
  EXPECT_TRUE(met(line_of(t, share))) << t;                                           // 5 %
  EXPECT_NE(line_of(t, share).find("| 5.0 % | 2.0 % | 30.0 % |"), std::string::npos) << t;
  EXPECT_TRUE(met(line_of(t, "faster than pocketsphinx's whole run"))) << t;          // 6x
  EXPECT_FALSE(met(line_of(t, "engine start"))) << t;                                 // 0.2 s + 0.15 s
  EXPECT_NE(line_of(t, "engine start").find("| 0.35 s (0.20 s + first use 0.15 s) | 0.15 s |"), std::string::npos) << t;
  EXPECT_FALSE(met(line_of(t, "peak memory (the model adds <= 400 MB)"))) << t;       // +500 MB
  EXPECT_NE(line_of(t, "peak memory (the model adds <= 400 MB)").find("(+500 MB)"), std::string::npos) << t;
  with.scoring_seconds = 7;
  const std::string slower = real_goals_table(f, with, nullptr, nullptr, &f, 30);
  EXPECT_FALSE(met(line_of(slower, share))) << slower;                                // 7 %
  EXPECT_FALSE(met(line_of(slower, "faster than pocketsphinx's whole run"))) << slower;  // 4.3x
}

TEST(RealGoals, ARunThatTimedNothingMeetsNoCostGoal) {
  const real_figures f = figures(0, 10, 10, 0);
  struct {
    const char* what;
    int answers;
    double scoring_seconds;
  } runs[] = {{"no answer scored", 0, 0.0}, {"answers counted but no time", 5, 0.0}, {"time without answers", 0, 3.0}};
  for (const auto& r : runs) {
    real_cost c;
    c.answers = r.answers;
    c.audio_seconds = 100;
    c.scoring_seconds = r.scoring_seconds;
    c.threads = 2;
    const std::string t = real_goals_table(f, c, nullptr, nullptr, &f, 30);
    const std::string line = line_of(t, "scoring time / audio length on 2 processors, distinct recordings");
    EXPECT_NE(line.find("| - | - | - | no |"), std::string::npos) << r.what << "\n" << t;
    EXPECT_EQ(line_of(t, "faster than pocketsphinx's whole run"), "") << r.what << "\n" << t;
  }
}

}  // namespace

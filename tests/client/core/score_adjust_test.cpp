// The score-adjustment store: rule choice by resource, set type and category, the calculation
// segments, the word colour classes and the dimension scaling, with the log lines they leave.
#include "client/core/score_adjust.h"

#include <gtest/gtest.h>

#include <string>

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"

namespace {

// Two resources: R1 with two ranges (the later one's accepting rule wins), R2 with a range that
// does not list set type "9"; the defaults serve every other resource.
const char* kRules = R"({
  "score_calc_list": [
    {"id": "up", "max_score": 5, "calc_rule": [
      {"min": 0, "max": 2, "factor": 2, "offset": 0},
      {"min": 1, "max": 5, "factor": 1, "offset": 1}]},
    {"id": "neg", "max_score": "5", "calc_rule": [{"min": 0, "max": 5, "factor": 1, "offset": -3}]},
    {"id": "nomax", "calc_rule": [{"min": 0, "max": 5, "factor": 1, "offset": 0}]},
    {"id": "later", "max_score": 5, "calc_rule": [{"min": 0, "max": 5, "factor": 0, "offset": 4.5}]},
    {"id": "dflt", "max_score": 5, "calc_rule": [{"min": 0, "max": 5, "factor": 0, "offset": 1}]}
  ],
  "global_default_rule": [
    {"set_type_list": ["4", 9], "detail": [{"category": "read_chapter", "rule_id": "dflt"}],
     "default_rule_id": ""}
  ],
  "range_list": [
    {"parent_res_id": "R1", "res_name": "one", "range": [
      {"set_type_list": ["4"], "detail": [{"category": "read_chapter", "rule_id": "up"},
                                          {"category": "topic", "rule_id": "neg"},
                                          {"category": "nomax", "rule_id": "nomax"},
                                          {"category": "ghost", "rule_id": "missing"}],
       "default_rule_id": ""}]},
    {"parent_res_id": "R2", "res_name": "two", "range": [{"set_type_list": ["4"], "default_rule_id": "up"}]},
    {"parent_res_id": "R1", "res_name": "one again", "range": [
      {"set_type_list": ["5"], "detail": [{"category": "read_chapter", "rule_id": "later"}]}]}
  ]
})";

class ScoreAdjustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLogForTest();
    SetLogFolder(scratch_.path());
  }
  void TearDown() override {
    Pump();
    ResetLogForTest();
  }
  // Each test's own store, as the run's context owns its one.
  ScoreAdjust* store() { return &store_; }
  ScoreAdjust store_;
  // Runs the posted log tasks.
  static void Pump() {
    CMessageWindow::Instance();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  std::string Log() {
    if (CurrentLogFilePath().empty()) return std::string();
    return testutil::ReadText(win::ResolvePath(CurrentLogFilePath()));
  }
  bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }
  testutil::ScratchDir scratch_{"/tmp/vek-adjust-XXXXXX"};
};

TEST_F(ScoreAdjustTest, EmptyStorePassesScoresAndPostsNoChange) {
  EXPECT_DOUBLE_EQ(store()->AdjustScore("R1", "4", "read_chapter", 3.25), 3.25);
  EXPECT_FALSE(Logged("No change"));  // posted, not written by the caller
  Pump();
  EXPECT_TRUE(Logged("AdjustScore No change, res_id:R1, set_type:4, category:read_chapter, score:3.250000"));
  EXPECT_TRUE(Logged("Core\\ScoreAdjust\\ScoreAdjust"));
  EXPECT_EQ(store()->AdjustWordColor("e1", "a\x01" "1.0"), "a\x01" "1.0");
}

TEST_F(ScoreAdjustTest, RuleChoiceAndCalculationFollowTheTable) {
  store()->LoadScoreAdjust(kRules);
  struct Case {
    const char* res;
    const char* setType;
    const char* category;
    double score;
    double expected;
    const char* why;
  };
  const Case cases[] = {
      {"R1", "4", "read_chapter", 1.5, 3.0, "overlapping segments: the earlier one applies"},
      {"R1", "4", "read_chapter", 2.5, 3.5, "second segment"},
      {"R1", "4", "read_chapter", 4.5, 5.0, "capped at max_score"},
      {"R1", "4", "read_chapter", 0 - 0.00000005, 0, "below min by half the tolerance: in, then floored"},
      {"R1", "4", "read_chapter", 5 + 0.00000005, 5, "above max by half the tolerance: in"},
      {"R1", "4", "read_chapter", 5.000001, 5.000001, "above max by 1e-6: no segment, unchanged"},
      {"R1", "4", "read_chapter", -0.000001, -0.000001, "below min by 1e-6: unchanged"},
      {"R1", "4", "topic", 2, 0, "negative result clamps to 0"},
      {"R1", "4", "nomax", 3, 0, "missing max_score caps at 0"},
      {"R1", "4", "ghost", 3, 3, "rule id naming no item: unchanged"},
      {"R1", "4", "other", 3, 3, "accepting rule without category and empty default: unchanged"},
      {"R1", "5", "read_chapter", 1, 4.5, "later range's accepting rule wins"},
      {"R1", "9", "read_chapter", 3, 3, "a range exists but none lists the set type: no global default"},
      {"R2", "4", "anything", 1, 2, "default_rule_id of the accepting rule"},
      {"R3", "4", "read_chapter", 3, 1, "no range: the global default"},
      {"R3", "9", "read_chapter", 3, 1, "a numeric set type reads as its decimal text"},
      {"R3", "7", "read_chapter", 3, 3, "no rule anywhere"},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(store()->AdjustScore(c.res, c.setType, c.category, c.score), c.expected) << c.why;
  }
  Pump();
  EXPECT_TRUE(Logged("AdjustScore debug, hit_res[1], res_id:R1, set_type:4, category:ghost"));
  EXPECT_TRUE(Logged("AdjustScore debug, hit_res[0], res_id:R3, set_type:4, category:read_chapter"));
  EXPECT_TRUE(Logged("AdjustScore, 4.500000->5.000000, ruleid[up], factor=1.00, offset=1.00, maxscore=5.00"));
  EXPECT_TRUE(Logged("AdjustScore No change, res_id:R1, set_type:9, category:read_chapter, score:3.000000"));
}

TEST_F(ScoreAdjustTest, EmptyParametersLogAnErrorAndTheAccountResourceFillsAnEmptyId) {
  store()->LoadScoreAdjust(kRules);
  EXPECT_DOUBLE_EQ(store()->AdjustScore("", "4", "read_chapter", 1.5), 1.5);
  EXPECT_DOUBLE_EQ(store()->AdjustScore("R1", "", "read_chapter", 1.5), 1.5);
  EXPECT_DOUBLE_EQ(store()->AdjustScore("R1", "4", "", 1.5), 1.5);
  EXPECT_TRUE(Logged("ERROR"));
  EXPECT_TRUE(Logged("AdjustScore invalid param"));
  store()->SetParentResourceSource([] { return CString("R1"); });
  EXPECT_DOUBLE_EQ(store()->AdjustScore("", "4", "read_chapter", 1.5), 3.0);
}

TEST_F(ScoreAdjustTest, LoadsAreOnceOnlyAndUnparsableTextChangesNothing) {
  store()->LoadScoreAdjust("{not json");
  EXPECT_TRUE(store()->Ranges().empty());
  store()->LoadScoreAdjust(kRules);
  ASSERT_EQ(store()->Ranges().size(), 3u);
  EXPECT_EQ(store()->Ranges()[0].res_name, "one");
  ASSERT_EQ(store()->CalcItems().size(), 5u);
  EXPECT_DOUBLE_EQ(store()->CalcItems()[1].max_score, 5);  // a string through atof
  store()->LoadScoreAdjust(R"({"range_list":[{"parent_res_id":"R9"}]})");
  EXPECT_EQ(store()->Ranges().size(), 3u);

  store()->LoadWordColorRules(R"([{"engine_version":["a"],"rule":{"good":80,"middle":60,"bad":0}}])");
  store()->LoadWordColorRules(R"([{"engine_version":["b"],"rule":{"good":1,"middle":1,"bad":1}}])");
  ASSERT_EQ(store()->ColorRulesList().size(), 1u);
  EXPECT_EQ(store()->ColorRulesList()[0].engine_version[0], "a");
}

TEST_F(ScoreAdjustTest, MemberNamesAreReadInAnyLetterCase) {
  store()->LoadScoreAdjust(R"({"SCORE_CALC_LIST":[{"ID":"x","Max_Score":3,"Calc_Rule":[{"MIN":0,"MAX":5,"FACTOR":1,
    "OFFSET":0}]}],"Range_List":[{"Parent_Res_Id":"R","Range":[{"Set_Type_List":["1"],"Default_Rule_Id":"x"}]}]})");
  EXPECT_DOUBLE_EQ(store()->AdjustScore("R", "1", "c", 4), 3);
}

TEST_F(ScoreAdjustTest, WordColourClasses) {
  struct Case {
    double score;
    double expected;
  };
  for (const Case& c : {Case{4.0, 4.05}, Case{3.999, 4.05}, Case{3.0, 3.05}, Case{2.9, 0.05}}) {
    EXPECT_DOUBLE_EQ(ScoreAdjust::WordColorScore(80, 60, 0, c.score), c.expected) << c.score;
  }
}

TEST_F(ScoreAdjustTest, WordListsAreRewrittenByTheFirstApplyingRule) {
  store()->LoadWordColorRules(R"([
    {"engine_version":["v1"],"engine_version_keyword":[],"rule":{"good":80,"middle":60,"bad":20}},
    {"engine_version":[],"engine_version_keyword":["","v2.0"],"rule":{"good":90,"middle":70,"bad":10}},
    {"engine_version":[],"engine_version_keyword":["(bad"],"rule":{"good":1,"middle":1,"bad":1}},
    {"engine_version":["v1"],"rule":{"good":1,"middle":1,"bad":1}}
  ])");
  EXPECT_TRUE(Logged("invalid keyword:(bad"));
  const CString words = "apple\x01" "4.2\x02pear\x01" "2.0";
  EXPECT_EQ(store()->AdjustWordColor("v1", words), "apple\x01" "4.05\x02pear\x01" "0.05");
  // A piece without 0x01 is dropped; the separator count follows the pieces.
  EXPECT_EQ(store()->AdjustWordColor("v1", "apple\x01" "4.2\x02junk"), "apple\x01" "4.05\x02");
  double good = 0, middle = 0, bad = 0;
  // The keyword is a regular expression: its dot takes any character, and any longer engine text matches.
  ASSERT_TRUE(store()->FindWordColorRule("v2x0-beta", good, middle, bad));
  EXPECT_DOUBLE_EQ(good, 90);
  EXPECT_DOUBLE_EQ(bad, 10);
  EXPECT_FALSE(store()->FindWordColorRule("x2.0", good, middle, bad));
  EXPECT_FALSE(store()->FindWordColorRule("(bad", good, middle, bad));  // invalid keyword matches nothing
  // An overlong version text from a result file is not matched against keywords (no deep recursion).
  EXPECT_FALSE(store()->FindWordColorRule(CString(("v2.0" + std::string(200000, 'x')).c_str()), good, middle, bad));
  EXPECT_EQ(store()->AdjustWordColor("zz", words), words);
  EXPECT_DOUBLE_EQ(store()->AdjustWordScore("zz", 2.2), 2.2);
  EXPECT_DOUBLE_EQ(store()->AdjustWordScore("v2.0", 4.4), 3.05);
  Pump();
  EXPECT_TRUE(Logged("AdjustWordColor, engine:zz, no rule"));
  EXPECT_TRUE(Logged("AdjustWordColor, engine:v1, good:80.00, middle:60.00, bad:20.00"));
}

TEST_F(ScoreAdjustTest, DimensionScoresFollowTheTotalWhenSwitchedOn) {
  double f = 4.8, c = 4.0;
  store()->AdjustDimensionScore(false, 80, 88, 1, f, c);
  EXPECT_DOUBLE_EQ(f, 4.8);  // switch off
  EXPECT_TRUE(Logged("VekGlobal::g_adjust_mutil_dimension is false, skip"));
  store()->AdjustDimensionScore(true, 0, 88, 1, f, c);
  EXPECT_DOUBLE_EQ(c, 4.0);
  EXPECT_TRUE(Logged("AdjustDimensionScore->engine score is 0, skip"));
  store()->AdjustDimensionScore(true, 80, 88, 1, f, c);
  EXPECT_DOUBLE_EQ(f, 5.0);
  EXPECT_NEAR(c, 4.4, 1e-12);
  EXPECT_TRUE(Logged("final fluency:5.00, final accuracy:4.40"));
  store()->AdjustDimensionScore(true, 3, 3.001, 1, f, c);
  EXPECT_TRUE(Logged("AdjustDimensionScore->no change for score, skip"));
}

}  // namespace

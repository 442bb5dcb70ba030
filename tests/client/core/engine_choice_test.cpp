
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "client/core/app_paths.h"
#include "client/core/engine_choice.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/scoring_settings_record.h"
#include "client/core/vek_global.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

class ScoringSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLogForTest();
    SetLogFolder(dir_);
  }
  void TearDown() override {
    ResetLogForTest();
  }
  std::string Log() const {
    if (CurrentLogFilePath().empty()) return std::string();
    return testutil::ReadText(win::ResolvePath(CurrentLogFilePath()));
  }
  testutil::ScratchDir scratch_{"/tmp/vek-cu-XXXXXX"};
  std::string dir_ = scratch_.path();
};

TEST_F(ScoringSettingsTest, AdjustmentBelowTheFloorIsZeroWithoutALogLine) {
  EXPECT_EQ(EngineChoice::AdjustEngineScore("read", 0.000005, "R1"), 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(ScoringSettingsTest, AdjustmentWithAnEmptyTableOnlyLimits) {
  EXPECT_DOUBLE_EQ(EngineChoice::AdjustEngineScore("read", 6.2, "R1"), 5);
  EXPECT_DOUBLE_EQ(EngineChoice::AdjustEngineScore("read", 3.5, "R1"), 3.5);
  std::string log = Log();
  EXPECT_NE(log.find("VekGlobal::g_engine_score_adjust, no setting for this res [R1]"), std::string::npos);
  EXPECT_NE(log.find("VekGlobal::g_engine_score_adjust, id=R1, category=read, rate=1.00, chg=0.00"),
            std::string::npos);
}

TEST_F(ScoringSettingsTest, EngineTypeAndScorePattern) {
  EXPECT_EQ(EngineChoice::GetEngineType(), "RidiruVI");
  ScoringSettingsRecord settings;
  settings.SetLooseModeList({"read_chapter", "topic"});
  EXPECT_TRUE(ScoringSettingsRecord::IsLooseMode(&settings, "topic"));
  EXPECT_FALSE(ScoringSettingsRecord::IsLooseMode(&settings, "Topic"));
  EXPECT_EQ(ScoringSettingsRecord::ScorePattern(&settings, "read"), R"({"params":[{"score_pattern":"strict"}]})");
  EXPECT_EQ(ScoringSettingsRecord::ScorePattern(&settings, "topic"), R"({"params":[{"score_pattern":"loose"}]})");
  // No settings handed: every category is strict.
  EXPECT_FALSE(ScoringSettingsRecord::IsLooseMode(nullptr, "topic"));
  EXPECT_EQ(ScoringSettingsRecord::ScorePattern(nullptr, "topic"), R"({"params":[{"score_pattern":"strict"}]})");
}

TEST_F(ScoringSettingsTest, ScoreTableNames) {
  const struct {
    const char* homeworkId;
    bool flag;
    const char* history;
    const char* choose;
  } cases[] = {
      {"", false, "historyscore", "scoreforchoose"},
      {"0", false, "historyscore", "scoreforchoose"},
      {"12", false, "historyscore_HW", "scoreforchoose_HW"},
      {"", true, "historyscore_HW", "scoreforchoose_HW"},
      {"0", true, "historyscore_HW", "scoreforchoose_HW"},
      {"12", true, "historyscore_HW", "scoreforchoose_HW"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EngineChoice::GetHistoryScoreTable(c.homeworkId, c.flag), c.history) << c.homeworkId << c.flag;
    EXPECT_EQ(EngineChoice::GetChooseScoreTable(c.homeworkId, c.flag), c.choose) << c.homeworkId << c.flag;
  }
}

TEST(CommonUtilPathsTest, FileTitlesAndPackagePaths) {
  const struct {
    const char* url;
    const char* title;
  } cases[] = {
      {"https://cdn.example/a/0123abcd.zip", "0123abcd"},
      {"plain", "plain"},
      {"https://cdn.example/v1.2/package", "package"},
      {"name.tar.gz", "name.tar"},
      {"https://cdn.example/dir/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AppPaths::GetFileTitleFromUrl(c.url), c.title) << c.url;

  AppPaths::SetAppDirectoryForTest("/opt/vek");
  EXPECT_EQ(win::NormalizePath(AppPaths::GetPaperZipPath("123").str()), "/opt/vek/load/123.zip");
  EXPECT_EQ(win::NormalizePath(EngineChoice::GetLocalEnginePath().str()), "/opt/vek/engine/Pexa65_EN_Study_LMT");
  AppPaths::SetAppDirectoryForTest("");
  EXPECT_NE(AppPaths::GetAppDirectory(), "/opt/vek");
}

TEST(CommonUtilPathsTest, NonZeroText) {
  EXPECT_FALSE(IsNonZeroText(""));
  EXPECT_FALSE(IsNonZeroText("0"));
  EXPECT_TRUE(IsNonZeroText("00"));
  EXPECT_TRUE(IsNonZeroText("12"));
}

}  // namespace

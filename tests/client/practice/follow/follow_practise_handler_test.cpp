// The per-sentence rules of the study page's each-sentence view: the recording count-down, the
// score badge and which recordings may be replayed.
#include "client/practice/follow/follow_practise_handler.h"

#include "client/core/app_paths.h"

#include <gtest/gtest.h>


namespace follow_practise_handler_test {

// The expected total is (end - begin) × 1000 × 1.4 + 1000 ms, and the step count is that total
// divided by 20 with the fraction dropped. For 2.5 to 2.25 this gives -0.25 × 1400 + 1000 = 650
// ms, and 650 / 20 = 32.5 becomes 32 steps.
TEST(FollowPractiseCountDown, TotalAndStepsInSinglePrecision) {
  struct Case {
    float begin, end;
    float ms;
    int steps;
  } cases[] = {
      {1.0f, 3.0f, 3800.0f, 190},   // a 2.0 s sentence
      {0.0f, 0.0f, 1000.0f, 50},    // no length: the second of grace only
      {0.3f, 1.7f, 2960.0f, 148},   // 1.4 s
      {2.5f, 2.25f, 650.0f, 32},    // end before begin still leaves the grace
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CFollowPractiseHandler::CountDownMs(c.begin, c.end), c.ms, 0.01f) << c.begin << "-" << c.end;
    EXPECT_EQ(CFollowPractiseHandler::CountDownSteps(c.begin, c.end), c.steps) << c.begin << "-" << c.end;
  }
}

// Each bound belongs to the higher band: 59.99 is still red while 60 is orange, and 79.99 is still
// orange while 80 is green.
TEST(FollowPractiseBadge, IconByShareOfHundred) {
  struct Case {
    double score;
    const char* icon;
  } cases[] = {
      {0, "Follow\\Icon_Red_Score.png"},       {59.99, "Follow\\Icon_Red_Score.png"},
      {60, "Follow\\Icon_Orange_Score.png"},   {79.99, "Follow\\Icon_Orange_Score.png"},
      {80, "Follow\\Icon_Green_Score.png"},    {100, "Follow\\Icon_Green_Score.png"},
  };
  for (const Case& c : cases) EXPECT_STREQ(CFollowPractiseHandler::ScoreIcon(c.score), c.icon) << c.score;
}

// The web scheme is matched without regard to case. A local path must name a file below the record
// folder, with either kind of slash; a path that climbs out through ".." is refused although it
// begins with that folder.
TEST(FollowPractiseReplay, OnlyWebAddressesAndFilesOfTheRecordFolder) {
  // The folder is read at run time because the accepted local paths depend on where the test
  // program runs.
  const std::string app = AppPaths::GetAppDirectory().str();
  struct Case {
    std::string path;
    bool replayable;
  } cases[] = {
      {"a.w", false},
      {"", false},
      {"http://files.example/r/1.wav", true},
      {"HTTPS://files.example/r/1.wav", true},
      {"ftp://files.example/r/1.wav", false},
      {"file:///etc/passwd", false},
      {"smb://host/share/1.wav", false},
      {app + "\\userdata\\record\\P1_20260101010101.wav", true},
      {app + "/userdata/record/P1_20260101010101.wav", true},
      {app + "\\userdata\\record\\..\\..\\secret.wav", false},
      {app + "\\userdata\\record\\", false},
      {app + "\\userdata\\xml\\P1.xml", false},
      {"/etc/passwd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFollowPractiseHandler::IsReplayablePath(CString(c.path.c_str())), c.replayable) << c.path;
  }
}

}  // namespace follow_practise_handler_test

#include "client/core/media_player.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "client/core/testutil/tone_wav.h"
#include "platform/win/file.h"
#include "platform/win/testutil/scratch.h"

namespace {

template <typename Pred>
bool WaitFor(Pred pred, int ms = 10000) {
  for (int i = 0; i < ms / 10; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

class MediaPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No sound device in tests: libVLC's dummy audio and video outputs.
    CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
  }
  void SetUp() override {
    path_ = dir_ + "/中文 声音.wav";
    ASSERT_TRUE(win::WriteFileBytes(path_, testutil::MakeToneWav(0.4)));
  }
  testutil::ScratchDir scratch_{"/tmp/vek-mpt-XXXXXX"};
  std::string dir_ = scratch_.path();
  std::string path_;
};

TEST(MediaPlayerSpeed, RatesOfTheSpeedCodes) {
  struct Case {
    int speed;
    float rate;
  } cases[] = {{1, 1.4f}, {3, 0.6f}, {0, 1.0f}, {2, 1.0f}, {-1, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CMediaPlayer::RateOfSpeed(c.speed), c.rate) << c.speed;
}

TEST_F(MediaPlayerTest, EndFiresOncePerEndAcrossReplays) {
  CMediaPlayer player;
  std::atomic<int> ends{0};
  std::atomic<float> lastPosition{0};
  player.SetOnEnd([&] { ++ends; });
  player.SetOnPosition([&](float p) { lastPosition = p; });
  ASSERT_EQ(player.Open(path_.c_str()), 1);  // a path with Chinese characters and a blank
  for (int round = 1; round <= 3; ++round) {
    ASSERT_EQ(player.Play(round == 2 ? 1 : 0), 1);
    ASSERT_TRUE(WaitFor([&] { return ends.load() == round; })) << round;
    EXPECT_FLOAT_EQ(lastPosition.load(), 1.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ends.load(), round);
  }
  EXPECT_TRUE(player.IsEnded());
  player.Stop();
  player.Release();
  EXPECT_FALSE(player.HasPlayer());
  EXPECT_EQ(player.Play(0), 0);
}

TEST_F(MediaPlayerTest, PauseTwicePausesOnce) {
  ASSERT_TRUE(win::WriteFileBytes(path_, testutil::MakeToneWav(5)));
  CMediaPlayer player;
  ASSERT_EQ(player.Open(path_.c_str()), 1);
  ASSERT_EQ(player.Play(0), 1);
  ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }));
  player.Pause();
  player.Pause();
  EXPECT_TRUE(player.IsPaused());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(player.IsPlaying());
  player.Resume(0);
  EXPECT_FALSE(player.IsPaused());
  EXPECT_TRUE(WaitFor([&] { return player.IsPlaying(); }));
  player.Stop();
  player.Release();
}

// A path that names no file fails at once and leaves no player, also after an earlier open, so
// the owners' failure paths (retry, warning) run instead of waiting for an end that never comes.
TEST_F(MediaPlayerTest, PathWithoutAFileFailsAndLeavesNoPlayer) {
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {{"missing file", dir_ + "/missing.wav"}, {"empty path", ""}, {"folder", dir_}};
  for (const Case& c : cases) {
    CMediaPlayer player;
    std::atomic<int> ends{0};
    player.SetOnEnd([&] { ++ends; });
    EXPECT_EQ(player.Open(c.path.c_str()), 0) << c.name;
    EXPECT_FALSE(player.HasPlayer()) << c.name;
    EXPECT_EQ(player.Play(0), 0) << c.name;

    ASSERT_EQ(player.Open(path_.c_str()), 1) << c.name;
    ASSERT_TRUE(player.HasPlayer());
    EXPECT_EQ(player.Open(c.path.c_str()), 0) << c.name << " after a file was open";
    EXPECT_FALSE(player.HasPlayer()) << c.name << ": the earlier player is released";
    EXPECT_EQ(player.Play(0), 0) << c.name;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ends.load(), 0) << c.name;
    player.Release();
  }
}

TEST_F(MediaPlayerTest, BackslashesAndLetterCaseReachTheFile) {
  CMediaPlayer player;
  std::atomic<int> ends{0};
  player.SetOnEnd([&] { ++ends; });
  std::string path = dir_ + "\\中文 声音.WAV";
  ASSERT_EQ(player.Open(path.c_str()), 1);
  ASSERT_EQ(player.Play(0), 1);
  EXPECT_TRUE(WaitFor([&] { return ends.load() == 1; })) << "the file is found and played to its end";
  player.Stop();
  player.Release();
}

}  // namespace

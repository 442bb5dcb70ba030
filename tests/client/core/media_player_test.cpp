/*
 * Runs CMediaPlayer against real files through libVLC: speed rates, end and position callbacks,
 * pausing, failed opens, path spelling and video decoding. The fixture gives each test a fresh
 * folder with a short tone in it, and a test opens a file, plays it and polls with WaitFor until a
 * callback or a state shows the result. Callbacks arrive while the test thread sleeps, so what
 * they write is atomic. Where something must not happen, the test sleeps for a fixed time first
 * and then checks.
 */
#include "client/core/media_player.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/client/core/testutil/tone_wav.h"
#include "client/core/video_frame.h"
#include "tests/client/practice/dub/testutil/dub_clip.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// Polls every 10 ms, so the default allows 1000 sleeps, about ten seconds. The last call after the
// loop counts a condition that came true during the final sleep.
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
  // Must stay declared before dir_, whose initialiser reads it; members are initialised in
  // declaration order.
  testutil::ScratchDir scratch_{"/tmp/vek-mpt-XXXXXX"};
  std::string dir_ = scratch_.path();
  std::string path_;
};

TEST(MediaPlayerSpeed, RatesOfTheSpeedCodes) {
  struct Case {
    int speed;
    // Only codes 1 and 3 change the rate; others, the negative one included, play at normal speed.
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
    // Read as soon as the end is counted, so the final position of 1.0 has to be reported before
    // the end callback.
    EXPECT_FLOAT_EQ(lastPosition.load(), 1.0f);
    // Leaves time for a duplicate end, which would make the count round + 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ends.load(), round);
  }
  EXPECT_TRUE(player.IsEnded());
  player.Stop();
  // The atomics are declared after player and so are destroyed before it; releasing here drops the
  // player while its callbacks' targets still exist.
  player.Release();
  EXPECT_FALSE(player.HasPlayer());
  EXPECT_EQ(player.Play(0), 0);
}

TEST_F(MediaPlayerTest, PauseTwicePausesOnce) {
  // Replaces the fixture's short tone, which would run out during the waits below.
  ASSERT_TRUE(win::WriteFileBytes(path_, testutil::MakeToneWav(5)));
  CMediaPlayer player;
  ASSERT_EQ(player.Open(path_.c_str()), 1);
  ASSERT_EQ(player.Play(0), 1);
  ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }));
  player.Pause();
  // libVLC's own pause call toggles, so a second one passed straight on would start the sound
  // again; the wait below would show it.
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
  // The file on disk ends in .wav and lies behind a forward slash, so both differences must be
  // resolved before it can be opened.
  std::string path = dir_ + "\\中文 声音.WAV";
  ASSERT_EQ(player.Open(path.c_str()), 1);
  ASSERT_EQ(player.Play(0), 1);
  EXPECT_TRUE(WaitFor([&] { return ends.load() == 1; })) << "the file is found and played to its end";
  player.Stop();
  player.Release();
}

// With a frame given, the pictures are decoded into memory (the instance's --no-video does not
// hold for such a player), scaled down to fit 960 x 540 in their own shape, never up.
TEST_F(MediaPlayerTest, VideoIsDecodedIntoTheFrameScaledToFit) {
  struct Case {
    const char* size;
    int width, height;
  } cases[] = {{"160x120", 160, 120}, {"1920x1080", 960, 540}, {"1000x2000", 270, 540}};
  for (const Case& c : cases) {
    const std::string clip = dir_ + "/red-" + c.size + ".mp4";
    dubtest::RunCommand("ffmpeg -y -f lavfi -i color=c=red:s=" + std::string(c.size) +
                        ":d=1 -c:v mpeg4 -pix_fmt yuv420p '" + clip + "'");
    // Stops here if ffmpeg is absent or failed, as the command's outcome is not looked at above.
    ASSERT_TRUE(win::IsRegularFile(clip)) << c.size;
    auto frame = std::make_shared<CVideoFrame>();
    std::atomic<int> requests{0};
    CMediaPlayer player;
    player.SetVideoFrame(frame, [&] { ++requests; });
    ASSERT_EQ(player.Open(clip.c_str()), 1);
    ASSERT_EQ(player.Play(2), 1);
    // Two stored pictures are needed: the second arrives with the first request still
    // unacknowledged and must not raise another.
    ASSERT_TRUE(WaitFor([&] { return frame->Stored() >= 2; })) << c.size;
    EXPECT_EQ(requests.load(), 1) << "one repaint request until it is acknowledged";
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(frame->Copy(pixels, width, height));
    EXPECT_EQ(width, c.width) << c.size;
    EXPECT_EQ(height, c.height) << c.size;
    // Pixels lie row by row, alpha in the top byte, then red, green and blue. The colour bounds
    // are loose because the lossy YUV clip does not return pure red exactly.
    const std::uint32_t centre = pixels[static_cast<std::size_t>(height / 2) * width + width / 2];
    EXPECT_EQ(centre >> 24, 0xFFu);
    EXPECT_GT((centre >> 16) & 0xFF, 200u) << std::hex << centre;
    EXPECT_LT((centre >> 8) & 0xFF, 40u) << std::hex << centre;
    EXPECT_LT(centre & 0xFF, 40u) << std::hex << centre;
    player.Stop();
    player.Release();
  }
}

}  // namespace

// The upload loops' ends and the upload indicator (1221).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/client/mainframe/testutil/main_frame_fixture.h"

using namespace DuiLib;
using mainframetest::MainFrameFixture;

namespace {

// Opens the main window, whose two upload loops run beside the test's own thread, and watches them
// through the run's ended flags. The indicator is driven separately, by sending message 1221 with
// a pending count and reading the controls back.
class UploadLoopsTest : public MainFrameFixture {};

TEST_F(UploadLoopsTest, ClearingTheFlagEndsBothLoopsWithinOnePass) {
  CMainFrameWnd* frame = OpenMain();
  const auto started = std::chrono::steady_clock::now();
  // An ended flag reads true until its loop has started, so the test polls for both to turn false,
  // for 5 seconds at most.
  while ((run_.scoreUploadEnded.load() || run_.fileUploadEnded.load()) &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(run_.scoreUploadEnded.load()) << "the score loop runs";
  ASSERT_FALSE(run_.fileUploadEnded.load()) << "the file loop runs";
  // Both loops pause now (nothing queued: 1000 ms and 2000 ms); the flag ends the pauses.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  frame->StopUploading();
  const auto stopped = std::chrono::steady_clock::now();
  // The bound of 20 seconds only keeps a loop that hangs from blocking the test; the poll ends as
  // soon as both flags are set.
  while (!(run_.scoreUploadEnded.load() && run_.fileUploadEnded.load()) &&
         std::chrono::steady_clock::now() - stopped < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(run_.scoreUploadEnded.load());
  EXPECT_TRUE(run_.fileUploadEnded.load());
  const std::string log = Log();
  // Each loop logs its end exactly once.
  EXPECT_EQ(Count(log, "UploadScore quit"), 1);
  EXPECT_EQ(Count(log, "UploadAudioAndXML quit"), 1);
}

TEST_F(UploadLoopsTest, IndicatorShowsPendingRecordingsAndTheNetwork) {
  CMainFrameWnd* frame = OpenMain();
  const struct {
    int pending;
    bool online;
    bool shown;
    const char* tip;
    bool animation, label;
  } cases[] = {
      {3, false, true, "无网络,3个录音待上传", false, true},
      {3, true, true, "3个录音上传中", true, false},
      {0, true, false, "", true, false},
  };
  for (const auto& c : cases) {
    // Set before the message, because the same count of 3 gives a waiting text offline and an
    // uploading text online.
    online_ = c.online;
    // The count travels as a heap int that the test does not free: it passes to the receiver with
    // the message, which answers 1 for a count and 0 for a null pointer.
    EXPECT_EQ(::SendMessage(main_, 1221, reinterpret_cast<WPARAM>(new int(c.pending)), 0), 1);
    ui_.PumpUntilIdle();
    EXPECT_EQ(frame->PendingUploads(), c.pending);
    EXPECT_EQ(Visible(frame, "HrAudioUpload"), c.shown) << c.pending << c.online;
    EXPECT_EQ(std::string(Find(frame, "BtnAudioUpload")->GetToolTip()), c.tip);
    // With nothing pending the whole indicator is hidden, so its inner controls are not looked at.
    if (!c.shown) continue;
    EXPECT_EQ(Visible(frame, "GifAudioUpload"), c.animation);
    EXPECT_EQ(Visible(frame, "LbAudioUpload"), c.label);
  }
  EXPECT_EQ(::SendMessage(main_, 1221, 0, 0), 0) << "no count";
}

}  // namespace

// The HYT and UT voice tests: the level and its bar, the buttons a playback disables and its end
// (libVLC with dummy outputs) enables again, the UT introduction, continuing, and the handle the
// callbacks post to.
#include "client/dialogs/voice_test_mic_wnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "tests/client/dialogs/testutil/dialog_fixture.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/ui/own_controls.h"
#include "client/ui/sound_wave_ui.h"
#include "platform/dui/pixel_surface.h"
#include "platform/win/file.h"

namespace {

using dialogtest::DialogTest;

class MicVoiceTestTest : public DialogTest {
 protected:
  static void SetUpTestSuite() {
    UseDummyMediaOutputs();
    RegisterOwnControls();  // the level trace is one of the client's own controls, as at start-up
  }
  void SetUp() override {
    DialogTest::SetUp();
    // The HYT sample: any audio libVLC recognises by its content.
    StageProgramFiles({"Original.wav", "PlayMusic.wav", "TestAudio_HYT.mp3=demo.wav"});
    mainWindow_.Set(owner_);
  }
  void TearDown() override {
    mainWindow_.Set(nullptr);
    DialogTest::TearDown();
  }
  template <class Window>
  CWndExamineVoiceTestMic* Open() {
    frame_ = new Window("second", "option", "first", "third", openers_);
    hwnd_ = frame_->Create(nullptr, "voice", WS_VISIBLE | WS_POPUP, 0, 0, 0, 1100, 700);
    ui_.PumpUntilIdle();
    return frame_;
  }
  bool Click(const char* name) { return DialogTest::Click(frame_, name); }
  // The level trace's newest column holds a bar of the level (2 x (level - 2) high about the
  // centre line, in the trace's green).
  ::testing::AssertionResult TraceShows(int level) {
    CSoundWaveLabel2* trace = frame_->Trace();
    if (trace == nullptr) return ::testing::AssertionFailure() << "no level trace \"SoundWave2\" in the skin";
    const DuiLib::CPixelSurface* strip = trace->Surface();
    if (strip == nullptr) return ::testing::AssertionFailure() << "the trace drew nothing";
    const int mid = strip->Height() / 2;
    const DWORD green = 0x008000;  // (0, 128, 0) as 0x00BBGGRR
    for (int y : {mid - (level - 2), mid + (level - 2)}) {
      if (strip->Pixel(1, y) != green) return ::testing::AssertionFailure() << "no bar end at row " << y;
    }
    if (strip->Pixel(1, mid - level) == green) return ::testing::AssertionFailure() << "the bar is longer than the level";
    return ::testing::AssertionSuccess();
  }
  CWndExamineVoiceTestMic* frame_ = nullptr;
};

TEST(MicVoiceTestLevels, LevelOfABlockAndTheBarWidth) {
  const struct {
    std::vector<std::int16_t> samples;
    int level;
  } levels[] = {{{}, 0}, {{0, 0}, 0}, {{23406}, 50}, {{-23406}, 50}, {{23405}, 49}, {{-32768}, 50}, {{100, 2000}, 4}};
  for (const auto& c : levels) {
    EXPECT_EQ(CWndExamineVoiceTestMic::LevelOf(reinterpret_cast<const char*>(c.samples.data()),
                                               static_cast<int>(c.samples.size() * 2)),
              c.level);
  }
  const struct {
    int level, width;
  } widths[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {24, 288}, {25, 290}, {50, 290}};
  for (const auto& w : widths) EXPECT_EQ(CWndExamineVoiceTestMic::BarWidthOf(w.level), w.width) << w.level;
}

TEST_F(MicVoiceTestTest, HytEnablesClearAndListeningAfterTheSampleAndContinuesAtOnce) {
  Open<CWndExamineVoiceTestHYT>();
  EXPECT_EQ(CWndExamineVoiceTestMic::RememberedWindow(CWndExamineVoiceTestMic::Style::HYT), hwnd_);
  EXPECT_TRUE(Enabled(frame_, "BtnPlay"));
  EXPECT_FALSE(Enabled(frame_, "BtnClear"));
  EXPECT_FALSE(Enabled(frame_, "BtnLisRecord"));
  ASSERT_TRUE(Click("BtnPlay"));
  EXPECT_FALSE(Enabled(frame_, "BtnPlay"));
  EXPECT_FALSE(Enabled(frame_, "BtnRecord"));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(frame_, "BtnPlay"); })) << "1125 enables what was disabled";
  EXPECT_TRUE(Enabled(frame_, "BtnClear"));
  EXPECT_TRUE(Enabled(frame_, "BtnLisRecord"));

  ui_.Advance(500);
  EXPECT_EQ(PostedOf(WM_HIDE_MAIN).size(), 1u);
  ASSERT_TRUE(Click("BtnClear"));
  const auto posted = PostedOf(WM_OPEN_EXAMINE_ITEM);
  ASSERT_EQ(posted.size(), 1u);
  std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(posted[0].wParam));
  std::unique_ptr<MainWndMsgExtra> option(reinterpret_cast<MainWndMsgExtra*>(posted[0].lParam));
  EXPECT_EQ(request->id, "first");
  EXPECT_EQ(request->subId, "second");
  EXPECT_EQ(request->name, "third");
  EXPECT_EQ(option->text, "option");
  EXPECT_EQ(option->kind, 2);
  // A recording shows the trace; each level the recorder reports draws in it and sets the bar.
  ASSERT_TRUE(Click("BtnRecord"));
  ui_.PumpUntilIdle();
  ::SendMessage(hwnd_, WM_MIC_LEVEL, 24, 0);
  EXPECT_EQ(frame_->PaintManager().FindControl("CtrlWave")->GetFixedWidth(), 288);
  EXPECT_TRUE(TraceShows(24));
  // The recording ends after 5 s and plays back; the next recording starts a fresh trace.
  ui_.Advance(5000);
  ASSERT_TRUE(PumpUntil([&] { return Enabled(frame_, "BtnRecord"); }));
  ASSERT_TRUE(Click("BtnRecord"));
  EXPECT_EQ(frame_->Trace()->Surface(), nullptr);
  EXPECT_TRUE(::IsWindow(hwnd_));
  ::DestroyWindow(hwnd_);
  ui_.PumpUntilIdle();
  EXPECT_EQ(CWndExamineVoiceTestMic::RememberedWindow(CWndExamineVoiceTestMic::Style::HYT), nullptr);
}

TEST_F(MicVoiceTestTest, UtKeepsEveryButtonDisabledUntilTheIntroductionEnds) {
  Open<CWndExamineVoiceTestUT>();
  for (const char* button : {"BtnPlay", "BtnRecord", "BtnClear", "BtnLisRecord", "BtnUnClear"}) {
    EXPECT_FALSE(Enabled(frame_, button)) << button;
  }
  ASSERT_TRUE(PumpUntil([&] { return Enabled(frame_, "BtnRecord"); }));
  for (const char* button : {"BtnPlay", "BtnClear", "BtnLisRecord", "BtnUnClear"}) {
    EXPECT_TRUE(Enabled(frame_, button)) << button;
  }
  EXPECT_EQ(Page(frame_, "TabCtrlLayout"), 0);
  // Recording: page 1 with the level trace, which draws each level the recorder reports.
  ASSERT_TRUE(Click("BtnRecord"));
  EXPECT_EQ(Page(frame_, "TabCtrlLayout"), 1);
  ui_.PumpUntilIdle();
  ::SendMessage(hwnd_, WM_MIC_LEVEL, 30, 0);
  EXPECT_TRUE(TraceShows(30));
  ::SendMessage(hwnd_, WM_MIC_LEVEL, 10, 0);
  EXPECT_TRUE(TraceShows(10));
}

}  // namespace

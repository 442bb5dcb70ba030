// The sound test over MicTap on the fake capture device, libVLC with dummy outputs and the
// scripted fake mixer; the dialog titled "SoundTestWnd" as its opener makes it.
#include "client/dialogs/sound_test_frame_wnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <filesystem>

#include "tests/client/dialogs/testutil/dialog_fixture.h"
#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/media_player.h"
#include "client/core/window_messages.h"
#include "platform/win/file.h"
#include "platform/winmm/fake_device.h"
#include "platform/winmm/fake_mixer.h"

namespace {

using dialogtest::DialogTest;

winmm::FakeMixerLine Line(DWORD type, DWORD value, std::vector<winmm::FakeMixerLine> sources = {}) {
  winmm::FakeMixerLine line;
  line.componentType = type;
  line.maximum = 100;
  line.value = value;
  line.hasVolume = sources.empty();
  line.sources = std::move(sources);
  return line;
}

// Windows of the layer's and the main window's classes.
const char* RegisterClassNamed(const char* name) {
  WNDCLASS wc;
  wc.lpfnWndProc = wintest::FunctionProc;
  wc.lpszClassName = name;
  ::RegisterClass(&wc);
  return name;
}

class SoundTestTest : public DialogTest {
 protected:
  static void SetUpTestSuite() { UseDummyMediaOutputs(); }
  void SetUp() override {
    DialogTest::SetUp();
    StageProgramFiles({"demo.wav"});
    winmm::FakeDevice mic;
    mic.realTime = true;
    winmm::UseFakeDevice(mic);
    winmm::FakeMixerDevice mixer;
    mixer.destinations = {Line(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 99),
                          Line(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 0, {Line(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 2)})};
    winmm::UseFakeMixer({mixer});
  }
  void TearDown() override {
    DialogTest::TearDown();
    winmm::UseSystemMixer();
    winmm::UseSystemDevices();
  }
  CSoundTestFrameWnd* Open(int x = 0, int y = 0) {
    frame_ = new CSoundTestFrameWnd(openers_);
    hwnd_ = frame_->Create(owner_, "SoundTestWnd", WS_VISIBLE | WS_POPUP, 0, x, y, 960, 560);
    ui_.PumpUntilIdle();
    return frame_;
  }
  bool Click(const char* name) { return DialogTest::Click(frame_, name); }
  bool Visible(const char* name) const { return DialogTest::Visible(frame_, name); }
  int ValueOf(const char* name) const {
    auto* c = static_cast<DuiLib::CProgressUI*>(frame_->PaintManager().FindControl(name)->GetInterface("Progress"));
    return c->GetValue();
  }
  static DWORD MixerValue(int dst, int src = -1) {
    const auto devices = winmm::FakeMixerDevices();
    const auto& line = devices[0].destinations[static_cast<size_t>(dst)];
    return src < 0 ? line.value : line.sources[static_cast<size_t>(src)].value;
  }
  CSoundTestFrameWnd* frame_ = nullptr;
};

TEST_F(SoundTestTest, RecordingCountsTenTicksDownThroughMicTapIntoTestWav) {
  Open();
  EXPECT_EQ(frame_->RecordPath(), (dir_ + "\\userdata\\record\\Test.wav").c_str());
  EXPECT_TRUE(Visible("RecordBtn"));
  ASSERT_TRUE(Click("RecordBtn"));
  EXPECT_EQ(TextOf(frame_, "StatusTxt"), "录音中 00:10");
  EXPECT_TRUE(Visible("StopRecordBtn"));
  EXPECT_TRUE(Visible("VolumeLabel"));
  EXPECT_FALSE(Enabled(frame_, "OK"));
  EXPECT_FALSE(Enabled(frame_, "Cancel"));
  // The ramp is loud: the level bar fills while recording.
  EXPECT_TRUE(PumpUntil([&] { return ValueOf("ProVolumn") > 0; }));
  for (int second = 9; second >= 1; --second) {
    ui_.Advance(1000, 1000);
    char expected[32];
    std::snprintf(expected, sizeof expected, "录音中 00:%02d", second);
    EXPECT_EQ(TextOf(frame_, "StatusTxt"), expected);
  }
  {
    // MicTap's stop waits half a second on the platform clock: another thread moves it on.
    std::atomic<bool> done{false};
    std::thread pusher([&] {
      for (int round = 0; round < 5000 && !done.load(); ++round) {
        usleep(2000);
        ui_.Clock().Advance(10);
      }
    });
    ui_.Advance(1000, 1000);
    done = true;
    pusher.join();
  }
  EXPECT_EQ(TextOf(frame_, "StatusTxt"), "录音回放");
  EXPECT_TRUE(Visible("PlayBtn"));
  EXPECT_FALSE(Visible("StopRecordBtn"));
  EXPECT_FALSE(Visible("VolumeLabel"));
  EXPECT_TRUE(Enabled(frame_, "OK"));
  std::string wav;
  ASSERT_TRUE(win::ReadFileBytes(dir_ + "/userdata/record/Test.wav", &wav));
  ASSERT_GE(wav.size(), 44u + 2000u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  for (std::size_t i = 0; i < 2000; ++i) {  // the fake microphone's ramp, sample by sample
    const unsigned v = (i / 2) & 0xFFFF;
    ASSERT_EQ(wav[44 + i], static_cast<char>(i % 2 ? v >> 8 : v & 0xFF)) << i;
  }

  // "Cancel" goes back to the start and keeps the recording.
  ASSERT_TRUE(Click("Cancel"));
  EXPECT_EQ(TextOf(frame_, "StatusTxt"), "录音");
  EXPECT_TRUE(Visible("RecordBtn"));
  EXPECT_TRUE(win::PathExists(dir_ + "/userdata/record/Test.wav"));
}

TEST_F(SoundTestTest, InputLevelAndItsBar) {
  const struct {
    std::vector<std::int16_t> samples;
    int level;
  } cases[] = {{{}, 0}, {{0, 0, 0}, 0}, {{13107}, 148}, {{-13107}, 148}, {{-32768, 5}, 148},
               {{6553}, 73}, {{10, -4000, 100}, 45}};
  for (const auto& c : cases) {
    EXPECT_EQ(CSoundTestFrameWnd::LevelOf(reinterpret_cast<const char*>(c.samples.data()),
                                          static_cast<int>(c.samples.size() * 2)),
              c.level);
  }
  Open();
  const struct {
    int level, bar;
  } bars[] = {{0, 0}, {148, 100}, {74, 50}, {1, 0}};
  for (const auto& b : bars) {
    ::SendMessage(hwnd_, WM_MIC_LEVEL, static_cast<WPARAM>(b.level), 0);
    EXPECT_EQ(ValueOf("ProVolumn"), b.bar) << b.level;
  }
}

TEST_F(SoundTestTest, VolumeButtonsStepByThreeWithinTheRangeAndSlidersWriteTheMixer) {
  Open();
  EXPECT_EQ(ValueOf("SpeakerSlider"), 99);
  EXPECT_EQ(ValueOf("MicrophoneSlider"), 2);
  ASSERT_TRUE(Click("SpeakerRaiseBtn"));
  EXPECT_EQ(ValueOf("SpeakerSlider"), 100);
  EXPECT_EQ(MixerValue(0), 100u);
  ASSERT_TRUE(Click("PhoneReduceBtn"));
  EXPECT_EQ(ValueOf("MicrophoneSlider"), 0);
  EXPECT_EQ(MixerValue(1, 0), 0u);
  ASSERT_TRUE(Click("PhoneRaiseBtn"));
  EXPECT_EQ(MixerValue(1, 0), 3u);
  auto* slider = static_cast<DuiLib::CSliderUI*>(frame_->PaintManager().FindControl("SpeakerSlider"));
  slider->SetValue(40);
  frame_->PaintManager().SendNotify(slider, DUI_MSGTYPE_VALUECHANGED);
  EXPECT_EQ(MixerValue(0), 40u);
}

TEST_F(SoundTestTest, DemonstrationDisablesEverythingUntilLibVlcReportsItsEnd) {
  Open();
  EXPECT_TRUE(win::PathExists(dir_ + "/load/demo.wav"));
  ASSERT_TRUE(Click("BigListenBtn"));
  EXPECT_FALSE(Enabled(frame_, "OK"));
  EXPECT_FALSE(Enabled(frame_, "RecordBtn"));
  EXPECT_FALSE(Enabled(frame_, "SpeakerSlider"));
  EXPECT_TRUE(Visible("ListenGif"));
  EXPECT_FALSE(Visible("ListenBtn"));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(frame_, "OK"); })) << "1125 re-enables the dialog";
  EXPECT_TRUE(Enabled(frame_, "RecordBtn"));
  EXPECT_FALSE(Visible("ListenGif"));
  EXPECT_TRUE(Visible("ListenBtn"));
}

TEST_F(SoundTestTest, MovingTheDialogDragsTheLayerAndTheMainWindow) {
  wintest::Handler proc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return ::DefWindowProc(h, m, w, l); };
  HWND layer = ::CreateWindowEx(0, RegisterClassNamed("NorvVekTransLayoutFrameWnd"), "TransLayoutFrameWnd",
                                WS_POPUP, 100, 100, 1100, 700, nullptr, nullptr, nullptr, &proc);
  HWND main = ::CreateWindowEx(0, RegisterClassNamed("NorvVekMainWndForPC"), "main", WS_POPUP, 100, 100, 1100,
                               700, nullptr, nullptr, nullptr, &proc);
  Open(160, 120);
  ::SetWindowPos(hwnd_, nullptr, 170, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ui_.PumpUntilIdle();
  for (HWND window : {layer, main}) {
    const RECT rc = frametest::RectOf(window);
    EXPECT_EQ(rc.left, 110);
    EXPECT_EQ(rc.top, 110);
    EXPECT_EQ(rc.right - rc.left, 1100);
    EXPECT_EQ(rc.bottom - rc.top, 700);
  }
  // The close control closes the layer and the dialog.
  frametest::PostClick(frame_->PaintManager(), "Assist_SoundTestCloseBtn");
  EXPECT_EQ(frame_->ShowModal(), 1u);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(layer));
  ::DestroyWindow(main);
}

TEST_F(SoundTestTest, OkShowsTheSuccessToastAndCloses) {
  Open();
  frametest::PostClick(frame_->PaintManager(), "OK");
  EXPECT_EQ(frame_->ShowModal(), 1u);
  ASSERT_EQ(CallsNamed("ShowWarning"), 1);
  EXPECT_EQ(frames_.calls.back().text, "语音测试成功!");
  EXPECT_EQ(frames_.calls.back().a, 1);
  EXPECT_EQ(frames_.calls.back().b, 3000);
}

}  // namespace

// The exam voice test of the first look over CWaveInRecorder on the fake capture device, libVLC
// with dummy outputs and the fake mixer, on the manual clock; a window titled as the main window
// records what the test posts to it.
#include "client/core/window_messages.h"
#include "client/core/program_config.h"
#include "client/exam/examine_voice_test_wnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "tests/client/exam/testutil/item_window_fixture.h"
#include "client/ui/frame_makers.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/record_wave_ui.h"
#include "platform/win/file.h"
#include "platform/winmm/fake_device.h"
#include "platform/winmm/fake_mixer.h"
#include "vek_paths.h"

namespace {

using itemtest::ItemWindowFixture;

class VoiceTestTest : public ItemWindowFixture {
 protected:
  void SetUp() override {
    ItemWindowFixture::SetUp();
    // The live waveform's own class, for this program's other tests only while this one runs.
    SetOwnControlFactory("RecordWave", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CRecordWaveUI; });
    win::CreateDirectories(dir_ + "/load");
    std::filesystem::copy_file(VEK_STAGE_DIR "/load/demo.wav", dir_ + "/load/demo.wav");
    // A recording of an earlier test: the window deletes it.
    win::CreateDirectories(dir_ + "/userdata/record");
    ASSERT_TRUE(win::WriteFileBytes(dir_ + "/userdata/record/Test.wav", "old"));
    winmm::FakeDevice mic;
    mic.rampBytes = 32000;
    mic.holdAfterContent = true;
    winmm::UseFakeDevice(mic);
    winmm::FakeMixerLine speakers;
    speakers.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    speakers.maximum = 100;
    speakers.value = 40;
    winmm::FakeMixerDevice mixer;
    mixer.destinations = {speakers};
    winmm::UseFakeMixer({mixer});
  }
  void TearDown() override {
    SetOwnControlFactory("RecordWave", nullptr);
    if (voice_ != nullptr && ::IsWindow(voice_->GetHWND())) ::DestroyWindow(voice_->GetHWND());
    Pump();
    for (const itemtest::Got& got : MainGot(WM_OPEN_EXAMINE_ITEM)) {
      delete reinterpret_cast<MainWndMsgParam*>(got.wParam);
      delete reinterpret_cast<MainWndMsgExtra*>(got.lParam);
    }
    ItemWindowFixture::TearDown();
    winmm::UseSystemMixer();
    winmm::UseSystemDevices();
  }
  // Opens the window as OpenVoiceTest hands it over: (second, option, first, third).
  void OpenVoice() {
    voice_ = new CExamineVoiceTestWnd("second", "option", "first", "third", config_, openers_);
    ASSERT_NE(voice_->Create(nullptr, ProductTexts::PageTitle("-语音测试").GetString(), WS_VISIBLE | WS_POPUP, 0, 0, 0,
                             1024, 768),
              nullptr);
    Pump();
  }
  bool Enabled(const char* name) {
    DuiLib::CControlUI* c = voice_->PaintManager().FindControl(name);
    return c != nullptr && c->IsEnabled();
  }
  std::string Text(const char* name) { return voice_->PaintManager().FindControl(name)->GetText(); }
  int Page(const char* name) {
    auto* tab = static_cast<DuiLib::CTabLayoutUI*>(voice_->PaintManager().FindControl(name)->GetInterface("TabLayout"));
    return tab->GetCurSel();
  }
  CRecordWaveUI* Wave() {
    return static_cast<CRecordWaveUI*>(voice_->PaintManager().FindControl("RecordWave")->GetInterface("RecordWave"));
  }
  void Click(const char* name) {
    DuiLib::CControlUI* c = voice_->PaintManager().FindControl(name);
    ASSERT_NE(c, nullptr) << name;
    voice_->PaintManager().SendNotify(c, "click");
    Pump();
  }
  // Clicks a button of the tip box once its modal loop runs.
  static void AnswerTipBox(const char* button) {
    CMessageWindow::Post(nullptr, [button] {
      HWND box = ::FindWindow("UIWndExamineTipBox", nullptr);
      ASSERT_NE(box, nullptr);
      frametest::PostClick(frametest::FrameOf(box)->PaintManager(), button);
    });
  }
  bool Idle() { return Enabled("RecordBtn") && Enabled("PlayBtn"); }
  // Ten ticks of the count-down; the label after each.
  std::vector<std::string> RecordTenSeconds() {
    std::vector<std::string> labels{Text("RecordCount")};
    EXPECT_TRUE(PumpUntil([] { return winmm::GetFakeStats().bytesDelivered >= 32000; }));
    for (int tick = 0; tick < 10; ++tick) {
      harness_->Advance(1000, 1000);
      labels.push_back(Text("RecordCount"));
    }
    return labels;
  }

  // The run's configuration the window is made with.
  ProgramConfigRecord config_;
  CExamineVoiceTestWnd* voice_ = nullptr;
};

TEST_F(VoiceTestTest, DemonstrationThenOneRecordingEnablesListeningAndLeaving) {
  OpenVoice();
  EXPECT_FALSE(win::PathExists(dir_ + "/userdata/record/Test.wav")) << "the old recording is gone";
  // The demonstration plays at once: everything waits for its end (1125).
  EXPECT_FALSE(Enabled("PlayBtn"));
  EXPECT_EQ(Page("IconTab"), 1);
  EXPECT_EQ(Page("TextTab"), 1);
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
  EXPECT_EQ(Page("IconTab"), 0);
  EXPECT_FALSE(Enabled("LisRecordBtn")) << "no recording yet";
  EXPECT_FALSE(Enabled("ExitTestBtn"));
  EXPECT_FALSE(voice_->PaintManager().FindControl("PlayWave")->IsVisible());

  // Half a second after opening the main window is asked to hide.
  harness_->Advance(500);
  EXPECT_EQ(MainGot(WM_HIDE_MAIN).size(), 1u);

  Click("RecordBtn");
  EXPECT_EQ(Page("IconTab"), 2);
  EXPECT_FALSE(Enabled("RecordBtn"));
  EXPECT_TRUE(Wave()->IsRecording());
  const std::vector<std::string> labels = RecordTenSeconds();
  const std::vector<std::string> expected = {"剩余9秒", "剩余8秒", "剩余7秒", "剩余6秒", "剩余5秒", "剩余4秒",
                                             "剩余3秒", "剩余2秒", "剩余1秒", "剩余0秒", ""};
  EXPECT_EQ(labels, expected);
  EXPECT_EQ(Page("IconTab"), 0);
  EXPECT_TRUE(Enabled("LisRecordBtn"));
  EXPECT_TRUE(Enabled("ExitTestBtn"));
  EXPECT_FALSE(Wave()->IsRecording());
  // Twelve levels a block reach the live waveform while it draws; the block handed back at the
  // stop comes after its drawing ended.
  EXPECT_GE(Wave()->Samples().size(), 120u);
  EXPECT_EQ(static_cast<int>(Wave()->Samples().size()) + 12, voice_->WaveSamplesDrawn());

  std::string wav;
  ASSERT_TRUE(win::ReadFileBytes(dir_ + "/userdata/record/Test.wav", &wav));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ((wav.size() - 44) % 3200, 0u) << "whole 3200-byte blocks";
  EXPECT_GE(wav.size() - 44, 32000u);

  // Listening plays the recording (busy until its end), the waveform's cursor runs meanwhile.
  Click("LisRecordBtn");
  EXPECT_FALSE(Enabled("RecordBtn"));
  EXPECT_EQ(Page("IconTab"), 1);
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
  EXPECT_FALSE(Wave()->IsPlaying());
  EXPECT_TRUE(Enabled("ExitTestBtn"));
  EXPECT_TRUE(MainGot(WM_OPEN_EXAMINE_ITEM).empty());
}

TEST_F(VoiceTestTest, ListeningWithoutARecordingOnlyWarns) {
  OpenVoice();
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
  // The button is disabled; a click that reaches the window anyway only warns.
  Click("LisRecordBtn");
  ASSERT_EQ(factory_.Count("ShowWarning"), 1);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(Page("IconTab"), 0);
}

TEST_F(VoiceTestTest, TipBoxAnsweringOnePostsTheTextsReorderedAndAnotherAnswerKeepsTheWindow) {
  OpenVoice();
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
  AnswerTipBox("CancelBtn");
  Click("ExitTestBtn");
  EXPECT_TRUE(MainGot(WM_OPEN_EXAMINE_ITEM).empty());
  EXPECT_TRUE(::IsWindow(voice_->GetHWND()));
  EXPECT_TRUE(Idle()) << "back to idle after the box";

  AnswerTipBox("ConfirmBtn");
  Click("CloseBtn");
  const auto posted = MainGot(WM_OPEN_EXAMINE_ITEM);
  ASSERT_EQ(posted.size(), 1u);
  const auto* request = reinterpret_cast<MainWndMsgParam*>(posted[0].wParam);
  const auto* extra = reinterpret_cast<MainWndMsgExtra*>(posted[0].lParam);
  // The opener's texts go back into the fields the exam request had them in: OpenVoiceTest got
  // (option, first, second, third) and handed the window (second, option, first, third).
  EXPECT_EQ(request->id, "first");
  EXPECT_EQ(request->subId, "second");
  EXPECT_EQ(request->name, "third");
  EXPECT_EQ(extra->text, "option");
  EXPECT_EQ(extra->kind, 2);
  EXPECT_TRUE(::IsWindow(voice_->GetHWND())) << "the main window closes it";
}

TEST_F(VoiceTestTest, SpeakerSliderSetsTheMixerAndTheMakerBuildsTheWindow) {
  OpenVoice();
  auto* slider = static_cast<DuiLib::CSliderUI*>(voice_->PaintManager().FindControl("SpeakerSlider"));
  EXPECT_EQ(slider->GetValue(), 40);
  slider->SetValue(61);
  voice_->PaintManager().SendNotify(slider, DUI_MSGTYPE_VALUECHANGED);
  EXPECT_EQ(winmm::FakeMixerDevices()[0].destinations[0].value, 61u);

  FrameMakers makers;
  CExamineVoiceTestWnd::RegisterMaker(makers, config_, openers_);
  MadeFrame made = makers.Make("CExamineVoiceTestWnd", FrameArgs::Of(CString("a"), CString("b"), CString("c"),
                                                                    CString("d")));
  auto* built = dynamic_cast<CExamineVoiceTestWnd*>(made.window);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->Text(0), "a");
  EXPECT_EQ(built->Text(3), "d");
  EXPECT_STREQ(built->GetWindowClassName(), "ExamineVoiceTestWnd");
  delete made.window;
}

}  // namespace

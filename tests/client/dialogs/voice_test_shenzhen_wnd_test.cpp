// The Shenzhen and Yunnan voice tests over CWaveInRecorder on the fake capture device, libVLC with dummy
// outputs and the fake mixer; the test's window stands for the main window.
#include "client/core/engine_choice_record.h"
#include "client/core/job_services.h"
#include "client/core/machine_facts.h"
#include "client/dialogs/voice_test_shenzhen_wnd.h"
#include "client/dialogs/voice_test_yunnan_wnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "client/dialogs/dialog_frame_makers.h"
#include "client/dialogs/examine_tip_box.h"
#include "tests/client/dialogs/testutil/dialog_fixture.h"
#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/ui/frame_makers.h"
#include "platform/win/file.h"
#include "platform/winmm/fake_device.h"
#include "platform/winmm/fake_mixer.h"

namespace {

using dialogtest::DialogTest;

// Reads four bytes at any alignment in the host's byte order, so it matches the WAV format's
// little-endian fields only on a little-endian machine. The caller makes sure that at + 4 bytes
// exist.
std::uint32_t Le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

class ShenzhenTest : public DialogTest {
 protected:
  // Set once before any window opens, since the windows start playing as soon as they are created.
  static void SetUpTestSuite() { UseDummyMediaOutputs(); }
  void SetUp() override {
    DialogTest::SetUp();
    // Staged before Open, because the sample or the introduction plays at once.
    StageProgramFiles({"demo.wav", "yunnan_intro.wav"});
    winmm::FakeDevice mic;
    mic.rampBytes = 32000;  // ten blocks, then the microphone goes quiet
    mic.holdAfterContent = true;
    winmm::UseFakeDevice(mic);
    winmm::FakeMixerLine speakers;
    speakers.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    // With a maximum of 100 the slider's position and the line's value are the same number: 30 is
    // read as 30, and 77 is written as 77.
    speakers.maximum = 100;
    speakers.value = 30;
    winmm::FakeMixerDevice mixer;
    mixer.destinations = {speakers};
    winmm::UseFakeMixer({mixer});
    mainWindow_.Set(owner_);
  }
  // The fakes are replaced last, so whatever the window still closes during the base tear-down
  // goes to the fake devices and not to the machine's own.
  void TearDown() override {
    mainWindow_.Set(nullptr);
    DialogTest::TearDown();
    winmm::UseSystemMixer();
    winmm::UseSystemDevices();
  }
  // Makes either voice test, as both take the same arguments. The four texts come back in the
  // request as subId "second", text "option", id "first" and name "third".
  template <class Window = CExamineVoiceTestShenzhenWnd>
  CVoiceTestWndBase* Open() {
    frame_ = new Window("second", "option", "first", "third", config_, openers_);
    hwnd_ = frame_->Create(nullptr, ProductTexts::PageTitle("-语音测试").GetString(), WS_VISIBLE | WS_POPUP, 0, 0, 0,
                           1000, 753);
    ui_.PumpUntilIdle();
    return frame_;
  }
  bool Click(const char* name) { return DialogTest::Click(frame_, name); }
  // Clicks a button of the tip box once its modal loop runs.
  static void AnswerTipBox(const char* button) {
    // Has to be called before the click that opens the box: that click returns only when the modal
    // loop ends, and it is this loop that runs the posted function.
    CMessageWindow::Post(nullptr, [button] {
      HWND box = ::FindWindow("UIWndExamineTipBox", nullptr);
      ASSERT_NE(box, nullptr);
      frametest::PostClick(frametest::FrameOf(box)->PaintManager(), button);
    });
  }
  bool Visible(const char* name) const { return DialogTest::Visible(frame_, name); }
  // The run's configuration the windows are made with.
  ProgramConfigRecord config_;
  CVoiceTestWndBase* frame_ = nullptr;
};

TEST_F(ShenzhenTest, SampleThenTenTicksOfRecordingThenListeningAndContinuingAreAllowed) {
  Open();
  // The sample plays at once: everything is disabled until libVLC reports its end (1125).
  EXPECT_FALSE(Enabled(frame_, "RecordBtn"));
  // The icon page follows the state: 1 while the sample plays, 0 when idle, 2 while recording.
  EXPECT_EQ(Page(frame_, "IconTab"), 1);
  ASSERT_TRUE(PumpUntil([&] { return Enabled(frame_, "RecordBtn"); }));
  EXPECT_TRUE(Enabled(frame_, "PlayBtn"));
  EXPECT_FALSE(Enabled(frame_, "LisRecordBtn")) << "no recording yet";
  EXPECT_FALSE(Enabled(frame_, "ExitTestBtn"));
  EXPECT_EQ(Page(frame_, "IconTab"), 0);

  // Half a second after opening the main window is asked to hide.
  ui_.Advance(500);
  ASSERT_EQ(PostedOf(WM_HIDE_MAIN).size(), 1u);

  ASSERT_TRUE(Click("RecordBtn"));
  EXPECT_EQ(TextOf(frame_, "RecordCount"), "剩余9秒");
  EXPECT_EQ(Page(frame_, "IconTab"), 2);
  // The capture device delivers on its own while the ticks come from the test's clock. Without
  // this wait the ten ticks could end the recording before all ten blocks had arrived.
  ASSERT_TRUE(PumpUntil([] { return winmm::GetFakeStats().bytesDelivered >= 32000; }));
  // The click already shows 9, so nine ticks count from 8 down to 0 and the tenth, after the loop,
  // ends the recording and clears the text.
  for (int left = 8; left >= 0; --left) {
    ui_.Advance(1000, 1000);
    EXPECT_EQ(TextOf(frame_, "RecordCount"), "剩余" + std::to_string(left) + "秒");
  }
  ui_.Advance(1000, 1000);
  EXPECT_EQ(TextOf(frame_, "RecordCount"), "");
  EXPECT_EQ(Page(frame_, "IconTab"), 0);
  EXPECT_TRUE(Enabled(frame_, "LisRecordBtn"));
  EXPECT_TRUE(Enabled(frame_, "ExitTestBtn"));
  std::string wav;
  ASSERT_TRUE(win::ReadFileBytes(dir_ + "/userdata/record/Test.wav", &wav));
  // The header takes 44 bytes and the data 11 x 3200 = 35200, so the file has 35244.
  ASSERT_EQ(wav.size(), 44u + 11 * 3200);  // ten blocks and the one handed back at the stop
  // The data chunk's size, at offset 40 of the header.
  EXPECT_EQ(Le32(wav, 40), 11u * 3200);
  // The RIFF size counts everything after its own field, the file less 8 bytes: 35244 - 8 = 35236.
  EXPECT_EQ(Le32(wav, 4), 11u * 3200 + 36);
  // The ramp holds each sample's own index, low byte first. The odd step makes the probes
  // alternate between low and high bytes: i = 997 is the high byte of sample 498 (0x01F2), so
  // 0x01, and i = 1994 the low byte of sample 997 (0x03E5), so 0xE5. The eleventh block lies past
  // the ramp and is not compared.
  for (std::size_t i = 0; i < 32000; i += 997) {
    const unsigned v = (i / 2) & 0xFFFF;
    ASSERT_EQ(wav[44 + i], static_cast<char>(i % 2 ? v >> 8 : v & 0xFF)) << i;
  }
  // Twelve level samples a block, every second one drawn.
  EXPECT_TRUE(PumpUntil([&] { return frame_->WaveSamplesDrawn() == 66; }));
}

TEST_F(ShenzhenTest, TipBoxConfirmedHandsTheTextsBackAndCancelledPostsNothing) {
  Open();
  ASSERT_TRUE(PumpUntil([&] { return Enabled(frame_, "RecordBtn"); }));
  AnswerTipBox("CancelBtn");
  ASSERT_TRUE(Click("CloseBtn"));
  EXPECT_TRUE(PostedOf(WM_OPEN_EXAMINE_ITEM).empty());
  EXPECT_TRUE(Enabled(frame_, "RecordBtn")) << "back to idle";
  // Cancelling does not open the way on: without a recording the exit button stays disabled.
  EXPECT_FALSE(Enabled(frame_, "ExitTestBtn"));

  AnswerTipBox("ConfirmBtn");
  ASSERT_TRUE(Click("CloseBtn"));
  const auto posted = PostedOf(WM_OPEN_EXAMINE_ITEM);
  ASSERT_EQ(posted.size(), 1u);
  // The message carries two heap objects as raw pointers and its receiver owns them; the test
  // stands in for the main window, so it takes them over here.
  std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(posted[0].wParam));
  std::unique_ptr<MainWndMsgExtra> option(reinterpret_cast<MainWndMsgExtra*>(posted[0].lParam));
  EXPECT_EQ(request->id, "first");
  EXPECT_EQ(request->subId, "second");
  EXPECT_EQ(request->name, "third");
  EXPECT_EQ(option->text, "option");
  EXPECT_EQ(option->kind, 2);
  EXPECT_TRUE(::IsWindow(hwnd_)) << "the window does not close itself";
}

TEST_F(ShenzhenTest, SpeakerSliderWritesTheMixerAndTheMakerIsRegistered) {
  Open();
  auto* slider = static_cast<DuiLib::CSliderUI*>(frame_->PaintManager().FindControl("SpeakerSlider"));
  EXPECT_EQ(slider->GetValue(), 30);
  slider->SetValue(77);
  // SetValue only moves the slider; the notification is what a drag would send, and it makes the
  // window write the mixer.
  frame_->PaintManager().SendNotify(slider, DUI_MSGTYPE_VALUECHANGED);
  EXPECT_EQ(winmm::FakeMixerDevices()[0].destinations[0].value, 77u);

  const JobServices services;  // the makers keep them until the Clear below
  const MachineFactsRecord facts;
  EngineChoiceRecord engineChoice;
  // Declared after the services, the facts and the engine choice, so it is destroyed before the
  // objects its makers were registered with.
  FrameMakers makers;
  RegisterDialogFrameMakers(makers, services, config_, facts, engineChoice, openers_, nullptr);
  for (const char* frameClass : {"CExamineVoiceTestShenzhenWnd", "CExamineResumeFrame", "CLoadingScoreWnd",
                                 "CHomeworkMutilPractiseTipsFrame", "CSoundTestFrameWnd"}) {
    EXPECT_TRUE(makers.IsRegistered(frameClass)) << frameClass;
  }
  MadeFrame made = makers.Make("CExamineVoiceTestShenzhenWnd", FrameArgs::Of(std::string("a"), std::string("b"),
                                                                             std::string("c"), std::string("d")));
  ASSERT_NE(made.window, nullptr);
  EXPECT_NE(dynamic_cast<CExamineVoiceTestShenzhenWnd*>(made.window), nullptr);
  // No window was created for this frame, so no closing window will free it and the test has to.
  delete made.window;
}

// The program ends; the relay and the updater of another program of this user run on.
TEST_F(ShenzhenTest, AltF4EndsTheProgram) {
  // The threadsafe style runs the test program anew for the child instead of only forking, since
  // threads already started would not exist in a forked copy.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  dialogtest::OtherProgramsCompanions others;
  // The statement runs in the child process. The close command has to end it with code 0; if
  // SendMessage returns, the child leaves with 3 and the check fails.
  EXPECT_EXIT(
      {
        Open();
        ::SendMessage(hwnd_, WM_SYSCOMMAND, win::SC_CLOSE, 0);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(others.BothAlive());
}

TEST_F(ShenzhenTest, YunnanJudgesOnlyAfterARecordingAndReturnsToWhereItPlayedFrom) {
  Open<CExamineVoiceTestYunnanWnd>();
  // The introduction plays first.
  EXPECT_FALSE(Enabled(frame_, "RecordBtn"));
  EXPECT_FALSE(Visible("VoiceIsGoodBtn"));
  EXPECT_EQ(TextOf(frame_, "LbStatus"), "听语音");
  ASSERT_TRUE(PumpUntil([&] { return Enabled(frame_, "RecordBtn"); }));
  EXPECT_EQ(TextOf(frame_, "LbStatus"), "");
  EXPECT_EQ(Page(frame_, "TabRecordOrWave"), 2);
  // The sample before any recording returns to the start.
  ASSERT_TRUE(Click("PlayBtn"));
  EXPECT_FALSE(Enabled(frame_, "RecordBtn"));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(frame_, "RecordBtn"); }));
  EXPECT_FALSE(Visible("VoiceIsGoodBtn"));

  ASSERT_TRUE(Click("RecordBtn"));
  // This window shows the bare number, without the words the Shenzhen one puts around it.
  EXPECT_EQ(TextOf(frame_, "RecordCount"), "9");
  EXPECT_EQ(TextOf(frame_, "LbStatus"), "录音中");
  // The same count as in the Shenzhen test: nine ticks bring 9 down to 0, the tenth ends the
  // recording.
  for (int tick = 0; tick < 10; ++tick) ui_.Advance(1000, 1000);
  EXPECT_EQ(TextOf(frame_, "RecordCount"), "");
  for (const char* judge : {"VoiceIsGoodBtn", "VoiceIsBadBtn", "LisRecordBtn", "PlayBtn"}) {
    EXPECT_TRUE(Visible(judge) && Enabled(frame_, judge)) << judge;
  }
  EXPECT_FALSE(Visible("RecordBtn"));
  EXPECT_TRUE(win::PathExists(dir_ + "/userdata/record/Test.wav"));

  // The sample played from the judge state returns to the judge state.
  ASSERT_TRUE(Click("PlayBtn"));
  EXPECT_FALSE(Enabled(frame_, "VoiceIsGoodBtn"));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(frame_, "VoiceIsGoodBtn"); }));
  // The record button tells the two returns apart: it is back after a sample played from the
  // start, but stays hidden after one played from the judge state.
  EXPECT_FALSE(Visible("RecordBtn"));

  // A bad recording leads back to the start, where another one can be made.
  ASSERT_TRUE(Click("VoiceIsBadBtn"));
  EXPECT_FALSE(Visible("VoiceIsGoodBtn"));
  EXPECT_TRUE(Visible("RecordBtn") && Enabled(frame_, "RecordBtn"));
}

TEST(ExamineTipBoxTest, LayoutFollowsTheSimulationVersion) {
  // Inherits the constructors and makes LayoutFile callable from the test, so the choice is
  // checked without opening a window.
  struct Probe : CWndExamineTipBox {
    using CWndExamineTipBox::CWndExamineTipBox;
    using CWndExamineTipBox::LayoutFile;
  };
  for (const auto& [version, layout] : {std::pair<const char*, const char*>{"5", "Layout\\Examine\\ExamineTipBox2.xml"},
                                        {"4", "Layout\\Examine\\ExamineTipBox.xml"}}) {
    ProgramConfigRecord record;
    ProgramConfig config;
    config.ExamSimModeVersion = version;
    record.Set(config);
    Probe probe(record);
    EXPECT_STREQ(probe.LayoutFile(), layout) << version;
  }
}

}  // namespace

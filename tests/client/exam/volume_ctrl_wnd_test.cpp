// The volume and speed pop-up over the scripted fake mixer: the speed and its button images, the
// raise and reduce buttons at the ends of the range, a slider moved by the student, the refresh
// from the mixer, and the background dragging the window while a button does not.
#include <gtest/gtest.h>

#include "client/exam/volume_ctrl_wnd.h"
#include "platform/dui/harness.h"
#include "platform/win/window.h"
#include "platform/winmm/fake_mixer.h"

using namespace DuiLib;

namespace {

// Drives the volume pop-up from both ends: a scripted mixer card feeds it line values, and the
// tests read back both its controls and the lines it wrote. A test calls UseMixer before Open, so
// that the sliders start from the scripted card; calling it again replaces the card under the open
// window. Button clicks go through the harness, a slider move through a notification sent by hand.
// TearDown hands the process back to the system mixer.
winmm::FakeMixerLine Line(DWORD type, DWORD value) {
  winmm::FakeMixerLine line;
  line.componentType = type;
  line.maximum = 100;
  line.value = value;
  return line;
}

// One card: speakers at `speaker`, the recording line's microphone at `mic` (maximum 100).
void UseMixer(DWORD speaker, DWORD mic) {
  // The recording destination itself has no volume, so the microphone's level can be reached only
  // through its source line.
  winmm::FakeMixerLine waveIn = Line(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 0);
  waveIn.hasVolume = false;
  waveIn.sources = {Line(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, mic)};
  winmm::FakeMixerDevice device;
  device.destinations = {Line(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, speaker), waveIn};
  winmm::UseFakeMixer({device});
}

// Both readers go by position: destination 0 is the speakers, destination 1 the recording line
// with the microphone as its first source. Reordering the lists in UseMixer breaks them.
DWORD SpeakerLine() { return winmm::FakeMixerDevices()[0].destinations[0].value; }
DWORD MicLine() { return winmm::FakeMixerDevices()[0].destinations[1].sources[0].value; }

class VolumeCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override { CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin"); }
  // The window goes first and its queued messages are drained while the scripted mixer is still in
  // place; the system mixer comes back last.
  void TearDown() override {
    if (wnd_ != nullptr && ::IsWindow(wnd_->GetHWND())) ::DestroyWindow(wnd_->GetHWND());
    harness_.PumpUntilIdle();
    winmm::UseSystemMixer();
  }
  CVolumeCtrlWnd* Open() {
    wnd_ = new CVolumeCtrlWnd;
    EXPECT_NE(wnd_->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 100, 100, CVolumeCtrlWnd::kWidth,
                           CVolumeCtrlWnd::kHeight),
              nullptr);
    harness_.PumpUntilIdle();
    return wnd_;
  }
  // Null both when no control has the name and when the control is of another class.
  CSliderUI* Slider(const char* name) { return dynamic_cast<CSliderUI*>(wnd_->PaintManager().FindControl(name)); }
  CButtonUI* Button(const char* name) { return dynamic_cast<CButtonUI*>(wnd_->PaintManager().FindControl(name)); }

  CUiHarness harness_;
  CVolumeCtrlWnd* wnd_ = nullptr;
};

TEST_F(VolumeCtrlTest, SpeedStartsNormalAndTheChosenButtonShowsPushedEverywhere) {
  UseMixer(50, 50);
  Open();
  // The speed is a code that does not grow with the tempo: 2 is normal, 3 is slow.
  EXPECT_EQ(wnd_->GetVoiceSpeed(), 2);
  const std::string normalPushed = "file='Common/Icon_VoiceSpeedNormal_Pushed.png'";
  EXPECT_EQ(std::string(Button("VoiceSpeedNormalBtn")->GetHotImage()), normalPushed);

  ASSERT_TRUE(harness_.Click(wnd_->PaintManager(), "VoiceSpeedSlowBtn"));
  EXPECT_EQ(wnd_->GetVoiceSpeed(), 3);
  const std::string slowPushed = "file='Common/Icon_VoiceSpeedSlow_Pushed.png'";
  CButtonUI* slow = Button("VoiceSpeedSlowBtn");
  // The chosen button has the pushed picture in all three states, so hovering over it or pressing
  // it does not change its look.
  EXPECT_EQ(std::string(slow->GetNormalImage()), slowPushed);
  EXPECT_EQ(std::string(slow->GetHotImage()), slowPushed);
  EXPECT_EQ(std::string(slow->GetPushedImage()), slowPushed);
  EXPECT_EQ(std::string(Button("VoiceSpeedNormalBtn")->GetNormalImage()),
            "file='Common/Icon_VoiceSpeedNormal_Normal.png'");
  EXPECT_EQ(std::string(Button("VoiceSpeedFastBtn")->GetHotImage()), "file='Common/Icon_VoiceSpeedFast_Hover.png'");

  // A speed outside 1..3 is kept and changes no image.
  wnd_->SetVoiceSpeed(7);
  EXPECT_EQ(wnd_->GetVoiceSpeed(), 7);
  EXPECT_EQ(std::string(slow->GetHotImage()), slowPushed);
  wnd_->ShowSpeedControls(false);
  EXPECT_FALSE(wnd_->PaintManager().FindControl("VerSpeed")->IsVisible());
}

TEST_F(VolumeCtrlTest, RaiseAndReduceStopAtTheEndsOfTheRange) {
  // One step is 3, so 99 + 3 = 102 has to stop at the maximum of 100.
  UseMixer(99, 30);
  Open();
  ASSERT_NE(Slider("SpeakerSlider"), nullptr);
  EXPECT_EQ(Slider("SpeakerSlider")->GetValue(), 99) << "the slider shows the mixer's line";
  EXPECT_EQ(Slider("SpeakerSlider")->GetChangeStep(), 3);
  ASSERT_TRUE(harness_.Click(wnd_->PaintManager(), "SpeakerRaiseBtn"));
  EXPECT_EQ(Slider("SpeakerSlider")->GetValue(), 100);
  EXPECT_EQ(SpeakerLine(), 100u);

  // The line still stands at 100 here. Ending at 0 shows that the button starts from the slider's
  // 2 (2 - 3, stopped at 0) and not from the line, which would give 97.
  Slider("SpeakerSlider")->SetValue(2);
  ASSERT_TRUE(harness_.Click(wnd_->PaintManager(), "SpeakerReduceBtn"));
  EXPECT_EQ(Slider("SpeakerSlider")->GetValue(), 0);
  EXPECT_EQ(SpeakerLine(), 0u);

  ASSERT_TRUE(harness_.Click(wnd_->PaintManager(), "PhoneRaiseBtn"));
  EXPECT_EQ(MicLine(), 33u);

  // Mode 3 only reads the mixer back into the slider.
  UseMixer(64, 12);
  // The 0 passed along is not written: slider and line both end at the new card's 12.
  EXPECT_TRUE(wnd_->AdjustMicVolume(3, 0));
  EXPECT_EQ(Slider("MicrophoneSlider")->GetValue(), 12);
  EXPECT_EQ(MicLine(), 12u);
}

TEST_F(VolumeCtrlTest, MovingTheMicrophoneSliderSetsTheRecordingLine) {
  UseMixer(50, 10);
  Open();
  CSliderUI* mic = Slider("MicrophoneSlider");
  ASSERT_NE(mic, nullptr);
  mic->SetValue(40);
  // Stands in for the student's drag: on this notification the window copies the slider's position
  // to the recording line and leaves the speakers alone.
  wnd_->PaintManager().SendNotify(mic, DUI_MSGTYPE_VALUECHANGED);
  EXPECT_EQ(MicLine(), 40u);
  EXPECT_EQ(SpeakerLine(), 50u);
}

TEST_F(VolumeCtrlTest, TheBackgroundDragsTheWindowAButtonDoesNot) {
  UseMixer(50, 50);
  Open();
  // WM_NCHITTEST carries screen co-ordinates, so the client point is moved by the window's top
  // left corner.
  auto hit = [this](POINT client) {
    RECT rc{};
    ::GetWindowRect(wnd_->GetHWND(), &rc);
    return ::SendMessage(wnd_->GetHWND(), WM_NCHITTEST, 0,
                         MAKELPARAM(static_cast<WORD>(rc.left + client.x), static_cast<WORD>(rc.top + client.y)));
  };
  // A bare spot of the background. Answering HTCAPTION makes the system move the window as if by a
  // title bar.
  EXPECT_EQ(hit(POINT{3, 170}), HTCAPTION);
  POINT button{};
  ASSERT_TRUE(CUiHarness::CenterOf(wnd_->PaintManager(), "VoiceSpeedNormalBtn", &button));
  EXPECT_EQ(hit(button), HTCLIENT);
}

}  // namespace

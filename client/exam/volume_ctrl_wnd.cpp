/*
 * Runs the volume and speed pop-up: it finds the layout's controls once, then turns clicks and
 * slider moves into a stored speed or a mixer volume. Notify passes clicks to OnClick and slider
 * changes to OnValueChanged, and both volume lines end in Adjust, which keeps slider and mixer in
 * step. Controls missing from the layout stay null, and the code that uses them tests for that.
 * InitWindow has to look up the controls before it sets the speed and the slider values.
 */
#include "client/exam/volume_ctrl_wnd.h"

#include <algorithm>

#include "client/account/volume_util.h"

using namespace DuiLib;

namespace {

// The images of one speed button: normal, hot, pushed.
struct ButtonImages {
  const char* normal;
  const char* hot;
  const char* pushed;
};

// Accepts null, so SetVoiceSpeed can run before InitWindow or with a layout that lacks a button.
void SetImages(CButtonUI* button, const ButtonImages& images) {
  if (button == nullptr) return;
  button->SetAttribute("normalimage", images.normal);
  button->SetAttribute("hotimage", images.hot);
  button->SetAttribute("pushedimage", images.pushed);
}

constexpr const char* kFastPushed = "file='Common/Icon_VoiceSpeedFast_Pushed.png'";
constexpr const char* kNormalPushed = "file='Common/Icon_VoiceSpeedNormal_Pushed.png'";
constexpr const char* kSlowPushed = "file='Common/Icon_VoiceSpeedSlow_Pushed.png'";
// A button that is not chosen still shows the pushed image while it is held down, so both sets
// share that constant.
constexpr ButtonImages kFastFree{"file='Common/Icon_VoiceSpeedFast_Normal.png'",
                                 "file='Common/Icon_VoiceSpeedFast_Hover.png'", kFastPushed};
constexpr ButtonImages kNormalFree{"file='Common/Icon_VoiceSpeedNormal_Normal.png'",
                                   "file='Common/Icon_VoiceSpeedNormal_Hover.png'", kNormalPushed};
constexpr ButtonImages kSlowFree{"file='Common/Icon_VoiceSpeedSlow_Normal.png'",
                                 "file='Common/Icon_VoiceSpeedSlow_Hover.png'", kSlowPushed};

}  // namespace

// Defined here and not in the header, where CVolumeUtil is only declared: unique_ptr needs the
// complete type to destroy the mixer.
CVolumeCtrlWnd::CVolumeCtrlWnd() = default;
CVolumeCtrlWnd::~CVolumeCtrlWnd() = default;

const std::vector<std::string>& CVolumeCtrlWnd::ClientClasses() const {
  // Static because the method returns a reference, which must outlive the call.
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI"};
  return classes;
}

void CVolumeCtrlWnd::InitWindow() {
  m_slowBtn = static_cast<CButtonUI*>(m_pm.FindControl("VoiceSpeedSlowBtn"));
  m_normalBtn = static_cast<CButtonUI*>(m_pm.FindControl("VoiceSpeedNormalBtn"));
  m_fastBtn = static_cast<CButtonUI*>(m_pm.FindControl("VoiceSpeedFastBtn"));
  m_micRaiseBtn = m_pm.FindControl("PhoneRaiseBtn");
  m_micReduceBtn = m_pm.FindControl("PhoneReduceBtn");
  m_speakerRaiseBtn = m_pm.FindControl("SpeakerRaiseBtn");
  m_speakerReduceBtn = m_pm.FindControl("SpeakerReduceBtn");
  m_micSlider = dynamic_cast<CSliderUI*>(m_pm.FindControl("MicrophoneSlider"));
  m_speakerSlider = dynamic_cast<CSliderUI*>(m_pm.FindControl("SpeakerSlider"));
  m_speedArea = m_pm.FindControl("VerSpeed");
  // Buttons of another class than the layout promises are not buttons here.
  if (m_slowBtn != nullptr && m_slowBtn->GetInterface("Button") == nullptr) m_slowBtn = nullptr;
  // The static_cast at the lookup checks nothing. GetInterface asks the control itself, and a
  // wrong one is set to null before anything uses it as a button.
  if (m_normalBtn != nullptr && m_normalBtn->GetInterface("Button") == nullptr) m_normalBtn = nullptr;
  if (m_fastBtn != nullptr && m_fastBtn->GetInterface("Button") == nullptr) m_fastBtn = nullptr;

  // Has to follow the button lookup, since the images go to the pointers found above.
  SetVoiceSpeed(2);
  // Adjust reads this step back from the slider, so it also sets how far one click on a raise or
  // reduce button goes.
  if (m_micSlider != nullptr) m_micSlider->SetChangeStep(kSliderStep);
  if (m_speakerSlider != nullptr) m_speakerSlider->SetChangeStep(kSliderStep);
  m_mixer = std::make_unique<CVolumeUtil>();
  // The sliders open at the volumes the mixer reports.
  if (m_micSlider != nullptr) m_micSlider->SetValue(m_mixer->GetMicVolume());
  if (m_speakerSlider != nullptr) m_speakerSlider->SetValue(m_mixer->GetSpeakerVolume());
}

void CVolumeCtrlWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == "click") {
    OnClick(msg);
  } else if (msg.sType == "valuechanged") {
    OnValueChanged(msg);
  }
}

// The number is stored whatever it is, but a value outside 1 to 3 leaves the button images as they
// were. 1 is fast, 2 normal and 3 slow.
void CVolumeCtrlWnd::SetVoiceSpeed(int speed) {
  m_voiceSpeed = speed;
  switch (speed) {
    case 1:
      // The chosen button gets the pushed image for all three states, so hovering does not change
      // its look. The other two are reset each time, which also clears the previous choice.
      SetImages(m_fastBtn, {kFastPushed, kFastPushed, kFastPushed});
      SetImages(m_normalBtn, kNormalFree);
      SetImages(m_slowBtn, kSlowFree);
      break;
    case 2:
      SetImages(m_fastBtn, kFastFree);
      SetImages(m_normalBtn, {kNormalPushed, kNormalPushed, kNormalPushed});
      SetImages(m_slowBtn, kSlowFree);
      break;
    case 3:
      SetImages(m_fastBtn, kFastFree);
      SetImages(m_normalBtn, kNormalFree);
      SetImages(m_slowBtn, {kSlowPushed, kSlowPushed, kSlowPushed});
      break;
    default:
      break;
  }
}

void CVolumeCtrlWnd::ShowSpeedControls(bool visible) {
  if (m_speedArea != nullptr) m_speedArea->SetVisible(visible);
}

void CVolumeCtrlWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "VoiceSpeedFastBtn") {
    SetVoiceSpeed(1);
  } else if (name == "VoiceSpeedNormalBtn") {
    SetVoiceSpeed(2);
  } else if (name == "VoiceSpeedSlowBtn") {
    SetVoiceSpeed(3);
  } else if (name == "PhoneRaiseBtn") {
    // The value 0 is a filler: modes 1 and 2 work out the volume from the slider.
    AdjustMicVolume(2, 0);
  } else if (name == "PhoneReduceBtn") {
    AdjustMicVolume(1, 0);
  } else if (name == "SpeakerRaiseBtn") {
    AdjustSpeakerVolume(2, 0);
  } else if (name == "SpeakerReduceBtn") {
    AdjustSpeakerVolume(1, 0);
  }
}

void CVolumeCtrlWnd::OnValueChanged(TNotifyUI& msg) {
  // Needed for more than tidiness: a slider missing from the layout is null, and a null sender
  // would compare equal to it and be dereferenced below.
  if (msg.pSender == nullptr) return;
  if (msg.pSender == m_speakerSlider) {
    AdjustSpeakerVolume(0, m_speakerSlider->GetValue());
  } else if (msg.pSender == m_micSlider) {
    AdjustMicVolume(0, m_micSlider->GetValue());
  }
}

bool CVolumeCtrlWnd::AdjustSpeakerVolume(int mode, int value) { return Adjust(m_speakerSlider, true, mode, value); }

bool CVolumeCtrlWnd::AdjustMicVolume(int mode, int value) { return Adjust(m_micSlider, false, mode, value); }

// Shared by both lines; `speaker` picks the mixer line and has to match the slider passed in.
bool CVolumeCtrlWnd::Adjust(CSliderUI* slider, bool speaker, int mode, int value) {
  // Creates the mixer when a volume call comes before InitWindow.
  if (!m_mixer) m_mixer = std::make_unique<CVolumeUtil>();
  // Also false for a null slider, so the SetValue calls guarded by it need no null test of their
  // own.
  auto inRange = [slider](int v) {
    return slider != nullptr && v >= slider->GetMinValue() && v <= slider->GetMaxValue();
  };
  // Mode 3 reads from the mixer and never writes to it. A volume outside the slider's range leaves
  // the slider where it is.
  if (mode == 3) {
    const int v = speaker ? m_mixer->GetSpeakerVolume() : m_mixer->GetMicVolume();
    if (inRange(v)) slider->SetValue(v);
    return true;
  }
  int v = value;
  if (mode == 2 || mode == 1) {
    if (slider == nullptr) return true;
    const int step = slider->GetChangeStep();
    // Clamped to 0..100: with a step of 3, raising from 99 gives 100 and reducing from 2 gives 0.
    v = mode == 2 ? std::min(slider->GetValue() + step, 100) : std::max(slider->GetValue() - step, 0);
    // The slider's own range limits only what it shows; the mixer below still receives v.
    if (inRange(v)) slider->SetValue(v);
  } else if (mode != 0) {
    // An unknown mode must leave before the mixer is written. Mode 0 passes on with the value as
    // handed and does not move the slider.
    return true;
  }
  if (speaker) {
    m_mixer->SetSpeakerVolume(v);
  } else {
    m_mixer->SetMicVolume(v);
  }
  return true;
}

#pragma once
// The volume and speed pop-up of the item windows: three speed buttons (fast, normal, slow) in
// "VerSpeed", and a slider with a raise and a reduce button for the loudspeaker and for the
// microphone. The speed lives only here (2 after creation; every player of an item window reads
// it with GetVoiceSpeed before it starts or resumes media); the sliders show and set the
// mixer's line volumes. Dragged by its background, not by its buttons.
#include <memory>
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"

class CVolumeUtil;

class CVolumeCtrlWnd : public FrameSkeleton {
 public:
  CVolumeCtrlWnd();
  ~CVolumeCtrlWnd() override;

  static constexpr int kWidth = 192;
  static constexpr int kHeight = 180;
  static constexpr int kSliderStep = 3;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekVolumeCtrlWnd"; }
  // The skin folder and file: the layout is named by LayoutFile.
  virtual std::string GetSkinFolder() const { return ""; }
  virtual std::string GetSkinFile() const { return ""; }
  void Notify(DuiLib::TNotifyUI& msg) override;

  int GetVoiceSpeed() const { return m_voiceSpeed; }
  // Stores the speed; 1, 2 and 3 also set the three buttons' images (the chosen one pushed in
  // every state).
  void SetVoiceSpeed(int speed);
  void ShowSpeedControls(bool visible);
  // Mode 2 raise by the slider step (at most 100), 1 reduce (at least 0), 0 set to value (then
  // the line takes the value); 3 only refreshes the slider from the mixer. Always true.
  bool AdjustSpeakerVolume(int mode, int value);
  bool AdjustMicVolume(int mode, int value);

 protected:
  const char* LayoutFile() const override { return "Layout\\VolumeCtrl.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnValueChanged(DuiLib::TNotifyUI& msg);

 private:
  bool Adjust(DuiLib::CSliderUI* slider, bool speaker, int mode, int value);

  DuiLib::CButtonUI* m_slowBtn = nullptr;
  DuiLib::CButtonUI* m_normalBtn = nullptr;
  DuiLib::CButtonUI* m_fastBtn = nullptr;
  DuiLib::CControlUI* m_micRaiseBtn = nullptr;
  DuiLib::CControlUI* m_micReduceBtn = nullptr;
  DuiLib::CControlUI* m_speakerRaiseBtn = nullptr;
  DuiLib::CControlUI* m_speakerReduceBtn = nullptr;
  DuiLib::CSliderUI* m_micSlider = nullptr;
  DuiLib::CSliderUI* m_speakerSlider = nullptr;
  int m_voiceSpeed = 2;
  std::unique_ptr<CVolumeUtil> m_mixer;
  DuiLib::CControlUI* m_speedArea = nullptr;
};

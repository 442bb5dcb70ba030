/*
 * Declares a picture control that holds the decoded frames of a GIF in memory and steps through
 * them on a timer, by itself unless autoplay is off.
 */
#pragma once
// An animated GIF picture.
#include <cstdint>
#include <vector>

#include "platform/dui/control.h"

namespace DuiLib {

// An animated GIF picture (its "bkimage"), played on a control timer.
class VEK_EXPORT CGifAnimUI : public CControlUI {
 public:
  CGifAnimUI();
  ~CGifAnimUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void SetVisible(bool bVisible = true) override;
  void SetBkImage(LPCTSTR pStrImage);
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoEvent(TEventUI& event) override;
  void DoPaint(IRenderer& r, const RECT& rcPaint) override;
  void PlayGif();
  void PauseGif();
  void StopGif();
  int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
  int GetCurrentFrame() const { return m_nFramePosition; }
  bool IsPlaying() const { return m_bPlaying; }

  // DoEvent handles only ticks with this id and passes other timers to the base class.
  static constexpr UINT_PTR kTimerId = 0x4A1F;

 private:
  struct Frame {
    std::vector<std::uint32_t> pixels;  // premultiplied ARGB, m_width x m_height
    int delayMs = 100;
  };
  bool Load();
  void ArmTimer();
  std::vector<Frame> m_frames;
  int m_width = 0, m_height = 0;
  int m_nFramePosition = 0;
  // Says that decoding was tried, not that it worked: after a failure it is true and m_frames is
  // empty.
  bool m_bLoaded = false;
  bool m_bPlaying = false;
  bool m_bAutoPlay = true;
  bool m_bAutoSize = false;
};

}  // namespace DuiLib

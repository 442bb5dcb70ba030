#pragma once
// The loading window: a modal busy window over work done on another thread, whose end closes it
// with a result code for the opener. It shows the animation page (pictures
// "Assist\Icon_Loading_1.png" .. "_15.png" every 40 ms) and closes itself with -1 after its
// auto-close time; or, given a text, the text page at the text's size without any timer.
#include <string>

#include "client/frame/frame_skeleton.h"

class CLoadingFrameWnd : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kAnimationTimer = 100001;
  static constexpr UINT kAnimationMs = 40;
  static constexpr int kAnimationFrames = 15;
  static constexpr UINT_PTR kAutoCloseTimer = 1020;
  static constexpr int kDefaultAutoCloseMs = 60000;
  static constexpr UINT_PTR kQuitTimer = 1029;
  static constexpr UINT_PTR kShowTimer = 100003;

  // The period of timer 1020 (0: 60000 ms).
  void SetAutoCloseTime(int ms) { m_autoCloseMs = ms; }
  // Timer 1029 ends the UI thread's message loop after the period.
  void SetQuit(int periodMs) {
    m_quit = true;
    m_quitMs = periodMs;
  }
  // Non-zero: the window starts hidden and shows itself after the delay (never when negative).
  void SetShowDelay(int ms) { m_showDelayMs = ms; }
  int ShowDelay() const { return m_showDelayMs; }
  // The text page instead of the animation, the window sized width x height.
  void SetText(int width, int height, const std::string& text) {
    m_textWidth = width;
    m_textHeight = height;
    m_text = text;
  }
  int AnimationFrame() const { return m_frame; }

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekLoadingFrameWnd"; }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_Loading.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;

 private:
  DuiLib::CControlUI* m_picture = nullptr;
  int m_autoCloseMs = 0;
  int m_quitMs = 0;
  bool m_quit = false;
  int m_frame = 1;
  int m_showDelayMs = 0;
  int m_textWidth = 0;
  int m_textHeight = 0;
  std::string m_text;
};

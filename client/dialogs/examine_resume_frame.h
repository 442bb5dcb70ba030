#pragma once
// The resume question: whether to continue a paper begun earlier ("Resume", result 1) or to
// start again ("Restart", result 0); "CloseBtn" answers -1. The opener hands over the question
// and the mode text: empty or "0" gives the practice wording of the two buttons, any other
// keeps the layout's.
//
// Its WM_TIMER handler is shared with other windows (HandleSharedTimer): timer 1034 disables the
// main window; every timer is handled there and reaches no paint manager.
#include <string>

#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"

class CExamineResumeFrame : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kTimerDisableMain = 1034;

  // The openers carry the run's main window, which the window disables.
  CExamineResumeFrame() = default;
  explicit CExamineResumeFrame(const WindowOpeners& openers) : m_openers(openers) {}

  void SetMessage(const std::string& text) { m_message = text; }
  void SetModeText(const std::string& text) { m_modeText = text; }

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekExamineResumeFrame"; }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The shared handler: for timer 1034 disables the main window (whose handle is given) and kills
  // the timer of window; 1, handled, for every timer.
  static LRESULT HandleSharedTimer(HWND window, HWND main, WPARAM timerId, BOOL& bHandled);

 protected:
  const char* LayoutFile() const override { return "Layout\\Examine\\ExamineResumeFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  WindowOpeners m_openers;
  std::string m_message;
  std::string m_modeText;
  DuiLib::CControlUI* m_closeButton = nullptr;
};

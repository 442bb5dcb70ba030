#pragma once
// CPenPopUpWnd ("NorvVekPenPopUpWnd"): the blackboard's small pen pop-up over its pen button:
// "BtnPen" leaves the blackboard (1274 to it), "BtnErase" wipes it (1275). Hidden in between, it
// lives as long as the blackboard.
#include "client/frame/frame_skeleton.h"

class CPenPopUpWnd : public FrameSkeleton {
 public:
  explicit CPenPopUpWnd(HWND blackboard) : m_blackboard(blackboard) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekPenPopUpWnd"; }
  // SC_CLOSE posts WM_QUIT (exit code 0), which ends the client's message loop, and is handled;
  // other commands go to the default processing. The result window and the audio control
  // window answer their system commands the same way.
  static LRESULT HandleSysCommand(WPARAM wParam, BOOL& bHandled);
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\ListenClass\\PenPopUpWnd.xml"; }
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  HWND m_blackboard;
};

#pragma once
// The cover ("挡板"): a pop-up laid exactly over another window to take the user's input away
// from it while a long step runs. It cannot be closed, moved, sized or minimised by the user;
// only its owner's posted WM_CLOSE ends it, and none of its controls acts.
#include "client/frame/frame_skeleton.h"

class CBoardFrame : public FrameSkeleton {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvaneBoardFrame"; }
  // Every system command (close, Alt+F4, move, size, minimise, the menu) is answered 1 and
  // does nothing.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

 protected:
  const char* LayoutFile() const override { return "Layout\\BoardFrame.xml"; }
  unsigned Routes() const override {
    return kRouteCreate | kRouteNcCalcSize | kRouteNcHitTest | kRouteNcActivate | kRouteSysCommand;
  }
};

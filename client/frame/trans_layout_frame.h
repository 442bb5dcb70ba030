#pragma once
// The overlay frame laid over a parent window while a modal pop-up (the video player, the sound
// test) is shown as its child. Its look is the layout "Layout\Assist\Assist_TransLayout.xml";
// it ends through "ScoreTipCloseBtn", message 1138 or WM_CLOSE and deletes itself.
#include "client/frame/frame_skeleton.h"

class CTransLayoutFrameWnd : public FrameSkeleton {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekTransLayoutFrameWnd"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_TransLayout.xml"; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
};

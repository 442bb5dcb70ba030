#pragma once
// The confirm box: a message ("Message", 248 wide) and two buttons; it closes with 1 for OK and
// 0 for cancel. Mode 0 shows "OKButton" and "CancelButton" (trimmed texts, empty ones keep the
// layout's; looks 0 green and 1 white); any other mode the compact page with "OKButton2" and
// "CancelButton2" (texts as given) in a 248 x 220 box.
#include <string>

#include "client/frame/frame_skeleton.h"

class CConfirmFrame : public FrameSkeleton {
 public:
  void SetMessage(const std::string& text) { m_message = text; }
  void SetOkText(const std::string& text) { m_okText = text; }
  void SetCancelText(const std::string& text) { m_cancelText = text; }
  void SetOkLook(int look) { m_okLook = look; }
  void SetCancelLook(int look) { m_cancelLook = look; }
  void SetMode(int mode) { m_mode = mode; }

  DuiLib::LPCTSTR GetWindowClassName() const override { return "ConfirmFrame"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

  static constexpr int kMessageWidth = 248;
  static constexpr int kCompactWidth = 248;
  static constexpr int kCompactHeight = 220;

 protected:
  const char* LayoutFile() const override { return "Layout\\ConfirmFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  std::string m_message;
  std::string m_okText;
  std::string m_cancelText;
  int m_okLook = 0;
  int m_cancelLook = 0;
  int m_mode = 0;
};

#pragma once
// The education platform's login page in an embedded browser ("CefContent"), opened by the login
// window for its partner sign-in. While the frame exists the login window is hidden: the
// constructor hides it, the destructor shows it again. The page reports a sign-in through the
// bridge function "EduExtLogin", which reaches the login window as message 1293; the login
// window then closes this frame. "close" closes it with 1.
#include <string>

#include "client/frame/frame_skeleton.h"

class CEduExtLoginFrame : public FrameSkeleton {
 public:
  CEduExtLoginFrame(HWND owner, std::string title, std::string address);
  ~CEduExtLoginFrame() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "CEduExtLoginFrame"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\EduExtLoginFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  HWND m_owner = nullptr;
  std::string m_title;
  std::string m_address;
};

#pragma once
// The disclaimer before a practice of the kinds "Practice", "Follow" and "Text": the page of its
// "tab" that the opener chose, and the option "no_remind" that, selected at "confirm", keeps
// the disclaimer of that kind from coming back (Config [kind] "ConfirmDisclaimer" = "1", the row
// its opener reads). Modal
// result 1 after "confirm". Its borders size the window (the layout's "sizebox").
#include <string>

#include "client/frame/frame_skeleton.h"

class CDisclaimerFrame : public FrameSkeleton {
 public:
  CDisclaimerFrame(std::string kind, int page) : m_kind(std::move(kind)), m_page(page) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekDisclaimerFrame"; }
  LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\DisclaimerFrame.xml"; }
  unsigned Routes() const override { return kRouteCreate | kRouteSize | kRouteNcHitTest | kRouteNcActivate; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  std::string m_kind;
  int m_page = 0;
};

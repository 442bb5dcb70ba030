#pragma once
// The info box: a message with one button ("confirm", which closes it with 1) on one page of the
// tab layout "tbInfo" (pages "layout_0", "layout_1", ...). A missing page leaves the layout's
// defaults. Text controls inside its caption drag the box too.
#include <string>

#include "client/frame/frame_skeleton.h"

class CInfoFrame : public FrameSkeleton {
 public:
  explicit CInfoFrame(int page) : m_page(page) {}

  // Stored for InitWindow; once the window exists they go into the page's controls too.
  void SetTexts(const std::string& message, const std::string& button);
  // The text padding of the message (the window must exist).
  void SetMessagePadding(const RECT& padding);

  DuiLib::LPCTSTR GetWindowClassName() const override { return "InfoFrame"; }
  UINT GetClassStyle() const override { return 0x80B; }  // save bits, double clicks, redraws
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

 protected:
  const char* LayoutFile() const override { return "Layout\\InfoFrame.xml"; }
  unsigned Routes() const override { return kRouteCreate | kRouteSize | kRouteNcHitTest | kRouteNcActivate; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  int m_page;
  std::string m_messageText;
  std::string m_buttonText;
  DuiLib::CControlUI* m_message = nullptr;
  DuiLib::CControlUI* m_button = nullptr;
};

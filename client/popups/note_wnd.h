#pragma once
// A small caption-less window beside a control that shows a note: a text, or a whole layout.
#include <string>

#include "client/frame/frame_skeleton.h"

class CNoteWnd : public FrameSkeleton {
 public:
  // The anchor window and the offsets the layout is placed by.
  CNoteWnd(HWND anchor, int x, int y) : m_anchor(anchor), m_x(x), m_y(y) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NoteWnd"; }
  UINT GetClassStyle() const override { return 0x80B; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

  void SetText(const std::string& text);
  // Builds "Layout\<name>.xml" into "layout_msg" and places the window by it; nothing for an
  // empty name.
  void ShowLayout(const std::string& name);
  // A text and a layout to show as soon as the window exists (the window factory's opening).
  void SetPending(std::string text, std::string layout) {
    m_pendingText = std::move(text);
    m_pendingLayout = std::move(layout);
  }

 protected:
  const char* LayoutFile() const override { return "Layout\\NoteWnd.xml"; }
  unsigned Routes() const override { return kRouteCreate | kRouteSize | kRouteNcActivate | kRouteNcHitTest; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;

 private:
  HWND m_anchor;
  int m_x;
  int m_y;
  DuiLib::CControlUI* m_msg = nullptr;
  std::string m_pendingText;
  std::string m_pendingLayout;
};

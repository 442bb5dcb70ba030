#pragma once
// The homework remark pop-up: the remark text laid out at a fixed width, the window height
// following from the number of characters (19 to a line).
#include <string>

#include "client/frame/frame_skeleton.h"

class CRemarkWnd : public FrameSkeleton {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "RemarkWnd"; }
  UINT GetClassStyle() const override { return 0x80B; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

  // Sets the text and computes the height; nothing when "msg", "title" or "mainFrame" is missing.
  void SetRemark(const std::string& text);
  int GetHeight() const { return m_height; }
  // Lines of a text: UTF-16 units / 19 + 1.
  static int LinesOf(const std::string& utf8);

 protected:
  const char* LayoutFile() const override { return m_layout.c_str(); }
  unsigned Routes() const override { return kRouteCreate | kRouteSize | kRouteNcActivate | kRouteNcHitTest; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;

 public:
  // Another layout in place of "Layout\RemarkWnd.xml" (tests of incomplete skins).
  void SetLayout(std::string layout) { m_layout = std::move(layout); }

 private:
  std::string m_layout = "Layout\\RemarkWnd.xml";
  int m_height = 0;
  DuiLib::CControlUI* m_title = nullptr;
  DuiLib::CControlUI* m_msg = nullptr;
  DuiLib::CControlUI* m_mainFrame = nullptr;
};

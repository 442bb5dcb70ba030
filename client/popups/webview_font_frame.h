#pragma once
// The font menu under a toolbar button of an exercise window: switches the text size of the
// embedded pages between normal and enlarged (the stored setting and the memo of the run's
// configuration it is handed, ProgramConfigRecord::webViewZoom) and tells the owner (message 1273)
// to re-apply it.
#include "client/frame/frame_skeleton.h"

class ProgramConfigRecord;

class CWebViewFontConfigFrame : public FrameSkeleton {
 public:
  CWebViewFontConfigFrame(HWND owner, const ProgramConfigRecord* config) : m_owner(owner), m_config(config) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekWebViewFontConfigFrame"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  // The sizing border (unless maximised), then the caption area.
  LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\Menu\\WebViewFontConfigFrame.xml"; }
  unsigned Routes() const override { return kRouteCreate | kRouteNcActivate | kRouteNcHitTest | kRouteNcCalcSize; }
  const std::vector<std::string>& ClientClasses() const override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  HWND m_owner;
  const ProgramConfigRecord* m_config;  // the run's (its zoom memo); none: the setting alone
};

// The modal notice listing the items whose content failed to update.
class CWndInfoList : public FrameSkeleton {
 public:
  explicit CWndInfoList(std::vector<std::string> items) : m_items(std::move(items)) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "WndInfoList"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

 protected:
  const char* LayoutFile() const override { return "Layout\\InfoListWnd.xml"; }
  unsigned Routes() const override { return kRouteCreate | kRouteSize | kRouteNcActivate | kRouteNcHitTest; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  std::vector<std::string> m_items;
};

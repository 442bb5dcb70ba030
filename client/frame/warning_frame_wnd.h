#pragma once
// The warning toast: one line of text with the icon of its kind ("Icon1" .. "Icon4" for kinds
// 0 .. 3) that closes itself with 1 once its duration is over. Kinds 2 and 3 take the padding off
// the text; kind 3 (the toast at the bottom of its parent) shows it in font 1.
#include <string>

#include "client/frame/frame_skeleton.h"

class CWarningFrameWnd : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kCloseTimer = 1017;

  CWarningFrameWnd(std::string text, int kind, int durationMs)
      : m_text(std::move(text)), m_kind(kind), m_durationMs(durationMs) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekWarningWnd"; }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_Warning.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;

 private:
  std::string m_text;
  int m_kind;
  int m_durationMs;
};

#pragma once
// The short praise after a result (CScoreResultFrame: placed next to the caller's control, good
// or bad look, closed by itself after 3 s) and the scoring standard (CScoreTipFrameWnd: the
// local page "Grading.html" of the program's "load" folder).
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class CScoreResultFrame : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kCloseTimer = 1022;
  static constexpr UINT kCloseAfterMs = 3000;

  // The anchor rectangle is in the parent's client co-ordinates (the frame sits by its bottom-left
  // corner, so its top and right are not kept); good 1 is a good result.
  CScoreResultFrame(HWND parent, int left, int /*top*/, int /*right*/, int bottom, int good)
      : m_parent(parent), m_left(left), m_bottom(bottom), m_good(good) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return "ScoreResultFrame"; }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\ScoreResultFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  HWND m_parent;
  int m_left, m_bottom;
  int m_good;
};

class CScoreTipFrameWnd : public FrameSkeleton {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekScoreTipWnd"; }
  // The address handed to the browser control.
  const CString& LoadedUrl() const { return m_loaded; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_ScoreTip.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  CString m_loaded;
};

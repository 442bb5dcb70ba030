#pragma once
// The common frame of the client's small windows: built from one layout of the skin with the
// client's builder callback when its window is created (an empty window when the skin lacks the
// layout), the frame as notifier of its controls, messages it does not take routed through its
// paint manager, and the object deleted when its window is gone.
#include "platform/dui/dui.h"

class CLayoutFrame : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  DuiLib::CPaintManagerUI& PaintManager() { return m_pm; }

  UINT GetClassStyle() const override { return DuiLib::CS_DBLCLKS; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;
  void Notify(DuiLib::TNotifyUI&) override {}

 protected:
  // The layout file ("Layout\\Assist\\Assist_Loading.xml"); empty for none.
  virtual const char* LayoutFile() const = 0;
  // After the layout is attached.
  virtual void InitWindow() {}
  // A message before the paint manager sees it; true when taken (lRes is then the result).
  virtual bool OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

  DuiLib::CPaintManagerUI m_pm;
};

#pragma once
// The off-screen browser control (layout tag "Osr"): the browser has no window of its own; the
// page is rendered into pixels kept by CCefOsrHandler and drawn inside the control like any
// other control, so other controls may lie over it. The frame window's mouse, wheel, key and
// focus input reaches the page through the control (a message filter of the frame). Loading,
// scripts and the bridge are those of CCefBrowserUI.
#include "client/ui/cef_browser_ui.h"
#include "client/ui/cef_osr_handler.h"

class COsrBrowserUI : public CCefBrowserUI, public DuiLib::IMessageFilterUI {
 public:
  COsrBrowserUI();
  ~COsrBrowserUI() override;

  DuiLib::LPCTSTR GetClass() const override;
  LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;

  CefRefPtr<CefRenderHandler> GetRenderHandler() override;
  void CreateWindowInfo(CefWindowInfo& info) override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) override;
  void DoEvent(DuiLib::TEventUI& event) override;
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

  CCefOsrHandler* OsrHandler() const { return osr_handler_.get(); }

 private:
  CefMouseEvent MouseEventAt(POINT client, WPARAM keyFlags) const;

  CefRefPtr<CCefOsrHandler> osr_handler_;
  RECT painted_{0, 0, 0, 0};  // the part of the control painted last
};

// Event flags of the current key states (shift, control, alt, num lock, caps lock) and, for key
// events, of the key itself (key pad, left or right); exposed for tests.
uint32_t KeyEventModifiers(WPARAM virtualKey, LPARAM lParam);
uint32_t MouseEventModifiers(WPARAM keyFlags);

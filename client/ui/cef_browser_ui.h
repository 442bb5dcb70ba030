#pragma once
// The window-kit control that shows a web page (layout tag "Cef").
//
// The browser is created asynchronously; until it arrives every request is queued and replayed
// in order (the window's placement once, however often it was asked for). Loads are numbered:
// while load N is in progress, later loads and scripts wait behind it and are issued, in arrival
// order, when it ends, after its own completion. The browser's window is a child of the frame
// kept over the control's rectangle on every paint.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "platform/cef/cef_client.h"
#include "platform/dui/dui.h"
#include "platform/mfc/cstring.h"

class CCefClientHandler;
class CProcessMessageHandler;
class ItemWindowKindRecord;
class MainWindowRecord;
class ProgramConfigRecord;
class SignInReturnOrigins;

class CCefBrowserUI : public DuiLib::CControlUI {
 public:
  using Action = std::function<void()>;

  // The run's item-window kind, which the page calls' routing reads (none: no page call goes to
  // a module window); the run's main window's record, which the page calls to the main window
  // go to (none: they go nowhere); the run's configuration, whose test switch the loaded
  // addresses' test port follows (none: no test port); the run's sign-in return origins, which
  // decide which pages may hand a sign-in back (none: no page may, and every page may call the
  // other bridge functions).
  explicit CCefBrowserUI(const ItemWindowKindRecord* itemWindowKind = nullptr,
                         const MainWindowRecord* mainWindow = nullptr, const ProgramConfigRecord* config = nullptr,
                         const SignInReturnOrigins* signInOrigins = nullptr);
  ~CCefBrowserUI() override;

  DuiLib::LPCTSTR GetClass() const override;
  LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;

  // Added operations, called by the client handler on the UI thread (GetRenderHandler on any).
  virtual CefRefPtr<CefRenderHandler> GetRenderHandler();
  virtual void CreateWindowInfo(CefWindowInfo& info);
  virtual void OnProcessMessage(CefRefPtr<CefProcessMessage> message);
  virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser);
  virtual void OnLoadStart();
  virtual void OnLoadEnd(int httpStatusCode);
  virtual void OnLoadError(int errorCode, const CefString& errorText, const CefString& failedUrl);
  virtual void OnTitleChange(const CefString& title);

  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void DoInit() override;
  void SetAttribute(DuiLib::LPCTSTR pstrName, DuiLib::LPCTSTR pstrValue) override;
  void DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) override;

  // Loads the URL (test hosts get the test port of the configuration's test switch) in the main frame; completion, when set, runs
  // on the UI thread once that load has ended (also when it failed). An empty URL does nothing.
  void LoadUrl(const CString& url, Action completion = nullptr);
  void LoadUrlFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Runs a script in the main frame (empty script URL, line 0).
  void ExecuteJavaScript(const CefString& script);
  // Formats a script and runs it. The format is a constant of the caller; every outside text
  // goes in as a ScriptStringLiteral (client/core/script_literal.h) through a %s.
  void ExecuteJavaScriptFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Reload();
  // Places the browser's window over the part of the control that its containers show, hidden
  // when none is.
  void UpdateBrowserPos();
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;

  // Called with the new title when the page's title changes; the title last reported.
  std::function<void(const CefString&)> titleChanged;
  CefString title;

  CefRefPtr<CefBrowser> GetBrowser() const { return browser_; }
  HWND GetBrowserWindow() const { return browser_window_; }
  int32_t LoadNumber() const { return load_number_.load(); }
  bool IsIdle() const { return idle_.load(); }

 protected:
  // The browser shows in the frame's own window (the off-screen variant).
  bool BrowserIsFrameWindow() const;
  // The control's rectangle cut to the inner area of each container it lies in (inside the inset,
  // clear of shown scroll bars); empty when out of sight.
  RECT ShownPart() const;
  // Puts the frame class's cursor back to the arrow when the mouse lies over the control.
  void ResetCursorIfHovered();
  void StartLoad(const CefString& url, Action completion);
  void SetVisibleAs(bool visible, bool intern);

  CefRefPtr<CCefClientHandler> client_handler_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CProcessMessageHandler> message_handler_;
  const ProgramConfigRecord* config_;  // the run's, which outlives the control
  const SignInReturnOrigins* signInOrigins_;  // the run's, which outlives the control
  HWND browser_window_ = nullptr;
  std::deque<Action> pending_;
  bool pos_pending_ = false;  // a placement is among the pending requests
  std::atomic<bool> idle_{true};
  std::atomic<int32_t> load_number_{0};
  std::deque<std::pair<int32_t, Action>> completions_;
};

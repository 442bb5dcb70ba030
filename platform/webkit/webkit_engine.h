#pragma once
// The browser engine over WebKitGTK 4.1 (libplat_webkit.so, loaded by the browser layer when the
// GTK display runs).
//
// The engine's thread is the UI thread of the display: GTK and WebKit are touched there only.
// Requests from other threads are queued to it through a message-only window. A windowed browser
// is a WebKitWebView laid over its child window in the frame's desktop window; a windowless one
// renders off screen and is handed to the render handler as snapshots.
//
// Page side: the application's page-side handler binds functions on a context the engine makes
// for each document of the main frame (sub-frames have none). A user script injected into the top
// frame defines the bound names as page functions that post to a script message handler with a
// per-browser key and return a Promise; the call then goes through cef::CallFromPage, which keeps
// the origin rule, and the Promise settles with the handler's result (or is rejected).
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cef/engine.h"
#include "platform/base/mutex.h"

namespace cef {

class VEK_EXPORT WebKitEngine final : public Engine {
 public:
  // dataFolder: where cookies and caches persist; empty keeps them in memory only.
  explicit WebKitEngine(std::string dataFolder);
  ~WebKitEngine() override;

  bool Start() override;
  void Stop() override;
  bool CreateBrowser(const CreateParams& params) override;
  void LoadURL(int browserId, int64_t frameId, const std::string& url) override;
  void ExecuteJavaScript(int browserId, int64_t frameId, const std::string& code, const std::string& scriptUrl,
                         int startLine) override;
  void Reload(int browserId) override;
  void StopLoad(int browserId) override;
  void CloseBrowser(int browserId, bool force) override;
  void SetFocus(int browserId, bool focus) override;
  void WasResized(int browserId) override;
  void WasHidden(int browserId, bool hidden) override;
  void Invalidate(int browserId) override;
  void SendKeyEvent(int browserId, const CefKeyEvent& event) override;
  void SendMouseClickEvent(int browserId, const CefMouseEvent& event, cef_mouse_button_type_t button, bool mouseUp,
                           int clickCount) override;
  void SendMouseMoveEvent(int browserId, const CefMouseEvent& event, bool mouseLeave) override;
  void SendMouseWheelEvent(int browserId, const CefMouseEvent& event, int deltaX, int deltaY) override;
  void SendFocusEvent(int browserId, bool setFocus) override;
  void SendCaptureLostEvent(int browserId) override;
  void ShowDevTools(int browserId, const CefWindowInfo& window, CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings) override;
  void CloseDevTools(int browserId) override;
  bool SendProcessMessage(int browserId, CefProcessId target, CefRefPtr<CefProcessMessage> message) override;
  void VisitDOM(int browserId, int64_t frameId, CefRefPtr<CefDOMVisitor> visitor) override;
  bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) override;
  bool SetCookie(const std::string& url, const CefCookie& cookie, CefRefPtr<CefSetCookieCallback> callback) override;

  // For tests and tools (UI thread): the web view of a browser, or none.
  WebKitWebView* ViewOf(int browserId);

  struct Rec;
  // A new script context for the main frame's next document; the user script follows its names.
  void RenewContext(Rec& rec);

 private:
  friend struct WebKitSignals;
  void Post(std::function<void()> task);
  void RunTasks();
  static LRESULT TaskWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT HostWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  Rec* Find(int browserId);
  void DoCreate(CreateParams params);
  void DoClose(int browserId);
  void Navigate(Rec& rec, const std::string& url);
  void Snapshot(int browserId);
  WebKitWebView* NewView(Rec& rec);
  CefRefPtr<CefRenderProcessHandler> PageHandler();

  std::string dataFolder_;
  WebKitWebContext* context_ = nullptr;
  HWND taskWnd_ = nullptr;
  UINT taskMsg_ = 0;
  vek::Mutex mu_;  // guards tasks_ and running_
  std::deque<std::function<void()>> tasks_;
  bool running_ GUARDED_BY(mu_) = false;
  bool taskPosted_ GUARDED_BY(mu_) = false;

  // UI-thread state.
  std::map<int, std::unique_ptr<Rec>> browsers_;
  int nextBrowserId_ = 0;
  int64_t nextFrameId_ = 0;
};

// The bridge (webkit_bridge.cpp).
// The top-frame user script that defines `names` as page functions posting with `key`.
std::string BridgeScript(const std::string& key, const std::vector<std::string>& names);
// A page value as a script value of the layer, and back (objects and arrays copied to a depth).
CefRefPtr<CefV8Value> ToV8(JSCValue* value, int depth = 0);
JSCValue* FromV8(JSCContext* context, const CefRefPtr<CefV8Value>& value, int depth = 0);

}  // namespace cef

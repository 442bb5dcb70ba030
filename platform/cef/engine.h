#pragma once
// The one seam between the browser layer and a browser engine.
//
// The layer's objects (CefBrowser, CefFrame, CefBrowserHost, script contexts, the cookie manager)
// are the same for every engine: they forward their requests to the installed Engine by browser
// id. An engine owns its thread (the browser's UI thread, on which every handler runs), creates
// browsers asynchronously, and reports what pages do through the client's handlers. Two engines
// fit behind it: the headless engine used by tests, and an engine over a real web view.
//
// Page-side rules that every engine shares live here too: a page that calls a bound function
// goes through CallFromPage, which refuses callers from foreign origins.
#include <memory>
#include <string>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_cookie.h"
#include "platform/cef/cef_policy.h"

namespace cef {

class VEK_EXPORT Engine {
 public:
  virtual ~Engine() = default;

  // Starts the engine's thread. False when it cannot start.
  virtual bool Start() = 0;
  // Closes every browser (each client hears OnBeforeClose), then ends the thread.
  virtual void Stop() = 0;

  // Browser creation; see CefBrowserHost::CreateBrowser. popupOf is the browser whose page opened
  // it (0 for none), devToolsOf the browser inspected by it (0 for none).
  struct CreateParams {
    CefWindowInfo window;
    CefRefPtr<CefClient> client;
    std::string url;
    CefBrowserSettings settings;
    int popupOf = 0;
    int devToolsOf = 0;
  };
  virtual bool CreateBrowser(const CreateParams& params) = 0;

  // Requests for one browser. Each returns at once; the work runs on the engine's thread.
  // Requests for a browser that has closed are ignored.
  virtual void LoadURL(int browserId, int64_t frameId, const std::string& url) = 0;
  virtual void ExecuteJavaScript(int browserId, int64_t frameId, const std::string& code,
                                 const std::string& scriptUrl, int startLine) = 0;
  virtual void Reload(int browserId) = 0;
  virtual void StopLoad(int browserId) = 0;
  virtual void CloseBrowser(int browserId, bool force) = 0;
  virtual void SetFocus(int browserId, bool focus) = 0;
  virtual void WasResized(int browserId) = 0;
  virtual void WasHidden(int browserId, bool hidden) = 0;
  virtual void Invalidate(int browserId) = 0;
  virtual void SendKeyEvent(int browserId, const CefKeyEvent& event) = 0;
  virtual void SendMouseClickEvent(int browserId, const CefMouseEvent& event, cef_mouse_button_type_t button,
                                   bool mouseUp, int clickCount) = 0;
  virtual void SendMouseMoveEvent(int browserId, const CefMouseEvent& event, bool mouseLeave) = 0;
  virtual void SendMouseWheelEvent(int browserId, const CefMouseEvent& event, int deltaX, int deltaY) = 0;
  virtual void SendFocusEvent(int browserId, bool setFocus) = 0;
  virtual void SendCaptureLostEvent(int browserId) = 0;
  virtual void ShowDevTools(int browserId, const CefWindowInfo& window, CefRefPtr<CefClient> client,
                            const CefBrowserSettings& settings) = 0;
  virtual void CloseDevTools(int browserId) = 0;
  // A message to the page side (target PID_RENDERER) or the browser side (PID_BROWSER).
  virtual bool SendProcessMessage(int browserId, CefProcessId target, CefRefPtr<CefProcessMessage> message) = 0;
  virtual void VisitDOM(int browserId, int64_t frameId, CefRefPtr<CefDOMVisitor> visitor) = 0;

  virtual bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) = 0;
  virtual bool SetCookie(const std::string& url, const CefCookie& cookie, CefRefPtr<CefSetCookieCallback> callback) = 0;
};

// Installs the engine CefInitialize starts (taking ownership); without one it starts the web
// engine over WebKitGTK when the process uses the desktop display (libplat_webkit.so, on the
// calling thread, which is the display's UI thread), else a headless engine. Only while the layer
// is not running.
VEK_EXPORT bool InstallEngine(std::unique_ptr<Engine> engine);
// The running engine, or none.
VEK_EXPORT Engine* CurrentEngine();

// ---- the layer's objects, for engines -----------------------------------------------------------
// A browser object for a browser the engine has created. window is its own window (for a
// windowless browser, the window it was created for).
VEK_EXPORT CefRefPtr<CefBrowser> MakeBrowser(Engine* engine, int browserId, CefRefPtr<CefClient> client, HWND window,
                                            bool windowless, bool popup);
// Adds a frame to a browser (the first one added is the main frame).
VEK_EXPORT CefRefPtr<CefFrame> AddFrame(CefRefPtr<CefBrowser> browser, int64_t frameId, const std::string& name);
VEK_EXPORT void RemoveFrame(CefRefPtr<CefBrowser> browser, int64_t frameId);
VEK_EXPORT CefRefPtr<CefFrame> FindFrame(CefRefPtr<CefBrowser> browser, int64_t frameId);
VEK_EXPORT std::vector<int64_t> FrameIds(CefRefPtr<CefBrowser> browser);
VEK_EXPORT void SetFrameURL(CefRefPtr<CefFrame> frame, const std::string& url);
VEK_EXPORT void SetLoading(CefRefPtr<CefBrowser> browser, bool loading);
VEK_EXPORT void SetFocusedFrame(CefRefPtr<CefBrowser> browser, int64_t frameId);
// The browser has closed: it drops its frames and every request it gets from now on is ignored.
VEK_EXPORT void MarkClosed(CefRefPtr<CefBrowser> browser);

// A new script context for the current document of a frame; the frame keeps it as its context.
// The previous context of the frame, if any, becomes invalid.
VEK_EXPORT CefRefPtr<CefV8Context> NewContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
// The frame's document is gone: its context becomes invalid and the frame forgets it.
VEK_EXPORT void ReleaseContext(CefRefPtr<CefFrame> frame);

// ---- shared by engines ---------------------------------------------------------------------------
// The page side's render-process handler, or none.
VEK_EXPORT CefRefPtr<CefRenderProcessHandler> PageSideHandler();
// False (logged) when a windowed browser's parent is given but is not a window.
VEK_EXPORT bool ParentUsable(const CefWindowInfo& window);
// Delivers a (copied) process message: to the client for PID_BROWSER, else to the page side.
VEK_EXPORT void DeliverProcessMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client, CefProcessId target,
                                      CefRefPtr<CefProcessMessage> message);
// A document as DOM visitors see it.
VEK_EXPORT CefRefPtr<CefDOMDocument> MakeDocument(const std::string& title, const std::string& baseUrl);

// Result of a page calling a function of its global object.
struct PageCall {
  enum Outcome { kRan, kRefused, kNotAFunction, kNoContext } outcome = kNoContext;
  bool handled = false;             // the handler reported the call handled
  CefRefPtr<CefV8Value> retval;     // undefined when the handler set none
  std::string exception;            // what the handler threw, if anything
};
// A page's script calls the global function `name` with arguments. The call runs inside the
// context (CefV8Context::GetCurrentContext gives it) on the calling thread. A function backed
// by a native handler is called only when the frame's page comes from a bridge origin; from
// any other page the call is dropped and logged.
VEK_EXPORT PageCall CallFromPage(CefRefPtr<CefV8Context> context, const std::string& name,
                                 const CefV8ValueList& arguments);

}  // namespace cef

#pragma once
// The browser layer's application objects of the client, one per process type ("type" switch of
// the command line: none is the browser process, "renderer" a renderer, anything else another
// sub-process), and the cookie reader the frames use.
#include <atomic>
#include <map>
#include <set>
#include <string>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_cookie.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"

// The application object of a sub-process that is neither the browser nor a renderer: it
// answers none of the application callbacks.
class ClientApp : public CefApp {
 public:
  ClientApp() = default;
  // Which object a process of that type (GetCefProcessType: 0 browser, 1 renderer, 3 other) gets.
  static CefRefPtr<CefApp> ForProcessType(int processType);

 protected:
  std::set<std::string> values_;

 private:
  IMPLEMENT_REFCOUNTING(ClientApp);
};

// The browser process: switches off the proxy, the GPU and every renderer but one.
class ClientAppBrowser : public ClientApp, public CefBrowserProcessHandler {
 public:
  void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }

 private:
  std::set<std::string> browserValues_;
  IMPLEMENT_REFCOUNTING(ClientAppBrowser);
};

// The page side: binds the page bridge's functions on every new script context and answers the
// browser side's "get_dom".
class ClientAppRender : public ClientApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  std::set<std::string> renderValues_;
  IMPLEMENT_REFCOUNTING(ClientAppRender);
};

// Reads the browser's cookies: each visited cookie's value under its name (a later cookie of the
// same name overwrites), deleting none and going on to the end; complete once the last cookie of
// a visit (index total - 1) was seen. The set-cookie completion does nothing.
class CCefCookieHandler : public CefCookieVisitor, public CefSetCookieCallback {
 public:
  bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) override;
  void OnComplete(bool success) override;
  bool IsComplete() const { return complete_.load(); }
  std::map<CString, CString> Cookies() const;

 private:
  mutable vek::Mutex lock_;
  std::map<CString, CString> cookies_ GUARDED_BY(lock_);
  std::atomic<bool> complete_{false};
  IMPLEMENT_REFCOUNTING(CCefCookieHandler);
};

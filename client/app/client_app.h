#pragma once
// The browser layer's application objects of the client, one per process type ("type" switch of
// the command line: none is the browser process, "renderer" a renderer, anything else another
// sub-process), and the cookie reader the frames use.
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_cookie.h"

// The application object of a sub-process that is neither the browser nor a renderer: it
// answers none of the application callbacks.
class ClientApp : public CefApp {
 public:
  ClientApp() = default;
  // Which object a process of that type gets.
  static CefRefPtr<CefApp> ForProcessType(const std::string& processType, bool typeGiven);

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

// The page side: its context and message callbacks are where the page bridge binds its window
// functions; until it does, they leave the pages as they are.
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

// Reads the browser's cookies: each visited cookie's value under its name; complete once the
// last cookie of the visit was seen. The set-cookie completion does nothing.
class CCefCookieHandler : public CefCookieVisitor, public CefSetCookieCallback {
 public:
  bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) override;
  void OnComplete(bool success) override;
  bool IsComplete() const { return complete_.load(); }
  std::map<std::string, std::string> Cookies() const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::string> cookies_;
  std::atomic<bool> complete_{false};
  IMPLEMENT_REFCOUNTING(CCefCookieHandler);
};

#include "client/app/client_app.h"

#include "client/ui/bridge_render.h"

CefRefPtr<CefApp> ClientApp::ForProcessType(int processType) {
  if (processType == 0) return new ClientAppBrowser;
  if (processType == 1) return new ClientAppRender;
  return new ClientApp;
}

void ClientAppBrowser::OnBeforeCommandLineProcessing(const CefString&, CefRefPtr<CefCommandLine> commandLine) {
  if (!commandLine) return;
  commandLine->AppendSwitch("no-proxy-server");
  commandLine->AppendSwitch("--disable-gpu");
  commandLine->AppendSwitchWithValue("--renderer-process-limit", "1");
}

void ClientAppRender::OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context) {
  BindBridgeFunctions(context);
}

bool ClientAppRender::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                               CefRefPtr<CefProcessMessage> message) {
  return HandleBrowserMessage(browser, message);
}

bool CCefCookieHandler::Visit(const CefCookie& cookie, int count, int total, bool&) {
  {
    vek::MutexLock guard(lock_);
    cookies_[CString(cookie.name.ToString())] = CString(cookie.value.ToString());
  }
  // count is the 0-based index of the cookie in the visit: the last one is total - 1.
  if (total > 0 && count == total - 1) complete_.store(true);
  return true;
}

void CCefCookieHandler::OnComplete(bool) {}

std::map<CString, CString> CCefCookieHandler::Cookies() const {
  vek::MutexLock guard(lock_);
  return cookies_;
}

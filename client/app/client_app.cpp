#include "client/app/client_app.h"

CefRefPtr<CefApp> ClientApp::ForProcessType(const std::string& processType, bool typeGiven) {
  if (!typeGiven) return new ClientAppBrowser;
  if (processType == "renderer") return new ClientAppRender;
  return new ClientApp;
}

void ClientAppBrowser::OnBeforeCommandLineProcessing(const CefString&, CefRefPtr<CefCommandLine> commandLine) {
  if (!commandLine) return;
  commandLine->AppendSwitch("no-proxy-server");
  commandLine->AppendSwitch("--disable-gpu");
  commandLine->AppendSwitchWithValue("--renderer-process-limit", "1");
}

void ClientAppRender::OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>) {}

bool ClientAppRender::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId, CefRefPtr<CefProcessMessage>) {
  return false;
}

bool CCefCookieHandler::Visit(const CefCookie& cookie, int count, int total, bool&) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    cookies_[cookie.name.ToString()] = cookie.value.ToString();
  }
  // count is the 0-based index of the cookie in the visit.
  if (count + 1 >= total) complete_.store(true);
  return true;
}

void CCefCookieHandler::OnComplete(bool) {}

std::map<std::string, std::string> CCefCookieHandler::Cookies() const {
  std::lock_guard<std::mutex> guard(lock_);
  return cookies_;
}

#pragma once
// The transport of the service requests: the service's addresses, the post with its switches,
// retries and the login-expired latch, and the UI-thread rule.
#include <cjson/cJSON.h>

#include <atomic>
#include <functional>

#include "platform/mfc/cstring.h"

// Login expired (sent to the main window, lParam the code).
inline constexpr unsigned int WM_LOGIN_EXPIRED = 1292;

class CSrvInterface {
 public:
  // The service base address: "servername" of "config\apprt.cfg" under the program folder, or
  // the built-in address.
  static CString GetServerName();
  // The object-store configuration address ("configname", or the built-in one) + suffix.
  static CString GetOSSName(const CString& suffix = "");

  // The cached base address of the signed requests (filled on first use).
  static CString CachedServerName();
  static void SetCachedServerName(const CString& name);
  // Runs fn on the cached base address under its lock (fill and rewrite in one step).
  static CString UpdateCachedServerName(const std::function<void(CString&)>& fn);

  // Posts the request document (compact JSON) to the URL; the reply text without its first and
  // last character, "" on every failure.
  static CString PostToServer(const CString& url, cJSON* document);
  // On the UI thread while the UI runs: the post runs on the pool behind the loading window.
  // Elsewhere: PostToServer.
  CString Request(const CString& url, cJSON* document);

  // Process-wide switches of the transport.
  static std::atomic<bool> shuttingDown;         // latched by a 20004 reply or the shutdown
  static std::atomic<bool> uiStarted;            // the start-up or login window was opened
  static std::atomic<bool> startupWndCreated;    // the login-expired check runs only when set
  static std::atomic<bool> accountClosed;        // a 20004 reply is then passed through
  static void SetPostToServerFlag(const CString& value);  // config.ini [Debug] "PostToServer_Flag"
  static CString PostToServerFlag();

 private:
  CString url_;
  cJSON* document_ = nullptr;
};

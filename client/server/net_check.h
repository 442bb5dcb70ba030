#pragma once
// Network checks and the service-side host resolution.
#include <functional>
#include <vector>

#include "platform/mfc/cstring.h"

class CNetCheck {
 public:
  // The text between the first "//" and the next "/" after it; "" when either is missing.
  static CString GetHostFromUrl(const CString& url);
  // False only when both network tests fail.
  static bool IsNetworkAvailable();
  // IsNetworkAvailable; when false the warning toast "无网络连接，请检查后重试" is shown over the
  // window factory's active owner window.
  static bool CheckNetworkWithTip();
  // The two tests: 2 (a network interface other than loopback is up) or -1 ("offline" logged).
  static int IsConnected();
  static int IsNetworkAlive();
  // "system/hostname" with "sn" = "test" and "hostname" = host: the texts of the body's "ip"
  // array, or an empty list.
  static std::vector<CString> ResolveHostByService(const CString& host);

  // Replaces both network tests (tests); empty restores the system's.
  static void SetNetworkTestForTest(std::function<bool()> test);
};

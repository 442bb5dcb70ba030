#pragma once
// Network checks, the content-network probe, the machine's address and the service-side host
// resolution.
#include <atomic>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/network_test.h"
#include "client/core/run_service_hosts.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"

// Posted to the network listener window when a system network test finds no network.
// The network listener's window class.
inline constexpr const char* kNetworkListenerClass = "UIWndNetworkListener";

class CNetCheck {
 public:
  // The text between the first "//" and the next "/" after it; "" when either is missing.
  static CString GetHostFromUrl(const CString& url);
  // The checks ask the run's network test handed (JobServices::Requests::network), or the
  // system's when it is null or holds none.
  // False only when both network tests fail.
  static bool IsNetworkAvailable(const NetworkTest* test);
  // IsNetworkAvailable; when false the openers' warning toast "无网络连接，请检查后重试" is shown
  // over their active owner window.
  static bool CheckNetworkWithTip(const WindowOpeners& openers, const NetworkTest* test);
  // The two tests: 2 (the test finds a network; the system's: a network interface other than
  // loopback is up) or -1 ("offline" logged and the network listener told).
  static int IsConnected(const NetworkTest* test);
  static int IsNetworkAlive(const NetworkTest* test);
  // "system/hostname" with "sn" = "test" and "hostname" = host, through the request services
  // handed: the texts of the body's "ip" array, or an empty list.
  static std::vector<CString> ResolveHostByService(const JobServices::Requests& requests, const CString& host);

  // Whether the content network answers: a GET of its root (the run's hosts' cdnBaseUrl, or an
  // installation's own "cdnname" in its place), up to three attempts 1000 ms apart (on the platform
  // clock); any HTTP answer counts.
  static bool ProbeCdn(const ServiceHosts& hosts);

  // The machine's IPv4 address (its host name looked up) as dotted text; "" when not found.
  static CString GetLocalIp();
  // GetLocalIp of the first call, kept for the process.
  static CString LocalIpText();

  // The network listener's lost flag: set with message 1160 when a test finds no network while
  // the listener window is shown.
  static std::atomic<bool> listenerNetworkLost;
};

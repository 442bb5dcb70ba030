/*
 * Tells callers whether the machine is online, whether the content network answers, and which
 * addresses belong to the machine or to a service host. The connectivity checks end in RunTest,
 * which turns a yes or no into 2 or -1. A -1 also has side effects: it logs a warning, sets
 * listenerNetworkLost and posts a message to a visible listener window. That flag and the address
 * kept by LocalIpText are the state that outlives a call.
 */
#include "client/server/net_check.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <unistd.h>

#include <cjson/cJSON.h>

#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "client/server/srv_interface.h"
#include "platform/http/http_client.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"

std::atomic<bool> CNetCheck::listenerNetworkLost{false};

namespace {

// Tells a shown network listener that the network is gone.
void NotifyNetworkListener() {
  HWND listener = ::FindWindow(kNetworkListenerClass, nullptr);
  // With no visible listener the flag stays as it was, so a listener shown later learns nothing of
  // this failure.
  if (listener == nullptr || !::IsWindowVisible(listener)) return;
  // Set before the message is posted, so the window finds the flag set when it handles the
  // message.
  CNetCheck::listenerNetworkLost.store(true);
  ::PostMessage(listener, WM_NETWORK_LOST, 0, 0);
}

bool HasNetworkInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr) continue;
    // Running is asked for besides up, because an enabled interface may have no link. A local
    // network without internet access still counts as connected.
    if ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK)) up = true;
  }
  freeifaddrs(list);
  return up;
}

int RunTest(const NetworkTest* test) {
  const bool up = test != nullptr && test->Holds() ? test->Up() : HasNetworkInterface();
  if (up) return 2;
  VEK_LOG(LOG_WARNING, "offline");
  NotifyNetworkListener();
  return -1;
}

}  // namespace

CString CNetCheck::GetHostFromUrl(const CString& url) {
  int start = url.Find("//");
  if (start < 0) return "";
  start += 2;
  int end = url.Find('/', start);
  if (end < 0) return "";
  return url.Mid(start, end - start);
}

int CNetCheck::IsConnected(const NetworkTest* test) { return RunTest(test); }
int CNetCheck::IsNetworkAlive(const NetworkTest* test) { return RunTest(test); }

bool CNetCheck::IsNetworkAvailable(const NetworkTest* test) {
  if (IsNetworkAlive(test) != -1) return true;
  return IsConnected(test) != -1;
}

bool CNetCheck::CheckNetworkWithTip(const WindowOpeners& openers, const NetworkTest* test) {
  bool available = IsNetworkAvailable(test);
  if (!available) {
    openers.ShowWarning(openers.GetActiveOwnerWindow(), 0, "无网络连接，请检查后重试", 2000, 370, 100);
  }
  return available;
}

std::vector<CString> CNetCheck::ResolveHostByService(const JobServices::Requests& requests, const CString& host) {
  std::vector<CString> params;
  // The byte 1 parts name and value. A hex escape takes in every hex digit after it, so a literal
  // value starting with 0-9 or a-f would need a split string.
  params.push_back("sn\x01test");
  params.push_back("hostname\x01" + host);
  CString body, msg;
  int code = -1;
  std::vector<CString> result;
  if (!requests.Send("system/hostname", params, body, code, msg) || code != 0) return result;
  cJSON* json = cJSON_Parse(body.GetString());
  if (json == nullptr) return result;
  const cJSON* ips = cJSON_GetObjectItemCaseSensitive(json, "ip");
  if (cJSON_IsArray(ips)) {
    const cJSON* ip = nullptr;
    cJSON_ArrayForEach(ip, ips) {
      if (cJSON_IsString(ip) && ip->valuestring != nullptr) result.push_back(ip->valuestring);
    }
  }
  cJSON_Delete(json);
  return result;
}

namespace {

// The content network's root the probe asks, ending in "/" (unless empty).
CString CdnBaseUrl(const ServiceHosts& hosts) {
  CString url = hosts.cdnBaseUrl;
  // An installation's own content network (its address file) is probed in the built-in one's place.
  url = CSrvInterface::ConfiguredHost("cdnname", url);
  // The empty test must come first, as the index would otherwise be -1.
  if (!url.IsEmpty() && url[url.GetLength() - 1] != '/') url += "/";
  return url;
}

}  // namespace

bool CNetCheck::ProbeCdn(const ServiceHosts& hosts) {
  HttpClient http;
  if (!http.Ready()) return false;
  const CString url = CdnBaseUrl(hosts);
  HttpRequest request;
  request.url = url.str();
  request.discardBody = true;  // the answer is what counts, not its body
  // A probe that hangs would keep its caller's hint away for good: each attempt is bounded.
  request.timeoutMs = 30000;
  bool answered = false;
  // The pause follows a third failure too, so three timeouts hold the caller for about 93 seconds.
  for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
    HttpResponse response = http.Send(request);
    answered = response.ok();
    if (!answered) ::Sleep(1000);
  }
  return answered;
}

CString CNetCheck::GetLocalIp() {
  char name[256] = {0};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &result) != 0 || result == nullptr) return "";
  char text[INET_ADDRSTRLEN] = {0};
  // The cast holds because the hints ask for IPv4 only; the first address found is taken.
  const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
  const char* ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
  ::freeaddrinfo(result);
  return ok != nullptr ? CString(text) : CString();
}

CString CNetCheck::LocalIpText() {
  // A failed first lookup is kept as well: "" is then returned until the process ends.
  static const CString ip = GetLocalIp();
  return ip;
}

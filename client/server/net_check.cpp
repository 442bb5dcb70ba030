#include "client/server/net_check.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <cjson/cJSON.h>

#include <mutex>

#include "client/core/common_util.h"
#include "client/core/frame_util.h"
#include "client/core/log.h"

namespace {

std::mutex g_testLock;
std::function<bool()> g_networkTest;

bool HasNetworkInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr) continue;
    if ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK)) up = true;
  }
  freeifaddrs(list);
  return up;
}

int RunTest() {
  std::function<bool()> test;
  {
    std::lock_guard<std::mutex> lock(g_testLock);
    test = g_networkTest;
  }
  bool up = test ? test() : HasNetworkInterface();
  if (up) return 2;
  VEK_LOG(LOG_WARNING, "offline");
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

int CNetCheck::IsConnected() { return RunTest(); }
int CNetCheck::IsNetworkAlive() { return RunTest(); }

bool CNetCheck::IsNetworkAvailable() {
  if (IsNetworkAlive() != -1) return true;
  return IsConnected() != -1;
}

bool CNetCheck::CheckNetworkWithTip() {
  bool available = IsNetworkAvailable();
  if (!available) {
    FrameUtil::ShowWarning(FrameUtil::GetActiveOwnerWindow(), 0, "无网络连接，请检查后重试", 2000, 370, 100);
  }
  return available;
}

void CNetCheck::SetNetworkTestForTest(std::function<bool()> test) {
  std::lock_guard<std::mutex> lock(g_testLock);
  g_networkTest = std::move(test);
}

std::vector<CString> CNetCheck::ResolveHostByService(const CString& host) {
  std::vector<CString> params;
  params.push_back("sn\x01test");
  params.push_back("hostname\x01" + host);
  CString body, msg;
  int code = -1;
  std::vector<CString> result;
  if (!CCommonUtil::SendRequest("system/hostname", params, body, code, msg) || code != 0) return result;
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

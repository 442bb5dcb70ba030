// RequestCredentials: the request's partner id and key, the test port of the test hosts and one-off
// request serials.
#include "client/core/request_credentials.h"

#include "client/core/md5.h"
#include "client/core/service_hosts.h"
#include "client/core/time_util.h"
#include "platform/base/mutex.h"

namespace {

vek::Mutex g_netSettingsLock;
CString g_requestPid GUARDED_BY(g_netSettingsLock) = kDefaultRequestPid;
CString g_requestKey GUARDED_BY(g_netSettingsLock) = kDefaultRequestKey;
CString g_testPort GUARDED_BY(g_netSettingsLock);

}  // namespace

void RequestCredentials::SetRequestCredentials(const CString& pid, const CString& key) {
  vek::MutexLock lock(g_netSettingsLock);
  g_requestPid = pid;
  g_requestKey = key;
}

CString RequestCredentials::GetRequestPid() {
  vek::MutexLock lock(g_netSettingsLock);
  return g_requestPid;
}

CString RequestCredentials::GetRequestKey() {
  vek::MutexLock lock(g_netSettingsLock);
  return g_requestKey;
}

void RequestCredentials::SetTestPort(const CString& port) {
  vek::MutexLock lock(g_netSettingsLock);
  g_testPort = port;
}

CString RequestCredentials::ApplyTestPort(const CString& address, bool testVersion) {
  CString port;
  {
    vek::MutexLock lock(g_netSettingsLock);
    port = g_testPort;
  }
  if (!testVersion || port.IsEmpty()) return address;
  if (address.Find(kServiceTestApiHost) < 0 && address.Find(kServiceTestWebHost) < 0) return address;
  CString result = address;
  result.Replace(kServiceDomain, CString(kServiceDomain) + ":" + port);
  return result;
}

CString RequestCredentials::MakeRequestSerial(const CString& text, const std::string& account) {
  CString source = CString(account) + text + CTimeUtil::Now();
  CString serial(Cmd5Util::MD5(source.GetString(), true, source.GetLength()));
  serial.MakeLower();
  return serial;
}

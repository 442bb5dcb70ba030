// RequestCredentials: the test port of the test hosts and one-off
// request serials.
#include "client/core/request_credentials.h"

#include "client/core/md5.h"
#include "client/core/service_hosts.h"
#include "client/core/time_util.h"
#include "platform/base/mutex.h"

namespace {

vek::Mutex g_netSettingsLock;
CString g_testPort GUARDED_BY(g_netSettingsLock);

}  // namespace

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

// CCommonUtil members of the service traffic that need only the core: the request's partner id
// and key, base64 helpers, the test port and the event-report seam.
#include <algorithm>
#include <string>

#include "client/core/common_util.h"
#include "client/core/service_hosts.h"
#include "client/core/vek_global.h"
#include "platform/crypt/base64.h"
#include "platform/mutex.h"

namespace {

vek::Mutex g_netSettingsLock;
CString g_requestPid GUARDED_BY(g_netSettingsLock) = kDefaultRequestPid;
CString g_requestKey GUARDED_BY(g_netSettingsLock) = kDefaultRequestKey;
CString g_testPort GUARDED_BY(g_netSettingsLock);
CCommonUtil::TrackEventHandler g_trackHandler GUARDED_BY(g_netSettingsLock);

}  // namespace

void CCommonUtil::SetRequestCredentials(const CString& pid, const CString& key) {
  vek::MutexLock lock(g_netSettingsLock);
  g_requestPid = pid;
  g_requestKey = key;
}

CString CCommonUtil::GetRequestPid() {
  vek::MutexLock lock(g_netSettingsLock);
  return g_requestPid;
}

CString CCommonUtil::GetRequestKey() {
  vek::MutexLock lock(g_netSettingsLock);
  return g_requestKey;
}

CString CCommonUtil::Base64EncodeString(const CString& text) {
  return CString(secret::Base64Encode(std::string(text.GetString(), text.GetLength())));
}

unsigned char* CCommonUtil::Base64DecodeString(const CString& text, int& count) {
  std::string out;
  if (!secret::Base64DecodeLenient(std::string(text.GetString(), text.GetLength()), &out)) return nullptr;
  auto* bytes = new unsigned char[out.empty() ? 1 : out.size()];
  std::copy(out.begin(), out.end(), bytes);
  count = static_cast<int>(out.size());
  return bytes;
}

CString CCommonUtil::Base64DecodeToString(const CString& text, int& count) {
  unsigned char* bytes = Base64DecodeString(text, count);
  if (bytes == nullptr) return "";
  CString result(reinterpret_cast<const char*>(bytes), count);
  delete[] bytes;
  return result;
}

void CCommonUtil::SetTestPort(const CString& port) {
  vek::MutexLock lock(g_netSettingsLock);
  g_testPort = port;
}

CString CCommonUtil::ApplyTestPort(const CString& address) {
  CString port;
  {
    vek::MutexLock lock(g_netSettingsLock);
    port = g_testPort;
  }
  if (!VekGlobal::testVersion.load() || port.IsEmpty()) return address;
  if (address.Find(kServiceTestApiHost) < 0 && address.Find(kServiceTestWebHost) < 0) return address;
  CString result = address;
  result.Replace(kServiceDomain, CString(kServiceDomain) + ":" + port);
  return result;
}

void CCommonUtil::TrackEvent(const CString& type, const CString& error, const CString& setId,
                             const CString& linkType, const CString& extra) {
  TrackEventHandler handler;
  {
    vek::MutexLock lock(g_netSettingsLock);
    handler = g_trackHandler;
  }
  if (handler) handler(type, error, setId, linkType, extra);
}

void CCommonUtil::SetTrackEventHandler(TrackEventHandler handler) {
  vek::MutexLock lock(g_netSettingsLock);
  g_trackHandler = std::move(handler);
}

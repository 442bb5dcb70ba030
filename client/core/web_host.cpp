#include "client/core/web_host.h"

#include "client/core/common_util.h"
#include "client/core/service_hosts.h"
#include "client/core/vek_global.h"

CString ServiceWebBase() {
  const bool test = VekGlobal::testVersion.load();
  CString fallback;
  fallback.Format("https://%s", test ? kServiceTestWebHost : (CString("web.") + kServiceDomain).GetString());
  CString base = CCommonUtil::ReadConfigIni("Web", test ? "TestBaseUrl" : "BaseUrl", fallback);
  base.TrimRight("/");
  return base;
}

/*
 * Both functions work out a web address in the same order: a built-in host, replaced by the
 * deployment's own if there is one, then offered to config.ini as the default. Trailing slashes
 * are cut so that a path can be appended.
 */
#include "client/core/web_host.h"

#include "client/core/client_config.h"
#include "client/core/service_hosts.h"

CString ServiceWebBase(const ProgramConfig& config) {
  const bool test = config.testVersion;
  CString fallback;
  // The joined host is a temporary whose pointer stays valid until this whole statement ends.
  fallback.Format("https://%s", test ? kServiceTestWebHost : (CString("web.") + kServiceDomain).GetString());
  // A deployment with its own service has its web site there.
  const CString own = ClientConfig::DeploymentServiceHost(config.serverName);
  if (!own.IsEmpty()) fallback = own;
  CString base = ClientConfig::ReadConfigIni(config.dataFolder, "Web", test ? "TestBaseUrl" : "BaseUrl", fallback);
  base.TrimRight("/");
  return base;
}

CString EssayResultBase(int envType, const ProgramConfig& config) {
  const char* key = nullptr;
  CString fallback;
  if (envType == 1) {
    key = "EssayTestBaseUrl";
    fallback.Format("https://%s", kServiceTestWebHost);
  } else if (envType == 2) {
    key = "EssaySecureBaseUrl";
    fallback.Format("https://web.%s", kServiceDomain);
  } else if (envType == 3) {
    key = "EssayPlainBaseUrl";
    fallback.Format("https://web.%s", kServiceDomain);
  } else {
    return CString();
  }
  const CString own = ClientConfig::DeploymentServiceHost(config.serverName);
  if (!own.IsEmpty()) fallback = own;
  CString base = ClientConfig::ReadConfigIni(config.dataFolder, "Web", key, fallback);
  base.TrimRight("/");
  const std::string text = base.GetString();
  if (text.rfind("https://", 0) != 0 && text.rfind("http://", 0) != 0) return CString();
  return base;
}

#include "client/ui/bridge_origin_guard.h"

#include <algorithm>
#include <cctype>

#include "platform/base/mutex.h"

namespace bridge_guard {
namespace {

vek::Mutex g_lock;
std::vector<std::string> g_origins GUARDED_BY(g_lock);

}  // namespace

std::string OriginOf(const std::string& address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string::npos || scheme == 0) return "";
  const std::size_t hostStart = scheme + 3;
  std::size_t hostEnd = address.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = address.size();
  std::string host = address.substr(hostStart, hostEnd - hostStart);
  // Credentials before the host are not part of the origin.
  if (const std::size_t at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  if (host.empty()) return "";
  std::string origin = address.substr(0, hostStart) + host;
  std::transform(origin.begin(), origin.end(), origin.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return origin;
}

void SetSignInReturnOrigins(const std::vector<std::string>& addresses) {
  std::vector<std::string> origins;
  for (const std::string& address : addresses) {
    std::string origin = OriginOf(address);
    if (!origin.empty()) origins.push_back(std::move(origin));
  }
  vek::MutexLock lock(g_lock);
  g_origins = std::move(origins);
}

bool IsSignInReturnOrigin(const std::string& origin) {
  if (origin.empty()) return false;
  vek::MutexLock lock(g_lock);
  return std::find(g_origins.begin(), g_origins.end(), origin) != g_origins.end();
}

bool Allow(const std::string& function, const std::string& pageAddress, const std::string& windowClass) {
  const bool returnOrigin = IsSignInReturnOrigin(OriginOf(pageAddress));
  if (function == "EduExtLogin") return returnOrigin && windowClass == "CEduExtLoginFrame";
  return !returnOrigin;
}

}  // namespace bridge_guard

#include "client/ui/bridge_origin_guard.h"

#include <algorithm>
#include <cctype>

#include "client/ui/sign_in_return_origins.h"

namespace bridge_guard {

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

bool Allow(const SignInReturnOrigins* origins, const std::string& function, const std::string& pageAddress,
           const std::string& windowClass) {
  const bool returnOrigin = origins != nullptr && origins->Contains(OriginOf(pageAddress));
  if (function == "EduExtLogin") return returnOrigin && windowClass == "CEduExtLoginFrame";
  return !returnOrigin;
}

}  // namespace bridge_guard

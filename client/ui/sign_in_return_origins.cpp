/*
 * Reduces addresses to lower-case origins and keeps a replaceable list of them behind a lock,
 * against which a caller's origin is matched by exact string comparison.
 */
#include "client/ui/sign_in_return_origins.h"

#include <algorithm>
#include <cctype>

namespace bridge_guard {

std::string OriginOf(const std::string& address) {
  const std::size_t scheme = address.find("://");
  // A leading "://" has no scheme and counts as no origin.
  if (scheme == std::string::npos || scheme == 0) return "";
  const std::size_t hostStart = scheme + 3;
  std::size_t hostEnd = address.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = address.size();
  std::string host = address.substr(hostStart, hostEnd - hostStart);
  // Credentials before the host are not part of the origin.
  if (const std::size_t at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  if (host.empty()) return "";
  // The port stays as written, so an explicit default port and an absent one compare as different.
  std::string origin = address.substr(0, hostStart) + host;
  std::transform(origin.begin(), origin.end(), origin.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return origin;
}

}  // namespace bridge_guard

void SignInReturnOrigins::Set(const std::vector<std::string>& addresses) {
  // Built outside the lock, which then covers only the swap of the lists.
  std::vector<std::string> origins;
  for (const std::string& address : addresses) {
    std::string origin = bridge_guard::OriginOf(address);
    if (!origin.empty()) origins.push_back(std::move(origin));
  }
  vek::MutexLock lock(lock_);
  origins_ = std::move(origins);
}

bool SignInReturnOrigins::Contains(const std::string& origin) const {
  if (origin.empty()) return false;
  vek::MutexLock lock(lock_);
  return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

#include "client/ui/sign_in_return_origins.h"

#include <algorithm>

#include "client/ui/bridge_origin_guard.h"

void SignInReturnOrigins::Set(const std::vector<std::string>& addresses) {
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

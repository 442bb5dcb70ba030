/*
 * Splits bridge calls by page origin: a return origin gets "EduExtLogin" alone, in its login
 * window; other pages get everything else.
 */
#include "client/ui/bridge_origin_guard.h"

namespace bridge_guard {

bool Allow(const SignInReturnOrigins* origins, const std::string& function, const std::string& pageAddress,
           const std::string& windowClass) {
  const bool returnOrigin = origins != nullptr && origins->Contains(OriginOf(pageAddress));
  if (function == "EduExtLogin") return returnOrigin && windowClass == "CEduExtLoginFrame";
  return !returnOrigin;
}

}  // namespace bridge_guard

#pragma once
// SignInReturnOrigins: the run's sign-in return origins, the pages that may hand a sign-in back
// to the login window through the bridge (bridge_origin_guard.h). The login window sets them
// beside the sign-in addresses when it opens the web login; the browser controls read them on
// each bridge call. Set and read from any thread under the record's lock. Beside it, the origin of
// an address, by which the record and the guard compare pages.
#include <string>
#include <vector>

#include "platform/base/mutex.h"

namespace bridge_guard {

// The scheme, host and port of an address, lower case ("https://web.example.cn:8443"); "" when
// the address has no "scheme://host".
std::string OriginOf(const std::string& address);

}  // namespace bridge_guard

class SignInReturnOrigins {
 public:
  SignInReturnOrigins() = default;
  SignInReturnOrigins(const SignInReturnOrigins&) = delete;
  SignInReturnOrigins& operator=(const SignInReturnOrigins&) = delete;

  // Replaces the origins (each given as an address or an origin; one without "scheme://host"
  // is dropped).
  void Set(const std::vector<std::string>& addresses);
  // Whether the origin (as bridge_guard::OriginOf gives it) is one of them; "" never is.
  bool Contains(const std::string& origin) const;

 private:
  mutable vek::Mutex lock_;
  std::vector<std::string> origins_ GUARDED_BY(lock_);
};

#pragma once
// Which page may call which bridge function. "EduExtLogin" hands a sign-in to the login window:
// it is accepted only from the browser of the education-platform web login window
// (window class "CEduExtLoginFrame") showing a page of a configured sign-in return origin, and
// those origins reach no other bridge function. The origins are settings beside the sign-in
// addresses (the login window sets them).
#include <string>
#include <vector>

namespace bridge_guard {

// The scheme, host and port of an address, lower case ("https://web.example.cn:8443"); "" when
// the address has no "scheme://host".
std::string OriginOf(const std::string& address);
// Replaces the sign-in return origins (each given as an address or an origin).
void SetSignInReturnOrigins(const std::vector<std::string>& addresses);
bool IsSignInReturnOrigin(const std::string& origin);
// Whether the call of the bridge function from that page, in a window of that class, goes on.
bool Allow(const std::string& function, const std::string& pageAddress, const std::string& windowClass);

}  // namespace bridge_guard

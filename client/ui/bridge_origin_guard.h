#pragma once
// Which page may call which bridge function. "EduExtLogin" hands a sign-in to the login window:
// it is accepted only from the browser of the education-platform web login window
// (window class "CEduExtLoginFrame") showing a page of a configured sign-in return origin, and
// those origins reach no other bridge function. The origins are the run's record
// (SignInReturnOrigins, which the login window sets beside the sign-in addresses) handed to the
// browser controls.
#include <string>

#include "client/ui/sign_in_return_origins.h"

namespace bridge_guard {

// Whether the call of the bridge function from that page, in a window of that class, goes on,
// with the run's sign-in return origins handed (null: there are none).
bool Allow(const SignInReturnOrigins* origins, const std::string& function, const std::string& pageAddress,
           const std::string& windowClass);

}  // namespace bridge_guard

#pragma once
// SignedRequest: the signed service request's free form (signed_request.cpp); the partner id and
// signing key it uses are the core's settings (client/core/request_credentials.h).
#include <vector>

#include "platform/mfc/cstring.h"

namespace SignedRequest {

// The signed service request's free form: the run's requester (SignedRequester,
// client/server/signed_requester.h) over the process-wide copies of the version, the test switch,
// the token and the main window's handle, and the installed window factory's loading window, for
// the callers not handed the request services yet. Parameter items (name 0x01 value [0x01 type])
// become the request's "params"; the reply envelope gives the result (a JSON envelope with "code"
// arrived), the body as compact JSON, the code and the message. With raiseOn91007 a code of 91007
// is thrown as an int after the outputs are set. [server]
bool SendRequest(const CString& route, std::vector<CString> params, CString& body, int& code,
                 CString& msg, bool raiseOn91007 = false);

}  // namespace SignedRequest

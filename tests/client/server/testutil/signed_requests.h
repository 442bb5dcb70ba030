#pragma once
// The request services a test hands the part it builds: the signed request (to the fake service
// the test started) carrying the session given (null: none signed in, the token "").
#include <utility>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/signed_in_session.h"
#include "client/server/signed_request.h"

inline JobServices::Requests SignedRequests(const SignedInSessionRecord* session) {
  JobServices::Requests requests;
  requests.sendRequest = [](const CString& route, std::vector<CString> params, CString& body, int& code,
                            CString& msg) { return SignedRequest::SendRequest(route, std::move(params), body, code, msg); };
  requests.session = session;
  return requests;
}

// Job services whose request services are SignedRequests(session); the other groups not filled.
inline JobServices SignedRequestServices(const SignedInSessionRecord* session) {
  JobServices services;
  services.requests = SignedRequests(session);
  return services;
}

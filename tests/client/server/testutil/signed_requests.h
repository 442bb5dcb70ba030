#pragma once
// Request services whose signed request is the request layer's own (to the fake service a test's
// fixture serves on loopback), for the code under test that is handed request services.
#include <utility>
#include <vector>

#include "client/core/job_services.h"
#include "client/server/signed_request.h"

namespace servertest {

inline JobServices::Requests SignedRequests() {
  JobServices::Requests requests;
  requests.sendRequest = [](const CString& route, std::vector<CString> params, CString& body, int& code, CString& msg) {
    return SignedRequest::SendRequest(route, std::move(params), body, code, msg);
  };
  return requests;
}

}  // namespace servertest

#pragma once
// The request services as the start-up fills them for a test's run: the signed request sent to
// the service the test set (the fake one, or the closed port), carrying the test's own session
// (null: none signed in, the token "").
#include <functional>
#include <utility>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/signed_in_session.h"
#include "client/server/signed_requester.h"

namespace servertest {

// The signed request as the run's requester sends it, over the session and configuration the
// request services carry when it is sent (read through the services given, which outlive it; none
// filled: no token cut, an empty version, no test port).
inline std::function<bool(const CString&, std::vector<CString>, CString&, int&, CString&)> SignedSendOf(
    const JobServices::Requests& requests) {
  return [&requests](const CString& route, std::vector<CString> params, CString& body, int& code, CString& msg) {
    const SignedRequester requester({requests.session, requests.config, WindowOpeners(), requests.network});
    return requester.Send(route, std::move(params), body, code, msg);
  };
}

// The signed request over the session given (and the configuration given, if any), carrying the
// resource rows given (null: none, the builders then read an empty set) and the network test given
// (null: the system's), which the post and the holders' checks ask.
inline void FillSignedRequests(JobServices::Requests& requests, const SignedInSessionRecord* session,
                               const ProgramConfigRecord* config = nullptr, ResourceRows* rows = nullptr,
                               const NetworkTest* network = nullptr) {
  requests.sendRequest = [session, config, network](const CString& route, std::vector<CString> params,
                                                    CString& body, int& code, CString& msg) {
    const SignedRequester requester({session, config, WindowOpeners(), network});
    return requester.Send(route, std::move(params), body, code, msg);
  };
  requests.session = session;
  requests.config = config;
  requests.rows = rows;
  requests.network = network;
}

// With a configuration given, the requests carry it (its version and test switch, and its base
// address, which the test points at its service).
inline JobServices::Requests SignedRequests(const SignedInSessionRecord* session, ResourceRows* rows = nullptr,
                                            const ProgramConfigRecord* config = nullptr,
                                            const NetworkTest* network = nullptr) {
  JobServices::Requests requests;
  FillSignedRequests(requests, session, config, rows, network);
  return requests;
}

// Job services whose request services are SignedRequests(session, none, config); the other groups
// not filled.
inline JobServices SignedJobServices(const SignedInSessionRecord* session, const ProgramConfigRecord* config = nullptr) {
  JobServices services;
  services.requests = SignedRequests(session, nullptr, config);
  return services;
}

}  // namespace servertest

using servertest::SignedJobServices;
using servertest::SignedRequests;

namespace servertest {

// Request services sending through the requester given (which outlives them) and carrying its
// session and configuration and the resource rows given: the run's own form, whose requester cuts
// the session's token out of the logged request.
inline JobServices::Requests RequesterRequests(const SignedRequester& requester, ResourceRows* rows = nullptr) {
  JobServices::Requests requests;
  requests.sendRequest = [&requester](const CString& route, std::vector<CString> params, CString& body, int& code,
                                      CString& msg) {
    return requester.Send(route, std::move(params), body, code, msg);
  };
  requests.session = requester.Inputs().session;
  requests.config = requester.Inputs().config;
  requests.rows = rows;
  return requests;
}

}  // namespace servertest

using servertest::RequesterRequests;

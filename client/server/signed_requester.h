#pragma once
// SignedRequester: the run's signed service request. The run's application context owns the one
// object (AppContext::requester), made by the start-up over the run's signed-in session, program
// configuration and window openers; the job services' request slot (JobServices::Requests::
// sendRequest, so every `requests.Send`) sends through it. Tests make one over records of their
// own. Copies send with the same inputs; the records and the openers' factory outlive them.
#include <vector>

#include "client/core/network_test.h"
#include "client/core/request_credentials.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"

class ProgramConfigRecord;
class SignedInSessionRecord;
struct ProgramConfig;

// What a signed request is made with beside its route and parameters.
struct SignedRequesterInputs {
  // The signed-in session: its token is cut out of the logged request. Not filled: nothing is cut.
  const SignedInSessionRecord* session = nullptr;
  // The program configuration: its version is the request's "global_client_version", its partner
  // id and key sign the request and its test switch adds the test port to a test host. Not filled:
  // an empty version, the shipped partner id and key, no test port.
  const ProgramConfigRecord* config = nullptr;
  // A request made on the UI thread once the UI runs waits in the openers' loading window; an
  // expired login (a 20004 reply once the start-up window exists) is sent to their main window.
  WindowOpeners openers;
  // The run's network test, asked before a request is posted. Not filled: the system's.
  const NetworkTest* network = nullptr;
};

class SignedRequester {
 public:
  SignedRequester() = default;
  explicit SignedRequester(const SignedRequesterInputs& inputs) : inputs_(inputs) {}
  const SignedRequesterInputs& Inputs() const { return inputs_; }

  // Fills a request head: version "1.0", the partner id, the current time, the signing key (the
  // partner id and key of the configuration given).
  static void MakeRequestHead(RequestHead& head, const ProgramConfig& config);

  // The signed service request: parameter items (name 0x01 value [0x01 type]) become the
  // request's "params", followed by "system", "global_client_version" and "sn" where the caller
  // gave none; the reply envelope gives the result (a JSON envelope with "code" arrived), the body
  // as compact JSON, the code and the message. (The request services' Send raises 91007 for the
  // callers that ask, JobServices::Requests::Send.)
  bool Send(const CString& route, std::vector<CString> params, CString& body, int& code, CString& msg) const;

 private:
  SignedRequesterInputs inputs_;
};

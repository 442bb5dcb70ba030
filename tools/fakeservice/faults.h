#pragma once
// Faults the demo service can be told to inject, one route at a time: "route=kind".
//   route  a service route as the client addresses it ("user/login": the path under the service's
//          mount), or a path of the server ("/files/*": a prefix when it ends in '*')
//   kind   "500"        HTTP 500 with a short error text
//          "malformed"  HTTP 200 with a body cut off in the middle (neither JSON nor a package)
//          "hang"       no answer until the server stops (far past any client time-out)
//          "drop"       the reply's length is announced and the connection cut before the body
// A fault replaces whatever serves the route, for every request, until it is cleared.
#include <string>

#include "tools/fakeservice/http_server.h"

namespace fake {

enum class FaultKind { kServerError, kMalformed, kHang, kDrop };

struct Fault {
  std::string pattern;  // the server path (pattern) the fault covers
  FaultKind kind = FaultKind::kServerError;
};

// Parses "route=kind" for a service mounted at `mount`; false with a message naming the problem.
bool ParseFault(const std::string& text, Fault* fault, std::string* error, const std::string& mount = "/");
// The reply a fault answers with.
Reply FaultReply(FaultKind kind);
// Puts the fault on the server (an override of its path pattern).
void ApplyFault(HttpServer& server, const Fault& fault);
const char* FaultKindName(FaultKind kind);

}  // namespace fake

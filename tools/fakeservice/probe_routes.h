#pragma once
// Probe hosts for the client's network listener: "/probe/answer" answers with a body,
// "/probe/stall" answers only after a long wait, "/probe/fail" answers 503 with an empty body,
// and "/probe/net" follows a script of answers (true: a body, false: an empty 503) set with
// SetProbeScript, the last one repeating.
#include <vector>

#include "tools/fakeservice/http_server.h"

namespace fake {

void AddProbeRoutes(HttpServer& server);
void SetProbeScript(HttpServer& server, const std::vector<bool>& answers);

}  // namespace fake

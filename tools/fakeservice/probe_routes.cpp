#include "tools/fakeservice/probe_routes.h"

namespace fake {

void AddProbeRoutes(HttpServer& server) {
  server.AddRoute("GET", "/probe/answer", [](const Request&) { return Reply::Text(200, "<html>ok</html>"); });
  server.AddRoute("GET", "/probe/fail", [](const Request&) { return Reply::Text(503, ""); });
  server.AddRoute("GET", "/probe/stall", [](const Request&) {
    Reply late = Reply::Text(200, "late");
    late.delayMs = 60000;  // cut short when the server stops
    return late;
  });
  SetProbeScript(server, {true});
}

void SetProbeScript(HttpServer& server, const std::vector<bool>& answers) {
  std::vector<Reply> replies;
  for (bool up : answers) replies.push_back(up ? Reply::Text(200, "<html>ok</html>") : Reply::Text(503, ""));
  server.Script("GET", "/probe/net", std::move(replies));
}

}  // namespace fake

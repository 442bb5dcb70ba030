#include "tools/fakeservice/rank_routes.h"

namespace fake {

void AddRankRoutes(HttpServer& server, const std::string& replyJson, int delayMs) {
  server.AddRoute("GET", "/point-service/homework/rank/list", [replyJson, delayMs](const Request&) {
    Reply reply = Reply::Json(200, replyJson);
    reply.delayMs = delayMs;
    return reply;
  });
}

void AddSubmitRankRoute(HttpServer& server, const std::string& replyJson) {
  server.AddRoute("GET", "/point-service/homework/rank",
                  [replyJson](const Request&) { return Reply::Json(200, replyJson); });
}

void AddPlanExcellentRoute(SignedService& service, const std::string& bodyJson) {
  service.AddRoute("g/es/plan-excellent", [bodyJson](const ServiceCall&) { return ServiceReply::Ok(bodyJson); });
}

}  // namespace fake

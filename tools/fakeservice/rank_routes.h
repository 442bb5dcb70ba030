#pragma once
// The excellent lists of the web service: the homework rank list (a plain GET,
// "/point-service/homework/rank/list?homework_id=..&token=.."), the student's score report (a
// plain GET, "/point-service/homework/rank?homework_id=..&point=..&token=..") and the study
// plan's excellent list (the signed route "g/es/plan-excellent"). Each answers the JSON it is
// given.
#include <string>

#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"

namespace fake {

// Replaces the rank route's reply; delayMs holds the answer back.
void AddRankRoutes(HttpServer& server, const std::string& replyJson, int delayMs = 0);
// Replaces the score report's reply.
void AddSubmitRankRoute(HttpServer& server, const std::string& replyJson);
// The body of the plan's excellent list (inside the service envelope, code 0).
void AddPlanExcellentRoute(SignedService& service, const std::string& bodyJson);

}  // namespace fake

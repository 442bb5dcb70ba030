#pragma once
// Routes of the study pages: the dubbing list (the signed route "m/dub/list") and the
// predicted score (a plain form POST, "/point-service/account/trail").
#include <string>
#include <vector>

#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"

namespace fake {

// "m/dub/list": the body of the page the call's "offset" names (pages[offset]; the last page
// for an offset beyond them; offset absent: page 0), inside the envelope with code 0, after
// delayMs.
void AddDubListRoute(SignedService& service, std::vector<std::string> pageBodies, int delayMs = 0);

// "/point-service/account/trail": answers the reply text with the HTTP status.
void AddPredictScoreRoute(HttpServer& server, const std::string& replyText, int status = 200);

// The fields of a form body ("a=1&b=2"), percent-decoded, in order.
std::vector<std::pair<std::string, std::string>> ParseFormBody(const std::string& body);

}  // namespace fake

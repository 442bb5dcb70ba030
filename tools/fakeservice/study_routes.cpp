/*
 * Registers two canned-answer routes on the fakes' servers and splits form bodies into fields.
 * Each handler holds its own copy of the reply data, so the caller's strings may go away once the
 * route is added. ParseFormBody cuts at "&" and "=" before Decode runs, so an encoded "%26" or
 * "%3D" stays part of its name or value.
 */
#include "tools/fakeservice/study_routes.h"

#include <cstdlib>

namespace fake {

void AddDubListRoute(SignedService& service, std::vector<std::string> pageBodies, int delayMs) {
  service.AddRoute("m/dub/list", [pageBodies, delayMs](const ServiceCall& call) {
    std::size_t page = call.HasParam("offset") ? static_cast<std::size_t>(std::atoi(call.Param("offset").c_str())) : 0;
    if (pageBodies.empty()) return ServiceReply::Ok("{}");
    // A negative offset has become a huge unsigned number by now, so it gets the last page too.
    if (page >= pageBodies.size()) page = pageBodies.size() - 1;
    ServiceReply reply = ServiceReply::Ok(pageBodies[page]);
    reply.delayMs = delayMs;
    return reply;
  });
}

void AddPredictScoreRoute(HttpServer& server, const std::string& replyText, int status) {
  server.AddRoute("POST", "/point-service/account/trail",
                  [replyText, status](const Request&) { return Reply::Json(status, replyText); });
}

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 && Hex(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter "A". A "%" without two hex digits after it is
      // copied as it stands.
      out += static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseFormBody(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string part = body.substr(start, end - start);
    if (!part.empty()) {
      const std::size_t eq = part.find('=');
      // Without "=", eq is npos and substr takes the whole part as the name, with an empty value.
      fields.emplace_back(Decode(part.substr(0, eq)), eq == std::string::npos ? "" : Decode(part.substr(eq + 1)));
    }
    start = end + 1;
  }
  return fields;
}

}  // namespace fake

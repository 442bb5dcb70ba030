/*
 * Registers default handlers for the writing routes on the signed service and a scripted GET
 * "/score" on the HTTP server. Route scripts are handed to the service, while poll bodies are
 * queued here and consumed by the "/score" handler. That handler and the sequence counter share
 * lock_, since tests read and script this state while requests arrive.
 */
#include "tools/fakeservice/write_routes.h"

#include <cjson/cJSON.h>

namespace fake {

const std::vector<std::string>& WriteRoutes::Routes() {
  static const std::vector<std::string> routes = {
      "m/composition/info",      "m/composition/recognize", "m/composition/mark", "m/composition/history",
      "m/composition/save-draft", "m/exam/struct",          "m/exam/get-score-detail", "m/exam/submit",
      "m/exam/sync",             "m/mistake/detail"};
  return routes;
}

WriteRoutes::WriteRoutes(SignedService& service, HttpServer& server)
    : service_(service), server_(server), mistakes_(service) {
  for (const std::string& route : Routes()) {
    if (route == "m/composition/recognize") {
      service_.AddRoute(route, [this](const ServiceCall&) {
        std::lock_guard<std::mutex> g(lock_);
        // Pre-increment under the lock makes the first id "seq-1" and keeps ids distinct across
        // concurrent calls.
        return ServiceReply::Ok(R"({"seq_id":"seq-)" + std::to_string(++seq_) + R"("})");
      });
    } else if (route == "m/composition/history") {
      service_.AddRoute(route, [](const ServiceCall&) { return ServiceReply::Ok(R"({"detail":[]})"); });
    } else {
      service_.AddRoute(route, [](const ServiceCall&) { return ServiceReply::Ok("{}"); });
    }
  }
  server_.AddRoute("GET", "/score", [this](const Request& request) {
    std::lock_guard<std::mutex> g(lock_);
    polled_.push_back(request.Query("seq_id"));
    // A body stays in lastPoll_ once served, so with "A" and "B" queued four polls get A, B, B, B.
    if (!polls_.empty()) {
      lastPoll_ = polls_.front();
      polls_.pop_front();
    }
    return Reply::Json(200, lastPoll_);
  });
}

WriteRoutes::~WriteRoutes() {
  for (const std::string& route : Routes()) {
    // The script goes before the route, so no scripted replies are left behind; the handlers
    // capture this and must not outlive the object.
    service_.Script(route, {});
    service_.RemoveRoute(route);
  }
  server_.RemoveRoute("GET", "/score");
}

void WriteRoutes::Script(const std::string& route, std::vector<ServiceReply> replies) {
  service_.Script(route, std::move(replies));
}

std::string WriteRoutes::PollHost() const { return server_.BaseUrl() + "/"; }

void WriteRoutes::ScriptPolls(std::vector<std::string> bodies) {
  std::lock_guard<std::mutex> g(lock_);
  // Replaces the bodies not yet served but leaves lastPoll_ alone, so an empty list keeps
  // repeating the last body served.
  polls_.assign(bodies.begin(), bodies.end());
}

std::string WriteRoutes::PollReply(int code, const std::string& data, const std::string& msg, double score) {
  cJSON* root = cJSON_CreateObject();
  cJSON_AddNumberToObject(root, "code", code);
  if (!data.empty()) cJSON_AddStringToObject(root, "data", data.c_str());
  if (!msg.empty()) cJSON_AddStringToObject(root, "msg", msg.c_str());
  // Zero is a real score and is written; only a negative one is left out. PollReply(0, "", "", 85)
  // gives {"code":0,"score":85}.
  if (score >= 0) cJSON_AddNumberToObject(root, "score", score);
  char* text = cJSON_PrintUnformatted(root);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  cJSON_Delete(root);
  return out;
}

int WriteRoutes::PollCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<int>(polled_.size());
}

std::vector<std::string> WriteRoutes::PolledSeqIds() const {
  std::lock_guard<std::mutex> g(lock_);
  return polled_;
}

}  // namespace fake

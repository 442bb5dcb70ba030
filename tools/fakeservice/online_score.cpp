#include "tools/fakeservice/online_score.h"

#include <cjson/cJSON.h>

namespace fake {

OnlineScoreService::OnlineScoreService(SignedService& service, HttpServer& pollServer)
    : service_(service), poll_(pollServer) {
  service_.AddRoute("audio/mark", [this](const ServiceCall&) {
    std::lock_guard<std::mutex> g(lock_);
    if (markCode_ != 0) return ServiceReply::Error(markCode_, "mark refused");
    return ServiceReply::Ok(R"({"seq_id":"seq-)" + std::to_string(++seq_) + R"("})");
  });
  poll_.AddRoute("GET", "/point", [this](const Request& request) {
    std::lock_guard<std::mutex> g(lock_);
    polled_.push_back(request.Query("seq_id"));
    if (!polls_.empty()) {
      lastPoll_ = polls_.front();
      polls_.pop_front();
    }
    return Reply::Json(200, lastPoll_);
  });
}

OnlineScoreService::~OnlineScoreService() {
  service_.RemoveRoute("audio/mark");
  poll_.RemoveRoute("GET", "/point");
}

std::string OnlineScoreService::PollHost() const { return poll_.BaseUrl() + "/"; }

void OnlineScoreService::SetMarkCode(int code) {
  std::lock_guard<std::mutex> g(lock_);
  markCode_ = code;
}

void OnlineScoreService::ScriptPolls(std::vector<std::string> bodies) {
  std::lock_guard<std::mutex> g(lock_);
  polls_.assign(bodies.begin(), bodies.end());
}

std::string OnlineScoreService::FinishedReply(int scoreCode, double score, const std::string& xmlUrl) {
  cJSON* data = cJSON_CreateObject();
  cJSON_AddNumberToObject(data, "score_code", scoreCode);
  cJSON_AddStringToObject(data, "score_code_msg", "");
  cJSON_AddNumberToObject(data, "score", score);
  cJSON_AddStringToObject(data, "xml", xmlUrl.c_str());
  char* dataText = cJSON_PrintUnformatted(data);
  cJSON* root = cJSON_CreateObject();
  cJSON_AddNumberToObject(root, "code", 0);
  cJSON_AddStringToObject(root, "data", dataText);
  char* text = cJSON_PrintUnformatted(root);
  std::string out = text;
  cJSON_free(text);
  cJSON_free(dataText);
  cJSON_Delete(root);
  cJSON_Delete(data);
  return out;
}

int OnlineScoreService::PollCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<int>(polled_.size());
}

std::vector<std::string> OnlineScoreService::PolledSeqIds() const {
  std::lock_guard<std::mutex> g(lock_);
  return polled_;
}

}  // namespace fake

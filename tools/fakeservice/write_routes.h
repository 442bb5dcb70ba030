#pragma once
// The service's writing routes (essays and read-write exams) on a SignedService, and the essay
// score poll GET "/score?seq_id=..." on the same server. Every route answers from a script when
// one is set (in order, the last repeats), else its default; the service records every call.
//
//   "m/composition/recognize"  -> {"seq_id":"seq-N"}, a new N per call
//   "m/composition/history"    -> {"detail":[]}
//   "m/composition/info", "m/composition/mark", "m/composition/save-draft", "m/exam/struct",
//   "m/exam/get-score-detail", "m/exam/submit", "m/exam/sync", "m/mistake/detail" -> {}
//   "m/mistake/list", "summary", "check", "update"  -> the wrongbook's routes (Mistakes())
//   GET "/score"               -> the scripted poll bodies (the last repeats); before any script
//                                 {"code":-2} (not marked yet). Polled seq ids are recorded.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/mistake_routes.h"
#include "tools/fakeservice/signed_service.h"

namespace fake {

class WriteRoutes {
 public:
  WriteRoutes(SignedService& service, HttpServer& server);
  ~WriteRoutes();
  WriteRoutes(const WriteRoutes&) = delete;
  WriteRoutes& operator=(const WriteRoutes&) = delete;

  static const std::vector<std::string>& Routes();

  // Replies of one route, used in order (the last repeats); an empty list restores the default.
  void Script(const std::string& route, std::vector<ServiceReply> replies);
  std::vector<ServiceCall> Calls(const std::string& route) const { return service_.Calls(route); }
  int CallCount(const std::string& route) const { return service_.CallCount(route); }
  // The wrongbook the corrections and checks reach.
  MistakeRoutes& Mistakes() { return mistakes_; }

  // The poll host the client is given ("http://127.0.0.1:port/").
  std::string PollHost() const;
  void ScriptPolls(std::vector<std::string> bodies);
  // A poll body: "code", and "data", "msg", "score" when given (data/msg non-empty, score >= 0).
  static std::string PollReply(int code, const std::string& data = "", const std::string& msg = "",
                               double score = -1);
  int PollCount() const;
  std::vector<std::string> PolledSeqIds() const;

 private:
  SignedService& service_;
  HttpServer& server_;
  MistakeRoutes mistakes_;
  mutable std::mutex lock_;
  int seq_ = 0;
  std::deque<std::string> polls_;
  std::string lastPoll_ = R"({"code":-2})";
  std::vector<std::string> polled_;
};

}  // namespace fake

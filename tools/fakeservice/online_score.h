#pragma once
// A fake of the online file-scoring service: the signed "audio/mark" route (answers a new
// seq_id "seq-N", or a scripted service code) and the poll endpoint GET "/point?seq_id=..."
// (answers from a script: the last reply repeats). Records both.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"

namespace fake {

class OnlineScoreService {
 public:
  // Registers "audio/mark" on the service and "/point" on the poll server.
  OnlineScoreService(SignedService& service, HttpServer& pollServer);
  ~OnlineScoreService();
  OnlineScoreService(const OnlineScoreService&) = delete;
  OnlineScoreService& operator=(const OnlineScoreService&) = delete;

  // The poll host the client is given ("http://127.0.0.1:port/").
  std::string PollHost() const;
  // "audio/mark" answers this service code with no body (0 restores the seq_id reply).
  void SetMarkCode(int code);
  // Poll replies in order; the last repeats. Default: {"code":1,"data":""}.
  void ScriptPolls(std::vector<std::string> bodies);
  // A finished poll reply: "code" 0 with "data" holding the result's members.
  static std::string FinishedReply(int scoreCode, double score, const std::string& xmlUrl);

  std::vector<ServiceCall> Marks() const { return service_.Calls("audio/mark"); }
  int PollCount() const;
  std::vector<std::string> PolledSeqIds() const;

 private:
  SignedService& service_;
  HttpServer& poll_;
  mutable std::mutex lock_;
  int markCode_ = 0;
  int seq_ = 0;
  std::deque<std::string> polls_;
  std::string lastPoll_ = R"({"code":1,"data":""})";
  std::vector<std::string> polled_;
};

}  // namespace fake

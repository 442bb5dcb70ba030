#pragma once
// A fake of the online file-scoring service: the signed "audio/mark" route (answers a new
// seq_id "seq-N", or a scripted service code) and the poll endpoint GET "/point?seq_id=..."
// (answers from a script: the last reply repeats). Records both.
//
// Scored mode (UseScorer): "audio/mark" scores for real. It takes the upload its
// "upload_file_id" names from the object store and the word its "material_id" names from the
// word routes, answers the seq_id at once and hands both to the scorer on a thread of its own.
// Polls of that seq_id answer {"code":1} until the scorer returns, then the finished reply with
// its code and score and, in "xml", the address GET "/xml/<seq_id>.xml" of the poll server where
// its result XML is served. A material that is not a word may be one the service was given with its
// text and engine paper (UseMaterials: a dubbing work's sentence): its job carries both. A mark
// whose upload or material is unknown gets service code 10001 and no seq_id. The scorer (an
// engine, say) is installed by the caller, so this library links none.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/object_store.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakeservice/word_routes.h"

namespace fake {

// One scoring job of the scored mode: what the mark named and the uploaded file's bytes.
struct MarkJob {
  std::string seqId;
  std::string uploadFileId;
  int materialId = 0;
  std::string word;
  // A material given with UseMaterials: its text (the sentence) and its engine paper; empty for
  // a word.
  std::string text;
  std::string paper;
  std::string type;       // the mark's "type" (the category, "read_word" for words)
  std::string filename;   // the uploaded file's name (".ogg" when the client encoded it)
  std::string audio;      // the uploaded bytes
};

struct MarkScore {
  int scoreCode = 0;
  double score = 0;
  std::string xml;
};

using MarkScorer = std::function<MarkScore(const MarkJob&)>;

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
  // The scored mode (see above); the store and the word routes must outlive this service.
  void UseScorer(const ObjectStore& store, const WordRoutes& words, MarkScorer scorer);
  // Materials that are not words, by material id: their text and engine paper.
  struct Material {
    std::string text, paper;
  };
  void UseMaterials(std::map<int, Material> materials);
  // A paper's items by entity id ("entity_id" of the mark, which has no material): their text and
  // engine paper (the file route a stream scoring falls back to).
  void UseItems(std::map<std::string, Material> items);
  // The scored mode's jobs in the order they were asked for, with their scores once finished.
  struct ScoredJob {
    MarkJob job;
    bool finished = false;
    MarkScore score;
  };
  std::vector<ScoredJob> ScoredJobs() const;

  std::vector<ServiceCall> Marks() const { return service_.Calls("audio/mark"); }
  int PollCount() const;
  std::vector<std::string> PolledSeqIds() const;

 private:
  ServiceReply Mark(const ServiceCall& call);
  void Score(std::string seqId);

  SignedService& service_;
  HttpServer& poll_;
  mutable std::mutex lock_;
  int markCode_ = 0;
  int seq_ = 0;
  std::deque<std::string> polls_;
  std::string lastPoll_ = R"({"code":1,"data":""})";
  std::vector<std::string> polled_;
  const ObjectStore* store_ = nullptr;
  const WordRoutes* words_ = nullptr;
  std::map<int, Material> materials_;
  std::map<std::string, Material> items_;
  MarkScorer scorer_;
  std::vector<ScoredJob> scored_;
  std::map<std::string, std::size_t> scoredBySeq_;
  std::vector<std::string> xmlPaths_;
  std::vector<std::thread> workers_;
  bool closing_ = false;
};

}  // namespace fake

/*
 * Plays a scoring service in two steps: a mark call returns a sequence id, and the client then
 * polls "/point" with it. With a scorer set, Mark records a job and starts a thread that runs
 * Score, and the poll reports that job's state and the address of its XML. Without one, Mark only
 * hands out ids and the polls are answered from a script. The state is shared by handlers and
 * workers under lock_.
 */
#include "tools/fakeservice/online_score.h"

#include <cjson/cJSON.h>

#include <cstdlib>

namespace fake {

OnlineScoreService::OnlineScoreService(SignedService& service, HttpServer& pollServer)
    : service_(service), poll_(pollServer) {
  service_.AddRoute("audio/mark", [this](const ServiceCall& call) { return Mark(call); });
  poll_.AddRoute("GET", "/point", [this](const Request& request) {
    std::lock_guard<std::mutex> g(lock_);
    const std::string seqId = request.Query("seq_id");
    polled_.push_back(seqId);
    // A recorded job takes precedence over the script, and polling it consumes no scripted body.
    const auto scored = scoredBySeq_.find(seqId);
    if (scored != scoredBySeq_.end()) {
      const ScoredJob& s = scored_[scored->second];
      if (!s.finished) return Reply::Json(200, R"({"code":1,"data":""})");
      return Reply::Json(200, FinishedReply(s.score.scoreCode, s.score.score, PollHost() + "xml/" + seqId + ".xml"));
    }
    if (!polls_.empty()) {
      // Once the script runs out, the body served last is repeated.
      lastPoll_ = polls_.front();
      polls_.pop_front();
    }
    return Reply::Json(200, lastPoll_);
  });
}

OnlineScoreService::~OnlineScoreService() {
  service_.RemoveRoute("audio/mark");
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> g(lock_);
    closing_ = true;  // a mark already past the route's removal starts no job
    workers.swap(workers_);
  }
  // Joined without the lock, since Score needs it to store its result. The poll routes go
  // afterwards, when no job can add another XML path.
  for (std::thread& t : workers) t.join();
  poll_.RemoveRoute("GET", "/point");
  for (const std::string& path : xmlPaths_) poll_.RemoveRoute("GET", path);
}

ServiceReply OnlineScoreService::Mark(const ServiceCall& call) {
  std::lock_guard<std::mutex> g(lock_);
  if (markCode_ != 0) return ServiceReply::Error(markCode_, "mark refused");
  if (!scorer_) return ServiceReply::Ok(R"({"seq_id":"seq-)" + std::to_string(++seq_) + R"("})");
  if (closing_) return ServiceReply::Error(10001, "closing");

  MarkJob job;
  job.uploadFileId = call.Param("upload_file_id");
  job.materialId = std::atoi(call.Param("material_id").c_str());
  job.type = call.Param("type");
  // This takes the store's mutex while lock_ is held, so code holding the store's mutex must not
  // wait for lock_.
  const std::optional<StoredObject> upload = store_->ObjectByUploadId(job.uploadFileId);
  job.word = words_->WordOfMaterial(job.materialId);
  // A word found for the material id wins, then the material of that id, then the item under
  // "entity_id".
  if (const auto material = materials_.find(job.materialId); job.word.empty() && material != materials_.end()) {
    job.text = material->second.text;
    job.paper = material->second.paper;
  } else if (const auto item = items_.find(call.Param("entity_id")); job.word.empty() && item != items_.end()) {
    job.text = item->second.text;
    job.paper = item->second.paper;
  }
  // An entry with an empty paper counts as unknown. Refusing before the increment below means that
  // a failed mark uses up no sequence number.
  if (!upload || (job.word.empty() && job.paper.empty())) return ServiceReply::Error(10001, "unknown upload or material");
  job.filename = upload->filename;
  job.audio = upload->content;
  job.seqId = "seq-" + std::to_string(++seq_);
  // An index and not a pointer, because scored_ may reallocate as jobs are added. The first job
  // gets 0.
  scoredBySeq_[job.seqId] = scored_.size();
  scored_.push_back({job, false, {}});
  const std::string xmlPath = "/xml/" + job.seqId + ".xml";
  xmlPaths_.push_back(xmlPath);
  poll_.AddRoute("GET", xmlPath, [this, seqId = job.seqId](const Request&) {
    std::lock_guard<std::mutex> lock(lock_);
    const ScoredJob& s = scored_[scoredBySeq_.at(seqId)];
    if (!s.finished) return Reply::Text(404, "not scored yet");
    Reply reply = Reply::Text(200, s.score.xml);
    reply.contentType = "text/xml; charset=utf-8";
    return reply;
  });
  // The job is already recorded, and the new thread waits at its first lock until this call
  // returns.
  workers_.emplace_back([this, seqId = job.seqId] { Score(seqId); });
  return ServiceReply::Ok(R"({"seq_id":")" + job.seqId + R"("})");
}

void OnlineScoreService::Score(std::string seqId) {
  MarkJob job;
  MarkScorer scorer;
  {
    std::lock_guard<std::mutex> g(lock_);
    job = scored_[scoredBySeq_.at(seqId)].job;
    scorer = scorer_;
  }
  // Runs unlocked, so polls can report the job as unfinished meanwhile. The job is looked up again
  // afterwards because the vector may have moved.
  const MarkScore score = scorer(job);
  std::lock_guard<std::mutex> g(lock_);
  ScoredJob& s = scored_[scoredBySeq_.at(seqId)];
  s.score = score;
  s.finished = true;
}

// Keeps the addresses of both objects, so they have to outlive the marks that use them. An empty
// scorer returns to scripted polls for new marks.
void OnlineScoreService::UseScorer(const ObjectStore& store, const WordRoutes& words, MarkScorer scorer) {
  std::lock_guard<std::mutex> g(lock_);
  store_ = &store;
  words_ = &words;
  scorer_ = std::move(scorer);
}

// Replaces the whole map; jobs already recorded keep the text and paper copied into them.
void OnlineScoreService::UseMaterials(std::map<int, Material> materials) {
  std::lock_guard<std::mutex> g(lock_);
  materials_ = std::move(materials);
}

void OnlineScoreService::UseItems(std::map<std::string, Material> items) {
  std::lock_guard<std::mutex> g(lock_);
  items_ = std::move(items);
}

std::vector<OnlineScoreService::ScoredJob> OnlineScoreService::ScoredJobs() const {
  std::lock_guard<std::mutex> g(lock_);
  return scored_;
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

// "data" is itself JSON text inside a string, as in {"code":0,"data":"{\"score_code\":0,...}"}, so
// a client parses twice. The printed buffers and both trees are released here, after the result
// has been copied.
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

// Counts repeated polls and unknown ids too.
int OnlineScoreService::PollCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<int>(polled_.size());
}

std::vector<std::string> OnlineScoreService::PolledSeqIds() const {
  std::lock_guard<std::mutex> g(lock_);
  return polled_;
}

}  // namespace fake

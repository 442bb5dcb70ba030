#pragma once
// The service's wrongbook on a SignedService: "m/mistake/list", "m/mistake/summary",
// "m/mistake/check" and "m/mistake/update" over the mistakes and mistaken ids added here. A
// scripted reply (SignedService::Script) answers in place of a route.
//
//   list     the mistakes of the requested "type" (1 listening and speaking: every type but 2
//            and 4; 2 reading-writing: types 2 and 4) and "status", in the order added, page
//            "offset" (a page index) of "limit" mistakes; {"total_count", "base_url", "mistake"}
//   summary  {"to_correct_count": {"audio", "read_write"}, "corrected_count": {...}} counted over
//            the added mistakes
//   check    every id of the JSON arrays "entity_id", "question" and "composition_id" answered in
//            "entity", "question" and "composition" with "is_mistake" 1 when it was marked
//   update   {} (or {"correct_count": n} once a count is set); every call recorded
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tools/fakeservice/signed_service.h"

namespace fake {

struct MistakeEntry {
  int type = 1;      // the mistake's "type"
  int status = 0;    // 0 to correct, 1 corrected
  std::string json;  // the mistake object, compact JSON ("type" and "status" added when missing)
};

// The bodies of a list and of a summary over mistakes (the forms above), for the routes here and
// the demo school's wrongbook.
std::string MistakeListBody(const std::vector<MistakeEntry>& entries, const ServiceCall& call, const std::string& baseUrl);
std::string MistakeSummaryBody(const std::vector<MistakeEntry>& entries);

class MistakeRoutes {
 public:
  explicit MistakeRoutes(SignedService& service);
  ~MistakeRoutes();
  MistakeRoutes(const MistakeRoutes&) = delete;
  MistakeRoutes& operator=(const MistakeRoutes&) = delete;

  static const std::vector<std::string>& Routes();

  void Add(MistakeEntry entry);
  void Clear();
  void SetBaseUrl(std::string url);
  // Ids the check answers as open mistakes.
  void MarkMistaken(const std::string& id);
  // The update's "correct_count"; below 0 (the default) the reply is {}.
  void SetCorrectCount(int count);

 private:
  ServiceReply List(const ServiceCall& call);
  ServiceReply Summary();
  ServiceReply Check(const ServiceCall& call);

  SignedService& service_;
  mutable std::mutex mutex_;
  std::vector<MistakeEntry> entries_;
  std::set<std::string> mistaken_;
  std::string baseUrl_;
  int correctCount_ = -1;
};

}  // namespace fake

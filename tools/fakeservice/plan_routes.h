#pragma once
// The service's study plans on a SignedService:
// - "g/homework/plan-list": with "plan_id" exactly that plan; otherwise the plans of the
//   requested "status" (1 current, 2 history) in the order added, page "offset" (the client sends
//   its page index; absent: page 0) of ten plans. The reply carries "class_id" and "count" (the
//   number of plans of that status, or the count set for it).
// - "g/homework/plan-detail": the plan's homework, as "g/homework/list" sends homework (each in
//   its reply array); an unknown plan gets code 10404.
// - "g/es/plan-complete": "class_account_count" and "count" (the excellent count when
//   "get_excellent_count" is 1, else the completed count) of the plan; an unknown plan gets 0s.
// Replies scripted on the service for a route (SignedService::Script) win over these.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/fakeservice/signed_service.h"

namespace fake {

struct PlanHomework {
  std::string array = "data";  // the reply array it is sent in
  std::string json;            // the homework object, compact JSON
};

struct PlanEntry {
  int status = 1;                       // 1 current, 2 history
  std::string json;                     // the plan object, compact JSON (its "id" names it)
  std::vector<PlanHomework> homework;   // what the detail sends
  int completed = 0;                    // classmates who completed the plan
  int excellent = 0;                    // classmates who did excellently
  int classSize = 0;                    // students in the class
};

class PlanRoutes {
 public:
  static constexpr int kPageSize = 10;

  explicit PlanRoutes(SignedService& service);
  ~PlanRoutes();
  PlanRoutes(const PlanRoutes&) = delete;
  PlanRoutes& operator=(const PlanRoutes&) = delete;

  void Add(PlanEntry entry);
  void Clear();
  void SetClassId(int classId);
  // The "count" of the lists of a status (by default the number of plans added with it).
  void SetCount(int status, int count);

 private:
  ServiceReply List(const ServiceCall& call);
  ServiceReply Detail(const ServiceCall& call);
  ServiceReply Complete(const ServiceCall& call);

  SignedService& service_;
  mutable std::mutex mutex_;
  std::vector<PlanEntry> plans_;
  std::map<int, int> counts_;
  int classId_ = 0;
};

}  // namespace fake

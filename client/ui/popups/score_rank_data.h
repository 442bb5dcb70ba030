#pragma once
// The data of the excellent lists: the homework rank list from the web service and the study
// plans with their excellent lists. The study-plan store is filled by the study centre.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mfc/cstring.h"

// One student of an excellent list.
struct RankEntry {
  std::string name;  // UTF-8
  double score = 0;
  int rank = 0;
  std::string portrait;
  std::string userId;
  std::string accountId;  // empty in an own entry: the current student is not in the list
  double rate = 0;        // score rate, percent
};

// Reads a reply of "point-service/homework/rank/list": the students of its "data" array whose
// rate exceeds threshold − 0.00001; the one whose account id is currentAccount goes into own,
// every other into list. The rate is score x 100 / totalPoint for a homework scored in points
// (totalPoint > 0), else the score itself (a percentage already). False (and nothing filled) for
// a reply that is not such a document.
bool ParseRankReply(const std::string& body, const std::string& currentAccount, float threshold,
                    std::vector<RankEntry>& list, RankEntry& own, float totalPoint = 0);
// Reads the "list" of a "g/es/plan-excellent" reply body: "user_id", "account_id" (numbers,
// written as decimal text) and "name" of each entry. False for a body that is not such a
// document.
bool ParseExcellentReply(const std::string& body, std::vector<RankEntry>& list);

// HomeworkList::GetRankList and HomeworkList::SubmitRank (client/db/homework_list.h) are defined
// here.

struct StudyPlanRecord {
  std::string planId;
  int classId = 0;         // non-zero for a class plan
  bool excellent = false;  // every homework done and the average point reaches the threshold
};

// Interim: the study centre's data handler and study plan (ST1) fill this store, empty until then.
class CStudyPlanHandler {
 public:
  // The plan record kept by the study-plan store, empty when the plan is unknown.
  static std::shared_ptr<StudyPlanRecord> FindPlan(const std::string& planId);
  // The study centre keeps its plans here (tests too); Clear empties the store.
  static void StorePlan(std::shared_ptr<StudyPlanRecord> plan);
  static void ClearPlans();
  // "g/es/plan-excellent": the plan's excellent students; 0 on success, -1 otherwise.
  static int GetExcellentList(const StudyPlanRecord& plan, int classFlag, int pageIndex, int pageSize,
                              std::vector<RankEntry>& list);
};

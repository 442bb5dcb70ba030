#pragma once
// The data of the excellent lists: the homework rank list from the web service. A study plan's
// excellent list comes from the plan handler (client/server/study_plan.h).
#include <string>
#include <vector>

#include "client/core/user_row.h"
#include "client/db/homework_list.h"
#include "platform/mfc/cstring.h"

class ProgramConfigRecord;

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
// HomeworkList::GetRankList and HomeworkList::SubmitRank (client/db/homework_list.h) are defined
// here.

namespace HomeworkList {

// The web address of both is the run's signed requests' base of the configuration given
// (CSrvInterface::RequestBase).
// GET "<web address>/point-service/homework/rank/list?homework_id=..&token=..": the excellent
// students of the homework (over the rank rate of the configuration's client settings; none given:
// the default), with the signed-in account's token (its own entry found by its account name); 0 on
// success, -1 when the request or the reply failed. Defined with the excellent-list
// window (client/popups/score_rank_data.cpp).
int GetRankList(const CString& homeworkId, std::vector<RankEntry>& list, RankEntry& own, const UserRow& account,
                const ProgramConfigRecord* config);
// GET "<web address>/point-service/homework/rank?homework_id=..&point=..&token=..": reports the
// student's score with the signed-in account's token; the own entry takes the reply's rank and the
// account's head picture. The transfer code (0 on success).
int SubmitRank(const CString& homeworkId, RankEntry& own, const UserRow& account, const ProgramConfigRecord* config);

}  // namespace HomeworkList

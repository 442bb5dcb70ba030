#pragma once
// A homework's exchanges with the service: submission ("m/homework/submit") and its stored result
// ("m/homework/info": the score details of an attempt, the answers of a reading-writing homework,
// the time used, essay drafts and scores). The replies also fill the process-wide practice state.
// Ranking is with the excellent-list window (HomeworkList::SubmitRank, GetRankList).
#include <functional>
#include <map>
#include <vector>

#include "client/core/job_services.h"
#include "client/db/homework_list.h"
#include "client/db/read_write_table.h"
#include "client/db/score_detail.h"

struct cJSON;

// One entity's summary of "entity_info" with the sums of its scored entries.
struct HomeworkEntityInfo {
  CString entityForeignId;
  double totalPoint = 0;
  double scoreSum = 0;
  int orderCount = 0;
  int scoredCount = 0;
};
using HomeworkEntityMap = std::map<CString, HomeworkEntityInfo>;

// What an info reply gives, before anything is stored.
struct HomeworkInfoReply {
  struct EssayDraft {
    CString essayId, text, activeChildId;
  };
  struct EssayScore {
    CString essayId, seqId;
    double point = 0, avgPoint = 0;
  };
  std::vector<ScoreDetailEntry> details;  // kind 1
  std::vector<RwResultRow> questions;     // kind 4
  HomeworkEntityMap entities;             // kind 1
  bool useTimeTaken = false;
  int useTime = 0;
  CString seqId;
  std::vector<EssayDraft> drafts;
  std::vector<EssayScore> essayScores;
  bool submitTimeTaken = false;
  CString submitTime;
};

namespace HomeworkInfo {
// Reads an info reply of the kind (1 score details, 4 question results); preferLast takes the
// last completed attempt when it is complete. preOrderOf gives a question's previous order
// (-1 for a top-level one). Elements lacking a required key are skipped.
void ParseReply(const cJSON* body, int kind, bool preferLast,
                const std::function<int(const CString& combId, const CString& quesId, int order)>& preOrderOf,
                HomeworkInfoReply& out);
}  // namespace HomeworkInfo

namespace HomeworkList {

// Each request goes through the request services handed first (their session's token).
// Hands the current attempt in ("m/homework/submit") and writes the reply's points, completion,
// submit time, readings and pass into the row. The service code; 91007 is returned as the code.
int SubmitHomework(const JobServices::Requests& requests, const CString& homeworkId, int useTime,
                   const CString& seqId);
// The homework's stored result ("m/homework/info") into the run's practice state
// (requests.homeworkPractice; not filled: not kept) and the outputs of the kind (1 score details
// with entity sums, 4 question results); preferLast (or the item player's result-shown flag)
// takes the last completed attempt. The service code.
int RequestHomeworkInfo(const JobServices::Requests& requests, const CString& homeworkId,
                        std::vector<ScoreDetailEntry>& details, std::vector<RwResultRow>& questions,
                        std::map<CString, HomeworkEntityInfo>& entities, int& useTime, int kind, bool preferLast);
int GetScoreDetails(const JobServices::Requests& requests, const CString& homeworkId,
                    std::vector<ScoreDetailEntry>& details, std::map<CString, HomeworkEntityInfo>& entities,
                    int& useTime, bool preferLast);
int GetQuestionScores(const JobServices::Requests& requests, const CString& homeworkId,
                      std::vector<RwResultRow>& questions, int& useTime, bool preferLast);
// The question results fetched and written over the homework's cleared answers in one
// transaction: 0, else -1 (also when the request failed).
int ReloadHomeworkInfo(const JobServices::Requests& requests, const CString& homeworkId, int& useTime,
                       bool preferLast);

}  // namespace HomeworkList

#pragma once
// A homework's structure from the service ("m/homework/struct", or "g/homework/struct" for the
// public route) distributed into the reading-writing tables, the essays of the homework, and the
// dubbing and word modules; and the reading-writing answers of a homework, exam or wrong-question
// set sent to "m/exam/sync" with the scores that come back stored.
#include <functional>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/db/read_write_table.h"
#include "platform/mfc/cstring.h"

struct cJSON;

// Where the structure of a dubbing homework ("109", "110": the reply's "dub" object) and of a
// words homework ("127": the whole reply as JSON text) goes. An empty slot logs the hand-over.
// The run's feeds (AppContext::homeworkStructFeeds) are filled at start-up: the word module's
// wordStruct (WordUtil::InstallHomeworkFeed), the dubbing module's dubStruct
// (DubUtil::InstallHomeworkFeed); the structure request is handed them.
struct HomeworkStructFeeds {
  std::function<void(const CString& homeworkId, const std::string& replyJson)> wordStruct;
  std::function<void(const CString& homeworkId, const cJSON* dub)> dubStruct;
};

namespace HomeworkStruct {

// What one structure reply holds, read before anything is stored.
struct Reply {
  struct Essay {
    CString id, name, description, instruction;
    float totalPoint = 0;
    std::vector<std::pair<CString, CString>> children;  // id, description
  };
  std::vector<RwCombRow> combs;
  std::vector<RwQuesRow> questions;
  std::vector<RwInfoRow> infos;  // in reply order; a parent with sub-questions has HasNext 1
  std::vector<Essay> essays;
};

// Reads a structure reply ("combination" with its questions, infos and sub-questions;
// "composition" with its children). Elements that are not objects are skipped.
void ParseReply(const cJSON* body, const CString& homeworkId, Reply& out);

// Asks the service for the homework's structure and stores it: the request first, then one short
// transaction that replaces the reading-writing tables and writes the essays. The service code
// (0 = success); a failed request, a non-zero code or a reply that is not JSON stores nothing.
// The request goes through the request services (their session's token); a dubbing or words
// homework's structure goes to the feeds handed.
int RequestStruct(const JobServices::Requests& requests, const CString& homeworkId, bool publicRoute,
                  const HomeworkStructFeeds& feeds);

// The order sent for an order key: the second number of "a_b", else the number of the key.
int SyncOrderOf(const CString& orderKey);
// Sends the answers (kind 0 homework, 1 exam, 2 wrong-question set) to "m/exam/sync" and stores
// the scores of the reply: the homework's row for kind 0, RW_Struct for kinds 1 and 2. The
// service code; 91007 comes back as the code with nothing stored. Sent through the request services.
int SyncExam(const JobServices::Requests& requests, int kind, const CString& id, const std::vector<RwResultRow>& rows,
             int useTime);

}  // namespace HomeworkStruct

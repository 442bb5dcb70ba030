#pragma once
// WrongbookUtil: the student's wrongbook ("错题本") as the service keeps it. The client has no
// wrongbook table of its own: it lists the mistakes page by page ("m/mistake/list"), counts them
// ("m/mistake/summary"), asks which entities of a paper are not open mistakes
// ("m/mistake/check") and reports a correction ("m/mistake/update"). A listing also writes a
// ResourceDetail row for each listening set it meets (never overwriting one) and, on request,
// the scoring references of the listed entities (FetchPprRes).
//
// Every value goes to the service as a JSON string, numbers included. The requests return -1
// when no reply was read, else the reply's code (0 success); outputs are written only for code
// 0 with a JSON body. They block their thread (a pool worker, a handler's worker) and may be
// called from any thread. Each sends through the request services its caller hands (their
// session's token; not filled: no request is sent, -1); the parent account id is read at the call.
//
// A namespace: wrongbook_util.cpp (client_server) holds the requests and readers declared here;
// FetchPprRes is declared and defined with the scoring requests it calls
// (score_utils_wrongbook.h, library client_score_sync).
#include <functional>
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "client/db/score_detail.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

// One mistake of a listing (every text empty and every number 0 until read).
struct Wrongbook_Detail {
  int type = 0;    // 2 a reading-writing question, 4 a composition, other values listening or speaking
  int status = 0;  // 0 still to correct, 1 corrected
  CString update_time;  // "YYYY-MM-DD hh:mm:ss"
  CString id;           // the mistake id
  std::vector<ScoreDetailEntry> score_details;
  int is_chapter = 0;
  CString set_id;   // listening lists: the set's publish number
  CString real_id;  // listening lists: the entity id the item's page shows
  int open_kind = 0;  // set by the wrongbook tab when the mistake is opened
  int min_unit = 0;   // 2: kept per sub-item, the order texts below are filled
  CString wrong_orders;    // orders of the sub-items scoring below 60, joined by ","
  CString correct_orders;  // the others
  CString question_type;   // UTF-8
  CString entity_type;
  CString zip_url;
  int follow_type = 0;
  int read_type = 0;
};

// One page of a listing.
struct Wrongbook_Group {
  int offset = 0;       // the page index asked for
  int total_count = 0;  // the reply's "total_count"
  std::vector<std::shared_ptr<Wrongbook_Detail>> details;
};

// A listening set met in a listing, as its ResourceDetail row is written.
struct WrongbookSetRow {
  CString setId;
  CString entityType;
  CString zipUrl;
  CString setName;
  CString structJson;  // the whole "struct" object
};

// What one "m/mistake/list" reply holds.
struct WrongbookListReply {
  bool hasTotal = false;
  int totalCount = 0;
  CString baseUrl;
  std::vector<std::shared_ptr<Wrongbook_Detail>> details;
  std::vector<WrongbookSetRow> sets;  // in the order met (one per mistake with a "struct")
  bool malformed = false;  // the listing ended at an element that is not a mistake object
};

namespace WrongbookUtil {

// The code of a listing that ended at a malformed element (the earlier ones are kept).
constexpr int kMalformedList = -2;

// The share of its full marks from which a mistake's correction passes: the line its item's page
// draws green. A reading (a sentence, a passage, a word: a text's words said) passes from 0.8,
// where a misread word no longer pulls it out of the green; an answer in the student's own words
// (the engine's category "topic", whose words the page does not mark) from 0.6.
double CorrectionPassShare(const CString& category);
// True when total of maximum passes (a maximum of 0 never does).
bool CorrectionPasses(const CString& category, double total, double maximum);

// "m/mistake/list": one page (offset = page index) of the mistakes of a type (1 listening and
// speaking, 2 reading-writing) and status (0 to correct, 1 corrected); for later pages the id
// and update time of the first page's first mistake. Fills the group: offset, total count, the
// mistakes appended in reply order. Type 1 listings store a ResourceDetail row for each set not
// stored yet. kMalformedList when a mistake element is not an object (the earlier ones kept).
int GetMistakeList(const JobServices::Requests& requests, CString& message, int type, int status, int random, int limit, int offset,
                   const CString& maxId, const CString& maxUpdateTime, const std::shared_ptr<Wrongbook_Group>& group);
// "m/mistake/summary": the to-correct and corrected counts of listening ("audio") and
// reading-writing ("read_write"); an absent object leaves its two counts as given.
int GetMistakeSummary(const JobServices::Requests& requests, CString& message, int& toCorrectAudio, int& toCorrectReadWrite, int& correctedAudio,
                      int& correctedReadWrite);
// The mistakes still to correct (listening plus reading-writing); 0 when the summary failed.
int GetToCorrectCount(const JobServices::Requests& requests);
// "m/mistake/check" for a listening, speaking or follow-reading set: appends the set's entity
// ids that the service does not keep as open mistakes. -1 without sending when the set has no
// entity in the local database.
int CheckMistake(const JobServices::Requests& requests, CString& message, const CString& setId, std::vector<CString>& notMistaken);
// CheckMistake on the pool for an item window (with a copy of the request services): the list is handed to apply on the window's UI
// thread while the alive token holds and the window exists (a failed check hands an empty list).
void CheckMistakeForWindow(const JobServices::Requests& requests, HWND window, std::weak_ptr<bool> alive, const CString& setId,
                           std::function<void(const std::vector<CString>&)> apply);
// The same for a reading-writing paper (kind 0 own practice, 2 homework: its questions and
// compositions), or with any other kind for a set as CheckMistake.
int CheckReadWriteMistake(const JobServices::Requests& requests, int kind, const CString& paperId, std::vector<CString>& notMistaken);
// "m/mistake/update": a correction was scored and stored (type 1 a recording, 2 a
// reading-writing paper or composition). sync is 1 only for a real mistake id (neither empty
// nor "0"); an empty entity id is not sent. correct_count of the reply into correctCount.
int UpdateMistake(const JobServices::Requests& requests, CString& message, int& correctCount, const CString& setId, const CString& entityId,
                  const CString& homeworkId, int type, const CString& mistakeId, const CString& resourceId,
                  const CString& examId, const CString& compositionId, const CString& combinationId);

// ---- reply readers and texts (no request, no table) ----
// A listing's body; false when it is not a JSON object (nothing read). type 1 reads "struct".
bool ReadMistakeList(const CString& body, int type, WrongbookListReply& out);
// Appends the ids of the elements of the named arrays (in that order) whose "is_mistake" is 0
// or absent; false when the body is not JSON.
bool ReadCheckReply(const CString& body, const std::vector<const char*>& arrays, std::vector<CString>& out);
// The JSON text of [{"id":"<id>"},...].
CString IdArrayJson(const std::vector<CString>& ids);

}  // namespace WrongbookUtil

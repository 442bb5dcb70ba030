#pragma once
// CScoreUtils: the score requests that bring the client's score tables and the service's record
// together. A caller makes a temporary object over the request services it was handed (the run's
// signed request and signed-in session: every request carries the session's token) and calls one
// operation on its own thread. Requests sent with the 91007 flag throw the int 91007 to the caller
// on that code.
//
//   score_utils_sync.cpp  a paper's history rebuilt from the service, score reset, the scoring
//                         resources of entities and materials
//   score_utils_dub.cpp   dub and word-homework score exchanges
//   mark_process_thread.cpp  the mark-log report
#include <functional>
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "client/db/log_tables.h"
#include "client/db/paper_items.h"
#include "client/db/score_detail.h"
#include "client/server/score_records.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class DubData;

class CScoreUtils {
 public:
  // The requests go through requests.Send with requests.Token(); not filled: nothing is sent (as
  // without a reply). The resource id of a request with no homework is the current one of the
  // study context the request services carry (requests.study), where the request asks for it.
  explicit CScoreUtils(const JobServices::Requests& requests) : m_requests(requests) {}

  // "m/set/get-score-detail": appends the set's scored entities ("resource_id": the study
  // context's current one for a set of paper type "6"). 0 when a reply came (whatever its code;
  // entries only for code 0), -8888 without a reply.
  int GetSetScoreDetail(std::vector<ScoreDetailEntry>& entries, const CString& setId);
  // Rebuilds a paper's local scores from the service: a homework's records replace the stored
  // scores, a set's records are merged in; with withResources the items' scoring resources are
  // fetched and stored too. 0, or -1 when the records could not be fetched or the database
  // refused one of them.
  // A "Follow" paper's result files' word scores go through adjustWordScores (the run's job
  // service; empty: as the engine wrote them). The run's score tables in use (the caller's job
  // services' tables) become the homework's for a homework id, else the ordinary ones, and stay so
  // after the call.
  int SyncPaperScores(const CString& setId, const CString& homeworkId, bool homeworkFlag, bool withResources,
                      const std::function<CString(const CString&, const CString&)>& adjustWordScores,
                      const JobServices::Tables& tables);
  // Stores the entries in the history and choice tables of the paper; for a "Follow" paper
  // each entry's result XML is fetched, read for its word list and sub-scores and deleted. 0, or
  // -9999 when the database refused a score row (the others are stored). The rows go to the
  // tables in use handed (homeworkTables: the homework's).
  int SyncHistoryScore(const std::vector<ScoreDetailEntry>& entries, const CString& setId, const CString& homeworkId,
                       const std::function<CString(const CString&, const CString&)>& adjustWordScores,
                       bool homeworkTables);
  // "m/set/reset-score-v2" ("resource_id": the homework's, else the study context's current
  // one): the reply code (-9999 without a reply).
  int ResetScore(const CString& setId, const CString& homeworkId);
  // "g/set/ppr-res": rows in (entity id in the third text, order in the int), rows out (the
  // received ones only). The reply code.
  int GetPprRes(const CString& setId, std::vector<SixFieldRow>& rows);
  // "g/set/material-res": the rows sent stay, the received ones follow. The reply code.
  int GetMaterialRes(std::vector<SixFieldRow>& rows);

  // ---- dubbing and word homework (score_utils_dub.cpp) ----------------------------------------
  // The service's completion and average point of the dub go to dubs (the run's dubbing data).
  // "mark_service" of this and HomeworkScoreSync: 0 with the run's stream engine on
  // (streamEngine, the caller's score services), else 1.
  int ScoreSync(const CString& homeworkId, int stepId, int correct, int useTime,
                const std::vector<DubSentenceRecord>& sentences, const CString& videoFileId, int sequenceId,
                const CString& dubId, DubData& dubs, bool streamEngine);
  int ScoreDetail(const CString& homeworkId, const std::shared_ptr<DubScoreRecord>& score,
                  const std::shared_ptr<DubVideoRecord>& video);
  int HomeworkScoreSync(const CString& homeworkId, int type, int useTime, WordAnswerMap answers,
                        const CString& seqId, bool streamEngine);
  int HomeworkScoreDetail(const CString& homeworkId, std::vector<std::shared_ptr<HomeworkDetailRecord>>& attempts);
  int HomeworkScoreDrop(const CString& homeworkId, const CString& seqId);

  // ---- the mark-log report (mark_process_thread.cpp) ------------------------------------------
  // "m/data/mark-report" of one MarkLog row; message 1148 (LogID, 1) to the main window when it
  // was accepted or when the account has no resource id (then nothing is sent); the main window
  // is the run's, whose handle is given (none told when null). Always 0.
  int MarkReport(const MarkLogRow& row, HWND mainWindow = nullptr);

  // ---- reply readers: a body that is not a JSON object, or members of other kinds, read as
  // empty, 0 or "" ------------------------------------------------------------------------------
  // The "score" array of "m/set/get-score-detail", appended.
  static void ReadScoreDetail(const CString& body, std::vector<ScoreDetailEntry>& entries);
  // The "batch" array of "g/set/ppr-res" (entity rows of setId) or "g/set/material-res", appended.
  static void ReadResourceRows(const CString& body, const CString& setId, bool materials,
                               std::vector<SixFieldRow>& rows);
  // The first "dub_detail" and "dub_video" elements of "m/score/detail"; true when a video came.
  static bool ReadDubDetail(const CString& body, DubScoreRecord* score, DubVideoRecord* video);
  // The "details" array of "g/homework/score-detail", appended.
  static void ReadHomeworkAttempts(const CString& body, std::vector<std::shared_ptr<HomeworkDetailRecord>>& attempts);

 private:
  // The leading parameters of every dub and word request: token, sn, resource_id.
  std::vector<CString> DubParams(const CString& homeworkId) const;

  JobServices::Requests m_requests;
};

// The run's data-report object: made by the start-up's steps, which own it, and deleted by the
// global release (AppContext::dataReport).
class CDataReport {};

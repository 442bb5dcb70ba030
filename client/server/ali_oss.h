#pragma once
// CAliOSS: the score recorder and the object-store upload of a scored answer.
//
// The recorder (ali_oss_record.cpp) saves a result XML in "userdata\xml" of the program folder,
// composes the score detail the service later receives and appends one row to the upload queue
// RecDataForUpload. The upload side (ali_oss_upload.cpp) reserves file ids at the service,
// reports a queued score and posts files to the object store with the policy the service signs.
// One object serves one call (or one cycle of an upload loop); it is a ThreadRequest whose
// Execute does nothing and is never queued. It is made with the request services of its maker
// (a window's, the score services' copy, the upload loops'): the requests go through them with
// their session's token, the score detail carries their configuration's version, the upload
// posts to their configuration's object-store address and a queued row's resource is resolved in
// their study context. Not filled: no request is sent (as without a reply), the version and
// the address are empty and the study context is not asked.
#include <functional>
#include <string>

#include "client/core/choice_row.h"
#include "client/core/job_services.h"
#include "client/core/thread_pool.h"
#include "client/db/practice_item_info.h"
#include "client/db/score_tables.h"
#include "client/db/upload_tables.h"
#include "platform/mfc/cstring.h"

class CHomeworkTime;

// The completion numbers a score sync of a homework row hands to the UI thread.
struct CompleteRateInfo {
  CString setId;
  CString homeworkId;
  double point = 0;
  double totalPoint = 0;
  double avgPoint = 0;
  int complete = 0;
  int completeCount = 0;
  int pass = 0;
};

// The five scores of a score detail.
struct ScoreDetailValues {
  double total = 0;
  double fluency = 0;
  double accuracy = 0;
  double integrity = 0;
  double standard = 0;
};

class CAliOSS : public ThreadRequest {
 public:
  using ProgressFunction = std::function<void(double percent)>;

  explicit CAliOSS(const JobServices::Requests& requests);
  ~CAliOSS() override;
  int Execute() override { return 0; }

  // ---- the recorder (ali_oss_record.cpp) ---------------------------------------------------
  // Each queues a row whose use time, for a homework, is what the run's keeper counts so far.
  // Queues one scored recording of an item window; the insert's result.
  int InsertRecord(CHomeworkTime& keeper, PracticeItemInfo* item, const CString& recordFile, HistoryScoreRow* score,
                   bool missed);
  // Queues one scored recording described by a history row alone (follow reading).
  int InsertRecordEx(CHomeworkTime& keeper, const HistoryScoreRow& score);
  // Queues one corrected choice answer (no files).
  int InsertChooseRecord(CHomeworkTime& keeper, const ChooseScoreRow& choice);

  // The score detail text: unformatted JSON, keys total_score, fluency_score, accuracy_score,
  // integrity_score, standard_score ("%0.2f" strings), category, version (the program's, given),
  // rate_scale (the account's number, given) and, with a session id given, sid.
  static CString ScoreJson(const ScoreDetailValues& scores, const CString& category, const CString* sid,
                           const std::string& version, int rateScale);
  // The choice variant: total_score ("%.2lf"), choose, the three dimensions as "0", category,
  // version, rate_scale.
  static CString ChooseScoreJson(double score, const CString& choose, const CString& category,
                                 const std::string& version, int rateScale);
  // True for a name that stays inside its folder (no separator, not "." or "..", no ".."); the
  // empty name too.
  static bool IsPlainFileName(const CString& name);
  // "%s\userdata\xml\%s" and "%s\userdata\record\%s" of the program folder.
  static CString XmlFolderPath(const CString& name);
  static CString RecordFolderPath(const CString& name);

  // ---- the upload side (ali_oss_upload.cpp) ------------------------------------------------
  // "m/file/pre-upload": the service code (the id set when the reply carries one), -8888 when
  // no reply came.
  int PreUpload(CString& id);
  // Posts one local file to the object store under the policy of the configuration address
  // (with "?pre_id=" and the URL-encoded id when one is given). Any thread.
  bool UploadFile(const CString& filePath, const CString& preId, CString* outResponse, ProgressFunction progress);
  void SetRecord(const UploadQueueRow& row);
  // "m/audio/sync-v2" of the kept row: the service code, -8888 without a reply; 91007 is
  // thrown as an int. "mark_service" is 0 with the run's stream engine on (streamEngine), else 1.
  int SyncAudioScore(bool streamEngine);
  // UI thread: the paper's points and the homework's complete count.
  static void UpdateCompleteRate(const CompleteRateInfo& info);

  const UploadQueueRow& Record() const { return row_; }

  // Reply readers: the "id" of a pre-upload reply (false when absent); the numbers of a sync
  // reply (false when the body is not a JSON object; absent members read 0).
  static bool ReadPreUploadId(const CString& body, CString& id);
  static bool ReadSyncReply(const CString& body, CompleteRateInfo& out);

 private:
  int Insert(const UploadQueueRow& row, CHomeworkTime& keeper);
  // The program's version of the score details ("" without a configuration).
  std::string Version() const { return requests_.config != nullptr ? requests_.config->Get().version : std::string(); }
  // The rate scale of the score details: the active row's of the rows the services carry.
  int RateScale() const;

  JobServices::Requests requests_;

  UploadQueueRow row_;
  CString itemPublishId_;
  CString sectionName_;
  double engineScore_ = 0;
  double score_ = 0;
};

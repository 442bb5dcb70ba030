/*
 * Sends queued answers to the service. A caller reserves a file id with PreUpload, posts the file
 * with UploadFile, and reports the score with SetRecord followed by SyncAudioScore, which reads
 * the kept row. A successful report may update the wrong-answer book at once, and for a homework
 * it posts the new completion numbers to the UI thread. The reply readers are static and work on
 * the body text alone.
 */
#include <cjson/cJSON.h>

#include "client/core/item_text.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/request_param.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/db/homework_list.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/server/ali_oss.h"
#include "client/server/download_file.h"
#include "client/server/upload_policy.h"
#include "client/server/wrongbook_util.h"

namespace {

// cJSON compares these names without regard to case and returns null for a missing member.
const cJSON* Member(const cJSON* object, const char* name) { return cJSON_GetObjectItem(object, name); }

}  // namespace

int CAliOSS::PreUpload(CString& id) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests_.Token());
  CString body, msg;
  int code = -8888;
  // The code starts at -8888 and that value is returned when Send fails, so it stays distinct from
  // the service's own codes. A code of 0 does not promise an id, because the reader's result is
  // not passed on; callers see it from id.
  if (!requests_.Send("m/file/pre-upload", params, body, code, msg)) return -8888;
  if (code == 0) ReadPreUploadId(body, id);
  return code;
}

bool CAliOSS::ReadPreUploadId(const CString& body, CString& id) {
  // cJSON_Parse gives null for a malformed body, which the object test turns into "no id" and
  // cJSON_Delete accepts. The id is copied out before the tree is deleted, since item points into
  // it.
  cJSON* root = cJSON_Parse(body.GetString());
  const cJSON* item = cJSON_IsObject(root) ? Member(root, "id") : nullptr;
  if (item != nullptr) id = jsonvalue::ToString(item);
  cJSON_Delete(root);
  return item != nullptr;
}

bool CAliOSS::ReadSyncReply(const CString& body, CompleteRateInfo& out) {
  cJSON* root = cJSON_Parse(body.GetString());
  // The test comes before the first write, so out is untouched when false is returned.
  if (!cJSON_IsObject(root)) {
    cJSON_Delete(root);
    return false;
  }
  out.point = jsonvalue::ToDouble(Member(root, "point"));
  out.totalPoint = jsonvalue::ToDouble(Member(root, "total_point"));
  out.avgPoint = jsonvalue::ToDouble(Member(root, "avg_point"));
  out.complete = jsonvalue::ToInt(Member(root, "complete"));
  out.completeCount = jsonvalue::ToInt(Member(root, "complete_count"));
  out.pass = jsonvalue::ToInt(Member(root, "pass"));
  cJSON_Delete(root);
  return true;
}

bool CAliOSS::UploadFile(const CString& filePath, const CString& preId, CString* outResponse,
                         ProgressFunction progress) {
  if (filePath.IsEmpty()) {
    VEK_LOG(LOG_WARNING, "UploadFile.FileName is Null");
    return false;
  }
  // The local path is used to read the file; the object store sees only this derived name.
  CString newName = CUploadPolicy::ObjectName(filePath);
  VEK_LOG(LOG_DEBUG, "UploadFile.FileName = %s, NewFileName = %s", filePath.GetString(), newName.GetString());
  const CString ossName = requests_.config != nullptr ? requests_.config->Get().ossName : CString();
  CString configUrl = ossName;
  // The id is appended to the configured address, so id 42 asks for ossName followed by
  // "?pre_id=42". Without an id the address is used as it is.
  if (!preId.IsEmpty()) {
    configUrl.Format("%s?pre_id=%s", ossName.GetString(),
                     CStringUtil::UrlEncode(preId, false).GetString());
  }
  CString response;
  if (!CDownLoadFile::PostByPolicy(configUrl, filePath, newName, response, std::move(progress), requests_.config)) {
    return false;
  }
  // Written only after a successful post; the caller may pass null, and on failure its text stays
  // as it was.
  if (outResponse != nullptr) *outResponse = response;
  return true;
}

void CAliOSS::SetRecord(const UploadQueueRow& row) {
  // IsMissed is the one field not taken from the new row: the value this object held before
  // survives the copy.
  int missed = row_.IsMissed;
  row_ = row;
  row_.IsMissed = missed;
}

int CAliOSS::SyncAudioScore(bool streamEngine) {
  const UploadQueueRow& r = row_;
  ResourceRow resource = ResourceRows::Of(requests_).GetCurrentUserInfo();
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "resource_id", r.Resource_id);
  AddRequestParam(params, "serial_id", r.Serial_id);
  AddRequestParam(params, "upload_file_id", r.Upload_File_Id);
  AddRequestParam(params, "detail_file_id", r.Detail_file_id);
  AddRequestParam(params, "set_id", r.PaperID);
  AddRequestParam(params, "entity_id", r.Entity_Id);
  AddRequestParam(params, "order", r.Entity_OrderId);
  CString score;
  // Six decimals, so 87.5 is sent as "87.500000", unlike the two decimals inside score_detail.
  score.Format("%lf", r.Score);
  AddRequestParam(params, "score", score);
  AddRequestParam(params, "score_detail", CStringUtil::Utf8ToAnsiString(r.ScoreJson.GetString()));
  AddRequestParam(params, "client_time", r.C_Time);
  AddRequestParam(params, "token", requests_.Token());
  AddRequestParam(params, "homework_id", r.HomeworkID);
  AddRequestParam(params, "upload_file_url", r.WavUrl);
  AddRequestParam(params, "detail_file_url", r.XMLUrl);
  AddRequestParam(params, "version", "2");
  if (resource.rate_scale == 1) AddRequestParam(params, "graduation", "0.125");
  AddRequestParam(params, "mistake_id", r.MistakeID);
  AddRequestParam(params, "use_time", r.UseTime);
  if (r.Correct == 1) AddRequestParam(params, "correct", 1);
  AddRequestParam(params, "mark_service", streamEngine ? 0 : 1);
  // The homework is looked up only for answers not marked correct. auto_submit is sent only as 0,
  // and only for first column "9" with OnSentence 1; otherwise the parameter is absent.
  if (IsNonZeroText(r.HomeworkID) && r.Correct == 0) {
    tag_HomeworkItem homework = HomeworkList::GetHomework(r.HomeworkID);
    if (homework.FirstColumnID == "9" && homework.OnSentence == 1) AddRequestParam(params, "auto_submit", 0);
  }
  AddRequestParam(params, "seq_id", r.SeqID);

  CString body, msg;
  int code = -8888;
  if (!requests_.Send("m/audio/sync-v2", params, body, code, msg, true)) return -8888;
  if (code != 0) return code;
  CompleteRateInfo info;
  // The service has already accepted the score here, so an unreadable body still returns 0 and
  // merely skips the local updates.
  if (!ReadSyncReply(body, info)) return code;
  info.setId = r.PaperID;
  info.homeworkId = r.HomeworkID;
  CString type = CResourceDetailTable::getPaperType(r.PaperID);
  tag_HomeworkItem homework;
  HomeworkList::LoadHomework(r.HomeworkID, homework);
  // These kinds update the wrong-answer book after every report, for the single entity. Others
  // wait until the set is finished and pass an empty entity id: type "1" at complete 60 does
  // nothing, at 100 it updates the whole paper, while type "4" at 60 already updates its entity.
  bool perEntity = type == "6" || type == "4" || type == "5" || type == "103" || homework.FirstColumnID == "103";
  if (perEntity || info.complete == 100) {
    CString message;
    int correctCount = 0;
    WrongbookUtil::UpdateMistake(requests_, message, correctCount, r.PaperID, perEntity ? r.Entity_Id : CString(),
                                 r.HomeworkID, 1, r.MistakeID, CResourceUtil::GetResourceValue(r.HomeworkID, requests_),
                                 "", "", "");
  }
  if (IsNonZeroText(r.HomeworkID)) {
    // info is captured by value because the posted function can run after this call has returned
    // and its locals are gone.
    CMessageWindow::Post(nullptr, [info] { UpdateCompleteRate(info); });
  }
  return 0;
}

// Uses nothing but info, so it does not depend on the CAliOSS object that posted it still
// existing.
void CAliOSS::UpdateCompleteRate(const CompleteRateInfo& info) {
  VEK_LOG(LOG_INFO, "[5.1.0]update complate rate");
  CTblOpr::updatePaperPoints(info.setId, info.homeworkId, info.point, info.totalPoint, info.avgPoint, info.complete,
                             true);
  CTblOpr::updateHomeworkCompleteCount(info.homeworkId, info.completeCount, info.pass);
}

/*
 * Exchanges dub and word-homework scores with the service. Each operation starts from the shared
 * leading parameters, adds its own, and sends through one of two helpers: one hands back a parsed
 * JSON object, the other the raw body for a static reader. Score uploads build cJSON trees, print
 * them into request parameters and, on a usable reply, write the service's totals to the local
 * tables and progress objects. The request helpers may throw the int 91007 through these methods,
 * so the trees are printed and freed before sending.
 */
#include <cjson/cJSON.h>

#include <cmath>

#include "client/core/app_paths.h"
#include "client/core/dub_data.h"
#include "client/core/json_value.h"
#include "client/core/message_window.h"
#include "client/core/request_param.h"
#include "client/core/time_util.h"
#include "client/core/word_homework_progress.h"
#include "client/db/dub_video_table.h"
#include "client/db/homework_list.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/score_sync/score_utils.h"

namespace {

// cJSON returns null for a null object or an absent name, so lookups can be chained without a
// check at each step. The name is matched without regard to letter case.
const cJSON* Member(const cJSON* object, const char* name) { return cJSON_GetObjectItem(object, name); }

CString Print(cJSON* value) {
  // Takes ownership: the whole tree is deleted here, so callers pass a root they no longer need,
  // never a node still attached to another tree. A failed print gives an empty text.
  char* text = cJSON_PrintUnformatted(value);
  CString out = text != nullptr ? text : "";
  cJSON_free(text);
  cJSON_Delete(value);
  return out;
}

CString Decimal(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

// A homework id sent as a number: the request layer reads its decimal value.
void AddNumberText(std::vector<CString>& params, const char* name, const CString& value) {
  // The parts are joined by the character 1 as name, value, kind. The kind digit stands in a
  // literal of its own because a hex escape takes in every hex digit that follows it; written
  // together, the 8 would become part of the escape.
  params.push_back(CString(name) + "\x01" + value + "\x01" "8");
}

// The first element of a member that is an array; null otherwise.
const cJSON* FirstOf(const cJSON* object, const char* name) {
  const cJSON* array = Member(object, name);
  // An empty array also gives null, since cJSON has no item at index 0 to return.
  return cJSON_IsArray(array) ? cJSON_GetArrayItem(array, 0) : nullptr;
}

int MarkService(bool streamEngine) { return streamEngine ? 0 : 1; }

// Sends the request with the 91007 flag; the body of a code-0 reply as a JSON object, else null.
cJSON* Send(const JobServices::Requests& requests, const char* route, const std::vector<CString>& params, int& code) {
  CString body, msg;
  // Overwrites whatever the caller had in code, so the 0 that callers start with is not what they
  // get back when there is no reply.
  code = -9999;
  bool replied = requests.Send(route, params, body, code, msg, true);
  if (!replied || code != 0) return nullptr;
  cJSON* root = cJSON_Parse(body.GetString());
  // The caller owns the returned tree and must delete it. A code-0 reply whose body is no JSON
  // object gives null while code stays 0, so a null result alone does not mean that the request
  // was refused.
  if (cJSON_IsObject(root)) return root;
  cJSON_Delete(root);
  return nullptr;
}

// Sends the request with the 91007 flag; the code (-9999 without a reply) and the body.
int SendForBody(const JobServices::Requests& requests, const char* route, const std::vector<CString>& params,
                CString& body) {
  CString msg;
  int code = -9999;
  requests.Send(route, params, body, code, msg, true);
  return code;
}

}  // namespace

std::vector<CString> CScoreUtils::DubParams(const CString& homeworkId) const {
  std::vector<CString> params;
  AddRequestParam(params, "token", m_requests.Token());
  AddRequestParam(params, "sn", "test");
  // The resource id is looked up from the homework id with no study context, which is why the null
  // pointer is passed here.
  AddRequestParam(params, "resource_id", CResourceUtil::GetResourceValue(homeworkId, nullptr, ResourceRows::Of(m_requests)));
  return params;
}

// Uploads the scores of one dub and takes over the totals that the service answers with. The
// return value is the reply code alone: it is 0 even when the body could not be read as an object,
// and then neither the dub result nor the paper points are updated.
int CScoreUtils::ScoreSync(const CString& homeworkId, int stepId, int correct, int useTime,
                           const std::vector<DubSentenceRecord>& sentences, const CString& videoFileId,
                           int sequenceId, const CString& dubId, DubData& dubs, bool streamEngine) {
  cJSON* detail = cJSON_CreateArray();
  for (const DubSentenceRecord& sentence : sentences) {
    // A sentence without a score still gets an element, filled from a default entry, so the list
    // sent has one element per sentence.
    ScoreDetailEntry score = sentence.score ? *sentence.score : ScoreDetailEntry();
    cJSON* item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "dub_id", dubId.GetString());
    cJSON_AddStringToObject(item, "material_id", sentence.material_id.GetString());
    // The fraction is cut off, not rounded: 87.9 is sent as 87.
    cJSON_AddNumberToObject(item, "score", std::trunc(score.real_score));
    cJSON_AddStringToObject(item, "score_detail", "");
    cJSON_AddStringToObject(item, "upload_file_id", "");
    cJSON_AddStringToObject(item, "detail_file_id", "");
    cJSON_AddStringToObject(item, "upload_file_url", score.audio.GetString());
    cJSON_AddStringToObject(item, "detail_file_url", score.detail_file.GetString());
    cJSON_AddItemToArray(detail, item);
  }
  cJSON* video = cJSON_CreateObject();
  // The dub id is the member's name and the video file id its value, so dub "d1" with file "f9"
  // gives {"d1":"f9"}.
  cJSON_AddStringToObject(video, dubId.GetString(), videoFileId.GetString());

  std::vector<CString> params = DubParams(homeworkId);
  AddRequestParam(params, "homework_id", homeworkId);
  AddRequestParam(params, "step_id", Decimal(stepId));
  AddRequestParam(params, "correct", Decimal(correct));
  AddRequestParam(params, "use_time", Decimal(useTime));
  // Print frees the array here and the video object on the next line; neither pointer may be used
  // after that, and a throw from the request leaves no tree behind.
  AddRequestParam(params, "dub_detail", Print(detail));
  AddRequestParam(params, "video_file_id", Print(video));
  AddRequestParam(params, "sequence_id", Decimal(sequenceId));
  AddRequestParam(params, "mark_service", MarkService(streamEngine));
  int code = 0;
  cJSON* root = Send(m_requests, "m/score/sync", params, code);
  if (root != nullptr) {
    int completeRate = jsonvalue::ToInt(Member(root, "complete_rate"));
    double avgPoint = jsonvalue::ToDouble(Member(root, "avg_point"));
    double score = jsonvalue::ToDouble(Member(root, "score"));
    // The three numbers were copied out above, so the tree can go before the results are passed
    // on.
    cJSON_Delete(root);
    dubs.SetDubResult(dubId, completeRate, avgPoint, score);
    CString homework = homeworkId;
    // The paper points are updated by a posted closure rather than in this call. It captures
    // copies of its values because it may run after this method has returned and its reference
    // parameters are gone.
    CMessageWindow::Post(nullptr, [homework, score, avgPoint, completeRate] {
      CTblOpr::updatePaperPoints("", homework, score, 100.0, avgPoint, completeRate, true);
    });
  }
  return code;
}

// Fetches the service's record of a dub into the caller's objects. Either pointer may be null: a
// null score is skipped, while a null video is replaced by a local record so that a served video
// can still be stored. A non-zero code returns before anything is read.
int CScoreUtils::ScoreDetail(const CString& homeworkId, const std::shared_ptr<DubScoreRecord>& score,
                             const std::shared_ptr<DubVideoRecord>& video) {
  std::vector<CString> params = DubParams(homeworkId);
  AddRequestParam(params, "homework_id", homeworkId);
  CString body;
  int code = SendForBody(m_requests, "m/score/detail", params, body);
  if (code != 0) return code;
  DubScoreRecord* scoreOut = score.get();
  DubVideoRecord* videoOut = video.get();
  DubVideoRecord served;
  // True depends on the video alone, so a reply with only a score fills the score record and
  // stores no video row.
  if (ReadDubDetail(body, scoreOut, videoOut != nullptr ? videoOut : &served)) {
    const DubVideoRecord& v = videoOut != nullptr ? *videoOut : served;
    // The served video is stored only beside an uploaded first video of the homework.
    if (DubVideoTbl::IsVideoUploaded(homeworkId, "")) {
      DubVideoTbl::Insert(homeworkId, v.dub_id, v.video_file_id, v.file_title, 1, v.update_time);
    }
  }
  return code;
}

bool CScoreUtils::ReadDubDetail(const CString& body, DubScoreRecord* score, DubVideoRecord* video) {
  cJSON* root = cJSON_Parse(body.GetString());
  // A body that does not parse gives a null root, which fails the object test here and again for
  // the video; both records then keep their earlier contents. The two parts are read
  // independently, so one may be filled without the other.
  const cJSON* dub = cJSON_IsObject(root) ? FirstOf(root, "dub_detail") : nullptr;
  if (cJSON_IsObject(dub) && score != nullptr) {
    score->dub_id = jsonvalue::ToString(Member(dub, "dub_id"));
    score->score = jsonvalue::ToInt(Member(dub, "score"));
    score->real_score = jsonvalue::ToDouble(Member(dub, "real_score"));
    score->score_id = jsonvalue::ToString(Member(dub, "score_id"));
    // Set after the fields, and only when a score element came; this is how a caller can tell a
    // served score from an untouched record.
    score->loaded = true;
  }
  const cJSON* served = cJSON_IsObject(root) ? FirstOf(root, "dub_video") : nullptr;
  bool videoRead = cJSON_IsObject(served) && video != nullptr;
  if (videoRead) {
    video->dub_id = jsonvalue::ToString(Member(served, "dub_id"));
    video->video_size = jsonvalue::ToInt(Member(served, "video_size"));
    video->video_url = jsonvalue::ToString(Member(served, "video_url"));
    video->video_file_id = jsonvalue::ToString(Member(served, "video_file_id"));
    video->update_time = jsonvalue::ToString(Member(served, "update_time"));
    // Derived from the URL read above, so it has to come after that assignment.
    video->file_title = AppPaths::GetFileTitleFromUrl(video->video_url);
  }
  cJSON_Delete(root);
  return videoRead;
}

// Uploads the word answers marked for sending and, once the service calls the homework complete,
// stores the result locally. With no usable reply it returns the code and leaves local data alone;
// a partly complete homework also returns the code without local changes.
int CScoreUtils::HomeworkScoreSync(const CString& homeworkId, int type, int useTime, WordAnswerMap answers,
                                   const CString& seqId, bool streamEngine) {
  cJSON* detail = cJSON_CreateArray();
  for (const auto& [questionId, answer] : answers) {
    // Unset answers and those not marked for sending are left out, so the array may be empty; the
    // request is sent all the same.
    if (!answer || !answer->send) continue;
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, "word_id", answer->word_id);
    cJSON_AddNumberToObject(item, "question_id", answer->question_id);
    cJSON_AddStringToObject(item, "audio_url", answer->audio_url.GetString());
    cJSON_AddStringToObject(item, "audio_file_id_str", answer->audio_file_id_str.GetString());
    cJSON_AddStringToObject(item, "xml_url", answer->xml_url.GetString());
    cJSON_AddStringToObject(item, "xml_file_id_str", answer->xml_file_id_str.GetString());
    cJSON_AddNumberToObject(item, "score_rate", answer->score_rate);
    cJSON* scoreDetail = cJSON_CreateObject();
    cJSON_AddStringToObject(scoreDetail, "choose", answer->choose.GetString());
    cJSON_AddNumberToObject(scoreDetail, "score", answer->score);
    // The choice and score travel as JSON text inside a string member, not as a nested object.
    // ReadHomeworkAttempts parses that string a second time, so the two must keep the same form
    // and member names.
    cJSON_AddStringToObject(item, "score_detail", Print(scoreDetail).GetString());
    cJSON_AddStringToObject(item, "client_time", CTimeUtil::Now().GetString());
    cJSON_AddItemToArray(detail, item);
  }
  std::vector<CString> params = DubParams(homeworkId);
  // Sent as a number here, whereas ScoreSync and ScoreDetail send the homework id through the
  // plain text form.
  AddNumberText(params, "homework_id", homeworkId);
  AddRequestParam(params, "use_time", useTime);
  AddRequestParam(params, "type", type);
  AddRequestParam(params, "detail", Print(detail), kParamJson);
  AddRequestParam(params, "seq_id", seqId);
  AddRequestParam(params, "mark_service", MarkService(streamEngine));
  int code = 0;
  cJSON* root = Send(m_requests, "g/homework/score-sync", params, code);
  if (root == nullptr) return code;
  double completeRate = jsonvalue::ToDouble(Member(root, "complete_rate"));
  double scoreRate = jsonvalue::ToDouble(Member(root, "score_rate"));
  CString updateTime = jsonvalue::ToString(Member(root, "update_time"));
  cJSON_Delete(root);
  // The rate is a fraction, and the threshold just under 1 lets a complete homework pass despite
  // floating-point rounding; 0.95 is still incomplete and stores nothing.
  if (completeRate > 0.9999) {
    // Rates become points out of 100 here: a score rate of 0.85 is stored as 85. Unlike ScoreSync,
    // the update runs directly on the calling thread.
    CTblOpr::updatePaperPoints("", homeworkId, scoreRate * 100, 100.0, scoreRate * 100, 100, true);
    HomeworkList::SaveSubmitTime(homeworkId, updateTime);
    if (m_requests.wordProgress != nullptr) {
      m_requests.wordProgress->Set(0, {useTime, completeRate, scoreRate, updateTime, homeworkId});
    }
  }
  return code;
}

int CScoreUtils::HomeworkScoreDetail(const CString& homeworkId,
                                     std::vector<std::shared_ptr<HomeworkDetailRecord>>& attempts) {
  std::vector<CString> params = DubParams(homeworkId);
  AddNumberText(params, "homework_id", homeworkId);
  CString body;
  int code = SendForBody(m_requests, "g/homework/score-detail", params, body);
  // Attempts are appended to the caller's list, and a non-zero code leaves that list as it was.
  if (code == 0) ReadHomeworkAttempts(body, attempts);
  return code;
}

void CScoreUtils::ReadHomeworkAttempts(const CString& body,
                                       std::vector<std::shared_ptr<HomeworkDetailRecord>>& attempts) {
  cJSON* root = cJSON_Parse(body.GetString());
  const cJSON* details = cJSON_IsObject(root) ? Member(root, "details") : nullptr;
  const cJSON* element = nullptr;
  // A null array makes the cJSON loop run zero times, so a missing or mistyped "details" member
  // simply yields no attempts.
  cJSON_ArrayForEach(element, (cJSON_IsArray(details) ? details : nullptr)) {
    if (!cJSON_IsObject(element)) continue;
    auto record = std::make_shared<HomeworkDetailRecord>();
    record->seq_id = jsonvalue::ToString(Member(element, "seq_id"));
    record->use_time = jsonvalue::ToInt(Member(element, "use_time"));
    record->complete_rate = jsonvalue::ToDouble(Member(element, "complete_rate"));
    record->score_rate = jsonvalue::ToDouble(Member(element, "score_rate"));
    record->update_time = jsonvalue::ToString(Member(element, "update_time"));
    const cJSON* words = Member(element, "word");
    const cJSON* word = nullptr;
    cJSON_ArrayForEach(word, (cJSON_IsArray(words) ? words : nullptr)) {
      if (!cJSON_IsObject(word)) continue;
      auto answer = std::make_shared<WordAnswerRecord>();
      const cJSON* detailText = Member(word, "score_detail");
      cJSON* scoreDetail = cJSON_IsString(detailText) ? cJSON_Parse(detailText->valuestring) : nullptr;
      // Parsed text that is not an object is dropped and the pointer set to null, so that the
      // member lookups below find nothing and the delete at the end does nothing.
      if (!cJSON_IsObject(scoreDetail)) {
        cJSON_Delete(scoreDetail);
        scoreDetail = nullptr;
      }
      answer->question_id = jsonvalue::ToInt(Member(word, "question_id"));
      answer->word_id = jsonvalue::ToInt(Member(word, "word_id"));
      answer->score_rate = jsonvalue::ToDouble(Member(word, "score_rate"));
      const cJSON* score = Member(scoreDetail, "score");
      // When the inner text has no score, or a null one, the points come from the rate: 0.8 gives
      // 80. This needs score_rate to be set first. A stored score of 0 is kept as it is.
      answer->score = score != nullptr && !cJSON_IsNull(score) ? jsonvalue::ToDouble(score) : answer->score_rate * 100;
      answer->audio_url = jsonvalue::ToString(Member(word, "audio_url"));
      answer->xml_url = jsonvalue::ToString(Member(word, "xml_url"));
      answer->choose = jsonvalue::ToString(Member(scoreDetail, "choose"));
      answer->restored = true;
      answer->answered = true;
      // The choice and the score point into this tree, so it may be deleted only after both have
      // been read.
      cJSON_Delete(scoreDetail);
      // Answers are keyed by question id; if an attempt lists the same question twice, the later
      // one replaces the earlier.
      record->answers[answer->question_id] = answer;
    }
    attempts.push_back(record);
  }
  cJSON_Delete(root);
}

int CScoreUtils::HomeworkScoreDrop(const CString& homeworkId, const CString& seqId) {
  std::vector<CString> params = DubParams(homeworkId);
  AddNumberText(params, "homework_id", homeworkId);
  AddRequestParam(params, "seq_id", seqId);
  int code = 0;
  // Only the code matters here. The reply tree is deleted at once, and cJSON accepts the null that
  // comes back for a failed request.
  cJSON_Delete(Send(m_requests, "g/homework/score-drop", params, code));
  return code;
}

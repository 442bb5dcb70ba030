/*
 * Turns one answer into one row of the upload queue. A public insert method looks up the paper,
 * item and section rows, builds the row's head from them, adds the score as JSON text and the file
 * names, and passes the row to the private Insert, which hands it to the queue table with the
 * homework time keeper. No request is sent here; the row only records what is still to be uploaded
 * and reported. The static JSON and path helpers keep no state, so they can be used without an
 * object.
 */
#include <cjson/cJSON.h>

#include "client/core/app_paths.h"
#include "client/core/file_util.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/db/db_util.h"
#include "client/db/paper_tables.h"
#include "client/db/parse_paper.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/server/ali_oss.h"

namespace {

// Rounds to two decimals and pads with zeros: 87.456 gives "87.46" and 90 gives "90.00".
CString Fixed2(double value) {
  CString text;
  text.Format("%0.2f", value);
  return text;
}

// The paper-kind flag of the resource value: the paper's resource node has the type "6".
bool IsStudyContextPaper(const CString& publishNo) { return CResourceDetailTable::getPaperType(publishNo) == "6"; }

// The values are matched by position, so their order must stay that of the members of
// ScoreDetailValues: total, fluency, accuracy, integrity, standard. EngineScore is what becomes
// the total.
ScoreDetailValues ValuesOf(const HistoryScoreRow& row) {
  return {row.EngineScore, row.Fluency, row.Accuracy, row.Integrity, row.StandardScore};
}

// Shared by both score texts so that their endings agree. The rate scale is added as a JSON
// number, while the scores before it are strings.
void AddCommonTail(cJSON* root, const CString& category, const std::string& version, int rateScale) {
  cJSON_AddStringToObject(root, "category", category.GetString());
  cJSON_AddStringToObject(root, "version", version.c_str());
  cJSON_AddNumberToObject(root, "rate_scale", rateScale);
}

// Takes ownership of root, which must not be used after the call. The printed text is copied into
// the result before its buffer is freed; if cJSON cannot print, the result is the empty string.
CString PrintAndFree(cJSON* root) {
  char* text = cJSON_PrintUnformatted(root);
  CString out = text != nullptr ? text : "";
  cJSON_free(text);
  cJSON_Delete(root);
  return out;
}

}  // namespace

CAliOSS::CAliOSS(const JobServices::Requests& requests) : requests_(requests) {}
CAliOSS::~CAliOSS() = default;

// Read anew at each call, so a row carries the scale of the account item active when it is queued.
int CAliOSS::RateScale() const { return ResourceRows::Of(requests_).GetCurrentUserInfo().rate_scale; }

CString CAliOSS::ScoreJson(const ScoreDetailValues& scores, const CString& category, const CString* sid,
                           const std::string& version, int rateScale) {
  // cJSON prints members in the order they were added, so the scores come first, then the common
  // tail, and sid last when there is one. A total of 87.456 starts the text as
  // {"total_score":"87.46".
  cJSON* root = cJSON_CreateObject();
  cJSON_AddStringToObject(root, "total_score", Fixed2(scores.total).GetString());
  cJSON_AddStringToObject(root, "fluency_score", Fixed2(scores.fluency).GetString());
  cJSON_AddStringToObject(root, "accuracy_score", Fixed2(scores.accuracy).GetString());
  cJSON_AddStringToObject(root, "integrity_score", Fixed2(scores.integrity).GetString());
  cJSON_AddStringToObject(root, "standard_score", Fixed2(scores.standard).GetString());
  AddCommonTail(root, category, version, rateScale);
  // A null sid leaves the key out; a pointer to an empty string still writes it with an empty
  // value. InsertRecordEx relies on the first, InsertRecord always passes a pointer.
  if (sid != nullptr) cJSON_AddStringToObject(root, "sid", sid->GetString());
  return PrintAndFree(root);
}

CString CAliOSS::ChooseScoreJson(double score, const CString& choose, const CString& category,
                                 const std::string& version, int rateScale) {
  // A choice has no spoken dimensions, so three of them are the fixed text "0"; standard_score and
  // sid are not written at all.
  cJSON* root = cJSON_CreateObject();
  CString total;
  total.Format("%.2lf", score);
  cJSON_AddStringToObject(root, "total_score", total.GetString());
  cJSON_AddStringToObject(root, "choose", choose.GetString());
  cJSON_AddStringToObject(root, "fluency_score", "0");
  cJSON_AddStringToObject(root, "accuracy_score", "0");
  cJSON_AddStringToObject(root, "integrity_score", "0");
  AddCommonTail(root, category, version, rateScale);
  return PrintAndFree(root);
}

// The empty name is accepted here without asking CParsePaper, so callers that need a real file
// must test for emptiness themselves.
bool CAliOSS::IsPlainFileName(const CString& name) { return name.IsEmpty() || CParsePaper::IsPlainName(name); }

CString CAliOSS::XmlFolderPath(const CString& name) {
  CString path;
  path.Format("%s\\userdata\\xml\\%s", AppPaths::GetAppDirectory().GetString(), name.GetString());
  return path;
}

CString CAliOSS::RecordFolderPath(const CString& name) {
  CString path;
  path.Format("%s\\userdata\\record\\%s", AppPaths::GetAppDirectory().GetString(), name.GetString());
  return path;
}

namespace {

// The file part of a row: the XML written when absent, the two names (or nothing for a name
// that would leave its folder).
void FillFiles(UploadQueueRow& row, const CString& base, const CString& resultXml) {
  // A refused name ends only the file part: nothing is written to disk and both names stay unset,
  // but the caller goes on and queues the row with its score.
  if (!CAliOSS::IsPlainFileName(base)) {
    VEK_LOG(LOG_ERROR, "Record file name refused: %s", base.GetString());
    return;
  }
  CString xmlName = base + ".xml";
  CString xmlPath = CAliOSS::XmlFolderPath(xmlName);
  // An XML already on disk under this name is kept and never overwritten. The row still refers to
  // it below, as long as there is a result text.
  if (!resultXml.IsEmpty() && !LocalFiles::FileExists(xmlPath)) CFileUtil::SaveResultXml(xmlPath, resultXml);
  row.FilePath = CStringUtil::AnsiToUtf8String(base + ".wav");
  if (!resultXml.IsEmpty()) row.XmlPath = CStringUtil::AnsiToUtf8String(xmlName);
}

// What a stored score brings to a row: the addresses of files already uploaded (a file with an
// address needs no upload), its wrong-answer id and its sequence number.
void ApplyStoredScore(UploadQueueRow& row, const HistoryScoreRow& score) {
  // An address decides the flag: with a RecordFileUrl and no XMLFileUrl, IsUploadData becomes 1
  // and IsUploadXml 0, so only the XML is left to upload.
  row.WavUrl = score.RecordFileUrl;
  row.XMLUrl = score.XMLFileUrl;
  row.IsUploadData = row.WavUrl.IsEmpty() ? 0 : 1;
  row.IsUploadXml = row.XMLUrl.IsEmpty() ? 0 : 1;
  if (!score.MistakeID.IsEmpty()) row.MistakeID = score.MistakeID;
  row.SeqID = score.SeqID;
}

// The queue row's head of an answer to the item of the paper's section: the account, the
// resource of the homework (or of the study context's paper), the paper and the entity with its
// order number, the section's name as the item type.
UploadQueueRow QueueRowOf(const JobServices::Requests& requests, const PaperRow& paper, const ItemRow& itemRow, const SectionRow& section,
                          const CString& homeworkId, const CString& entityOrder) {
  UploadQueueRow row;
  row.UserID = ResourceRows::Of(requests).GetCurrentUserInfo().Account;
  // The study context is handed over only for a paper of type "6"; for other papers null is passed
  // and the value comes from the homework id and the resource rows.
  row.Resource_id = CResourceUtil::GetResourceValue(
      homeworkId, IsStudyContextPaper(paper.Publish_no) ? requests.study : nullptr, ResourceRows::Of(requests));
  row.Serial_id = "1";
  row.PaperID = paper.Publish_no;
  row.Entity_Id = itemRow.Publish_no;
  row.Entity_OrderId = entityOrder;
  row.PaperItemType = section.Sec_mc;
  return row;
}

}  // namespace

int CAliOSS::InsertRecord(CHomeworkTime& keeper, PracticeItemInfo* item, const CString& recordFile,
                          HistoryScoreRow* score, bool missed) {
  if (item == nullptr) return -1;
  PaperRow paper;
  CPaperTable::getPaperRowByID(item->PaperID, paper);
  ItemRow itemRow;
  // The score's item id wins over the window item's, so the entity written to the row is the one
  // the score belongs to.
  CItemTable::getItemRowByID(score != nullptr ? score->ItemID : item->ItemID, itemRow);
  SectionRow section;
  CSectionTable::getSectionRowByID(item->SecID, section);

  // Cuts a four-character ending: "a12.wav" has 7 characters and leaves "a12". A name of four
  // characters or fewer gives an empty base.
  CString base = recordFile.GetLength() > 4 ? recordFile.Left(recordFile.GetLength() - 4) : CString();

  // Chooses whose numbers are reported. A "Practice" paper takes the score kept in the item, even
  // when a score is passed in; other papers take the passed score, and without one all five values
  // are 0 and the session id is empty.
  const HistoryScoreRow* source = nullptr;
  if (paper.Lev1_mc == "Practice") {
    source = &item->Score;
  } else if (score != nullptr) {
    source = score;
  }
  ScoreDetailValues values = source != nullptr ? ValuesOf(*source) : ScoreDetailValues{};
  CString sid = source != nullptr ? source->SessionID : CString();

  UploadQueueRow row = QueueRowOf(requests_, paper, itemRow, section, item->HomeworkID, itemRow.Publish_xh);
  row.Score = values.total;
  row.ScoreJson = ScoreJson(values, item->Category, &sid, Version(), RateScale());
  // The answer's own result is its detail file; the item's is the one it kept from an earlier
  // answer until this one is stored.
  FillFiles(row, base, score != nullptr && !score->ResultXml.IsEmpty() ? score->ResultXml : item->ResultXml);
  row.C_Time = dbutil::NowText();
  row.HomeworkID = item->HomeworkID;
  row.IsMissed = missed ? 1 : 0;
  // The stored addresses and ids come from the passed score even where the numbers came from the
  // item. Correct is set only when that score also supplied the numbers, so a "Practice" row never
  // gets it here.
  if (score != nullptr) {
    ApplyStoredScore(row, *score);
    if (source == score && score->Correct) row.Correct = 1;
  } else {
    if (!item->Score.MistakeID.IsEmpty()) row.MistakeID = item->Score.MistakeID;
    row.SeqID = item->Score.SeqID;
  }
  itemPublishId_ = itemRow.PublishID;
  sectionName_ = section.Sec_mc;
  engineScore_ = values.total;
  score_ = row.Score;
  return Insert(row, keeper);
}

// Works from the history row alone: the item is read first because its PaperID and SecID are the
// keys for the paper and section lookups.
int CAliOSS::InsertRecordEx(CHomeworkTime& keeper, const HistoryScoreRow& score) {
  ItemRow itemRow;
  CItemTable::getItemRowByID(score.ItemID, itemRow);
  PaperRow paper;
  CPaperTable::getPaperRowByID(itemRow.PaperID, paper);
  SectionRow section;
  CSectionTable::getSectionRowByID(itemRow.SecID, section);

  CString base = AppPaths::GetFileTitleFromPath(score.RecordFile);
  ScoreDetailValues values = ValuesOf(score);

  UploadQueueRow row = QueueRowOf(requests_, paper, itemRow, section, score.HomeworkID, itemRow.Publish_xh);
  row.Score = values.total;
  row.ScoreJson = ScoreJson(values, itemRow.Category, nullptr, Version(), RateScale());
  FillFiles(row, base, score.ResultXml);
  row.C_Time = dbutil::NowText();
  if (!score.HomeworkID.IsEmpty()) row.HomeworkID = score.HomeworkID;
  ApplyStoredScore(row, score);
  if (score.Correct) row.Correct = 1;
  itemPublishId_ = itemRow.PublishID;
  sectionName_ = section.Sec_mc;
  engineScore_ = values.total;
  score_ = row.Score;
  return Insert(row, keeper);
}

// The order number and the time come from the choice itself, not from the item row or the clock as
// in the other two inserts.
int CAliOSS::InsertChooseRecord(CHomeworkTime& keeper, const ChooseScoreRow& choice) {
  PaperRow paper;
  CPaperTable::getPaperRowByID(choice.PaperID, paper);
  ItemRow itemRow;
  CItemTable::getItemRowByID(choice.ItemID, itemRow);
  SectionRow section;
  CSectionTable::getSectionRowByID(choice.SecID, section);

  UploadQueueRow row = QueueRowOf(requests_, paper, itemRow, section, choice.HomeworkID, choice.Order);
  row.Score = choice.Score;
  row.ScoreJson = ChooseScoreJson(choice.Score, choice.Choose, itemRow.Category, Version(), RateScale());
  row.C_Time = choice.RecordTime;
  // With no files to send, both flags are set to 1, the value ApplyStoredScore gives a file that
  // needs no upload.
  row.IsUploadData = 1;
  row.IsUploadXml = 1;
  row.IsUploadRec = 0;
  if (!choice.HomeworkID.IsEmpty()) row.HomeworkID = choice.HomeworkID;
  if (!choice.MistakeID.IsEmpty()) row.MistakeID = choice.MistakeID;
  itemPublishId_ = itemRow.PublishID;
  sectionName_ = section.Sec_mc;
  score_ = row.Score;
  return Insert(row, keeper);
}

int CAliOSS::Insert(const UploadQueueRow& row, CHomeworkTime& keeper) {
  return CRecDataForUpload::insert(row, keeper);
}

#include "client/db/upload_tables.h"

#include "client/core/homework_time.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"

using dbutil::Sql;

// ---------------------------------------------------------------------------------------------
// Play steps
// ---------------------------------------------------------------------------------------------

int CItemCtrlTable::insertItemCtrl(const ItemCtrlRow* row) {
  std::string sql = Sql(
      "insert into ItemCtrl(PublishID, PaperID, Serial, Playtype, Filename, Fileparams, Playtime,Playparams, "
      "Playhint,Synchro, Title, Titledesc, extendedfield1, extendedfield2) values(%Q, %d, %d, %Q, %Q, %Q, %d, %Q, "
      "%Q, %Q, %Q, %Q, %Q, %Q) ;",
      row->PublishID, row->PaperID, row->Serial, row->Playtype, row->Filename, row->Fileparams, row->Playtime,
      row->Playparams, row->Playhint, row->Synchro, row->Title, row->Titledesc, row->extendedfield1,
      row->extendedfield2);
  return CBaseOpr::execSql(sql.c_str());
}

int CItemCtrlTable::insertItemCtrls(const std::vector<ItemCtrlRow>& rows) {
  int result = 0;
  for (const ItemCtrlRow& row : rows) result = insertItemCtrl(&row);
  return result;
}

int CPaperCtrlTable::insertPaperCtrl(PaperCtrlRow row) {
  std::string sql = Sql(
      "insert into PaperCtrl(PaperID, Serial, Playtype, Filename, Fileparams, Playtime,Playparams, Playhint,Synchro, "
      "Title, Titledesc) values(%d, %d, %Q, %Q, %Q, %d, %Q, %Q, %Q, %Q, %Q) ;",
      row.PaperID, row.Serial, row.Playtype, row.Filename, row.Fileparams, row.Playtime, row.Playparams, row.Playhint,
      row.Synchro, row.Title, row.Titledesc);
  return CBaseOpr::execSql(sql.c_str());
}

// ---------------------------------------------------------------------------------------------
// Upload queue
// ---------------------------------------------------------------------------------------------

namespace {

// Homework rows (tagged 1) before practice rows (tagged 2), oldest first in each group. A
// homework list row without a set id must not hide the practice rows ("not in" a list holding
// NULL matches nothing).
std::string NextRowSql(const char* condition) {
  return Sql(
      "select 1 as ord, * from RecDataForUpload where %s and paperid in "
      "(select set_id from homeworklist where set_id is not null) "
      "union select 2 as ord, * from RecDataForUpload where %s and paperid not in "
      "(select set_id from homeworklist where set_id is not null) "
      "order by ord, c_time limit 1",
      condition, condition);
}

int ReadNext(const std::string& sql, UploadRecRow* out) {
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  if (q.eof()) {
    q.finalize();
    return 0;
  }
  CRecDataForUpload::readRow(q, *out);
  q.finalize();
  return 1;
}

const char kAbandoned[] =
    "Where Retry > 100 and c_time < datetime('now', 'localtime', '-3 day') and "
    "(IsUploadData = 0 or IsUploadXml = 0 ) And IsUploadRec = 1 And IsMissed = 0";

}  // namespace

int CRecDataForUpload::insert(UploadRecRow row, CHomeworkTime& keeper) {
  if (row.IsUploadData != 1) row.IsUploadData = 0;
  if (row.IsUploadXml != 1) row.IsUploadXml = 0;
  if (row.IsUploadRec != 1) row.IsUploadRec = 0;
  if (IsNonZeroText(row.HomeworkID)) row.UseTime = keeper.GetCostNow(row.HomeworkID);
  CString itemType = CStringUtil::AnsiToUtf8String(row.PaperItemType);
  if (row.C_Time.IsEmpty()) row.C_Time = dbutil::NowText();
  std::string sql = Sql(
      " Insert Into RecDataForUpLoad(UserID, Resource_id, Serial_id, Detail_file_id, Upload_File_Id, Entity_Id, "
      "Entity_OrderId, PaperItemType, PaperID, Score, ScoreJson, XmlPath, FilePath, IsUploadData, IsUploadXml, "
      "IsUploadRec, C_Time, IsMissed, HomeworkID, MistakeID, UseTime, Correct, WavUrl, XMLUrl, SeqID) "
      "values(%Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %.2lf, %Q, %Q, %Q, %d, %d, %d, %Q, %d, %Q, %Q, %d, %d, %Q, %Q, %Q)",
      row.UserID, row.Resource_id, row.Serial_id, row.Detail_file_id, row.Upload_File_Id, row.Entity_Id,
      row.Entity_OrderId, itemType, row.PaperID, row.Score, row.ScoreJson, row.XmlPath, row.FilePath,
      row.IsUploadData, row.IsUploadXml, row.IsUploadRec, row.C_Time, row.IsMissed, row.HomeworkID, row.MistakeID,
      row.UseTime, row.Correct, row.WavUrl, row.XMLUrl, row.SeqID);
  return CBaseOpr::execSql(sql.c_str());
}

namespace {

const char kToSubmit[] = "IsUploadRec = 0 and IsMissed = 0";
const char kFilesPending[] = "(IsUploadData = 0 or IsUploadXml = 0 ) And IsUploadRec = 1 And IsMissed = 0";

}  // namespace

int CRecDataForUpload::getNextToSubmit(UploadRecRow* out) {
  return ReadNext(NextRowSql(kToSubmit), out);
}

int CRecDataForUpload::getNextWithFilesPending(UploadRecRow* out) { return ReadNext(NextRowSql(kFilesPending), out); }

namespace {

// " and RecID not in (...)" of the listed ids; empty for none.
std::string SkipClause(const std::vector<int>& ids) {
  if (ids.empty()) return "";
  std::string clause = " and RecID not in (";
  for (std::size_t i = 0; i < ids.size(); ++i) clause += (i == 0 ? "" : ",") + std::to_string(ids[i]);
  return clause + ")";
}

// The condition narrowed to the account's rows and past the listed ones.
std::string OwnRows(const char* condition, const CString& userId, const std::vector<int>& skipRecIds) {
  return condition + Sql(" and UserID = %Q", userId) + SkipClause(skipRecIds);
}

}  // namespace

int CRecDataForUpload::getNextToSubmit(UploadRecRow* out, const CString& userId, const std::vector<int>& skipRecIds) {
  return ReadNext(NextRowSql(OwnRows(kToSubmit, userId, skipRecIds).c_str()), out);
}

int CRecDataForUpload::getNextWithFilesPending(UploadRecRow* out, const CString& userId,
                                                const std::vector<int>& skipRecIds) {
  return ReadNext(NextRowSql(OwnRows(kFilesPending, userId, skipRecIds).c_str()), out);
}

int CRecDataForUpload::countPending(const CString& userId, const CString& homeworkId, bool includeMissed) {
  if (!IsNonZeroText(homeworkId)) return 0;
  std::string sql = Sql(
      " Select count(*) From RecDataForUpLoad Where IsUploadRec = 0 And UserID = %Q and homeworkid=%Q %s", userId,
      homeworkId, includeMissed ? "" : " And isMissed=0");
  return CBaseOpr::getFirstFieldAsInt(sql.c_str()) >= 1 ? 1 : 0;
}

int CRecDataForUpload::countPendingOfMistake(const CString& userId, const CString& mistakeId) {
  if (!IsNonZeroText(mistakeId)) return 0;
  const int count = CBaseOpr::getFirstFieldAsInt(
      Sql(" select count(*) from RecDataForUpload where IsUploadRec = 0 and IsMissed = 0 and UserID = %Q "
          "and MistakeID = %Q",
          userId, mistakeId)
          .c_str());
  return count < 0 ? 0 : count;
}

int CRecDataForUpload::countPendingData(const CString& userId) {
  int count = CBaseOpr::getFirstFieldAsInt(
      Sql(" select count(*) from RecDataForUpload where IsUploadData = 0 and IsMissed = 0 and UserID = %Q "
          "and HomeworkID <> '' and HomeworkID <> '0'",
          userId)
          .c_str());
  return count < 0 ? 0 : count;
}

int CRecDataForUpload::countUnsubmittedOfHomework(const CString& homeworkId) {
  return CBaseOpr::getFirstFieldAsInt(
      Sql(" select count(*) from RecDataForUpload where homeworkid=%Q and IsUploadRec=0", homeworkId).c_str());
}

int CRecDataForUpload::getPendingXmlPaths(std::vector<CString>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(" select XmlPath from RecDataForUpload where IsMissed=0 and IsUploadXML=0");
  int rows = 0;
  for (; !q.eof(); q.nextRow()) {
    ++rows;
    CString path = q.getStringField("XmlPath");
    path.Trim();
    if (!path.IsEmpty()) out.push_back(path);
  }
  return rows;
}

int CRecDataForUpload::setAllUploaded(int recId) {
  return CBaseOpr::execSql(
      Sql(" Update RecDataForUpload Set IsUploadData = 1, IsUploadRec = 1, IsUploadXml = 1 Where RecID = %d ", recId)
          .c_str());
}

int CRecDataForUpload::setMissed(int recId) {
  return CBaseOpr::execSql(Sql(" Update RecDataForUpload Set IsMissed=1 Where RecID=%d", recId).c_str());
}

int CRecDataForUpload::setUploadFileId(int recId, const CString& id) {
  return CBaseOpr::execSql(Sql(" Update RecDataForUpload Set Upload_File_Id=%Q Where RecID=%d", id, recId).c_str());
}

int CRecDataForUpload::setDetailFileId(int recId, const CString& id) {
  return CBaseOpr::execSql(Sql(" Update RecDataForUpload Set Detail_file_id=%Q Where RecID=%d", id, recId).c_str());
}

int CRecDataForUpload::setDataUploaded(int recId) {
  return CBaseOpr::execSql(Sql(" Update RecDataForUpload Set IsUploadData=1 Where RecID=%d", recId).c_str());
}

int CRecDataForUpload::setXmlUploaded(int recId) {
  return CBaseOpr::execSql(Sql(" Update RecDataForUpload Set IsUploadXML=1 Where RecID=%d", recId).c_str());
}

int CRecDataForUpload::setRecUploaded(int recId) {
  return CBaseOpr::execSql(Sql(" Update RecDataForUpload Set IsUploadRec=1 Where RecID=%d", recId).c_str());
}

int CRecDataForUpload::incrementRetry(int recId) {
  return CBaseOpr::execSql(Sql(" Update RecDataForUpload Set Retry=Retry+1 Where RecID=%d", recId).c_str());
}

int CRecDataForUpload::markMissed(const CString& homeworkId) {
  return CBaseOpr::execSql(
      Sql(" Update RecDataForUpload Set IsMissed=1 Where homeworkid=%Q and IsUploadRec <> 1", homeworkId).c_str());
}

int CRecDataForUpload::markOthersMissed(const CString& homeworkId) {
  return CBaseOpr::execSql(
      Sql(" Update RecDataForUpload Set IsMissed=1 Where homeworkid<>%Q and IsUploadRec <> 1", homeworkId).c_str());
}

int CRecDataForUpload::deletePendingOfPaper(const CString& paperPublishNo) {
  return CBaseOpr::execSql(
      Sql(" delete from RecDataForUpload Where paperid=%Q and IsUploadRec <> 1", paperPublishNo).c_str());
}

int CRecDataForUpload::deleteMissedOfHomework(const CString& homeworkId) {
  if (homeworkId.IsEmpty()) return 0;
  return CBaseOpr::execSql(
      Sql(" delete from RecDataForUpload where IsMissed=1 and homeworkid=%Q", homeworkId).c_str());
}

int CRecDataForUpload::removeAbandoned() {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select * from recdataforupload %s", kAbandoned).c_str());
  for (; !q.eof(); q.nextRow()) {
    CString homeworkId = q.getStringField("HomeworkID");
    CString entityId = q.getStringField("Entity_Id");
    CString orderId = q.getStringField("Entity_OrderId");
    CString paperId = q.getStringField("PaperID");
    CString time = q.getStringField("C_Time");
    int retry = q.getIntField("Retry");
    VEK_LOG(LOG_ERROR, "Remove abandon rec, homeworkid=%s, set_id=%s, entityid=%s_%s, retry=%d, rectime=%s",
            homeworkId.GetString(), paperId.GetString(), entityId.GetString(), orderId.GetString(), retry,
            time.GetString());
  }
  q.finalize();
  return CBaseOpr::execSql(Sql(" update RecDataForUpload set ismissed = 1 %s", kAbandoned).c_str());
}

UploadRecRow& CRecDataForUpload::readRow(CppSQLite3Query& q, UploadRecRow& out) {
  out.RecID = q.getIntField("RecID");
  out.IsUploadData = q.getIntField("IsUploadData");
  out.IsUploadXml = q.getIntField("IsUploadXml");
  out.IsUploadRec = q.getIntField("IsUploadRec");
  out.UseTime = q.getIntField("UseTime");
  out.Correct = q.getIntField("Correct");
  out.Score = q.getFloatField("Score");
  out.UserID = q.getStringField("UserID");
  out.FilePath = q.getStringField("FilePath");
  out.XmlPath = q.getStringField("XmlPath");
  out.PaperID = q.getStringField("PaperID");
  out.Entity_Id = q.getStringField("Entity_Id");
  out.Entity_OrderId = q.getStringField("Entity_OrderId");
  out.PaperItemType = q.getStringField("PaperItemType");
  out.ScoreJson = q.getStringField("ScoreJson");
  out.C_Time = q.getStringField("C_Time");
  out.Upload_File_Id = q.getStringField("Upload_File_Id");
  out.Detail_file_id = q.getStringField("Detail_file_id");
  out.HomeworkID = q.getStringField("HomeworkID");
  out.MistakeID = q.getStringField("MistakeID");
  out.WavUrl = q.getStringField("WavUrl");
  out.XMLUrl = q.getStringField("XMLUrl");
  out.Resource_id = q.getStringField("Resource_id");
  out.SeqID = q.getStringField("SeqID");
  return out;
}

int CRecDataForUpload::clearFinished() {
  return CBaseOpr::execSql(
      "delete from RecDataForUpload where IsMissed = 1 or (IsUploadData = 1 and IsUploadRec = 1 and IsUploadXml = 1)");
}

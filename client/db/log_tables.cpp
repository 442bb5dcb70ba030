/*
 * Saves, marks and reads rows of two tables that work as queues, building SQL text with SQLite's
 * printf and running it through CBaseOpr. A save counts the rows with the given LogID and picks an
 * update or an insert from that. A read takes the first row with IsHandled = 0 but does not change
 * it, so the caller has to call setHandled before the next read can move on. The rows in the
 * database are the only state shared between the calls.
 */
#include "client/db/log_tables.h"

#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/cpp_sqlite3.h"
#include "client/db/resource_tables.h"

namespace {

// SQL through the wrapper's buffer (SQLite's printf, "%Q" quotes).
template <typename... Args>
std::string Format(const char* format, const Args&... args) {
  // The wrapper's buffer owns the formatted text and releases it on return, so the text is copied
  // into the returned string.
  CppSQLite3Buffer buffer;
  return buffer.format(format, mfc_detail::FormatArg(args)...);
}

}  // namespace

int CTlmLogTable::saveLog(TlmLogRow row) {
  // The insert below leaves LogID out, so an id that matches no row is dropped and the database
  // picks a new one. The new id is not handed back, as row is a copy.
  int count = CBaseOpr::getFirstFieldAsInt(Format(" select count(*) from TLMLog where LogID = %d ", row.LogID).c_str());
  std::string sql;
  if (count != 0) {
    // %lld reads a long long, while int64_t is a plain long on some platforms, hence the cast of
    // LogTime.
    sql = Format(
        " Update TLMLog Set MsgType = %Q, EventID = %Q, EventLabel = %Q, EventMsg = %Q, EventDuration = %d, "
        "LogTime = %lld, IsHandled = %d where LogID = %d ",
        row.MsgType, row.EventID, row.EventLabel, row.EventMsg, row.EventDuration,
        static_cast<long long>(row.LogTime), row.IsHandled, row.LogID);
  } else {
    sql = Format(
        " insert into TLMLog(MsgType, EventID, EventLabel, EventMsg, EventDuration, LogTime, IsHandled) "
        "values(%Q, %Q, %Q, %Q, %d, %lld, %d) ",
        row.MsgType, row.EventID, row.EventLabel, row.EventMsg, row.EventDuration,
        static_cast<long long>(row.LogTime), row.IsHandled);
  }
  return CBaseOpr::execSql(sql.c_str());
}

// Any value but 0 hides the row from getNextUnhandled; 0 puts it back in the queue.
int CTlmLogTable::setHandled(int logId, int handled) {
  return CBaseOpr::execSql(Format(" Update TLMLog Set IsHandled = %d where LogID = %d ", handled, logId).c_str());
}

int CTlmLogTable::getNextUnhandled(TlmLogRow& out) {
  // Rows with equal LogTime have no further order here, so which of them comes first is up to
  // SQLite.
  CppSQLite3Query q = CBaseOpr::execQuery(" select * from TLMLog Where IsHandled = 0 Order By LogTime Limit 1 ");
  if (q.eof()) return 0;
  out.LogID = q.getIntField("LogID");
  out.MsgType = CStringUtil::Utf8ToAnsiString(q.getStringField("MsgType"));
  out.EventID = CStringUtil::Utf8ToAnsiString(q.getStringField("EventID"));
  out.EventLabel = CStringUtil::Utf8ToAnsiString(q.getStringField("EventLabel"));
  out.EventMsg = CStringUtil::Utf8ToAnsiString(q.getStringField("EventMsg"));
  out.EventDuration = q.getIntField("EventDuration");
  out.LogTime = q.getInt64Field("LogTime");
  out.IsHandled = q.getIntField("IsHandled");
  return 1;
}

int CMarkLogTable::saveLog(MarkLogRow row, CString setId, const std::string& version) {
  if (row.UseTime < 0) row.UseTime = 0;
  int count = CBaseOpr::getFirstFieldAsInt(Format(" select count(*) from MarkLog where LogID = %d ", row.LogID).c_str());
  CString markType = CStringUtil::AnsiToUtf8String(row.MarkType);
  ResourceDetailRow detail;
  CString type;
  // When the set has no resource row, type stays empty and the memo reads "type:, ".
  if (CResourceDetailTable::getRowByPubNo(setId, &detail, "", false, "") != 0) type = detail.Type;
  CString memoText = row.Memo;
  memoText.Trim();
  CString memo;
  // With version 1.2, set 77, type 5 and the memo "  timeout " the stored text is "Version:1.2,
  // set_id:77, type:5, timeout".
  memo.Format("Version:%s, set_id:%s, type:%s, %s", version, setId, type, memoText);
  // The memo is converted once, after it is put together; converting a part earlier would encode
  // that part twice.
  memo = CStringUtil::AnsiToUtf8String(memo);
  std::string sql;
  if (count != 0) {
    sql = Format(
        " Update MarkLog Set RecordStatus = %d, UploadStatus = %d, UploadFileID = %d, MarkCount = %d, "
        "PointCount = %d, ResultStatus = %d, UseTime = %d, System = %d, MarkType = %Q, Memo = %Q, "
        "AICloudChannel=%d, AICloudErrCode=%d, IsHandled = %d where LogID = %d ",
        row.RecordStatus, row.UploadStatus, row.UploadFileID, row.MarkCount, row.PointCount, row.ResultStatus,
        row.UseTime, row.System, markType, memo, row.AICloudChannel, row.AICloudErrCode, row.IsHandled, row.LogID);
  } else {
    // IsHandled stands before the two AICloud columns here and after them in the update above. The
    // arguments follow each list by position, so a new column has to be added to the text and the
    // arguments of both.
    sql = Format(
        " insert into MarkLog(RecordStatus, UploadStatus, UploadFileID, MarkCount, PointCount, ResultStatus, "
        "UseTime, System, MarkType, Memo, IsHandled, AICloudChannel, AICloudErrCode) "
        "values(%d, %d, %d, %d, %d, %d, %d, %d, %Q, %Q, %d, %d, %d) ",
        row.RecordStatus, row.UploadStatus, row.UploadFileID, row.MarkCount, row.PointCount, row.ResultStatus,
        row.UseTime, row.System, markType, memo, row.IsHandled, row.AICloudChannel, row.AICloudErrCode);
  }
  return CBaseOpr::execSql(sql.c_str());
}

int CMarkLogTable::setHandled(int logId, int handled) {
  return CBaseOpr::execSql(Format(" Update MarkLog Set IsHandled = %d where LogID = %d ", handled, logId).c_str());
}

int CMarkLogTable::getNextUnhandled(MarkLogRow& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(" select * from MarkLog Where IsHandled = 0 Order By LogID Limit 1 ");
  if (q.eof()) return 0;
  out.LogID = q.getIntField("LogID");
  out.RecordStatus = q.getIntField("RecordStatus");
  out.UploadStatus = q.getIntField("UploadStatus");
  out.UploadFileID = q.getIntField("UploadFileID");
  out.MarkCount = q.getIntField("MarkCount");
  out.PointCount = q.getIntField("PointCount");
  out.ResultStatus = q.getIntField("ResultStatus");
  out.UseTime = q.getIntField("UseTime");
  out.System = q.getIntField("System");
  // Undoes the UTF-8 conversion of saveLog; Memo comes back with its version and set prefix, not
  // as the caller first gave it.
  out.MarkType = CStringUtil::Utf8ToAnsiString(q.getStringField("MarkType"));
  out.Memo = CStringUtil::Utf8ToAnsiString(q.getStringField("Memo"));
  out.IsHandled = q.getIntField("IsHandled");
  out.AICloudChannel = q.getIntField("AICloudChannel");
  out.AICloudErrCode = q.getIntField("AICloudErrCode");
  return 1;
}

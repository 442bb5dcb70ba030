/*
 * Stores and looks up the dub videos of a homework with SQL texts run through CBaseOpr. An empty
 * dub id drops the dub condition, which widens a select, update or delete to the whole homework.
 * Insert relies on Delete to avoid a second row, and IsVideoUploaded on Select.
 */
#include "client/db/dub_video_table.h"

#include <string>

#include "client/db/base_opr.h"
#include "client/db/db_util.h"

namespace {

// " DubID = '<id>' and" for a dub id, else empty: the condition before the homework's.
std::string DubVideoFilter(const CString& dubId) {
  return dubId.IsEmpty() ? std::string() : dbutil::Sql(" DubID = %Q and", dubId);
}

}  // namespace

bool DubVideoTbl::IsVideoUploaded(const CString& homeworkId, const CString& dubId) {
  CString fileId, fileTitle;
  int status = 0;
  return Select(homeworkId, dubId, fileId, fileTitle, status) == 1 && status == 1;
}

int DubVideoTbl::Insert(const CString& homeworkId, const CString& dubId, const CString& fileId,
                        const CString& fileTitle, int status, const CString& updateTime) {
  // With an empty dubId this removes each row of the homework, not one dub's.
  Delete(homeworkId, dubId);
  // The values go in by position, so their order must be that of the table's columns.
  return CBaseOpr::execSql(dbutil::Sql("insert into DubVideo values(%Q, %Q, %Q, %Q, %d, %Q)", homeworkId, dubId,
                                       fileId, fileTitle, status, updateTime)
                               .c_str());
}

int DubVideoTbl::UpdateStatus(const CString& homeworkId, const CString& dubId, int status) {
  // The filter is inserted with %s because its id is already quoted; %Q would turn the condition
  // into a text.
  return CBaseOpr::execSql(dbutil::Sql("update DubVideo set status = %d where %s homeworkid=%Q", status,
                                       DubVideoFilter(dubId).c_str(), homeworkId)
                               .c_str());
}

int DubVideoTbl::Delete(const CString& homeworkId, const CString& dubId) {
  return CBaseOpr::execSql(
      dbutil::Sql("delete from DubVideo where %s homeworkid=%Q", DubVideoFilter(dubId).c_str(), homeworkId).c_str());
}

int DubVideoTbl::Select(const CString& homeworkId, const CString& dubId, CString& fileId, CString& fileTitle,
                        int& status) {
  // The outputs are cleared first, so that a missing row or a failed query, which comes back as an
  // empty cursor, leaves no old values.
  fileId.Empty();
  fileTitle.Empty();
  status = 0;
  CppSQLite3Query q = CBaseOpr::execQuery(
      dbutil::Sql("select * from DubVideo where %s HomeworkID=%Q", DubVideoFilter(dubId).c_str(), homeworkId).c_str());
  int rows = 0;
  if (!q.eof()) {
    fileId = q.getStringField("FileID");
    fileTitle = q.getStringField("FileTitle");
    status = q.getIntField("Status");
    rows = 1;
  }
  q.finalize();
  return rows;
}

#include "client/db/dub_video_table.h"

#include "client/db/base_opr.h"
#include "client/db/db_util.h"

bool DubVideoTbl::IsVideoUploaded(const CString& homeworkId, const CString& dubId) {
  std::string dubFilter = dubId.IsEmpty() ? std::string() : dbutil::Sql(" DubID = %Q and", dubId);
  CppSQLite3Query q = CBaseOpr::execQuery(
      dbutil::Sql("select * from DubVideo where %s HomeworkID=%Q", dubFilter.c_str(), homeworkId).c_str());
  bool uploaded = !q.eof() && q.getIntField("Status") == 1;
  q.finalize();
  return uploaded;
}

int DubVideoTbl::Insert(const CString& homeworkId, const CString& dubId, const CString& fileId,
                        const CString& fileTitle, int status, const CString& updateTime) {
  return CBaseOpr::execSql(dbutil::Sql("insert into DubVideo values(%Q, %Q, %Q, %Q, %d, %Q)", homeworkId, dubId,
                                       fileId, fileTitle, status, updateTime)
                               .c_str());
}

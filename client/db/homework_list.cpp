/*
 * Reads homework records from the table homeworklist by homework id. GetHomework goes through
 * LoadHomework, which runs the query and leaves the conversion of the row to ReadRow, so the
 * mapping from columns to fields stands in one place. GetHomeworkType bypasses that path and
 * fetches a single column. Nothing is cached here: each call queries the database again.
 */
#include "client/db/homework_list.h"

#include "client/db/base_opr.h"
#include "client/db/db_util.h"

// An id without a row gives a default-constructed item, which the caller cannot tell apart by a
// return value; LoadHomework reports whether the row exists.
tag_HomeworkItem HomeworkList::GetHomework(const CString& homeworkId) {
  tag_HomeworkItem item;
  LoadHomework(homeworkId, item);
  return item;
}

int HomeworkList::GetHomeworkType(const CString& homeworkId) {
  return CBaseOpr::getFirstFieldAsInt(
      dbutil::Sql("select Type from homeworklist where homeworkID=%Q", homeworkId).c_str());
}

bool HomeworkList::LoadHomework(const CString& homeworkId, tag_HomeworkItem& out) {
  // %Q writes the id as a quoted SQL literal with inner quotes doubled, so the id a'b is sent as
  // 'a''b' and cannot end the literal early.
  CppSQLite3Query q =
      CBaseOpr::execQuery(dbutil::Sql("select * from homeworklist where homeworkID=%Q", homeworkId).c_str());
  // Without a row, out keeps what the caller had in it; with one, it is replaced as a whole.
  if (q.eof()) return false;
  out = ReadRow(q);
  return true;
}

// Converts the row the query stands on and does not step it, so the caller checks eof first and
// moves on itself. Fields are fetched by column name, so column order does not matter, but the
// query must deliver every column named here, as select * does.
tag_HomeworkItem HomeworkList::ReadRow(CppSQLite3Query& q) {
  tag_HomeworkItem h;
  h.HomeworkID = q.getStringField("HomeworkID");
  h.SetID = q.getStringField("Set_ID");
  h.Begin = q.getInt64Field("Begin");
  h.End = q.getInt64Field("End");
  h.IsFinished = q.getIntField("IsFinished");
  h.IsExpired = q.getIntField("IsExpired");
  h.Point = q.getFloatField("Point");
  h.AvgPoint = q.getFloatField("AvgPoint");
  h.TotalPoint = q.getFloatField("TotalPoint");
  h.Complete = q.getFloatField("Complete");
  h.Status = q.getIntField("Status");
  h.Expire = q.getIntField("Expire");
  h.EssayID = q.getStringField("EssayID");
  h.SeqID = q.getStringField("SeqID");
  h.Exam = q.getIntField("Exam");
  h.Remark = q.getStringField("Remark");
  h.Marked = q.getIntField("Marked");
  h.NeedMark = q.getIntField("NeedMark");
  h.ShowAnswerTime = q.getIntField("ShowAnswerTime");
  h.UnitName = q.getStringField("UnitName");
  h.Column = q.getStringField("Column");
  h.Type = q.getIntField("Type");
  h.Name = q.getStringField("Name");
  h.UseTime = q.getIntField("Use_time");
  h.LimitTime = q.getIntField("Limit_time");
  h.SetType = q.getIntField("SetType");
  h.Lock = q.getIntField("Lock");
  h.FirstColumnID = q.getStringField("FirstColumnID");
  h.FirstColumnName = q.getStringField("FirstColumnName");
  h.SetModuleID = q.getStringField("SetModuleID");
  h.SetModuleName = q.getStringField("SetModuleName");
  h.EngineArea = q.getStringField("EngineArea");
  h.Link = q.getStringField("Link");
  h.FollowType = q.getIntField("FollowType");
  h.Introduction = q.getStringField("Introduction");
  h.Offline = q.getIntField("offline");
  h.ResID = q.getStringField("ResID");
  h.ShowRank = q.getIntField("ShowRank");
  h.Operation = q.getIntField("Operation");
  h.Competition = q.getIntField("Competition");
  h.LastUseTime = q.getIntField("LastUseTime");
  h.SubmitTime = q.getStringField("SubmitTime");
  h.RegionName = q.getStringField("RegionName");
  h.RejectScore = q.getIntField("RejectScore");
  h.Overtime = q.getIntField("Overtime");
  h.AllowOvertime = q.getIntField("AllowOvertime");
  h.PlanType = q.getStringField("PlanType");
  h.Week = q.getIntField("Week");
  h.HWOrd = q.getFloatField("HWOrd");
  h.ParentHWID = q.getStringField("ParentHWID");
  h.PlanBegin = q.getInt64Field("PlanBegin");  // seconds beyond 2038 need the 64 bits
  h.Mock = q.getIntField("Mock");
  h.DifficultyRate = q.getFloatField("DifficultyRate");
  h.PassLine = q.getFloatField("PassLine");
  h.Pass = q.getIntField("Pass");
  h.OnSentence = q.getIntField("OnSentence");
  h.PractiseCount = q.getIntField("PractiseCount");
  h.CompleteCount = q.getIntField("CompleteCount");
  // Derived, not a column of its own, and set last because it needs FirstColumnID and OnSentence
  // already read. Module 9 with OnSentence 1 gives true; module 9 with 0, or another module with
  // 1, gives false.
  h.PerSentence = h.FirstColumnID == "9" && h.OnSentence == 1;
  return h;
}

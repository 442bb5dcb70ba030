#include "client/db/essay_table.h"

#include "client/db/base_opr.h"
#include "client/db/db_util.h"

using dbutil::Sql;

int EssayTbl::AddEssay(const EssayRow& r) {
  if (CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from essay where EssayID=%Q", r.EssayID).c_str()) > 0) return 0;
  int rc = CBaseOpr::execSql(
      Sql("insert into essay (EssayID, ScoreType, [Column], Name, BackendName, Cover, Instruction, [Desc], Draft, "
          "MaxScore, Point, AvgPoint, SeqID, CreateTime, [Order], [Hide], IsNew, HasChild, ActiveChildID, ChildIDList) "
          "values (%Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %.2lf, %.2lf, %.2lf, %Q, %Q, %d, %d, %d, %d, %Q, %Q)",
          r.EssayID, r.ScoreType, r.Column, r.Name, r.BackendName, r.Cover, r.Instruction, r.Desc, r.Draft, r.MaxScore,
          r.Point, r.AvgPoint, r.SeqID, r.CreateTime, r.Order, r.Hide, r.New, r.HasChild, r.ActiveChildID,
          r.ChildIDList)
          .c_str());
  return rc < 0 ? rc : 1;
}

int EssayTbl::DeleteOthers(const std::vector<CString>& ids) {
  if (ids.empty()) return 0;
  std::string sql = "delete from essay where EssayID not in (";
  std::vector<std::string> values;
  for (const CString& id : ids) {
    sql += values.empty() ? "?" : ",?";
    values.push_back(id.str());
  }
  sql += ")";
  return CBaseOpr::execSqlWithTexts(sql.c_str(), values);
}

int EssayTbl::SaveEssayChild(const EssayRow& child) {
  return CBaseOpr::execSql(Sql("replace into EssayChild values(%Q, %Q)", child.EssayID, child.Desc).c_str());
}

int EssayTbl::UpdateEssayInfo(const CString& instruction, const CString& name, const CString& desc, float maxScore,
                              const CString& essayId, const CString& childIds) {
  std::string named;
  if (!name.IsEmpty()) named = Sql(", Name=%Q", name);
  return CBaseOpr::execSql(Sql("update essay set Instruction=%Q, [Desc]=%Q, MaxScore=%f, HasChild=%d, ChildIDList=%Q%s "
                               "where EssayID=%Q",
                               instruction, desc, static_cast<double>(maxScore), childIds.IsEmpty() ? 0 : 1, childIds,
                               named.c_str(), essayId)
                               .c_str());
}

std::vector<CString> EssayTbl::GetColumns() {
  std::vector<CString> columns;
  CppSQLite3Query q = CBaseOpr::execQuery(
      "select [Column] from essay where [Column] is not null and [Column] <> '' "
      "group by [Column] order by min([Order]), min(rowid)");
  for (; !q.eof(); q.nextRow()) columns.push_back(q.getStringField("Column"));
  return columns;
}

void EssayTbl::ClearAll() {
  CBaseOpr::execSql("delete from essay");
  CBaseOpr::execSql("delete from essay_hw");
}

int EssayTbl::LoadRow(const CString& essayId, EssayRow& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select * from essay where EssayID=%Q", essayId).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    out.EssayID = q.getStringField("EssayID");
    out.ScoreType = q.getStringField("ScoreType");
    out.Column = q.getStringField("Column");
    out.Name = q.getStringField("Name");
    out.BackendName = q.getStringField("BackendName");
    out.Cover = q.getStringField("Cover");
    out.Instruction = q.getStringField("Instruction");
    out.Desc = q.getStringField("Desc");
    out.Draft = q.getStringField("Draft");
    out.MaxScore = q.getFloatField("MaxScore");
    out.Point = q.getFloatField("Point");
    out.AvgPoint = q.getFloatField("AvgPoint");
    out.SeqID = q.getStringField("SeqID");
    out.CreateTime = q.getStringField("CreateTime");
    out.Order = q.getIntField("Order");
    out.Hide = q.getIntField("Hide");
    out.New = q.getIntField("IsNew");
    out.HasChild = q.getIntField("HasChild");
    out.ActiveChildID = q.getStringField("ActiveChildID");
    out.ChildIDList = q.getStringField("ChildIDList");
  }
  return count;
}

int EssayTbl::LoadExRow(const CString& table, const CString& essayId, const CString& ownerId, EssayExRow& out) {
  const bool homework = table.CompareNoCase("Essay_HW") == 0;
  if (!homework && table.CompareNoCase("Essay_Write") != 0) return 0;
  const char* owner = homework ? "HomeworkID" : "ExamID";
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from %s where EssayID=%Q and %s=%Q", homework ? "Essay_HW" : "Essay_Write", essayId, owner, ownerId)
          .c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    out.EssayID = q.getStringField("EssayID");
    out.Draft = q.getStringField("Draft");
    out.MaxScore = q.getFloatField("MaxScore");
    out.Point = q.getFloatField("Point");
    out.AvgPoint = q.getFloatField("AvgPoint");
    out.SeqID = q.getStringField("SeqID");
    out.CreateTime = q.getStringField("CreateTime");
    out.ActiveChildID = q.getStringField("ActiveChildID");
    out.OwnerID = q.getStringField(owner);
    out.ModuleName = q.getStringField("ModuleName");
    out.ModuleID = q.getStringField("ModuleID");
  }
  return count;
}

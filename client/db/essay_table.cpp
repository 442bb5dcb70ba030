/*
 * Reads and writes essays, their child texts and the separate copies of draft and scores that a
 * homework or an exam keeps for an essay. The homework and exam tables share their code: a table
 * name or the dynamic type of a row selects the table and its id column. Adding first looks for a
 * stored row and then updates or inserts, taking care of the draft already saved. The list queries
 * join an essay with its homework or exam row and attach the latter to the result as exRow.
 * Statements go through CBaseOpr, so a failed query looks like one without rows.
 */
#include "client/db/essay_table.h"

#include <string>

#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"

using dbutil::Sql;

namespace {

// kNone stands for a name that is neither table; methods that get it return before they run any
// SQL.
enum class ExTable { kNone, kHomework, kExam };

// The caller's name is just compared, ignoring case. The SQL receives the constant from TableName,
// so a table text from outside does not become part of a statement.
ExTable TableOf(const CString& table) {
  if (table.CompareNoCase(EssayTbl::kHomeworkTable) == 0) return ExTable::kHomework;
  if (table.CompareNoCase(EssayTbl::kExamTable) == 0) return ExTable::kExam;
  return ExTable::kNone;
}

// kNone would fall through to the exam table here and in OwnerColumn, so callers rule it out
// first.
const char* TableName(ExTable t) { return t == ExTable::kHomework ? EssayTbl::kHomeworkTable : EssayTbl::kExamTable; }
const char* OwnerColumn(ExTable t) { return t == ExTable::kHomework ? "HomeworkID" : "ExamID"; }

// "where EssayID=.. and HomeworkID|ExamID=.." of the table.
std::string ExWhere(ExTable t, const CString& id, const CString& essayId) {
  // For homework h1 and essay e1 this gives " where EssayID='e1' and HomeworkID='h1'". The leading
  // space lets it follow a statement directly, and the column goes in with %s because %Q would
  // make it a text literal.
  return Sql(" where EssayID=%Q and %s=%Q", essayId, OwnerColumn(t), id);
}

CString Ansi(const char* text) { return CStringUtil::Utf8ToAnsiString(text); }

// "?" placeholders for the ids and their texts.
std::string Placeholders(const std::vector<CString>& ids, std::vector<std::string>& values) {
  // Three ids give "?,?,?" and add three texts in the same order. The list is extended, not
  // cleared, so a caller can bind further values after the ids.
  std::string marks;
  for (const CString& id : ids) {
    marks += marks.empty() ? "?" : ",?";
    values.push_back(id.str());
  }
  return marks;
}

}  // namespace

// ---- essay and EssayChild ------------------------------------------------------------------------

int EssayTbl::GetEssay(const CString& essayId, EssayRow& out) {
  // Returns 1 for a stored essay and 0 for none. Pass a fresh row: without a match the fields stay
  // as they came in, and children already in the map are not removed.
  int count = 0;
  {
    // The inner block ends this cursor, and with it the statement, before the queries for the
    // children start.
    CppSQLite3Query q = CBaseOpr::execQuery(Sql("select * from essay where essayid=%Q", essayId).c_str());
    if (!q.eof()) {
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
      out.HasChild = q.getIntField("HasChild");
      out.ActiveChildID = q.getStringField("ActiveChildID");
      out.ChildIDList = q.getStringField("ChildIDList");
      count = 1;
    }
  }
  // Both the flag and the list are needed. "c1,c2" leads to two lookups, and an id without a row
  // in EssayChild is left out of the map.
  if (out.HasChild != 0 && !out.ChildIDList.IsEmpty()) {
    for (const CString& childId : CStringUtil::SplitByChar(out.ChildIDList, ',')) {
      EssayRow child;
      if (GetEssayChild(childId, child) > 0) out.children[childId] = child;
    }
  }
  return count;
}

// Fills just the id and the description; with no row it returns 0 and leaves out untouched.
int EssayTbl::GetEssayChild(const CString& childId, EssayRow& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select * from essaychild where essayid=%Q", childId).c_str());
  if (q.eof()) return 0;
  out.EssayID = q.getStringField("EssayID");
  out.Desc = q.getStringField("Desc");
  return 1;
}

std::vector<EssayRow> EssayTbl::GetEssayList(const CString& column) {
  // An empty column lists each essay. Order is a reserved word in SQL, so without the brackets the
  // statement would not compile. The filter text is converted to UTF-8 to match the stored texts.
  const std::string sql = column.IsEmpty()
                              ? std::string("select * from essay order by [Order];")
                              : Sql("select * from essay where column=%Q order by [Order];",
                                    CStringUtil::AnsiToUtf8String(column));
  std::vector<EssayRow> out;
  for (CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str()); !q.eof(); q.nextRow()) {
    EssayRow row;
    row.EssayID = q.getStringField("EssayID");
    row.ScoreType = q.getStringField("ScoreType");
    // These texts pass through the conversion from UTF-8, whereas GetEssay hands them out as they
    // are stored.
    row.Column = Ansi(q.getStringField("Column"));
    row.Name = Ansi(q.getStringField("Name"));
    row.Cover = Ansi(q.getStringField("Cover"));
    row.Instruction = Ansi(q.getStringField("Instruction"));
    row.Desc = Ansi(q.getStringField("Desc"));
    row.Draft = Ansi(q.getStringField("Draft"));
    row.MaxScore = q.getFloatField("MaxScore");
    row.Point = q.getFloatField("Point");
    row.AvgPoint = q.getFloatField("AvgPoint");
    row.SeqID = q.getStringField("SeqID");
    row.CreateTime = q.getStringField("CreateTime");
    row.Hide = q.getIntField("Hide");
    row.IsNew = q.getIntField("IsNew");
    out.push_back(row);
  }
  return out;
}

std::vector<CString> EssayTbl::GetColumns() {
  std::vector<CString> columns;
  // Grouping gives each column name once, placed by its smallest Order and, on a tie, by its
  // earliest row. If A has orders 5 and 9 and B has 3, the result is B, A. NULL and empty names
  // are dropped.
  CppSQLite3Query q = CBaseOpr::execQuery(
      "select [Column] from essay where [Column] is not null and [Column] <> '' "
      "group by [Column] order by min([Order]), min(rowid)");
  for (; !q.eof(); q.nextRow()) columns.push_back(q.getStringField("Column"));
  return columns;
}

int EssayTbl::AddEssay(EssayRow row) {
  EssayRow stored;
  // For a known essay the stored draft wins even when the new row carries one, because UpdateEssay
  // writes the Draft field in any case. UpdateDraft is the way to replace it.
  if (GetEssay(row.EssayID, stored) > 0) {
    row.Draft = stored.Draft;
    UpdateEssay(row);
    return 1;
  }
  // The values have no column list, so their number and order must match the table; SQLite refuses
  // the insert when the number differs.
  CBaseOpr::execSql(Sql("insert into essay values(%Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %lf, %lf, %lf, %Q, %Q, %d, %d, "
                        "%d, %d, %Q, %Q)",
                        row.EssayID, row.ScoreType, row.Column, row.Name, row.BackendName, row.Cover, row.Instruction,
                        row.Desc, row.Draft, row.MaxScore, row.Point, row.AvgPoint, row.SeqID, row.CreateTime,
                        row.Order, row.Hide, row.IsNew, row.HasChild, row.ActiveChildID, row.ChildIDList)
                        .c_str());
  return 1;
}

int EssayTbl::UpdateEssay(const EssayRow& row) {
  // These fields are overwritten even with empty values. Hide and ActiveChildID are not part of
  // the update and keep what is stored.
  std::string sql = Sql("update essay set Name=%Q, Instruction=%Q, [Desc]=%Q, Draft=%Q, MaxScore=%lf, Point=%lf, "
                        "AvgPoint=%lf, SeqID=%Q, CreateTime=%Q, IsNew=%d, HasChild=%d, ChildIDList=%Q",
                        row.Name, row.Instruction, row.Desc, row.Draft, row.MaxScore, row.Point, row.AvgPoint,
                        row.SeqID, row.CreateTime, row.IsNew, row.HasChild, row.ChildIDList);
  // From here on an empty text means "keep the stored value". Each piece begins with a comma
  // because it follows a complete assignment.
  if (!row.ScoreType.IsEmpty()) sql += Sql(", ScoreType=%Q", row.ScoreType);
  if (!row.Column.IsEmpty()) sql += Sql(", [Column]=%Q", row.Column);
  if (!row.Cover.IsEmpty()) sql += Sql(", Cover=%Q", row.Cover);
  if (!row.BackendName.IsEmpty()) sql += Sql(", BackendName=%Q", row.BackendName);
  // Order 0 also means "keep", so this method cannot set an order back to 0.
  if (row.Order != 0) sql += Sql(", [Order]=%d", row.Order);
  // The condition has to come last; without it the update would change the whole table.
  sql += Sql(" where EssayID=%Q", row.EssayID);
  CBaseOpr::execSql(sql.c_str());
  return 1;
}

int EssayTbl::UpdateEssayInfo(const CString& instruction, const CString& name, const CString& desc, float maxScore,
                              const CString& essayId, const CString& childIds) {
  std::string named;
  // An empty name leaves the stored one. The piece is already quoted, so it goes into the
  // statement below with %s.
  if (!name.IsEmpty()) named = Sql(", Name=%Q", name);
  // HasChild is derived from the list to keep the two in step: "c1,c2" stores 1 and an empty list
  // stores 0. GetEssay needs both to load children.
  return CBaseOpr::execSql(Sql("update essay set Instruction=%Q, [Desc]=%Q, MaxScore=%f, HasChild=%d, ChildIDList=%Q%s "
                               "where EssayID=%Q",
                               instruction, desc, static_cast<double>(maxScore), childIds.IsEmpty() ? 0 : 1, childIds,
                               named.c_str(), essayId)
                               .c_str());
}

// Writes the draft as given, so an empty text clears the stored one.
int EssayTbl::UpdateDraft(const CString& essayId, const CString& draft) {
  return CBaseOpr::execSql(Sql("update essay set Draft=%Q where EssayID=%Q", draft, essayId).c_str());
}

int EssayTbl::UpdatePoint(const CString& essayId, float avgPoint, float point) {
  // %f writes six decimals: two thirds is stored as 0.666667.
  return CBaseOpr::execSql(Sql("update essay set AvgPoint=%f,Point=%f where EssayID=%Q", static_cast<double>(avgPoint),
                               static_cast<double>(point), essayId)
                               .c_str());
}

int EssayTbl::UpdateSeqID(const CString& essayId, const CString& seqId) {
  return CBaseOpr::execSql(Sql("update essay set SeqID=%Q where EssayID=%Q", seqId, essayId).c_str());
}

int EssayTbl::UpdateNew(const CString& essayId, int isNew) {
  return CBaseOpr::execSql(Sql("update essay set IsNew=%d where EssayID=%Q", isNew, essayId).c_str());
}

int EssayTbl::SaveEssayChild(const EssayRow& child) {
  // "replace" first removes a row that has the same unique key. The values go in by position, id
  // before description.
  return CBaseOpr::execSql(Sql("replace into EssayChild values(%Q, %Q)", child.EssayID, child.Desc).c_str());
}

int EssayTbl::ClearEssays() {
  // Essay_Write and EssayChild keep their rows. The deletes are separate statements, so a caller
  // that needs both or neither must open a transaction around the call.
  CBaseOpr::execSql("delete from essay;");
  CBaseOpr::execSql("delete from essay_hw;");
  return 0;
}

int EssayTbl::DeleteEssaysNotIn(const std::vector<CString>& ids) {
  // SQLite accepts "not in ()" and finds it true for each row, so an empty list would empty the
  // table.
  if (ids.empty()) return 0;
  std::vector<std::string> values;
  // Ids a and b give "not in (?,?)", with the ids bound as values. The length of the list is
  // therefore bounded by SQLite's limit on parameters.
  const std::string sql = "delete from essay where EssayID not in (" + Placeholders(ids, values) + ")";
  return CBaseOpr::execSqlWithTexts(sql.c_str(), values);
}

// ---- Essay_HW and Essay_Write --------------------------------------------------------------------

int EssayTbl::AddExRow(const std::shared_ptr<EssayExRow>& row) {
  if (!row) return -1;
  // This time is used by the insert alone; an update keeps the creation time already stored.
  const CString now = CTimeUtil::Now();
  std::string insert;
  std::shared_ptr<EssayExRow> stored;
  CString table, id;
  // The dynamic type of the row chooses the table. The insert text is prepared here, while the
  // concrete type is known, and is dropped if a stored row turns up.
  if (auto* hw = dynamic_cast<EssayHwRow*>(row.get())) {
    insert = Sql("insert into %s (HomeworkID,EssayID,Draft,MaxScore,Point,AvgPoint,SeqID,CreateTime,ModuleName,ModuleID,"
                 "name) values(%Q, %Q, %Q, %lf, %lf, %lf, %Q, %Q, %Q, %Q, %Q)",
                 kHomeworkTable, hw->HomeworkID, hw->EssayID, hw->Draft, hw->MaxScore, hw->Point, hw->AvgPoint,
                 hw->SeqID, now, hw->ModuleName, hw->ModuleID, hw->Name);
    // The row to load into must be of the same kind, because LoadExRow refuses a table and a row
    // type that do not match.
    stored = std::make_shared<EssayHwRow>();
    table = kHomeworkTable;
    id = hw->HomeworkID;
  } else if (auto* write = dynamic_cast<EssayWriteRow*>(row.get())) {
    insert = Sql("insert into %s (ExamID,ModuleName,ModuleID,EssayID,Draft,MaxScore,Point,AvgPoint,SeqID,CreateTime,"
                 "name) values( %Q, %Q,%Q, %Q, %Q, %lf, %lf, %lf, %Q, %Q, %Q)",
                 kExamTable, write->ExamID, write->ModuleName, write->ModuleID, write->EssayID, write->Draft,
                 write->MaxScore, write->Point, write->AvgPoint, write->SeqID, now, write->Name);
    stored = std::make_shared<EssayWriteRow>();
    table = kExamTable;
    id = write->ExamID;
  } else {
    return -1;  // a row of neither table
  }
  if (LoadExRow(table, id, row->EssayID, stored) > 0) {
    // UpdateExRow writes the draft in any case, so an empty one is filled from the database first
    // to avoid erasing saved text. A draft that is not empty replaces the stored one, unlike in
    // AddEssay. The caller's row object is changed by these two assignments.
    if (row->Draft.IsEmpty()) row->Draft = stored->Draft;
    row->CreateTime = stored->CreateTime;
    UpdateExRow(row);
  } else {
    CBaseOpr::execSql(insert.c_str());
  }
  return 1;
}

int EssayTbl::LoadExRow(const CString& table, const CString& id, const CString& essayId,
                        const std::shared_ptr<EssayExRow>& row) {
  // The result is -1 for a null row, 0 for a mismatch or no match, and 1 when the row was filled.
  // With 0 its fields stay as they were.
  if (!row) return -1;
  const ExTable t = TableOf(table);
  auto* hw = dynamic_cast<EssayHwRow*>(row.get());
  auto* write = dynamic_cast<EssayWriteRow*>(row.get());
  // Table name and row type must agree: an EssayHwRow with the exam table ends here without a
  // query.
  if (!(t == ExTable::kHomework && hw != nullptr) && !(t == ExTable::kExam && write != nullptr)) return 0;
  CppSQLite3Query q = CBaseOpr::execQuery(
      (Sql("select * from %s", TableName(t)) + ExWhere(t, id, essayId)).c_str());
  if (q.eof()) return 0;
  row->EssayID = q.getStringField("EssayID");
  row->Draft = q.getStringField("Draft");
  row->MaxScore = q.getFloatField("MaxScore");
  row->Point = q.getFloatField("Point");
  row->AvgPoint = q.getFloatField("AvgPoint");
  row->SeqID = q.getStringField("SeqID");
  row->CreateTime = q.getStringField("CreateTime");
  row->ActiveChildID = q.getStringField("ActiveChildID");
  // After the check above, a null hw means that write is set, so the other branch needs no test of
  // its own.
  if (hw != nullptr) {
    hw->HomeworkID = q.getStringField("HomeworkID");
    hw->ModuleName = q.getStringField("ModuleName");
    hw->ModuleID = q.getStringField("ModuleID");
  } else {
    write->ExamID = q.getStringField("ExamID");
    write->ModuleName = q.getStringField("ModuleName");
    write->ModuleID = q.getStringField("ModuleID");
  }
  return 1;
}

int EssayTbl::UpdateExRow(const std::shared_ptr<EssayExRow>& row) {
  if (!row) return -1;
  ExTable t = ExTable::kNone;
  CString id;
  if (const auto* hw = dynamic_cast<const EssayHwRow*>(row.get())) {
    t = ExTable::kHomework;
    id = hw->HomeworkID;
  } else if (const auto* write = dynamic_cast<const EssayWriteRow*>(row.get())) {
    t = ExTable::kExam;
    id = write->ExamID;
  } else {
    return -1;
  }
  std::string sql = Sql("update %s set ", TableName(t));
  // A maximum of 0 or less keeps the stored one. The comma stands at the end of this piece because
  // Draft follows in either case: 15 gives "set MaxScore=15.000000, Draft=..." and 0 gives "set
  // Draft=...".
  if (row->MaxScore > 0) sql += Sql("MaxScore=%lf, ", row->MaxScore);
  sql += Sql("Draft=%Q, Point=%lf, AvgPoint=%lf, SeqID=%Q, CreateTime=%Q", row->Draft, row->Point, row->AvgPoint,
             row->SeqID, row->CreateTime);
  // An empty name keeps the stored one; this piece comes after a complete list, so its comma
  // leads.
  if (!row->Name.IsEmpty()) sql += Sql(", name=%Q", row->Name);
  sql += ExWhere(t, id, row->EssayID);
  CBaseOpr::execSql(sql.c_str());
  return 1;
}

int EssayTbl::UpdateExDraft(const CString& table, const CString& id, const CString& essayId, const CString& draft,
                            const CString& activeChildId) {
  const ExTable t = TableOf(table);
  if (t == ExTable::kNone) return 0;
  std::string sql = Sql("update %s set Draft=%Q", TableName(t), draft);
  // An empty child id leaves the active child as it is instead of clearing it.
  if (!activeChildId.IsEmpty()) sql += Sql(", ActiveChildID=%Q", activeChildId);
  return CBaseOpr::execSql((sql + ExWhere(t, id, essayId)).c_str());
}

int EssayTbl::UpdateExScore(const CString& table, const CString& id, const CString& essayId, float maxScore,
                            float avgPoint, float point) {
  const ExTable t = TableOf(table);
  if (t == ExTable::kNone) return 0;
  // Unlike UpdateExRow, this also writes a maximum of 0.
  return CBaseOpr::execSql((Sql("update %s set MaxScore=%f, AvgPoint=%f, Point=%f", TableName(t),
                                static_cast<double>(maxScore), static_cast<double>(avgPoint),
                                static_cast<double>(point)) +
                            ExWhere(t, id, essayId))
                               .c_str());
}

int EssayTbl::UpdateExSeqID(const CString& table, const CString& id, const CString& essayId, const CString& seqId) {
  const ExTable t = TableOf(table);
  if (t == ExTable::kNone) return 0;
  return CBaseOpr::execSql((Sql("update %s set SeqID=%Q", TableName(t), seqId) + ExWhere(t, id, essayId)).c_str());
}

int EssayTbl::UpdateExPoint(const CString& table, const CString& id, const CString& essayId, float point) {
  const ExTable t = TableOf(table);
  if (t == ExTable::kNone) return 0;
  // Changes the score alone; the average and the maximum stay as stored.
  return CBaseOpr::execSql(
      (Sql("update %s set Point=%f", TableName(t), static_cast<double>(point)) + ExWhere(t, id, essayId)).c_str());
}

int EssayTbl::SetActiveChild(const CString& homeworkId, const CString& examId, const CString& essayId,
                             const CString& activeChildId) {
  // An id of "0" counts as absent, just like an empty one.
  auto given = [](const CString& id) { return !id.IsEmpty() && id != "0"; };
  std::string sql;
  // The homework comes first, then the exam, then the essay itself. Homework "0" with exam "12"
  // updates Essay_Write, and "0" for both updates the essay row.
  if (given(homeworkId)) {
    sql = Sql("update Essay_HW set ActiveChildID=%Q where EssayID=%Q and HomeworkID=%Q", activeChildId, essayId,
              homeworkId);
  } else if (given(examId)) {
    sql = Sql("update Essay_Write set ActiveChildID=%Q where EssayID=%Q and ExamID=%Q", activeChildId, essayId, examId);
  } else {
    sql = Sql("update essay set ActiveChildID=%Q where EssayID=%Q", activeChildId, essayId);
  }
  return CBaseOpr::execSql(sql.c_str());
}

namespace {

// One joined row of the homework or exam list; the attached row gets the kind's own columns.
template <typename Ex>
void AppendJoined(CppSQLite3Query& q, std::shared_ptr<Ex> ex, std::vector<EssayRow>& out) {
  EssayRow row;
  // Fields are found by exact name and a missing one throws, so both list queries must return each
  // name read here in the same spelling, including the lower-case "name".
  row.EssayID = q.getStringField("EssayID");
  row.Name = Ansi(q.getStringField("name"));
  row.Desc = q.getStringField("Desc");
  row.MaxScore = q.getFloatField("MaxScore");
  row.ChildIDList = q.getStringField("ChildIDList");
  row.HasChild = q.getIntField("HasChild");
  ex->EssayID = row.EssayID;
  ex->SeqID = q.getStringField("SeqID");
  ex->AvgPoint = q.getFloatField("AvgPoint");
  ex->MaxScore = row.MaxScore;
  ex->Point = q.getFloatField("Point");
  ex->CreateTime = q.getStringField("CreateTime");
  ex->Draft = q.getStringField("Draft");
  ex->ModuleID = q.getStringField("ModuleID");
  ex->ModuleName = Ansi(q.getStringField("ModuleName"));
  ex->Name = row.Name;
  ex->ActiveChildID = q.getStringField("ActiveChildID");
  // The pointer is moved after its last use, as ex is null from here on.
  row.exRow = std::move(ex);
  out.push_back(row);
}

}  // namespace

void EssayTbl::GetHomeworkEssays(const CString& homeworkId, std::vector<EssayRow>& out) {
  // The description and the child data come from the essay, while the draft, scores and active
  // child come from the homework row. A homework row whose essay is absent does not appear in the
  // join. Results are appended to what out already holds.
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select b.name as name,b.HomeworkID as HomeworkID,a.Desc as Desc,b.ModuleName as ModuleName ,b.ModuleID as "
          "ModuleID , b.EssayID as EssayID, b.Draft as Draft,b.CreateTime as CreateTime ,b.MaxScore as MaxScore , "
          "b.AvgPoint as AvgPoint, b.SeqID as SeqID,b.Point as Point , a.HasChild as HasChild, a.ChildIDList as "
          "ChildIDList, b.ActiveChildID as ActiveChildID  from essay a,Essay_HW b where b.HomeworkID=%Q and "
          "a.essayid=b.essayid order by name;",
          homeworkId)
          .c_str());
  for (; !q.eof(); q.nextRow()) {
    // Each result needs its own object because exRow shares it; reusing one would leave the last
    // row's values in all of them.
    auto hw = std::make_shared<EssayHwRow>();
    hw->HomeworkID = q.getStringField("HomeworkID");
    AppendJoined(q, hw, out);
  }
}

void EssayTbl::GetExamEssays(const CString& examId, std::vector<EssayRow>& out) {
  // Works like the homework list with the exam's table, but without "order by", so callers cannot
  // rely on the order of the rows.
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select b.name as name,a.Desc as Desc,b.ExamID as ExamID,b.ModuleName as ModuleName ,b.ModuleID as ModuleID "
          ", b.EssayID as EssayID, b.Draft as Draft,b.CreateTime as CreateTime ,b.MaxScore as MaxScore , b.AvgPoint as "
          "AvgPoint, b.SeqID as SeqID,b.Point as Point , a.HasChild as HasChild, a.ChildIDList as ChildIDList, "
          "b.ActiveChildID as ActiveChildID  from essay a,essay_write b where b.examid=%Q and a.essayid=b.essayid;",
          examId)
          .c_str());
  for (; !q.eof(); q.nextRow()) {
    auto write = std::make_shared<EssayWriteRow>();
    write->ExamID = q.getStringField("ExamID");
    AppendJoined(q, write, out);
  }
}

// One row without a draft is enough for true; a homework without rows gives false.
bool EssayTbl::HasEmptyDraft(const CString& homeworkId) {
  if (homeworkId.IsEmpty()) return false;
  // A row never given a draft holds NULL: it has no draft either.
  return CBaseOpr::getFirstFieldAsInt(
             Sql("select count(*) from Essay_HW where ifnull(Draft,'')='' and HomeworkID=%Q", homeworkId).c_str()) != 0;
}

int EssayTbl::CountLowScores(const CString& id, const CString& table) {
  const ExTable t = TableOf(table);
  if (t == ExTable::kNone) return 0;
  // Exactly 60 percent does not count as low: with real values, 59.0 of 100.0 is counted and 60.0
  // of 100.0 is not. A maximum of 0 or NULL makes the quotient NULL, and such a row is not
  // counted.
  return CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) from %s where Point/MaxScore<0.60 and %s=%Q", TableName(t), OwnerColumn(t), id).c_str());
}

void EssayTbl::DeleteExRowsNotIn(const CString& id, const CString& table, const std::vector<CString>& essayIds) {
  const ExTable t = TableOf(table);
  // An empty list deletes nothing; "not in ()" would otherwise match each row of this homework or
  // exam.
  if (t == ExTable::kNone || essayIds.empty()) return;
  std::vector<std::string> values;
  const std::string marks = Placeholders(essayIds, values);
  // The owner's id is added after the essay ids because its "?" stands last. Essays a and b of
  // homework h1 bind a, b, h1 to "not in (?,?) and HomeworkID=?".
  values.push_back(id.str());
  const std::string sql = Sql("delete from %s where EssayID not in (", TableName(t)) + marks + ") and " +
                          OwnerColumn(t) + "=?";
  CBaseOpr::execSqlWithTexts(sql.c_str(), values);
}

// Replaces a parent essay's id with that of its active child: "e1" with active child "c2" becomes
// compositionId "c2" and parentId "e1". Type 0 takes the active child from the homework row, 1
// from the exam row, and other types from the essay itself.
void EssayTbl::ResolveMarkTarget(int type, const CString& id, CString& compositionId, CString& parentId) {
  EssayRow essay;
  // The lookups use compositionId as passed in, so they have to run before it is overwritten
  // below.
  GetEssay(compositionId, essay);
  std::shared_ptr<EssayExRow> ex;
  if (type == 0) {
    ex = std::make_shared<EssayHwRow>();
    LoadExRow(kHomeworkTable, id, compositionId, ex);
  } else if (type == 1) {
    ex = std::make_shared<EssayWriteRow>();
    LoadExRow(kExamTable, id, compositionId, ex);
  }
  // An essay without children keeps its id, and parentId stays as the caller set it.
  if (essay.HasChild == 0) return;
  if (ex) {
    compositionId = ex->ActiveChildID;
    parentId = ex->EssayID;
  } else {
    compositionId = essay.ActiveChildID;
    parentId = essay.EssayID;
  }
}

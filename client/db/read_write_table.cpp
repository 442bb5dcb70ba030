/*
 * Stores combinations, their questions and the infos of those questions, and keeps the user's
 * input, points and handled state in separate result tables. The content tables are joined by
 * CombID and QuesID, while the owner, a homework or an exam, is looked up in RW_Comb and the
 * result tables. An info and its result row meet through a text key built from PreOrder and Order,
 * so both sides have to use makeOrderKey. Saving an input marks the row unhandled, and writing a
 * score marks it handled. RW_Struct stands apart and holds one summary record for an ExamID.
 */
#include "client/db/read_write_table.h"

#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"

using dbutil::Sql;

namespace {

// Used for names, module names and the struct columns; the other text fields are handed out as
// they are stored.
CString FromUtf8(const char* text) { return CStringUtil::Utf8ToAnsiString(text); }

// HomeworkID = id, or ExamID = id, as a quoted literal.
std::string Owner(bool byExam, const CString& id) {
  // The id is quoted here, so callers insert the condition with %s; %Q would turn the whole
  // condition into a string literal.
  return byExam ? Sql("ExamID=%Q", id) : Sql("HomeworkID=%Q", id);
}

// An empty combId gives no condition, and the query then covers all combinations of the owner. The
// text has no leading space, so the caller's format supplies it.
std::string CombCondition(const CString& combId) {
  return combId.IsEmpty() ? std::string() : Sql("and CombID=%Q", combId);
}

const char* ResultTable(bool sub) { return sub ? "RW_Result_Sub" : "RW_Result"; }

}  // namespace

// The text kept in [Order] of the result tables, whereas RW_Info holds the two numbers in columns
// of their own. PreOrder 2 with order 3 gives "2_3"; PreOrder -1 means there is none, and order 3
// alone gives "3".
CString CReadWriteTable::makeOrderKey(int preOrder, int order) {
  CString key;
  if (preOrder == -1) {
    key.Format("%d", order);
  } else {
    key.Format("%d_%d", preOrder, order);
  }
  return key;
}

// The inverse of makeOrderKey: "2_3" gives 2 and 3, "3" gives -1 and 3. Text that does not split
// into exactly two parts is read as a plain order by atoi, which yields 0 when no digits lead it.
// The result is 1 in either case.
int CReadWriteTable::parseOrderKey(const CString& key, int& preOrder, int& order) {
  std::vector<CString> parts = CStringUtil::Split(key, "_", false);
  if (parts.size() == 2) {
    preOrder = std::atoi(parts[0]);
    order = std::atoi(parts[1]);
  } else {
    order = std::atoi(key);
    preOrder = -1;
  }
  return 1;
}

// Name and ModuleName have to be UTF-8, because getCombs converts them when reading. The row is
// found again only through the HomeworkID or ExamID stored here. Points are rounded to two
// decimals, 3.333 to 3.33.
int CReadWriteTable::insertComb(RwCombRow row) {
  return CBaseOpr::execSql(Sql("insert into RW_Comb (ID,HomeworkID,Name,Content,Point,TotalPoint,ExamID,ModuleName) "
                               "values (%Q, %Q, %Q, %Q, %.2lf, %.2lf,%Q,%Q)",
                               row.ID, row.HomeworkID, row.Name, row.Content, row.Point, row.TotalPoint, row.ExamID,
                               row.ModuleName)
                               .c_str());
}

int CReadWriteTable::insertQues(RwQuesRow row) {
  return CBaseOpr::execSql(Sql("insert into RW_Ques (ID,CombID,Name,Content,Type,ModuleName) values "
                               "(%Q, %Q, %Q, %Q, %d, %Q)",
                               row.ID, row.CombID, row.Name, row.Content, row.Type, row.ModuleName)
                               .c_str());
}

// The record's HomeworkID, ExamID and MaxPoint are not stored in RW_Info; makeResultRow carries
// them over to the result row. Order and PreOrder are written as numbers and must stay the same
// pair that went into the result key, or loadResult finds nothing.
int CReadWriteTable::insertInfo(RwInfoRow row) {
  return CBaseOpr::execSql(
      Sql("insert into RW_Info (QuesID,CombID,Analysis,Choose,Content,Translate,Tag,Answer,keyword,Type,[Order],"
          "PreOrder,HasNext,Point) values (%Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %d, %d, %d, %d, %f)",
          row.QuesID, row.CombID, row.Analysis, row.Choose, row.Content, row.Translate, row.Tag, row.Answer,
          row.keyword, row.Type, row.Order, row.PreOrder, row.HasNext, static_cast<double>(row.Point))
          .c_str());
}

// Prepares the result row that belongs to an info. Input, Point, IsHandled and IsMissed are not
// set and keep the defaults of RwResultRow. The key comes from makeOrderKey, as the later lookups
// rebuild it from the same two numbers.
RwResultRow CReadWriteTable::makeResultRow(const RwInfoRow& info) {
  RwResultRow row;
  row.HomeworkID = info.HomeworkID;
  row.ExamID = info.ExamID;
  row.CombID = info.CombID;
  row.QuesID = info.QuesID;
  row.Answer = info.Answer;
  row.CTime = CTimeUtil::Now();
  row.Order = makeOrderKey(info.PreOrder, info.Order);
  row.MaxPoint = info.MaxPoint;
  return row;
}

// The two tables differ in one column: MaxPoint goes to RW_Result only and is dropped for
// RW_Result_Sub, so countNotFull can work on RW_Result alone.
int CReadWriteTable::insertResult(RwResultRow row, bool sub) {
  if (sub) {
    return CBaseOpr::execSql(Sql("insert into RW_Result_Sub (HomeworkID,ExamID,CombID,QuesID,Input,Answer,CTime,"
                                 "[Order],IsHandled,IsMissed,Point) values (%Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %d, %d, "
                                 "%.2lf)",
                                 row.HomeworkID, row.ExamID, row.CombID, row.QuesID, row.Input, row.Answer, row.CTime,
                                 row.Order, row.IsHandled, row.IsMissed, row.Point)
                                 .c_str());
  }
  return CBaseOpr::execSql(Sql("insert into RW_Result (HomeworkID,ExamID,CombID,QuesID,Input,Answer,CTime,[Order],"
                               "IsHandled,IsMissed,Point,MaxPoint) values (%Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %d, %d, "
                               "%.2lf, %.2lf)",
                               row.HomeworkID, row.ExamID, row.CombID, row.QuesID, row.Input, row.Answer, row.CTime,
                               row.Order, row.IsHandled, row.IsMissed, row.Point, row.MaxPoint)
                               .c_str());
}

// Builds the tree from the top down: each combination loads its questions, each question its
// infos, and each info its saved result. New nodes are appended, so a list that is to be refilled
// has to be emptied first, for example with clearTree. The result is 0 even when nothing matches;
// the size of out tells whether something was found.
int CReadWriteTable::getCombs(bool byExam, const CString& id, const CString& combId, RwCombList& out) {
  std::string sql = Sql(" select * from RW_Comb where %s", Owner(byExam, id));
  if (!combId.IsEmpty()) sql += Sql(" and id=%Q", combId);
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  for (; !q.eof(); q.nextRow()) {
    auto comb = std::make_shared<HomeworkStruct::Combination>();
    comb->ModuleName = FromUtf8(q.getStringField("ModuleName"));
    comb->ID = q.getStringField("ID");
    comb->Name = FromUtf8(q.getStringField("Name"));
    comb->Content = q.getStringField("Content");
    comb->Point = static_cast<float>(q.getFloatField("Point"));
    comb->TotalPoint = static_cast<float>(q.getFloatField("TotalPoint"));
    comb->WindowInt = 0;
    loadQuestions(byExam, id, comb->ID, comb->Questions);
    out.push_back(comb);
  }
  return 0;
}

// RW_Ques is searched by combination only. The owner is passed on because loadResult needs it to
// pick the right result row.
int CReadWriteTable::loadQuestions(bool byExam, const CString& id, const CString& combId,
                                   std::vector<std::shared_ptr<HomeworkStruct::Question>>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql(" select * from RW_Ques where CombID=%Q", combId).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow()) {
    auto ques = std::make_shared<HomeworkStruct::Question>();
    ques->ID = q.getStringField("ID");
    ques->Name = FromUtf8(q.getStringField("Name"));
    ques->Content = q.getStringField("Content");
    ques->ModuleName = FromUtf8(q.getStringField("ModuleName"));
    ques->Type = q.getIntField("Type");
    loadInfos(byExam, id, ques->ID, combId, ques->Infos);
    out.push_back(ques);
    ++count;
  }
  return count;
}

int CReadWriteTable::loadInfos(bool byExam, const CString& id, const CString& quesId, const CString& combId,
                               std::vector<std::shared_ptr<HomeworkStruct::Info>>& out) {
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql(" select * from RW_Info where QuesID=%Q and CombID=%Q", quesId, combId).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow()) {
    auto info = std::make_shared<HomeworkStruct::Info>();
    info->QuesID = q.getStringField("QuesID");
    info->CombID = q.getStringField("CombID");
    info->Analysis = q.getStringField("Analysis");
    info->Choose = q.getStringField("Choose");
    info->Content = q.getStringField("Content");
    info->Translate = q.getStringField("Translate");
    info->Tag = q.getStringField("Tag");
    info->Answer = q.getStringField("Answer");
    info->keyword = q.getStringField("keyword");
    info->Type = q.getIntField("Type");
    info->Order = q.getIntField("Order");
    // A NULL PreOrder has to become -1, not 0: makeOrderKey would turn order 3 into "0_3" instead
    // of "3", and the result row would not be found.
    info->PreOrder = q.getIntField("PreOrder", -1);
    info->HasNext = q.getIntField("HasNext");
    info->Point = q.getFloatField("Point");
    loadResult(byExam, id, combId, quesId, info->PreOrder, info->Order, *info);
    out.push_back(info);
    ++count;
  }
  return count;
}

// Fills in the time, input and handled state of one info. RW_Result is read first and RW_Result_Ex
// second, so a row in the latter wins. With no row in either table the info keeps the values it
// came with.
int CReadWriteTable::loadResult(bool byExam, const CString& id, const CString& combId, const CString& quesId,
                                int preOrder, int order, HomeworkStruct::Info& info) {
  CString key = makeOrderKey(preOrder, order);
  {
    CppSQLite3Query q = CBaseOpr::execQuery(Sql(" select * from RW_Result where %s and CombID=%Q and QuesID=%Q and "
                                                "[Order]=%Q",
                                                Owner(byExam, id), combId, quesId, key)
                                                .c_str());
    if (!q.eof()) {
      info.CTime = q.getStringField("CTime");
      info.Input = q.getStringField("Input");
      info.IsHandled = q.getIntField("IsHandled") != 0;
    }
  }
  CppSQLite3Query ex = CBaseOpr::execQuery(Sql(" select * from RW_Result_Ex where %s and CombID=%Q and QuesID=%Q "
                                               "and [Order]=%Q",
                                               Owner(byExam, id), combId, quesId, key)
                                               .c_str());
  // An Ex row replaces time and input and makes the info count as unhandled, whatever flag the row
  // itself carries. This lasts until deleteHandledEx removes the row.
  if (!ex.eof()) {
    info.CTime = ex.getStringField("CTime");
    info.Input = ex.getStringField("Input");
    info.IsHandled = false;
  }
  return 1;
}

// Empties the tree from the leaves up. The nodes are shared, so a question obtained from
// findQuestion stays alive but loses its infos, while an info held elsewhere stays as it is.
void CReadWriteTable::clearTree(RwCombList& list) {
  for (auto& comb : list) {
    for (auto& ques : comb->Questions) ques->Infos.clear();
    comb->Questions.clear();
  }
  list.clear();
}

// Searches the loaded tree, not the database. The loops run to the end, so the last match wins if
// an id occurs twice; without a match the pointer is null. The node found is shared with the list,
// and changes to it show in the tree.
std::shared_ptr<HomeworkStruct::Question> CReadWriteTable::findQuestion(const RwCombList& list, const CString& combId,
                                                                        const CString& quesId) {
  std::shared_ptr<HomeworkStruct::Question> found;
  for (const auto& comb : list) {
    if (comb->ID != combId) continue;
    for (const auto& ques : comb->Questions) {
      if (ques->ID == quesId) found = ques;
    }
  }
  return found;
}

// Both numbers must match, so an info without a PreOrder is found only with -1. As in
// findQuestion, the last match wins and null means none.
std::shared_ptr<HomeworkStruct::Info> CReadWriteTable::findInfo(const RwCombList& list, const CString& combId,
                                                                const CString& quesId, int preOrder, int order) {
  std::shared_ptr<HomeworkStruct::Info> found;
  for (const auto& comb : list) {
    if (comb->ID != combId) continue;
    for (const auto& ques : comb->Questions) {
      if (ques->ID != quesId) continue;
      for (const auto& info : ques->Infos) {
        if (info->PreOrder == preOrder && info->Order == order) found = info;
      }
    }
  }
  return found;
}

// Changes an existing row and adds none, so the result row must have been inserted before.
// IsHandled goes back to 0, which makes getUnhandled return the row again even if it had been
// scored.
int CReadWriteTable::saveInput(bool byExam, const CString& id, const CString& combId, const CString& quesId,
                               int preOrder, int order, const CString& input, double point) {
  return CBaseOpr::execSql(Sql(" Update RW_Result Set Input=%Q, CTime=datetime('now','localtime'), IsHandled=0, "
                               "point=%.2lf where %s and CombID=%Q and QuesID=%Q and [Order]=%Q",
                               input, point, Owner(byExam, id), combId, quesId, makeOrderKey(preOrder, order))
                               .c_str());
}

// Changes the flag alone; input, points and time stay as saved.
int CReadWriteTable::setHandled(bool byExam, const CString& id, const CString& combId, const CString& quesId,
                                int preOrder, int order, bool handled) {
  return CBaseOpr::execSql(Sql(" Update RW_Result Set IsHandled=%d where %s and CombID=%Q and QuesID=%Q and "
                               "[Order]=%Q",
                               handled ? 1 : 0, Owner(byExam, id), combId, quesId, makeOrderKey(preOrder, order))
                               .c_str());
}

bool CReadWriteTable::isHandled(bool byExam, const CString& id, const CString& combId, const CString& quesId,
                                int preOrder, int order) {
  return CBaseOpr::getFirstFieldAsInt(Sql(" select ishandled from RW_Result where %s and CombID=%Q and QuesID=%Q "
                                          "and [Order]=%Q",
                                          Owner(byExam, id), combId, quesId, makeOrderKey(preOrder, order))
                                          .c_str()) == 1;
}

// Takes the first row in descending order of CTime. The comparison is by text, which follows time
// for the year-first form that SQLite's datetime writes. Without rows the output is left untouched
// and the result is still 1, so the caller should hand in a known start value.
int CReadWriteTable::getLastTime(bool byExam, const CString& id, CString& time) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql(" select CTime from RW_Result where %s order by CTime desc", Owner(byExam, id)).c_str());
  if (!q.eof()) time = q.getStringField("CTime");
  return 1;
}

// Rows with an empty input are returned too; hasUnhandledAnswers and hasUnhandledEmpty tell the
// two kinds apart.
int CReadWriteTable::getUnhandled(bool byExam, const CString& id, const CString& combId,
                                  std::vector<RwAnswerRow>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql(" select * from RW_Result where %s and IsHandled=0 %s", Owner(byExam, id), CombCondition(combId)).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow()) {
    RwAnswerRow row;
    row.CombID = q.getStringField("CombID");
    row.QuesID = q.getStringField("QuesID");
    row.Answer = q.getStringField("Answer");
    row.Input = q.getStringField("Input");
    row.Point = q.getFloatField("Point");
    // Turns the stored key back into the two numbers, so that the row can be passed to calls such
    // as setHandled.
    parseOrderKey(q.getStringField("Order"), row.PreOrder, row.Order);
    out.push_back(row);
    ++count;
  }
  return count;
}

// Counts only rows with some input, as hasUnhandledEmpty counts those with an empty one. A NULL
// input meets neither condition, since SQL comparisons with NULL are not true.
bool CReadWriteTable::hasUnhandledAnswers(bool byExam, const CString& id, const CString& combId) {
  return CBaseOpr::getFirstFieldAsInt(Sql(" select count(*) from RW_Result where %s and Input<>'' and IsHandled=0 %s",
                                          Owner(byExam, id), CombCondition(combId))
                                          .c_str()) != 0;
}

bool CReadWriteTable::hasUnhandledEmpty(bool byExam, const CString& id, const CString& combId) {
  return CBaseOpr::getFirstFieldAsInt(Sql(" select count(*) from RW_Result where %s and Input='' and IsHandled=0 %s",
                                          Owner(byExam, id), CombCondition(combId))
                                          .c_str()) != 0;
}

// Writes input and score and marks the row handled in one statement. The row is matched by CombID,
// QuesID and the key in row.Order, which must have the form made by makeOrderKey; the owner ids in
// the record are not used. A failed update is logged, and the result is 1 all the same.
int CReadWriteTable::updateScore(RwResultRow row, bool sub) {
  std::string sql = Sql("update %s set input=%Q, point=%.2lf, ishandled=1,cTime=datetime('now','localtime') where "
                        "combid=%Q and quesid=%Q and [order]=%Q",
                        ResultTable(sub), row.Input, row.Point, row.CombID, row.QuesID, row.Order);
  if (CBaseOpr::execSql(sql.c_str()) < 1) VEK_LOG(LOG_ERROR, "updateScore fail: %s", sql.c_str());
  return 1;
}

// One transaction covers the whole list. A row that cannot be updated is logged by updateScore and
// does not stop the others, so the result speaks only for the commit: 0, or kFailed.
int CReadWriteTable::saveResults(const std::vector<RwResultRow>& rows, bool sub) {
  CBaseOpr::beginTrans();
  for (const RwResultRow& row : rows) updateScore(row, sub);
  return CBaseOpr::commitTrans() ? 0 : CBaseOpr::kFailed;
}

// Takes the owner's rows back to the unanswered state. The rows themselves, their reference
// answers, MaxPoint and CTime remain, so saveInput can fill them again.
int CReadWriteTable::resetResults(bool byExam, const CString& id) {
  return CBaseOpr::execSql(
      Sql("update rw_result set input='', point=0, ishandled=0 where %s", Owner(byExam, id)).c_str());
}

// Has no owner condition and empties the input of the whole table; points and handled flags stay.
int CReadWriteTable::clearInputs() {
  const char* sql = "update rw_result set input=''";
  if (CBaseOpr::execSql(sql) < 1) VEK_LOG(LOG_ERROR, "updateScore fail: %s", sql);
  return 1;
}

float CReadWriteTable::sumPoints(const CString& combId, bool sub) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql(" select SUM(Point) as score from %s where CombID=%Q", ResultTable(sub), combId).c_str());
  // SUM over no rows still yields one row with NULL, which getFloatField reads as 0, so a
  // combination without results gives 0 as well.
  if (q.eof()) return 0;
  return static_cast<float>(q.getFloatField("score"));
}

int CReadWriteTable::countAnswered(const CString& combId, bool sub) {
  return CBaseOpr::getFirstFieldAsInt(
      Sql(" select count(*) as count from %s where CombID=%Q and Input!=''", ResultTable(sub), combId).c_str());
}

float CReadWriteTable::getCompletionPercent(const CString& combId, bool sub) {
  int total = CBaseOpr::getFirstFieldAsInt(
      Sql(" select count(*) as total from %s where CombID=%Q", ResultTable(sub), combId).c_str());
  // Keeps a combination without result rows from dividing by zero; it counts as 0 percent.
  if (total <= 0) return 0;
  int completed = countAnswered(combId, sub);
  // The casts come before the division, as whole numbers would give 0 for an unfinished
  // combination. With 3 of 8 answered the result is 37.5.
  return static_cast<float>(completed) / static_cast<float>(total) * 100.0f;
}

// The exact comparison of Point and MaxPoint works because both are written with two decimals:
// 3.333 is stored as 3.33 in either column. A row without points counts as not full unless its
// MaxPoint is 0 too. An empty combId counts over the whole table.
int CReadWriteTable::countNotFull(const CString& combId) {
  std::string sql = "select count(*) as total from rw_result where Point!=MaxPoint";
  if (!combId.IsEmpty()) sql += Sql(" and CombID=%Q", combId);
  return CBaseOpr::getFirstFieldAsInt(sql.c_str());
}

// Reads the owner's unhandled Ex rows. Order stays the key text here, unlike in getUnhandled, so
// the rows fit updateScore and saveResults without conversion.
int CReadWriteTable::getResultEx(bool byExam, const CString& id, std::vector<RwResultRow>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from RW_Result_Ex where %s and IsHandled=0", Owner(byExam, id)).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow()) {
    RwResultRow row;
    row.HomeworkID = q.getStringField("HomeworkID");
    row.ExamID = q.getStringField("ExamID");
    row.CombID = q.getStringField("CombID");
    row.QuesID = q.getStringField("QuesID");
    row.Answer = q.getStringField("Answer");
    row.Input = q.getStringField("Input");
    row.CTime = q.getStringField("CTime");
    row.Order = q.getStringField("Order");
    row.Point = q.getFloatField("Point");
    out.push_back(row);
    ++count;
  }
  return count;
}

// Marks all Ex rows of the owner at once, so getResultEx has to run before it; afterwards that
// query finds none of them.
int CReadWriteTable::markExHandled(bool byExam, const CString& id) {
  return CBaseOpr::execSql(Sql("update RW_Result_Ex set IsHandled=1 where %s", Owner(byExam, id)).c_str());
}

// Removes only rows that markExHandled has marked; unhandled ones stay.
int CReadWriteTable::deleteHandledEx(bool byExam, const CString& id) {
  return CBaseOpr::execSql(Sql("delete from RW_Result_Ex where %s and IsHandled=1", Owner(byExam, id)).c_str());
}

// Only the low byte is returned: a stored 258 (0x102) gives 2, and -1 gives 255.
int CReadWriteTable::getQuestionType(const CString& quesId) {
  return CBaseOpr::getFirstFieldAsInt(Sql("select Type from RW_Ques where id=%Q", quesId).c_str()) & 0xFF;
}

// Looks the info up by its two numbers, not by the text key, because RW_Info stores them
// separately. An info without a PreOrder needs -1 here. The mask is the one of getQuestionType.
int CReadWriteTable::getInfoType(const CString& combId, const CString& quesId, int preOrder, int order) {
  return CBaseOpr::getFirstFieldAsInt(Sql("select Type from RW_Info where CombID=%Q and QuesID=%Q and PreOrder=%d "
                                          "and [Order]=%d",
                                          combId, quesId, preOrder, order)
                                          .c_str()) &
         0xFF;
}

// The result is -1 for a missing row as well as for a NULL column, which is the value makeOrderKey
// takes as no PreOrder. If several infos share the order, the first row read decides.
int CReadWriteTable::getPreOrder(const CString& combId, const CString& quesId, int order) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select PreOrder from RW_Info where CombID=%Q and QuesID=%Q and [Order]=%d", combId, quesId, order).c_str());
  if (q.eof()) return -1;
  return q.getIntField("PreOrder", -1);
}

int CReadWriteTable::getAllQuestionIds(std::vector<CString>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery("select ID from RW_Ques");
  for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField("ID"));
  return 0;
}

// The table name decides which owner column is searched. It goes into the statement unquoted
// through %s, so only the two names listed get that far; another name returns -1 before a query
// runs, with out unchanged.
int CReadWriteTable::getEssayIds(const CString& table, const CString& id, std::vector<CString>& out) {
  std::string condition;
  if (table == "Essay_HW") {
    condition = Sql("HomeworkID=%Q", id);
  } else if (table == "Essay_Write") {
    condition = Sql("ExamID=%Q", id);
  } else {
    return -1;
  }
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select EssayID from %s where %s", table, condition).c_str());
  for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField("EssayID"));
  return 0;
}

// The statement names no columns, so its 18 values have to follow the column order of RW_Struct
// exactly. A column added to the table or moved needs the same change here. Name and column must
// be UTF-8, as getStruct converts them when reading.
int CReadWriteTable::saveStructRow(RWStructRow row) {
  return CBaseOpr::execSql(Sql("insert into RW_Struct values (%Q, %Q, %Q, %d, %Q, %.2lf, %.2lf, %.2lf, %.2lf, %.2lf, "
                               "%.2lf, %d, %d, %Q, %Q, %Q, %d, %.2lf)",
                               row.ExamID, row.Type, row.column, row.Lock, row.Name, row.Point, row.PointLast,
                               row.TotalPoint, row.AvgPoint, row.AvgPointLast, row.Complete, row.Order, row.Hide,
                               row.Update, row.SubmitTime, row.CreateTime, row.IsNew, row.DifficultyRate)
                               .c_str());
}

// Deleting first keeps a single row for the ExamID. If there was none, the delete does nothing and
// this is a plain insert, whose result is returned.
int CReadWriteTable::replaceStructRow(const RWStructRow& row) {
  CBaseOpr::execSql(Sql("delete from RW_Struct where ExamID=%Q", row.ExamID).c_str());
  return saveStructRow(row);
}

int CReadWriteTable::clearStruct() { return CBaseOpr::execSql("delete from rw_struct"); }

// Updates a record in part. Complete and TotalPoint are written on each call, while the other four
// points are skipped at -1 or below, so the stored value survives. Point 85 with the other three
// at -1 adds just ", Point=85.000000".
int CReadWriteTable::updateStruct(const RWStructRow& row) {
  std::string points;
  if (row.Point > -1) points += Sql(", Point=%f", row.Point);
  if (row.AvgPoint > -1) points += Sql(", AvgPoint=%f", row.AvgPoint);
  if (row.PointLast > -1) points += Sql(", PointLast=%f", row.PointLast);
  if (row.AvgPointLast > -1) points += Sql(", AvgPointLast=%f", row.AvgPointLast);
  std::string submit;
  if (!row.SubmitTime.IsEmpty()) submit = Sql(",SubmitTime=%Q", row.SubmitTime);
  // The optional pieces bring their own leading comma and may be empty, so the statement stays
  // valid in each combination. Update is an SQL keyword and has to be quoted to serve as a column
  // name. An empty SubmitTime leaves the stored one in place.
  std::string sql = Sql("update rw_struct set Complete=%f,TotalPoint=%f", row.Complete, row.TotalPoint) + points +
                    ",'Update'=datetime('now','localtime')" + submit + Sql(" where ExamID=%Q", row.ExamID);
  return CBaseOpr::execSql(sql.c_str());
}

// Name and column come back converted from UTF-8, so a record read here needs them converted again
// before it goes to saveStructRow. If several rows match, the last one read stays in out.
int CReadWriteTable::getStruct(const CString& examId, RWStructRow& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql(" select * from RW_Struct where ExamID=%Q", examId).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow()) {
    out.Type = q.getStringField("Type");
    out.column = FromUtf8(q.getStringField("column"));
    out.Lock = q.getIntField("Lock");
    out.Name = FromUtf8(q.getStringField("Name"));
    out.Point = q.getFloatField("Point");
    out.PointLast = q.getFloatField("PointLast");
    out.TotalPoint = q.getFloatField("TotalPoint");
    out.AvgPoint = q.getFloatField("AvgPoint");
    out.AvgPointLast = q.getFloatField("AvgPointLast");
    out.Complete = q.getFloatField("Complete");
    out.Order = q.getIntField("Order");
    out.Hide = q.getIntField("Hide");
    out.Update = q.getStringField("Update");
    out.SubmitTime = q.getStringField("SubmitTime");
    out.CreateTime = q.getStringField("CreateTime");
    out.IsNew = q.getIntField("IsNew");
    out.DifficultyRate = q.getFloatField("DifficultyRate");
    ++count;
  }
  // Set even when no row was found, so a filled ExamID proves nothing; a result of 0 is the sign
  // that the record does not exist.
  out.ExamID = examId;
  return count;
}

// Hidden rows are filtered out before the distinct, so a column whose rows are all hidden is not
// listed.
std::vector<CString> CReadWriteTable::getStructColumns(const CString& type) {
  std::vector<CString> columns;
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select distinct(column) as col from rw_struct where type=%Q and hide=0 order by [Order]", type).c_str());
  for (; !q.eof(); q.nextRow()) columns.push_back(FromUtf8(q.getStringField("col")));
  return columns;
}

/*
 * Stores the questions of a word practice run and reads them back in the order they were saved.
 * Rows are grouped by unit and by stage, the status argument kept as QuesTypeStatus. Saving and
 * loading work on one stage, while the other methods look at the unit as a whole.
 */
#include "client/db/word_prac_hist_table.h"

#include "client/db/base_opr.h"
#include "client/db/db_util.h"

using dbutil::Sql;

int CWordPracHistTable::saveQuestions(const std::vector<WordPracHistRow>& rows, int unitId, int status,
                                      int fullMode) {
  int ord = 0;
  for (const WordPracHistRow& row : rows) {
    // The ten values are matched to the table's columns by position, so their order must follow
    // the table. Three questions get Ord 0, 1 and 2, which getQuestions sorts by.
    const int inserted =
        CBaseOpr::execSql(Sql("insert into WordPracHist values (%d, %d, %d, %d, %d, %Q, %Q, %d, %d, %d)", row.QuesID,
                              row.WordID, ord, row.Finish, row.QuesType, row.Option, row.Answer, unitId, status,
                              fullMode)
                              .c_str());
    // Rows inserted before the refused one stay in place, as no transaction is opened here. An
    // empty list writes nothing and returns 1.
    if (inserted != 1) return 0;
    ++ord;
  }
  return 1;
}

int CWordPracHistTable::getQuestions(std::vector<WordPracHistRow>& out, int unitId, int status) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from WordPracHist where UnitID=%d and QuesTypeStatus=%d order by Ord", unitId, status).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow()) {
    WordPracHistRow row;
    row.QuesID = q.getIntField("QuesID");
    row.WordID = q.getIntField("WordID");
    row.Finish = q.getIntField("Finish");
    row.QuesType = q.getIntField("QuesType");
    row.Option = q.getStringField("Option");
    row.Answer = q.getStringField("Answer");
    out.push_back(row);
    ++count;
  }
  return count;
}

int CWordPracHistTable::getFullMode(int unitId) {
  // One row is enough, since saveQuestions gives every row of a call the same mode.
  return CBaseOpr::getFirstFieldAsInt(
      Sql("select IsFullMode from WordPracHist where UnitID=%d limit 1", unitId).c_str());
}

// Removes the rows of all the unit's stages, not just one.
int CWordPracHistTable::deleteUnit(int unitId) {
  return CBaseOpr::execSql(Sql("delete from WordPracHist where unitid=%d", unitId).c_str());
}

// Five rows with two at finish=0 give true; five rows with none, or no rows, give false.
bool CWordPracHistTable::hasUnfinished(int unitId) {
  int total = CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) as cnt from WordPracHist where UnitID=%d", unitId).c_str());
  int open = CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) as cnt from WordPracHist where UnitID=%d and finish=0", unitId).c_str());
  return total != 0 && open > 0;
}

// A word asked in several questions appears once; the query sets no order for the ids.
std::vector<int> CWordPracHistTable::getWordIds(int unitId) {
  std::vector<int> ids;
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql("select distinct WordID from WordPracHist where UnitID=%d;", unitId).c_str());
  for (; !q.eof(); q.nextRow()) ids.push_back(q.getIntField("WordID"));
  return ids;
}

int CWordPracHistTable::countWords(int unitId) {
  return CBaseOpr::getFirstFieldAsInt(
      Sql("select count(distinct WordID) as cnt from WordPracHist where UnitID=%d;", unitId).c_str());
}

/*
 * Runs fixed SQL statements through CBaseOpr to remove a paper, empty the user's tables and answer
 * read-only questions about papers and the operation journal. Callers name a paper by its publish
 * number; where a table is keyed by the internal paper id, that id is looked up first or in a
 * subquery. Sql fills in the values: %Q quotes a text and %d takes a number. Only the removal of a
 * paper opens a transaction here, while the clearing calls run their statements one after another.
 */
#include "client/db/tbl_opr.h"

#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"

using dbutil::Sql;

// ---------------------------------------------------------------------------------------------
// Paper removal and clearing of the user's data
// ---------------------------------------------------------------------------------------------

int CTblOpr::deletePaper(const CString& paperPublishNo) {
  // Each format takes the internal paper id as its one %d, so another table keyed by paperid needs
  // only one more entry.
  static const char* const kDeletes[] = {
      "delete from item where paperid=%d",          "delete from itemctrl where paperid=%d",
      "delete from paper where paperid=%d",         "delete from paperctrl where paperid=%d",
      "delete from Section where paperid=%d",       "delete from SecType where paperid=%d",
      "delete from Word where paperid=%d",          "delete from ScoreForChoose where paperid=%d",
      "delete from ScoreForChoose_HW where paperid=%d", "delete from HistoryScore where paperid=%d",
      "delete from HistoryScore_HW where paperid=%d", "delete from LastAccess where paperid=%d",
  };
  CBaseOpr::beginTrans();
  // The id has to be read before the deletes run, because they remove the paper row it comes from.
  int paperId =
      CBaseOpr::getFirstFieldAsInt(Sql("select distinct PaperID from paper where Publish_no = %Q", paperPublishNo).c_str());
  if (paperId > 0) {
    for (const char* format : kDeletes) CBaseOpr::execSql(Sql(format, paperId).c_str());
  }
  return CBaseOpr::commitTrans() ? 0 : CBaseOpr::kFailed;
}

void CTblOpr::clearUserScores() {
  CBaseOpr::execSql("delete from HistoryScore");
  CBaseOpr::execSql("delete from HistoryScore_HW");
  CBaseOpr::execSql("delete from LastAccess");
  CBaseOpr::execSql("delete from lastselectmode");
  CBaseOpr::execSql("delete from lastselectCol");
  CBaseOpr::execSql("delete from WordPracHist;");
  // IsUpdated goes to 0 together with the score: syncChooseToHistory copies the rows flagged as
  // updated and would otherwise carry the emptied answers into the cleared history.
  CBaseOpr::execSql("update ScoreForChoose set Choose='', Score=0, IsUpdated=0");
  CBaseOpr::execSql("update ScoreForChoose_HW set Choose='', Score=0, IsUpdated=0");
}

void CTblOpr::clearUploadQueue() { CBaseOpr::execSql("delete from RecDataForUpload"); }

void CTblOpr::clearMarkLog() { CBaseOpr::execSql("delete from Marklog"); }

int CTblOpr::clearReadWriteTables() {
  CBaseOpr::execSql("delete from rw_info");
  CBaseOpr::execSql("delete from rw_ques");
  CBaseOpr::execSql("delete from rw_comb");
  CBaseOpr::execSql("delete from rw_result");
  return CBaseOpr::execSql("delete from rw_result_sub");
}

int CTblOpr::getSectionTypeTotals(const CString& paperPublishNo, std::vector<SecTypeTotal>& out) {
  // The join gives one row per sub-item and repeats the section's full score on each: a section
  // with full score 5 and three sub-items adds 3 to the count and 15 to the sum. A section type
  // without sub-items yields no record.
  std::string sql = Sql(
      "select count(*) as cnt, sum(s.score_max) as r_score_max, t.sectypename as r_sectypename, "
      "t.sectypeid as r_sectypeid, t.LastAccessItemID as r_LastAccessItemID "
      "from section s, sectype t, item i "
      "where s.PaperID in(select paperid from paper where publish_no = %Q) and s.secid = i.SecID "
      "and s.sectypeid = t.sectypeid and i.item_mc = 'subitem' "
      "group by t.sectypename, t.sectypeid, t.LastAccessItemID order by t.sectypeid",
      paperPublishNo);
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  int added = 0;
  for (; !q.eof(); q.nextRow()) {
    SecTypeTotal total;
    total.SecTypeID = q.getIntField("r_sectypeid");
    total.SecTypeName = CStringUtil::Utf8ToAnsiString(q.getStringField("r_sectypename"));
    total.LastAccessItemID = q.getIntField("r_LastAccessItemID");
    total.ItemCount = q.getIntField("cnt");
    // The integer read drops the fraction of the whole sum, not of each section: three sub-items
    // at 2.5 sum to 7.5 and give 7.
    total.ScoreMaxSum = q.getIntField("r_score_max");
    // Records are added behind what out already holds, so the result counts the new ones and can
    // differ from out.size().
    out.push_back(total);
    ++added;
  }
  return added;
}

// ---------------------------------------------------------------------------------------------
// Operation journal
// ---------------------------------------------------------------------------------------------

CString CTblOpr::getLastOperTime(const CString& action) {
  // The newest row is found by sorting the stored RecordTime values, so they must be written in a
  // form that sorts in time order.
  return CBaseOpr::getFirstFieldAsString(
      Sql(" select RecordTime from UserOper where Action=%Q order by RecordTime desc limit 0,1 ", action).c_str());
}

// ---------------------------------------------------------------------------------------------
// Small paper-side tables
// ---------------------------------------------------------------------------------------------

CString CTblOpr::getFileMD5(const CString& paperPublishNo) {
  return CBaseOpr::getFirstFieldAsString(
      Sql("select MD5 from FileMD5 where paperpubno = %Q", paperPublishNo).c_str());
}

int CTblOpr::getSubItemCount(const CString& paperPublishNo) {
  return CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from Item where Item_mc = 'subitem' and PaperID in "
                                          "(select PaperID from Paper where Publish_No = %Q)",
                                          paperPublishNo)
                                          .c_str());
}

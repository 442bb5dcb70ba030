// CTblOpr: read-only questions over the score history (files to fetch, totals, next item,
// completeness of a section, mistakes) and the dimension rescaling of a stored score.

#include "client/core/engine_choice.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/tbl_opr.h"
#include "client/db/user_tables.h"

using dbutil::Sql;

namespace {

// Separates the fields inside one entry. As a control character it does not clash with the
// printable text of ids, file names and numbers.
constexpr char kSep = 1;

// Gives the table name for the %s of the statements below. %s pastes its text unquoted, so it is
// kept for table names, while publish numbers and ids from callers go through %Q or %d.
CString ScoreTable(bool homeworkTables) { return EngineChoice::GetHistoryScoreTable("", homeworkTables); }

// The flag is the reverse of the setting: a stored "1" gives "0", and any other value gives "1".
CString ColorFlag() {
  CString value;
  CConfigTable::GetValue("User", "ColorSample", value);
  return value == "1" ? "0" : "1";
}

// shares 0: each row's score and full mark as stored; else the row's part of a section of that
// many rows, out of the section's 100 (score ÷ full × 100 ÷ shares, out of 100 ÷ shares).
int ScoreEntries(const std::string& sql, std::vector<CString>& out, int shares = 0) {
  // Read once before the loop, so the entries of one list carry the same flag and no further query
  // runs for each row.
  CString color = ColorFlag();
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    double score = q.getFloatField("h_score");
    double full = q.getFloatField("h_maxscore");
    // With 4 shares, a score of 3 out of 5 becomes 3 / 5 * 100 / 4 = 15 out of 25. A full mark of
    // 0 would divide by zero, so that row scores 0 but still takes its 25.
    if (shares > 0) {
      // Each item's share of the section's 100: the shares of a section add up to its percentage.
      score = full > 0 ? score / full * 100 / shares : 0;
      full = 100.0 / shares;
    }
    CString entry;
    // Two decimals are written, so rounded shares need not add up to exactly 100: three full
    // shares are written as 33.33 each, 99.99 together.
    entry.Format("%s_%s%c%.2lf%c%.2lf%c%s", q.getStringField("p_publish_no"), q.getStringField("item_publishid"), kSep,
                 score, kSep, full, kSep, color);
    out.push_back(entry);
  }
  return count;
}

// Takes the table name and then the section id. The text ends inside its where clause, so that
// getItemScoreList can add a condition; the order clause must come last.
const char kScoreListSelect[] =
    " select p.publish_no as p_publish_no, i.publishid as item_publishid, h.score as h_score, h.maxscore as "
    "h_maxscore from paper p, item i, %s h where p.paperid=i.paperid and i.itemid=h.itemid and i.secid=%d";
// The entries in the items' order in the paper (the pages number them 第1题, 第2题, …), not in the
// order their score rows were stored: a wrongbook correction stores its item's row first.
const char kScoreListOrder[] = " order by i.Item_order, i.ItemID";

// The statement handed in must name its columns h_itemid, file and i_publishid. An entry holds the
// item id, the file address, the item's publish id and the kind, in that order; the kinds used are
// the words setFileDownloaded accepts.
int DownloadEntries(const std::string& sql, const char* kind, std::vector<CString>& out, bool firstOnly) {
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow()) {
    CString entry;
    entry.Format("%d%c%s%c%s%c%s", q.getIntField("h_itemid"), kSep, q.getStringField("file"), kSep,
                 q.getStringField("i_publishid"), kSep, kind);
    out.push_back(entry);
    ++count;
    if (firstOnly) break;
  }
  return count;
}

}  // namespace

int CTblOpr::getRecordFiles(CString paperPublishNo, CString itemPubId, CString& recordFile, CString& lev1Name,
                            bool homeworkTables) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql(" select h.RecordFile, p.Lev1_mc from %s h, paper p, item i where h.paperid=p.paperid and "
          "h.itemid=i.itemid and p.Publish_no = %Q and i.publishid = %Q",
          ScoreTable(homeworkTables), paperPublishNo, itemPubId)
          .c_str());
  int count = 0;
  // Each row overwrites the one before, so with several matches the last one read stays. Without a
  // match both outputs keep the caller's values, and only the result of 0 tells.
  for (; !q.eof(); q.nextRow(), ++count) {
    recordFile = q.getStringField("RecordFile");
    lev1Name = q.getStringField("Lev1_mc");
  }
  return count;
}

int CTblOpr::getRecordFileBySec(int secId, CString& out, bool homeworkTables) {
  // The result is 0 whether or not a row exists, so a caller has to look at the text in out. With
  // several rows in the section the first one read is taken.
  out = CBaseOpr::getFirstFieldAsString(
      Sql(" select recordFile from %s where secid=%d", ScoreTable(homeworkTables), secId).c_str());
  return 0;
}

bool CTblOpr::hasHistoryScores(CString paperPublishNo, bool homeworkTables) {
  return CBaseOpr::getFirstFieldAsInt(Sql(" select count(*) as cnt from %s where paperid in (select paperid from "
                                          "paper where publish_no = %Q )",
                                          ScoreTable(homeworkTables), paperPublishNo)
                                          .c_str()) != 0;
}

int CTblOpr::getSectionTotal(int paperId, int secId, double& total, bool homeworkTables) {
  total = -1;
  CppSQLite3Query q = CBaseOpr::execQuery(Sql(" select sum(score) as total, count(*) as cnt from %s where paperid=%d "
                                              "and secid=%d",
                                              ScoreTable(homeworkTables), paperId, secId)
                                              .c_str());
  int rows = 0;
  // A sum without grouping gives one row even when no score matches, so the row count returned
  // does not show whether there are scores. The cnt column does: no score rows give -1, while
  // scores that add up to 0 give 0.
  for (; !q.eof(); q.nextRow(), ++rows) total = q.getIntField("cnt") != 0 ? q.getFloatField("total") : -1;
  return rows;
}

int CTblOpr::getSectionScoreTotals(int paperId, int secId, double& total, double& maxTotal, bool homeworkTables) {
  total = -1;
  maxTotal = -1;
  CppSQLite3Query q = CBaseOpr::execQuery(Sql(" select sum(score) as total, count(*) as cnt, sum(MaxScore) as maxTotal "
                                              "from %s where paperid=%d and secid=%d",
                                              ScoreTable(homeworkTables), paperId, secId)
                                              .c_str());
  int rows = 0;
  for (; !q.eof(); q.nextRow(), ++rows) {
    // One test covers both sums, so total and maxTotal are either both -1 or both taken from the
    // stored rows.
    bool any = q.getIntField("cnt") != 0;
    total = any ? q.getFloatField("total") : -1;
    maxTotal = any ? q.getFloatField("maxTotal") : -1;
  }
  return rows;
}

int CTblOpr::getItemScore(int paperId, int secId, int itemId, double& score, double& maxScore, bool homeworkTables) {
  // The left join keeps an item that has no score row: its score is then -1 and its full mark is
  // still returned. With several score rows for the item both sums grow: two rows on a full mark
  // of 5 give a maximum of 10.
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select ifnull(sum(a.Score), -1) as ItemScore, sum(b.Score_Max) as ItemMaxScore from item b left join %s a "
          "on a.itemid=b.itemid where b.paperid=%d and b.secid=%d and b.ItemID=%d ",
          ScoreTable(homeworkTables), paperId, secId, itemId)
          .c_str());
  int rows = 0;
  for (; !q.eof(); q.nextRow(), ++rows) {
    score = q.getFloatField("ItemScore", -1);
    maxScore = q.getFloatField("ItemMaxScore");
  }
  return rows;
}

int CTblOpr::loadItemHistory(CString homeworkId, int itemId, double& integrity, double& fluency, double& accuracy,
                             double& standardScore, bool homeworkTables) {
  // Cleared before the query, so an item without a row leaves zeros and not the values of an
  // earlier call.
  integrity = fluency = accuracy = standardScore = 0;
  // The homework id is passed on here along with the flag, whereas ScoreTable leaves it empty. The
  // fields are read by position below, so the order of the select list must match the indexes 0 to
  // 3.
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql("select integrity, Fluency, Accuracy, StandardScore from %s where ItemID=%d",
                              EngineChoice::GetHistoryScoreTable(homeworkId, homeworkTables), itemId)
                              .c_str());
  if (q.eof()) return 0;
  integrity = q.getFloatField(0);
  fluency = q.getFloatField(1);
  accuracy = q.getFloatField(2);
  standardScore = q.getFloatField(3);
  return 1;
}

int CTblOpr::getScoredItemIDBySec(int secId, int& itemId, bool homeworkTables) {
  itemId = 0;
  // No order is given, so with several scored items in the section the one returned is simply the
  // first the database delivers.
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql("select ItemId from %s where secid=%d", ScoreTable(homeworkTables), secId).c_str());
  if (q.eof()) return 0;
  itemId = q.getIntField(0);
  return 1;
}

int CTblOpr::getDownloadXMLFile(int itemId, std::vector<CString>& out, bool homeworkTables) {
  // Only a row that still waits for its file qualifies: not marked as downloaded and with an
  // address. A null address drops out too, since comparing null with '' is not true in SQL.
  std::string sql =
      Sql(" select h.itemid as h_itemid, XMLFileUrl as file, i.publishid as i_publishid from item i, %s h where "
          "i.itemid=h.itemid and h.IsXmlDownload = 0 and h.XMLFileUrl <> '' and h.itemid=%d",
          ScoreTable(homeworkTables), itemId);
  VEK_LOG(LOG_DEBUG, "getDownloadXMLFile bufSQL -> %s", sql.c_str());
  // out may already hold entries of earlier calls, so the log line below needs this index to reach
  // the entry just added.
  std::size_t before = out.size();
  int count = DownloadEntries(sql, "xml", out, true);
  if (count > 0) VEK_LOG(LOG_DEBUG, "getDownloadXMLFile vecSrc -> %s", out[before].GetString());
  return count;
}

int CTblOpr::getDownloadRecordFile(int itemId, std::vector<CString>& out, bool homeworkTables) {
  // The same selection as for the XML file, on the recording's own flag and address, so the two
  // downloads of an item are tracked apart.
  return DownloadEntries(Sql(" select h.itemid as h_itemid, RecordFileUrl as file, i.publishid as i_publishid from "
                             "item i, %s h where i.itemid=h.itemid and h.IsRecordDownload = 0 and h.RecordFileUrl <> "
                             "'' and h.itemid=%d",
                             ScoreTable(homeworkTables), itemId),
                         "record", out, true);
}

int CTblOpr::getDownloadRecordFiles(int secId, std::vector<CString>& out, bool homeworkTables) {
  // Takes each waiting recording of the section, not just the first, and picks the rows by the
  // section id stored with the score, not by the item's.
  return DownloadEntries(Sql(" select h.itemid as h_itemid, RecordFileUrl as file, i.publishid as i_publishid from "
                             "item i, %s h where i.itemid=h.itemid and h.IsRecordDownload = 0 and h.RecordFileUrl <> "
                             "'' and h.secid=%d",
                             ScoreTable(homeworkTables), secId),
                         "record", out, false);
}

int CTblOpr::getSectionScoreList(int secId, std::vector<CString>& out, bool homeworkTables) {
  // The share count is left at 0, so scores and full marks go out as stored.
  return ScoreEntries(Sql(kScoreListSelect, ScoreTable(homeworkTables), secId) + kScoreListOrder, out);
}

int CTblOpr::getSectionScoreEntries(int secId, std::vector<CString>& out, bool homeworkTables) {
  // This count becomes the divisor, and it counts score rows, not the section's items: with 2 of 5
  // items scored, each is out of 50 and not 20.
  const int rows =
      CBaseOpr::getFirstFieldAsInt(Sql(" select count(*) from item i, %s h where i.itemid=h.itemid and i.secid=%d",
                                       ScoreTable(homeworkTables), secId)
                                       .c_str());
  // Must return here, because a share count of 0 would tell ScoreEntries to use the stored marks.
  if (rows == 0) return 0;
  return ScoreEntries(Sql(kScoreListSelect, ScoreTable(homeworkTables), secId) + kScoreListOrder, out, rows);
}

int CTblOpr::getSectionScoreListIfScored(int secId, std::vector<CString>& out, bool homeworkTables) {
  // Counts over the same join and section as the list, so 0 means the list would add nothing.
  int total = CBaseOpr::getFirstFieldAsInt(Sql(" select count(*) as nTotal from paper p, item i, %s h where "
                                               "p.paperid=i.paperid and i.itemid=h.itemid and i.secid=%d",
                                               ScoreTable(homeworkTables), secId)
                                               .c_str());
  if (total == 0) return 0;
  return getSectionScoreList(secId, out, homeworkTables);
}

int CTblOpr::getItemScoreList(int secId, int itemId, std::vector<CString>& out, bool homeworkTables) {
  return ScoreEntries(
      Sql(kScoreListSelect, ScoreTable(homeworkTables), secId) + Sql(" and i.ItemID=%d", itemId) + kScoreListOrder,
      out);
}

int CTblOpr::getSectionTypeProgress(int secTypeId, int& itemCount, int& answeredCount, double& rate,
                                    bool homeworkTables) {
  itemCount = 0;
  answeredCount = 0;
  rate = 0;
  // Rate and answered count both use this one table, so they cannot mix homework scores with
  // others.
  CString table = ScoreTable(homeworkTables);
  // Dividing the sums weights each score by its full mark: 4 of 5 and 1 of 10 give 5 / 15, about
  // 33.3, and not the mean of 80 and 10. Items without a score row take no part.
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select sum(h.score)/sum(h.maxscore) as score_rate from %s h, section s "
                                              "where h.secid=s.secid and s.sectypeid=%d",
                                              table, secTypeId)
                                              .c_str());
  // With no scores the sum is null, which reads as 0, so the rate stays 0.
  if (!q.eof()) rate = q.getFloatField("score_rate") * 100;
  // Closes the finished statement before the next queries run; otherwise it would stay open until
  // the method returns.
  q.finalize();
  // Items that share a publish number count as one. The answered count below uses the same
  // distinct number, so the two can be compared.
  itemCount = CBaseOpr::getFirstFieldAsInt(Sql("select count(distinct i.publish_no) as cnt from item i, section s "
                                               "where i.secid=s.secid and s.sectypeid=%d",
                                               secTypeId)
                                               .c_str());
  answeredCount = CBaseOpr::getFirstFieldAsInt(Sql("select count(distinct i.publish_no) as cnt from item i, section s, "
                                                   "%s h where i.secid=s.secid and h.itemid=i.itemid and "
                                                   "s.sectypeid=%d",
                                                   table, secTypeId)
                                                   .c_str());
  return 0;
}

int CTblOpr::getNextUnansweredItemID(CString paperPublishNo, bool homeworkTables) {
  // The starting point is the item with the latest record time. Without any score this is 0, and
  // the search below begins at the paper's first item.
  int last = CBaseOpr::getFirstFieldAsInt(Sql("select itemid from %s where paperid in (select paperid from paper where "
                                              "publish_no=%Q) order by recordtime desc limit 1",
                                              ScoreTable(homeworkTables), paperPublishNo)
                                              .c_str());
  // Goes by item id from that point and does not test for a score: with items 11, 12 and 13 and
  // the latest score on 12 it gives 13, and after 13 it gives 0.
  return CBaseOpr::getFirstFieldAsInt(Sql("select itemid from item where paperid in (select paperid from paper where "
                                          "publish_no=%Q) and itemid > %d order by itemid limit 1",
                                          paperPublishNo, last)
                                          .c_str());
}

int CTblOpr::getNextUnansweredSecID(CString paperPublishNo, bool homeworkTables) {
  int itemId = getNextUnansweredItemID(paperPublishNo, homeworkTables);
  // 0 stands for no next item and is passed on as the section id; an item row that cannot be read
  // ends the same way.
  if (itemId == 0) return 0;
  ItemRow item;
  if (CItemTable::getItemRowByID(itemId, item) == 0) return 0;
  return item.SecID;
}

bool CTblOpr::isSectionComplete(int paperId, int secId, bool homeworkTables) {
  // Counts the steps that are to leave a score, those that record or practise. Control rows are
  // tied to items by publish id, so both the steps and the items are limited to this paper.
  int steps = CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from itemctrl where paperid=%d and publishid in (select "
                                               "publishid from item where secid=%d and paperid=%d) and playtype in "
                                               "('action.record', 'practise')",
                                               paperId, secId, paperId)
                                               .c_str());
  int rows = CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) from %s where secid=%d", ScoreTable(homeworkTables), secId).c_str());
  // Expects exactly one score row per counted step: 3 steps with 2 rows are incomplete. A section
  // with neither steps nor rows counts as complete.
  return steps == rows;
}

std::vector<CString> CTblOpr::getWeakItems(CString paperPublishNo, bool homework) {
  // The table names come straight from the parameter here, and the choice table must match the
  // score table, as the statement joins the results of both.
  const char* scores = homework ? "historyscore_hw" : "historyscore";
  const char* choices = homework ? "scoreforchoose_hw" : "scoreforchoose";
  // Three groups are merged, and union drops duplicates. Items other than choices and blanks are
  // weak below 60 percent of their summed full marks. With min_unit 2 one choice below its full
  // mark is enough; with min_unit 1 the choices of an entity are summed first, so 3 of 4 passes
  // and 2 of 4 is listed. A sum of full marks of 0 makes the ratio null, which lists nothing.
  std::string sql = Sql(
      "select i.publish_no as pub_no from %s h, item i where h.itemid=i.itemid and i.paperid in (select paperid from "
      "paper where publish_no=%Q) and i.category not in ('choose', 'fill_in_blank') group by i.publish_no having "
      "sum(h.score)/sum(h.maxscore) < 0.6 "
      "union select distinct c.entityid as pub_no from %s c, item i where c.itemid=i.itemid and i.min_unit=2 and "
      "c.score < c.maxscore and c.paperid in (select paperid from paper where publish_no=%Q) "
      "union select c.entityid as pub_no from %s c, item i where c.itemid=i.itemid and i.min_unit=1 and c.paperid in "
      "(select paperid from paper where publish_no=%Q) group by c.entityid having sum(c.score)/sum(c.maxscore) < 0.6",
      scores, paperPublishNo, choices, paperPublishNo, choices, paperPublishNo);
  std::vector<CString> items;
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  for (; !q.eof(); q.nextRow()) items.emplace_back(q.getStringField("pub_no"));
  return items;
}

int CTblOpr::getPaperHistoryRows(CString paperPublishNo, CString homeworkId, std::vector<HistoryScoreRow>& out) {
  // The homework id only selects the table; the rows are not filtered by it, so the result covers
  // the paper's rows of any homework.
  const char* table = IsNonZeroText(homeworkId) ? "historyscore_hw" : "historyscore";
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from %s where paperid in (select paperid from paper where publish_no=%Q)", table, paperPublishNo)
          .c_str());
  // Rows are appended and the result is 0 in any case, so a caller learns the number of rows from
  // the growth of out.
  for (; !q.eof(); q.nextRow()) out.push_back(CHistoryScoreTable::readRow(q));
  return 0;
}

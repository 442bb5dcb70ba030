/*
 * Reads and writes the student's choices and scores in SQLite, in tables that exist once for free
 * practice and once for homework. Most methods build one statement with Sql, get the table name
 * from EngineChoice by the caller's flag and run it through CBaseOpr. Choice rows are inserted
 * into both tables, but later updates touch only the selected one. The list readers turn rows into
 * JSON text through the shared helpers, while history rows go through readRow, which mirrors the
 * text conversion done on saving.
 */
#include "client/db/score_tables.h"

#include <cjson/cJSON.h>

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "client/core/engine_choice.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/paper_tables.h"

using dbutil::Sql;

namespace {

CString CurrentChooseTable(bool homeworkTables) { return EngineChoice::GetChooseScoreTable("", homeworkTables); }
CString CurrentScoreTable(bool homeworkTables) { return EngineChoice::GetHistoryScoreTable("", homeworkTables); }

// An entity can occur under several orders, so both parts form the id: entity "1001" with order
// "2" gives "1001_2".
CString EntityKey(CppSQLite3Query& q) {
  CString key = q.getStringField("EntityID");
  key += "_";
  key += q.getStringField("Order");
  return key;
}

// The tolerance absorbs floating-point noise around zero. A score of 0.004 is written with two
// decimals as 0.00 and so reads back as "0", while 0.01 gives "1".
const char* Status(double score) { return std::fabs(score) < 0.000001 ? "0" : "1"; }

// Upper-cased first letter's place in the alphabet; empty stays empty.
CString LetterNumber(CString text) {
  if (text.IsEmpty()) return text;
  text.MakeUpper();
  CString out;
  // Expects a letter and looks at the first character only: "c" becomes 'C', 67 - 65 + 1 = 3, and
  // "BD" gives 2.
  out.Format("%d", static_cast<unsigned char>(text.GetAt(0)) - 'A' + 1);
  return out;
}

// Every byte but the unreserved characters becomes "%XX".
CString PercentEncode(const CString& text) {
  static const char kHex[] = "0123456789ABCDEF";
  CString out;
  // The bytes are taken as unsigned because isalnum must not get a negative value and the shift
  // below has to yield an index from 0 to 15. Byte 0x2F gives 2 and 15, hence "%2F"; a multibyte
  // character becomes one group per byte.
  for (unsigned char c : text.str()) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Takes over the array and frees it, so callers must not use it afterwards. The text is copied
// before its buffer is released. If printing fails, the result is "[]", the same as for a query
// without rows.
CString PrintAndFree(cJSON* array) {
  char* text = cJSON_PrintUnformatted(array);
  CString out = text != nullptr ? text : "[]";
  cJSON_free(text);
  cJSON_Delete(array);
  return out;
}

// Values are all written as JSON strings, numbers included, so a status arrives as "1" and not 1.
// cJSON copies the texts, and the array owns the new object once it is added.
void AddRow(cJSON* array, const char* k1, const CString& v1, const char* k2, const CString& v2, const char* k3,
            const CString& v3) {
  cJSON* object = cJSON_CreateObject();
  cJSON_AddStringToObject(object, k1, v1.GetString());
  cJSON_AddStringToObject(object, k2, v2.GetString());
  cJSON_AddStringToObject(object, k3, v3.GetString());
  cJSON_AddItemToArray(array, object);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Choice tables
// ---------------------------------------------------------------------------------------------

int CScoreForChoose::insertRow(ChooseScoreRow row) {
  // Filled in before the loop, so that both tables get the same time.
  if (row.RecordTime.IsEmpty()) row.RecordTime = dbutil::NowText();
  int result = 0;
  for (const char* table : {"ScoreForChoose", "ScoreForChoose_HW"}) {
    // The table name goes in with %s since it is an identifier, while %Q quotes and escapes the
    // text values. The brackets are needed because ORDER is an SQL keyword.
    std::string sql = Sql(
        "insert into %s(paperid, secid, itemid, entityid, [order], score, maxscore, choose, answer, isupdated, "
        "recordtime) values(%d, %d, %d, %Q, %Q, %.2lf, %.2lf, %Q, %Q, %d, %Q)",
        table, row.PaperID, row.SecID, row.ItemID, row.EntityID, row.Order, row.Score, row.MaxScore, row.Choose,
        row.Answer, row.IsUpdated, row.RecordTime);
    result = CBaseOpr::execSql(sql.c_str());
  }
  return result;
}

// Clears the mark that updateChoose sets, on every row of the selected table and not for one paper
// only.
int CScoreForChoose::resetUpdated(bool homeworkTables) {
  VEK_LOG(LOG_DEBUG, "resetUpdated for scoreForChoose");
  return CBaseOpr::execSql(Sql("update %s set isupdated=0;", CurrentChooseTable(homeworkTables)).c_str());
}

// The choice table holds no publish number, so the paper table translates it into paper ids. If
// several rows match, only the first one returned is read.
int CScoreForChoose::getRow(CString publishNo, CString entityId, CString order, ChooseScoreRow* row,
                            bool homeworkTables) {
  std::string sql =
      Sql("select * from %s where entityid=%Q and [order]=%Q and PaperID in (select paperid from paper where "
          "publish_no=%Q);",
          CurrentChooseTable(homeworkTables), entityId, order, publishNo);
  VEK_LOG(LOG_INFO, "%s", sql.c_str());
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  if (q.eof() || row == nullptr) return 0;
  row->PaperID = q.getIntField("PaperID");
  row->SecID = q.getIntField("SecID");
  row->ItemID = q.getIntField("ItemID");
  row->EntityID = q.getStringField("EntityID");
  row->Order = q.getStringField("Order");
  row->Score = q.getFloatField("Score");
  row->MaxScore = q.getFloatField("MaxScore");
  row->Choose = q.getStringField("Choose");
  row->Answer = q.getStringField("Answer");
  row->RecordTime = q.getStringField("RecordTime");
  return 1;
}

// Changes an existing row only; insertRow must have created it. Answer and MaxScore stay as
// inserted. Unlike there, an empty RecordTime is stored as it is, so the caller has to supply the
// time.
int CScoreForChoose::updateChoose(ChooseScoreRow row, bool homeworkTables) {
  std::string sql =
      Sql("update %s set choose=%Q, score=%.2lf, isupdated=1, recordtime=%Q where paperid=%d and secid=%d and "
          "itemid=%d and entityid=%Q and [order]=%Q ",
          CurrentChooseTable(homeworkTables), row.Choose, row.Score, row.RecordTime, row.PaperID, row.SecID, row.ItemID,
          row.EntityID, row.Order);
  VEK_LOG(LOG_DEBUG, "updateChoose sql=%s", sql.c_str());
  return CBaseOpr::execSql(sql.c_str());
}

// RecordTime is handled as text, so the maximum is the latest time only as long as the texts sort
// in time order.
int CScoreForChoose::getLastRecordTime(int itemId, CString& out, bool homeworkTables) {
  out = CBaseOpr::getFirstFieldAsString(
      Sql("select max(RecordTime) from %s where itemid=%d;", CurrentChooseTable(homeworkTables), itemId).c_str());
  return 0;
}

int CScoreForChoose::getSectionRows(int secId, CString& out, bool homeworkTables) {
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql("select * from %s where secid=%d;", CurrentChooseTable(homeworkTables), secId).c_str());
  cJSON* array = cJSON_CreateArray();
  int rows = 0;
  for (; !q.eof(); q.nextRow(), ++rows) {
    CString choose = q.getStringField("Choose");
    // Double quotes turn into blanks before serialising, so the output holds no escaped quotes
    // from the answer: a"b is sent as a b.
    choose.Replace('"', ' ');
    AddRow(array, "id", EntityKey(q), "answer", choose, "status", Status(q.getFloatField("Score")));
  }
  out = PrintAndFree(array);
  // Applied to the finished text, so it's becomes it\'s. That is not a JSON escape: the reader has
  // to resolve it first, as a single-quoted script string does, before parsing the JSON.
  out.Replace("'", "\\'");
  return rows;
}

// Sends the right and the chosen option as numbers: Answer "B" with an empty Choose gives answer
// "2" and user_answer "", so an unanswered question stays distinguishable from a chosen option.
int CScoreForChoose::getItemAnswers(int itemId, CString& out, bool homeworkTables) {
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql("select * from %s where itemid=%d;", CurrentChooseTable(homeworkTables), itemId).c_str());
  cJSON* array = cJSON_CreateArray();
  int rows = 0;
  for (; !q.eof(); q.nextRow(), ++rows) {
    AddRow(array, "id", EntityKey(q), "answer", LetterNumber(q.getStringField("Answer")), "user_answer",
           LetterNumber(q.getStringField("Choose")));
  }
  out = PrintAndFree(array);
  return rows;
}

int CScoreForChoose::getItemRows(int secId, int itemId, CString& out, bool encode, bool homeworkTables) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from %s where secid=%d and itemid=%d;", CurrentChooseTable(homeworkTables), secId, itemId).c_str());
  cJSON* array = cJSON_CreateArray();
  int rows = 0;
  for (; !q.eof(); q.nextRow(), ++rows) {
    CString choose = q.getStringField("Choose");
    // Encoding leaves only unreserved characters and percent groups, so quotes and apostrophes
    // cannot occur in the answer. Without it the choice is passed on as stored, with only the JSON
    // escaping; the replacements of getSectionRows are not made here.
    if (encode) choose = PercentEncode(choose);
    AddRow(array, "id", EntityKey(q), "answer", choose, "status", Status(q.getFloatField("Score")));
  }
  out = PrintAndFree(array);
  return rows;
}

// SQLite ignores case in table names, so the lower-case names reach the same tables as insertRow.
CString CScoreForChoose::getChoose(CString publishNo, CString homeworkId, CString entityId, CString order) {
  const char* table = IsNonZeroText(homeworkId) ? "scoreforchoose_hw" : "scoreforchoose";
  int paperId = CPaperTable::getPaperIDByPubNo(publishNo);
  return CBaseOpr::getFirstFieldAsString(
      Sql("select choose from %s where paperid=%d and entityid=%Q and [Order]=%Q;", table, paperId, entityId, order)
          .c_str());
}

// ---------------------------------------------------------------------------------------------
// Score history table
// ---------------------------------------------------------------------------------------------

int CHistoryScoreTable::saveItemRow(const HistoryScoreRow& row, bool homeworkTables) {
  // Resolved once, so the count and the write that depends on it address the same table.
  CString table = CurrentScoreTable(homeworkTables);
  // The syllable and tone texts are wide strings in memory and must be UTF-8 for the statement;
  // readRow converts them back.
  CString syll = CStringUtil::WideToUtf8String(row.WordSyll);
  CString tone = CStringUtil::WideToUtf8String(row.WordTone);
  // The count decides between update and insert, which keeps one row per paper, section and item
  // as long as rows are written through here.
  int count = CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from %s where PaperID=%d and SecID=%d and ItemID=%d ;",
                                               table, row.PaperID, row.SecID, row.ItemID)
                                               .c_str());
  std::string sql;
  if (count > 0) {
    // Every listed column is overwritten, so the caller must pass a complete row: a RecordFileUrl
    // left empty erases the stored one.
    sql = Sql(
        "update %s set Score=%.2lf, EngineScore=%.2lf, MaxScore=%.2lf, integrity=%.2lf, Fluency=%.2lf, "
        "Accuracy=%.2lf, WordList=%Q, WordSyll=%Q, WordTone=%Q, Answer=%Q, RecordTime=%Q, RecordFile=%Q, "
        "XMLFile=%Q, RecordFileUrl=%Q, XMLFileUrl=%Q, IsRecordDownload=%d, IsXmlDownload=%d, "
        "SyllAccentScore=%.2lf, StandardScore=%.2lf, RawEngineScore=%.2lf, SeqID=%Q "
        "where PaperID=%d and SecID=%d and ItemID=%d",
        table, row.Score, row.EngineScore, row.MaxScore, row.Integrity, row.Fluency, row.Accuracy, row.WordList, syll,
        tone, row.Answer, row.RecordTime, row.RecordFile, row.XMLFile, row.RecordFileUrl, row.XMLFileUrl,
        row.IsRecordDownload, row.IsXmlDownload, row.SyllAccentScore, row.StandardScore, row.RawEngineScore, row.SeqID,
        row.PaperID, row.SecID, row.ItemID);
  } else {
    // The column list, the 24 placeholders and the arguments must keep the same order. It differs
    // from the order of the struct's fields; MaxScore, for example, comes before integrity here.
    sql = Sql(
        "insert into %s(PaperID, SecID, ItemID, Score, EngineScore, MaxScore, integrity, Fluency, Accuracy, "
        "WordList, WordSyll, WordTone, Answer, RecordTime, RecordFile, XMLFile, RecordFileUrl, XMLFileUrl, "
        "IsRecordDownload, IsXmlDownload, SyllAccentScore, StandardScore, RawEngineScore, SeqID) "
        "values(%d, %d, %d, %.2lf, %.2lf, %.2lf, %.2lf, %.2lf, %.2lf, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %d, %d, "
        "%.2lf, %.2lf, %.2lf, %Q)",
        table, row.PaperID, row.SecID, row.ItemID, row.Score, row.EngineScore, row.MaxScore, row.Integrity,
        row.Fluency, row.Accuracy, row.WordList, syll, tone, row.Answer, row.RecordTime, row.RecordFile, row.XMLFile,
        row.RecordFileUrl, row.XMLFileUrl, row.IsRecordDownload, row.IsXmlDownload, row.SyllAccentScore,
        row.StandardScore, row.RawEngineScore, row.SeqID);
  }
  return CBaseOpr::execSql(sql.c_str());
}

int CHistoryScoreTable::getItemRow(int paperId, int secId, int itemId, HistoryScoreRow& out, bool homeworkTables) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql(" Select * from %s Where PaperID=%d and SecID=%d and ItemID=%d ",
                                              CurrentScoreTable(homeworkTables), paperId, secId, itemId)
                                              .c_str());
  // Since the result is 1 either way, a caller notices a missing row only by values it set in out
  // beforehand, such as a PaperID of 0.
  if (!q.eof()) out = readRow(q);
  return 1;
}

// Without an item in the condition or a sort order, a section with several items yields whichever
// row SQLite returns first.
int CHistoryScoreTable::getSectionRow(int paperId, int secId, HistoryScoreRow& out, bool homeworkTables) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql(" Select * from %s Where PaperID=%d and SecID=%d ", CurrentScoreTable(homeworkTables), paperId, secId)
          .c_str());
  if (!q.eof()) out = readRow(q);
  return 1;
}

// Reads the row the query stands on and does not advance, so the caller checks eof first. Fields
// that are not read here keep their defaults.
HistoryScoreRow CHistoryScoreTable::readRow(CppSQLite3Query& q) {
  HistoryScoreRow r;
  r.PaperID = q.getIntField("PaperID");
  r.SecID = q.getIntField("SecID");
  r.ItemID = q.getIntField("ItemID");
  r.Score = q.getFloatField("Score");
  r.EngineScore = q.getFloatField("EngineScore");
  r.MaxScore = q.getFloatField("MaxScore");
  r.Integrity = q.getFloatField("Integrity");
  r.Fluency = q.getFloatField("Fluency");
  r.Accuracy = q.getFloatField("Accuracy");
  r.WordList = q.getStringField("WordList");
  r.WordSyll = CStringUtil::Utf8ToWideString(q.getStringField("WordSyll"));
  r.WordTone = CStringUtil::Utf8ToWideString(q.getStringField("WordTone"));
  r.Answer = q.getStringField("Answer");
  r.RecordTime = q.getStringField("RecordTime");
  r.RecordFile = q.getStringField("RecordFile");
  r.XMLFile = q.getStringField("XMLFile");
  r.RecordFileUrl = q.getStringField("RecordFileUrl");
  r.XMLFileUrl = q.getStringField("XMLFileUrl");
  r.IsRecordDownload = q.getIntField("IsRecordDownload");
  r.IsXmlDownload = q.getIntField("IsXmlDownload");
  r.StandardScore = q.getFloatField("StandardScore");
  r.RawEngineScore = q.getFloatField("RawEngineScore");
  r.SeqID = q.getStringField("SeqID");
  return r;
}

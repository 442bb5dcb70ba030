/*
 * Writes words to the Word table and reads them back, on their own or joined with a history score
 * table. Insertion stores Content exactly as given, while both readers fill a WordRow through
 * ReadWord, which converts Content from UTF-8, so text must already be UTF-8 when it is inserted.
 * normalizeContent works on rows already stored, so it has an effect only after a paper's words
 * are in. The readers append to the caller's vector and return how many rows they added.
 */
#include "client/db/word_table.h"

#include "client/core/engine_choice.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"

using dbutil::Sql;

namespace {

// Shared by both readers, so their queries must deliver these Word columns under these names,
// which a.* does. Content_bz and Symbol_split are stored by insertWord but not read here, so they
// stay empty in a row that was read. PaperPublishNo and ScorePart are left to the caller.
void ReadWord(CppSQLite3Query& q, WordRow& w) {
  w.ItemID = q.getIntField("ItemID");
  w.PaperID = q.getIntField("PaperID");
  w.SecID = q.getIntField("SecID");
  w.Publishid = q.getStringField("Publishid");
  w.Translate = q.getStringField("Translate");
  w.Analyze = q.getStringField("Analyze");
  w.AudioFilename = q.getStringField("AudioFilename");
  w.Symbol_std = q.getStringField("Symbol_std");
  w.Symbol_norv = q.getStringField("Symbol_norv");
  w.Role = q.getStringField("Role");
  w.Content = CStringUtil::Utf8ToAnsiString(q.getStringField("Content"));
  w.Score_max = q.getFloatField("Score_max");
  w.BeginTime = q.getFloatField("BeginTime");
  w.EndTime = q.getFloatField("EndTime");
}

}  // namespace

int CWordTable::insertWord(const WordRow* row) {
  return CBaseOpr::execSql(
      Sql("insert into Word(ItemID, Publishid, PaperID, SecID, Score_max, Content,Content_bz, Translate,Analyze, "
          "Symbol_std, Symbol_split, Symbol_norv, AudioFilename, BeginTime, EndTime, Role) values(%d, %Q, %d, %d, "
          "%.2f, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %.2lf, %.2lf, %Q) ;",
          row->ItemID, row->Publishid, row->PaperID, row->SecID, row->Score_max, row->Content, row->Content_bz,
          row->Translate, row->Analyze, row->Symbol_std, row->Symbol_split, row->Symbol_norv, row->AudioFilename,
          row->BeginTime, row->EndTime, row->Role)
          .c_str());
}

// One statement per row, with no transaction opened here. The loop does not look at a row's result
// before going on to the next.
int CWordTable::insertWords(const std::vector<WordRow>& rows) {
  int result = 0;
  for (const WordRow& row : rows) result = insertWord(&row);
  return result;
}

int CWordTable::normalizeContent(int paperId) {
  static const char* const kPairs[][2] = {
      {"\xE2\x80\x9D", "\""}, {"\xE2\x80\x9C", "\""}, {"\xE2\x80\x99", "'"}, {"\xE2\x80\x98", "'"},
      {"\xE2\x80\x94", "-"},
  };
  int result = 0;
  // One update per pair, limited to the paper. A second run finds nothing left to replace, so
  // repeating the call does no harm.
  for (const auto& pair : kPairs) {
    CString sql = Sql("update word set content = replace(content, %Q, %Q) where paperid=%d", pair[0], pair[1], paperId);
    result = CBaseOpr::execSql(CStringUtil::AnsiToUtf8String(sql).GetString());
  }
  // The line feed is written as the blob literal x'0A', which keeps a raw control character out of
  // the statement. "a", line feed, "b" becomes "a</p><p>b"; the outer paragraph tags are not added
  // here.
  result = CBaseOpr::execSql(
      Sql("update word set content = replace(content, x'0A', '</p><p>') where paperid=%d", paperId).c_str());
  return result;
}

int CWordTable::getWordsByPubNo(const CString& paperPublishNo, std::vector<WordRow>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql(" select a.*,b.publish_no from Paper b left outer join Word a on "
                                              "a.paperid=b.paperid where b.publish_no=%Q order by EndTime asc",
                                              paperPublishNo)
                                              .c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    WordRow w;
    ReadWord(q, w);
    // ReadWord does not fill this field; the number that selected the rows is the same for each of
    // them.
    w.PaperPublishNo = paperPublishNo;
    out.push_back(w);
  }
  return count;
}

// The score table is the left side of the join, so a word without a score row does not appear in
// the result. The table name goes in through %s because an identifier cannot be a quoted text
// value; it comes from EngineChoice and not from a caller's text.
int CWordTable::getWordsWithScores(int paperId, std::vector<WordRow>& out, bool homeworkTables) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql(" select a.*,b.Score,b.EngineScore,b.MaxScore,b.Integrity,b.Fluency,b.Accuracy,b.SyllAccentScore,"
          "b.StandardScore,b.WordList,b.RecordFile,b.RecordTime,b.RecordFileUrl from %s b left join Word a on "
          "a.itemid=b.itemid where b.paperid=%d order by a.itemid",
          EngineChoice::GetHistoryScoreTable("", homeworkTables), paperId)
          .c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    WordRow w;
    ReadWord(q, w);
    WordScorePart& s = w.ScorePart;
    s.Score = q.getFloatField("Score");
    s.EngineScore = q.getFloatField("EngineScore");
    s.MaxScore = q.getFloatField("MaxScore");
    s.Integrity = q.getFloatField("Integrity");
    s.Fluency = q.getFloatField("Fluency");
    s.Accuracy = q.getFloatField("Accuracy");
    s.SyllAccentScore = q.getFloatField("SyllAccentScore");
    s.StandardScore = q.getFloatField("StandardScore");
    s.WordList = q.getStringField("WordList");
    s.RecordFile = q.getStringField("RecordFile");
    s.RecordTime = q.getStringField("RecordTime");
    s.RecordFileUrl = q.getStringField("RecordFileUrl");
    out.push_back(w);
  }
  return count;
}

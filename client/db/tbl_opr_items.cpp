// CTblOpr: the paper as a list of playable entries, and small read-only queries over the paper
// structure, the play-control steps and the word table.
#include <cstdlib>

#include "client/core/engine_choice.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/tbl_opr.h"

using dbutil::Sql;

namespace {

CString FromUtf8(CppSQLite3Query& q, const char* column) {
  return CStringUtil::Utf8ToAnsiString(q.getStringField(column));
}

// The member pointer selects the field to group by. Rows keep their relative order inside a group:
// section ids 7, 8, 7 give group 7 with the first and third rows and group 8 with the second.
PaperItemMap GroupBy(const std::vector<PaperItemRow>& rows, int PaperItemRow::*key) {
  PaperItemMap map;
  for (const PaperItemRow& row : rows) map[row.*key].push_back(row);
  return map;
}

}  // namespace

// Produces one entry per play-control step, not per item: an item with three steps gives three
// rows that differ in Control. An item without a step gives none, because itemctrl is joined
// strictly. Rows are appended to out, and the return value counts only those added by this call.
int CTblOpr::getPaperItems(CString paperPublishNo, std::vector<PaperItemRow>& out, int firstSecId) {
  // The outer join on word keeps items that have no word row; their word text comes back empty.
  // The steps are matched on both publish id and paper id, so an item does not pick up steps
  // stored under another paper.
  std::string sql = Sql(
      "select distinct i.secid as sec_id, i.itemID as item_id, i.publishID as item_pub_id, i.publish_no as "
      "item_pub_no, i.Category as item_category, i.score_max as item_score_max, p.PaperID as paper_id, p.paper_mc as "
      "paper_name, s.Sec_mc as section_mc, s.score_max as sec_score_max, ic.serial as ic_serial, ic.publishid as "
      "item_publishid, ic.PlayType as ic_playtype, ic.FileName as ic_fileName, ic.FileParams as ic_FileParams, "
      "ic.PlayTime as ic_PlayTime, ic.PlayParams as ic_PlayParams, ic.Playhint as ic_playhint, ic.Synchro as "
      "ic_sync, ic.extendedfield1 as ic_extendedfield1, ic.extendedfield2 as ic_extendedfield2, w.content as "
      "word_content from item i left outer join word w on i.itemID=w.itemID, paper p, section s, itemctrl ic "
      "where i.paperID = p.paperID and i.publishid = ic.publishid and p.publish_no = %Q and s.secid = i.secid and "
      "i.paperID = ic.PaperID",
      paperPublishNo);
  // A lower bound, not a single section: 120 keeps sections 120, 121 and so on, while 0 or less
  // keeps the whole paper. It must be appended before the order clause to stay part of the where
  // condition.
  if (firstSecId > 0) sql += Sql(" and i.secid >= %d ", firstSecId);
  // Sorting by serial last keeps the steps of an item next to each other and in serial order,
  // which code that walks the list can rely on.
  sql += " order by paper_id, sec_id, item_id, ic_serial";
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    PaperItemRow row;
    row.SecID = q.getIntField("sec_id");
    row.ItemID = q.getIntField("item_id");
    row.ItemPublishID = q.getStringField("item_pub_id");
    row.ItemPublishNo = q.getStringField("item_pub_no");
    row.Category = q.getStringField("item_category");
    // Here the full score is the section's maximum; the item's own maximum goes into
    // Control.ItemScoreMax. getPaperItemsWithScores puts the item's maximum into FullScore
    // instead, so the two lists are not interchangeable on this field.
    row.FullScore = q.getFloatField("sec_score_max");
    row.PaperID = q.getIntField("paper_id");
    row.PaperName = q.getStringField("paper_name");
    row.SectionName = FromUtf8(q, "section_mc");
    row.WordContent = FromUtf8(q, "word_content");
    row.PaperPublishNo = paperPublishNo;
    ItemCtrlInfo& c = row.Control;
    c.Serial = q.getIntField("ic_serial");
    c.PlayType = q.getStringField("ic_playtype");
    c.FileName = q.getStringField("ic_fileName");
    c.FileParams = q.getStringField("ic_FileParams");
    c.PlayTime = q.getIntField("ic_PlayTime");
    c.PlayParams = q.getStringField("ic_PlayParams");
    c.PlayHint = FromUtf8(q, "ic_playhint");
    c.Synchro = q.getStringField("ic_sync");
    c.PublishID = q.getStringField("item_publishid");
    // The step carries its item id too, so Control can be used apart from its row.
    c.ItemID = row.ItemID;
    c.ItemScoreMax = q.getFloatField("item_score_max");
    c.ExtendedField1 = q.getStringField("ic_extendedfield1");
    c.ExtendedField2 = q.getStringField("ic_extendedfield2");
    out.push_back(row);
  }
  return count;
}

// Lists the items with their word data and stored scores, without the play-control steps. Items
// never answered are kept with a score of -1, and an item with several history rows appears once
// for each. Like getPaperItems it appends to out and returns the number of rows added.
int CTblOpr::getPaperItemsWithScores(CString paperPublishNo, std::vector<PaperItemRow>& out, bool homeworkTables) {
  // ifnull turns a missing score into -1, which keeps "no score" apart from a real 0. The history
  // table is joined on section and item together, so the same item id in another section does not
  // lend its score.
  std::string sql =
      Sql("select i.secid as sec_id, i.itemID as item_id, i.publishID as item_pub_id, i.publish_no as item_pub_no, "
          "i.Category as item_category, i.score_max as item_score_max, w.content as word_content, w.AudioFileName as "
          "word_AudioFileName, w.symbol_split as word_symbol_split, w.symbol_std as word_symbol_std, p.PaperID as "
          "paper_id, p.paper_mc as paper_name, p.publish_no as paper_pub_no, s.Sec_mc as section_mc, "
          "ifnull(h.score, -1) as hist_score, h.Integrity as hist_integrity, h.Fluency as hist_fluency, h.Accuracy as "
          "hist_accuracy, h.StandardScore as standard, h.wordlist as hist_wordlist, h.wordtone as hist_wordtone, "
          "h.wordsyll as hist_wordsyll, h.RecordFile as hist_recordfile, h.RecordFileUrl as hist_recordfileurl, "
          "h.EngineScore as hist_enginescore, h.answer as hist_answer "
          "from item i left outer join word w on i.itemID=w.itemID left outer join %s h on i.secID=h.secID and "
          "i.itemID=h.itemID, paper p, section s where i.paperID = p.paperID and p.publish_no = %Q and s.secid = "
          "i.secid order by sec_id, item_id",
          EngineChoice::GetHistoryScoreTable("", homeworkTables), paperPublishNo);
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    PaperItemRow row;
    row.PaperPublishNo = q.getStringField("paper_pub_no");
    row.SecID = q.getIntField("sec_id");
    row.ItemID = q.getIntField("item_id");
    row.PaperID = q.getIntField("paper_id");
    row.ItemPublishID = q.getStringField("item_pub_id");
    row.ItemPublishNo = q.getStringField("item_pub_no");
    row.Category = q.getStringField("item_category");
    row.FullScore = q.getFloatField("item_score_max");
    row.WordContent = FromUtf8(q, "word_content");
    row.PaperName = FromUtf8(q, "paper_name");
    row.SectionName = FromUtf8(q, "section_mc");
    row.WordAudioFile = q.getStringField("word_AudioFileName");
    // Symbols are kept as wide text, since converting to an ANSI code page can lose characters
    // that the page does not have.
    row.SymbolStd = CStringUtil::Utf8ToWideString(q.getStringField("word_symbol_std"));
    row.SymbolSplit = CStringUtil::Utf8ToWideString(q.getStringField("word_symbol_split"));
    HistoryScoreRow& h = row.Score;
    // The default of -1 repeats the query's rule for a missing score. The other score fields have
    // no such marker and read as 0 when null, so test Score to tell whether there is a result.
    h.Score = q.getFloatField("hist_score", -1);
    h.Accuracy = q.getFloatField("hist_accuracy");
    h.Integrity = q.getFloatField("hist_integrity");
    h.Fluency = q.getFloatField("hist_fluency");
    h.StandardScore = q.getFloatField("standard");
    h.WordList = q.getStringField("hist_wordlist");
    h.WordSyll = CStringUtil::Utf8ToWideString(q.getStringField("hist_wordsyll"));
    h.WordTone = CStringUtil::Utf8ToWideString(q.getStringField("hist_wordtone"));
    h.Answer = q.getStringField("hist_answer");
    // Copied from the item's maximum read above, so FullScore has to be set before this line.
    h.MaxScore = row.FullScore;
    h.EngineScore = q.getFloatField("hist_enginescore");
    h.RecordFile = q.getStringField("hist_recordfile");
    h.RecordFileUrl = q.getStringField("hist_recordfileurl");
    out.push_back(row);
  }
  return count;
}

PaperItemMap CTblOpr::groupItemsBySection(std::vector<PaperItemRow> rows) { return GroupBy(rows, &PaperItemRow::SecID); }

PaperItemMap CTblOpr::groupItemsByItemID(std::vector<PaperItemRow> rows) { return GroupBy(rows, &PaperItemRow::ItemID); }

// Replaces out and returns the number of different sections, not of rows: five rows spread over
// sections 7 and 8 give 2.
int CTblOpr::getSectionTypeList(PaperItemMap& out, const std::vector<PaperItemRow>& rows) {
  out = GroupBy(rows, &PaperItemRow::SecID);
  return static_cast<int>(out.size());
}

// Counts steps rather than items: two items with three steps each give 6.
int CTblOpr::getSectionControlCount(int paperId, int secId) {
  return CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from itemctrl ic, item i where i.paperid=%d and "
                                          "i.secid=%d and ic.paperid=i.paperid and ic.publishid=i.publishid",
                                          paperId, secId)
                                          .c_str());
}

// Appends one WordRow for each word of the paper and returns how many were added. Content and
// Translate are converted from UTF-8; the remaining texts are handed over as they are stored.
int CTblOpr::getPaperWords(CString paperPublishNo, std::vector<std::shared_ptr<WordRow>>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from word where paperid in (select paperid from paper where publish_no=%Q)", paperPublishNo)
          .c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    // Each row needs its own object. With one shared object, every pointer in out would show the
    // last word read.
    auto w = std::make_shared<WordRow>();
    w->ItemID = q.getIntField("ItemID");
    w->PaperID = q.getIntField("PaperID");
    w->SecID = q.getIntField("SecID");
    w->Publishid = q.getStringField("Publishid");
    w->Content = FromUtf8(q, "Content");
    w->Translate = FromUtf8(q, "Translate");
    w->Analyze = q.getStringField("Analyze");
    w->AudioFilename = q.getStringField("AudioFilename");
    w->Symbol_std = q.getStringField("Symbol_std");
    w->Symbol_norv = q.getStringField("Symbol_norv");
    w->Score_max = q.getFloatField("Score_max");
    w->BeginTime = q.getFloatField("BeginTime");
    w->EndTime = q.getFloatField("EndTime");
    w->Role = q.getStringField("Role");
    out.push_back(w);
  }
  return count;
}

CString CTblOpr::getWordContent(int paperId, int secId, int itemId) {
  CString content = CBaseOpr::getFirstFieldAsString(
      Sql(" select Content from word where paperid=%d and secid=%d and itemid=%d", paperId, secId, itemId).c_str());
  // When the item has no text of its own, a word of the same section stands in. The second query
  // names no order, so with several words in the section do not count on a particular one.
  if (content.IsEmpty()) {
    content = CBaseOpr::getFirstFieldAsString(
        Sql(" select Content from word where paperid=%d and secid=%d", paperId, secId).c_str());
  }
  return content;
}

CString CTblOpr::getItemCategory(int itemId) {
  return CBaseOpr::getFirstFieldAsString(Sql(" select Category from item where itemid=%d", itemId).c_str());
}

// The join with paper limits the search to this paper, so the same item publish id in another
// paper is not picked up. The return value is 1 in every case; the result is in out.
int CTblOpr::getItemIDByPubID(CString paperPublishNo, CString itemPubId, int& out) {
  out = CBaseOpr::getFirstFieldAsInt(Sql(" select i.ItemID from Item i, paper p where p.publish_no=%Q and "
                                         "i.PaperID=p.paperid and i.PublishID=%Q ",
                                         paperPublishNo, itemPubId)
                                         .c_str());
  return 1;
}

// Takes the publish number from one item of the section, with no order given. The return value is
// 0 in every case, so look at out for the result.
int CTblOpr::getPubNoBySec(int secId, CString& out) {
  out = CBaseOpr::getFirstFieldAsString(Sql(" select publish_no from item i where secid=%d", secId).c_str());
  return 0;
}

int CTblOpr::getItemPubNo(int secId, int itemId, CString& out) {
  out = CBaseOpr::getFirstFieldAsString(
      Sql(" select publish_no from item i where secid='%d' and ItemID='%d'", secId, itemId).c_str());
  return 0;
}

// The order is read as text and then converted; text that does not begin with a number gives 0.
int CTblOpr::getSectionOrder(int secId) {
  return std::atoi(
      CBaseOpr::getFirstFieldAsString(Sql("select Sec_order from Section where SecId=%d", secId).c_str()).c_str());
}

int CTblOpr::getSectionTypeID(int secId) {
  return CBaseOpr::getFirstFieldAsInt(Sql("select SecTypeID from Section where SecID=%d", secId).c_str());
}

int CTblOpr::getItemIDsOfSection(int secId, std::vector<int>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select ItemID from item where SecID=%d", secId).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) out.push_back(q.getIntField("ItemID"));
  return count;
}

// A return of 0 means that no paper matched and out still holds what the caller put there. If
// several papers match, the last one read stays in out.
int CTblOpr::getPaperLev1Name(CString paperPublishNo, CString& out) {
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql("select Lev1_mc from paper where Publish_no=%Q", paperPublishNo).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) out = q.getStringField("Lev1_mc");
  return count;
}

CString CTblOpr::getPaperPubNoByItemID(int itemId) {
  return CBaseOpr::getFirstFieldAsString(
      Sql("select publish_no from paper where paperid in (select paperid from item where itemid=%d)", itemId).c_str());
}

int CTblOpr::getSubitemCount(CString paperPublishNo) {
  return CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from item where paperid in (select paperid from paper "
                                          "where publish_no=%Q) and item_mc='subitem'",
                                          paperPublishNo)
                                          .c_str());
}

// Missing means that no item can be reached through the paper: a paper row without items counts as
// missing just like an absent paper row.
bool CTblOpr::isPaperMissing(CString paperPublishNo) {
  return !(CBaseOpr::getFirstFieldAsInt(Sql(" select count(*) as cnt from item i, paper p where i.paperid=p.paperid "
                                            "and p.publish_no=%Q",
                                            paperPublishNo)
                                            .c_str()) > 0);
}

// True from two scored subitems upward; exactly one gives false. The small threshold treats a
// maximum stored as a tiny fraction as zero, and the category test also drops null categories,
// because a comparison with null is not true in SQL.
bool CTblOpr::hasScoredSubitems(int secId) {
  return CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from item where secid = %d and item_mc = 'subitem' and "
                                          "category <> '' and score_max > 0.00001",
                                          secId)
                                          .c_str()) > 1;
}

// Judged by the first item row the query returns; the other items of the paper are not compared.
bool CTblOpr::isMinUnitTwo(CString paperPublishNo) {
  return CBaseOpr::getFirstFieldAsInt(
             Sql("select min_unit from item where paperid in (select paperid from paper where publish_no=%Q)",
                 paperPublishNo)
                 .c_str()) == 2;
}

// Collects the publish numbers of the paper's items together with the entity ids from
// scoreforchoose. The union drops duplicates across both halves, so an id present in both tables
// is listed once. Each half has its own placeholder, which is why the publish number is passed
// twice.
std::vector<CString> CTblOpr::getPaperEntityIDs(CString paperPublishNo) {
  std::vector<CString> ids;
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select distinct(publish_no) as entity_id from item where paperid in (select paperid from paper where "
          "publish_no=%Q) union select distinct(entityid) as entity_id from scoreforchoose where paperid in (select "
          "paperid from paper where publish_no=%Q)",
          paperPublishNo, paperPublishNo)
          .c_str());
  for (; !q.eof(); q.nextRow()) ids.emplace_back(q.getStringField("entity_id"));
  return ids;
}

// Picks the audio or video step with the highest serial that names a file. With serial 3 unnamed
// and serial 2 holding "a.mp3", it returns "a.mp3". When nothing is found, both output texts keep
// their old values.
bool CTblOpr::getItemMediaFile(CString itemPubId, CString& fileName, CString& playType) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select playtype as type, filename as name from itemctrl where publishid=%Q and (playtype='file.audio' or "
          "playtype='file.video') order by serial desc",
          itemPubId)
          .c_str());
  for (; !q.eof(); q.nextRow()) {
    CString name = q.getStringField("name");
    // A step may exist without a file name; skipping it lets an earlier step supply the file.
    if (name.IsEmpty()) continue;
    fileName = name;
    playType = q.getStringField("type");
    return true;
  }
  return false;
}

// Joins on paper and publish id because the steps carry no item id in this query. With several
// audio steps, one play time is returned, not their sum.
int CTblOpr::getItemAudioPlayTime(int itemId) {
  return CBaseOpr::getFirstFieldAsInt(Sql("select c.playtime from itemctrl c, item i where c.paperid=i.paperid and "
                                          "c.publishid = i.publishid and c.[Playtype]='file.audio' and i.itemid=%d",
                                          itemId)
                                          .c_str());
}

bool CTblOpr::hasRecordControl(CString itemPubId) {
  return CBaseOpr::getFirstFieldAsInt(
             Sql("select count(*) from itemctrl where publishid=%Q and playtype='action.record'", itemPubId).c_str()) > 0;
}

int CTblOpr::getPaperRowByPubNo(const CString& publishNo, PaperRow& out) {
  return CPaperTable::getPaperRowByPubNo(publishNo, out);
}

// CTblOpr: the score history with its completion and points, the copy of choice scores into
// the history, the choice answers as short texts and the resets of single columns.
#include <cmath>

#include "client/core/engine_choice.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/homework_list.h"
#include "client/db/tbl_opr.h"

using dbutil::Sql;

namespace {

// Categories of the items whose answers the page checks itself.
std::string ChoiceCategories() {
  CString list;
  list.Format("'%s','%s','%s','%s','%s'", "choose", "Fill_in_the_blanks", "Listening_lyrics", "Listen_judge",
              "check_answers");
  return list.str();
}

}  // namespace

int CTblOpr::saveItemScore(const HistoryScoreRow& row, CString moduleName, bool skip, bool homeworkTables) {
  if (CHistoryScoreTable::saveItemRow(row, homeworkTables) == CBaseOpr::kFailed) {
    VEK_LOG(LOG_ERROR, "saveItemScore: the score of item %d (paper %d, section %d) was not stored", row.ItemID,
            row.PaperID, row.SecID);
    return CBaseOpr::kFailed;
  }
  if (IsNonZeroText(row.HomeworkID) || moduleName == "Follow" || skip) return 0;
  updateCompleteRate(row.PaperID, row.HomeworkID, homeworkTables);
  return 0;
}

double CTblOpr::getCompleteRate(CString paperPublishNo, CString /*homeworkId*/, bool homeworkTables) {
  CString scores = EngineChoice::GetHistoryScoreTable("", homeworkTables);
  CString choices = EngineChoice::GetChooseScoreTable("", homeworkTables);
  std::string categories = ChoiceCategories();
  PaperRow paper;
  CPaperTable::getPaperRowByPubNo(paperPublishNo, paper);
  int paperId = paper.PaperID;
  int total = CBaseOpr::getFirstFieldAsInt(
                  Sql("select count(*) from item where paperid=%d and item_mc='subitem' and category not in (%s)",
                      paperId, categories)
                      .c_str()) +
              CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from %s where paperid = %d", choices, paperId).c_str());
  int done =
      CBaseOpr::getFirstFieldAsInt(
          Sql("select count(*) from %s where paperid=%d and itemid not in (select itemid from item where category in "
              "(%s))",
              scores, paperId, categories)
              .c_str()) +
      CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from %s where paperid=%d and itemid in (select itemid from %s "
                                       "where paperid = %d and itemid in (select itemid from item where category "
                                       "in(%s)))",
                                       choices, paperId, scores, paperId, categories)
                                       .c_str());
  // A paper with nothing to count is not started: 0 rather than a quotient of zeros.
  if (total == 0) return 0;
  return static_cast<double>(done) / static_cast<double>(total) * 100;
}

bool CTblOpr::readStoredProgress(const CString& paperPublishNo, double& point, double& totalPoint, double& avgPoint,
                                 double& completeRate, bool homeworkTables) {
  PaperRow paper;
  CPaperTable::getPaperRowByPubNo(paperPublishNo, paper);
  if (paper.PaperID <= 0) return false;
  const CString scores = EngineChoice::GetHistoryScoreTable("", homeworkTables);
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select count(*) as n, sum(score) as point, sum(score)/sum(maxscore)*100 as avg, (select score_max from "
          "paper where paperid=%d) as total from %s where paperid=%d",
          paper.PaperID, scores, paper.PaperID)
          .c_str());
  if (q.eof() || q.getIntField("n") == 0) return false;
  point = q.getFloatField("point");
  avgPoint = q.getFloatField("avg");
  totalPoint = q.getFloatField("total");
  // As updateCompleteRate stores it: a whole percent.
  completeRate = std::round(getCompleteRate(paperPublishNo, "", homeworkTables));
  return true;
}

int CTblOpr::updateCompleteRate(int paperId, CString homeworkId, bool homeworkTables) {
  PaperRow paper;
  CPaperTable::getPaperRowByID(paperId, paper);
  double rate = getCompleteRate(paper.Publish_no, homeworkId, homeworkTables);
  std::string sql;
  if (homeworkTables) {
    const char* status = rate > 99.9999 ? " ,status = 1 " : "";
    sql = Sql(
        "update homeworklist set complete=%.0lf, point=(select sum(score) from historyScore_hw where paperid=%d), "
        "\tavgpoint = (select sum(score)/sum(maxscore)*100 from historyScore_hw where paperid=%d), "
        "\ttotalpoint = (select score_max from paper where paperid=%d) %s where homeworkid = %Q",
        rate, paperId, paperId, paperId, status, homeworkId);
  } else {
    sql = Sql(
        "update resourcedetail set completeRate=%.0lf, point=(select sum(score) from historyScore where "
        "paperid=%d), \tavgpoint = (select sum(score)/sum(maxscore)*100 from historyScore where paperid=%d), "
        "\ttotalpoint = (select score_max from paper where paperid=%d) where paperpubno=%Q",
        rate, paperId, paperId, paperId, paper.Publish_no);
  }
  return CBaseOpr::execSql(sql.c_str());
}

void CTblOpr::updatePaperPoints(CString paperPublishNo, CString homeworkId, double point, double totalPoint,
                                double avgPoint, int complete, bool pass) {
  bool homework = IsNonZeroText(homeworkId);
  std::string sql;
  if (homework) {
    if (!paperPublishNo.IsEmpty()) {
      ResourceDetailRow detail;
      if (CResourceDetailTable::getRowByPubNo(paperPublishNo, &detail, homeworkId, true, "") != 0 &&
          detail.Type == "1" && detail.CompleteRate > 99.9999 && complete != 100) {
        return;  // a finished paper of type "1" keeps its points
      }
    }
    if (complete == 100) {
      sql = Sql(
          "Update homeworklist set point=%.2lf, totalpoint=%.2lf, avgpoint=%.2lf, complete=%d, status = %d where "
          "homeworkid=%Q",
          point, totalPoint, avgPoint, complete, pass ? 1 : 0, homeworkId);
    } else {
      sql = Sql("Update homeworklist set point=%.2lf, totalpoint=%.2lf, avgpoint=%.2lf, complete=%d where homeworkid=%Q",
                point, totalPoint, avgPoint, complete, homeworkId);
    }
  } else {
    sql = Sql(
        "Update resourcedetail set point=%.2lf, totalpoint=%.2lf, avgpoint=%.2lf, completerate=%d where "
        "paperpubno=%Q",
        point, totalPoint, avgPoint, complete, paperPublishNo);
  }
  CBaseOpr::execSql(sql.c_str());
  if (!homework) return;
  tag_HomeworkItem item = HomeworkList::GetHomework(homeworkId);
  if (!IsNonZeroText(item.ParentHWID)) return;
  int share = CBaseOpr::getFirstFieldAsInt(
      Sql("select cast(cast(count(case when complete=100 then complete end) as double)/cast(count(*) as double)*100 "
          "as int) from homeworklist where parenthwid=%Q",
          item.ParentHWID)
          .c_str());
  if (share == 100) {
    CBaseOpr::execSql(
        Sql("update homeworklist set complete=%d, status=1 where homeworkid=%Q", share, item.ParentHWID).c_str());
  } else {
    CBaseOpr::execSql(Sql("update homeworklist set complete=%d where homeworkid=%Q", share, item.ParentHWID).c_str());
  }
}

void CTblOpr::syncChooseToHistory(CString homeworkId, bool homeworkTables) {
  CBaseOpr::beginTrans();
  VEK_LOG(LOG_DEBUG, "syncChooseToHistory begin");
  std::vector<HistoryScoreRow> rows;
  {
    CppSQLite3Query q = CBaseOpr::execQuery(
        Sql("select sum(score) as sum_score, sum(maxscore) as sum_maxscore, PaperID, SecID, ItemID, EntityID from %s "
            "where isUpdated=1 group by paperid, secid, itemid",
            EngineChoice::GetChooseScoreTable("", homeworkTables))
            .c_str());
    for (; !q.eof(); q.nextRow()) {
      HistoryScoreRow row;
      row.PaperID = q.getIntField("PaperID");
      row.SecID = q.getIntField("SecID");
      row.ItemID = q.getIntField("ItemID");
      row.Score = q.getFloatField("sum_score");
      row.EngineScore = row.Score;
      row.MaxScore = q.getFloatField("sum_maxscore");
      row.HomeworkID = homeworkId;
      VEK_LOG(LOG_DEBUG, "iPaperID=%d, iSecID=%d, iItemID=%d, dMaxScore=%lf, dScore=%lf", row.PaperID, row.SecID,
              row.ItemID, row.MaxScore, row.Score);
      rows.push_back(row);
    }
    q.finalize();
  }
  // A row the database refuses undoes the whole copy: the choice rows keep their flags, so the
  // next copy takes every one of them again rather than losing the refused score.
  bool stored = true;
  for (HistoryScoreRow& row : rows) {
    CScoreForChoose::getLastRecordTime(row.ItemID, row.RecordTime, homeworkTables);
    VEK_LOG(LOG_DEBUG,
            "syncChooseToHistory sync score to row -> iPaperID=%d, iSecID=%d, iItemID=%d, dMaxScore=%lf, dScore=%lf, "
            "date=%s",
            row.PaperID, row.SecID, row.ItemID, row.MaxScore, row.Score, row.RecordTime.GetString());
    if (saveItemScore(row, "", false, homeworkTables) == CBaseOpr::kFailed) {
      stored = false;
      break;
    }
  }
  if (stored && CScoreForChoose::resetUpdated(homeworkTables) == CBaseOpr::kFailed) stored = false;
  if (!stored) {
    CBaseOpr::rollbackTrans();
    VEK_LOG(LOG_ERROR,
            "syncChooseToHistory: a choice score was refused; nothing copied, the scores stay for the next copy");
  } else if (!CBaseOpr::commitTrans()) {
    VEK_LOG(LOG_ERROR, "syncChooseToHistory: the choice scores were not stored");
  }
  VEK_LOG(LOG_DEBUG, "syncChooseToHistory end");
}

int CTblOpr::getChooseScore(int secId, std::vector<CString>& out, bool homeworkTables) {
  VEK_LOG(LOG_DEBUG, "CTblOpr::getChooseScore secid: %d", secId);
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from %s where SecID=%d", EngineChoice::GetChooseScoreTable("", homeworkTables), secId).c_str());
  int added = 0;
  for (; !q.eof(); q.nextRow()) {
    CString entity = q.getStringField("EntityID");
    CString order = q.getStringField("Order");
    CString choose = q.getStringField("Choose");
    CString answer = q.getStringField("Answer");
    choose.Trim(' ');
    answer.Trim(' ');
    if (answer.IsEmpty()) continue;
    int answerNo = static_cast<unsigned char>(answer.GetAt(0)) - 64;
    CString text;
    if (choose.IsEmpty()) {
      text.Format("%s_%s%c%d", entity, order, 1, answerNo);
    } else {
      text.Format("%s_%s_%d%c%d", entity, order, static_cast<unsigned char>(choose.GetAt(0)) - 64, 1, answerNo);
    }
    VEK_LOG(LOG_DEBUG, "CTblOpr::getChooseScore: %s", text.GetString());
    out.push_back(text);
    ++added;
  }
  return added;
}

int CTblOpr::getChooseScore(CString paperPublishNo, std::vector<CString>& out, bool homeworkTables) {
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql("select * from %s s, paper p where p.publish_no=%Q and s.PaperID=p.paperid",
                              EngineChoice::GetChooseScoreTable("", homeworkTables), paperPublishNo)
                              .c_str());
  int added = 0;
  for (; !q.eof(); q.nextRow()) {
    CString choose = q.getStringField("Choose");
    if (choose.IsEmpty()) continue;
    CString text;
    text.Format("%s_%s_%d", q.getStringField("EntityID"), q.getStringField("Order"),
                static_cast<unsigned char>(choose.GetAt(0)) - 64);
    VEK_LOG(LOG_DEBUG, "CTblOpr::getChooseScore: %s", text.GetString());
    out.push_back(text);
    ++added;
  }
  return added;
}

int CTblOpr::clearPaperScores(int paperId, CString homeworkId, bool homeworkTables) {
  CBaseOpr::execSql(
      Sql("delete from %s where paperID=%d", EngineChoice::GetHistoryScoreTable(homeworkId, homeworkTables), paperId)
          .c_str());
  return CBaseOpr::execSql(Sql("update %s set choose='', score=0 where paperID=%d",
                               EngineChoice::GetChooseScoreTable(homeworkId, homeworkTables), paperId)
                               .c_str());
}

int CTblOpr::clearPaperScoresByPubNo(CString paperPublishNo, CString homeworkId, bool homeworkTables) {
  return clearPaperScores(CPaperTable::getPaperIDByPubNo(paperPublishNo), homeworkId, homeworkTables);
}

int CTblOpr::resetSectionChoices(int secId, bool homeworkTables) {
  return CBaseOpr::execSql(Sql("update %s set choose = '', score=0, isupdated=1, "
                               "recordtime=datetime('now','localtime') where secid=%d",
                               EngineChoice::GetChooseScoreTable("", homeworkTables), secId)
                               .c_str());
}

int CTblOpr::setFileDownloaded(CString localPath, int itemId, CString kind, bool homeworkTables) {
  CString table = EngineChoice::GetHistoryScoreTable("", homeworkTables);
  if (kind == "record") {
    return CBaseOpr::execSql(
        Sql("update %s set IsRecordDownload=1, RecordFile=%Q where itemid=%d", table, localPath, itemId).c_str());
  }
  if (kind == "xml") {
    return CBaseOpr::execSql(
        Sql("update %s set IsXMLDownload=1, XMLFile=%Q where itemid=%d", table, localPath, itemId).c_str());
  }
  return 0;
}

int CTblOpr::saveWordList(int itemId, CString wordList, bool homeworkTables) {
  return CBaseOpr::execSql(Sql("update %s set WordList=%Q where itemid=%d",
                               EngineChoice::GetHistoryScoreTable("", homeworkTables), wordList, itemId)
                               .c_str());
}

int CTblOpr::saveItemSubScores(int itemId, double integrity, double fluency, double accuracy, double rawEngineScore,
                               bool homeworkTables) {
  return CBaseOpr::execSql(Sql("update %s set integrity=%.2lf, fluency=%.2lf, accuracy=%.2lf, rawEngineScore=%.2lf "
                               "where itemid=%d",
                               EngineChoice::GetHistoryScoreTable("", homeworkTables), integrity, fluency, accuracy,
                               rawEngineScore, itemId)
                               .c_str());
}

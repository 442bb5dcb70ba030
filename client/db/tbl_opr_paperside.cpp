// CTblOpr: the small paper-side tables (package digests, chosen scoring kinds, resume points,
// last chosen modes and columns, reference-text ids) and three reads beside them.
#include <cstdlib>

#include "client/core/item_text.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/log_tables.h"
#include "client/db/tbl_opr.h"

using dbutil::Sql;

namespace {

CString FirstText(const std::string& sql) { return CBaseOpr::getFirstFieldAsString(sql.c_str()); }

// "entity_order" with exactly two parts.
bool SplitKey(const CString& key, CString& entity, int& order) {
  // Exactly two parts are needed: "E12_3" gives entity "E12" and order 3, while "A_B_3" splits
  // into three and is refused. The outputs are written only after this check.
  std::vector<CString> parts = CStringUtil::Split(key, "_", true);
  if (parts.size() != 2) return false;
  entity = parts[0];
  // atoi gives 0 for a second part that does not begin with a number, so such a key still passes
  // with order 0.
  order = std::atoi(parts[1]);
  return true;
}

// The lookups by entity and by material share this log row; only the memo tells them apart.
void LogMissingResId(const CString& memo, const std::string& version) {
  MarkLogRow row;
  row.ResultStatus = -213;
  row.System = 4;
  row.Memo = memo;
  CMarkLogTable::saveLog(row, "", version);
}

// Runs the delete and the insert as one step: when the insert fails the delete is undone.
int ReplaceRow(const std::string& deleteSql, const std::string& insertSql) {
  CBaseOpr::beginTrans();
  // Deleting nothing is normal on a first save, so the result handed back comes from the insert.
  CBaseOpr::execSql(deleteSql.c_str());
  int result = CBaseOpr::execSql(insertSql.c_str());
  if (result < 0) {
    CBaseOpr::rollbackTrans();
  } else if (!CBaseOpr::commitTrans()) {
    // Without this, a failed commit would still return the insert's result and look like a saved
    // row.
    result = CBaseOpr::kFailed;
  }
  return result;
}

}  // namespace

// The values are given by position, so they depend on the column order of FileMD5. updateFileMD5
// changes an existing row only; a paper's first digest has to come through here.
int CTblOpr::insertFileMD5(CString paperPublishNo, CString md5) {
  return CBaseOpr::execSql(
      Sql("insert into FileMD5 values (%Q, %Q, datetime('now','localtime'))", paperPublishNo, md5).c_str());
}

int CTblOpr::updateFileMD5(CString paperPublishNo, CString md5) {
  return CBaseOpr::execSql(
      Sql("update FileMD5 set MD5=%Q,RecordTime=datetime('now','localtime') WHERE PaperPubNo=%Q ", md5, paperPublishNo)
          .c_str());
}

// Paper, item, entity and order together identify a choice. The count decides between changing the
// existing row and adding one, so saving the same choice again updates its kind and time without a
// second row.
void CTblOpr::saveSpecMarkType(CString paperPublishNo, CString itemPubId, CString entityId, int order,
                               CString markType) {
  int count = CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from SpecMarkType where paperpubno=%Q and "
                                               "itempubid=%Q and entityid=%Q and [order]=%d",
                                               paperPublishNo, itemPubId, entityId, order)
                                               .c_str());
  CString now = dbutil::NowText();
  if (count != 0) {
    CBaseOpr::execSql(Sql("update SpecMarkType set marktype=%Q, recordtime=%Q where paperpubno=%Q and itempubid=%Q "
                          "and entityid=%Q and [order]=%d",
                          markType, now, paperPublishNo, itemPubId, entityId, order)
                          .c_str());
  } else {
    CBaseOpr::execSql(Sql("insert into SpecMarkType values (%Q, %Q, %Q, %d, %Q, %Q)", paperPublishNo, itemPubId,
                          entityId, order, markType, now)
                          .c_str());
  }
}

CString CTblOpr::getSpecMarkType(CString paperPublishNo, int itemId) {
  CString kind = FirstText(Sql("select MarkType from SpecMarkType where PaperPubNo=%Q and ItemPubID in (select "
                               "publishid from item where itemid=%d)",
                               paperPublishNo, itemId));
  // The special variant is reported as its plain kind. Only the returned text changes; the table
  // keeps the stored value.
  if (kind == "read_chapter_special") kind = "read_chapter";
  return kind;
}

// Keeps one resume point per paper and homework. Work outside a homework is stored under "0", and
// its delete also clears rows with an empty id, so both spellings are replaced by a single "0"
// row.
void CTblOpr::saveLastAccess(int paperId, int secId, int itemId, CString homeworkId) {
  if (homeworkId.IsEmpty()) homeworkId = "0";
  std::string deleteSql =
      homeworkId == "0"
          ? Sql("delete from LastAccess where PaperID=%d and (homeworkID = '0'  or homeworkID = '' )", paperId)
          : Sql("delete from LastAccess where PaperID=%d and homeworkID = %Q", paperId, homeworkId);
  ReplaceRow(deleteSql, Sql("insert into LastAccess values(%d,%d,%d,%Q)", paperId, secId, itemId, homeworkId));
}

// Returns the item to resume at. The empty homework id must become "0" here as well, because
// saveLastAccess stores it that way.
int CTblOpr::getLastAccessItem(int paperId, CString homeworkId) {
  if (homeworkId.IsEmpty()) {
    homeworkId = "0";
  } else {
    CppSQLite3Query q =
        CBaseOpr::execQuery(Sql("select Complete from HomeworkList where HomeworkID=%Q", homeworkId).c_str());
    // A homework with no progress starts from the beginning, even if a resume point is stored. If
    // the homework is not in the list, this test is passed over and the stored point is used.
    if (!q.eof() && static_cast<float>(q.getFloatField("Complete")) < 0.00001f) return 0;
  }
  return CBaseOpr::getFirstFieldAsInt(
      Sql("select LastAccessItemID from LastAccess where PaperID=%d and HomeworkID=%Q limit 1", paperId, homeworkId)
          .c_str());
}

// Without a homework, both the empty id and "0" are accepted, since saveLastSelectMode writes the
// id as it was given.
int CTblOpr::getLastSelectMode(CString paperPublishNo, CString homeworkId) {
  std::string sql =
      IsNonZeroText(homeworkId)
          ? Sql("select lastmode from lastselectmode where PaperPubNo=%Q and homeworkid=%Q", paperPublishNo, homeworkId)
          : Sql("select lastmode from lastselectmode where PaperPubNo=%Q and (homeworkid='' or homeworkid='0')",
                paperPublishNo);
  return CBaseOpr::getFirstFieldAsInt(sql.c_str());
}

// The delete uses the same conditions as the read in getLastSelectMode. Were it to match only one
// spelling, saving with "0" after saving with an empty id would leave two rows for the read to
// choose from.
int CTblOpr::saveLastSelectMode(CString paperPublishNo, int mode, CString homeworkId) {
  std::string deleteSql =
      IsNonZeroText(homeworkId)
          ? Sql("delete from lastselectmode where PaperPubNo=%Q and homeworkid=%Q", paperPublishNo, homeworkId)
          : Sql("delete from lastselectmode where PaperPubNo=%Q and (homeworkid='' or homeworkid='0')", paperPublishNo);
  return ReplaceRow(deleteSql, Sql("insert into lastselectmode values (%Q, %d, %Q)", paperPublishNo, mode, homeworkId));
}

CString CTblOpr::getLastSelectCol(CString type) {
  return FirstText(Sql("select selcol from lastSelectCol where type=%Q", type));
}

void CTblOpr::saveLastSelectCol(CString type, CString column) {
  ReplaceRow(Sql("delete from lastSelectCol where type=%Q", type),
             Sql("insert into lastSelectCol values (%Q, %Q)", type, column));
}

// All rows go into one transaction, which spares a commit per row. The 1 returned is a success
// mark, not a row count, so an empty list also gives 1 once the commit succeeds.
int CTblOpr::savePprRes(const std::vector<SixFieldRow>& rows) {
  CBaseOpr::beginTrans();
  for (const SixFieldRow& row : rows) {
    CBaseOpr::execSql(
        Sql("replace into PPRRes values (%Q, %Q, %d, %Q, %Q)", "", row.Text3, row.Int, row.Text4, row.Text5).c_str());
  }
  return CBaseOpr::commitTrans() ? 1 : CBaseOpr::kFailed;
}

int CTblOpr::savePprResMtl(const std::vector<SixFieldRow>& rows) {
  CBaseOpr::beginTrans();
  for (const SixFieldRow& row : rows) {
    CBaseOpr::execSql(
        Sql("replace into PPRResMtl values (%Q, %Q, %Q)", row.Text1, row.Text4, row.Text5).c_str());
  }
  return CBaseOpr::commitTrans() ? 1 : CBaseOpr::kFailed;
}

// Puts the item's publish number into Text3 and its number into Int, the places savePprRes reads
// them from. Text4 and Text5 are not filled here. Rows are appended to out.
int CTblOpr::getPaperItemPubNos(CString paperPublishNo, std::vector<SixFieldRow>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select Publish_no, Publish_xh from item where paperid in (select "
                                              "paperid from paper where publish_no=%Q)",
                                              paperPublishNo)
                                              .c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    SixFieldRow row;
    row.Text2 = paperPublishNo;
    row.Text3 = q.getStringField("Publish_no");
    row.Int = std::atoi(q.getStringField("Publish_xh"));
    out.push_back(row);
  }
  return count;
}

// The search uses entity and order alone; the set id serves only the log entry written when no
// resource id is found.
CString CTblOpr::getPprResIdByEntity(CString setId, CString entityId, int order, const std::string& version) {
  CString resId = FirstText(Sql("select resid from pprres where entityid=%Q and ord=%d", entityId, order));
  if (resId.IsEmpty()) {
    CString memo;
    memo.Format("set_id:%s, entity_id:%s, order:%d", setId, entityId, order);
    LogMissingResId(memo, version);
  }
  return resId;
}

CString CTblOpr::getPprResId(CString setId, CString key, const std::string& version) {
  CString entity;
  int order = 0;
  // A key that does not split returns here, before the lookup, so it leaves no log entry.
  if (!SplitKey(key, entity, order)) return "";
  return getPprResIdByEntity(setId, entity, order, version);
}

// Unlike the resource id lookup, an empty result is returned without being logged.
CString CTblOpr::getPprMarkTypeByEntity(CString /*setId*/, CString entityId, int order) {
  return FirstText(Sql("select marktype from pprres where entityid=%Q and ord=%d", entityId, order));
}

CString CTblOpr::getPprMarkType(CString setId, CString key) {
  CString entity;
  int order = 0;
  if (!SplitKey(key, entity, order)) return "";
  return getPprMarkTypeByEntity(setId, entity, order);
}

CString CTblOpr::getPprResIdByMaterial(CString materialId, const std::string& version) {
  CString resId = FirstText(Sql("select resid from pprresmtl where MaterialID=%Q", materialId));
  if (resId.IsEmpty()) {
    CString memo;
    memo.Format("material_id:%s", materialId);
    LogMissingResId(memo, version);
  }
  return resId;
}

CString CTblOpr::getPprMarkTypeByMaterial(CString materialId) {
  return FirstText(Sql("select mark_type from pprresmtl where MaterialID=%Q", materialId));
}

// Adds to the map without clearing it: keys already there are overwritten, others stay, and a
// repeated L2_id keeps the last value read. The return value is 0 in every case.
int CTblOpr::getSetColumnAvgPoints(std::map<CString, double>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery("select AvgPoint, L2_id from setcolumn");
  for (; !q.eof(); q.nextRow()) out[CString(q.getStringField("L2_id"))] = q.getFloatField("AvgPoint");
  return 0;
}

// Uses the same L2_id keys as getSetColumnAvgPoints, so entries of the two maps can be matched by
// key.
int CTblOpr::getSetColumnCompletes(std::map<CString, double>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery("select Complete, L2_id from setcolumn");
  for (; !q.eof(); q.nextRow()) out[CString(q.getStringField("L2_id"))] = q.getFloatField("Complete");
  return 0;
}

// True when a new entry shares both a unit name and a type with this paper; the paper's own entry
// counts too. Leaving out empty unit names keeps entries without a unit from being treated as one
// common unit.
bool CTblOpr::hasNewPaperInUnit(CString paperPublishNo) {
  return CBaseOpr::getFirstFieldAsInt(
             Sql("select count(*) from resourcedetail where unitname <> '' and IsNew = 1 and unitname in (select "
                 "unitname from resourcedetail where paperpubno=%Q) and type in (select type from resourcedetail "
                 "where paperpubno=%Q)",
                 paperPublishNo, paperPublishNo)
                 .c_str()) > 0;
}

CString CTblOpr::getResourceListID(CString resId) {
  return FirstText(Sql("select id from resourcelist where resid=%Q", resId));
}

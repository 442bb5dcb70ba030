/*
 * Stores the column tree of each resource in the setcolumn table and decides from it whether a
 * module type may be opened or counts as writing. The queries turn rows into SetColumnRow through
 * two readers, one for the levels and texts and one that adds counts and points. The type checks
 * all rest on getByLevel2, where a missing row shows as an empty L1_id.
 */
#include "client/db/set_column_table.h"

#include "client/core/log.h"
#include "client/core/module_names.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/resource_rows.h"

using dbutil::Sql;

namespace {

// The row's levels, order, text and resource (the counts and points left at their defaults).
SetColumnRow ReadLevelRow(const CppSQLite3Query& q) {
  // Names and text are converted from UTF-8 on reading, whereas insertRow writes them exactly as
  // given.
  SetColumnRow row;
  row.L1_id = q.getStringField("L1_id");
  row.L1_name = CStringUtil::Utf8ToAnsiString(q.getStringField("L1_name"));
  row.L2_id = q.getStringField("L2_id");
  row.L2_name = CStringUtil::Utf8ToAnsiString(q.getStringField("L2_name"));
  row.Order = q.getIntField("Order");
  row.Text = CStringUtil::Utf8ToAnsiString(q.getStringField("Text"));
  row.ResID = q.getStringField("ResID");
  return row;
}

SetColumnRow ReadFullRow(const CppSQLite3Query& q) {
  SetColumnRow row = ReadLevelRow(q);
  row.Downloaded = q.getIntField("Downloaded");
  row.SetCount = q.getIntField("SetCount");
  row.Complete = q.getFloatField("Complete");
  row.AvgPoint = q.getFloatField("AvgPoint");
  return row;
}

}  // namespace

int CSetColumnTable::insertRow(SetColumnRow row) {
  // No columns are named, so the eleven values must match the table's column order and number; a
  // changed table needs a change here too.
  return CBaseOpr::execSql(Sql("insert into setcolumn values(%Q, %Q, %Q, %Q, %d, %d, %d, %.2lf, %.2lf, %Q, %Q)",
                               row.L1_id, row.L1_name, row.L2_id, row.L2_name, row.Order, row.Downloaded,
                               row.SetCount, row.Complete, row.AvgPoint, row.Text, row.ResID)
                               .c_str());
}

int CSetColumnTable::deleteResource(const CString& resId) {
  return CBaseOpr::execSql(Sql("delete from setcolumn where resid=%Q", resId).c_str());
}

std::vector<SetColumnRow> CSetColumnTable::getByLevel1(const CString& level1Id, const CString& resId,
                                                       const ResourceRows& resources) {
  CString res = resId;
  // An empty id means the active resource here, unlike in the level-2 lookups.
  if (res.IsEmpty()) res = resources.GetCurrentUserInfo().ResID;
  std::vector<SetColumnRow> rows;
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from setcolumn where l1_id = %Q and ResID=%Q order by [Order];", level1Id, res).c_str());
  for (; !q.eof(); q.nextRow()) rows.push_back(ReadFullRow(q));
  return rows;
}

std::vector<SetColumnRow> CSetColumnTable::getByLevel2List(const std::vector<CString>& level2Ids,
                                                           const CString& resId) {
  std::vector<SetColumnRow> rows;
  // One query per id keeps the rows in the order of the list, and an id given twice returns its
  // rows twice. An empty resId is compared literally.
  for (const CString& id : level2Ids) {
    CppSQLite3Query q =
        CBaseOpr::execQuery(Sql("select * from setcolumn where L2_id=%Q and ResID=%Q", id, resId).c_str());
    for (; !q.eof(); q.nextRow()) rows.push_back(ReadLevelRow(q));
  }
  return rows;
}

SetColumnRow CSetColumnTable::getByLevel2(const CString& level2Id, const CString& resId) {
  std::string condition;
  // An empty resource id drops the condition, so the lowest Order among all resources wins. The
  // fragment is already quoted and therefore goes in with %s below.
  if (!resId.IsEmpty()) condition = Sql("and ResID=%Q", resId);
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from setcolumn where l2_id = %Q %s order by [Order];", level2Id, condition).c_str());
  if (q.eof()) return SetColumnRow();
  return ReadFullRow(q);
}

void CSetColumnTable::setDownloaded(const CString& level2Ids, const CString& resId) {
  std::vector<CString> ids = CStringUtil::Split(level2Ids, ",", false);
  // One transaction covers all the ids, which spares a separate commit for each update.
  CBaseOpr::beginTrans();
  for (const CString& id : ids) {
    CBaseOpr::execSql(Sql("update setcolumn set downloaded = 1 where l2_id = %Q and resid=%Q", id, resId).c_str());
  }
  if (!CBaseOpr::commitTrans()) VEK_LOG(LOG_ERROR, "columns %s were not marked downloaded", level2Ids.GetString());
}

bool CSetColumnTable::isWriteColumn(const CString& level2Id, const CString& resId) {
  return getByLevel2(level2Id, resId).L1_id == "3";
}

bool CSetColumnTable::isWriteType(const CString& typeCode) {
  // These two types count as writing whatever the table holds, and need no query.
  if (typeCode == "10" || typeCode == "12") return true;
  return isWriteColumn(typeCode, "");
}

bool CSetColumnTable::checkColumnType(const CString& typeCode, const CString& resId) {
  SetColumnRow row = getByLevel2(typeCode, resId);
  // An existing column decides alone: type "10" under level 1 "3" is allowed although it is listed
  // below, and a column under "1" is refused without looking at the list.
  if (!row.L1_id.IsEmpty()) return row.L1_id == "2" || row.L1_id == "3" || row.L1_id == "5";
  static const char* const kNeedColumn[] = {"1",  "3",  "4",  "5",  "6",   "8",   "9",   "10",
                                            "11", "12", "88", "92", "104", "108", "127", "159"};
  // Reached only without a column. The listed types need one and are refused, as are dub types;
  // other codes are allowed, so "2" passes unless IsDubType claims it.
  for (const char* code : kNeedColumn) {
    if (typeCode == code) return false;
  }
  return !ModuleNames::IsDubType(typeCode);
}

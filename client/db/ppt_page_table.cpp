/*
 * Keeps the courseware pages in the PptPage table, with Sql building the statements and CBaseOpr
 * running them. Rows are numbered by the table as they are inserted and read back by that number,
 * so the order of the insertPage calls is the page order. Text goes in as handed, already in
 * UTF-8, and getPages converts it to ANSI on the way out.
 */
#include "client/db/ppt_page_table.h"

#include <cjson/cJSON.h>

#include <cstdlib>

#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/core/json_value.h"

using dbutil::Sql;

// [Order] is left out of the column list so that the table gives the row the next number.
int CPptPageTable::insertPage(PptPageRow row) {
  return CBaseOpr::execSql(Sql("Insert into PptPage ([PptID],[PId],[Id],[Ppr],[Html],[Caption]) values "
                               "(%Q,%Q,%Q,%Q,%Q,%Q);",
                               row.PptID, row.PId, row.Id, row.Ppr, row.Html, row.Caption)
                               .c_str());
}

int CPptPageTable::updatePage(const PptPageRow& row) {
  return CBaseOpr::execSql(
      Sql("Update PptPage set  Ppr=%Q,Html=%Q where id=%Q;", row.Ppr, row.Html, row.Id).c_str());
}

int CPptPageTable::clearAll() {
  CBaseOpr::execSql("delete from PptPage;");
  // SQLite keeps the last AUTOINCREMENT value here; without this delete, new pages would go on
  // from the old numbers.
  CBaseOpr::execSql("DELETE FROM sqlite_sequence WHERE name = 'PptPage';");
  return 1;
}

int CPptPageTable::getPages(const CString& pptId, std::vector<PptPageRow>& out) {
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql("select * from PptPage where PptId=%Q order by [Order] asc;", pptId).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow()) {
    PptPageRow row;
    row.PptID = q.getStringField("PptID");
    row.Id = q.getStringField("Id");
    row.PId = q.getStringField("PId");
    row.Caption = CStringUtil::Utf8ToAnsiString(q.getStringField("Caption"));
    row.Ppr = CStringUtil::Utf8ToAnsiString(q.getStringField("Ppr"));
    row.Html = CStringUtil::Utf8ToAnsiString(q.getStringField("Html"));
    out.push_back(row);
    ++count;
  }
  return count;
}

int CPptPageTable::getPprEntries(const CString& pptId, std::vector<SixFieldRow>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select * from PptPage where PptId=%Q", pptId).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow()) {
    CString ppr = q.getStringField("Ppr");
    if (ppr.IsEmpty()) continue;
    // Counted before the parse, so the result can differ from the number of entries added to out.
    ++count;
    cJSON* list = cJSON_Parse(ppr);
    if (list == nullptr) continue;
    if (cJSON_IsArray(list)) {
      const cJSON* element = nullptr;
      cJSON_ArrayForEach(element, list) {
        CString name = jsonvalue::ToString(cJSON_GetObjectItem(element, "name"));
        name.Replace(".ppr", "");
        std::vector<CString> parts = CStringUtil::SplitByChar(name, '_');
        // "1203_45_2.ppr" gives "1203", "45" and 2; a name with more or fewer parts is skipped,
        // and the loop still runs on to the cJSON_Delete below.
        if (parts.size() != 3) continue;
        SixFieldRow entry;
        entry.Text2 = parts[0];
        entry.Text3 = parts[1];
        entry.Int = std::atoi(parts[2]);
        out.push_back(entry);
      }
    }
    cJSON_Delete(list);
  }
  return count;
}

bool CPptPageTable::hasPages(const CString& pptId) {
  return CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from PptPage where PptId=%Q;", pptId).c_str()) > 0;
}

/*
 * Stores the word structure list and serves it by column, by id or as a whole. The list queries
 * skip hidden rows and sort by the Order field, while the lookups by id also find hidden ones.
 * Rows are written by position but read by name.
 */
#include "client/db/word_struct_table.h"

#include "client/db/base_opr.h"
#include "client/db/db_util.h"

using dbutil::Sql;

int CWordStructTable::insertRow(WordStructRow row) {
  // The sixteen values must stay in the table's column order, because the statement names no
  // columns.
  return CBaseOpr::execSql(
      Sql("insert into WordStruct values (%d, %Q, %Q, %d, %d, %d, %Q, %d, %d, %d, %d, %d, %d, %Q, %d, %Q)",
          row.BookID, row.Column, row.Create, row.Hide, row.ID, row.Lock, row.Name, row.New, row.Order,
          row.SetModuleID, row.SetType, row.Type, row.Complete, row.FirstColumnID, row.UnitID, row.Update)
          .c_str());
}

int CWordStructTable::saveRows(const std::vector<WordStructRow>& rows) {
  // One transaction covers the whole list, which spares a commit per row. The rows are added to
  // those already stored; emptying the table is left to deleteAll.
  CBaseOpr::beginTrans();
  for (const WordStructRow& row : rows) insertRow(row);
  return CBaseOpr::commitTrans() ? 1 : CBaseOpr::kFailed;
}

int CWordStructTable::deleteAll() { return CBaseOpr::execSql("delete from WordStruct"); }

int CWordStructTable::setComplete(int id, int complete) {
  return CBaseOpr::execSql(Sql("update WordStruct set complete = %d where id=%d", complete, id).c_str());
}

std::vector<CString> CWordStructTable::getColumns() {
  std::vector<CString> columns;
  // The brackets are needed because order is an SQL keyword.
  CppSQLite3Query q =
      CBaseOpr::execQuery("select distinct(column) as col from wordstruct where hide = 0 order by [order]");
  for (; !q.eof(); q.nextRow()) columns.push_back(q.getStringField("col"));
  return columns;
}

std::vector<WordStructRow> CWordStructTable::getRows(const CString& column) {
  std::string condition;
  // The value is quoted here by %Q, which is why the finished condition can go in below through a
  // plain %s; quoting it again would turn it into a string literal. An empty column leaves the
  // condition empty, and every visible row is returned.
  if (!column.IsEmpty()) condition = Sql("and Column=%Q", column);
  std::vector<WordStructRow> rows;
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from wordstruct where hide = 0 %s order by [order]", condition).c_str());
  for (; !q.eof(); q.nextRow()) rows.push_back(readRow(q));
  return rows;
}

// An unknown id gives a default row, not an error.
WordStructRow CWordStructTable::getById(int id) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select * from wordstruct where id = %d", id).c_str());
  if (q.eof()) return WordStructRow();
  return readRow(q);
}

CString CWordStructTable::getName(int id) {
  return CBaseOpr::getFirstFieldAsString(Sql("select Name from wordstruct where id = %d", id).c_str());
}

// Needs a query standing on a row and selecting all the columns, as select * does.
WordStructRow CWordStructTable::readRow(const CppSQLite3Query& q) {
  WordStructRow row;
  row.BookID = q.getIntField("BookID");
  row.Column = q.getStringField("Column");
  row.Create = q.getStringField("Create");
  row.Hide = q.getIntField("Hide");
  row.ID = q.getIntField("ID");
  row.Lock = q.getIntField("Lock");
  row.Name = q.getStringField("Name");
  row.New = q.getIntField("New");
  row.Order = q.getIntField("Order");
  row.SetModuleID = q.getIntField("SetModuleID");
  row.SetType = q.getIntField("SetType");
  row.Type = q.getIntField("Type");
  row.Complete = q.getIntField("Complete");
  row.FirstColumnID = q.getStringField("FirstColumnID");
  row.UnitID = q.getIntField("UnitID");
  row.Update = q.getStringField("Update");
  return row;
}

/*
 * Writes and looks up the rows that describe a paper's structure, from the paper down to its
 * items. The inserts return the result of the statement and not the key, so a caller that needs
 * the key for dependent rows asks for the next id first and puts it in the record. Single-row
 * lookups share ReadFirst, which hands the row to a reader function for its table. Text is written
 * as it is given, so a caller converts it to the stored encoding beforehand.
 */
#include "client/db/paper_tables.h"

#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"

using dbutil::Sql;

namespace {

// Reads the first row of the query into the record; 1 when there was one.
template <typename Row, typename Reader>
int ReadFirst(const std::string& sql, Row& out, Reader read) {
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  // Returns before the reader runs, so a miss leaves the caller's record untouched. Callers use
  // this: a PaperID still at 0 means not found.
  if (q.eof()) return 0;
  read(q, out);
  return 1;
}

// Apart from Interface_sim, text is copied in its stored encoding. CreateTime and UpdateTime have
// no column and keep the values the record had.
void ReadPaper(CppSQLite3Query& q, PaperRow& out, bool convertInterface) {
  out.PaperID = q.getIntField("PaperID");
  out.Paper_mc = q.getStringField("Paper_mc");
  out.Paper_jc = q.getStringField("Paper_jc");
  out.Publish_no = q.getStringField("Publish_no");
  out.Publish_mc = q.getStringField("Publish_mc");
  out.Lev1_no = q.getStringField("Lev1_no");
  out.Lev1_mc = q.getStringField("Lev1_mc");
  out.Lev2_no = q.getStringField("Lev2_no");
  out.Lev2_mc = q.getStringField("Lev2_mc");
  out.Filename = q.getStringField("Filename");
  out.Score_max = q.getFloatField("Score_max");
  out.Section_count = q.getIntField("Section_count");
  out.Item_count = q.getIntField("Item_count");
  out.Paper_order = q.getIntField("Paper_order");
  out.Category = q.getStringField("Category");
  // The lookup by publish number asks for the conversion and the lookup by id does not, so one row
  // can give different bytes in this field when its text is not plain ASCII.
  const char* sim = q.getStringField("Interface_sim");
  out.Interface_sim = convertInterface ? CStringUtil::Utf8ToAnsiString(sim) : CString(sim);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Paper
// ---------------------------------------------------------------------------------------------

int CPaperTable::insertPaper(const PaperRow& row) {
  // A key set by the caller is used as it is, which lets sections and items refer to the paper
  // before its row exists.
  int paperId = row.PaperID != 0 ? row.PaperID : getNextPaperID();
  // Interface_sim is not among these columns; setInterfaceSim writes it later, once the row
  // exists. %.2f keeps two decimals of the score, so 7.666 is stored as 7.67.
  std::string sql = Sql(
      "insert into Paper(PaperID, Paper_mc, Publish_no, Lev1_mc, Lev2_mc, Score_max, Section_count, Item_count, "
      "Category, Paper_order) values(%d, %Q, %Q, %Q, %Q, %.2f, %d, %d, %Q, %d) ;",
      paperId, row.Paper_mc, row.Publish_no, row.Lev1_mc, row.Lev2_mc, row.Score_max, row.Section_count,
      row.Item_count, row.Category, row.Paper_order);
  return CBaseOpr::execSql(sql.c_str());
}

// Reserves nothing: with 41 as the largest key, two calls without an insert in between both give
// 42. On an empty table Max yields NULL, so the first key of 1 rests on getFirstFieldAsInt reading
// that as 0.
int CPaperTable::getNextPaperID() { return CBaseOpr::getFirstFieldAsInt("select Max(PaperID) PaperID from Paper; ") + 1; }

int CPaperTable::getPaperRowByPubNo(const CString& publishNo, PaperRow& out) {
  return ReadFirst(Sql(" select * from Paper where Publish_no=%Q", publishNo), out,
                   [](CppSQLite3Query& q, PaperRow& r) { ReadPaper(q, r, true); });
}

int CPaperTable::getPaperRowByID(int paperId, PaperRow& out) {
  return ReadFirst(Sql(" select * from Paper where PaperID = %d ", paperId), out,
                   [](CppSQLite3Query& q, PaperRow& r) { ReadPaper(q, r, false); });
}

int CPaperTable::getPaperIDByPubNo(const CString& publishNo) {
  return CBaseOpr::getFirstFieldAsInt(Sql(" select PaperID from Paper Where Publish_no = %Q ", publishNo).c_str());
}

CString CPaperTable::getLev1NameByID(int paperId) {
  return CBaseOpr::getFirstFieldAsString(Sql(" select Lev1_mc from Paper Where PaperID = %d ", paperId).c_str());
}

int CPaperTable::setInterfaceSim(int paperId, const CString& text) {
  return CBaseOpr::execSql(Sql("update Paper set Interface_sim=%Q where PaperID=%d", text, paperId).c_str());
}

// ---------------------------------------------------------------------------------------------
// Section
// ---------------------------------------------------------------------------------------------

int CSectionTable::insertSection(const SectionRow& row) {
  // As with papers, a nonzero SecID is kept. The items of a section may already carry it by the
  // time this insert runs.
  int secId = row.SecID != 0 ? row.SecID : getNextSectionID();
  std::string sql = Sql(
      "insert into Section(SecID, Sec_mc, PaperID,  Category, Sec_order, Score_max, Item_count, SecTypeID) "
      "values(%d, %Q, %d, %Q, %d, %.2f, %d, %d) ;",
      secId, row.Sec_mc, row.PaperID, row.Category, row.Sec_order, row.Score_max, row.Item_count, row.SecTypeID);
  return CBaseOpr::execSql(sql.c_str());
}

// Rows go in one by one, so several rows with SecID 0 get successive keys, each read after the
// previous insert. The result is that of the last insert, or 0 for an empty list.
int CSectionTable::insertSections(const std::vector<SectionRow>& rows) {
  int result = 0;
  for (const SectionRow& row : rows) result = insertSection(row);
  return result;
}

int CSectionTable::getNextSectionID() { return CBaseOpr::getFirstFieldAsInt("select Max(SecID) from Section; ") + 1; }

int CSectionTable::getSectionRowByID(int secId, SectionRow& out) {
  // SecTypeID is not read and keeps the caller's value. The two text columns are converted from
  // UTF-8 here, while insertSection stores them as given, so the writer has to convert them.
  return ReadFirst(Sql(" select * from Section where SecID = %d ", secId), out, [](CppSQLite3Query& q, SectionRow& r) {
    r.SecID = q.getIntField("SecID");
    r.Sec_mc = CStringUtil::Utf8ToAnsiString(q.getStringField("Sec_mc"));
    r.Category = CStringUtil::Utf8ToAnsiString(q.getStringField("Category"));
    r.PaperID = q.getIntField("Paperid");
    r.Sec_order = q.getIntField("Sec_order");
    r.Item_count = q.getIntField("Item_count");
    r.Score_max = q.getFloatField("Score_max");
  });
}

// ---------------------------------------------------------------------------------------------
// SecType
// ---------------------------------------------------------------------------------------------

int CSecTypeTable::insertSecType(const SecTypeRow& row) {
  int typeId = row.SecTypeID != 0 ? row.SecTypeID : getNextSecTypeID();
  std::string sql =
      Sql("insert into SecType(SecTypeID, SecTypeName, PaperID, LastAccessItemID) values(%d, %Q, %d, %d) ;", typeId,
          row.SecTypeName, row.PaperID, row.LastAccessItemID);
  return CBaseOpr::execSql(sql.c_str());
}

int CSecTypeTable::getNextSecTypeID() {
  return CBaseOpr::getFirstFieldAsInt("select Max(SecTypeID) from SecType; ") + 1;
}

// The name is compared with the stored text, so it has to be in UTF-8 already. The package parser
// takes 0 to mean that the paper has no such type yet.
int CSecTypeTable::getSecTypeID(int paperId, const CString& typeName) {
  return CBaseOpr::getFirstFieldAsInt(
      Sql("select secTypeID from SecType where paperid=%d and sectypename=%Q;", paperId, typeName).c_str());
}

// ---------------------------------------------------------------------------------------------
// Item
// ---------------------------------------------------------------------------------------------

int CItemTable::insertItem(const ItemRow& row) {
  int itemId = row.ItemID != 0 ? row.ItemID : getNextItemID();
  // %f writes six decimals, so an item keeps 7.666 where the paper and section scores are rounded
  // to 7.67.
  std::string sql = Sql(
      "insert into Item(ItemID, Item_mc, PublishID, Publish_no, Publish_xh, PaperID, SecID, Category, Item_order, "
      "Score_max, Min_Unit)  values(%d, %Q, %Q, %Q, %Q, %d, %d, %Q, %d, %f, %d) ;",
      itemId, row.Item_mc, row.PublishID, row.Publish_no, row.Publish_xh, row.PaperID, row.SecID, row.Category,
      row.Item_order, row.Score_max, row.Min_Unit);
  return CBaseOpr::execSql(sql.c_str());
}

int CItemTable::insertItems(const std::vector<ItemRow>& rows) {
  int result = 0;
  for (const ItemRow& row : rows) result = insertItem(row);
  return result;
}

int CItemTable::getNextItemID() { return CBaseOpr::getFirstFieldAsInt(" select Max(ItemID) from Item;  ") + 1; }

// Min_Unit is not read here and keeps the record's value. The query has to deliver all the columns
// named below, as "select *" does.
void CItemTable::readRow(CppSQLite3Query& q, ItemRow& out) {
  out.ItemID = q.getIntField("ItemID");
  out.Item_mc = q.getStringField("Item_mc");
  out.PublishID = q.getStringField("PublishID");
  out.Publish_no = q.getStringField("Publish_no");
  out.Publish_xh = q.getStringField("Publish_xh");
  out.PaperID = q.getIntField("PaperID");
  out.SecID = q.getIntField("SecID");
  out.Category = q.getStringField("Category");
  out.Score_max = q.getFloatField("Score_max");
  // Read as a floating-point number and cut to an integer, so a stored 3.7 becomes 3.
  out.Item_order = static_cast<int>(q.getFloatField("Item_order"));
}

int CItemTable::getItemRowByID(int itemId, ItemRow& out) {
  return ReadFirst(Sql(" select * from Item where ItemID=%d ", itemId), out, readRow);
}

// Publish_no is the part of the PublishID before the first "_" for items of a parsed package, so
// "1001_1" and "1001_2" share 1001. This takes the first such row; getItemRowByPublishID tells
// them apart.
int CItemTable::getItemRowByPubNo(int paperId, const CString& itemPublishNo, ItemRow& out) {
  return ReadFirst(Sql(" select * from Item where PaperID=%d and Publish_no=%Q  ", paperId, itemPublishNo), out, readRow);
}

int CItemTable::getSubitemRowByPubNo(int paperId, const CString& itemPublishNo, ItemRow& out) {
  return ReadFirst(
      Sql(" select * from Item where PaperID=%d and Publish_No=%Q and Item_mc='subitem' ", paperId, itemPublishNo), out,
      readRow);
}

int CItemTable::getItemRowByPublishID(int paperId, const CString& publishId, ItemRow& out) {
  return ReadFirst(Sql(" select * from Item where PaperID=%d and PublishID=%Q  ", paperId, publishId), out, readRow);
}

// Counts the items of each Paper row that has this publish number; an unknown number matches no
// paper and gives 0.
int CItemTable::getItemCountByPubNo(const CString& paperPublishNo) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql(" select Count(*) as ItemCount from Item where paperID in (select paperid from paper where publish_no=%Q) ",
          paperPublishNo)
          .c_str());
  if (q.eof()) return 0;
  return q.getIntField("ItemCount");
}

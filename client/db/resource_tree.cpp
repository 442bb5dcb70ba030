// Tree queries over ResourceDetail for the page controllers, and the conversion of writing-exam
// and word-unit nodes into resource nodes. Column and UnitName are stored in UTF-8.
#include <algorithm>

#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/resource_tables.h"
#include "client/db/set_column_table.h"

using dbutil::Sql;

namespace {

CString FromUtf8(const char* text) { return CStringUtil::Utf8ToAnsiString(text); }
CString ToUtf8(const CString& text) { return CStringUtil::AnsiToUtf8String(text); }

// The paper's own columns: all but ResID, Type, Column, UnitID, BookID and the struct columns;
// the names converted.
void ReadPaperFields(CppSQLite3Query& q, ResourceDetailRow* row) {
  row->EngineArea = q.getStringField("EngineArea");
  row->PaperPubNo = q.getStringField("PaperPubNo");
  row->PaperName = FromUtf8(q.getStringField("PaperName"));
  row->Link = q.getStringField("Link");
  row->Point = q.getFloatField("Point");
  row->TotalPoint = q.getFloatField("TotalPoint");
  row->AvgPoint = q.getFloatField("AvgPoint");
  row->CompleteRate = q.getFloatField("CompleteRate");
  row->Order = q.getIntField("Order");
  row->IsPaperNew = q.getIntField("IsPaperNew");
  row->UnitName = FromUtf8(q.getStringField("UnitName"));
  row->FollowType = q.getIntField("FollowType");
  row->Introduction = FromUtf8(q.getStringField("Introduction"));
  row->ModuleName = FromUtf8(q.getStringField("ModuleName"));
  row->Hide = q.getIntField("Hide");
  row->Lock = q.getIntField("Lock");
  row->CreateTime = q.getStringField("CreateTime");
  row->IsNew = q.getIntField("IsNew");
  row->DifficultyRate = q.getFloatField("DifficultyRate");
  row->ParentID = q.getStringField("ParentID");
  row->Show = q.getIntField("Show");
}

// Every column but UnitID and BookID; Column as stored, the names converted.
void ReadListRow(CppSQLite3Query& q, ResourceDetailRow* row) {
  ReadPaperFields(q, row);
  row->ResID = q.getStringField("ResID");
  row->Type = q.getStringField("Type");
  row->Column = q.getStringField("Column");
  row->NewStruct = q.getIntField("NewStruct");
  row->Struct = q.getStringField("Struct");
  row->Structs = q.getStringField("Structs");
  row->BaseURL = q.getStringField("BaseURL");
}

// Each row of the query as a list row, added to `out`; how many were read.
int ReadListRows(CppSQLite3Query& q, std::vector<ResourceDetailRow*>& out) {
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    auto* row = new ResourceDetailRow;
    ReadListRow(q, row);
    out.push_back(row);
  }
  return count;
}

CString FirstText(const std::string& sql) { return CBaseOpr::getFirstFieldAsString(sql.c_str()); }

}  // namespace

int CResourceDetailTable::getTypes(const CString& resId, std::vector<CString>& out) {
  int added = 0;
  {
    CppSQLite3Query q =
        CBaseOpr::execQuery(Sql("select distinct Type from ResourceDetail where ResID=%Q", resId).c_str());
    for (; !q.eof(); q.nextRow(), ++added) out.push_back(q.getStringField("Type"));
  }
  CppSQLite3Query essay = CBaseOpr::execQuery("select * from Essay;");
  if (!essay.eof()) {
    out.push_back("8");
    ++added;
  }
  return added;
}

int CResourceDetailTable::getColumns(const CString& resId, const CString& type, std::vector<CString>& out) {
  std::string sql =
      type == "159"
          ? Sql("select Column from ResourceDetail where ResID=%Q and Type in (%Q, %Q) and hide=0 and show=1 and "
                "parentid <> '' group by column order by min([Order])",
                resId, "4", "9")
          : Sql("select Column from ResourceDetail where ResID=%Q and Type=%Q and hide=0 group by column order by "
                "min([Order])",
                resId, type);
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    CString column = FromUtf8(q.getStringField("Column"));
    if (!column.IsEmpty()) out.push_back(column);
  }
  return count;
}

int CResourceDetailTable::getRows(const CString& resId, const CString& type, const CString& column,
                                  std::vector<ResourceDetailRow*>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select * from ResourceDetail where ResID=%Q and Type=%Q and Column=%Q "
                                              "and Hide=0 order by [Order]",
                                              resId, type, ToUtf8(column))
                                              .c_str());
  return ReadListRows(q, out);
}

int CResourceDetailTable::getRowsByType(const CString& resId, const CString& type,
                                        std::vector<std::shared_ptr<ResourceDetailRow>>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from ResourceDetail where ResID=%Q and Type=%Q  order by [Order]", resId, type).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    auto row = std::make_shared<ResourceDetailRow>();
    row->ResID = resId;
    row->Type = type;
    ReadPaperFields(q, row.get());
    out.push_back(row);
  }
  return count;
}

int CResourceDetailTable::getAllRowsOfType(const CString& resId, const CString& type,
                                           std::vector<ResourceDetailRow*>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select * from ResourceDetail where type=%Q and resid=%Q order by [Order]", type, resId).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) out.push_back(newRowFromQuery(q));
  return count;
}

int CResourceDetailTable::getHomeRows(const CString& resId, const CString& type, int limit,
                                      std::vector<std::shared_ptr<ResourceDetailRow>>& out) {
  std::string sql = Sql(
      "select * from [ResourceDetail] where [PaperPubNo] in (select [PaperPubNo] from [ResourceDetail] where Hide=0 "
      "and Lock=0 and ResID=%Q and [Type]=%Q and [CompleteRate]>0 and [CompleteRate]<100 order by [PaperPubNo] "
      "desc)or [PaperPubNo] in (select [PaperPubNo] from [ResourceDetail] where Hide=0 and Lock=0 and ResID=%Q and "
      "[Type]=%Q and [CompleteRate]=100 order by [Point] desc, [PaperPubNo] desc)or [PaperPubNo] in (select "
      "[PaperPubNo] from [ResourceDetail] where Hide=0 and Lock=0 and ResID=%Q and [Type]=%Q and [CompleteRate]=0 "
      "order by [PaperPubNo] desc) or [PaperPubNo] in (select [PaperPubNo] from [ResourceDetail] where Hide=0 and "
      "ResID=%Q and [Type]=%Q order by [PaperPubNo] desc) limit %d",
      resId, type, resId, type, resId, type, resId, type, limit);
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    auto row = std::make_shared<ResourceDetailRow>();
    ReadListRow(q, row.get());
    out.push_back(row);
  }
  return count;
}

int CResourceDetailTable::getUnits(const CString& resId, const CString& type, const CString& column,
                                   std::vector<ResourceDetailRow*>& out) {
  const char* kColumns =
      "select UnitName as unit_name, min(PaperPubNo) as unit_paperpubno, sum(AvgPoint)/count(*) as unit_avg_point, "
      "sum(CompleteRate)/count(*) as unit_comp_rate, sum(hide) as unit_hide, sum(lock) as unit_lock ";
  std::string from =
      type == "159" ? Sql("from ResourceDetail where ResID=%Q and Type in ('4', '9') and Column=%Q and Hide=0 and "
                          "Show=1 and ParentID <> '' group by UnitName order by [Order]",
                          resId, ToUtf8(column))
                    : Sql("from ResourceDetail where ResID=%Q and Type=%Q and Column=%Q and Hide=0 group by UnitName "
                          "order by [Order]",
                          resId, type, ToUtf8(column));
  CppSQLite3Query q = CBaseOpr::execQuery((kColumns + from).c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    auto* row = new ResourceDetailRow;
    row->ResID = resId;
    row->Type = type;
    row->Column = column;
    row->UnitName = FromUtf8(q.getStringField("unit_name"));
    row->PaperName = row->UnitName;
    row->PaperPubNo = q.getStringField("unit_paperpubno");
    row->AvgPoint = q.getFloatField("unit_avg_point");
    row->CompleteRate = q.getFloatField("unit_comp_rate");
    row->Hide = q.getIntField("unit_hide") > 0 ? 1 : 0;
    row->Lock = q.getIntField("unit_lock") > 0 ? 1 : 0;
    out.push_back(row);
  }
  return count;
}

int CResourceDetailTable::getTextUnits(const CString& resId, const CString& column,
                                       std::vector<ResourceDetailRow*>& out) {
  std::size_t first = out.size();
  getUnits(resId, "159", column, out);
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select UnitName from ResourceDetail where ResID=%Q and Type in ('4') "
                                              "and Column=%Q and Hide=0 and ParentID <> '' group by UnitName order "
                                              "by [Order]",
                                              resId, ToUtf8(column))
                                              .c_str());
  int names = 0;
  for (; !q.eof(); q.nextRow(), ++names) {
    CString name = FromUtf8(q.getStringField("UnitName"));
    for (std::size_t i = first; i < out.size(); ++i) {
      if (out[i]->UnitName == name) {
        out[i]->Order = names;
        break;
      }
    }
  }
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), lessByOrder);
  return names;
}

bool CResourceDetailTable::lessByOrder(const ResourceDetailRow* a, const ResourceDetailRow* b) {
  return a->Order < b->Order;
}

int CResourceDetailTable::fillUnitTotals(ResourceDetailRow* row) {
  std::string typeCondition =
      (row->Type == "4" || row->Type == "9") ? std::string("type in ('4','9')") : Sql("Type=%Q", row->Type);
  std::string parent = row->ParentID.IsEmpty() ? std::string() : std::string(" and parentid <> ''");
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("select sum(Point) as unit_point, sum(totalPoint) as unit_total_point, sum(AvgPoint)/count(*) as "
          "unit_avg_point, sum(CompleteRate)/count(*) as unit_comp_rate from ResourceDetail where %s and Column=%Q "
          "and UnitName=%Q %s",
          typeCondition, ToUtf8(row->Column), ToUtf8(row->UnitName), parent)
          .c_str());
  if (q.eof()) return 0;
  row->Point = q.getFloatField("unit_point");
  row->TotalPoint = q.getFloatField("unit_total_point");
  row->AvgPoint = q.getFloatField("unit_avg_point");
  row->CompleteRate = q.getFloatField("unit_comp_rate");
  return 1;
}

int CResourceDetailTable::getUnitRows(const CString& publishNo, std::vector<ResourceDetailRow>& out, bool textMode,
                                      const CString& resId) {
  ResourceDetailRow paper;
  if (getRowByPubNo(publishNo, &paper, "", true, resId) != 1) return 0;
  std::string sql =
      textMode ? Sql("select * from ResourceDetail where ResID=%Q and Column=%Q and UnitName=%Q and Hide=0 and "
                     "ParentID <> '' and type='4' order by [Order]",
                     paper.ResID, ToUtf8(paper.Column), ToUtf8(paper.UnitName))
               : Sql("select * from ResourceDetail where ResID=%Q and Type=%Q and Column=%Q and UnitName=%Q and "
                     "Hide=0 order by [Order]",
                     paper.ResID, paper.Type, ToUtf8(paper.Column), ToUtf8(paper.UnitName));
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) out.push_back(readRow(q));
  return count;
}

int CResourceDetailTable::getUnitRowsByBook(const CString& publishNo, std::vector<ResourceDetailRow>& out,
                                            bool textMode, const CString& resId) {
  ResourceDetailRow paper;
  if (getRowByPubNo(publishNo, &paper, "", true, resId) != 1) return 0;
  std::string sql = textMode ? Sql("select * from ResourceDetail where ResID=%Q and UnitID=%d and BookID=%d and "
                                   "Hide=0 and ParentID <> '' and type='4' order by [Order]",
                                   paper.ResID, paper.UnitID, paper.BookID)
                             : Sql("select * from ResourceDetail where ResID=%Q and Type=%Q and UnitID=%d and "
                                   "BookID=%d and Hide=0 order by [Order]",
                                   paper.ResID, paper.Type, paper.UnitID, paper.BookID);
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) out.push_back(readRow(q));
  return count;
}

bool CResourceDetailTable::hasVisibleChildren(const CString& parentId, const CString& resId) {
  return CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from ResourceDetail where Hide=0 and Show=1 and ResID=%Q "
                                          "and parentid=%Q",
                                          resId, parentId)
                                          .c_str()) > 0;
}

bool CResourceDetailTable::isChildPaper(const CString& publishNo) {
  return CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from resourcedetail where paperpubno=%Q and parentid <> "
                                          "'' and type in ('4','9')",
                                          publishNo)
                                          .c_str()) > 0;
}

bool CResourceDetailTable::hasSubPapers(const CString& publishNo) {
  return CBaseOpr::getFirstFieldAsInt(
             Sql("select count(*) from resourcedetail where parentid=%Q and type in ('4','9')", publishNo).c_str()) > 0;
}

CString CResourceDetailTable::getParentPaperNames(const CString& publishNo) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select distinct PaperName from resourcedetail where paperpubno in "
                                              "(select parentid from resourcedetail where paperpubno=%Q and "
                                              "parentid <> '')",
                                              publishNo)
                                              .c_str());
  CString names;
  for (; !q.eof(); q.nextRow()) {
    if (!names.IsEmpty()) names += " ";
    names += FromUtf8(q.getStringField("PaperName"));
  }
  return names;
}

bool CResourceDetailTable::isFollowSpecial(const CString& /*resId*/, const CString& publishNo) {
  ResourceDetailRow row;
  if (getRowByPubNo(publishNo, &row, "", true, "") == 0) return false;
  // A follow text (type "9") keeps its own package form, downloaded as a text: only the other
  // papers of the new structure go through the version-2 acquisition, which reads templates a
  // follow text's description has none of.
  return row.NewStruct == 1 && row.Type != "9";
}

int CResourceDetailTable::getSiblingRows(std::vector<ResourceDetailRow>& out, const CString& publishNo) {
  std::vector<CString> pubNos;
  {
    CppSQLite3Query q = CBaseOpr::execQuery(Sql("select PaperPubNo from resourcedetail where parentid in (select "
                                                "parentid from resourcedetail where paperpubno=%Q) order by type desc",
                                                publishNo)
                                                .c_str());
    for (; !q.eof(); q.nextRow()) pubNos.push_back(q.getStringField("PaperPubNo"));
  }
  for (const CString& pubNo : pubNos) {
    ResourceDetailRow row;
    getRowByPubNo(pubNo, &row, "", true, "");
    out.push_back(row);
  }
  return static_cast<int>(pubNos.size());
}

CString CResourceDetailTable::getFollowSiblingPubNo(const CString& publishNo) {
  return FirstText(Sql("select PaperPubNo from resourcedetail where parentid in (select parentid from resourcedetail "
                       "where paperpubno=%Q) and type='9'",
                       publishNo));
}

int CResourceDetailTable::getFollowType(const CString& parentId) {
  return CBaseOpr::getFirstFieldAsInt(
      Sql("select FollowType from resourcedetail where parentid=%Q and type='9'", parentId).c_str());
}

CString CResourceDetailTable::getChildModuleName(const CString& parentId) {
  return FromUtf8(
      FirstText(Sql("select ModuleName from resourcedetail where parentid=%Q and ModuleName <> ''", parentId)));
}

CString CResourceDetailTable::getGroupPaperName(const CString& publishNo) {
  CString parent = FirstText(Sql("select parentid from resourcedetail where paperpubno=%Q", publishNo));
  CString name;
  if (parent.IsEmpty()) {
    name = FirstText(Sql("select papername from resourcedetail where paperpubno=%Q and type='4'", publishNo));
    if (name.IsEmpty()) {
      name = FirstText(Sql("select papername from resourcedetail where paperpubno=%Q and type='9'", publishNo));
    }
  } else {
    name = FirstText(Sql("select papername from resourcedetail where parentid=%Q and type='4'", parent));
    if (name.IsEmpty()) name = FirstText(Sql("select papername from resourcedetail where parentid=%Q and type='9'", parent));
  }
  return FromUtf8(name);
}

CString CResourceDetailTable::getNextListenClassPaper(const CString& publishNo) {
  int order =
      CBaseOpr::getFirstFieldAsInt(Sql("select [Order] from ResourceDetail where PaperPubNo=%Q;", publishNo).c_str());
  return FirstText(Sql(
      "select PaperPubNo from ResourceDetail where [Order]>%d and Type='108' order by [Order] asc limit 1;", order));
}

int CResourceDetailTable::getSymbolProgress(const CString& resId, int& completed, int& total) {
  total = CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) from resourcedetail where type=%Q and resid=%Q", "6", resId).c_str());
  completed = CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) from resourcedetail where completerate > 99.9999 and type=%Q and resid=%Q", "6", resId)
          .c_str());
  return 1;
}

int CResourceDetailTable::getWriteStructRows(std::vector<ResourceDetailRow*>& out, const CString& type,
                                             const CString& column) {
  std::string sql =
      column.IsEmpty()
          ? Sql("select * from rw_struct where type=%Q and hide=0 order by [Order]", type)
          : Sql("select * from rw_struct where column = %Q and type=%Q and hide=0 order by [Order]", ToUtf8(column),
                type);
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  int count = 0;
  for (; !q.eof(); q.nextRow(), ++count) {
    RWStructRow node;
    node.ExamID = q.getStringField("ExamID");
    node.Type = q.getStringField("Type");
    node.Lock = q.getIntField("Lock");
    node.Name = FromUtf8(q.getStringField("Name"));
    node.Point = q.getFloatField("Point");
    node.TotalPoint = q.getFloatField("TotalPoint");
    node.AvgPoint = q.getFloatField("AvgPoint");
    node.Complete = q.getFloatField("Complete");
    node.Order = q.getIntField("Order");
    node.Update = q.getStringField("Update");
    node.AvgPointLast = q.getFloatField("AvgPointLast");
    node.PointLast = q.getFloatField("PointLast");
    node.IsNew = q.getIntField("IsNew");
    out.push_back(rowFromWriteStruct(node));
  }
  return count;
}

int CResourceDetailTable::getWordStructRows(std::vector<ResourceDetailRow*>& out, const CString& column) {
  for (const WordStructRow& node : CWordStructTable::getRows(column)) out.push_back(rowFromWordStruct(node));
  return 1;
}

void CResourceDetailTable::fillRowFromWriteStruct(const RWStructRow& node, ResourceDetailRow* row) {
  row->ExamID = node.ExamID;
  row->Type = node.Type;
  row->Lock = node.Lock;
  row->PaperName = node.Name;
  row->TotalPoint = node.TotalPoint;
  row->Order = node.Order;
  row->IsNew = node.IsNew;
  if (node.Type == "12" || CSetColumnTable::isWriteColumn(node.Type, "")) {
    if (node.PointLast > -0.00001 && node.Complete == 0) {
      row->Point = node.PointLast;
      row->AvgPoint = node.AvgPointLast;
      row->CompleteRate = 100;
    } else if (node.Complete > 99.9999) {
      row->Point = -1.0;
      row->AvgPoint = -1.0;
      row->CompleteRate = 100;
    } else {
      row->Point = node.Point;
      row->AvgPoint = node.AvgPoint;
      row->CompleteRate = node.Complete;
    }
  } else if (node.Type == "10") {
    row->Point = node.Point;
    row->AvgPoint = node.AvgPoint;
    row->CompleteRate = node.Complete;
  }
}

ResourceDetailRow* CResourceDetailTable::rowFromWriteStruct(const RWStructRow& node) {
  auto* row = new ResourceDetailRow;
  fillRowFromWriteStruct(node, row);
  return row;
}

void CResourceDetailTable::fillRowFromWordStruct(const WordStructRow& node, ResourceDetailRow* row) {
  row->WordStructID = node.ID;
  row->Type = node.FirstColumnID;
  row->Lock = node.Lock;
  row->PaperName = node.Name;
  row->Order = node.Order;
  row->IsNew = node.New;
  row->CompleteRate = static_cast<double>(node.Complete);
}

ResourceDetailRow* CResourceDetailTable::rowFromWordStruct(const WordStructRow& node) {
  auto* row = new ResourceDetailRow;
  fillRowFromWordStruct(node, row);
  return row;
}

int CResourceDetailTable::getUnitNames(const CString& resId, const CString& column,
                                       std::vector<ResourceDetailRow*>& out) {
  CppSQLite3Query q = CBaseOpr::execQuery(Sql("select * from ResourceDetail where ResID=%Q and Type in ('4') and "
                                              "Column=%Q and Hide=0 and ParentID <> '' group by UnitName order by [Order]",
                                              resId, ToUtf8(column))
                                              .c_str());
  return ReadListRows(q, out);
}

/*
 * Stores and reads two SQLite tables: ResourceDetail, the papers of each resource, and
 * ResourceList, the account's resource items. Each method builds its statement with Sql, runs it
 * through CBaseOpr and keeps nothing between calls. Whole rows come back through the readRow of
 * their table, which also turns UTF-8 columns into the ANSI text the program works with. Most
 * lookups of a paper go through getRowByPubNo, which can lay the figures of a homework over the
 * stored ones.
 */
#include "client/db/resource_tables.h"

#include <cjson/cJSON.h>

#include <cmath>

#include "client/core/app_paths.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/tbl_opr.h"
#include "platform/win/file.h"

using dbutil::Sql;

namespace {

// Every value that crosses between the database and the program's ANSI strings needs the right one
// of these two; converting twice, or not at all, garbles non-ASCII text.
CString FromUtf8(const char* text) { return CStringUtil::Utf8ToAnsiString(text); }
CString ToUtf8(const CString& text) { return CStringUtil::AnsiToUtf8String(text); }

// A JSON member as text: strings as they are, numbers in decimal; empty otherwise.
CString JsonText(const cJSON* item) {
  // The cJSON type tests accept null, so a member that does not exist falls through to the empty
  // text at the end.
  if (cJSON_IsString(item) && item->valuestring != nullptr) return item->valuestring;
  if (cJSON_IsNumber(item)) {
    CString text;
    double value = item->valuedouble;
    // The bound keeps the cast inside the range of long long, which ends near 9.22e18. So 42.0
    // becomes "42", while 1.5 and very large values take the %.15g form.
    if (std::floor(value) == value && std::fabs(value) < 9.0e18) {
      text.Format("%lld", static_cast<long long>(value));
    } else {
      text.Format("%.15g", value);
    }
    return text;
  }
  return CString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ResourceDetail
// ---------------------------------------------------------------------------------------------

int CResourceDetailTable::saveRow(ResourceDetailRow* row) {
  // IsPaperNew is worked out here, and whatever the caller put in the row is overwritten. A link
  // whose file title differs from the recorded MD5 means new at once. If they agree, the zip must
  // also be on disk: title and record "abc" with the zip present give 0, and the same pair without
  // the zip gives 1.
  CString recorded = CTblOpr::getFileMD5(row->PaperPubNo);
  if (AppPaths::GetFileTitleFromUrl(row->Link) != recorded) {
    row->IsPaperNew = 1;
  } else {
    row->IsPaperNew = win::PathExists(AppPaths::GetPaperZipPath(row->PaperPubNo).str()) ? 0 : 1;
  }
  // The pair of ResID and PaperPubNo identifies a node, and this count chooses between update and
  // insert.
  int count = CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) from ResourceDetail where ResID=%Q and PaperPubNo=%Q ;", row->ResID, row->PaperPubNo)
          .c_str());
  // Texts are written as they stand, while readRow decodes Column, PaperName, UnitName,
  // Introduction and ModuleName from UTF-8. The row passed in must therefore hold UTF-8 in those
  // fields; one obtained from readRow has to be converted back before it is saved.
  std::string sql;
  if (count > 0) {
    // Only this resource's node: the same paper may stand in the trees of several resources.
    sql = Sql(
        "update ResourceDetail set Type=%Q, Column=%Q, PaperName=%Q, EngineArea=%Q, Link=%Q, Point=%.2lf, "
        "TotalPoint=%.2lf, AvgPoint=%.2lf, CompleteRate=%.2lf, IsPaperNew=%d, [Order]=%d, UnitName=%Q, FollowType=%d, "
        "Introduction=%Q, ModuleName=%Q, Hide=%d, Lock=%d, NewStruct=%d, Struct=%Q, BaseURL=%Q, Structs=%Q, "
        "CreateTime=%Q, IsNew=%d, DifficultyRate=%.2lf, ParentID=%Q, Show=%d, UnitID=%d, BookID=%d "
        "where ResID=%Q and PaperPubNo=%Q;",
        row->Type, row->Column, row->PaperName, row->EngineArea, row->Link, row->Point, row->TotalPoint, row->AvgPoint,
        row->CompleteRate, row->IsPaperNew, row->Order, row->UnitName, row->FollowType, row->Introduction,
        row->ModuleName, row->Hide, row->Lock, row->NewStruct, row->Struct, row->BaseURL, row->Structs,
        row->CreateTime, row->IsNew, row->DifficultyRate, row->ParentID, row->Show, row->UnitID, row->BookID,
        row->ResID, row->PaperPubNo);
  } else {
    // Column list, placeholders and arguments must stay in the same order, and a new column has to
    // be added to the update as well. Order is an SQL keyword, hence the brackets. Points and
    // rates are rounded to two decimals, so 87.456 is stored as 87.46.
    sql = Sql(
        "insert into ResourceDetail(ResID, PaperPubNo, Type, [Column], PaperName, EngineArea, Link, Point, "
        "TotalPoint, AvgPoint, CompleteRate, IsPaperNew, [Order], UnitName, FollowType, Introduction, ModuleName, "
        "Hide, Lock, NewStruct, Struct, BaseURL, Structs, CreateTime, IsNew, DifficultyRate, ParentID, Show, UnitID, "
        "BookID) values(%Q, %Q, %Q, %Q, %Q, %Q, %Q, %.2lf, %.2lf, %.2lf, %.2lf, %d, %d, %Q, %d, %Q, %Q, %d, %d, %d, "
        "%Q, %Q, %Q, %Q, %d, %.2lf, %Q, %d, %d, %d) ;",
        row->ResID, row->PaperPubNo, row->Type, row->Column, row->PaperName, row->EngineArea, row->Link, row->Point,
        row->TotalPoint, row->AvgPoint, row->CompleteRate, row->IsPaperNew, row->Order, row->UnitName,
        row->FollowType, row->Introduction, row->ModuleName, row->Hide, row->Lock, row->NewStruct, row->Struct,
        row->BaseURL, row->Structs, row->CreateTime, row->IsNew, row->DifficultyRate, row->ParentID, row->Show,
        row->UnitID, row->BookID);
  }
  return CBaseOpr::execSql(sql.c_str());
}

int CResourceDetailTable::deleteAll() { return CBaseOpr::execSql(" delete from ResourceDetail"); }

// Reads the query's current row, so the caller checks eof first. Columns are fetched by name,
// which makes their order in the table irrelevant but requires a query that selects all of them.
ResourceDetailRow CResourceDetailTable::readRow(CppSQLite3Query& q) {
  ResourceDetailRow r;
  r.ResID = q.getStringField("ResID");
  r.PaperPubNo = q.getStringField("PaperPubNo");
  r.Type = q.getStringField("Type");
  r.Column = FromUtf8(q.getStringField("Column"));
  r.PaperName = FromUtf8(q.getStringField("PaperName"));
  r.EngineArea = q.getStringField("EngineArea");
  r.Link = q.getStringField("Link");
  r.Point = q.getFloatField("Point");
  r.TotalPoint = q.getFloatField("TotalPoint");
  r.AvgPoint = q.getFloatField("AvgPoint");
  r.CompleteRate = q.getFloatField("CompleteRate");
  r.IsPaperNew = q.getIntField("IsPaperNew");
  r.Order = q.getIntField("Order");
  r.UnitName = FromUtf8(q.getStringField("UnitName"));
  r.FollowType = q.getIntField("FollowType");
  r.Introduction = FromUtf8(q.getStringField("Introduction"));
  r.ModuleName = FromUtf8(q.getStringField("ModuleName"));
  r.Hide = q.getIntField("Hide");
  r.Lock = q.getIntField("Lock");
  r.NewStruct = q.getIntField("NewStruct");
  r.Struct = q.getStringField("Struct");
  r.BaseURL = q.getStringField("BaseURL");
  r.Structs = q.getStringField("Structs");
  r.CreateTime = q.getStringField("CreateTime");
  r.IsNew = q.getIntField("IsNew");
  r.DifficultyRate = q.getFloatField("DifficultyRate");
  r.ParentID = q.getStringField("ParentID");
  r.Show = q.getIntField("Show");
  r.UnitID = q.getIntField("UnitID");
  r.BookID = q.getIntField("BookID");
  return r;
}

// The row is allocated with new and belongs to the caller, who must delete it.
ResourceDetailRow* CResourceDetailTable::newRowFromQuery(CppSQLite3Query& q) { return new ResourceDetailRow(readRow(q)); }

// The result tells only whether a ResourceDetail row was found, 1 or 0; it says nothing about the
// homework. When no row is found and no homework is loaded, *out keeps what the caller had in it.
int CResourceDetailTable::getRowByPubNo(const CString& publishNo, ResourceDetailRow* out, const CString& homeworkId,
                                        bool useHomeworkName, const CString& resId) {
  // Without a resource id the paper is searched in all resources and the first row delivered is
  // used. The clause is already quoted by this inner Sql call, so it goes into the query with %s;
  // %Q would turn the whole condition into a string literal.
  CString resPart = resId.IsEmpty() ? CString(" ") : CString(Sql(" and resid = %Q", resId));
  int found = 0;
  {
    // The block ends the query and releases its statement before the homework is loaded.
    CppSQLite3Query q =
        CBaseOpr::execQuery(Sql("select * from ResourceDetail where PaperPubNo=%Q %s", publishNo, resPart).c_str());
    if (!q.eof()) {
      *out = readRow(q);
      found = 1;
    }
  }
  if (IsNonZeroText(homeworkId)) {
    tag_HomeworkItem homework;
    if (HomeworkList::LoadHomework(homeworkId, homework)) {
      // These figures replace the stored ones, and they are set even if no paper row was found, so
      // *out can be partly filled while the result is 0.
      out->CompleteRate = homework.Complete;
      out->Point = homework.Point;
      out->AvgPoint = homework.AvgPoint;
      out->TotalPoint = homework.TotalPoint;
      if (useHomeworkName && !homework.Name.IsEmpty()) out->PaperName = FromUtf8(homework.Name);
    }
  }
  return found;
}

int CResourceDetailTable::getRow(const CString& /*resId*/, const CString& /*type*/, const CString& publishNo,
                                 ResourceDetailRow* out) {
  return getRowByPubNo(publishNo, out, "", true, "");
}

// An empty text means either that the paper is not stored or that its row has no type.
CString CResourceDetailTable::getPaperType(const CString& publishNo) {
  ResourceDetailRow row;
  if (getRowByPubNo(publishNo, &row, "", true, "") == 0) return CString();
  return row.Type;
}

// Fetches the single column without readRow, so it has to do the UTF-8 conversion itself.
CString CResourceDetailTable::getPaperName(const CString& publishNo) {
  return FromUtf8(CBaseOpr::getFirstFieldAsString(
                      Sql("select papername from ResourceDetail where PaperPubNo=%Q ", publishNo).c_str())
                      .c_str());
}

CString CResourceDetailTable::getLinkByPubNo(const CString& /*resId*/, const CString& publishNo) {
  return CBaseOpr::getFirstFieldAsString(
      Sql("select Link from ResourceDetail where PaperPubNo=%Q limit 1;", publishNo).c_str());
}

// Finds the paper's own order, then the nearest larger one of type 108 across all resources. From
// order 3, with such papers at 5 and 9, the result is the paper at 5; one that shares order 3 is
// not considered.
CString CResourceDetailTable::getNextClassPubNo(const CString& publishNo) {
  const int order =
      CBaseOpr::getFirstFieldAsInt(Sql("select [Order] from ResourceDetail where PaperPubNo=%Q;", publishNo).c_str());
  return CBaseOpr::getFirstFieldAsString(
      Sql("select PaperPubNo from ResourceDetail where [Order]>%d and Type='108' order by [Order] asc limit 1;", order)
          .c_str());
}

bool CResourceDetailTable::isPaperNew(const CString& resId, const CString& publishNo) {
  return CBaseOpr::getFirstFieldAsInt(
             Sql("select IsPaperNew from ResourceDetail where ResID=%Q and PaperPubNo=%Q ;", resId, publishNo)
                 .c_str()) == 1;
}

bool CResourceDetailTable::hasNewContent(const CString& resId, const CString& type, const CString& unitName) {
  // Types 4 and 9 form one group, so asking for either finds new papers of both. The condition is
  // finished SQL by now and is inserted with %s.
  const std::string types = (type == "4" || type == "9") ? std::string("Type in ('4','9')") : Sql("Type=%Q", type);
  // The small bounds stand for zero without comparing floating-point values for equality; saveRow
  // stores two decimals, so its smallest positive value, 0.01, lies well above them. The unit name
  // is converted because the column holds UTF-8.
  return CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from ResourceDetail where ResID=%Q and %s and UnitName=%Q "
                                          "and IsNew=1 and CompleteRate < 0.00001 and Point < 0.00001 ;",
                                          resId, types, ToUtf8(unitName))
                                          .c_str()) > 0;
}

// Clears the mark on the paper's rows in every resource. The next saveRow for a node works the
// mark out afresh from the MD5 and the zip.
int CResourceDetailTable::clearPaperNew(const CString& publishNo) {
  CBaseOpr::execSql(Sql("update ResourceDetail set IsPaperNew=0 where PaperPubNo=%Q ", publishNo).c_str());
  return 0;
}

// A paper of type 9 is never reported, even when its NewStruct is 1.
bool CResourceDetailTable::isNewStructPaper(const CString& /*resId*/, const CString& publishNo) {
  ResourceDetailRow row;
  if (getRowByPubNo(publishNo, &row, "", true, "") == 0) return false;
  return row.NewStruct == 1 && row.Type != "9";
}

// The two zip paths are filled in on every call, but the two addresses only when the result is 0;
// on -1 they keep the caller's values.
int CResourceDetailTable::GetFollowPPRAndPaperUrl(const CString& publishNo, CString& pprUrl, CString& paperUrl,
                                                  CString& pprZip, CString& paperZip) {
  ResourceDetailRow row;
  getRowByPubNo(publishNo, &row, "", true, "");
  CString appDir = AppPaths::GetAppDirectory();
  // With the application directory C:\App and paper number 123 this gives C:\App\load\123_ppr.zip.
  pprZip.Format("%s%s\\%s_ppr.zip", appDir, "\\load", row.PaperPubNo);
  paperZip.Format("%s%s\\%s_paper.zip", appDir, "\\load", row.PaperPubNo);

  // Struct is expected to be an object whose "contents" array holds the files; only its first
  // element is used. Text that does not parse, a missing array and an empty one all end in the -1
  // branch.
  cJSON* root = cJSON_Parse(row.Struct);
  const cJSON* contents = root != nullptr ? cJSON_GetObjectItem(root, "contents") : nullptr;
  const cJSON* first = cJSON_IsArray(contents) ? cJSON_GetArrayItem(contents, 0) : nullptr;
  if (first == nullptr) {
    // cJSON_Delete accepts null, so this also covers the case where parsing failed.
    cJSON_Delete(root);
    VEK_LOG(LOG_ERROR, "Fail in GetFollowPPRAndPaperUrl");
    return -1;
  }
  // Base address and member are joined without a separator, so one of them has to supply the
  // slash. If the member is missing, the result is the base address alone.
  pprUrl = row.BaseURL + JsonText(cJSON_GetObjectItem(first, "ppr"));
  paperUrl = row.BaseURL + JsonText(cJSON_GetObjectItem(first, "url"));
  // The tree can go only now, because first points into it; the texts taken from it are copies.
  cJSON_Delete(root);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// ResourceList
// ---------------------------------------------------------------------------------------------

int CResourceListTable::deleteAll() { return CBaseOpr::execSql("delete from ResourceList;"); }

// The values are positional, with no column list, so their order must match the table definition
// exactly, and a column added to the table must be added here too. Unlike saveRow, this does not
// look for an existing row first.
int CResourceListTable::insertRow(const ResourceRow& r) {
  std::string sql = Sql(
      " insert into ResourceList values(%Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, %Q, "
      "%Q, %Q, %d, %Q, %Q, %Q, %d, %d, %d, %d, %Q, %Q, %Q, %Q, %Q, %Q, %Q)",
      ToUtf8(r.ID), ToUtf8(r.ResID), ToUtf8(r.EngineArea), ToUtf8(r.ConfigUrl), ToUtf8(r.Name), ToUtf8(r.Year),
      ToUtf8(r.Grade), ToUtf8(r.Cover), ToUtf8(r.Account), ToUtf8(r.StudentNo), ToUtf8(r.StudentName),
      ToUtf8(r.StudentCover), ToUtf8(r.FamilyPhone), ToUtf8(r.ClassName), ToUtf8(r.TeacherGivenName),
      ToUtf8(r.TeacherFirstName), ToUtf8(r.TeacherCover), ToUtf8(r.SchoolProvince), ToUtf8(r.SchoolCity),
      ToUtf8(r.SchoolArea), ToUtf8(r.SchoolName), r.Status, ToUtf8(r.Desc), ToUtf8(r.Instruction), ToUtf8(r.Mobile),
      r.CanChangeStudentName, r.CurrentType, r.CanAddClass, r.SchoolLevel, r.ClassID, r.ParentID,
      ToUtf8(r.ParentName), r.ParentResID, r.ProductID, r.ClassGrade, r.EngineType);
  return CBaseOpr::execSql(sql.c_str());
}

// Rows are appended to out, which is not emptied first, and the result counts only those added.
// Grouping leaves one row per parent: parents 5, 5 and 8 give two rows, and SQLite decides which
// of the two rows for 5 is returned.
int CResourceListTable::getAll(std::vector<ResourceRow>& out, bool onePerParent) {
  CppSQLite3Query q =
      CBaseOpr::execQuery(onePerParent ? "select * from ResourceList group by parentid" : "select * from ResourceList");
  int rows = 0;
  for (; !q.eof(); q.nextRow()) {
    out.push_back(readRow(q));
    ++rows;
  }
  return rows;
}

// Changes only the three student columns of the item with this id. Rows held in ResourceRows are
// separate copies and do not follow the change.
int CResourceListTable::updateStudentInfo(const ResourceRow* row) {
  return CBaseOpr::execSql(Sql("update ResourceList set studentName=%Q, studentNo=%Q, FamilyPhone=%Q where id=%Q",
                               ToUtf8(row->StudentName), row->StudentNo, row->FamilyPhone, row->ID)
                               .c_str());
}

// The id may name an item or a family, in which case one of the family's items is returned. There
// is no ordering between the two kinds of match. On false, *out is left unchanged.
bool CResourceListTable::getRow(const CString& id, ResourceRow* out) {
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql("select * from ResourceList where ID=%Q or parentid=%Q limit 1", id, id).c_str());
  if (q.eof()) return false;
  *out = readRow(q);
  return true;
}

bool CResourceListTable::getDefaultRow(ResourceRow* out) {
  CppSQLite3Query q = CBaseOpr::execQuery("select * from ResourceList");
  for (; !q.eof(); q.nextRow()) {
    // Takes the first row delivered whose Status is not 2: with the values 2, 2 and 1 it is the
    // third. If every row has 2, the result is false.
    if (q.getIntField("Status") != 2) {
      *out = readRow(q);
      return true;
    }
  }
  return false;
}

// One row answers for the whole family, so its items are expected to agree on this column.
bool CResourceListTable::canAddClass(const CString& parentId) {
  return CBaseOpr::getFirstFieldAsInt(
             Sql(" select canaddclass from resourcelist where parentid=%Q limit 1", parentId).c_str()) == 1;
}

// A family without entries gives a default row, recognised by its empty ID;
// ResourceRows::GetFirstChildResource relies on that test. No order is requested, so the first
// entry is the one SQLite delivers first.
ResourceRow CResourceListTable::getFirstChild(const CString& parentId) {
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql(" select * from resourcelist where parentid=%Q limit 1", parentId).c_str());
  if (q.eof()) return ResourceRow();
  return readRow(q);
}

// Reads by column name, so it does not depend on the column order that insertRow needs. It does
// not set grade_id, class_grade_id or grade_id_record, so ResourceRows::GetGradeResource must
// compare the rows in memory and not rows read here.
ResourceRow CResourceListTable::readRow(CppSQLite3Query& q) {
  ResourceRow r;
  r.ID = FromUtf8(q.getStringField("ID"));
  r.ResID = FromUtf8(q.getStringField("ResID"));
  r.EngineArea = FromUtf8(q.getStringField("EngineArea"));
  r.ConfigUrl = FromUtf8(q.getStringField("ConfigUrl"));
  r.Name = FromUtf8(q.getStringField("Name"));
  r.Year = FromUtf8(q.getStringField("Year"));
  r.Grade = FromUtf8(q.getStringField("Grade"));
  r.Cover = FromUtf8(q.getStringField("Cover"));
  r.Account = FromUtf8(q.getStringField("Account"));
  r.StudentNo = FromUtf8(q.getStringField("StudentNo"));
  r.StudentName = FromUtf8(q.getStringField("StudentName"));
  r.StudentCover = FromUtf8(q.getStringField("StudentCover"));
  r.FamilyPhone = FromUtf8(q.getStringField("FamilyPhone"));
  r.ClassName = FromUtf8(q.getStringField("ClassName"));
  r.TeacherGivenName = FromUtf8(q.getStringField("TeacherGivenName"));
  r.TeacherFirstName = FromUtf8(q.getStringField("TeacherFirstName"));
  r.TeacherCover = FromUtf8(q.getStringField("TeacherCover"));
  r.SchoolProvince = FromUtf8(q.getStringField("SchoolProvince"));
  r.SchoolCity = FromUtf8(q.getStringField("SchoolCity"));
  r.SchoolArea = FromUtf8(q.getStringField("SchoolArea"));
  r.SchoolName = FromUtf8(q.getStringField("SchoolName"));
  r.Status = q.getIntField("Status");
  r.Desc = FromUtf8(q.getStringField("Desc"));
  r.Instruction = FromUtf8(q.getStringField("Instruction"));
  r.Mobile = FromUtf8(q.getStringField("Mobile"));
  r.CanChangeStudentName = q.getIntField("CanChangeStudentName");
  r.CurrentType = q.getIntField("CurrentType");
  r.CanAddClass = q.getIntField("CanAddClass");
  r.SchoolLevel = q.getIntField("SchoolLevel");
  // ClassID, ParentID and ProductID are taken without conversion, just as insertRow writes them.
  // The queries above compare parentid with the unconverted text as well, so the three places have
  // to change together.
  r.ClassID = q.getStringField("ClassID");
  r.ParentID = q.getStringField("ParentID");
  r.ParentName = FromUtf8(q.getStringField("ParentName"));
  r.ParentResID = FromUtf8(q.getStringField("ParentResID"));
  r.ProductID = q.getStringField("ProductID");
  r.ClassGrade = FromUtf8(q.getStringField("ClassGrade"));
  r.EngineType = FromUtf8(q.getStringField("EngineType"));
  return r;
}

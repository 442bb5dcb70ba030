#pragma once
// The resource tables: ResourceDetail holds the node trees of the student's resources (papers,
// units, lessons with their points and package links), ResourceList the student's resource
// entries. UTF-8 columns are converted to the client's code page when rows are read.
#include <memory>
#include <vector>

#include "client/db/cpp_sqlite3.h"
#include "client/db/homework_list.h"
#include "client/db/read_write_table.h"
#include "client/db/word_struct_table.h"
#include "platform/mfc/cstring.h"

struct ResourceDetailRow {
  CString ResID;
  CString EngineArea;
  CString PaperPubNo;
  CString Type;
  CString Column;
  CString PaperName;
  CString Link;
  double Point = 0;
  double TotalPoint = 0;
  double AvgPoint = 0;
  double CompleteRate = 0;
  int Order = 0;
  int IsPaperNew = 1;
  CString UnitName;
  int FollowType = 0;
  CString Introduction;
  CString ModuleName;
  int Hide = 0;
  int Lock = 0;
  int NewStruct = 0;
  CString Struct;
  CString Structs;
  CString BaseURL;
  tag_HomeworkItem Homework;  // left untouched by the table operations
  CString ExamID;
  CString CreateTime;
  int IsNew = 0;
  int WordStructID = 0;
  double DifficultyRate = -1.0;
  CString ParentID;
  int Show = 0;
  int UnitID = 0;
  int BookID = 0;
};

struct ResourceRow {
  CString ID;
  CString ResID;
  CString EngineArea;
  CString ConfigUrl;
  CString Name;
  CString Year;
  CString Grade;
  CString Cover;
  CString Account;
  CString StudentNo;
  CString StudentName;
  CString StudentCover;
  CString FamilyPhone;
  CString ClassName;
  CString TeacherGivenName;
  CString TeacherFirstName;
  CString TeacherCover;
  CString SchoolProvince;
  CString SchoolCity;
  CString SchoolArea;
  CString SchoolName;
  int Status = 0;  // 2: never the default entry
  CString Desc;
  CString Instruction;
  CString Mobile;
  int CanChangeStudentName = 0;
  int CurrentType = 0;
  int CanAddClass = 1;
  int SchoolLevel = 0;
  CString ClassID;
  CString ParentID;
  CString ParentName;
  CString ParentResID;
  CString ProductID;
  CString ClassGrade;
  CString EngineType;  // a JSON array text of {score_category, engine_type} entries
  // Not stored: the further members of the service's resource list.
  CString teacher_phone;
  int old_class = 0;  // set on the in-memory row only
  int class_grade_id = 0;
  int mistake_support = 1;
  int follow_read_free = 0;
  int grade_id = 0;
  int read_free = 0;
  int rate_scale = 0;  // non-zero rounds scores up to eighths
  int text_read_free = 0;
  CString area;
  CString engine_version;
  CString engine_config;
  int grade_id_record = 0;
};

class CResourceDetailTable {
 public:
  // Works out IsPaperNew (package digest and zip on disk), then updates the node of this
  // resource and publish number or inserts it. The change result.
  static int saveRow(ResourceDetailRow* row);
  static int deleteAll();
  static ResourceDetailRow readRow(CppSQLite3Query& q);
  // A new heap record of the current row; the caller frees it.
  static ResourceDetailRow* newRowFromQuery(CppSQLite3Query& q);
  // 1 and the node of the publish number (of the resource when one is given); then, for a
  // homework id, the homework's points (and with useHomeworkName its name) replace the node's.
  static int getRowByPubNo(const CString& publishNo, ResourceDetailRow* out, const CString& homeworkId,
                           bool useHomeworkName, const CString& resId);
  static int getRow(const CString& resId, const CString& type, const CString& publishNo, ResourceDetailRow* out);
  static CString getPaperType(const CString& publishNo);
  static CString getPaperName(const CString& publishNo);
  static CString getLinkByPubNo(const CString& resId, const CString& publishNo);
  // The classroom lesson (type "108") that follows the lesson by [Order]; empty when none.
  static CString getNextClassPubNo(const CString& publishNo);
  static bool isPaperNew(const CString& resId, const CString& publishNo);
  // Whether the unit (its name, among the rows of the resource of its type; types "4" and "9"
  // together) holds a paper marked new (IsNew = 1) that the student has not begun (no completion, no points).
  static bool hasNewContent(const CString& resId, const CString& type, const CString& unitName);
  static int clearPaperNew(const CString& publishNo);
  static bool isNewStructPaper(const CString& resId, const CString& publishNo);
  // The follow-reading node's two package addresses (from Struct and BaseURL) and local zips;
  // 0, or -1 when Struct holds no first element of "contents".
  static int GetFollowPPRAndPaperUrl(const CString& publishNo, CString& pprUrl, CString& paperUrl, CString& pprZip,
                                     CString& paperZip);

  // ---------------------------------------------------------------------------------------
  // Tree queries of the page controllers (resource_tree.cpp). Column names passed in are in
  // the client's code page. Lists are appended to; heap records belong to the caller.
  // ---------------------------------------------------------------------------------------
  static int getTypes(const CString& resId, std::vector<CString>& out);
  static int getColumns(const CString& resId, const CString& type, std::vector<CString>& out);
  static int getRows(const CString& resId, const CString& type, const CString& column,
                     std::vector<ResourceDetailRow*>& out);
  static int getRowsByType(const CString& resId, const CString& type,
                           std::vector<std::shared_ptr<ResourceDetailRow>>& out);
  static int getAllRowsOfType(const CString& resId, const CString& type, std::vector<ResourceDetailRow*>& out);
  static int getHomeRows(const CString& resId, const CString& type, int limit,
                         std::vector<std::shared_ptr<ResourceDetailRow>>& out);
  static int getUnits(const CString& resId, const CString& type, const CString& column,
                      std::vector<ResourceDetailRow*>& out);
  static int getTextUnits(const CString& resId, const CString& column, std::vector<ResourceDetailRow*>& out);
  // The textbook-text units of a column (type "4" rows with a parent, not hidden), one row per
  // unit name in [Order]: a row of the unit with its UnitName (new rows owned by the caller).
  static int getUnitNames(const CString& resId, const CString& column, std::vector<ResourceDetailRow*>& out);
  static bool lessByOrder(const ResourceDetailRow* a, const ResourceDetailRow* b);
  static int fillUnitTotals(ResourceDetailRow* row);
  // The rows of the paper's unit (the paper's row looked up under resId: the current resource of
  // the caller's study context).
  static int getUnitRows(const CString& publishNo, std::vector<ResourceDetailRow>& out, bool textMode,
                         const CString& resId);
  static int getUnitRowsByBook(const CString& publishNo, std::vector<ResourceDetailRow>& out, bool textMode,
                               const CString& resId);
  static bool hasVisibleChildren(const CString& parentId, const CString& resId);
  static bool isChildPaper(const CString& publishNo);
  static int getSiblingRows(std::vector<ResourceDetailRow>& out, const CString& publishNo);
  // Whether rows of type "4" or "9" have the paper as their parent.
  static bool hasSubPapers(const CString& publishNo);
  // The names of the paper's parent rows (blank between two), "" for a paper without a parent row.
  static CString getParentPaperNames(const CString& publishNo);
  // A sentence-by-sentence paper of the new structure (NewStruct 1, type "9").
  static bool isFollowSpecial(const CString& resId, const CString& publishNo);
  static CString getFollowSiblingPubNo(const CString& publishNo);
  static int getFollowType(const CString& parentId);
  static CString getChildModuleName(const CString& parentId);
  static CString getGroupPaperName(const CString& publishNo);
  static CString getNextListenClassPaper(const CString& publishNo);
  // The symbol papers (type "6") of the resource id: all of them and those complete; 1.
  static int getSymbolProgress(const CString& resId, int& completed, int& total);
  static int getWriteStructRows(std::vector<ResourceDetailRow*>& out, const CString& type, const CString& column);
  static int getWordStructRows(std::vector<ResourceDetailRow*>& out, const CString& column);
  static void fillRowFromWriteStruct(const RWStructRow& node, ResourceDetailRow* row);
  static ResourceDetailRow* rowFromWriteStruct(const RWStructRow& node);
  static void fillRowFromWordStruct(const WordStructRow& node, ResourceDetailRow* row);
  static ResourceDetailRow* rowFromWordStruct(const WordStructRow& node);
};

class CResourceListTable {
 public:
  static int deleteAll();
  static int insertRow(const ResourceRow& row);
  static int getAll(std::vector<ResourceRow>& out, bool onePerParent);
  static int updateStudentInfo(const ResourceRow* row);
  static bool getRow(const CString& id, ResourceRow* out);
  // The first entry, in stored order, whose Status is not 2.
  static bool getDefaultRow(ResourceRow* out);
  static bool canAddClass(const CString& parentId);
  static ResourceRow getFirstChild(const CString& parentId);
  static ResourceRow readRow(CppSQLite3Query& q);
};

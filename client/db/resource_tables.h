#pragma once
// The resource tables: ResourceDetail holds the node trees of the student's resources (papers,
// units, lessons with their points and package links), ResourceList the student's resource
// entries. UTF-8 columns are converted to the client's code page when rows are read.
#include <vector>

#include "client/db/cpp_sqlite3.h"
#include "client/db/homework_list.h"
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
  CString EngineType;
  // Not stored: from the service's resource list. Non-zero rounds scores up to eighths.
  int rate_scale = 0;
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
  static bool isPaperNew(const CString& resId, const CString& publishNo);
  static int clearPaperNew(const CString& publishNo);
  static bool isNewStructPaper(const CString& resId, const CString& publishNo);
  // The follow-reading node's two package addresses (from Struct and BaseURL) and local zips;
  // 0, or -1 when Struct holds no first element of "contents".
  static int GetFollowPPRAndPaperUrl(const CString& publishNo, CString& pprUrl, CString& paperUrl, CString& pprZip,
                                     CString& paperZip);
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

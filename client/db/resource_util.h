#pragma once
// Resource helpers of the client: the student's resource list from the service, the kind of a
// paper by its resource entry, the resource a paper or homework belongs to, the engine of a
// category and whether a module type may be opened with the active resource.
#include <vector>

#include "client/db/resource_tables.h"
#include "platform/mfc/cstring.h"

struct cJSON;

// One element of the service's resource list: the row, and the old_class member when present
// (kept on the in-memory row only).
struct ResourceListEntry {
  ResourceRow row;
  bool hasOldClass = false;
  int oldClass = 0;
};

class CResourceUtil {
 public:
  // "m/ecard/list": rebuilds the resource map and the ResourceList table in one transaction;
  // clears (and stores) the active item id when the item is no longer listed. A failed request,
  // a code other than 0 or a body that does not parse changes nothing (client/server).
  static void GetResListFromServer();
  // The elements "0", "1", ... of a list body up to the first missing index; false when the
  // body is not a JSON object (client/server).
  static bool ParseResourceList(const CString& body, std::vector<ResourceListEntry>& out);

  // ---- set lists (client/server/set_list.cpp) -------------------------------------------------
  // The sets of the level-2 columns listed in columnIds (ids separated by ","; "159" stands for
  // "4" and "9" and asks for empty columns too), written to ResourceDetail with the essay,
  // reading-writing and word structures the reply carries; the listed columns are then marked
  // downloaded. With a unit and a book the route is "g/set/list-v2". An empty resId takes the
  // book's resource (with a unit and a book), else the active item's. The reply code; -1 when
  // the reply carried none or the database did not store the sets (the columns are then not
  // marked); nothing is written unless it is 0.
  static int GetSetListFromServer(const CString& resId, const CString& columnIds, int bookId, int unitId,
                                  int showStruct);
  // Writes one ResourceDetail row per set of the body's "data" in one transaction (a later set
  // with the same id wins); 0, -1 when the body is not a JSON object or has no "engine_area",
  // -9999 when the database did not store the rows.
  static int ParseSetList(const CString& body, const CString& resId, int unitId, int bookId);
  // The essays of "composition_data" with their "composition_score", the reading-writing exams
  // of "rw_data" with "rw_score" (RW_Struct is emptied even without them), the word units of
  // "word_data" with "word_score" (WordStruct is replaced only when there are some).
  static void ParseCompositionData(const cJSON* reply);
  static void ParseReadWriteData(const cJSON* reply);
  static void ParseWordData(const cJSON* reply);
  // Empties ResourceDetail, with withEssays the essay and Essay_HW tables, then RW_Struct and
  // the column-mark map.
  static void ClearSetTables(bool withEssays);

  // True when the ResourceDetail row of the publish number has Type "4" (respectively "5",
  // "6"); false without a row (client/db/parse_paper.cpp, resource_util.cpp).
  static bool IsPaperType4(const CString& publishNo);
  static bool IsPaperType5(const CString& publishNo);
  static bool IsPaperType6(const CString& publishNo);
  // Whether a module type (a level-2 column id) may be opened: the set-column check of the
  // active resource.
  static bool CheckResource(const CString& typeCode);

  // "RidiruVI" or "EnginePEXA" for a score category, by the active item's engine_type list
  // (the last matching entry with engine type 1 or 2 decides; "RidiruVI" otherwise).
  static CString GetEngineType(const CString& category);
  static CString EngineTypeOf(const CString& engineTypeList, const CString& category);
  // The resource id a paper belongs to: the homework's, else the study context's selection for
  // the paper's type, else the active item's resource id.
  static CString ResolvePaperResourceId(const CString& homeworkId, const CString& pubNo, CString resId);
  // The resource id of a homework, else (when asked) the study context's current one, else the
  // active item's.
  static CString GetResourceValue(const CString& homeworkId, bool useStudyContext);

  // ---- catalogue requests (client/server/catalogue.cpp) ---------------------------------------
  // Each returns the reply's code (0 = success; -1 when no code came back) and changes its
  // destination only on code 0 with a body that parses. An empty resId is the book's resource
  // (members with a book id) or the active item's; an empty parentResId the active item's
  // parent_resource_id.
  // "m/set/column": the setcolumn rows of resId (the old ones deleted first).
  static int GetColumns(const CString& resId);
  // "g/set/column-v2": the study context's columns of (tagId, resId), when "data" is present.
  static int GetColumnsV2(const CString& resId, int tagId);
  // "g/resource/unit/list": the grade-and-unit practice's units, replaced when "units" is present.
  static int GetUnitList(int project);
  // "g/resource/set-list": its sets (with their scores), replaced when "set" is present; a set of
  // column "7" also rewrites its ResourceDetail row.
  static int GetSetList(int unitId, const CString& columnId);
  // "g/set/struct-v2": the set's ResourceDetail row gets the audio structure; the questions
  // replace those of the practice's set with that id.
  static int GetSetStruct(const CString& setId, int type);
  // "g/resource/book-list": the study context's books (cleared whenever the body parses).
  static int GetBookList(const CString& parentResId);
  // "g/set/unit-list": the study context's units (cleared); "page" and "limit" only when not 0.
  static int GetSetUnitList(const CString& resId, int bookId, int isNeedScore, int page, int limit);
  // "g/set/unit-info": units appended.
  static int GetSetUnitInfo(const CString& resId, int bookId, int unitId, int isNeedScore);
  // "g/set/module-list": the study context's modules (cleared whenever the body parses).
  static int GetModuleList(const CString& resId, int bookId, int unitId);
  // "g/resource/grade-list": grades, replaced when "grades" is present.
  static int GetGradeList(const CString& parentResId);
  // "g/resource/expand-module": all seven switches (a missing one becomes 0).
  static int GetExpandModules(const CString& parentResId);
  // "g/class/list": classes, replaced when "classes" is present.
  static int GetClassList(const CString& parentResId);
  // The units of a reply's "data" (an array, or one object) into the study context, cleared
  // first when asked; false when the body does not parse.
  static bool ParseUnitItems(const CString& body, bool clearFirst);

  // ---- student information and mark types (client/server/student_info.cpp) -------------------
  // "m/student/change-info" ("name", "number" and "family_phone" only when not empty): -1 when
  // the request was not sent, else the reply code; on 0 canChangeName takes
  // "can_change_student_name" when the reply has it.
  static int ChangeStudentInfo(const CString& resId, const CString& name, const CString& number,
                               const CString& familyPhone, int& canChangeName);
  // "m/set/mark-type": one SpecMarkType row per element of "type" (item key "<entity>_<order>").
  static void SetMarkType(const CString& setId);

  // ---- reloads after an activation (client/server/activation.cpp) ----------------------------
  // The mistake count, classes, extra modules, common lists, study plan, grades and (without
  // stream scoring) the cloud login queued to the UI thread. Always 1.
  static int LoadResourceLists();
  // The set list of column "108", the homework list (a class number other than "" and "0") and
  // the book list.
  static void RefreshCommonLists();

  // ---- configuration package (client/server/config_package.cpp) -------------------------------
  // Installs the active item's configuration package ("config_url", named by the archive's MD5):
  // "<program folder>\temp\config.zip" is fetched unless it is current, unpacked (through the
  // checked unzip) into a rebuilt "temp\config", and "Grading.html", "config.ini",
  // "Bg_Startup_2.png" and "Bg_Assist_Copyright_Frame.png" are installed (verified copies; a
  // missing "Grading.html" removes the installed one). Reports nothing.
  static void DownloadConfig();
};

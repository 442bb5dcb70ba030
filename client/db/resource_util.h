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
  // the reply carried none; nothing is written unless it is 0.
  static int GetSetListFromServer(const CString& resId, const CString& columnIds, int bookId, int unitId,
                                  int showStruct);
  // Writes one ResourceDetail row per set of the body's "data" in one transaction (a later set
  // with the same id wins); 0, or -1 when the body is not a JSON object or has no "engine_area".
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
};

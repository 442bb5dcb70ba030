#pragma once
// Resource helpers of the client: the student's resource list from the service, the kind of a
// paper by its resource entry, the resource a paper or homework belongs to, the engine of a
// category and whether a module type may be opened with the active resource.
#include <vector>

#include "client/db/resource_tables.h"
#include "platform/mfc/cstring.h"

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

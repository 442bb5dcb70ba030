#pragma once
// Resource helpers of the client (CResourceUtil, a namespace): the kind of a paper by its resource
// entry, the resource a paper or homework belongs to, the engine of a category and whether a
// module type may be opened with the active resource. The service traffic's part is declared
// beside its sources in client/server: the resource list (resource_list.h), the set lists
// (set_list.h), the catalogue requests (catalogue.h), student information and mark types
// (student_info.h), the reloads after an activation (activation.h) and the configuration
// package (config_package.h).
#include <vector>

#include "client/core/job_services.h"
#include "client/db/resource_tables.h"
#include "platform/mfc/cstring.h"

struct cJSON;
class CStudyContext;
class ResourceRows;

// One element of the service's resource list: the row, and the old_class member when present
// (kept on the in-memory row only).
struct ResourceListEntry {
  ResourceRow row;
  bool hasOldClass = false;
  int oldClass = 0;
};

namespace CResourceUtil {

// True when the ResourceDetail row of the publish number has Type "4" (respectively "5",
// "6"); false without a row (client/db/parse_paper.cpp, resource_util.cpp).
bool IsPaperType4(const CString& publishNo);
bool IsPaperType5(const CString& publishNo);
bool IsPaperType6(const CString& publishNo);
// Whether a module type (a level-2 column id) may be opened: the set-column check of the
// active resource.
bool CheckResource(const CString& typeCode);

// "RidiruVI" or "EnginePEXA" for a score category, by the active item's engine_type list
// (the last matching entry with engine type 1 or 2 decides; "RidiruVI" otherwise).
CString GetEngineType(const CString& category, const ResourceRows& rows);
CString EngineTypeOf(const CString& engineTypeList, const CString& category);
// The resource id a paper belongs to: the homework's, else the selection for the paper's type of
// the study context given (null: none asked), else the resource id of the rows' active item.
CString ResolvePaperResourceId(const CString& homeworkId, const CString& pubNo, CString resId,
                               const CStudyContext* study, const ResourceRows& rows);
// The resource id of a homework, else the current one of the study context given (null: not
// asked), else that of the rows' active item.
CString GetResourceValue(const CString& homeworkId, const CStudyContext* study, const ResourceRows& rows);
// The same over the request services' study context and rows.
CString GetResourceValue(const CString& homeworkId, const JobServices::Requests& requests);

}  // namespace CResourceUtil

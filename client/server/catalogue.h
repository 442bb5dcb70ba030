#pragma once
// The catalogue requests: CResourceUtil's columns, units, sets, books, modules, grades, extra
// modules and classes from the service (catalogue.cpp).
#include "client/core/job_services.h"
#include "client/core/study_context.h"
#include "client/db/resource_util.h"

namespace CResourceUtil {

// Each returns the reply's code (0 = success; -1 when no code came back) and changes its
// destination only on code 0 with a body that parses. An empty resId is the book's resource
// (members with a book id) or the active item's; an empty parentResId the active item's
// parent_resource_id. The members that fill or read the study context are handed the run's
// (the last argument). Each sends through the request services it is handed (their session's token).
// "m/set/column": the setcolumn rows of resId (the old ones deleted first).
int GetColumns(const JobServices::Requests& requests, const CString& resId);
// "g/set/column-v2": the study context's columns of (tagId, resId), when "data" is present.
int GetColumnsV2(const JobServices::Requests& requests, const CString& resId, int tagId, CStudyContext& study);
// "g/resource/unit/list": the grade-and-unit practice's units, replaced when "units" is present.
int GetUnitList(const JobServices::Requests& requests, int project);
// "g/resource/set-list": its sets (with their scores), replaced when "set" is present; a set of
// column "7" also rewrites its ResourceDetail row.
int GetSetList(const JobServices::Requests& requests, int unitId, const CString& columnId);
// "g/set/struct-v2": the set's ResourceDetail row gets the audio structure; the questions
// replace those of the practice's set with that id.
int GetSetStruct(const JobServices::Requests& requests, const CString& setId, int type);
// "g/resource/book-list": the study context's books (cleared whenever the body parses).
int GetBookList(const JobServices::Requests& requests, const CString& parentResId, CStudyContext& study);
// "g/set/unit-list": the study context's units (cleared); "page" and "limit" only when not 0.
int GetSetUnitList(const JobServices::Requests& requests, const CString& resId, int bookId, int isNeedScore, int page, int limit, CStudyContext& study);
// "g/set/unit-info": units appended.
int GetSetUnitInfo(const JobServices::Requests& requests, const CString& resId, int bookId, int unitId, int isNeedScore, CStudyContext& study);
// "g/set/module-list": the study context's modules (cleared whenever the body parses).
int GetModuleList(const JobServices::Requests& requests, const CString& resId, int bookId, int unitId, CStudyContext& study);
// "g/resource/grade-list": grades, replaced when "grades" is present.
int GetGradeList(const JobServices::Requests& requests, const CString& parentResId, CStudyContext& study);
// "g/resource/expand-module": all seven switches (a missing one becomes 0).
int GetExpandModules(const JobServices::Requests& requests, const CString& parentResId, CStudyContext& study);
// "g/class/list": classes, replaced when "classes" is present.
int GetClassList(const JobServices::Requests& requests, const CString& parentResId, CStudyContext& study);
// The units of a reply's "data" (an array, or one object) into the study context, cleared
// first when asked; false when the body does not parse.
bool ParseUnitItems(const CString& body, bool clearFirst, CStudyContext& study);

}  // namespace CResourceUtil

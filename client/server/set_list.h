#pragma once
// The set lists of the resource's columns: CResourceUtil's request, its readers and the tables
// they fill (set_list.cpp).
#include "client/core/column_marks.h"
#include "client/core/job_services.h"
#include "client/core/study_context.h"
#include "client/db/resource_util.h"

namespace CResourceUtil {

// The sets of the level-2 columns listed in columnIds (ids separated by ","; "159" stands for
// "4" and "9" and asks for empty columns too), written to ResourceDetail with the essay,
// reading-writing and word structures the reply carries; the listed columns are then marked
// downloaded. With a unit and a book the route is "g/set/list-v2". An empty resId takes the
// book's resource (with a unit and a book, from the run's study context when one is handed),
// else the active item's. The reply code; -1 when the reply carried none or the database did not
// store the sets (the columns are then not marked); nothing is written unless it is 0. Sent
// through the request services handed (their session's token).
int GetSetListFromServer(const JobServices::Requests& requests, const CString& resId, const CString& columnIds, int bookId, int unitId,
                         int showStruct, const CStudyContext* study = nullptr);
// Writes one ResourceDetail row per set of the body's "data" in one transaction (a later set
// with the same id wins); 0, -1 when the body is not a JSON object or has no "engine_area",
// -9999 when the database did not store the rows. A set without a score keeps the progress stored
// in the score tables in use handed (homeworkTables: the homework's).
int ParseSetList(const CString& body, const CString& resId, int unitId, int bookId, bool homeworkTables);
// The essays of "composition_data" with their "composition_score", the reading-writing exams
// of "rw_data" with "rw_score" (RW_Struct is emptied even without them), the word units of
// "word_data" with "word_score" (WordStruct is replaced only when there are some).
void ParseCompositionData(const cJSON* reply);
void ParseReadWriteData(const cJSON* reply);
void ParseWordData(const cJSON* reply);
// Empties ResourceDetail, with withEssays the essay and Essay_HW tables, then RW_Struct and
// the run's column marks handed (none: nothing more).
void ClearSetTables(bool withEssays, CColumnMarks* marks);

}  // namespace CResourceUtil

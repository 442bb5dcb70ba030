/*
 * Answers which resource id, engine and paper type apply to a paper, a homework or a score
 * category. The two public resource lookups share one pattern: a private helper tries the homework
 * or the study context, and OrActive then falls back to the active item of the rows. The engine
 * choice parses a JSON list held by that same active item. Nothing is kept between calls, so a
 * result reflects the tables, context and rows at the time of the call.
 */
#include "client/db/resource_util.h"

#include <cjson/cJSON.h>

#include "client/core/study_context.h"
#include "client/core/item_text.h"
#include "client/core/json_value.h"
#include "client/db/homework_list.h"
#include "client/db/resource_rows.h"
#include "client/db/set_column_table.h"

// The empty resource id leaves the column lookup unrestricted by resource.
bool CResourceUtil::CheckResource(const CString& typeCode) { return CSetColumnTable::checkColumnType(typeCode, ""); }

bool CResourceUtil::IsPaperType6(const CString& publishNo) {
  ResourceDetailRow row;
  return CResourceDetailTable::getRowByPubNo(publishNo, &row, "", false, "") != 0 && row.Type == "6";
}

// Unparsable text gives a null list, which is not an array, so the default name stands. The scan
// does not stop at a match: for one category with engine types 2 and then 7, the 2 sets
// "EnginePEXA" and the 7 leaves it unchanged.
CString CResourceUtil::EngineTypeOf(const CString& engineTypeList, const CString& category) {
  CString result = "RidiruVI";
  cJSON* list = cJSON_Parse(engineTypeList.GetString());
  if (cJSON_IsArray(list)) {
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, list) {
      if (!cJSON_IsObject(entry)) continue;
      if (jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(entry, "score_category")) != category) {
        continue;
      }
      switch (jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(entry, "engine_type"))) {
        case 1:
          result = "RidiruVI";
          break;
        case 2:
          result = "EnginePEXA";
          break;
        default:
          break;
      }
    }
  }
  // Entries point into the parsed tree, so it is freed only after the loop; cJSON_Delete accepts
  // the null of a failed parse.
  cJSON_Delete(list);
  return result;
}

CString CResourceUtil::GetEngineType(const CString& category, const ResourceRows& rows) {
  return EngineTypeOf(rows.GetCurrentUserInfo().EngineType, category);
}

namespace {

// A usable homework id decides alone: pubNo, resId and study are then ignored, even if no resource
// is found for it. Otherwise resId is a key into the study context's selection, not the final
// resource id, and the paper is looked up only when that key is empty.
CString PaperResourceId(const CString& homeworkId, const CString& pubNo, CString resId, const CStudyContext* study) {
  CString result;
  if (IsNonZeroText(homeworkId)) {
    result = HomeworkList::GetResID(homeworkId);
  } else {
    if (resId.IsEmpty()) {
      ResourceDetailRow row;
      CResourceDetailTable::getRowByPubNo(pubNo, &row, "", false, "");
      resId = row.Type;  // the type of an extra module's paper names that module
    }
    if (IsNonZeroText(resId) && study != nullptr) result = study->GetModuleResourceId(resId);
  }
  return result;
}

CString ResourceValue(const CString& homeworkId, const CStudyContext* study) {
  CString result;
  if (IsNonZeroText(homeworkId)) {
    // The empty paper arguments are never read, because the homework id has already passed the
    // test that PaperResourceId repeats.
    result = PaperResourceId(homeworkId, "", "", study);
  } else if (study != nullptr) {
    result = study->GetCurrentValue();
  }
  return result;
}

CString OrActive(const CString& result, const ResourceRow& active) {
  return IsNonZeroText(result) ? result : active.ResID;
}

}  // namespace

CString CResourceUtil::ResolvePaperResourceId(const CString& homeworkId, const CString& pubNo, CString resId,
                                              const CStudyContext* study, const ResourceRows& rows) {
  return OrActive(PaperResourceId(homeworkId, pubNo, resId, study), rows.GetCurrentUserInfo());
}

CString CResourceUtil::GetResourceValue(const CString& homeworkId, const CStudyContext* study,
                                        const ResourceRows& rows) {
  return OrActive(ResourceValue(homeworkId, study), rows.GetCurrentUserInfo());
}

CString CResourceUtil::GetResourceValue(const CString& homeworkId, const JobServices::Requests& requests) {
  return GetResourceValue(homeworkId, requests.study, ResourceRows::Of(requests));
}

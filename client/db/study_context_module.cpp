// CStudyContext: the selected resource id of a module type (needs the column table).
#include "client/core/study_context.h"
#include "client/db/set_column_table.h"

CString CStudyContext::GetModuleResourceId(const CString& typeId) const {
  for (const char* type : {"159", "4", "9", "5", "104", "92", "127", "10"}) {
    if (typeId == type) return GetThirdSelectedId();
  }
  const CString level1 = CSetColumnTable::getByLevel2(typeId, "").L1_id;
  if (level1 == "3" || level1 == "2" || level1 == "5") return GetCurrentKey();
  for (const char* type : {"1", "88", "12"}) {
    if (typeId == type) return GetFirstSelectedId();
  }
  return "";
}

// CStudyContext: the column-type tests that need the column table.
#include "client/core/study_context.h"
#include "client/db/set_column_table.h"

bool CStudyContext::IsZxType(const CString& typeId) {
  // An unknown type gives a new record, whose empty level-1 id matches none of the three.
  const CString level1 = CSetColumnTable::getByLevel2(typeId, "").L1_id;
  return level1 == "3" || level1 == "2" || level1 == "5";
}

CString CStudyContext::GetResIdForType(const CString& typeId) const {
  // The first test that holds decides; a type that passes none gets an empty id.
  if (IsTbType(typeId)) return GetTbBookResId();
  if (IsZxType(typeId)) return GetZxGradeResId();
  if (IsMnksType(typeId)) return GetMnksGradeResId();
  return "";
}

/*
 * Hands the study context a lambda that resolves a level-2 id through CSetColumnTable when asked.
 */
#include "client/db/study_column_lookup.h"

#include "client/core/study_context.h"
#include "client/db/set_column_table.h"

void InstallStudyColumnLookup() {
  CStudyContext::SetColumnGroupLookup(
      [](const CString& level2Id) { return CSetColumnTable::getByLevel2(level2Id, "").L1_id; });
}

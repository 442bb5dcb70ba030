#pragma once
// The study context's column groups from the column table: installs the lookup that
// CStudyContext::IsZxType asks for a level-2 column's level-1 id (the first row of the level-2 id,
// of any resource).
void InstallStudyColumnLookup();

#pragma once
// The engine choice's fixed names every scoring task carries: the engine type and folder, the
// engine score's limits and the score tables. The run's scoring settings (the loose-mode list,
// the online engine default) are the run's record (ScoringSettingsRecord,
// client/core/scoring_settings_record.h).
#include "platform/mfc/cstring.h"

namespace EngineChoice {

// The engine type name every scoring task carries: always "RidiruVI".
CString GetEngineType();

// The local engine folder "%s\engine\Pexa65_EN_Study_LMT" under the program folder.
CString GetLocalEnginePath();

// The engine's score limited to 0..5 (rate 1, change 0: no resource has a rate entry), with a log
// line naming the resource (resId: the study context's current resource) and the category; below
// 0.00001 gives 0 without a log line.
double AdjustEngineScore(const CString& category, double score, const CString& resId);

// "historyscore_HW" for a homework id or while the run's homework tables are in use
// (homeworkTables, RunState::homeworkScoreTables), else "historyscore".
CString GetHistoryScoreTable(const CString& homeworkId, bool homeworkTables);

// "scoreforchoose_HW" / "scoreforchoose", decided as GetHistoryScoreTable.
CString GetChooseScoreTable(const CString& homeworkId, bool homeworkTables);

}  // namespace EngineChoice

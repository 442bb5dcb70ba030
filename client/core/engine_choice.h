#pragma once
// The engine choice and the scoring settings every scoring task carries: the engine type and
// folder, the engine-score adjustment table, the loose-mode list and the score tables.
#include <atomic>
#include <vector>

#include "platform/mfc/cstring.h"

// Process-wide default of the engine choice: 1 forces the online scoring route. Starts at 1;
// replaced by the service setting of the same name when the client settings are read.
extern std::atomic<int> pc_use_online_engine_def;

// One entry of the engine-score adjustment table.
struct EngineScoreAdjust {
  double rate = 1.0;
  double chg = 0.0;
};

namespace EngineChoice {

// The engine type name every scoring task carries: always "RidiruVI".
CString GetEngineType();

// The local engine folder "%s\engine\Pexa65_EN_Study_LMT" under the program folder.
CString GetLocalEnginePath();

// score * rate + chg of the resource's entry (resId: the study context's current resource) for the
// category (or its "def" entry), limited to 0..5; below 0.00001 gives 0 without a log line.
double AdjustEngineScore(const CString& category, double score, const CString& resId);

// Membership in the loose-mode category list (exact comparison).
bool IsInStringList(const CString& category);

// {"params":[{"score_pattern":"loose"}]} for a loose-mode category, else "strict".
CString GetScorePattern(const CString& category);

// "historyscore_HW" for a homework id or while the run's homework tables are in use
// (homeworkTables, RunState::homeworkScoreTables), else "historyscore".
CString GetHistoryScoreTable(const CString& homeworkId, bool homeworkTables);

// "scoreforchoose_HW" / "scoreforchoose", decided as GetHistoryScoreTable.
CString GetChooseScoreTable(const CString& homeworkId, bool homeworkTables);

// Process-wide settings of the scoring (written once during start-up).
void SetLooseModeList(const std::vector<CString>& categories);

std::vector<CString> GetLooseModeList();

// The engine-score adjustment table: resource id -> category -> entry ("def" is the
// resource's fallback). Empty unless a setting fills it.
void SetEngineScoreAdjust(const CString& resId, const CString& category, const EngineScoreAdjust& entry);

void ClearEngineScoreAdjust();

}  // namespace EngineChoice

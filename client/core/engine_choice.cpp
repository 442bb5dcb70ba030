// EngineChoice: the engine type and folder, the engine score's limits, the score-table names.
#include "client/core/engine_choice.h"

#include "client/core/app_paths.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"

// Only an empty text and exactly "0" count as no id; "00" is taken as an id.
bool IsNonZeroText(const CString& text) { return !text.IsEmpty() && text != "0"; }

// ---------------------------------------------------------------------------------------------
// Engine choice
// ---------------------------------------------------------------------------------------------

CString EngineChoice::GetEngineType() { return "RidiruVI"; }

CString EngineChoice::GetLocalEnginePath() {
  CString path;
  path.Format("%s\\engine\\Pexa65_EN_Study_LMT", AppPaths::GetAppDirectory());
  return path;
}

double EngineChoice::AdjustEngineScore(const CString& category, double score, const CString& resId) {
  // Catches zero, negative and tiny scores before anything is logged.
  if (score < 0.00001) return 0;
  const double rate = 1.0, chg = 0.0;
  VEK_LOG(LOG_INFO, "VekGlobal::g_engine_score_adjust, no setting for this res [%s]", resId.GetString());
  VEK_LOG(LOG_INFO, "VekGlobal::g_engine_score_adjust, id=%s, category=%s, rate=%.2lf, chg=%.2lf", resId.GetString(),
          category.GetString(), rate, chg);
  // With rate 1 and change 0 the score passes unchanged up to the limit: 3.2 stays 3.2 and 5.3
  // becomes 5.
  double value = score * rate + chg;
  if (value > 5) return 5;
  if (value < 0) return 0;
  return value;
}

CString EngineChoice::GetHistoryScoreTable(const CString& homeworkId, bool homeworkTables) {
  // The || binds tighter than the ?:, so either condition alone selects the homework table. With
  // homeworkTables false, id "12" gives "historyscore_HW" and id "0" gives "historyscore".
  return homeworkTables || IsNonZeroText(homeworkId) ? "historyscore_HW" : "historyscore";
}

CString EngineChoice::GetChooseScoreTable(const CString& homeworkId, bool homeworkTables) {
  return homeworkTables || IsNonZeroText(homeworkId) ? "scoreforchoose_HW" : "scoreforchoose";
}

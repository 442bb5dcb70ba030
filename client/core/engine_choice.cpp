// EngineChoice: the engine type and folder, the score adjustment and pattern, the score-table
// names.
#include "client/core/engine_choice.h"

#include <cjson/cJSON.h>

#include <map>

#include "client/core/app_paths.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "platform/base/mutex.h"

std::atomic<int> pc_use_online_engine_def{1};

bool IsNonZeroText(const CString& text) { return !text.IsEmpty() && text != "0"; }

namespace {

vek::Mutex g_settingsLock;
std::vector<CString> g_looseModeList GUARDED_BY(g_settingsLock);
std::map<CString, std::map<CString, EngineScoreAdjust>> g_engine_score_adjust GUARDED_BY(g_settingsLock);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Engine choice and scoring settings
// ---------------------------------------------------------------------------------------------

CString EngineChoice::GetEngineType() { return "RidiruVI"; }

CString EngineChoice::GetLocalEnginePath() {
  CString path;
  path.Format("%s\\engine\\Pexa65_EN_Study_LMT", AppPaths::GetAppDirectory());
  return path;
}

double EngineChoice::AdjustEngineScore(const CString& category, double score, const CString& resId) {
  if (score < 0.00001) return 0;

  EngineScoreAdjust entry;
  {
    vek::MutexLock lock(g_settingsLock);
    auto res = g_engine_score_adjust.find(resId);
    if (res != g_engine_score_adjust.end()) {
      auto found = res->second.find(category);
      if (found != res->second.end()) {
        entry = found->second;
      } else {
        entry = res->second["def"];  // created with the defaults when absent
        VEK_LOG(LOG_INFO, "VekGlobal::g_engine_score_adjust, get rate from default");
      }
    } else {
      VEK_LOG(LOG_INFO, "VekGlobal::g_engine_score_adjust, no setting for this res [%s]", resId.GetString());
    }
  }
  VEK_LOG(LOG_INFO, "VekGlobal::g_engine_score_adjust, id=%s, category=%s, rate=%.2lf, chg=%.2lf", resId.GetString(),
          category.GetString(), entry.rate, entry.chg);
  double value = score * entry.rate + entry.chg;
  if (value > 5) return 5;
  if (value < 0) return 0;
  return value;
}

bool EngineChoice::IsInStringList(const CString& category) {
  vek::MutexLock lock(g_settingsLock);
  for (const CString& item : g_looseModeList) {
    if (item == category) return true;
  }
  return false;
}

CString EngineChoice::GetScorePattern(const CString& category) {
  const char* pattern = EngineChoice::IsInStringList(category) ? "loose" : "strict";
  cJSON* root = cJSON_CreateObject();
  cJSON* params = cJSON_AddArrayToObject(root, "params");
  cJSON* item = cJSON_CreateObject();
  cJSON_AddStringToObject(item, "score_pattern", pattern);
  cJSON_AddItemToArray(params, item);
  char* text = cJSON_PrintUnformatted(root);
  CString result(text != nullptr ? text : "");
  cJSON_free(text);
  cJSON_Delete(root);
  return result;
}

CString EngineChoice::GetHistoryScoreTable(const CString& homeworkId, bool homeworkTables) {
  return homeworkTables || IsNonZeroText(homeworkId) ? "historyscore_HW" : "historyscore";
}

CString EngineChoice::GetChooseScoreTable(const CString& homeworkId, bool homeworkTables) {
  return homeworkTables || IsNonZeroText(homeworkId) ? "scoreforchoose_HW" : "scoreforchoose";
}

void EngineChoice::SetLooseModeList(const std::vector<CString>& categories) {
  vek::MutexLock lock(g_settingsLock);
  g_looseModeList = categories;
}

std::vector<CString> EngineChoice::GetLooseModeList() {
  vek::MutexLock lock(g_settingsLock);
  return g_looseModeList;
}

void EngineChoice::SetEngineScoreAdjust(const CString& resId, const CString& category, const EngineScoreAdjust& entry) {
  vek::MutexLock lock(g_settingsLock);
  g_engine_score_adjust[resId][category] = entry;
}

void EngineChoice::ClearEngineScoreAdjust() {
  vek::MutexLock lock(g_settingsLock);
  g_engine_score_adjust.clear();
}

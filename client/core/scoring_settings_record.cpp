// ScoringSettingsRecord: the loose-mode membership and the score pattern of a category.
#include "client/core/scoring_settings_record.h"

#include <cjson/cJSON.h>

bool ScoringSettingsRecord::IsLooseMode(const ScoringSettingsRecord* settings, const CString& category) {
  if (settings == nullptr) return false;
  // The loop runs over a copy taken under the record's lock, so a list replaced meanwhile does not
  // disturb it.
  for (const CString& item : settings->LooseModeList()) {
    if (item == category) return true;
  }
  return false;
}

CString ScoringSettingsRecord::ScorePattern(const ScoringSettingsRecord* settings, const CString& category) {
  const char* pattern = IsLooseMode(settings, category) ? "loose" : "strict";
  cJSON* root = cJSON_CreateObject();
  cJSON* params = cJSON_AddArrayToObject(root, "params");
  cJSON* item = cJSON_CreateObject();
  cJSON_AddStringToObject(item, "score_pattern", pattern);
  // From here root owns the item as well as the array, so the one cJSON_Delete frees the whole
  // tree. The printed text is a separate allocation, copied into result before it is freed.
  cJSON_AddItemToArray(params, item);
  char* text = cJSON_PrintUnformatted(root);
  CString result(text != nullptr ? text : "");
  cJSON_free(text);
  cJSON_Delete(root);
  return result;
}

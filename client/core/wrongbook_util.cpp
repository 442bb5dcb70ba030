/*
 * Builds two service requests, sends them through the current JobServices and reads counts from
 * the JSON replies. A sender must be installed first: without one, the total is 0 and the update
 * returns -8888. The parsed replies are raw cJSON trees, freed by hand before returning.
 */
#include "client/core/wrongbook_util.h"

#include <cjson/cJSON.h>

#include <cstdlib>

#include "client/core/job_services.h"
#include "client/core/vek_global.h"

namespace {

// Accepts a count sent as a number or as text, so 3 and "3" both give 3; a missing or other value
// gives 0.
int CountOf(const cJSON* object, const char* key) {
  const cJSON* item = cJSON_GetObjectItem(object, key);
  if (cJSON_IsNumber(item)) return item->valueint;
  if (cJSON_IsString(item)) return std::atoi(item->valuestring);
  return 0;
}

CString Param(const char* name, const CString& value) {
  CString item;
  item.Format("%s\x01%s", name, value);
  return item;
}

}  // namespace

int CWrongbookUtil::GetMistakeTotal() {
  JobServices services = CJobServices::Current();
  if (!services.sendRequest) return 0;
  CString body, msg;
  int code = -1;
  std::vector<CString> params = {Param("sn", "test"), Param("token", VekGlobal::Token().c_str())};
  // Both the sending and the service code must succeed before the body is parsed.
  if (!services.sendRequest("m/mistake/summary", params, body, code, msg) || code != 0) return 0;
  cJSON* root = cJSON_Parse(body.GetString());
  if (!root) return 0;
  int total = 0;
  for (const char* group : {"to_correct_count", "corrected_count"}) {
    const cJSON* counts = cJSON_GetObjectItem(root, group);
    // A missing group adds nothing. Counts of 2 and 3 to correct plus 1 and 0 corrected give 6.
    if (cJSON_IsObject(counts)) total += CountOf(counts, "audio") + CountOf(counts, "read_write");
  }
  cJSON_Delete(root);
  return total;
}

int CWrongbookUtil::UpdateMistake(CString& message, int& correctCount, const CString& setId, const CString& entityId,
                                  const CString& homeworkId, int type, const CString& mistakeId,
                                  const CString& resourceId, const CString& examId, const CString& compositionId,
                                  const CString& combinationId) {
  JobServices services = CJobServices::Current();
  if (!services.sendRequest) return -8888;
  std::vector<CString> params = {Param("set_id", setId)};
  if (!entityId.IsEmpty()) params.push_back(Param("entity_id", entityId));
  CString typeText;
  typeText.Format("%d", type);
  params.push_back(Param("homework_id", homeworkId));
  // The literal is split because a hex escape takes every hex digit after it: "\x018" would be one
  // character, not byte 1 followed by "8".
  params.push_back(Param("type", typeText) + "\x01" "8");
  params.push_back(Param("mistake_id", mistakeId));
  params.push_back(Param("resource_id", resourceId));
  params.push_back(Param("exam_id", examId));
  params.push_back(Param("composition_id", compositionId));
  params.push_back(Param("combination_id", combinationId));
  params.push_back(Param("sync", "1") + "\x01" "8");
  params.push_back(Param("token", VekGlobal::Token().c_str()));
  CString body;
  int code = -8888;
  if (!services.sendRequest("m/mistake/update", params, body, code, message)) return -8888;
  if (code == 0) {
    cJSON* root = cJSON_Parse(body.GetString());
    // correctCount keeps the caller's value unless the code is 0 and the reply is an object; an
    // object without the field sets it to 0.
    if (cJSON_IsObject(root)) correctCount = CountOf(root, "correct_count");
    cJSON_Delete(root);
  }
  return code;
}

#include "client/core/wrongbook_util.h"

#include <cjson/cJSON.h>

#include <cstdlib>

#include "client/core/job_services.h"
#include "client/core/vek_global.h"

namespace {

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
  if (!services.sendRequest("m/mistake/summary", params, body, code, msg) || code != 0) return 0;
  cJSON* root = cJSON_Parse(body.GetString());
  if (!root) return 0;
  int total = 0;
  for (const char* group : {"to_correct_count", "corrected_count"}) {
    const cJSON* counts = cJSON_GetObjectItem(root, group);
    if (cJSON_IsObject(counts)) total += CountOf(counts, "audio") + CountOf(counts, "read_write");
  }
  cJSON_Delete(root);
  return total;
}

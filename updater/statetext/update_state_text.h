#pragma once
// The members of the update state's document, as the updater and the client both read it: a
// JSON object whose members "cur_update_id", "new_update_id", "update_wnd", "update_pid",
// "force_update" and "skip_normal_update" are numbers; text that is not an object, a missing
// member or one that is not a number reads as 0.
#include <cJSON.h>

#include <string>

namespace vekupdate {

struct UpdateStateFields {
  long long curUpdateId = 0;
  long long newUpdateId = 0;
  long long updateWnd = 0;
  long long updatePid = 0;
  long long forceUpdate = 0;
  long long skipNormalUpdate = 0;
};

inline UpdateStateFields ParseUpdateStateText(const std::string& text) {
  UpdateStateFields fields;
  cJSON* root = cJSON_ParseWithLength(text.c_str(), text.size());
  if (root == nullptr) return fields;
  if (cJSON_IsObject(root)) {
    // Integers up to 2^53 are exact, beyond any handle number.
    auto read = [root](const char* key) -> long long {
      const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
      if (!cJSON_IsNumber(item)) return 0;
      const double value = item->valuedouble;
      if (!(value >= -9.2e18 && value <= 9.2e18)) return 0;
      return static_cast<long long>(value);
    };
    fields.curUpdateId = read("cur_update_id");
    fields.newUpdateId = read("new_update_id");
    fields.updateWnd = read("update_wnd");
    fields.updatePid = read("update_pid");
    fields.forceUpdate = read("force_update");
    fields.skipNormalUpdate = read("skip_normal_update");
  }
  cJSON_Delete(root);
  return fields;
}

}  // namespace vekupdate

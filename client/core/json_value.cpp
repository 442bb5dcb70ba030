/*
 * Each conversion checks for null, then for a number, then for a string, so the result of Member
 * can be passed straight in even when the name is absent. Strings go through atoi or atof, which
 * give zero for text without a leading number.
 */
#include "client/core/json_value.h"

#include <cjson/cJSON.h>

#include <cstdlib>

namespace jsonvalue {

CString ToString(const cJSON* item) {
  if (item == nullptr) return CString();
  if (cJSON_IsNumber(item)) {
    CString text;
    // valueint has no fraction and cJSON clamps it to the int range, so 3.7 becomes "3".
    text.Format("%d", item->valueint);
    return text;
  }
  if (cJSON_IsString(item) && item->valuestring != nullptr) return item->valuestring;
  return CString();
}

int ToInt(const cJSON* item) {
  if (item == nullptr) return 0;
  if (cJSON_IsNumber(item)) return item->valueint;
  if (cJSON_IsString(item) && item->valuestring != nullptr) return std::atoi(item->valuestring);
  return 0;
}

double ToDouble(const cJSON* item) {
  if (item == nullptr) return 0;
  if (cJSON_IsNumber(item)) return item->valuedouble;
  if (cJSON_IsString(item) && item->valuestring != nullptr) return std::atof(item->valuestring);
  return 0;
}

std::int64_t ToInt64(const cJSON* item) {
  if (item == nullptr) return 0;
  double value = 0;
  if (cJSON_IsNumber(item)) {
    value = item->valuedouble;
  } else if (cJSON_IsString(item) && item->valuestring != nullptr) {
    value = std::atof(item->valuestring);
  } else {
    return 0;
  }
  value += 0.00001;
  // Values beyond the 64-bit range (and NaN) have no integer form.
  if (!(value > -9.2e18 && value < 9.2e18)) return 0;
  // The range check must come before this cast, because converting an out-of-range double to an
  // integer is undefined.
  return static_cast<std::int64_t>(value);
}

std::int64_t ToSeconds(const cJSON* item) {
  const double value = ToDouble(item);
  // Nothing is added before truncating, so 4.999995 gives 4 here but 5 in ToInt64; NaN fails both
  // comparisons and gives 0.
  return value > -9.2e18 && value < 9.2e18 ? static_cast<std::int64_t>(value) : 0;
}

const cJSON* Member(const cJSON* object, const char* name) {
  return cJSON_IsObject(object) ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
}

}  // namespace jsonvalue

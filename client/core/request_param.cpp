/*
 * Turns parameter values into the text that AddRequestParam joins with 0x01 separators, and
 * answers JSON lookups with "" or 0 for a null object or name.
 */
#include "client/core/request_param.h"

#include "client/core/json_value.h"
#include "platform/win/window.h"

#include <cjson/cJSON.h>

namespace request_param {

CString ValueText(const CString& value) { return value; }
// A null pointer gives an item with an empty value.
CString ValueText(const char* value) { return CString(value != nullptr ? value : ""); }
CString ValueText(const std::string& value) { return CString(value.c_str()); }

// AddRequestParam widens integers to long long before calling this.
CString ValueText(long long value) {
  CString text;
  text.Format("%lld", value);
  return text;
}

CString ValueText(double value) {
  CString text;
  // 2.5 becomes "2.5000"; digits past the fourth decimal are rounded away.
  text.Format("%.4lf", value);
  return text;
}

}  // namespace request_param

CString JsonGetString(const cJSON* object, const char* name) {
  if (object == nullptr || name == nullptr) return "";
  return jsonvalue::ToString(cJSON_GetObjectItem(object, name));
}

int JsonGetInt(const cJSON* object, const char* name) {
  if (object == nullptr || name == nullptr) return 0;
  return jsonvalue::ToInt(cJSON_GetObjectItem(object, name));
}

HWND FindWndByTitle(const char* className, const char* title) { return ::FindWindow(className, title); }

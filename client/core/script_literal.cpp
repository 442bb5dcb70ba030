/*
 * Turns text into quoted script arguments, leaving the escaping to cJSON. ScriptPairCall splits
 * its pair first and quotes each part on its own, while the function name goes into the call as
 * given.
 */
#include "client/core/script_literal.h"

#include <cjson/cJSON.h>

#include <vector>

std::string ScriptStringLiteral(const std::string& text) {
  cJSON* item = cJSON_CreateString(text.c_str());
  char* printed = item ? cJSON_PrintUnformatted(item) : nullptr;
  // If cJSON fails to allocate, the result is still a valid literal, the empty string.
  std::string literal = printed ? printed : "\"\"";
  cJSON_free(printed);
  cJSON_Delete(item);
  return literal;
}

std::string ScriptStringLiteral(const CString& text) { return ScriptStringLiteral(std::string(text.GetString())); }

CString ScriptPairCall(const CString& functionName, const CString& pair) {
  CString body = pair;
  body.Replace('[', ' ');
  body.Replace(']', ' ');
  body.Trim();
  const std::string whole = body.GetString();
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts are kept: "[3,]" gives "3" and "", a valid pair, while "[1,2,3]" gives three parts
  // and so no call.
  for (;;) {
    const size_t comma = whole.find(',', start);
    parts.push_back(whole.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 2) return CString();
  CString call;
  call.Format("%s(%s, %s)", functionName.GetString(), ScriptStringLiteral(parts[0]).c_str(),
              ScriptStringLiteral(parts[1]).c_str());
  return call;
}

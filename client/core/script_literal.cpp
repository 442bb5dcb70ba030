#include "client/core/script_literal.h"

#include <cjson/cJSON.h>

std::string ScriptStringLiteral(const std::string& text) {
  cJSON* item = cJSON_CreateString(text.c_str());
  char* printed = item ? cJSON_PrintUnformatted(item) : nullptr;
  std::string literal = printed ? printed : "\"\"";
  cJSON_free(printed);
  cJSON_Delete(item);
  return literal;
}

std::string ScriptStringLiteral(const CString& text) { return ScriptStringLiteral(std::string(text.GetString())); }

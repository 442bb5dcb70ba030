#pragma once
// Small helpers of the table classes: SQL text built with SQLite's printf ("%Q" quotes a text
// and writes NULL for a null pointer; CString and std::string arguments travel as their
// character pointer) and the local time texts that time columns hold.
#include <sqlite3.h>

#include <string>

#include "platform/mfc/cstring.h"

namespace dbutil {

template <typename... Args>
std::string Sql(const char* format, const Args&... args) {
  char* text = sqlite3_mprintf(format, mfc_detail::FormatArg(args)...);
  std::string result = text != nullptr ? text : "";
  sqlite3_free(text);
  return result;
}

// Local time "%Y-%m-%d %H:%M:%S" and local date "%Y-%m-%d".
CString NowText();
CString TodayText();

}  // namespace dbutil

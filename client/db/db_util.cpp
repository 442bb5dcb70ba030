/*
 * Formats the present local time with the largest unit first, so texts of one format sort in the
 * order of local time.
 */
#include "client/db/db_util.h"

#include <ctime>

namespace dbutil {
namespace {
CString LocalText(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, format, &parts);
  return CString(buffer);
}
}  // namespace

CString NowText() { return LocalText("%Y-%m-%d %H:%M:%S"); }
CString TodayText() { return LocalText("%Y-%m-%d"); }

}  // namespace dbutil

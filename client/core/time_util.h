#pragma once
// Clocks and time texts. A time text is "%Y-%m-%d %H:%M:%S" in local time.
#include <cstdint>

#include "platform/mfc/cstring.h"

class CTimeUtil {
 public:
  static CString Now();
  // The time text of a time value (seconds since 1970), in local time.
  static CString TimeText(std::int64_t seconds);
  // With the flag: milliseconds since the epoch; without: seconds since the epoch.
  static std::uint64_t GetTickMs(bool milliseconds = true);
  // Total minutes and seconds ("62:05"); "00:00" for s <= 0, "" from one day on.
  static CString FormatMinSec(int seconds);
  // Formats in UTC; with the shift the wall time of UTC+8. An empty format is "%Y-%m-%d %H:%M".
  static CString FormatTimestamp(std::int64_t time, bool shift, const CString& format);
  // The date part of FormatTimestamp ("2024-03-05", or "2024年03月05日").
  static CString FormatDate(std::int64_t time, bool shift, bool chinese);
  // Reads "%d-%d-%d %d:%d:%d" as local time; 0 (logged) when a field is out of range.
  static std::int64_t ParseTimestamp(const CString& text);
  static CString FormatChineseDate(const CString& text);
  static int DaysBetween(const CString& a, const CString& b);
  static int DaysBetween(std::int64_t a, std::int64_t b);
  // Trims the text; a text with exactly one ":" gets ":00".
  static void CompleteSeconds(CString& text);
  // "hh:mm:ss" or "mm:ss" to seconds; 0 for any other length.
  static int ClockTextToSeconds(const CString& text);
};

// The newest crash record of the client in the crash journal: its time as a time text and its
// insertion strings joined by blanks. Both are left unchanged when there is none.
void FindLastAppCrash(CString& time, CString& text);

#include "client/core/time_util.h"

#include <sys/time.h>

#include <climits>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <vector>

#include "client/core/log.h"
#include "client/core/string_util.h"
#include "platform/dbghelp/crash_journal.h"

CString CTimeUtil::Now() { return TimeText(static_cast<std::int64_t>(std::time(nullptr))); }

CString CTimeUtil::TimeText(std::int64_t seconds) {
  const std::time_t value = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&value, &local) == nullptr) return "";
  char buffer[32];
  std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

std::uint64_t CTimeUtil::GetTickMs(bool milliseconds) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  if (!milliseconds) return static_cast<std::uint64_t>(tv.tv_sec);
  return static_cast<std::uint64_t>(tv.tv_sec) * 1000 + static_cast<std::uint64_t>(tv.tv_usec / 1000);
}

CString CTimeUtil::FormatMinSec(int s) {
  if (s <= 0) return "00:00";
  if (s >= 86400) return "";
  int h = s / 3600;
  int m = (s - h * 3600) / 60;
  CString text;
  text.Format("%.2d:%.2d", h * 60 + m, s % 60);
  return text;
}

CString CTimeUtil::FormatTimestamp(std::int64_t t, bool shift, const CString& format) {
  std::int64_t u = t;
  if (shift) {
    u = t + 28800;
    if (u < 0) u = 28800;
  }
  std::time_t value = static_cast<std::time_t>(u);
  std::tm utc{};
  if (gmtime_r(&value, &utc) == nullptr) return "";
  CString fmt = format.IsEmpty() ? CString("%Y-%m-%d %H:%M") : format;
  char buffer[100] = {0};
  std::strftime(buffer, sizeof(buffer), fmt.GetString(), &utc);
  return buffer;
}

CString CTimeUtil::FormatDate(std::int64_t t, bool shift, bool chinese) {
  CString text = FormatTimestamp(t, shift, chinese ? "%Y年%m月%d日 %H:%M" : "");
  std::vector<CString> parts = CStringUtil::Split(text, " ", false);
  return parts.empty() ? CString("") : parts[0];
}

std::int64_t CTimeUtil::ParseTimestamp(const CString& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::sscanf(text.GetString(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
  bool valid = year >= 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 &&
               minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
  std::time_t result = -1;
  if (valid) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    result = std::mktime(&local);
  }
  if (!valid || result == static_cast<std::time_t>(-1)) {
    VEK_LOG(LOG_ERROR, "fail parse timestamp %s", text.GetString());
    return 0;
  }
  return static_cast<std::int64_t>(result);
}

CString CTimeUtil::FormatChineseDate(const CString& text) {
  std::time_t value = static_cast<std::time_t>(ParseTimestamp(text));
  std::tm local{};
  localtime_r(&value, &local);
  CString result;
  result.Format("%d年%d月%d日", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return result;
}

int CTimeUtil::DaysBetween(const CString& a, const CString& b) { return DaysBetween(ParseTimestamp(a), ParseTimestamp(b)); }

int CTimeUtil::DaysBetween(std::int64_t a, std::int64_t b) { return static_cast<int>((a - b) / 86400); }

void CTimeUtil::CompleteSeconds(CString& text) {
  text.Trim();
  int colons = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == ':') ++colons;
  }
  if (colons == 1) text += ":00";
}

int CTimeUtil::ClockTextToSeconds(const CString& text) {
  CString clock = text;
  if (clock.GetLength() == 5) clock = "00:" + clock;
  if (clock.GetLength() != 8) return 0;
  int hours = std::atoi(clock.Mid(0, 2).GetString());
  int minutes = std::atoi(clock.Mid(3, 2).GetString());
  int seconds = std::atoi(clock.Mid(6, 2).GetString());
  return hours * 3600 + minutes * 60 + seconds;
}

void FindLastAppCrash(CString& time, CString& text) {
  HANDLE log = OpenEventLogA(nullptr, "Application");
  if (log == nullptr) return;
  std::vector<char> buffer(4096);
  bool found = false;
  while (!found) {
    DWORD read = 0, needed = 0;
    if (!ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &read, &needed)) {
      break;  // the end, or a record larger than the buffer
    }
    for (DWORD pos = 0; pos + sizeof(EVENTLOGRECORD) <= read && !found;) {
      EVENTLOGRECORD record;
      std::memcpy(&record, buffer.data() + pos, sizeof(record));
      if (record.Length < sizeof(EVENTLOGRECORD) || pos + record.Length > read) break;
      if (record.EventType == EVENTLOG_INFORMATION_TYPE && record.StringOffset < record.DataOffset &&
          record.DataOffset <= record.Length) {
        std::string joined;
        const char* p = buffer.data() + pos + record.StringOffset;
        const char* end = buffer.data() + pos + record.DataOffset;
        for (WORD i = 0; i < record.NumStrings && p < end; ++i) {
          size_t n = strnlen(p, static_cast<size_t>(end - p));
          if (i > 0) joined += ' ';
          joined.append(p, n);
          p += n + 1;
        }
        if (joined.find("Vek.exe") != std::string::npos && joined.find("APPCRASH") != std::string::npos) {
          std::time_t written = static_cast<std::time_t>(record.TimeWritten);
          std::tm local{};
          localtime_r(&written, &local);
          time.Format("%.4hd-%.2hd-%.2hd %.2hd:%.2hd:%.2hd", static_cast<short>(local.tm_year + 1900),
                      static_cast<short>(local.tm_mon + 1), static_cast<short>(local.tm_mday),
                      static_cast<short>(local.tm_hour), static_cast<short>(local.tm_min),
                      static_cast<short>(local.tm_sec));
          text = joined.c_str();
          found = true;
        }
      }
      pos += record.Length;
    }
  }
  CloseEventLog(log);
}

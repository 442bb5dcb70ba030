#pragma once
// The client log: one line per entry, one file per day under "Log\AppLog" of the program folder.
//
//   VEK_LOG(LOG_INFO, "Init CNativeLogger completed");
//
// An entry is written when its level is at or above the process-wide threshold (initially
// DEBUG; it only rises). Nothing is formatted below the threshold. Entries that cannot be
// written (no folder, no disk) are dropped silently.
#include <string>

enum VekLogLevel {
  LOG_VERBOSE = 0,
  LOG_DEBUG = 1,
  LOG_INFO = 2,
  LOG_WARNING = 3,
  LOG_ERROR = 4,
  LOG_FATAL = 5,
};

// Replaces the folder of the log files. Until it is set, entries are dropped.
void SetLogFolder(const std::string& folder);
// Raises the threshold to level when level is higher; a lower value changes nothing.
void SetLogLevel(int level);
int GetLogLevel();

// Appends one entry: the three texts as they are, then the format expanded, then CR LF. An
// expanded text longer than 32768 bytes is cut there (at a character start) and ends with
// " ... [N more bytes not logged]".
void WriteAppLog(const char* timeText, const char* levelText, const char* sourceText, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Builds the time, level and source texts and writes the entry. Used by VEK_LOG.
void VekLogWrite(int level, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// As VekLogWrite with a fixed source name in place of the source file (a window whose entries
// carry its own name, as "symbol\\SymbolItemFrameWnd"). Used by VEK_LOG_AS.
void VekLogWriteAs(int level, const char* sourceName, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The current file path of the log (empty before the first entry was written). For tests and
// log collection.
std::string CurrentLogFilePath();
// Test hooks: forget the computed file path, the folder and the threshold; replace the clock
// that dates the file name (null restores the system time).
void ResetLogForTest();
void SetLogDateSourceForTest(long long (*now)());

// Replaces the values of secrets in a text before it is logged: JSON members, URL parameters
// and SQL literals named token, password, pwd, ticket, code, sign or signature (any case)
// become "***".
std::string RedactSecrets(const std::string& text);
// For SQL text: as RedactSecrets, and a statement that names Token, Password or the User table
// has every literal replaced.
std::string RedactSql(const std::string& sql);

extern int g_vekLogThreshold;

#define VEK_LOG(level, ...)                                                   \
  do {                                                                        \
    if ((level) >= g_vekLogThreshold) VekLogWrite((level), __FILE__, __LINE__, __VA_ARGS__); \
  } while (0)

// VEK_LOG with the entry's source named: VEK_LOG_AS("symbol\\SymbolItemFrameWnd", LOG_INFO, ...).
#define VEK_LOG_AS(source, level, ...)                                                   \
  do {                                                                                   \
    if ((level) >= g_vekLogThreshold) VekLogWriteAs((level), (source), __LINE__, __VA_ARGS__); \
  } while (0)

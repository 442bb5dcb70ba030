#pragma once
// The crash journal: records of crashes that the crash handler appends and the client reads
// back at its next start, newest first, in the shape of the system's event-log records.
//
// The journal is one file per user ("<data folder>/crash/journal.bin", or the file a setting
// names). Each record is an EVENTLOGRECORD followed by its zero-terminated insertion strings,
// padded to 4 bytes and ended by its length again. A damaged tail ends the reading there.
#include <string>
#include <vector>

#include "platform/win/types.h"

constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;
constexpr DWORD EVENTLOG_SEQUENTIAL_READ = 0x0001;
constexpr DWORD EVENTLOG_SEEK_READ = 0x0002;
constexpr DWORD EVENTLOG_FORWARDS_READ = 0x0004;
constexpr DWORD EVENTLOG_BACKWARDS_READ = 0x0008;
constexpr DWORD ERROR_HANDLE_EOF = 38;

struct EVENTLOGRECORD {
  DWORD Length;
  DWORD Reserved;
  DWORD RecordNumber;
  DWORD TimeGenerated;
  DWORD TimeWritten;
  DWORD EventID;
  WORD EventType;
  WORD NumStrings;
  WORD EventCategory;
  WORD ReservedFlags;
  DWORD ClosingRecordNumber;
  DWORD StringOffset;
  DWORD UserSidLength;
  DWORD UserSidOffset;
  DWORD DataLength;
  DWORD DataOffset;
};

// The journal file; an empty path restores the default.
VEK_EXPORT void SetCrashJournalPath(const std::string& path);
VEK_EXPORT std::string CrashJournalPath();
// Appends one record (time written: now, or the given seconds since 1970). False when the
// journal cannot be written.
VEK_EXPORT bool AppendCrashRecord(WORD eventType, const std::vector<std::string>& strings, long long timeWritten = -1);

namespace win {
// The crash handler's road: the journal path is resolved (and its folder made) ahead, so that
// AppendCrashRecordFromSignal, async-signal-safe, only lays the record out in a static buffer and
// appends it. False before the preparation, or when the record does not fit 2 KiB.
VEK_EXPORT bool PrepareCrashRecordFromSignal();
VEK_EXPORT bool AppendCrashRecordFromSignal(WORD eventType, const char* const* strings, size_t count);
}  // namespace win

// Opens the journal for the source "Application" (any other source: null, ERROR_FILE_NOT_FOUND).
VEK_EXPORT HANDLE OpenEventLogA(const char* serverName, const char* sourceName);
// Sequential reads only. Fills the buffer with as many whole records as fit; a record larger
// than the buffer fails with ERROR_INSUFFICIENT_BUFFER (minNeeded set); the end fails with
// ERROR_HANDLE_EOF.
VEK_EXPORT BOOL ReadEventLogA(HANDLE log, DWORD flags, DWORD offset, void* buffer, DWORD bufferSize, DWORD* bytesRead,
                              DWORD* minNeeded);
VEK_EXPORT BOOL CloseEventLog(HANDLE log);

/*
 * Appends crash records to a journal file and serves them back through event-log style calls. Both
 * ways of writing share LayOutRecord and WriteRecord: AppendCrashRecord resolves the path and
 * allocates at call time, while the signal variant relies on the path that
 * PrepareCrashRecordFromSignal stored beforehand. For reading, OpenEventLogA parses the whole file
 * into a JournalReader, ReadEventLogA advances through that snapshot, and CloseEventLog frees it.
 * Records appended after the open are not seen through that handle.
 */
#include "platform/dbghelp/crash_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>

#include "platform/base/mutex.h"
#include "platform/win/file.h"

namespace {

vek::Mutex g_pathLock;
std::string g_path GUARDED_BY(g_pathLock);

// Both counters draw on the same records, so one read from either end is not returned from the
// other. With 5 records, 2 read backwards and 1 forwards leave 2.
struct JournalReader {
  std::vector<std::string> records;  // oldest first
  size_t nextBackward = 0;           // records already read from the newest end
  size_t nextForward = 0;
};

constexpr DWORD kHeaderSize = sizeof(EVENTLOGRECORD);

std::vector<std::string> ParseJournal(const std::string& bytes) {
  std::vector<std::string> records;
  size_t pos = 0;
  while (pos + kHeaderSize + sizeof(DWORD) <= bytes.size()) {
    DWORD length = 0;
    std::memcpy(&length, bytes.data() + pos, sizeof(length));
    // The minimum length keeps the trailer clear of the header and makes pos advance; the bound
    // keeps the copy below inside bytes. The header is 56 bytes, so the smallest record is 60.
    if (length < kHeaderSize + sizeof(DWORD) || length % 4 != 0 || pos + length > bytes.size()) break;
    DWORD trailer = 0;
    std::memcpy(&trailer, bytes.data() + pos + length - sizeof(DWORD), sizeof(trailer));
    // A trailer that differs from the leading length marks a damaged record. Parsing stops there
    // and keeps the records before it, since the start of the next one is no longer known.
    if (trailer != length) break;
    records.push_back(bytes.substr(pos, length));
    pos += length;
  }
  return records;
}

}  // namespace

void SetCrashJournalPath(const std::string& path) {
  vek::MutexLock lock(g_pathLock);
  g_path = path;
}

std::string CrashJournalPath() {
  {
    // The lock covers only the copy of the setting and is released before the data folder is
    // looked up.
    vek::MutexLock lock(g_pathLock);
    if (!g_path.empty()) return g_path;
  }
  std::string data = win::UserDataFolder();
  return data.empty() ? std::string() : data + "/crash/journal.bin";
}

namespace {

// Lays one record out in buffer (room for capacity bytes); its length, 0 when it does not fit.
// Async-signal-safe: no allocation, no lock.
size_t LayOutRecord(WORD eventType, const char* const* strings, size_t count, DWORD now, char* buffer,
                    size_t capacity) {
  size_t textSize = 0;
  for (size_t i = 0; i < count; ++i) textSize += std::strlen(strings[i]) + 1;
  size_t length = kHeaderSize + textSize;
  // Rounds header and text up to a multiple of 4, then adds the closing length. One string "abcd"
  // takes 5 bytes: 56 + 5 = 61, rounded to 64, plus 4 gives 68.
  length = (length + 3) / 4 * 4 + sizeof(DWORD);
  if (length > capacity) return 0;
  std::memset(buffer, 0, length);
  EVENTLOGRECORD header{};
  header.Length = static_cast<DWORD>(length);
  header.Reserved = 0x654c664c;  // "LfLe"
  header.TimeGenerated = now;
  header.TimeWritten = now;
  header.EventType = eventType;
  header.NumStrings = static_cast<WORD>(count);
  header.StringOffset = kHeaderSize;
  header.DataOffset = static_cast<DWORD>(kHeaderSize + textSize);
  std::memcpy(buffer, &header, kHeaderSize);
  char* text = buffer + kHeaderSize;
  for (size_t i = 0; i < count; ++i) {
    const size_t n = std::strlen(strings[i]) + 1;
    std::memcpy(text, strings[i], n);
    text += n;
  }
  const DWORD stored = static_cast<DWORD>(length);
  std::memcpy(buffer + length - sizeof(DWORD), &stored, sizeof(DWORD));
  return length;
}

// One write per record, so records of two processes never interleave.
bool WriteRecord(const char* path, const char* record, size_t length) {
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A short write counts as failure and is not continued, since a second write could land behind
  // another process's record.
  bool ok = write(fd, record, length) == static_cast<ssize_t>(length);
  close(fd);
  return ok;
}

// The journal path resolved ahead for the crash handler, and its record buffer.
constexpr size_t kSignalPathSize = 4096;
constexpr size_t kSignalRecordSize = 2048;
char g_signalPath[kSignalPathSize];
char g_signalRecord[kSignalRecordSize];
std::atomic<bool> g_signalReady{false};

}  // namespace

bool AppendCrashRecord(WORD eventType, const std::vector<std::string>& strings, long long timeWritten) {
  std::string path = CrashJournalPath();
  if (path.empty()) return false;
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) win::CreateDirectories(path.substr(0, slash));
  std::vector<const char*> texts;
  size_t capacity = kHeaderSize + 2 * sizeof(DWORD);
  for (const std::string& s : strings) {
    texts.push_back(s.c_str());
    // Measured with strlen, as LayOutRecord does, so a string with an embedded zero is cut there
    // in both places.
    capacity += std::strlen(s.c_str()) + 1;
  }
  std::string record(capacity + 4, '\0');
  DWORD now = static_cast<DWORD>(timeWritten >= 0 ? timeWritten : std::time(nullptr));
  size_t length = LayOutRecord(eventType, texts.data(), texts.size(), now, &record[0], record.size());
  return length != 0 && WriteRecord(path.c_str(), record.data(), length);
}

namespace win {

bool PrepareCrashRecordFromSignal() {
  std::string path = CrashJournalPath();
  // A path of exactly kSignalPathSize characters is refused too, because the terminating zero
  // needs a place.
  if (path.empty() || path.size() >= kSignalPathSize) return false;
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) win::CreateDirectories(path.substr(0, slash));
  // Lowered during the copy, so a signal handler that starts in between refuses to write instead
  // of using a half-copied path.
  g_signalReady.store(false);
  std::memcpy(g_signalPath, path.c_str(), path.size() + 1);
  g_signalReady.store(true);
  return true;
}

bool AppendCrashRecordFromSignal(WORD eventType, const char* const* strings, size_t count) {
  if (!g_signalReady.load()) return false;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  size_t length = LayOutRecord(eventType, strings, count, static_cast<DWORD>(now.tv_sec), g_signalRecord,
                               kSignalRecordSize);
  return length != 0 && WriteRecord(g_signalPath, g_signalRecord, length);
}

}  // namespace win

HANDLE OpenEventLogA(const char*, const char* sourceName) {
  if (sourceName == nullptr || std::strcmp(sourceName, "Application") != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::string bytes;
  std::string path = CrashJournalPath();
  auto* reader = new JournalReader;
  // A missing or unreadable journal still gives a valid handle with no records; the first read
  // then reports ERROR_HANDLE_EOF.
  if (!path.empty() && win::ReadFileBytes(path, &bytes)) reader->records = ParseJournal(bytes);
  return reinterpret_cast<HANDLE>(reader);
}

BOOL ReadEventLogA(HANDLE log, DWORD flags, DWORD, void* buffer, DWORD bufferSize, DWORD* bytesRead,
                   DWORD* minNeeded) {
  auto* reader = reinterpret_cast<JournalReader*>(log);
  if (reader == nullptr || buffer == nullptr || bytesRead == nullptr || minNeeded == nullptr ||
      !(flags & EVENTLOG_SEQUENTIAL_READ)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool backwards = (flags & EVENTLOG_BACKWARDS_READ) != 0;
  *bytesRead = 0;
  *minNeeded = 0;
  size_t total = reader->records.size();
  auto remaining = [&] { return total - reader->nextBackward - reader->nextForward; };
  if (remaining() == 0) {
    SetLastError(ERROR_HANDLE_EOF);
    return FALSE;
  }
  auto* out = static_cast<char*>(buffer);
  while (remaining() > 0) {
    const std::string& record = backwards ? reader->records[total - 1 - reader->nextBackward]
                                          : reader->records[reader->nextForward];
    // Only whole records are handed out. With a 150-byte buffer and records of 64, 68 and 80
    // bytes, this call returns 132 bytes and the next one starts at the third record.
    if (*bytesRead + record.size() > bufferSize) {
      if (*bytesRead == 0) {
        *minNeeded = static_cast<DWORD>(record.size());
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      break;
    }
    std::memcpy(out + *bytesRead, record.data(), record.size());
    *bytesRead += static_cast<DWORD>(record.size());
    if (backwards) {
      ++reader->nextBackward;
    } else {
      ++reader->nextForward;
    }
  }
  return TRUE;
}

BOOL CloseEventLog(HANDLE log) {
  delete reinterpret_cast<JournalReader*>(log);
  return TRUE;
}

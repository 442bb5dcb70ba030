#include "platform/dbghelp/crash_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/win/file.h"

namespace {

std::mutex g_pathLock;
std::string g_path;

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
    if (length < kHeaderSize + sizeof(DWORD) || length % 4 != 0 || pos + length > bytes.size()) break;
    DWORD trailer = 0;
    std::memcpy(&trailer, bytes.data() + pos + length - sizeof(DWORD), sizeof(trailer));
    if (trailer != length) break;
    records.push_back(bytes.substr(pos, length));
    pos += length;
  }
  return records;
}

}  // namespace

void SetCrashJournalPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_pathLock);
  g_path = path;
}

std::string CrashJournalPath() {
  {
    std::lock_guard<std::mutex> lock(g_pathLock);
    if (!g_path.empty()) return g_path;
  }
  std::string data = win::UserDataFolder();
  return data.empty() ? std::string() : data + "/crash/journal.bin";
}

bool AppendCrashRecord(WORD eventType, const std::vector<std::string>& strings, long long timeWritten) {
  std::string path = CrashJournalPath();
  if (path.empty()) return false;
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) win::CreateDirectories(path.substr(0, slash));
  std::string text;
  for (const std::string& s : strings) text.append(s.c_str(), std::strlen(s.c_str()) + 1);
  DWORD length = kHeaderSize + static_cast<DWORD>(text.size());
  length = (length + 3) / 4 * 4 + sizeof(DWORD);
  std::string record(length, '\0');
  EVENTLOGRECORD header{};
  header.Length = length;
  header.Reserved = 0x654c664c;  // "LfLe"
  DWORD now = static_cast<DWORD>(timeWritten >= 0 ? timeWritten : std::time(nullptr));
  header.TimeGenerated = now;
  header.TimeWritten = now;
  header.EventType = eventType;
  header.NumStrings = static_cast<WORD>(strings.size());
  header.StringOffset = kHeaderSize;
  header.DataOffset = kHeaderSize + static_cast<DWORD>(text.size());
  std::memcpy(&record[0], &header, kHeaderSize);
  std::memcpy(&record[kHeaderSize], text.data(), text.size());
  std::memcpy(&record[length - sizeof(DWORD)], &length, sizeof(DWORD));
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // One write per record, so records of two processes never interleave.
  bool ok = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
  close(fd);
  return ok;
}

HANDLE OpenEventLogA(const char*, const char* sourceName) {
  if (sourceName == nullptr || std::strcmp(sourceName, "Application") != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::string bytes;
  std::string path = CrashJournalPath();
  auto* reader = new JournalReader;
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

#include "client/core/log.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "vek_paths.h"

int g_vekLogThreshold = LOG_DEBUG;

namespace {

// The state of the log, made once and never destroyed: workers (the thread pool, timer threads,
// watchers) may still write entries while the process runs its exit handlers.
struct LogState {
  vek::Mutex lock;
  std::string folder GUARDED_BY(lock);  // empty: entries are dropped
  std::string filePath;
  bool pathComputed = false;
  long long (*dateSource)() = nullptr;
};
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

constexpr long kRollOverBytes = 524288;
constexpr size_t kMaxEntryText = 32768;

std::string ComputePath(LogState& state) REQUIRES(state.lock) {
  std::time_t now = state.dateSource != nullptr ? static_cast<std::time_t>(state.dateSource()) : std::time(nullptr);
  std::tm tmv{};
  localtime_r(&now, &tmv);
  char name[64];
  std::snprintf(name, sizeof(name), "\\log_%04d%02d%02d.log", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday);
  return state.folder + name;
}

FILE* OpenForAppend(const std::string& path) {
  std::string real = win::ResolvePath(path);
  return std::fopen(real.c_str(), "ab");
}

const char* LevelText(int level) {
  switch (level) {
    case LOG_VERBOSE: return " [VERBOSE] ";
    case LOG_DEBUG: return " [DEBUG] ";
    case LOG_INFO: return " [INFO] ";
    case LOG_WARNING: return " [WARNING] ";
    case LOG_ERROR: return " [ERROR] ";
    case LOG_FATAL: return " [FATAL] ";
    default: return "";
  }
}

// The source file of an entry, from the source root. A compiler cache may hand the compiler
// the file relative to the build folder ("../client/x.cpp"): such a name is read from there.
std::string SourceRelative(const char* file) {
  namespace fs = std::filesystem;
  static const fs::path& root = *new fs::path(fs::path(VEK_SOURCE_DIR).lexically_normal());
  static const fs::path& build = *new fs::path(VEK_BUILD_DIR);
  fs::path p(file);
  if (p.is_relative()) p = build / p;
  const fs::path rel = p.lexically_normal().lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") return file;
  return rel.generic_string();
}

// The expanded text of an entry, cut after kMaxEntryText bytes (at the start of a UTF-8
// character) with a note of how many bytes were left out.
std::string ExpandEntry(const char* format, va_list args) {
  char small[1024];
  va_list again;
  va_copy(again, args);
  const int full = std::vsnprintf(small, sizeof small, format, args);
  std::string text;
  if (full >= 0 && static_cast<size_t>(full) < sizeof small) {
    text.assign(small, static_cast<size_t>(full));
  } else if (full >= 0) {
    // One byte past the cap is kept to tell whether the cut falls inside a character.
    text.resize(std::min<size_t>(static_cast<size_t>(full), kMaxEntryText + 1) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
  }
  va_end(again);
  if (text.size() > kMaxEntryText) {
    size_t cut = kMaxEntryText;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += " ... [" + std::to_string(static_cast<size_t>(full) - cut) + " more bytes not logged]";
  }
  return text;
}

void WriteEntryV(const char* timeText, const char* levelText, const char* sourceText, const char* format,
                 va_list args) {
  const std::string text = ExpandEntry(format, args);
  LogState& state = State();
  vek::MutexLock lock(state.lock);
  if (state.folder.empty()) return;  // no folder yet: the entry is dropped
  if (!state.pathComputed) {
    state.filePath = ComputePath(state);
    state.pathComputed = true;
  }
  FILE* f = OpenForAppend(state.filePath);
  if (f == nullptr) return;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  if (size > kRollOverBytes) {
    std::fclose(f);
    state.filePath = ComputePath(state);
    f = OpenForAppend(state.filePath);
    if (f == nullptr) return;
  }
  std::fputs(timeText, f);
  std::fputs(levelText, f);
  std::fputs(sourceText, f);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputs("\r\n", f);
  std::fflush(f);
  std::fclose(f);
}

}  // namespace

void SetLogFolder(const std::string& folder) {
  LogState& state = State();
  vek::MutexLock lock(state.lock);
  state.folder = folder;
}

void SetLogLevel(int level) {
  if (level > g_vekLogThreshold) g_vekLogThreshold = level;
}

int GetLogLevel() { return g_vekLogThreshold; }

void WriteAppLog(const char* timeText, const char* levelText, const char* sourceText, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteEntryV(timeText, levelText, sourceText, format, args);
  va_end(args);
}

namespace {

// Dates the entry, follows its source with "[line]" and a tab, and writes it.
void WriteSourcedEntry(int level, std::string source, int line, const char* format, va_list args) {
  struct timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tmv{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &tmv);
  char timeText[32];
  std::snprintf(timeText, sizeof(timeText), "%02d-%02d %02d:%02d:%02d:%03d ", tmv.tm_mon + 1, tmv.tm_mday,
                tmv.tm_hour, tmv.tm_min, tmv.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  char lineText[32];
  std::snprintf(lineText, sizeof(lineText), "[%d]\t", line);
  source += lineText;
  WriteEntryV(timeText, LevelText(level), source.c_str(), format, args);
}

}  // namespace

void VekLogWrite(int level, const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteSourcedEntry(level, SourceRelative(file), line, format, args);
  va_end(args);
}

void VekLogWriteAs(int level, const char* sourceName, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteSourcedEntry(level, sourceName != nullptr ? sourceName : "", line, format, args);
  va_end(args);
}

std::string CurrentLogFilePath() {
  LogState& state = State();
  vek::MutexLock lock(state.lock);
  return state.pathComputed ? state.filePath : std::string();
}

void SetLogDateSourceForTest(long long (*now)()) {
  LogState& state = State();
  vek::MutexLock lock(state.lock);
  state.dateSource = now;
}

void ResetLogForTest() {
  LogState& state = State();
  vek::MutexLock lock(state.lock);
  state.folder.clear();
  state.filePath.clear();
  state.pathComputed = false;
  g_vekLogThreshold = LOG_DEBUG;
}

// Redaction: one pass over the text per kind of secret, in time linear in its length and without
// recursion, so a reply, form or URL of any size is redacted within a thread's stack.
namespace {

// The secret names; a JSON member or URL parameter may carry a prefix of words joined by "_"
// ("old_password", "suc_user_token").
const char* const kSecretNames[] = {"token", "password", "pwd", "ticket", "code", "sign", "signature"};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordChar(char c) { return IsAlnum(c) || c == '_'; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// text[at, at + length) is the (lower-case) name, ignoring case.
bool NameAt(const std::string& text, size_t at, size_t length, const char* name) {
  const size_t n = std::strlen(name);
  if (length != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (LowerAscii(text[at + i]) != name[i]) return false;
  }
  return true;
}

// A key of letters, digits and "_" that is a secret name, alone or after words each ended by "_".
bool IsSecretKey(const std::string& text, size_t begin, size_t end) {
  for (const char* name : kSecretNames) {
    const size_t n = std::strlen(name);
    if (end - begin < n || !NameAt(text, end - n, n, name)) continue;
    // The prefix: empty, or words of letters and digits each followed by "_".
    bool ok = true;
    bool inWord = false;
    for (size_t i = begin; i < end - n && ok; ++i) {
      if (IsAlnum(text[i])) {
        inWord = true;
      } else if (text[i] == '_' && inWord) {
        inWord = false;
      } else {
        ok = false;
      }
    }
    if (ok && !inWord) return true;
  }
  return false;
}

// JSON members: "<key>" : <value>, the value a string (its escapes honoured) or, when it has no
// closing quote, the run up to the next ",", "}", "]" or blank; the value becomes "***".
std::string RedactJsonMembers(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    size_t k = i + 1;
    while (k < n && IsWordChar(text[k])) ++k;
    size_t v = k + 1;
    bool member = k < n && text[k] == '"' && IsSecretKey(text, i + 1, k);
    if (member) {
      while (v < n && IsSpace(text[v])) ++v;
      member = v < n && text[v] == ':';
      ++v;
      while (v < n && IsSpace(text[v])) ++v;
      member = member && v < n;
    }
    if (!member) {
      out += text[i++];
      continue;
    }
    size_t end = std::string::npos;  // one past the value
    if (text[v] == '"') {
      size_t j = v + 1;
      while (j < n && text[j] != '"') {
        if (text[j] == '\\') {
          if (j + 1 >= n || text[j + 1] == '\n' || text[j + 1] == '\r') break;
          j += 2;
        } else {
          ++j;
        }
      }
      if (j < n && text[j] == '"') end = j + 1;
    }
    if (end == std::string::npos) {
      size_t j = v;
      while (j < n && text[j] != ',' && text[j] != '}' && text[j] != ']' && !IsSpace(text[j])) ++j;
      if (j == v) {
        out += text[i++];
        continue;
      }
      end = j;
    }
    out.append(text, i, v - i);
    out += "\"***\"";
    i = end;
  }
  return out;
}

// URL parameters: ?<key>=<value> or &<key>=<value>; the value (up to "&", a blank or a quote)
// becomes ***.
std::string RedactUrlParameters(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (text[i] != '?' && text[i] != '&') {
      out += text[i++];
      continue;
    }
    size_t k = i + 1;
    while (k < n && IsWordChar(text[k])) ++k;
    if (k >= n || text[k] != '=' || !IsSecretKey(text, i + 1, k)) {
      out += text[i++];
      continue;
    }
    size_t j = k + 1;
    while (j < n && text[j] != '&' && text[j] != '"' && text[j] != '\'' && !IsSpace(text[j])) ++j;
    out.append(text, i, k + 1 - i);
    out += "***";
    i = j;
  }
  return out;
}

// The end (one past the closing quote) of the SQL literal opening at text[at]; a doubled quote
// inside is one quote. Without a closing quote the literal ends at its last doubled quote's
// first half; npos when it has none.
size_t SqlLiteralEnd(const std::string& text, size_t at) {
  const size_t n = text.size();
  size_t lastPair = std::string::npos;
  size_t j = at + 1;
  while (j < n) {
    if (text[j] != '\'') {
      ++j;
    } else if (j + 1 < n && text[j + 1] == '\'') {
      lastPair = j;
      j += 2;
    } else {
      return j + 1;
    }
  }
  return lastPair == std::string::npos ? std::string::npos : lastPair + 1;
}

// SQL: <name> = '<literal>' with the name a whole word; the literal becomes '***'.
std::string RedactSqlAssignments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    size_t end = std::string::npos, literal = 0;
    if (IsAlnum(text[i]) && (i == 0 || !IsWordChar(text[i - 1]))) {
      for (const char* name : kSecretNames) {
        const size_t len = std::strlen(name);
        if (i + len > n || !NameAt(text, i, len, name)) continue;
        size_t j = i + len;
        while (j < n && IsSpace(text[j])) ++j;
        if (j >= n || text[j] != '=') continue;
        ++j;
        while (j < n && IsSpace(text[j])) ++j;
        if (j >= n || text[j] != '\'') continue;
        end = SqlLiteralEnd(text, j);
        if (end != std::string::npos) {
          literal = j;
          break;
        }
      }
    }
    if (end == std::string::npos) {
      out += text[i++];
      continue;
    }
    out.append(text, i, literal - i);
    out += "'***'";
    i = end;
  }
  return out;
}

// Every SQL literal becomes '***'.
std::string RedactSqlLiterals(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    size_t end = text[i] == '\'' ? SqlLiteralEnd(text, i) : std::string::npos;
    if (end == std::string::npos) {
      out += text[i++];
      continue;
    }
    out += "'***'";
    i = end;
  }
  return out;
}

// The statement names the Token or Password column or the User table (whole words, any case).
bool NamesSensitiveSql(const std::string& text) {
  static const char* const kWords[] = {"token", "password", "user"};
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    if (!IsWordChar(text[i]) || (i > 0 && IsWordChar(text[i - 1]))) continue;
    size_t k = i;
    while (k < n && IsWordChar(text[k])) ++k;
    for (const char* word : kWords) {
      if (NameAt(text, i, k - i, word)) return true;
    }
    i = k - 1;
  }
  return false;
}

}  // namespace

std::string RedactSecrets(const std::string& text) {
  return RedactSqlAssignments(RedactUrlParameters(RedactJsonMembers(text)));
}

std::string RedactSql(const std::string& sql) {
  return NamesSensitiveSql(sql) ? RedactSqlLiterals(sql) : RedactSecrets(sql);
}

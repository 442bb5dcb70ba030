#include "engine/framework/log_impl.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/text.h"
#include "engine/framework/version.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

namespace {

inline unsigned char ub(char c) { return static_cast<unsigned char>(c); }

std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && ub(s[b]) <= 0x20) ++b;
  while (e > b && ub(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Splits at any of the separators outside single or double quotes (quotes kept).
std::vector<std::string> split_outside_quotes(const std::string& s, const char* seps) {
  std::vector<std::string> out;
  std::string cur;
  char quote = 0;
  for (char c : s) {
    if (quote) {
      if (c == quote) quote = 0;
      cur += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      cur += c;
    } else if (std::strchr(seps, c)) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// Modification time in nanoseconds, 0 for a missing file.
std::int64_t file_time(const std::string& path) {
  if (path.empty()) return 0;
  struct stat st;
  if (stat(win::ResolvePath(path).c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string file_time_text(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(win::ResolvePath(path).c_str(), &st) != 0) return std::string();
  struct tm tmv;
  localtime_r(&st.st_mtime, &tmv);
  char buf[64];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tmv);
  return buf;
}

// Number like C strtol with base 0.
int parse_int(const std::string& v) { return scom::str_to_int(v.c_str()); }

// First entry of a word table whose comma/semicolon list holds the value (ASCII case ignored).
bool lookup_word(const std::string& value, const std::pair<const char*, int>* table, std::size_t n, int* out) {
  std::string v = lower(value);
  for (std::size_t i = 0; i < n; ++i) {
    for (const std::string& w : split_outside_quotes(lower(table[i].first), ",;")) {
      if (w == v) {
        *out = table[i].second;
        return true;
      }
    }
  }
  return false;
}

const std::pair<const char*, int> k_level_words[] = {
    {"low,warning", 7}, {"normal,medium,info", 15}, {"detail,debug", 63}, {"all,full", -1}, {"none", 0}};
const std::pair<const char*, int> k_style_words[] = {
    {"short,simple", 61}, {"long,normal", 126}, {"all,full", 255}, {"none", 256}};

long thread_id() { return static_cast<long>(syscall(SYS_gettid)); }

// Full path of the library that holds this code.
std::string this_library_path() {
  Dl_info info{};
  static int anchor;
  if (dladdr(&anchor, &info) && info.dli_fname && std::strchr(info.dli_fname, '/')) {
    char real[PATH_MAX];
    if (realpath(info.dli_fname, real)) return real;
  }
  return win::ProgramPath();
}

std::string module_path(HMODULE m) {
  if (!m) return std::string();
  if (m == reinterpret_cast<HMODULE>(static_cast<std::intptr_t>(-1))) return this_library_path();
  return GetModuleFilePath(m);
}

// A path is relative unless it starts with a separator or names a drive.
bool is_relative(const std::string& p) {
  return !(p.empty() || p[0] == '/' || p[0] == '\\' || p.find(':') != std::string::npos);
}

std::string folder_of(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

// ---- settings source ---------------------------------------------------------------------------

void Log_Cfg_Heap_Reg::open(const std::string& file, const std::string& section) {
  file_ = file;
  section_ = section;
}

bool Log_Cfg_Heap_Reg::read_ini_value(const char* key, std::string* value) const {
  if (!key || file_.empty()) return false;
  FILE* f = std::fopen(win::ResolvePath(file_).c_str(), "r");
  if (!f) return false;
  char line[1000];
  std::string section;
  bool found = false;
  while (std::fgets(line, sizeof line, f)) {
    std::string l = trim(line);
    if (l.empty() || l[0] == '#' || l[0] == ';') continue;
    if (l[0] == '[') {
      std::size_t close = l.find(']');
      if (close != std::string::npos) {
        if (close > 1) section = l.substr(1, close - 1);
        continue;
      }
    }
    std::vector<std::string> pieces = split_outside_quotes(l, "=");
    for (std::string& p : pieces) {
      p = trim(p);
      if (p.size() > 399) p.resize(399);
    }
    if (strcasecmp(pieces[0].c_str(), key) == 0 && strcasecmp(section.c_str(), section_.c_str()) == 0) {
      if (pieces.size() > 1 && !pieces[1].empty()) {
        *value = pieces[1];
        found = true;
      }
      break;
    }
  }
  std::fclose(f);
  return found;
}

bool Log_Cfg_Heap_Reg::read_ini_list(const char* key, std::vector<std::string>* list) const {
  std::string v;
  if (!read_ini_value(key, &v)) return false;
  for (const std::string& p : split_outside_quotes(v, ";,")) {
    std::string t = trim(p);
    if (!t.empty()) list->push_back(t);
  }
  return true;
}

// ---- settings ----------------------------------------------------------------------------------

Log_Cfg_T::Log_Cfg_T(const char* file, const char* title) : file_(file ? file : ""), title_(title ? title : "") {}

void Log_Cfg_T::assign(const Log_Cfg_T& o) {
  if (this != &o) *static_cast<Log_Cfg_T*>(this) = Log_Cfg_T(o);
}

Log_Cfg_T& Log_Cfg_T::operator=(const Log_Cfg& o) {
  if (o.file() && *o.file()) file_ = o.file();
  if (o.title() && *o.title()) title_ = o.title();
  cfg_file_ = o.cfg_file();
  locale_ = o.locale();
  maxsize_ = o.maxsize();
  overwrite_ = o.overwrite();
  output_ = o.output();
  level_ = o.level();
  style_ = o.style();
  subjects_ = o.subjects();
  flush_ = o.flush();
  maxcount_ = o.maxcount();
  mode_ = o.mode();
  head_ = o.head();
  module_ = o.module();
  console_level_ = o.console_level();
  charset_ = o.charset();
  cfg_time_ = 0;
  return *this;
}

int Log_Cfg_T::read_settings(const char* section, const char* cfg_file, Log_Cfg_T* s) {
  if (!s) return 0;
  if (section) s->section_ = section;
  if (cfg_file) s->cfg_file_ = cfg_file;
  Log_Cfg_Heap_Reg src;
  src.open(s->cfg_file_, s->section_);
  s->cfg_time_ = file_time(s->cfg_file_);
  std::string v;
  auto has = [&](const char* key) { return src.read_ini_value(key, &v); };
  if (has("output")) s->output_ = parse_int(v);
  if (has("subjects")) s->subjects_ = parse_int(v);
  if (has("maxsize")) s->maxsize_ = static_cast<std::uint32_t>(parse_int(v));
  s->overwrite_ = has("overwrite") && parse_int(v) != 0;
  s->flush_ = has("flush") && parse_int(v) != 0;
  if (has("maxcount")) s->maxcount_ = parse_int(v);
  if (has("mode")) s->mode_ = parse_int(v);
  if (has("head")) s->head_ = parse_int(v) != 0;
  if (has("locale")) s->locale_ = v;
  if (has("charset")) {
    int c = parse_int(v);
    if (c >= 0 && c <= 2) s->charset_ = c;
  }
  bool level_present = false;
  if (has("level")) {
    level_present = true;
    int level = parse_int(v);
    if (level == 0) lookup_word(v, k_level_words, std::size(k_level_words), &level);
    s->level_ = level;
  }
  if (has("style")) {
    int style = parse_int(v);
    lookup_word(v, k_style_words, std::size(k_style_words), &style);
    s->style_ = style;
  }
  if (has("console_level")) {
    int level = parse_int(v);
    if (level == 0) lookup_word(v, k_level_words, std::size(k_level_words), &level);
    s->console_level_ = level;
  } else if (level_present) {
    s->console_level_ = s->level_;
  }
  if (has("title")) s->title_ = v;
  if (has("file")) s->file_ = v;
  src.read_ini_list("include", &s->include_);
  src.read_ini_list("exclude", &s->exclude_);
  if (s->maxsize_ < LOG_MIN_MAXSIZE) s->maxsize_ = LOG_MIN_MAXSIZE;
  return 0;
}

bool Log_Cfg_T::file_changed(Log_Cfg_T* s) {
  std::int64_t t = file_time(s->cfg_file_);
  bool changed = t != s->cfg_time_;
  s->cfg_time_ = t;
  return changed;
}

bool Log_Cfg_T::match_filters(const Log_Cfg_T* s, const char* message, const char* subject) {
  const char* msg = message ? message : "";
  auto hit = [&](const std::string& e) { return (subject && e == subject) || std::strstr(msg, e.c_str()); };
  for (const std::string& e : s->exclude_)
    if (hit(e)) return false;
  for (const std::string& e : s->include_)
    if (hit(e)) return true;
  return s->include_.empty();
}

// ---- lock ----------------------------------------------------------------------------------------

int Log_Thread_Mutex::open(const char*) {
  mutex_ = std::make_unique<vek::RecursiveMutex>();
  return 0;
}
int Log_Thread_Mutex::close() {
  mutex_.reset();
  return 0;
}
// The logger takes and gives back the lock in separate calls (its lock and unlock), which the
// analysis cannot pair.
int Log_Thread_Mutex::lock(DWORD) NO_THREAD_SAFETY_ANALYSIS {
  if (!mutex_) return -1;
  mutex_->lock();
  return 0;
}
int Log_Thread_Mutex::unlock() NO_THREAD_SAFETY_ANALYSIS {
  if (!mutex_) return -1;
  mutex_->unlock();
  return 0;
}

// ---- file output -----------------------------------------------------------------------------------

Log_IO_FILE::~Log_IO_FILE() { close(); }

int Log_IO_FILE::open(const char* path, Log_Thread_Mutex* lock, int mode, int) {
  close();
  if (!path || !*path) return ENOENT;
  static const char* const k_modes[] = {"a+", "a+b", "w", "wb"};
  const char* m = (mode >= 0 && mode <= 3) ? k_modes[mode] : "a+";
  std::string real = win::ResolvePath(path);
  FILE* f = std::fopen(real.c_str(), m);
  if (!f) return errno ? errno : EIO;
  std::fseek(f, 0, SEEK_END);
  if (mode == 0) {
    long end = std::ftell(f);
    if (end > 0) {
      std::fseek(f, end - 1, SEEK_SET);
      int last = std::fgetc(f);
      std::fseek(f, 0, SEEK_END);
      if (last != '\n') std::fputc('\n', f);
    }
  }
  stream_ = f;
  lock_ = lock;
  path_ = real;
  return 0;
}

int Log_IO_FILE::close() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  return 0;
}

int Log_IO_FILE::write(const void* bytes, std::size_t length) {
  if (!stream_) return 0;
  std::fseek(stream_, 0, SEEK_END);
  // Every module library has its own logger on the shared log file: a record leaves the stream
  // at once, in one append, so that another logger's records never land inside it.
  const bool written = std::fwrite(bytes, 1, length, stream_) == length;
  return std::fflush(stream_) == 0 && written ? 0 : -1;
}

int Log_IO_FILE::put_wstr(const std::u16string& text) {
  std::string narrow = scom::w2a_str(text);
  return write(narrow.data(), narrow.size());
}

int Log_IO_FILE::put_str(const char* text) { return text ? write(text, std::strlen(text)) : 0; }

int Log_IO_FILE::truncate() {
  if (!stream_) return -1;
  std::fflush(stream_);
  if (ftruncate(fileno(stream_), 0) != 0) return errno;
  std::rewind(stream_);
  return 0;
}

int Log_IO_FILE::flush() {
  if (stream_) std::fflush(stream_);
  return 0;
}

std::int64_t Log_IO_FILE::size() {
  if (!stream_) return 0;
  std::fflush(stream_);
  struct stat st;
  if (fstat(fileno(stream_), &st) != 0) return 0;
  return st.st_size;
}

int Log_IO_FILE::copy_to(const std::string& path) {
  if (!stream_) return 0;
  std::fflush(stream_);
  std::string target = win::ResolvePath(path);
  if (strcasecmp(target.c_str(), path_.c_str()) != 0) {
    if (!CopyFile(path_.c_str(), target.c_str(), FALSE)) {
      DWORD e = GetLastError();
      return e ? static_cast<int>(e) : -1;
    }
  }
  return truncate();
}

// ---- logger --------------------------------------------------------------------------------------

Log_Impl_T::Log_Impl_T(const char* file, const char* title) : cfg_(file, title) {}

Log_Impl_T::~Log_Impl_T() { close(); }

int Log_Impl_T::open(const Log_Cfg_T* settings, Log_IO_FILE* output, int reserved) {
  close();
  if (output && output->owner()) cfg_ = *output->owner();
  if (settings) cfg_.assign(*settings);
  if (output && output->mutex()) {
    lock_ = output->mutex();
    owns_lock_ = false;
  } else {
    lock_ = new Log_Thread_Mutex();
    owns_lock_ = true;
    std::string name = "Norv_Logger_Mutex_" + cfg_.title_;
    std::replace(name.begin(), name.end(), ' ', '_');
    int r = lock_->open(name.c_str());
    if (r != 0) std::printf("Log_Impl_T::open open lock name %s failed, error = %d.\n", name.c_str(), r);
  }
  last_check_ = static_cast<std::int64_t>(win::CurrentClock().NowMs() / 1000);
  if (cfg_.output_ & LOG_OUT_FILE) {
    lock_->lock(INFINITE);
    if (output) {
      io_ = output;
      owns_io_ = false;
    } else {
      auto* io = new Log_IO_FILE();
      io->set_mutex(lock_);
      std::string path = cfg_.file();
      std::string folder = folder_of(win::NormalizePath(path));
      if (!folder.empty()) win::CreateDirectories(folder);
      int r = io->open(path.c_str(), lock_, cfg_.mode_, reserved);
      if (r != 0) {
        delete io;
        lock_->unlock();
        return r;
      }
      io_ = io;
      owns_io_ = true;
      io_->set_owner(&cfg_);
      if (cfg_.head_) write_head(true);
    }
    lock_->unlock();
  }
  // The console is the process's standard output.
  if (cfg_.output_ & LOG_OUT_CONSOLE) console_ = true;
  return 0;
}

int Log_Impl_T::close() {
  if (lock_) lock_->lock(INFINITE);
  if (io_ && owns_io_) {
    if (cfg_.head_) write_tail(true);
    delete io_;
  }
  io_ = nullptr;
  owns_io_ = false;
  if (lock_) lock_->unlock();
  if (lock_ && owns_lock_) {
    lock_->close();
    delete lock_;
  }
  lock_ = nullptr;
  owns_lock_ = false;
  console_ = false;
  return 0;
}

int Log_Impl_T::lock(DWORD timeout) { return lock_ ? lock_->lock(timeout) : -1; }
int Log_Impl_T::unlock() { return lock_ ? lock_->unlock() : -1; }

const char* Log_Impl_T::level_name(int level) {
  static const char k_names[9][16] = {"UNK", "CRT", "ERR", "WAN", "INF", "VBS", "DBG", "PRF", "TRC"};
  unsigned v = static_cast<unsigned>(level);
  unsigned idx = 1;  // 0 and 1 both name the most urgent level
  if (v > 1) {
    unsigned bits = 0;
    while (bits < 32 && (1u << bits) < v) ++bits;  // ceil(log2 v)
    idx = bits + 1;
  }
  return idx >= 9 ? k_names[0] : k_names[idx];
}

bool Log_Impl_T::subject_enabled(int index) { return index >= 32 || (index >= 0 && (cfg_.subjects_ >> index) & 1); }

char* Log_Impl_T::format_hex(unsigned value, char* buffer, std::size_t length) {
  if (buffer && length > 8) std::snprintf(buffer, length, "%8x", value);
  return buffer;
}

char* Log_Impl_T::time_text(char* buffer, bool file_form, bool short_form) {
  time_t now = time(nullptr);
  struct tm tmv;
  localtime_r(&now, &tmv);
  if (file_form) {
    strftime(buffer, 128, "%Y-%m-%d_%H-%M-%S", &tmv);
  } else {
    char t[64];
    strftime(t, sizeof t, short_form ? "%H:%M:%S" : "%y/%m/%d-%H:%M:%S", &tmv);
    std::snprintf(buffer, 128, "%s %03d", t, static_cast<int>(GetTickCount() % 1000));
  }
  return buffer;
}

int Log_Impl_T::refresh_settings() {
  std::int64_t now = static_cast<std::int64_t>(win::CurrentClock().NowMs() / 1000);
  if (now - last_check_ < LOG_REFRESH_SECONDS) return 0;  // also when the clock went back
  if (lock_) lock_->lock(INFINITE);
  if (Log_Cfg_T::file_changed(&cfg_)) {
    Log_Cfg_T fresh;
    fresh.assign(cfg_);
    fresh.include_.clear();
    fresh.exclude_.clear();
    Log_Cfg_T::read_settings(cfg_.section_.c_str(), cfg_.cfg_file_.c_str(), &fresh);
    cfg_.output_ = fresh.output_;
    cfg_.level_ = fresh.level_;
    cfg_.flush_ = fresh.flush_;
    cfg_.style_ = fresh.style_;
    cfg_.console_level_ = fresh.level_.load();
  }
  last_check_ = now;
  if (lock_) lock_->unlock();
  return 0;
}

void Log_Impl_T::write_block(const std::string& text) {
  if (!io_) return;
  if (cfg_.charset_ == 2)
    io_->put_wstr(scom::a2w_str(text));
  else
    io_->put_str(text.c_str());
  io_->flush();
}

int Log_Impl_T::write_head(bool created) {
  if (cfg_.style_ == LOG_STY_NONE || !io_) return 0;
  std::string app = win::ProgramPath();
  std::string mod = module_path(cfg_.module_);
  if (mod == app) mod.clear();
  std::string version = scom::embedded_version(mod.empty() ? app.c_str() : mod.c_str(), "FileVersion");
  char t[128];
  time_text(t, false, false);
  const std::string rule(61, '=');
  char buf[4096];
  std::string text = rule + "\n\tNorvane log file\n";
  std::snprintf(buf, sizeof buf, "\tSubject :    %s\n", cfg_.title_.c_str());
  text += buf;
  std::snprintf(buf, sizeof buf, "\t%s-Time :    %s\n", created ? "Created" : "Continued", t);
  text += buf;
  std::snprintf(buf, sizeof buf, "\tApplication: %s %s\n", app.c_str(), app.empty() ? " " : file_time_text(app).c_str());
  text += buf;
  std::snprintf(buf, sizeof buf, "\tModule:      %s %s\n", mod.c_str(), mod.empty() ? " " : file_time_text(mod).c_str());
  text += buf;
  int pid = static_cast<int>(getpid());
  std::snprintf(buf, sizeof buf, "\tPID: %d (0x%04x) Version: %s\n", pid, pid, version.c_str());
  text += buf;
  text += rule + "\n";
  write_block(text);
  return 0;
}

int Log_Impl_T::write_tail(bool end) {
  if (cfg_.style_ == LOG_STY_NONE || !io_) return 0;
  char t[128];
  time_text(t, false, false);
  const std::string rule(61, '=');
  char buf[1024];
  std::string text = rule + "\n";
  std::snprintf(buf, sizeof buf, "\t%s %s-Time: %s\n", cfg_.title_.c_str(), end ? "End" : "Continue", t);
  text += buf;
  int pid = static_cast<int>(getpid());
  std::snprintf(buf, sizeof buf, "\tPID: %d (0x%04x)\n", pid, pid);
  text += buf;
  text += rule + "\n";
  write_block(text);
  return 0;
}

namespace {

// Paths ("%s/%s") of the entries of folder whose names match pattern, folders searched alike.
void list_rotated(const std::string& folder, const std::string& pattern, std::vector<std::string>* out, int depth) {
  for (const std::string& name : win::ListFolder(folder, pattern)) {
    std::string p = folder + "/" + name;
    if (win::IsDirectory(p)) {
      if (depth < 8) list_rotated(p, pattern, out, depth + 1);
    } else {
      out->push_back(p);
    }
  }
}

}  // namespace

int Log_Impl_T::rotate() {
  if (!io_) return 0;
  std::string file = win::NormalizePath(io_->path().empty() ? std::string(cfg_.file()) : io_->path());
  std::string target;
  if (cfg_.overwrite_) {
    target = file;
  } else {
    std::size_t dot = file.rfind('.');
    std::size_t slash = file.rfind('/');
    std::string stem = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? file : file.substr(0, dot);
    char t[128];
    time_text(t, true, false);
    target = stem + "_" + t + ".log";
    // Two rotations within one second must not overwrite the first copy.
    for (int n = 1; win::PathExists(target) && n < 1000; ++n) target = stem + "_" + t + "_" + std::to_string(n) + ".log";
  }
  if (cfg_.maxcount_ > 0) {
    std::size_t slash = file.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    std::vector<std::string> list;
    list_rotated(folder, name + "_*.log", &list, 0);
    std::sort(list.begin(), list.end());
    if (static_cast<int>(list.size()) >= cfg_.maxcount_) {
      if (list.size() > 1) list.erase(list.begin());
      win::RemoveFile(list.front());
    }
  }
  if (cfg_.head_) write_tail(false);
  int r = io_->copy_to(target);
  if (cfg_.head_) write_head(false);
  return r;
}

void Log_Impl_T::emit_line(const std::string& line, int level, bool wide_caption) {
  if ((cfg_.output_ & LOG_OUT_CONSOLE) && (level & cfg_.console_level_)) {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
  if (cfg_.output_ & LOG_OUT_DEBUGGER) std::fputs(line.c_str(), stderr);
  if (cfg_.output_ & LOG_OUT_MSGBOX)
    MessageBox(nullptr, line.c_str(), wide_caption ? "Logger" : cfg_.title_.c_str(),
               level == LOG_LVL_ERR ? MB_ICONERROR : MB_ICONINFORMATION);
}

int Log_Impl_T::log_msg_i(const char* subject, int level, int style, const char* message) {
  refresh_settings();
  int sty = style ? style : cfg_.style_.load();
  if (cfg_.output_ == 0 || !(level & cfg_.level_)) return 0;
  if (!Log_Cfg_T::match_filters(&cfg_, message, subject)) return 0;
  std::string line;
  line.reserve(256);
  char t[128], buf[64];
  if (sty != LOG_STY_NONE) {
    if (sty & LOG_STY_LONG_TIME)
      line += std::string("[") + time_text(t, false, false) + "]";
    else if (sty & LOG_STY_SHORT_TIME)
      line += std::string("[") + time_text(t, false, true) + "]";
    if (sty & LOG_STY_LEVEL) line += std::string("[") + level_name(level) + "]";
    if (sty & LOG_STY_PROCESS) {
      std::snprintf(buf, sizeof buf, "[Px%04x]", static_cast<unsigned>(getpid()));
      line += buf;
    }
    if (sty & LOG_STY_THREAD) {
      std::snprintf(buf, sizeof buf, "[Tx%04x]", static_cast<unsigned>(thread_id()));
      line += buf;
    }
    if ((sty & LOG_STY_SUBJECT) && subject) {
      std::snprintf(buf, sizeof buf, "[%-8.8s]", subject);
      line += buf;
    }
    if (!line.empty()) line += ' ';
  }
  line += message ? message : "";
  if (line.size() > LOG_LINE_MAX - 2) line.resize(LOG_LINE_MAX - 2);
  if (sty != LOG_STY_NONE && (sty & LOG_STY_NEWLINE) && (line.empty() || (line.back() != '\n' && line.back() != '\r')))
    line += '\n';
  if ((cfg_.output_ & LOG_OUT_FILE) && lock_) {
    lock_->lock(INFINITE);
    if (io_) {
      if (static_cast<std::int64_t>(cfg_.maxsize_) < io_->size() + static_cast<std::int64_t>(line.size())) rotate();
      if (cfg_.charset_ == 2)
        io_->put_wstr(scom::a2w_str(line));
      else
        io_->put_str(line.c_str());
      if (cfg_.flush_) io_->flush();
    }
    lock_->unlock();
  }
  emit_line(line, level, false);
  return 0;
}

int Log_Impl_T::log_msg_i_w(const char16_t* subject, int level, int style, const char16_t* message) {
  refresh_settings();
  int sty = style ? style : cfg_.style_.load();
  if (cfg_.output_ == 0 || !(level & cfg_.level_)) return 0;
  std::string prefix;
  char t[128], buf[64];
  if (sty != LOG_STY_NONE) {
    if (sty & LOG_STY_LONG_TIME)
      prefix += std::string("[") + time_text(t, false, false) + "]";
    else if (sty & LOG_STY_SHORT_TIME)
      prefix += std::string("[") + time_text(t, false, true) + "]";
    if (sty & LOG_STY_LEVEL) prefix += std::string("[") + level_name(level) + "]";
    if (sty & LOG_STY_PROCESS) {
      std::snprintf(buf, sizeof buf, "[Px%04x]", static_cast<unsigned>(getpid()));
      prefix += buf;
    }
    if (sty & LOG_STY_THREAD) {
      std::snprintf(buf, sizeof buf, "[Tx%04x]", static_cast<unsigned>(thread_id()));
      prefix += buf;
    }
  }
  std::u16string line = scom::a2w_str(prefix);
  if (sty != LOG_STY_NONE && (sty & LOG_STY_SUBJECT) && subject) {
    std::u16string s(subject);
    s.resize(8, u' ');
    line += u"[" + s + u"]";
  }
  line += u' ';  // the wide form always separates prefix and message
  if (message) line += message;
  if (sty != LOG_STY_NONE && (sty & LOG_STY_NEWLINE) && (line.back() != u'\n' && line.back() != u'\r')) line += u'\n';
  std::string narrow = scom::w2a_str(line);
  if ((cfg_.output_ & LOG_OUT_FILE) && lock_) {
    lock_->lock(INFINITE);
    if (io_) {
      if (static_cast<std::int64_t>(cfg_.maxsize_) < io_->size() + static_cast<std::int64_t>(narrow.size())) rotate();
      io_->put_str(narrow.c_str());
      if (cfg_.flush_) io_->flush();
    }
    lock_->unlock();
  }
  emit_line(narrow, level, true);
  return 0;
}

int Log_Impl_T::write_raw(const void* bytes, std::size_t length) {
  if (!io_) return -1;
  lock_->lock(INFINITE);
  io_->write(bytes, length);
  lock_->unlock();
  return 0;
}

int Log_Impl_T::write_separator(char c) {
  if (!io_) return 0;
  lock_->lock(INFINITE);
  write_block(std::string(80, c) + "\n");
  lock_->unlock();
  return 0;
}

void Log_Impl_T::flush_output() {
  if (!lock_) return;
  lock_->lock(INFINITE);
  if (io_) io_->flush();
  lock_->unlock();
}

// ---- the library's global logger ------------------------------------------------------------------

void log_flush(Log_Impl_T* logger) {
  if (logger) logger->flush_output();
}

void log_acquire() {
  scom::module_logger_guard guard(true);
  Log_Impl_T*& g = scom::module_logger();
  if (!g) {
    g = new Log_Impl_T("norv.log", "Running Information");
    scom::module_logger_owned() = true;
  }
  ++scom::module_logger_users();
}

int log_release() {
  scom::module_logger_guard guard(true);
  Log_Impl_T*& g = scom::module_logger();
  if (!g) return 0;
  g->flush_output();
  g->close();
  if (--scom::module_logger_users() <= 0 && scom::module_logger_owned()) {
    delete g;
    g = nullptr;
    scom::module_logger_owned() = false;
    scom::module_logger_users() = 0;
  }
  return 0;
}

int Log_Cfg_T::open_global(const Log_Cfg_T* settings) {
  if (scom::module_logger()) return 0;
  Log_Cfg_T copy;
  if (settings) copy.assign(*settings);
  if (is_relative(copy.file_)) copy.file_ = folder_of(copy.cfg_file_) + copy.file_;
  log_acquire();
  return scom::module_logger()->open(&copy, nullptr, 0);
}

int log_cfg_read_section(const Log_Cfg_T* base, const char* cfg_file, const char* section) {
  Log_Cfg_T s("norv.log", "Running Information");
  s.output_ = 1;
  if (base) s.assign(*base);
  Log_Cfg_T::read_settings(section, cfg_file, &s);
  s.module_ = reinterpret_cast<HMODULE>(static_cast<std::intptr_t>(-1));
  return Log_Cfg_T::open_global(&s);
}

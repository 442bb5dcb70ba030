#pragma once
// The engine logger. Every engine library carries its own copy: a settings object, its reader
// of ini-style settings files, a file output, a lock and the logger, which writes timestamped
// lines to a file (rotated by size, with a bounded number of kept copies), the console, the
// debugger stand-in (standard error) and message boxes, filtered by a level mask and include and
// exclude lists, and re-reads its settings file while it runs.
//
// The logger never changes the C locale: its "locale" setting is kept for the settings format
// only; conversions use the engine code page.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/win/types.h"

// Level bits.
constexpr int LOG_LVL_CRT = 0x01;
constexpr int LOG_LVL_ERR = 0x02;
constexpr int LOG_LVL_WAN = 0x04;
constexpr int LOG_LVL_INF = 0x08;
constexpr int LOG_LVL_VBS = 0x10;
constexpr int LOG_LVL_DBG = 0x20;
constexpr int LOG_LVL_PRF = 0x40;
constexpr int LOG_LVL_TRC = 0x80;
// Output bits.
constexpr int LOG_OUT_FILE = 0x1;
constexpr int LOG_OUT_CONSOLE = 0x2;
constexpr int LOG_OUT_DEBUGGER = 0x4;
constexpr int LOG_OUT_MSGBOX = 0x8;
// Style bits; 256 exactly means no prefix, no added newline, no head or tail blocks.
constexpr int LOG_STY_SHORT_TIME = 0x1;
constexpr int LOG_STY_LONG_TIME = 0x2;
constexpr int LOG_STY_LEVEL = 0x4;
constexpr int LOG_STY_THREAD = 0x8;
constexpr int LOG_STY_NEWLINE = 0x10;
constexpr int LOG_STY_SUBJECT = 0x20;
constexpr int LOG_STY_PROCESS = 0x40;
constexpr int LOG_STY_NONE = 256;

constexpr std::size_t LOG_LINE_MAX = 40960;
constexpr std::uint32_t LOG_MIN_MAXSIZE = 40960;
constexpr int LOG_REFRESH_SECONDS = 11;

// A setting that the refresh changes while other threads write lines: read and written whole.
template <class T>
class log_shared {
 public:
  log_shared(T v = T()) : v_(v) {}
  log_shared(const log_shared& o) : v_(o.load()) {}
  log_shared& operator=(const log_shared& o) {
    v_.store(o.load(), std::memory_order_relaxed);
    return *this;
  }
  log_shared& operator=(T v) {
    v_.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator T() const { return load(); }
  T load() const { return v_.load(std::memory_order_relaxed); }

 private:
  std::atomic<T> v_;
};

// Settings interface: read-only getters in slot order.
class Log_Cfg {
 public:
  virtual const char* file() const = 0;      // 0: empty when the path has 260 or more characters
  virtual const char* title() const = 0;     // 1
  virtual const char* cfg_file() const = 0;  // 2
  virtual const char* locale() const = 0;    // 3
  virtual std::uint32_t maxsize() const = 0;  // 4
  virtual bool overwrite() const = 0;        // 5
  virtual int output() const = 0;            // 6
  virtual int level() const = 0;             // 7
  virtual int style() const = 0;             // 8
  virtual int subjects() const = 0;          // 9
  virtual bool flush() const = 0;            // 10
  virtual int maxcount() const = 0;          // 11
  virtual int mode() const = 0;              // 12
  virtual bool head() const = 0;             // 13
  virtual HMODULE module() const = 0;        // 14
  virtual int console_level() const = 0;     // 15
  virtual int charset() const = 0;           // 16

 protected:
  ~Log_Cfg() = default;
};

// Settings source: a section of an ini-style settings file, read anew for every key.
class Log_Cfg_Heap_Reg {
 public:
  void open(const std::string& file, const std::string& section);
  // The value of key in the section; false when the file, the key or a value is missing.
  bool read_ini_value(const char* key, std::string* value) const;
  // Appends the value's items (split at ';' and ',', quotes respected, trimmed, empties dropped).
  bool read_ini_list(const char* key, std::vector<std::string>* list) const;

 private:
  std::string file_;
  std::string section_;
};

class Log_Cfg_T final : public Log_Cfg {
 public:
  Log_Cfg_T(const char* file = nullptr, const char* title = nullptr);

  const char* file() const override { return file_.size() >= 260 ? "" : file_.c_str(); }
  const char* title() const override { return title_.c_str(); }
  const char* cfg_file() const override { return cfg_file_.c_str(); }
  const char* locale() const override { return locale_.c_str(); }
  std::uint32_t maxsize() const override { return maxsize_; }
  bool overwrite() const override { return overwrite_; }
  int output() const override { return output_; }
  int level() const override { return level_; }
  int style() const override { return style_; }
  int subjects() const override { return subjects_; }
  bool flush() const override { return flush_; }
  int maxcount() const override { return maxcount_; }
  int mode() const override { return mode_; }
  bool head() const override { return head_; }
  HMODULE module() const override { return module_; }
  int console_level() const override { return console_level_; }
  int charset() const override { return charset_; }

  // Copies every field (lists included).
  void assign(const Log_Cfg_T& other);
  // Copies what the getters give; file and title only when non-empty; clears the settings time.
  Log_Cfg_T& operator=(const Log_Cfg& other);

  // Reads the settings file's section over these settings (a given section or file replaces the
  // stored one). Returns 0.
  static int read_settings(const char* section, const char* cfg_file, Log_Cfg_T* settings);
  // True when the settings file's modification time differs from the one last read; stores it.
  static bool file_changed(Log_Cfg_T* settings);
  // Include and exclude filters of a line.
  static bool match_filters(const Log_Cfg_T* settings, const char* message, const char* subject);
  // Opens the library's global logger with these settings unless it exists.
  static int open_global(const Log_Cfg_T* settings);

  // Direct field access for the owners of a settings object.
  std::string file_, title_;
  std::uint32_t maxsize_ = 0xA00000;
  int maxcount_ = 20;
  bool overwrite_ = false;
  log_shared<int> output_ = 1;
  log_shared<int> level_ = 7;
  log_shared<int> style_ = 255;
  int subjects_ = -1;
  log_shared<bool> flush_ = false;
  bool head_ = true;
  HMODULE module_ = nullptr;
  std::vector<std::string> include_, exclude_;
  std::string cfg_file_;
  std::string section_ = "logger";
  std::int64_t cfg_time_ = 0;
  int mode_ = 0;
  std::string locale_ = ".ACP";
  log_shared<int> console_level_ = 7;
  int charset_ = 0;
};

// The logger's lock: one recursive lock of the process; the name is only reported.
class Log_Thread_Mutex {
 public:
  int open(const char* name);
  int close();
  int lock(DWORD timeout);
  int unlock();

 private:
  std::unique_ptr<vek::RecursiveMutex> mutex_;
};

// File output on a C stream. Apart from truncate, operations on a closed output do nothing and
// return 0.
class Log_IO_FILE {
 public:
  ~Log_IO_FILE();
  // Opens in the mode's text ("a+t", "a+b", "wt", "wb"; others "a+t" without the newline repair),
  // seeks to the end and, in mode 0, ends a non-empty file with '\n'. 0 or the C error number.
  int open(const char* path, Log_Thread_Mutex* lock, int mode, int reserved);
  int close();
  int write(const void* bytes, std::size_t length);
  int put_wstr(const std::u16string& text);
  int put_str(const char* text);
  int truncate();
  int flush();
  std::int64_t size();
  // Copies the file to path (unless it is the file itself), then empties the file. 0, or the
  // error of a failed copy (the file is then left alone).
  int copy_to(const std::string& path);
  FILE* handle() { return stream_; }
  void set_mutex(Log_Thread_Mutex* m) { lock_ = m; }
  Log_Thread_Mutex* mutex() { return lock_; }
  void set_owner(const Log_Cfg* owner) { owner_ = owner; }
  const Log_Cfg* owner() { return owner_; }
  const std::string& path() const { return path_; }

 private:
  FILE* stream_ = nullptr;
  std::string path_;
  Log_Thread_Mutex* lock_ = nullptr;
  const Log_Cfg* owner_ = nullptr;
};

class Log_Impl_T {
 public:
  Log_Impl_T(const char* file = nullptr, const char* title = nullptr);
  virtual ~Log_Impl_T();

  // Takes the settings (and an output object's, which is then used without owning it), makes
  // the lock and opens the file. 0 or the C error number of a failed open.
  virtual int open(const Log_Cfg_T* settings, Log_IO_FILE* output, int reserved);
  virtual int close();
  virtual int lock(DWORD timeout);
  virtual int unlock();
  virtual int log_msg_i_w(const char16_t* subject, int level, int style, const char16_t* message);
  virtual int log_msg_i(const char* subject, int level, int style, const char* message);
  virtual int write_raw(const void* bytes, std::size_t length);
  virtual int write_separator(char c);
  virtual char* format_hex(unsigned value, char* buffer, std::size_t length);
  virtual const char* level_name(int level);
  virtual int encode(void* bytes, int length) { return length; }
  virtual bool accepts(int) { return true; }
  virtual bool subject_enabled(int index);
  virtual int write_head(bool created);
  virtual int write_tail(bool end);
  virtual int rotate();
  // "%Y-%m-%d_%H-%M-%S" (file form), else "%y/%m/%d-%H:%M:%S" (long) or "%H:%M:%S", then " %03d".
  virtual char* time_text(char* buffer, bool file_form, bool short_form);
  virtual int refresh_settings();

  // Flushes the file under the lock.
  void flush_output();
  const Log_Cfg_T& settings() const { return cfg_; }
  Log_IO_FILE* output() { return io_; }

 private:
  void write_block(const std::string& text);
  void emit_line(const std::string& line, int level, bool wide_caption);

  Log_Cfg_T cfg_;
  Log_IO_FILE* io_ = nullptr;
  bool owns_io_ = false;
  Log_Thread_Mutex* lock_ = nullptr;
  bool owns_lock_ = false;
  log_shared<std::int64_t> last_check_ = 0;  // read by every line, written by the refresh
  bool console_ = false;
};

// Builds settings (file "norv.log", title "Running Information", output 1), copies base over
// them, reads the section of the settings file, and opens the library's global logger.
int log_cfg_read_section(const Log_Cfg_T* base, const char* cfg_file, const char* section);
// The global logger: made on first use (owned) with one more user.
void log_acquire();
// Closes the global logger (on every call) and drops one user; the last user deletes it.
int log_release();
void log_flush(Log_Impl_T* logger);

// Processes over /proc, posix_spawn and signals.
#include "platform/win/process.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "platform/base/mutex.h"
#include "platform/win/errmap.h"
#include "platform/win/file.h"
#include "platform/win/file_internal.h"
#include "platform/win/handles_internal.h"
#include "platform/win/job_executor.h"
#include "platform/win/module.h"

extern char** environ;

namespace {

using namespace win::detail;

struct StatInfo {
  DWORD ppid = 0;
  char state = '?';
  unsigned long long startTime = 0;
  unsigned long long cpuTicks = 0;  // user and system time, in clock ticks
  std::string comm;
};

bool ReadSmallFile(const std::string& path, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "re");
  if (!f) return false;
  char buf[4096];
  out->clear();
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  std::fclose(f);
  return true;
}

bool ReadStat(DWORD pid, StatInfo* info) {
  std::string s;
  if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/stat", &s)) return false;
  size_t open = s.find('(');
  size_t close = s.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= s.size()) return false;
  info->comm = s.substr(open + 1, close - open - 1);
  info->state = s[close + 2];
  // Fields after the state: ppid is field 4, starttime field 22 (1-based).
  const char* p = s.c_str() + close + 3;
  char* end = nullptr;
  for (int field = 4; field <= 22; ++field) {
    unsigned long long v = std::strtoull(p, &end, 10);
    if (end == p) return false;
    if (field == 4) info->ppid = static_cast<DWORD>(v);
    if (field == 14 || field == 15) info->cpuTicks += v;
    if (field == 22) info->startTime = v;
    p = end;
  }
  return true;
}

bool ReadUid(DWORD pid, unsigned* uid) {
  std::string s;
  if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/status", &s)) return false;
  size_t at = s.find("\nUid:");
  if (at == std::string::npos) return false;
  *uid = static_cast<unsigned>(std::strtoul(s.c_str() + at + 5, nullptr, 10));
  return true;
}

std::string ReadExe(DWORD pid) {
  char buf[4096];
  ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string p(buf, static_cast<size_t>(n));
  const std::string deleted = " (deleted)";
  if (p.size() > deleted.size() && p.compare(p.size() - deleted.size(), deleted.size(), deleted) == 0) {
    p.resize(p.size() - deleted.size());
  }
  return p;
}

bool Gone(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

bool SameUser(DWORD pid) {
  unsigned uid;
  return ReadUid(pid, &uid) && uid == ::geteuid();
}

// The value of one variable of a process's environment as it was started; false when the
// environment cannot be read (another user's process, or gone).
bool ReadEnvironmentValue(DWORD pid, const std::string& name, std::string* value) {
  std::string env;
  if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/environ", &env)) return false;
  value->clear();
  const std::string key = name + "=";
  for (size_t at = 0; at < env.size();) {
    size_t end = env.find('\0', at);
    if (end == std::string::npos) end = env.size();
    if (env.compare(at, key.size(), key) == 0) {
      value->assign(env, at + key.size(), end - at - key.size());
      return true;
    }
    at = end + 1;
  }
  return true;
}

class ProcessObj : public KObject {
 public:
  ProcessObj(DWORD p, bool c, unsigned long long start) : pid(p), child(c), startTime(start) {}
  bool IsSignalled() override {
    if (child) return exited;
    StatInfo info;
    return !ReadStat(pid, &info) || info.startTime != startTime || Gone(info.state);
  }
  bool NeedsPolling() const override { return !child; }

  const DWORD pid;
  const bool child;
  const unsigned long long startTime;
  // For a child, under WaitLock():
  bool exited = false;
  DWORD exitCode = 0;
  bool terminateCodeSet = false;
  DWORD terminateCode = 0;
};

vek::Mutex g_childrenLock;
std::map<DWORD, std::shared_ptr<ProcessObj>> g_children GUARDED_BY(g_childrenLock);  // running children started here

std::shared_ptr<ProcessObj> FindChild(DWORD pid) {
  vek::MutexLock lock(g_childrenLock);
  auto it = g_children.find(pid);
  return it == g_children.end() ? nullptr : it->second;
}

// Waits for a child in the background so it never lingers as a zombie, and records its code. A
// reaper the program's end stops leaves the child to the system.
void StartReaper(const std::shared_ptr<ProcessObj>& obj) {
  win::JobExecutor::Program().Run([obj] {
    int status = 0;
    if (!win::ReapChild(static_cast<int>(obj->pid), &status)) return;
    {
      vek::MutexLock lock(g_childrenLock);
      g_children.erase(obj->pid);
    }
    {
      vek::MutexLock lock(WaitLock());
      if (WIFEXITED(status)) {
        obj->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
      } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && obj->terminateCodeSet) {
        obj->exitCode = obj->terminateCode;
      } else if (WIFSIGNALED(status)) {
        obj->exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
      }
      obj->exited = true;
    }
    NotifyWaiters();
  });
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file to run for a program name; empty when none is found.
std::string FindProgram(const std::string& program) {
  std::string norm = win::NormalizePath(program);
  std::vector<std::string> names{win::ExeNameToFile(norm)};
  if (names[0] != norm) names.push_back(norm);
  for (const auto& name : names) {
    if (name.find('/') != std::string::npos) {
      std::string p = win::ResolvePath(name);
      if (IsExecutableFile(p)) return p;
      continue;
    }
    std::string local = win::ResolvePath(win::ProgramFolder() + "/" + name);
    if (IsExecutableFile(local)) return local;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t i = 0;
    while (i <= dirs.size()) {
      size_t j = dirs.find(':', i);
      if (j == std::string::npos) j = dirs.size();
      std::string dir = dirs.substr(i, j - i);
      if (!dir.empty() && dir[0] == '/' && IsExecutableFile(dir + "/" + name)) return dir + "/" + name;
      i = j + 1;
    }
  }
  return {};
}

DWORD SpawnError(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOEXEC: return ERROR_BAD_FORMAT;
    default: return ErrnoToError(err);
  }
}

// Starts file with argv (argv[0] included); returns the child's object or null.
std::shared_ptr<ProcessObj> Spawn(const std::string& file, const std::vector<std::string>& argv,
                                  const std::string& workingFolder, char** env) {
  std::string cwd;
  if (!workingFolder.empty()) {
    cwd = win::ResolvePath(workingFolder);
    if (!win::IsDirectory(cwd)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return nullptr;
    }
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // the child inherits no handles
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int rc;
  std::shared_ptr<ProcessObj> obj;
  {
    // Registered before the reaper can run, so a fast exit is never missed.
    vek::MutexLock lock(g_childrenLock);
    rc = ::posix_spawn(&pid, file.c_str(), &actions, &attr, args.data(), env ? env : environ);
    if (rc == 0) {
      obj = std::make_shared<ProcessObj>(static_cast<DWORD>(pid), true, 0);
      g_children[obj->pid] = obj;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    SetLastError(SpawnError(rc));
    return nullptr;
  }
  StartReaper(obj);
  return obj;
}

bool NameMatches(const std::string& base, const std::string& wanted, bool exactCase) {
  auto eq = [&](const std::string& a, const std::string& b) {
    return exactCase ? a == b : win::EqualsIgnoreCase(a, b);
  };
  return eq(base, wanted) || eq(base, win::ExeNameToFile(wanted));
}

std::string BaseName(const std::string& p) {
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

HINSTANCE ShellResult(std::intptr_t v) { return reinterpret_cast<HINSTANCE>(v); }

}  // namespace

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }
HANDLE GetCurrentProcess() { return CurrentProcessPseudoHandle(); }

BOOL CreateProcess(const char* applicationName, char* commandLine, void*, void*, BOOL, DWORD, void* environment,
                   const char* currentDirectory, STARTUPINFO*, PROCESS_INFORMATION* pi) {
  std::vector<std::string> argv = win::SplitCommandLine(commandLine ? commandLine : "");
  std::string program = applicationName ? applicationName : (argv.empty() ? "" : argv[0]);
  if (program.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string file = FindProgram(program);
  if (file.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (argv.empty()) argv.push_back(file);
  // An environment block: "NAME=value\0...\0\0".
  std::vector<std::string> envStrings;
  std::vector<char*> envPtrs;
  if (environment) {
    for (const char* p = static_cast<const char*>(environment); *p; p += std::strlen(p) + 1) envStrings.emplace_back(p);
    for (auto& s : envStrings) envPtrs.push_back(s.data());
    envPtrs.push_back(nullptr);
  }
  auto obj = Spawn(file, argv, currentDirectory ? currentDirectory : "", environment ? envPtrs.data() : nullptr);
  if (!obj) return FALSE;
  if (pi) {
    pi->hProcess = AddHandle(obj);
    pi->hThread = AddHandle(obj);
    pi->dwProcessId = obj->pid;
    pi->dwThreadId = obj->pid;
  }
  return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  if (auto child = FindChild(processId)) return AddHandle(child);
  StatInfo info;
  if (processId == 0 || !ReadStat(processId, &info) || Gone(info.state)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return AddHandle(std::make_shared<ProcessObj>(processId, false, info.startTime));
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process == CurrentProcessPseudoHandle()) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto p = FindHandleAs<ProcessObj>(process);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  vek::MutexLock lock(WaitLock());
  if (!p->IsSignalled()) {
    *exitCode = STILL_ACTIVE;
  } else {
    *exitCode = p->child ? p->exitCode : 0;
  }
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  if (process == CurrentProcessPseudoHandle()) ::_exit(static_cast<int>(exitCode));
  auto p = FindHandleAs<ProcessObj>(process);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    vek::MutexLock lock(WaitLock());
    if (p->IsSignalled() || !SameUser(p->pid)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    p->terminateCodeSet = true;
    p->terminateCode = exitCode;
  }
  if (::kill(static_cast<pid_t>(p->pid), SIGKILL) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

HINSTANCE ShellExecute(HWND, const char* verb, const char* file, const char* parameters, const char* directory,
                       int) {
  constexpr std::intptr_t kOk = 42, kNotFound = 2, kRefused = 5, kNoAssoc = 31;
  if (verb && *verb && std::strcmp(verb, "open") != 0 && std::strcmp(verb, "runas") != 0) {
    return ShellResult(kNoAssoc);
  }
  if (!file || !*file) return ShellResult(kNotFound);
  std::string target = file;
  // An address: only http and https leave the suite, handed over as one argument.
  size_t colon = target.find(':');
  if (colon >= 2 && colon != std::string::npos) {
    std::string scheme = target.substr(0, colon);
    bool isScheme = true;
    for (char c : scheme) isScheme = isScheme && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
    if (isScheme) {
      if (!win::EqualsIgnoreCase(scheme, "http") && !win::EqualsIgnoreCase(scheme, "https")) {
        return ShellResult(kRefused);
      }
      std::string opener = FindProgram("xdg-open");
      if (opener.empty()) return ShellResult(kNoAssoc);
      return win::StartProcess(opener, {target}) ? ShellResult(kOk) : ShellResult(kNoAssoc);
    }
  }
  std::string program = FindProgram(target);
  if (!program.empty()) {
    std::vector<std::string> args;
    if (parameters && *parameters) {
      args = win::SplitCommandLine(std::string("x ") + parameters);
      args.erase(args.begin());
    }
    if (!win::StartProcess(program, args, directory ? directory : "")) {
      return ShellResult(GetLastError() == ERROR_ACCESS_DENIED ? kRefused : kNotFound);
    }
    return ShellResult(kOk);
  }
  std::string doc = win::ResolvePath(target);
  if (!win::PathExists(doc)) return ShellResult(kNotFound);
  if (doc[0] == '-') doc = "./" + doc;  // never read as an option of the opener
  std::string opener = FindProgram("xdg-open");
  if (opener.empty()) return ShellResult(kNoAssoc);
  return win::StartProcess(opener, {doc}) ? ShellResult(kOk) : ShellResult(kNoAssoc);
}

namespace win {

std::vector<std::string> SplitCommandLine(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = s.size();
  auto blank = [&](size_t k) { return s[k] == ' ' || s[k] == '\t'; };
  while (i < n && blank(i)) ++i;
  if (i >= n) return out;
  // The program name: quotes group, backslashes are plain characters.
  std::string first;
  if (s[i] == '"') {
    size_t close = s.find('"', i + 1);
    first = s.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    i = close == std::string::npos ? n : close + 1;
  } else {
    while (i < n && !blank(i)) first.push_back(s[i++]);
  }
  out.push_back(first);
  for (;;) {
    while (i < n && blank(i)) ++i;
    if (i >= n) break;
    std::string cur;
    bool quoted = false;
    while (i < n && (quoted || !blank(i))) {
      if (s[i] == '\\') {
        size_t k = 0;
        while (i < n && s[i] == '\\') {
          ++k;
          ++i;
        }
        if (i < n && s[i] == '"') {
          cur.append(k / 2, '\\');
          if (k % 2 == 1) {
            cur.push_back('"');
            ++i;
          }
        } else {
          cur.append(k, '\\');
        }
      } else if (s[i] == '"') {
        if (quoted && i + 1 < n && s[i + 1] == '"') {
          cur.push_back('"');
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        cur.push_back(s[i++]);
      }
    }
    out.push_back(cur);
  }
  return out;
}

DWORD StartProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingFolder) {
  std::string file = FindProgram(program);
  if (file.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::vector<std::string> argv{file};
  argv.insert(argv.end(), args.begin(), args.end());
  auto obj = Spawn(file, argv, workingFolder, nullptr);
  return obj ? obj->pid : 0;
}

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    unsigned long pid = std::strtoul(e->d_name, &end, 10);
    if (pid == 0 || *end != 0) continue;
    StatInfo info;
    ProcessEntry entry;
    entry.pid = static_cast<DWORD>(pid);
    if (!ReadStat(entry.pid, &info) || Gone(info.state) || !ReadUid(entry.pid, &entry.uid)) continue;
    entry.parentPid = info.ppid;
    entry.exePath = ReadExe(entry.pid);
    entry.exeName = FileNameToExe(entry.exePath.empty() ? info.comm : BaseName(entry.exePath));
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  return out;
}

std::vector<DWORD> FindProcessesByName(const std::string& name, bool exactCase, bool sameUserOnly) {
  std::vector<DWORD> out;
  std::string wanted = BaseName(NormalizePath(name));
  for (const auto& p : ListProcesses()) {
    if (sameUserOnly && (p.uid != ::geteuid() || !InThisSession(p.pid))) continue;
    std::string base = p.exePath.empty() ? ExeNameToFile(p.exeName) : BaseName(p.exePath);
    if (NameMatches(base, wanted, exactCase)) out.push_back(p.pid);
  }
  return out;
}

bool InThisSession(DWORD pid) {
  const char* own = std::getenv("XDG_RUNTIME_DIR");
  if (own == nullptr || *own == 0) return true;
  if (pid == GetCurrentProcessId()) return true;
  std::string theirs;
  return ReadEnvironmentValue(pid, "XDG_RUNTIME_DIR", &theirs) && theirs == own;
}

bool IsProcessAlive(DWORD pid) {
  StatInfo info;
  return pid != 0 && ReadStat(pid, &info) && !Gone(info.state);
}

bool ProcessProcessorMs(DWORD pid, std::uint64_t* ms) {
  StatInfo info;
  if (pid == 0 || !ms || !ReadStat(pid, &info) || Gone(info.state)) return false;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  *ms = info.cpuTicks * 1000ull / static_cast<unsigned long long>(ticks > 0 ? ticks : 100);
  return true;
}

bool IsProcessStopped(DWORD pid) {
  StatInfo info;
  return pid != 0 && ReadStat(pid, &info) && info.state == 'T';
}

bool KillProcess(DWORD pid, bool tree) {
  if (pid == 0 || !IsProcessAlive(pid) || !SameUser(pid)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::vector<DWORD> victims{pid};
  if (tree) {
    std::vector<ProcessEntry> all = ListProcesses();
    std::set<DWORD> seen{pid};
    std::deque<DWORD> queue{pid};
    while (!queue.empty()) {
      DWORD parent = queue.front();
      queue.pop_front();
      for (const auto& p : all) {
        if (p.parentPid == parent && p.uid == ::geteuid() && seen.insert(p.pid).second) {
          victims.push_back(p.pid);
          queue.push_back(p.pid);
        }
      }
    }
  }
  bool ok = ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
  if (!ok) SetLastErrorFromErrno();
  for (size_t i = 1; i < victims.size(); ++i) ::kill(static_cast<pid_t>(victims[i]), SIGKILL);
  return ok;
}

int KillProcessesByName(const std::string& name) {
  int n = 0;
  for (DWORD pid : FindProcessesByName(name, false, true)) {
    if (pid != GetCurrentProcessId() && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0) ++n;
  }
  return n;
}

bool WaitForProcessExit(DWORD pid, DWORD timeoutMs) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return true;  // already gone
  DWORD r = WaitForSingleObject(h, timeoutMs);
  CloseHandle(h);
  return r == WAIT_OBJECT_0;
}

DWORD MainThreadId() { return GetCurrentProcessId(); }

// The child's end is seen through a process descriptor the moment it comes; a stop of the job
// is seen within a poll's time. Without process descriptors (an old kernel) the child is asked
// after every pause.
bool ReapChild(int pid, int* status) {
  constexpr int kPollMs = 100;
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  for (;;) {
    const pid_t got = ::waitpid(static_cast<pid_t>(pid), status, WNOHANG);
    if (got == static_cast<pid_t>(pid) || (got < 0 && errno != EINTR)) break;
    if (got < 0) continue;
    if (JobStopRequested()) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, kPollMs);
    } else {
      ::usleep(kPollMs * 1000 / 5);
    }
  }
  if (fd >= 0) ::close(fd);
  return true;
}

bool ReapChildLater(int pid) {
  return JobExecutor::Program().Run([pid] {
    int status = 0;
    ReapChild(pid, &status);
  });
}

}  // namespace win

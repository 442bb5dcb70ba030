#pragma once
// Test helper: the processes this test program started, directly or through its own children,
// found by walking the parent ids up to this process. Tests end those, each by its id, and leave
// every other process alone, even one that runs a program from the same folder.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win/process.h"

namespace testutil {

namespace detail {
// Whether the parent chain of a process (parent ids by process) reaches this process.
inline bool Descends(DWORD parent, const std::map<DWORD, DWORD>& parentOf, DWORD self) {
  DWORD at = parent;
  for (int depth = 0; depth < 32 && at > 1; ++depth) {
    if (at == self) return true;
    auto next = parentOf.find(at);
    if (next == parentOf.end()) return false;
    at = next->second;
  }
  return false;
}

inline std::map<DWORD, DWORD> ParentIds(const std::vector<win::ProcessEntry>& all) {
  std::map<DWORD, DWORD> parentOf;
  for (const win::ProcessEntry& p : all) parentOf[p.pid] = p.parentPid;
  return parentOf;
}
}  // namespace detail

// Ids of the running processes below this one whose program path matches.
inline std::vector<DWORD> OwnProcesses(const std::function<bool(const std::string& exePath)>& match) {
  const std::vector<win::ProcessEntry> all = win::ListProcesses();
  const std::map<DWORD, DWORD> parentOf = detail::ParentIds(all);
  const DWORD self = static_cast<DWORD>(::getpid());
  std::vector<DWORD> own;
  for (const win::ProcessEntry& p : all) {
    if (p.pid != self && match(p.exePath) && detail::Descends(p.parentPid, parentOf, self)) own.push_back(p.pid);
  }
  return own;
}

// Whether the running process was started by this one, directly or through its own children.
inline bool IsOwnProcess(DWORD pid) {
  const std::vector<win::ProcessEntry> all = win::ListProcesses();
  const std::map<DWORD, DWORD> parentOf = detail::ParentIds(all);
  auto entry = parentOf.find(pid);
  return entry != parentOf.end() && detail::Descends(entry->second, parentOf, static_cast<DWORD>(::getpid()));
}

// Ends (SIGKILL) each process below this one whose program matches; how many were signalled.
inline int EndOwnProcesses(const std::function<bool(const std::string& exePath)>& match) {
  int ended = 0;
  for (DWORD pid : OwnProcesses(match)) {
    if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0) ++ended;
  }
  return ended;
}

// Ends each process below this one whose program lies in the folder (or below it).
inline int EndOwnProcessesIn(const std::string& folder) {
  const std::string prefix = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
  return EndOwnProcesses([&prefix](const std::string& exePath) { return exePath.rfind(prefix, 0) == 0; });
}

}  // namespace testutil

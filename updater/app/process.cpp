#include "updater/app/process.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/win/process.h"
#include "updater/infra/logging.h"

namespace vekupdate {

int KillProcessByPid(DWORD pid) {
  if (pid == 0) return 1;
  if (!win::KillProcess(pid, true)) {
    ULOG_ERROR << "[杀进程失败] " << ::GetLastError() << " pid " << pid;
    return 0;
  }
  return 1;
}

int KillProcessByName(const std::string& imageName) {
  win::KillProcessesByName(imageName);
  return 1;
}

DWORD FindProcessByName(const std::string& imageName) {
  // Another user's process of that name counts (it cannot be ended and keeps its files); this
  // user's processes of another desktop session do not, as they are not ended by name either.
  const std::vector<DWORD> pids = win::FindProcessesByName(imageName, true);
  if (pids.empty()) return 0;
  for (const win::ProcessEntry& entry : win::ListProcesses()) {
    if (entry.pid == ::GetCurrentProcessId() || std::find(pids.begin(), pids.end(), entry.pid) == pids.end()) continue;
    if (entry.uid == static_cast<unsigned>(::geteuid()) && !win::InThisSession(entry.pid)) continue;
    return entry.pid;
  }
  return 0;
}

std::string ProcessImageName(DWORD pid) {
  for (const win::ProcessEntry& entry : win::ListProcesses()) {
    if (entry.pid == pid) return entry.exeName;
  }
  return {};
}

}  // namespace vekupdate

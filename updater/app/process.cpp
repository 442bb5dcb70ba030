#include "updater/app/process.h"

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
  for (DWORD pid : win::FindProcessesByName(imageName, true, true)) {
    if (pid != ::GetCurrentProcessId()) return pid;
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

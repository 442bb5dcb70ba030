#include "client/mainframe/update_launch.h"

#include <cstring>
#include <thread>

#include "client/core/app_paths.h"
#include "client/core/client_config.h"
#include "client/core/log.h"
#include "client/core/service_hosts.h"
#include "client/server/srv_interface.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/module.h"
#include "platform/win/process.h"
#include "platform/win/process_window.h"
#include "platform/win/shm.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"
#include "updater/statetext/update_state_text.h"

std::function<void(DWORD ms)> updater::sleep = [](DWORD ms) { ::Sleep(ms); };

SharedUpdateState::SharedUpdateState() : SharedUpdateState(true) {}

SharedUpdateState::SharedUpdateState(bool read) {
  if (!read) return;
  HANDLE mapping = ::OpenFileMapping(FILE_MAP_READ, FALSE, kBlockName);
  if (mapping == nullptr) return;
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, kBlockSize);
  if (view != nullptr) {
    const char* bytes = static_cast<const char*>(view);
    text_.assign(bytes, ::strnlen(bytes, kBlockSize));
    ::UnmapViewOfFile(view);
  }
  ::CloseHandle(mapping);
  Parse();
}

SharedUpdateState SharedUpdateState::FromText(const std::string& text) {
  SharedUpdateState state(false);
  state.text_ = text.substr(0, std::min<std::size_t>(::strnlen(text.c_str(), text.size()), kBlockSize));
  state.Parse();
  return state;
}

void SharedUpdateState::Parse() {
  const vekupdate::UpdateStateFields fields = vekupdate::ParseUpdateStateText(text_);
  curUpdateId = fields.curUpdateId;
  newUpdateId = fields.newUpdateId;
  updateWnd = fields.updateWnd;
  updatePid = fields.updatePid;
  forceUpdate = fields.forceUpdate;
  skipNormalUpdate = fields.skipNormalUpdate;
}

namespace updater {

namespace {

CString ProgramFolder() {
  CString folder = AppPaths::GetAppDirectory();
  if (!folder.IsEmpty() && folder.Right(1) != "\\" && folder.Right(1) != "/") folder += "\\";
  return folder;
}

}  // namespace

std::vector<std::string> CommandLine(int detectionTimeoutMs, bool testVersion, const CString& dataFolder) {
  char self[1024] = {};
  ::GetModuleFileName(nullptr, self, sizeof(self));
  std::string name = self;
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::vector<std::string> args = {"--AppName=" + name, "--AppDirectory=" + ProgramFolder().str(),
                                   "--DetectionTimeout=" + std::to_string(detectionTimeoutMs)};
  if (testVersion) {
    CString fallback;
    fallback.Format("https://%s", kServiceTestApiHost);
    args.push_back("--RequestURL=" +
                   ClientConfig::ReadConfigIni(dataFolder, "Update", "TestRequestURL", fallback).str());
  } else if (const CString service = CSrvInterface::GetServerName(nullptr); service != kDefaultServerName) {
    // An installation that names a service of its own (its address file) asks that service for
    // updates, not the shipped one (the updater knows no other).
    args.push_back("--RequestURL=" + service.str());
  }
  return args;
}

CString UpdaterCopyPath() { return ProgramFolder() + "Temp\\VekUpdate.exe"; }

DWORD StartUpdater(int detectionTimeoutMs, bool testVersion, const CString& dataFolder) {
  // "VekUpdate.exe" is the staged program file "VekUpdate".
  const std::string copy = win::ExeNameToFile(UpdaterCopyPath().str());
  win::CreateDirectories((ProgramFolder() + "Temp").str());
  ::DeleteFile(copy.c_str());
  if (!::CopyFile(win::ExeNameToFile((ProgramFolder() + "VekUpdate.exe").str()).c_str(), copy.c_str(), FALSE)) {
    VEK_LOG(LOG_WARNING, "updater not copied to %s: error %u", copy.c_str(), static_cast<unsigned>(::GetLastError()));
    return 0;
  }
  const DWORD pid =
      win::StartProcess(copy, CommandLine(detectionTimeoutMs, testVersion, dataFolder), ProgramFolder().str());
  if (pid == 0) VEK_LOG(LOG_WARNING, "updater not started: %s", copy.c_str());
  return pid;
}

HWND FindUpdaterWindow(const SharedUpdateState& state) {
  if (state.updateWnd == 0 || state.updatePid <= 0 || state.updatePid > 0xFFFFFFFFLL) return nullptr;
  const DWORD pid = static_cast<DWORD>(state.updatePid);
  if (pid == ::GetCurrentProcessId()) return nullptr;
  return win::FindProcessWindow(pid);
}

namespace {
// How many 100 ms rounds the start-up gives the updater's window to appear.
constexpr int kShowRounds = 20;
}  // namespace

int RunUpdaterAtStartup(int detectionTimeoutMs, bool testVersion, const CString& dataFolder,
                        const std::function<void(HWND owner)>& prompt) {
  if (!SharedUpdateState().Exists()) {
    const DWORD pid = StartUpdater(detectionTimeoutMs, testVersion, dataFolder);
    if (pid != 0) win::WaitForProcessExit(pid, static_cast<DWORD>(detectionTimeoutMs));
  }
  const SharedUpdateState state;
  if (!state.Exists()) return 0;
  if (state.skipNormalUpdate == 1 && state.forceUpdate == 0) return 0;
  ShowUpdaterWindow(nullptr, prompt);
  // The updater's window belongs to another process, which shows it when it handles the request:
  // it gets a bounded moment to appear before the wait for its end begins.
  for (int round = 0; round < kShowRounds; ++round) {
    HWND window = FindUpdaterWindow(SharedUpdateState());
    if (window == nullptr || ::IsWindowVisible(window)) break;
    sleep(100);
  }
  for (;;) {
    HWND window = FindUpdaterWindow(SharedUpdateState());
    if (window == nullptr || !::IsWindowVisible(window)) break;
    sleep(100);
  }
  return 1;
}

void ShowUpdaterWindow(HWND owner, const std::function<void(HWND owner)>& prompt) {
  const SharedUpdateState state;
  HWND window = FindUpdaterWindow(state);
  if (window != nullptr) {
    // Another process's window: a hidden one is shown (the restore command reaches its process),
    // then it is raised; it keeps its own owner.
    (void)owner;
    if (!::IsWindowVisible(window)) ::PostMessage(window, WM_SYSCOMMAND, win::SC_RESTORE, 0);
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    return;
  }
  if (prompt) prompt(owner);
}

int WaitForUpdater(DWORD timeoutMs) {
  const SharedUpdateState state;
  if (!state.Exists()) return 0;
  if (state.updatePid > 0 && state.updatePid <= 0xFFFFFFFFLL) {
    win::WaitForProcessExit(static_cast<DWORD>(state.updatePid), timeoutMs);
  } else {
    sleep(timeoutMs);
  }
  return 1;
}

long long GetNewUpdateId() { return SharedUpdateState().newUpdateId; }

}  // namespace updater

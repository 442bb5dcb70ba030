#include "updater/app/options.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "platform/win/process.h"
#include "platform/win/sync.h"
#include "updater/app/process.h"
#include "updater/db/local_db.h"
#include "updater/infra/logging.h"
#include "updater/infra/work_dirs.h"
#include "updater/query/update_request.h"

namespace vekupdate {

namespace {

vek::Mutex g_optionsLock;
std::unique_ptr<UpdaterOptions> g_options GUARDED_BY(g_optionsLock);
std::atomic<int> g_exitCode{0};
vek::Mutex g_rebootLock;
std::vector<std::string> g_rebootCommand GUARDED_BY(g_rebootLock) = {"systemctl", "reboot"};

long Number(const std::map<std::string, std::string>& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end()) return 0;
  char* end = nullptr;
  const long value = std::strtol(it->second.c_str(), &end, 10);
  return end == it->second.c_str() ? 0 : value;
}

std::string Text(const std::map<std::string, std::string>& map, const char* key, std::size_t limit) {
  const auto it = map.find(key);
  if (it == map.end()) return {};
  if (it->second.size() > limit) {
    ULOG_ERROR << "[参数过长] --" << key << " (" << it->second.size() << " characters) refused: the default is used";
    return {};
  }
  return it->second;
}

}  // namespace

std::map<std::string, std::string> ParseCommandLine(const std::string& commandLine) {
  std::map<std::string, std::string> map;
  std::string key, value;
  const std::size_t n = commandLine.size();
  for (std::size_t i = 0; i <= n; ++i) {
    const char c = i < n ? commandLine[i] : '\0';
    if (c == '-' && i + 1 < n && commandLine[i + 1] == '-') {
      key.clear();
      value.clear();
      ++i;
    } else if (c == '=') {
      key.swap(value);
      value.clear();
    } else if (c == '\0' || (c == ' ' && i + 1 < n && commandLine[i + 1] == '-')) {
      map[key] = value;
    } else {
      value += c;
    }
  }
  return map;
}

std::string JoinArguments(int argc, char** argv) {
  std::string line = argc > 0 ? argv[0] : "";
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  return line;
}

UpdaterOptions::UpdaterOptions(const std::map<std::string, std::string>& map)
    : autoRun_(static_cast<int>(Number(map, "AutoRun"))),
      disallowLaunch_(static_cast<int>(Number(map, "DisAllowLaunch"))),
      appName_(Text(map, "AppName", kMaxAppName)),
      appDirectory_(Text(map, "AppDirectory", kMaxPath)),
      requestUrl_(Text(map, "RequestURL", kMaxPath)),
      networkTimeout_(Number(map, "NetworkTimeout")),
      detectionTimeout_(Number(map, "DetectionTimeout")),
      updateId_(Number(map, "UpdateID")) {}

UpdaterOptions& UpdaterOptions::Read(const std::string& commandLine) {
  std::unique_ptr<UpdaterOptions> options(new UpdaterOptions(ParseCommandLine(commandLine)));
  vek::MutexLock lock(g_optionsLock);
  g_options = std::move(options);
  return *g_options;
}

UpdaterOptions& UpdaterOptions::Instance() {
  vek::MutexLock lock(g_optionsLock);
  if (!g_options) throw std::logic_error("the instance is not init, please initialize the instance first");
  return *g_options;
}

void UpdaterOptions::Destroy() {
  vek::MutexLock lock(g_optionsLock);
  g_options.reset();
}

std::string UpdaterOptions::AppName() {
  vek::MutexLock lock(lock_);
  if (appName_.empty()) appName_ = "Vek.exe";
  return appName_;
}

std::string UpdaterOptions::AppDirectory() {
  vek::MutexLock lock(lock_);
  if (appDirectory_.empty()) appDirectory_ = ModuleDirectory();
  return appDirectory_;
}

std::string UpdaterOptions::ClientPath() {
  const std::string folder = AppDirectory();
  const std::string name = AppName();
  vek::MutexLock lock(lock_);
  if (clientPath_.empty()) {
    const bool ended = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    clientPath_ = ended ? folder.substr(0, folder.size() - 1) + "\\" + name : folder + "\\" + name;
  }
  return clientPath_;
}

std::string UpdaterOptions::RequestUrl() {
  vek::MutexLock lock(lock_);
  if (requestUrl_.empty()) requestUrl_ = GetUpdateQuerySettings().requestUrl;
  return requestUrl_;
}

int UpdaterOptions::NetworkTimeout() {
  vek::MutexLock lock(lock_);
  return networkTimeout_ != 0 ? static_cast<int>(networkTimeout_) : 60000;
}

int UpdaterOptions::DetectionTimeout() {
  vek::MutexLock lock(lock_);
  return detectionTimeout_ != 0 ? static_cast<int>(detectionTimeout_) : 1500;
}

int UpdaterOptions::UpdateId() {
  {
    vek::MutexLock lock(lock_);
    if (updateId_ != 0) return static_cast<int>(updateId_);
  }
  const int read = ReadUpdateVersion();
  vek::MutexLock lock(lock_);
  if (updateId_ == 0) updateId_ = read;
  return static_cast<int>(updateId_);
}

std::string UpdaterOptions::BuildRelaunchArguments(int autoRun, std::string appName, std::string appDirectory,
                                                   std::string requestUrl, int networkTimeout, int detectionTimeout,
                                                   int updateId) {
  if (appName.empty()) appName = AppName();
  if (appDirectory.empty()) appDirectory = AppDirectory();
  if (requestUrl.empty()) requestUrl = RequestUrl();
  if (networkTimeout == 0) networkTimeout = NetworkTimeout();
  if (detectionTimeout == 0) detectionTimeout = DetectionTimeout();
  if (updateId == 0) updateId = UpdateId();
  return "--AutoRun=" + std::to_string(autoRun) + " --AppName=" + appName + " --AppDirectory=" + appDirectory +
         " --RequestURL=" + requestUrl + " --NetworkTimeout=" + std::to_string(networkTimeout) +
         " --DetectionTimeout=" + std::to_string(detectionTimeout) + " --UpdateID=" + std::to_string(updateId);
}

void SetExitCode(int code) { g_exitCode.store(code); }
int GetExitCode() { return g_exitCode.load(); }

int RestartClient() {
  UpdaterOptions& options = UpdaterOptions::Instance();
  if (FindProcessByName(options.AppName()) != 0) return 0;
  const std::string path = options.ClientPath();
  if (win::StartProcess(path, {}) == 0) ULOG_ERROR << "[重启客户端失败] " << ::GetLastError() << " " << path;
  return 0;
}

void SetRebootCommand(std::vector<std::string> argv) {
  vek::MutexLock lock(g_rebootLock);
  g_rebootCommand = std::move(argv);
}

int RebootComputer() {
  std::vector<std::string> command;
  {
    vek::MutexLock lock(g_rebootLock);
    command = g_rebootCommand;
  }
  if (command.empty()) return 0;
  const DWORD pid = win::StartProcess(command[0], std::vector<std::string>(command.begin() + 1, command.end()));
  if (pid == 0) {
    ULOG_ERROR << "[重启计算机失败(ExitWindowsEx)] " << ::GetLastError();
    return 0;
  }
  HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  DWORD exitCode = 1;
  if (process != nullptr) {
    ::WaitForSingleObject(process, 60000);
    ::GetExitCodeProcess(process, &exitCode);
    ::CloseHandle(process);
  }
  if (exitCode != 0) {
    ULOG_ERROR << "[重启计算机失败(ExitWindowsEx)] " << exitCode;
    return 0;
  }
  return 1;
}

void HandleExitCode(int code) {
  if (code >= 1 && code <= 7) {
    if (UpdaterOptions::Instance().IsLaunchAllowed()) RestartClient();
  } else if (code == 8) {
    KillProcessByName(UpdaterOptions::Instance().AppName());
  } else if (code == 9) {
    if (RebootComputer() == 0) ULOG_ERROR << "[重启计算机失败] " << ::GetLastError();
  }
}

}  // namespace vekupdate

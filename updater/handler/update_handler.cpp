#include "updater/handler/update_handler.h"

#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/http/http_client.h"
#include "platform/crypt/signature.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "updater/app/process.h"
#include "updater/db/local_db.h"
#include "updater/infra/digests.h"
#include "updater/infra/logging.h"
#include "updater/infra/ui_task_window.h"
#include "updater/infra/work_dirs.h"
#include "updater/query/update_request.h"
#include "updater/recover/install_journal.h"

namespace fs = std::filesystem;

namespace vekupdate {

std::function<void(const char* step, long long value)> UpdateHandler::stepHook;
std::vector<std::string> UpdateHandler::defaultCompanions = {"EvalHost.exe", "TLM.exe"};

namespace {

void Step(const char* step, long long value) {
  const auto hook = UpdateHandler::stepHook;
  if (hook) hook(step, value);
}

bool IsLowerHexDigest(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool ReadAll(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  *bytes = s.str();
  return true;
}

// A new file of a private folder, written and flushed; the folder admits nobody else.
bool WritePrivate(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

constexpr const char* kRunOnceKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char* kRunOnceValue = "VEK_UPDATE";
vek::Mutex g_autostartLock;
std::string g_autostartFolder GUARDED_BY(g_autostartLock);

// One argument of a desktop entry's Exec line: quoted, with its reserved characters escaped.
std::string ExecQuoted(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The re-launch arguments as separate options: each ends at a blank followed by "-".
std::vector<std::string> SplitOptions(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == '-') {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current += text[i];
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

}  // namespace

std::string PackageStem(const std::string& link) {
  const std::size_t slash = link.find_last_of('/');
  const std::string segment = slash == std::string::npos ? link : link.substr(slash + 1);
  const std::size_t dot = segment.find_last_of('.');
  const std::string stem = dot == std::string::npos ? segment : segment.substr(0, dot);
  return IsLowerHexDigest(stem) ? stem : std::string();
}

std::string PackagePath(const std::string& link) {
  const std::string stem = PackageStem(link);
  if (stem.empty()) return {};
  return JoinPath(PacketDir(), stem + ".exe");
}

bool NeedsDownload(const std::string& link) {
  const std::string path = PackagePath(link);
  if (path.empty()) return true;
  return !VerifyFileMd5(PackageStem(link), path);
}

void ListFilesRecursive(const std::string& folder, const std::string& prefix, std::vector<std::string>* list) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const fs::directory_entry& e : entries) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink(ec)) continue;
    if (e.is_directory(ec)) {
      if (name.empty() || name[0] == '.') continue;
      ListFilesRecursive(e.path().string(), prefix + "/" + name, list);
    } else if (e.is_regular_file(ec)) {
      list->push_back(prefix + "/" + name);
    }
  }
}

std::string UpdaterInstalledStore(const std::string& programFolder) {
  std::string folder = win::NormalizePath(programFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
  if (strcasecmp(last.c_str(), "Temp") == 0 && slash != std::string::npos && slash != 0)
    folder = folder.substr(0, slash);
  return win::InstalledStoreFolderOf(folder);
}

std::string UpdaterPublicKey() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(win::HKEY_INSTALLED_MACHINE, "SOFTWARE\\VEKKey", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return "";
  char data[520] = {};
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, "UpdaterPublicKey", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return "";
  std::string value(data);
  const std::size_t begin = value.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  return value.substr(begin, value.find_last_not_of(" \t\r\n") - begin + 1);
}

UpdateHandler::UpdateHandler() { worker_.Start(); }

UpdateHandler::~UpdateHandler() {
  worker_.Stop();
  query_.reset();
  alive_.reset();
}

void UpdateHandler::PostUi(std::function<void()> task) {
  UiTaskWindow::Instance().Post(std::weak_ptr<void>(alive_), std::move(task));
}

void UpdateHandler::CheckUpdate(std::function<void(bool available)> callback) {
  const int installed = ReadUpdateVersion();
  if (installed <= 0) {
    callback(false);
    return;
  }
  query_ = BuildUpdateRequest(installed);
  std::weak_ptr<int> alive = alive_;
  std::weak_ptr<UpdateInfoHandler> query = query_;
  query_->SetCallback([alive, query, installed, callback] {
    if (alive.expired()) return;
    auto q = query.lock();
    const bool available = q && q->ErrorCode() == 0 && q->LatestUpdateId() > installed;
    UiTaskWindow::Instance().Post(std::weak_ptr<void>(alive), [callback, available] { callback(available); });
  });
}

void UpdateHandler::StartDownload(Progress progress, Done done, Failed failed) {
  worker_.PostTask([this, progress, done, failed] { RunDownloadTask(progress, done, failed); });
}

void UpdateHandler::RunDownloadTask(const Progress& progress, const Done& done, const Failed& failed) {
  std::weak_ptr<int> alive = alive_;
  auto post = [this](std::function<void()> task) { PostUi(std::move(task)); };
  const UpdateInfoHandler::Entries entries = Updates();
  const int n = static_cast<int>(entries.size());
  HttpClient client;
  client.SetTimeout(86400);
  post([progress] { progress(0); });
  int code = 0;
  for (int i = 0; i < n && !alive.expired(); ++i) {
    const std::string& link = entries[i]->link;
    if (!NeedsDownload(link)) {
      post([progress, i, n] { progress(100 * (i + 1) / n); });
      continue;
    }
    const std::string path = PackagePath(link);
    if (path.empty()) {
      // A link not named by a digest is never fetched: its name could leave the packet folder.
      ULOG_ERROR << "[下载失败] the package is not named by its digest: " << link;
      code = -1;
      break;
    }
    client.DownloadFile(link, path, false, [post, progress, i, n](double x) {
      Step("download", i);
      const int percent = static_cast<int>((100.0 * i + x) / n);
      post([progress, percent] { progress(percent); });
    });
    if (client.LastError() != 0) {
      code = client.LastError();
      break;
    }
    if (NeedsDownload(link)) {
      ULOG_ERROR << "[下载失败] the package's digest does not match its name: " << link;
      code = -1;
      break;
    }
  }
  if (alive.expired()) return;
  if (code != 0) {
    post([failed, code] { failed(code); });
  } else {
    post([done] { done(); });
  }
}

void UpdateHandler::StartInstall(Progress progress, Done done, Failed failed, FailedText failedText) {
  worker_.PostTask(
      [this, progress, done, failed, failedText] { RunInstallTask(progress, done, failed, failedText); });
}

int UpdateHandler::KillClientProcesses() {
  std::vector<std::string> names = {appName_};
  names.insert(names.end(), companions_.begin(), companions_.end());
  for (const std::string& name : names) KillProcessByName(name);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    bool running = false;
    for (const std::string& name : names) running = running || FindProcessByName(name) != 0;
    if (!running) return 0;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (const std::string& name : names) {
    if (FindProcessByName(name) != 0) ULOG_ERROR << "[杀进程失败] still running: " << name;
  }
  return -3;
}

bool UpdateHandler::RunInstaller(const std::string& packagePath, int updateId) {
  const std::string key = UpdaterPublicKey();
  if (key.empty()) {
    ULOG_ERROR << "[安装失败] no UpdaterPublicKey: no package is run";
    return false;
  }
  std::string bytes;
  std::string error;
  std::uint32_t stated = 0;
  if (!ReadAll(packagePath, &bytes) || !secret::VerifyTrailerBytes(bytes, key, nullptr, &error, &stated)) {
    ULOG_ERROR << "[安装失败] package refused: " << packagePath << " " << error;
    return false;
  }
  // The version a package installs is the one its signed part states: a reply may not pass it
  // off as another (a higher one would be stored and offer nothing newer again).
  if (updateId <= 0 || stated != static_cast<std::uint32_t>(updateId)) {
    ULOG_ERROR << "[安装失败] package refused: " << packagePath << " states update " << stated << ", offered as "
               << updateId;
    return false;
  }
  // The checked bytes are what runs: copied into a folder only this user can write, checked
  // again there and cut to their payload.
  std::string folder = JoinPath(UpdateDir(), "run-XXXXXX");
  if (::mkdtemp(folder.data()) == nullptr) {
    ULOG_ERROR << "[安装失败] no private folder under " << UpdateDir();
    return false;
  }
  const std::string program = JoinPath(folder, "installer");
  std::uint64_t payload = 0;
  std::uint32_t statedAgain = 0;
  bool ok = WritePrivate(program, bytes) &&
            secret::VerifyTrailerSignature(program, key, &payload, &error, &statedAgain) && statedAgain == stated &&
            ::truncate(program.c_str(), static_cast<off_t>(payload)) == 0 && ::chmod(program.c_str(), 0700) == 0;
  if (!ok) ULOG_ERROR << "[安装失败] the private copy of " << packagePath << " did not check: " << error;
  if (ok) {
    const std::string staging = StagingDir();
    const DWORD pid = win::StartProcess(program, {"/Dir=" + staging + "/", "/Slient=1", "/S"}, staging);
    if (pid == 0) {
      ULOG_ERROR << "[安装失败] the installer did not start: " << packagePath;
      ok = false;
    } else {
      HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
      Step("installer", pid);
      DWORD exitCode = 1;
      if (process != nullptr) {
        ::WaitForSingleObject(process, INFINITE);
        ::GetExitCodeProcess(process, &exitCode);
        ::CloseHandle(process);
      } else {
        win::WaitForProcessExit(pid, INFINITE);
      }
      ULOG_INFO << "installer " << packagePath << " ended with " << exitCode;
      ok = exitCode == 0;
    }
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return ok;
}

void UpdateHandler::RunInstallTask(const Progress& progress, const Done& done, const Failed& failed,
                                   const FailedText& failedText) {
  progress(0);
  if (KillClientProcesses() != 0) {
    failed(-3);
    return;
  }
  Step("kill", 0);
  progress(5);
  DeleteDirectoryTree(StagingDir());
  DeleteDirectoryTree(BackupDir());
  progress(8);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  progress(12);
  std::string error;
  if (!StageLocalDb(&error)) {
    if (!error.empty()) {
      failedText(error);
    } else {
      failed(-1);
    }
    return;
  }
  progress(20);
  const UpdateInfoHandler::Entries entries = Updates();
  const int n = static_cast<int>(entries.size());
  // The newest version whose package stated it under the signature: the one the staged database
  // records. What the reply claims beyond it is never stored.
  std::shared_ptr<UpdateInfoHandler::UpdateInfo> newest;
  for (int i = 0; i < n; ++i) {
    progress(20 + (60 / n) * i);
    const std::string package = PackagePath(entries[i]->link);
    if (package.empty() || !RunInstaller(package, entries[i]->clientVersion)) {
      failed(-2);
      return;
    }
    if (!newest || entries[i]->clientVersion > newest->clientVersion) newest = entries[i];
    const std::string script = JoinPath(StagingDir(), "SQL/VEK.db.sql");
    const std::string db = StagedDbPath();
    if (PathExists(script) && PathExists(db)) {
      const int result = ExecSqlScript(db, script);
      ULOG_INFO << "[SQL ERRID:" << result << "]";
      if (result != 0) {
        failedText("更新数据库失败");
        return;
      }
      ULOG_INFO << "版本号:" << entries[i]->clientVersion << "=更新成功=";
      // Each version runs its own script once: the next installer brings its own.
      std::error_code ec;
      fs::remove(script, ec);
    }
  }
  // Nothing installed, nothing verified: the versions the database holds stay.
  if (newest && !WriteStagedVersions(newest->clientVersion, newest->versionName)) {
    failed(-1);
    return;
  }
  progress(80);
  std::vector<std::string> listed;
  ListFilesRecursive(StagingDir(), ".", &listed);
  std::vector<updater::InstallFile> files;
  for (const std::string& rel : listed) {
    const std::string target = rel.substr(2);  // "./a/b" -> "a/b"
    files.push_back({JoinPath(StagingDir(), target), target});
  }
  if (updater::ApplyInstall(AppDir(), files) != 0) {
    failed(-3);
    return;
  }
  progress(90);
  DeleteDirectoryTree(StagingDir());
  DeleteDirectoryTree(BackupDir());
  DeleteDirectoryTree(PacketDir());
  progress(100);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  done();
}

void UpdateHandler::SetAutostartFolder(const std::string& folder) {
  vek::MutexLock lock(g_autostartLock);
  g_autostartFolder = folder;
}

std::string UpdateHandler::AutostartEntryPath() {
  std::string folder;
  {
    vek::MutexLock lock(g_autostartLock);
    folder = g_autostartFolder;
  }
  if (folder.empty()) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config != nullptr && config[0] == '/') {
      folder = std::string(config) + "/autostart";
    } else if (home != nullptr && home[0] == '/') {
      folder = std::string(home) + "/.config/autostart";
    } else {
      return {};
    }
  }
  return folder + "/vek-update.desktop";
}

int UpdateHandler::SetRunOnce(const std::string& relaunchArguments) {
  HKEY key = nullptr;
  const LONG rc = RegCreateKeyEx(HKEY_CURRENT_USER, kRunOnceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) {
    ULOG_ERROR << "[RunOnce] the key cannot be opened: " << rc;
    return static_cast<int>(rc);
  }
  // The running program's file (the system form "X.exe" names the file X).
  std::error_code ec;
  const std::string running = fs::read_symlink("/proc/self/exe", ec).string();
  const std::string copy = JoinPath(TempDir(), fs::path(running).filename().string());
  if (!fs::exists(copy, ec) || !fs::equivalent(running, copy, ec)) {
    fs::remove(copy, ec);
    fs::copy_file(running, copy, ec);
    if (ec) ULOG_ERROR << "[RunOnce] the updater cannot be copied to " << copy << ": " << ec.message();
  }
  std::string command = "\"" + copy + "\" " + relaunchArguments;
  if (command.size() > 2599) {
    ULOG_ERROR << "[RunOnce] the command is too long (" << command.size() << " characters): nothing is stored";
    RegCloseKey(key);
    return static_cast<int>(ERROR_INVALID_PARAMETER);
  }
  RegSetValueEx(key, kRunOnceValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                static_cast<DWORD>(command.size() + 1));
  RegCloseKey(key);
  const std::string entry = AutostartEntryPath();
  if (!entry.empty()) {
    std::string exec = ExecQuoted(copy);
    for (const std::string& option : SplitOptions(relaunchArguments)) exec += " " + ExecQuoted(option);
    fs::create_directories(fs::path(entry).parent_path(), ec);
    std::ofstream out(entry, std::ios::binary | std::ios::trunc);
    out << "[Desktop Entry]\nType=Application\nName=VEK更新器\nExec=" << exec << "\nX-GNOME-Autostart-enabled=true\n";
    if (!out) ULOG_ERROR << "[RunOnce] the autostart entry cannot be written: " << entry;
  }
  return 0;
}

bool UpdateHandler::ReadRunOnce() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kRunOnceKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, kRunOnceValue, nullptr, &type, nullptr, &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && size > 0;
}

void UpdateHandler::ClearRunOnce() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kRunOnceKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValue(key, kRunOnceValue);
    RegCloseKey(key);
  }
  const std::string entry = AutostartEntryPath();
  std::error_code ec;
  if (!entry.empty()) fs::remove(entry, ec);
}

int UpdateHandler::InstalledUpdateId() const { return ReadUpdateVersion(); }

int UpdateHandler::LatestUpdateId() const { return query_ ? query_->LatestUpdateId() : 0; }

const UpdateInfoHandler::Entries& UpdateHandler::Updates() const {
  static const UpdateInfoHandler::Entries none;
  return query_ ? query_->Updates() : none;
}

bool UpdateHandler::IsForced() const {
  for (const auto& e : Updates()) {
    if (e->force != 0) return true;
  }
  return false;
}

std::string UpdateHandler::LatestVersionName() const {
  for (const auto& e : Updates()) {
    if (e->clientVersion == LatestUpdateId()) return e->versionName;
  }
  return {};
}

std::string UpdateHandler::LatestVersionText() const {
  for (const auto& e : Updates()) {
    if (e->clientVersion == LatestUpdateId()) return e->text;
  }
  return {};
}

bool UpdateHandler::IsSkipSet() const { return vekupdate::IsSkipSet(); }

}  // namespace vekupdate

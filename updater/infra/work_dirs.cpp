#include "updater/infra/work_dirs.h"

#include <filesystem>
#include <stdexcept>

#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "platform/win/module.h"

namespace fs = std::filesystem;

namespace vekupdate {

namespace {

vek::Mutex appDirLock;
std::string appDir GUARDED_BY(appDirLock);

std::string Made(const std::string& path) {
  CreateDirectoryTree(path);
  return path;
}

}  // namespace

void SetAppDir(const std::string& folder) {
  // The client names its folder with a trailing backslash ("...\\"): the work folders must be
  // made inside it, not beside it under a name that ends in one.
  std::string normal = win::NormalizePath(folder);
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  vek::MutexLock guard(appDirLock);
  appDir = normal;
}

std::string AppDir() {
  {
    vek::MutexLock guard(appDirLock);
    if (!appDir.empty()) return appDir;
  }
  return ModuleDirectory();
}

std::string TempDir() { return Made(JoinPath(AppDir(), "Temp")); }
std::string UpdateDir() { return Made(JoinPath(AppDir(), "Temp/update")); }
std::string LogDir() { return Made(JoinPath(AppDir(), "Temp/update/log")); }
std::string StagingDir() { return Made(JoinPath(AppDir(), "Temp/update/bin")); }
std::string PacketDir() { return Made(JoinPath(AppDir(), "Temp/update/packet")); }
std::string BackupDir() { return Made(JoinPath(AppDir(), "Temp/update/backup")); }

bool CreateDirectoryTree(const std::string& path) {
  std::error_code ec;
  const std::string real = win::ResolvePath(path);
  fs::create_directories(real, ec);  // an existing folder is no error
  return fs::is_directory(real, ec);
}

int DeleteDirectoryTree(const std::string& path) {
  const std::string real = win::ResolvePath(path);
  std::error_code ec;
  fs::directory_iterator it(real, ec);
  if (ec) return 0;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
      if (!name.empty() && name[0] == '.') continue;
      DeleteDirectoryTree(entry.path().string());
    } else {
      fs::remove(entry.path(), ec);
    }
  }
  fs::remove(real, ec);  // fails while a kept dot folder remains
  return 1;
}

std::string ModuleFileName() {
  char buffer[4096] = {0};
  DWORD n = GetModuleFileName(nullptr, buffer, sizeof buffer);
  return fs::path(std::string(buffer, n)).filename().string();
}

std::string ModuleDirectory() {
  char buffer[4096] = {0};
  DWORD n = GetModuleFileName(nullptr, buffer, sizeof buffer);
  return fs::path(std::string(buffer, n)).parent_path().string();
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(win::ResolvePath(path), ec);
}

std::string JoinPath(const std::string& base, const std::string& relative) {
  if (!relative.empty() && (relative[0] == '/' || relative[0] == '\\' ||
                            (relative.size() > 1 && relative[1] == ':')))
    throw std::runtime_error("path::operator/(): expected a relative path!");
  if (base.empty()) return relative;
  if (base.back() == '/' || base.back() == '\\') return base + relative;
  return base + "/" + relative;
}

}  // namespace vekupdate

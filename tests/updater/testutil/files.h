#pragma once
// Test-only: whole files read and written, and a folder's files with their bytes (the updater's
// install tests compare installs byte for byte), and a file an install cannot replace.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace updatertest {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every regular file under root by its relative path, but those under the skipped prefixes.
inline std::map<std::string, std::string> Tree(const std::string& root, const std::vector<std::string>& skipped) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(e.path(), root).string();
    bool skip = false;
    for (const std::string& prefix : skipped) skip = skip || rel.rfind(prefix, 0) == 0;
    if (!skip) files[rel] = Slurp(e.path().string());
  }
  return files;
}

// Makes a file one that no install may replace, or replaceable again: its write bits taken away
// and, for root (which writes a read-only file anyway), the file system's immutable flag set.
// True when the file is then unwritable (on) or writable again (off); false where that cannot be
// made here (root on a file system without the flag, or without the right to set it).
inline bool SetUnreplaceable(const std::string& path, bool on) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  auto immutable = [&](bool set) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = set ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  };
  if (on) {
    ::chmod(path.c_str(), st.st_mode & 07555);
    if (::geteuid() == 0) immutable(true);
    return ::access(path.c_str(), W_OK) != 0;
  }
  if (::geteuid() == 0) immutable(false);
  ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
  return ::access(path.c_str(), W_OK) == 0;
}

// An unreplaceable file for the scope (replaceable again at its end, also after a failed check).
class ScopedUnreplaceable {
 public:
  explicit ScopedUnreplaceable(std::string path) : path_(std::move(path)), made_(SetUnreplaceable(path_, true)) {}
  ~ScopedUnreplaceable() { SetUnreplaceable(path_, false); }
  ScopedUnreplaceable(const ScopedUnreplaceable&) = delete;
  ScopedUnreplaceable& operator=(const ScopedUnreplaceable&) = delete;
  bool made() const { return made_; }

 private:
  std::string path_;
  bool made_;
};

}  // namespace updatertest

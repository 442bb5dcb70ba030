#include "updater/recover/install_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace updater {

std::function<void(const char* step, int k)> installStepHook;

namespace {

constexpr const char* kHeader = "VEKJOURNAL 1";
constexpr const char* kFooter = "END";
constexpr const char* kTempSuffix = ".vekupd";

void Step(const char* step, int k) {
  const auto hook = installStepHook;
  if (hook) hook(step, k);
}

void LogLine(const std::string& line) { std::fprintf(stderr, "install: %s\n", line.c_str()); }

bool SyncPath(const std::string& path, bool directory) {
  const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_WRONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string Parent(const std::string& path) { return fs::path(path).parent_path().string(); }

// Copies a file to a new path (replacing an older temp), its mode kept, and flushes it.
bool CopyFlushed(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::remove(to, ec);
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return false;
  return SyncPath(to, false);
}

// A target that may be replaced: its folder can take a new entry and an existing file can be
// opened for writing (renaming over a read-only file would succeed where the install must not).
bool Writable(const std::string& path) {
  if (::access(path.c_str(), F_OK) == 0) {
    if (::access(path.c_str(), W_OK) != 0) return false;
  }
  std::string folder = Parent(path);
  while (!folder.empty() && ::access(folder.c_str(), F_OK) != 0) folder = Parent(folder);
  return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool SafeRelative(const std::string& rel) {
  if (rel.empty() || rel.front() == '/' || rel.find('\0') != std::string::npos) return false;
  if (rel.find('\\') != std::string::npos) return false;
  for (const fs::path& part : fs::path(rel)) {
    if (part == ".." || part == ".") return false;
  }
  return rel.size() < 4096;
}

// A database's own journals would be rolled back into the new file: they go with the old one.
void RemoveDatabaseSidecars(const std::string& target) {
  if (target.size() < 3 || target.compare(target.size() - 3, 3, ".db") != 0) return;
  std::error_code ec;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(target + suffix, ec);
}

// Renames every temp over its target and removes the journal. A missing temp is a rename
// done before an interruption.
bool RollForward(const std::string& appDir, const std::vector<std::string>& targets) {
  bool ok = true;
  int k = 0;
  for (const std::string& rel : targets) {
    const std::string target = appDir + "/" + rel;
    const std::string temp = TempPathOf(target);
    if (::access(temp.c_str(), F_OK) == 0) {
      RemoveDatabaseSidecars(target);
      if (::rename(temp.c_str(), target.c_str()) != 0) {
        LogLine("cannot rename " + temp + ": " + std::strerror(errno));
        ok = false;
        continue;
      }
      SyncPath(Parent(target), true);
    }
    Step("rename", ++k);
  }
  if (!ok) return false;
  const std::string journal = JournalPath(appDir);
  std::error_code ec;
  fs::remove(journal, ec);
  SyncPath(Parent(journal), true);
  return true;
}

void RemoveStrayTemps(const std::string& appDir) {
  std::error_code ec;
  std::vector<fs::path> stray;
  for (fs::recursive_directory_iterator it(appDir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (it->is_symlink(ec)) continue;
    if (it->is_regular_file(ec) && p.filename().string().size() > std::strlen(kTempSuffix) &&
        p.string().compare(p.string().size() - std::strlen(kTempSuffix), std::strlen(kTempSuffix), kTempSuffix) == 0) {
      stray.push_back(p);
    }
  }
  for (const fs::path& p : stray) fs::remove(p, ec);
  fs::remove(JournalPath(appDir) + ".tmp", ec);
}

class LockFile {
 public:
  explicit LockFile(const std::string& path) {
    std::error_code ec;
    fs::create_directories(Parent(path), ec);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~LockFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

std::string LockPath(const std::string& appDir) { return appDir + "/Temp/update/install.lock"; }
// Present from before the first temp until the apply has ended either way: only then can temps
// be left behind, and only then does a recovery walk the install folder for them.
std::string PendingPath(const std::string& appDir) { return appDir + "/Temp/update/install.pending"; }

void MarkPending(const std::string& appDir, bool pending) {
  const std::string path = PendingPath(appDir);
  std::error_code ec;
  if (!pending) {
    fs::remove(path, ec);
    return;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc).close();
  SyncPath(path, false);
  SyncPath(Parent(path), true);
}

}  // namespace

std::string TempPathOf(const std::string& target) { return target + kTempSuffix; }

std::string JournalPath(const std::string& appDir) { return appDir + "/Temp/update/install.journal"; }

std::string JournalText(const std::vector<std::string>& targets) {
  std::string text = std::string(kHeader) + "\n";
  for (const std::string& t : targets) text += t + "\n";
  return text + kFooter + "\n";
}

bool ParseJournal(const std::string& text, std::vector<std::string>* targets) {
  targets->clear();
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return false;
  bool ended = false;
  while (std::getline(in, line)) {
    if (ended) {
      targets->clear();
      return false;
    }
    if (line == kFooter) {
      ended = true;
      continue;
    }
    if (!SafeRelative(line)) {
      targets->clear();
      return false;
    }
    targets->push_back(line);
  }
  if (!ended) targets->clear();
  return ended;
}

int ApplyInstall(const std::string& appDir, const std::vector<InstallFile>& files) {
  LockFile lock(LockPath(appDir));
  std::vector<std::string> targets;
  std::vector<std::string> temps;
  auto undo = [&temps, &appDir](const std::string& why) {
    LogLine(why);
    std::error_code ec;
    for (const std::string& t : temps) fs::remove(t, ec);
    MarkPending(appDir, false);
    return -3;
  };
  for (const InstallFile& f : files) {
    if (!SafeRelative(f.target)) return undo("refused target " + f.target);
    if (!Writable(appDir + "/" + f.target)) return undo("[文件占用中]" + appDir + "/" + f.target);
  }
  MarkPending(appDir, true);
  int k = 0;
  for (const InstallFile& f : files) {
    const std::string target = appDir + "/" + f.target;
    std::error_code ec;
    fs::create_directories(Parent(target), ec);
    const std::string temp = TempPathOf(target);
    temps.push_back(temp);
    if (!CopyFlushed(f.staged, temp)) return undo("[文件复制失败]" + target);
    SyncPath(Parent(temp), true);
    targets.push_back(f.target);
    Step("temp", ++k);
  }
  // The commit point: the journal appears whole or not at all.
  const std::string journal = JournalPath(appDir);
  const std::string pending = journal + ".tmp";
  {
    std::error_code ec;
    fs::create_directories(Parent(journal), ec);
    std::ofstream out(pending, std::ios::binary | std::ios::trunc);
    out << JournalText(targets);
    out.close();
    if (!out || !SyncPath(pending, false) || ::rename(pending.c_str(), journal.c_str()) != 0) {
      fs::remove(pending, ec);
      return undo("cannot write the install journal " + journal);
    }
    SyncPath(Parent(journal), true);
  }
  Step("journal", 1);
  // Committed: a rename that fails now is retried by the next recovery, never undone.
  if (!RollForward(appDir, targets)) return -3;
  MarkPending(appDir, false);
  return 0;
}

bool RecoverInstall(const std::string& appDir) {
  if (::access(appDir.c_str(), F_OK) != 0) return true;
  const std::string journal = JournalPath(appDir);
  if (::access(journal.c_str(), F_OK) != 0 && ::access(PendingPath(appDir).c_str(), F_OK) != 0) return true;
  LockFile lock(LockPath(appDir));
  if (!lock.held()) return false;
  std::ifstream in(journal, std::ios::binary);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> targets;
    if (ParseJournal(text.str(), &targets)) {
      LogLine("rolling a committed install forward (" + std::to_string(targets.size()) + " files)");
      if (!RollForward(appDir, targets)) return false;
    } else {
      LogLine("an unreadable install journal is dropped: " + journal);
      std::error_code ec;
      fs::remove(journal, ec);
    }
  }
  RemoveStrayTemps(appDir);
  MarkPending(appDir, false);
  return true;
}

}  // namespace updater

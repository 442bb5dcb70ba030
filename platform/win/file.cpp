// Files and folders: path normalisation, case-insensitive lookup, atomic writes and the
// per-user folders.
#include "platform/win/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/win/errmap.h"
#include "platform/win/file_internal.h"

namespace win {
namespace {

using detail::SetLastErrorFromErrno;

// Turns paths given with either slash and any letter case into paths that exist on disk, then runs
// POSIX file calls on them. Lookups go through ResolvePath and targets about to be created through
// ResolveForCreate; both normalise the text first and then let Walk match component by component.
// Whole-file writes and copies fill a temporary file beside the target and rename it into place,
// so a reader finds the old or the new content. Errors travel in errno until SetLastErrorFromErrno
// converts them, so a failure has to be recorded before another system call can overwrite it. The
// per-user folders are handed out after EnsurePrivateFolder has checked owner and mode.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Uses lstat, so a symbolic link counts as existing even when its target is missing.
bool Exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// An empty dir yields a relative name, and a root such as "/" or "//" gets no further slash.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Splits a normalised path into its root ("", "/" or "//") and components.
void Split(const std::string& norm, std::string* root, std::vector<std::string>* parts) {
  // Example: "//srv/share/" gives root "//" and the parts "srv" and "share".
  size_t i = 0;
  if (norm.rfind("//", 0) == 0) {
    *root = "//";
    i = 2;
  } else if (!norm.empty() && norm[0] == '/') {
    *root = "/";
    i = 1;
  } else {
    root->clear();
  }
  while (i < norm.size()) {
    size_t j = norm.find('/', i);
    if (j == std::string::npos) j = norm.size();
    // Empty components are skipped, so a trailing slash leaves no trace in parts; a caller that
    // needs it must put it back.
    if (j > i) parts->push_back(norm.substr(i, j - i));
    i = j + 1;
  }
}

// The entry of dir whose name equals name ignoring ASCII case (the smallest such name when
// several differ only in case); empty when there is none.
std::string FindInFolder(const std::string& dir, const std::string& name) {
  // An empty dir is the start of a relative path, hence the current folder.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = ::readdir(d)) {
    // Taking the smallest name makes the result independent of the order readdir delivers:
    // "README" wins over "Readme".
    if (EqualsIgnoreCase(e->d_name, name) && (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0)) {
      best = e->d_name;
    }
  }
  ::closedir(d);
  return best;
}

// Walks a path component by component, taking each component as it exists on disk in any letter
// case. With create set, missing folders are made (mode 0777 less the umask). Returns false when
// a component is missing (or cannot be made); *out then holds the resolved part followed by the
// rest as given.
bool Walk(const std::string& norm, bool create, std::string* out) {
  std::string root;
  std::vector<std::string> parts;
  Split(norm, &root, &parts);
  std::string cur = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& comp = parts[i];
    std::string cand = Join(cur, comp);
    // An exact match is tried first; it saves reading the folder and wins over entries that differ
    // only in case. "." and ".." are taken as they stand.
    if (comp == "." || comp == ".." || Exists(cand)) {
      cur = cand;
      continue;
    }
    std::string match = FindInFolder(cur, comp);
    if (!match.empty()) {
      cur = Join(cur, match);
      continue;
    }
    if (create && ::mkdir(cand.c_str(), 0777) == 0) {
      cur = cand;
      continue;
    }
    // Another process may have made the folder between the lookup and mkdir; that counts as
    // success.
    if (create && errno == EEXIST) {
      cur = cand;
      continue;
    }
    // Nothing below a missing component can be matched, so the rest is appended unchanged. The
    // joins make no system call, which leaves the errno of a failed mkdir for CreateDirectories to
    // report.
    for (size_t k = i; k < parts.size(); ++k) cur = Join(cur, parts[k]);
    *out = cur;
    return false;
  }
  *out = cur;
  return true;
}

// Makes each missing folder of the path with the exact names given, without the case matching of
// Walk. The mode applies to new folders only; existing ones keep theirs.
bool EnsureFolderChain(const std::string& path, mode_t mode) {
  std::string root;
  std::vector<std::string> parts;
  Split(path, &root, &parts);
  std::string cur = root;
  for (const auto& p : parts) {
    cur = Join(cur, p);
    if (::mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) {
      SetLastErrorFromErrno();
      return false;
    }
  }
  return true;
}

// HOME counts only when absolute; otherwise the user database is asked. getpwuid_r can return 0
// and still leave res null when the user has no entry. pw_dir points into buf, so it must be
// copied into the returned string before buf goes out of scope.
std::string HomeFolder() {
  const char* h = std::getenv("HOME");
  if (h && h[0] == '/') return h;
  struct passwd pw;
  struct passwd* res = nullptr;
  char buf[4096];
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir) return res->pw_dir;
  return {};
}

// An unset or relative value gives an empty string, which callers take as a cue for their default.
// Trailing slashes are dropped, but "/" itself stays.
std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || v[0] != '/') return {};
  std::string s = NormalizePath(v);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// write may take fewer bytes than asked, so the loop advances by what was accepted until nothing
// is left. On failure errno still holds the cause.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Opens a fresh temporary file beside target (never an existing file).
int OpenTempBeside(const std::string& target, std::string* tmpPath) {
  // The process id separates processes and the counter separates calls within one, also across
  // threads. For "a.txt" in process 1234 the first name is "a.txt.~1234-0". Staying in the
  // target's folder keeps the later rename within one directory.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tmpPath = target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(tmpPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try; other errors go straight back with errno
    // set.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Copies the content of src (an open file) into a temporary file and renames it over target.
bool ReplaceFromFd(int srcFd, const std::string& target, mode_t mode) {
  std::string tmp;
  int fd = OpenTempBeside(target, &tmp);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(srcFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !WriteAll(fd, buf, static_cast<size_t>(n)))) {
      ok = false;
      break;
    }
    if (n == 0) break;
  }
  // The mode given to open was cut by the umask, so fchmod sets the exact bits. fsync comes before
  // the rename so that the new name does not reach the disk ahead of its content.
  if (ok) ok = ::fchmod(fd, mode & 07777) == 0 && ::fsync(fd) == 0;
  // Saved here because close and unlink below may change errno; it is used only when ok is false.
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = err;
    SetLastErrorFromErrno();
  }
  return ok;
}

// A '*' first matches nothing; on a mismatch it takes one more character and matching resumes
// behind it. Remembering only the latest '*' is enough. Example: "*.txt" on "a.b.txt" fails at the
// first dot, since 'b' is not 't', and succeeds from the second.
bool MatchWild(const char* pat, const char* s) {
  // Iterative '*'/'?' matching with one back-track point, ASCII case folded.
  const char* starP = nullptr;
  const char* starS = nullptr;
  while (*s) {
    if (*pat == '*') {
      starP = pat++;
      starS = s;
    } else if (*pat == '?' || (*pat && AsciiLower(*pat) == AsciiLower(*s))) {
      ++pat;
      ++s;
    } else if (starP) {
      pat = starP + 1;
      s = ++starS;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  return *pat == 0;
}

}  // namespace

// Folds A to Z only; bytes of multi-byte UTF-8 characters must be identical, so "É" and "é"
// differ.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// An existing target is returned in its on-disk case. Otherwise the parent is resolved and the
// last component keeps the caller's spelling: with "/data" on disk, "/Data/New.txt" becomes
// "/data/New.txt". Nothing is created here.
std::string ResolveForCreate(const std::string& path) {
  std::string norm = NormalizePath(path);
  std::string out;
  if (Walk(norm, false, &out)) return out;
  std::string root;
  std::vector<std::string> parts;
  Split(norm, &root, &parts);
  if (parts.empty()) return norm;
  std::string last = parts.back();
  parts.pop_back();
  std::string parent = root;
  for (const auto& p : parts) parent = Join(parent, p);
  std::string resolvedParent;
  Walk(parent, false, &resolvedParent);
  return Join(resolvedParent, last);
}

// Makes only the last folder, so the parent must exist. An existing folder is accepted when it
// belongs to the effective user, and is narrowed to 0700 if group or others had access.
bool EnsurePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastErrorFromErrno();
    return false;
  }
  struct stat st;
  // lstat looks at the entry itself; stat would follow a link and report the folder behind it.
  if (::lstat(path.c_str(), &st) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  // A symbolic link, a file or a folder of another user in our place is refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

std::string NormalizePath(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i] == '\\' ? '/' : path[i];
    // Runs of slashes shrink to one, except that a second slash at the very start is kept:
    // "\\srv\\a" with doubled leading backslashes becomes "//srv/a", while "a//b" becomes "a/b".
    if (c == '/' && !out.empty() && out.back() == '/' && !(out.size() == 1 && i == 1)) continue;
    out.push_back(c);
  }
  // "///x" keeps only the share prefix "//".
  return out;
}

std::string ResolvePath(const std::string& path) {
  std::string norm = NormalizePath(path);
  if (norm.empty() || Exists(norm)) return norm;
  std::string out;
  // When a component is missing, the normalised path is returned rather than the partly resolved
  // one, so the caller's next system call reports the error.
  if (!Walk(norm, false, &out)) return norm;
  if (norm.size() > 1 && norm.back() == '/' && out.back() != '/') out.push_back('/');
  return out;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(ResolvePath(path).c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Follows symbolic links; anything but a regular file gives nullopt, and the last error is not
// set.
std::optional<std::uint64_t> FileSize(const std::string& path) {
  struct stat st;
  if (::stat(ResolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool CreateDirectories(const std::string& path) {
  std::string norm = NormalizePath(path);
  if (norm.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string out;
  if (!Walk(norm, true, &out)) {
    SetLastErrorFromErrno();
    return false;
  }
  struct stat st;
  // Walk accepts any existing entry, so a file as the last component is caught here. An existing
  // folder is a success, unlike in CreateDirectory.
  if (::stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  }
  return true;
}

bool RemoveFile(const std::string& path) {
  std::string p = ResolvePath(path);
  // A file already gone counts as removed, whereas DeleteFile reports it as an error.
  if (::unlink(p.c_str()) == 0 || errno == ENOENT) return true;
  SetLastErrorFromErrno();
  return false;
}

bool ReadFileBytes(const std::string& path, std::string* out) {
  std::string p = ResolvePath(path);
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  struct stat st;
  // Opening a folder read-only succeeds on Linux, so it has to be turned away explicitly.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::string data;
  // The size is only a hint for the allocation; reading goes on to end of file, so a file that
  // grows meanwhile still fits. out is assigned only after a complete read.
  if (S_ISREG(st.st_mode)) data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastErrorFromErrno();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  *out = std::move(data);
  return true;
}

bool WriteFileBytes(const std::string& path, const std::string& data) {
  std::string target = ResolveForCreate(path);
  struct stat st;
  mode_t mode = 0;
  // The rename puts a new file in place of the old one, so the old permission bits must be carried
  // over. A new file keeps the 0666 less the umask from OpenTempBeside.
  bool keepMode = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (keepMode) mode = st.st_mode & 07777;
  std::string tmp;
  int fd = OpenTempBeside(target, &tmp);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  bool ok = WriteAll(fd, data.data(), data.size());
  if (ok && keepMode) ok = ::fchmod(fd, mode) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = err;
    SetLastErrorFromErrno();
  }
  return ok;
}

// Returns bare names in byte order, so "B" comes before "a". An empty result means either no match
// or a folder that could not be opened; only the latter sets the last error.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  DIR* d = ::opendir(ResolvePath(folder).c_str());
  if (!d) {
    SetLastErrorFromErrno();
    return names;
  }
  // "*.*" means every entry, also those without a dot.
  std::string pat = pattern == "*.*" ? std::string("*") : pattern;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (MatchWild(pat.c_str(), e->d_name)) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string UserDataFolder() {
  std::string base = AbsoluteEnv("XDG_DATA_HOME");
  if (base.empty()) {
    std::string home = HomeFolder();
    if (home.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return {};
    }
    base = NormalizePath(home + "/.local/share");
  }
  // Missing parents are made with 0700, but only the final folder has its owner and mode checked.
  if (!EnsureFolderChain(base, 0700)) return {};
  std::string dir = Join(base, "Vek");
  return EnsurePrivateFolder(dir) ? dir : std::string();
}

std::string TempFolder() {
  std::string base = AbsoluteEnv("TMPDIR");
  if (base.empty()) base = "/tmp";
  // The user id in the name gives users who share the base folder separate folders.
  std::string dir = Join(base, "vek-tmp-" + std::to_string(::geteuid()));
  return EnsurePrivateFolder(dir) ? dir : std::string();
}

std::string UserRuntimeFolder() {
  std::string xdg = AbsoluteEnv("XDG_RUNTIME_DIR");
  if (!xdg.empty()) {
    struct stat st;
    // A runtime folder that is missing or owned by someone else is passed over, and the one under
    // /tmp is used instead; the same happens when its subfolder cannot be prepared.
    if (::stat(xdg.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
      std::string dir = Join(xdg, "vek");
      if (EnsurePrivateFolder(dir)) return dir;
    }
  }
  std::string dir = "/tmp/vek-" + std::to_string(::geteuid());
  return EnsurePrivateFolder(dir) ? dir : std::string();
}

}  // namespace win

using win::detail::SetLastErrorFromErrno;

BOOL PathFileExists(const char* path) {
  if (!path) return FALSE;
  return win::PathExists(path) ? TRUE : FALSE;
}

// Makes a single level; the parent must exist. Trailing slashes are cut first so that lstat
// examines the entry itself, even when it is a link.
BOOL CreateDirectory(const char* path, void* /*security*/) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string norm = win::NormalizePath(path);
  while (norm.size() > 1 && norm.back() == '/') norm.pop_back();
  struct stat st;
  if (::lstat(win::ResolvePath(norm).c_str(), &st) == 0) {  // exists in some letter case
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  std::string target = win::ResolveForCreate(norm);
  if (::mkdir(target.c_str(), 0777) != 0) {
    // A missing parent is a path error here, while ErrnoToError would turn ENOENT into
    // ERROR_FILE_NOT_FOUND.
    if (errno == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      SetLastErrorFromErrno();
    }
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFile(const char* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string p = win::ResolvePath(path);
  struct stat st;
  // unlink on a folder gives EISDIR on Linux, which ErrnoToError would map to ERROR_GEN_FAILURE.
  // lstat lets a link to a folder be deleted as a link.
  if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(p.c_str()) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL CopyFile(const char* from, const char* to, BOOL failIfExists) {
  if (!from || !to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string src = win::ResolvePath(from);
  std::string dst = win::ResolveForCreate(to);
  int fd = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat dst_st;
  if (::stat(dst.c_str(), &dst_st) == 0) {
    if (failIfExists) {
      ::close(fd);
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    // The same device and inode mean one file under two names, for example through a link; there
    // is nothing to copy. With failIfExists set, this case has already failed above.
    if (dst_st.st_dev == st.st_dev && dst_st.st_ino == st.st_ino) {  // copy onto itself
      ::close(fd);
      return TRUE;
    }
  }
  bool ok = win::ReplaceFromFdForCopy(fd, dst, st.st_mode);
  ::close(fd);
  return ok ? TRUE : FALSE;
}

BOOL MoveFile(const char* from, const char* to) {
  if (!from || !to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string src = win::ResolvePath(from);
  std::string dst = win::ResolveForCreate(to);
  struct stat st;
  if (::lstat(src.c_str(), &st) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  // RENAME_NOREPLACE checks and renames in one step, so a target that appears at the last moment
  // is not overwritten.
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  if (errno == EEXIST) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (errno == EINVAL || errno == ENOSYS) {  // file system without no-replace renames
    struct stat dst_st;
    if (::lstat(dst.c_str(), &dst_st) == 0) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (::rename(src.c_str(), dst.c_str()) == 0) return TRUE;
  }
  // errno may come from renameat2 or from the plain rename above. Folders are not copied across
  // file systems and fail with the error below.
  if (errno == EXDEV && S_ISREG(st.st_mode)) {  // another file system: copy, then remove
    if (!CopyFile(src.c_str(), dst.c_str(), TRUE)) return FALSE;
    if (::unlink(src.c_str()) != 0) {
      SetLastErrorFromErrno();
      return FALSE;
    }
    return TRUE;
  }
  SetLastErrorFromErrno();
  return FALSE;
}

BOOL RemoveDirectory(const char* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (::rmdir(win::ResolvePath(path).c_str()) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

namespace {
// Returns the length without the terminator after copying, or the needed size with it when the
// buffer is null or too small. For "/tmp/", size 5 returns 6 and copies nothing; size 6 copies and
// returns 5.
DWORD CopyOut(const std::string& s, DWORD size, char* buffer) {
  if (buffer == nullptr || size < s.size() + 1) return static_cast<DWORD>(s.size() + 1);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}
}  // namespace

DWORD GetTempPath(DWORD size, char* buffer) {
  std::string t = win::TempFolder();
  if (t.empty()) return 0;
  // The trailing slash lets callers append a file name directly.
  return CopyOut(t + "/", size, buffer);
}

DWORD GetCurrentDirectory(DWORD size, char* buffer) {
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) {
    SetLastErrorFromErrno();
    return 0;
  }
  return CopyOut(buf, size, buffer);
}

namespace win {
// Makes the file-local ReplaceFromFd callable through a declared name, with the mode as a plain
// unsigned.
bool ReplaceFromFdForCopy(int srcFd, const std::string& target, unsigned mode) {
  return ReplaceFromFd(srcFd, target, static_cast<mode_t>(mode));
}
}  // namespace win

// LocalFiles: files and folders on the local disk: whether they exist, making folders, sizes and
// whole texts.
#include "client/core/local_files.h"

#include <cstdio>

#include "client/core/log.h"
#include "platform/win/file.h"

namespace {

constexpr int kMaxPathChars = 255;

}  // namespace

std::string LocalFiles::NativePath(const CString& path) {
  std::string p = win::ResolvePath(path.GetString());
  // An existing ".exe" file wins over the bare name, and when neither exists the path keeps its
  // ".exe". The suffix test is case-sensitive, and the length test keeps a path that is just
  // ".exe" from becoming empty.
  if (p.size() > 4 && p.compare(p.size() - 4, 4, ".exe") == 0 && !win::PathExists(p)) {
    std::string bare = win::ResolvePath(p.substr(0, p.size() - 4));
    if (win::PathExists(bare)) return bare;
  }
  return p;
}

bool LocalFiles::FileExists(const CString& path) {
  std::string p = LocalFiles::NativePath(path);
  return win::PathExists(p) && !win::IsDirectory(p);
}

bool LocalFiles::DirectoryExists(const CString& path) { return win::IsDirectory(LocalFiles::NativePath(path)); }

bool LocalFiles::MakeDir(const CString& path) {
  if (path.IsEmpty()) return false;
  CreateDirectory(path.GetString(), nullptr);
  return true;
}

bool LocalFiles::CreateDirectoryTree(const CString& path) {
  if (path.IsEmpty()) return false;
  if (path.GetLength() > kMaxPathChars) {
    VEK_LOG(LOG_ERROR, "CreateDirectoryTree: path longer than %d characters", kMaxPathChars);
    return false;
  }
  CString copy = path;
  // Drops one trailing separator, so that the last folder is not visited a second time with the
  // separator attached.
  if (copy.Right(1) == "\\" || copy.Right(1) == "/") copy = copy.Left(copy.GetLength() - 1);
  // Each prefix that ends before a separator, and finally the whole path, is made in turn, parents
  // first: "a\b\c" gives "a", "a\b", "a\b\c". Starting at 1 skips the empty prefix of a path with
  // a leading separator.
  for (int i = 1; i <= copy.GetLength(); ++i) {
    if (i < copy.GetLength() && copy[i] != '\\' && copy[i] != '/') continue;
    CString prefix = copy.Left(i);
    if (!LocalFiles::DirectoryExists(prefix)) LocalFiles::MakeDir(prefix);
  }
  return true;
}

int LocalFiles::GetFileSize(const CString& path) {
  // Zero also stands for a path over the limit or a file that cannot be opened, not just for an
  // empty file.
  if (path.GetLength() > kMaxPathChars) return 0;
  FILE* f = std::fopen(LocalFiles::NativePath(path).c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fclose(f);
  return size < 0 ? 0 : static_cast<int>(size);
}

CString LocalFiles::ReadFileText(const CString& path) {
  FILE* f = std::fopen(LocalFiles::NativePath(path).c_str(), "rb");
  if (!f) {
    VEK_LOG(LOG_ERROR, "Open file fail");
    return "";
  }
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // One byte more than the file size leaves room for the terminator; an empty file or a failed
  // ftell still gets that one byte.
  std::string buffer(size > 0 ? static_cast<size_t>(size) + 1 : 1, '\0');
  size_t got = size > 0 ? std::fread(buffer.data(), 1, static_cast<size_t>(size), f) : 0;
  std::fclose(f);
  // The terminator follows the bytes really read, which may be fewer than the size measured.
  buffer[got] = '\0';
  return CString(buffer.c_str());
}

/*
 * Maps one regular, non-empty file at a time: Map drops the previous mapping through Release
 * before it opens the next path.
 */
#include "livegrade/file_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace livegrade {

CFileReader::~CFileReader() { Release(); }

void CFileReader::Release() {
  if (view_) munmap(view_, size_);
  view_ = nullptr;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool CFileReader::Map(const std::string& path) {
  Release();
  // An embedded null would make open see a shorter path than the string holds; at most 259
  // characters leave room for the terminator in fileName_.
  if (path.empty() || path.size() >= kMaxPath || path.find('\0') != std::string::npos) return false;
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  std::memcpy(fileName_, path.c_str(), path.size() + 1);
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
  size_ = static_cast<std::uint64_t>(st.st_size);
  void* v = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (v == MAP_FAILED) return false;
  view_ = v;
  return true;
}

}  // namespace livegrade

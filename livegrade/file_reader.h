#pragma once
// Maps a paper file read-only so its whole content can be copied out.
#include <cstdint>
#include <string>

namespace livegrade {

class CFileReader {
 public:
  static constexpr std::size_t kMaxPath = 260;

  CFileReader() = default;
  virtual ~CFileReader();
  CFileReader(const CFileReader&) = delete;
  CFileReader& operator=(const CFileReader&) = delete;

  // False for a path of 260 characters or more, a missing or unreadable file, an empty file or
  // a failed mapping.
  bool Map(const std::string& path);
  // Unmaps and closes; done by the destructor too.
  void Release();

  const char* Data() const { return static_cast<const char*>(view_); }
  std::uint64_t Size() const { return size_; }
  const char* FileName() const { return fileName_; }

 private:
  char fileName_[kMaxPath] = {};
  int fd_ = -1;
  std::uint64_t size_ = 0;
  void* view_ = nullptr;
};

}  // namespace livegrade

#pragma once
// Helpers of the fuzz targets: an input cut into choices and parts, and inputs handed to parsers
// that read files.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vekfuzz {

// Reads an input from the front: single bytes as choices, the rest as data.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::size_t left() const { return size_ - pos_; }
  // The next byte (0 once the input is used up).
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Up to n more bytes.
  std::string take(std::size_t n) {
    if (n > left()) n = left();
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  std::string rest() { return take(left()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A private folder of this process, removed at its end.
inline const std::string& WorkFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vekfuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    static std::string made = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return pattern;
  }();
  return folder;
}

// Writes the bytes as the file `name` of the work folder; returns its path.
inline std::string WriteInput(const std::string& name, const std::string& bytes) {
  std::string path = WorkFolder() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace vekfuzz

#pragma once
// Small text and byte helpers shared by the model resource types.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace sres::models {

// Fields of a line split at blanks and tabs, empty fields dropped.
std::vector<std::string> split_blank(const std::string& line);
// Fields split at one separator character, empty fields kept, each trimmed of bytes <= 0x20.
std::vector<std::string> split_keep(const std::string& line, char sep);
// Reads the lines of an open text file up to its end (line buffer of 102,400 bytes); line ends
// are removed.
std::vector<std::string> read_lines(std::FILE* f);

// A file named in a resource: an absolute name as written, a relative one below the engine home
// (never the current folder).
std::string home_path(const std::string& name);

// Little-endian values at an offset of a byte buffer (the caller checks the bounds).
template <class T>
T get_at(const unsigned char* p, std::size_t off) {
  T v;
  std::memcpy(&v, p + off, sizeof(T));
  return v;
}
template <class T>
void put_at(unsigned char* p, std::size_t off, T v) {
  std::memcpy(p + off, &v, sizeof(T));
}

// A bounded reader of a serialised body: every take fails (and keeps failing) once the data
// would run past its end.
class byte_reader {
 public:
  byte_reader(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
  template <class T>
  bool take(T* v) {
    if (!ok_ || n_ - pos_ < sizeof(T)) return ok_ = false;
    std::memcpy(v, p_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool take_bytes(std::string* out, std::size_t len) {
    if (!ok_ || n_ - pos_ < len) return ok_ = false;
    out->assign(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    return true;
  }
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }

 private:
  const unsigned char* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// An appending writer of a serialised body; fails once the capacity would be passed.
class byte_writer {
 public:
  byte_writer(unsigned char* p, std::size_t cap) : p_(p), cap_(cap) {}
  template <class T>
  bool put(T v) {
    if (!ok_ || cap_ - pos_ < sizeof(T)) return ok_ = false;
    std::memcpy(p_ + pos_, &v, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool put_bytes(const void* data, std::size_t len) {
    if (!ok_ || cap_ - pos_ < len) return ok_ = false;
    if (len) std::memcpy(p_ + pos_, data, len);
    pos_ += len;
    return true;
  }
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }

 private:
  unsigned char* p_;
  std::size_t cap_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace sres::models

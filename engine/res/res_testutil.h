/*
 * The temp_folder object owns a directory for its lifetime and file() builds paths inside it for
 * write_file and read_file, so it must outlive every use of those paths.
 */
#pragma once
// Helpers of the resource tests: a private temporary folder and whole-file reads and writes.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "platform/win/file.h"

namespace sres::test {

class temp_folder {
 public:
  temp_folder() {
    // mkdtemp overwrites the six X characters in place, so this must be a writable array, not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vek-res-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    path_ = made ? made : "/tmp";
  }
  ~temp_folder() {
    for (const auto& name : win::ListFolder(path_)) ::unlink((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sres::test

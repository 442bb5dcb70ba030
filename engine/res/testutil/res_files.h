#pragma once
// Helpers of the resource tests: a private temporary folder and whole-file reads and writes.
#include <fstream>
#include <string>

#include "platform/win/testutil/scratch.h"

namespace sres::test {

// A private folder under /tmp, removed with all it holds.
class temp_folder : public testutil::ScratchDir {
 public:
  temp_folder() : testutil::ScratchDir("/tmp/vek-res-XXXXXX") {}
  std::string file(const std::string& name) const { return *this / name; }
};

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::string& path) { return testutil::ReadText(path); }

}  // namespace sres::test

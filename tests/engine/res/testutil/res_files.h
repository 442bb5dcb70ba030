#pragma once
// Helpers of the resource tests: a private temporary folder and whole-file reads and writes.
#include <fstream>
#include <string>

#include "engine/res/res_cfg.h"
#include "tests/platform/win/testutil/scratch.h"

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

// Loads a resource of the text form from its lines ("[head]" with the name and the line count,
// then "[data]"), written to a private file that is gone afterwards: the load's code.
template <class R>
int load_text_lines(R* res, const std::string& name, const std::string& lines) {
  temp_folder dir;
  int n = 0;
  for (char c : lines) n += c == '\n';
  const std::string path = dir.file(name + ".txt");
  write_file(path, "[head]\nname = " + name + "\ndata_size = " + std::to_string(n) + "\n[data]\n" + lines);
  sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(res_mode_text);
  return res->load(&cfg);
}

}  // namespace sres::test

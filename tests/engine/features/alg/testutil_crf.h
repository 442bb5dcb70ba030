#pragma once
// Tests only: a binary-data resource holding given bytes (a CRF model image), loaded the way the
// engine loads one: a text head naming the data file, in dir.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/res/lexical/data_res.h"
#include "tests/engine/res/testutil/res_files.h"

namespace crf_testutil {

inline std::unique_ptr<sres::binary_data_res> data_res_of(const sres::test::temp_folder& dir, const std::string& name,
                                                          const std::vector<std::uint8_t>& bytes) {
  sres::test::write_file(dir.file(name + ".dat"), std::string(bytes.begin(), bytes.end()));
  sres::test::write_file(dir.file(name + ".txt"),
                         "[head]\nname = " + name + "\ndata_file = " + dir.file(name + ".dat") + "\n");
  auto r = std::make_unique<sres::binary_data_res>();
  sres::sr_res_cfg cfg;
  const std::string path = dir.file(name + ".txt");
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  if (r->load(&cfg) != 0) return nullptr;
  return r;
}

}  // namespace crf_testutil

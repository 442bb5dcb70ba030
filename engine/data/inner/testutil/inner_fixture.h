#pragma once
// Fixtures of the inner-data tests: an evaluation tree of the test data manager with its element
// heap, the data-manager module joined to the ring (for paper information objects), and the
// error log of one case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/module.h"
#include "platform/win/testutil/scratch.h"
#include "tools/fake_data_mngr/fake_data_mngr.h"

namespace inner_test {

namespace fs = std::filesystem;

// A private folder under /tmp, removed with all it holds.
class temp_dir : public testutil::ScratchDir {
 public:
  temp_dir() : testutil::ScratchDir("/tmp/vek-inner-XXXXXX") {}
  std::string file(const std::string& name) const { return *this / name; }
};

struct error_log {
  temp_dir dir;
  error_log() {
    std::ofstream(dir.file("s.ini")) << "[logger]\nfile = " << dir.file("e.log") << "\nstyle = none\nlevel = 0x06\n";
    EXPECT_EQ(log_cfg_read_section(nullptr, dir.file("s.ini").c_str(), "logger"), 0);
  }
  ~error_log() { log_release(); }
  std::string text() {
    if (scom::module_logger()) scom::module_logger()->flush_output();
    return testutil::ReadText(dir.file("e.log"));
  }
  bool has(const std::string& line) { return text().find(line) != std::string::npos; }
};

// The data-manager module, loaded once for the process (null when it cannot be loaded).
inline sp::lib_loader* data_mngr_module() {
  static sp::lib_loader* lib = [] {
    scom::main_module();
    auto* l = new sp::lib_loader;
    if (!load_module_dll(l, FAKE_DATA_MNGR_PATH)) {
      delete l;
      return static_cast<sp::lib_loader*>(nullptr);
    }
    return l;
  }();
  return lib;
}
// Paper information objects alive in the module.
inline int live_papers() {
  sp::lib_loader* lib = data_mngr_module();
  using fn = int (*)();
  auto f = lib ? reinterpret_cast<fn>(lib->get_proc("fake_data_mngr_live_papers")) : nullptr;
  return f ? f() : -1;
}

// An evaluation tree with its element heap.
struct tree {
  heap_mgr heap;
  fake_dm::data_mgr dm;
  tree() { dm.init(&heap); }
  DOMElement* node(const char* path) { return dm.create_node(path, dm.eval_root(), 1, 0, 0); }
  DOMElement* find(const char* path) { return dm.find_node(path, dm.eval_root()); }
};

}  // namespace inner_test

#pragma once
// Fixtures of the inner-data tests: an evaluation tree with its element heap, the data-manager
// module joined to the ring (for paper information objects), and the error log of one case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/module.h"
#include "tests/platform/win/testutil/scratch.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "tests/engine/data/datatrees/testutil/in_process_module.h"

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

// The data-manager module, joined to the ring once for the process.
inline datatrees_test::in_process_module* data_mngr_module() {
  static auto* module = new datatrees_test::in_process_module(scom::main_module());
  return module;
}
// Objects of the module alive now (the tests make only paper information objects there).
inline int live_papers() { return static_cast<int>(data_mngr_module()->objects().live()); }

// An evaluation tree with its element heap; its root "eval" carries the heap.
struct tree {
  heap_mgr heap;
  eva_data_mgr dm;
  DOMElement* root = nullptr;
  tree() { dm.create_root("eval", &root, &heap); }
  DOMElement* node(const char* path) { return dm.create_by_path(path, root, 1, 0, 0); }
  DOMElement* find(const char* path) { return dm.find_by_path(path, root); }
  // The marks of a node: 1 serialisation, 2 output.
  static int marks(DOMElement* n) {
    return (n->getUserData(u"serialize") ? 1 : 0) | (n->getUserData(u"output") ? 2 : 0);
  }
};

// The root of a paper tree ("paper", made when missing) and a child of kind paper below a node.
inline DOMElement* paper_root(paper_info_mgr_i* p) {
  DOMElement* root = p->get_root();
  if (!root) p->create_root("paper", &root, nullptr);
  return root;
}
inline DOMElement* paper_child(paper_info_mgr_i* p, DOMElement* parent, const char* name) {
  return p->create_child(parent, -1, name, paper_info_mgr_i::kind_paper, 1, 1);
}

}  // namespace inner_test

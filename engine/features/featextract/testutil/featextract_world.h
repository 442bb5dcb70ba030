#pragma once
// Tests only: the feature-extraction module's configuration over in-memory units (the shipped
// read_sentence category's "module\featextract" as the category section, its "module\common" as
// the common section, an empty own unit), scripted sub-modules that record their steps, and an
// evaluation tree whose current item gets nodes and recognition trees on request.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/control/heap/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/data/heap/element_heap.h"
#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/features/featextract/sub_module_base.h"
#include "engine/features/featextract/submod_data.h"
#include "engine/features/featextract/submod_factory.h"
#include "engine/framework/cfgunit.h"
#include "engine/text/paper/testutil/main_module.h"
#include "platform/win/testutil/scratch.h"

namespace featextract_test {

inline std::string shipped_category_text() {
  return testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/read_sentence.cfu");
}

// The child of unit at a "\\"-separated path, made as needed.
inline cfgunit_ini* unit_at(cfgunit_ini* unit, const std::string& path) {
  std::size_t start = 0;
  while (true) {
    const std::size_t cut = path.find('\\', start);
    const std::string part = path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    cfgunit_ini* child = static_cast<cfgunit_ini*>(unit->find_child(part.c_str()));
    unit = child ? child : unit->add_child_unit(part, 0);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return unit;
}

struct units {
  units() {
    cfgunit_ini::parse_text(&root, shipped_category_text(), 0, "read_sentence", "read_sentence.cfu");
    cfgunit* category = root.find_child("read_sentence");
    section.copy_to("", category->find_child("module\\featextract"));
    common.copy_to("", category->find_child("module\\common"));
  }
  units(const units&) = delete;
  units& operator=(const units&) = delete;

  int load() { return cfg.load_cfg_vars(&own, &section, &common); }

  cfgunit_ini_root root;
  cfgunit_ini own{"featextract", nullptr};
  cfgunit_ini section{"featextract", nullptr};
  cfgunit_ini common{"common", nullptr};
  cfghelper_featextract cfg;
};

struct script {
  std::vector<std::string> journal;
  std::map<std::string, int> answers;  // "<name>:<step>" -> code
  std::set<std::string> unknown;
  std::vector<int> passes;             // the arguments of run, first_run and final_run
  int alive = 0;
};

class scripted_submod : public featextract::sub_module_base {
 public:
  scripted_submod(const char* name, script* s) : sub_module_base(name), script_(s) { ++script_->alive; }
  ~scripted_submod() override { --script_->alive; }

  int init() override { return step("init"); }
  int fini() override { return step("fini"); }
  int reset() override { return step("reset"); }
  int clear() override { return step("clear"); }
  int ready() override { return step("ready"); }
  int run(int pass) override { return step("run", pass); }
  int first_run(int pass) override { return step("first_run", pass); }
  int final_run(int pass) override { return step("final_run", pass); }

 private:
  int step(const char* what, int pass = -1) {
    const std::string key = name_ + ":" + what;
    script_->journal.push_back(key);
    if (pass >= 0) script_->passes.push_back(pass);
    auto it = script_->answers.find(key);
    return it == script_->answers.end() ? 0 : it->second;
  }

  script* script_;
};

class scripted_factory : public featextract::featextract_submod_factory {
 public:
  explicit scripted_factory(script* s) : script_(s) {}
  featextract::sub_module_i* create(const char* name) override {
    if (script_->unknown.count(name)) return nullptr;
    return new scripted_submod(name, script_);
  }

 private:
  script* script_;
};

// An evaluation tree with one current item.
class tree_world {
 public:
  tree_world() {
    paper_test::main_module();
    tree.create_root("eval", &root, &heap);
    const char* items[] = {"eval\\item"};
    tree.set_items(items, 1);
    tree.select_item(0);
  }
  tree_world(const tree_world&) = delete;
  tree_world& operator=(const tree_world&) = delete;

  DOMElement* item() { return tree.current_item(); }
  DOMElement* node(const char* path) { return tree.find_by_path(path, item()); }
  DOMElement* make_node(const char* name) {
    DOMElement* n = node(name);
    return n ? n : tree.create_by_path(name, item(), 1, 0, 0);
  }
  void drop_node(const char* name) { tree.delete_by_path(name, item()); }
  // A paper tree with a root hung on node name.
  paper_info_mgr* hang_tree(const char* name) {
    trees.push_back(std::make_unique<paper_info_mgr>());
    paper_info_mgr* t = trees.back().get();
    DOMElement* r = nullptr;
    t->create_root(name, &r, &heap);
    tree.set_paper_info(make_node(name), t);
    return t;
  }
  // An int32 list as the content of node name.
  int32_list* put_list(const char* name) {
    lists.push_back(std::make_unique<int32_list>());
    put_slot_data(&heap, make_node(name), &tree, lists.back().get());
    return lists.back().get();
  }

  heap_mgr heap;
  std::vector<std::unique_ptr<paper_info_mgr>> trees;  // outlive the evaluation tree that hangs them
  std::vector<std::unique_ptr<int32_list>> lists;
  eva_data_mgr tree;
  DOMElement* root = nullptr;
};

}  // namespace featextract_test

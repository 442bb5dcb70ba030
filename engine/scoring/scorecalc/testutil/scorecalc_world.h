/*
 * Parses two shipped configuration texts into one in-memory root and fills separate units from it,
 * which a test can edit before load reads them into cfg. The scripted sub-modules made by the
 * factory write to one shared script, so step order, answers and live instances can be checked in
 * one place. tree_world supplies an evaluation tree with its item selected, and owns the paper
 * trees and lists whose raw pointers it hands out.
 */
#pragma once
// Tests only: the score-computation module's configuration over in-memory units (the shipped
// unit "scorecalc" as the own unit, an empty module section, the shipped read_sentence category's
// "module\common" as the category section), scripted sub-modules that record their steps, and an
// evaluation tree whose current item gets nodes, flags and rec paper trees on request.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/control/heap/heap_mgr.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/cfgunit.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/sub_module_base.h"
#include "engine/scoring/scorecalc/submod_data.h"
#include "engine/scoring/scorecalc/submod_factory.h"
#include "engine/text/paper/testutil/main_module.h"
#include "platform/win/testutil/scratch.h"

namespace scorecalc_test {

inline std::string shipped_text(const std::string& relative) {
  return testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/" + relative);
}

// The child of unit at a "\\"-separated path, made as needed.
inline cfgunit_ini* unit_at(cfgunit_ini* unit, const std::string& path) {
  std::size_t start = 0;
  while (true) {
    // For module\common the first pass finds cut = 6, takes "module" and moves start to 7; the
    // second finds no separator, takes "common" and ends the loop.
    const std::size_t cut = path.find('\\', start);
    const std::string part = path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    cfgunit_ini* child = static_cast<cfgunit_ini*>(unit->find_child(part.c_str()));
    // Missing levels are added on the way, so drop on a path that does not exist leaves new units
    // behind.
    unit = child ? child : unit->add_child_unit(part, 0);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return unit;
}

struct units {
  units() {
    cfgunit_ini::parse_text(&root, shipped_text("scorecalc.cfu"), 0, "scorecalc", "scorecalc.cfu");
    cfgunit_ini::parse_text(&root, shipped_text("category/read_sentence.cfu"), 1, "read_sentence", "read_sentence.cfu");
    // Both texts have to be parsed into root before these lookups. module gets nothing and stays
    // the empty section.
    own.copy_to("", root.find_child("scorecalc"));
    category.copy_to("", root.find_child("read_sentence\\module\\common"));
  }
  units(const units&) = delete;
  units& operator=(const units&) = delete;

  // put and drop change the units, not cfg, so a test edits first and loads after.
  int load() { return cfg.load_cfg_vars(&own, &module, &category); }
  static void put(cfgunit_ini& unit, const std::string& path, const std::string& key, const std::string& value) {
    unit_at(&unit, path)->put_item(key, value, 0);
  }
  static void drop(cfgunit_ini& unit, const std::string& path, const std::string& key) {
    unit_at(&unit, path)->remove_item(key.c_str());
  }

  cfgunit_ini_root root;
  cfgunit_ini own{"scorecalc", nullptr};
  cfgunit_ini module{"scorecalc", nullptr};
  cfgunit_ini category{"common", nullptr};
  cfghelper_scorecalc cfg;
};

// Shared by raw pointer between a factory and the sub-modules it makes, so it must outlive them
// all: even their destructors write to it.
struct script {
  std::vector<std::string> journal;
  std::map<std::string, int> answers;  // "<name>:<step>" -> code
  // Names for which the factory answers null instead of a sub-module.
  std::set<std::string> unknown;
  std::vector<int> passes;             // the arguments of run, first_run and final_run
  // Sub-modules constructed and not yet destroyed; back at 0 once each has been deleted.
  int alive = 0;
};

class scripted_submod : public scorecalc::sub_module_base {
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
  // Each override ends here. The key goes to the journal first and is then looked up in answers:
  // with answers["a:init"] = 5, init of "a" returns 5, while a step without an entry returns 0.
  int step(const char* what, int pass = -1) {
    const std::string key = name_ + ":" + what;
    script_->journal.push_back(key);
    // The default of -1 marks steps that take no pass, which keeps them out of passes.
    if (pass >= 0) script_->passes.push_back(pass);
    auto it = script_->answers.find(key);
    return it == script_->answers.end() ? 0 : it->second;
  }

  script* script_;
};

class scripted_factory : public scorecalc::scorecalc_submod_factory {
 public:
  explicit scripted_factory(script* s) : script_(s) {}
  // The factory keeps no pointer to what it makes, so the object stays counted in alive until its
  // receiver deletes it.
  scorecalc::sub_module_i* create(const char* name) override {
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
    // item, node, make_node and drop_node work from the current item, so it has to be selected
    // here.
    tree.select_item(0);
  }
  tree_world(const tree_world&) = delete;
  tree_world& operator=(const tree_world&) = delete;

  DOMElement* item() { return tree.current_item(); }
  DOMElement* node(const char* path) { return tree.find_by_path(path, item()); }
  DOMElement* make_node(const char* path) {
    DOMElement* n = node(path);
    return n ? n : tree.create_by_path(path, item(), 1, 0, 0);
  }
  void drop_node(const char* name) { tree.delete_by_path(name, item()); }
  // A paper tree with a root hung on node path.
  paper_info_mgr* hang_tree(const char* path) {
    // Stored before the raw pointer is handed out; the vector may grow later without moving the
    // paper tree itself.
    trees.push_back(std::make_unique<paper_info_mgr>());
    paper_info_mgr* t = trees.back().get();
    DOMElement* r = nullptr;
    t->create_root("rec", &r, &heap);
    tree.set_paper_info(make_node(path), t);
    return t;
  }
  // A rec paper tree at path whose root holds these floats.
  paper_info_mgr* rec_paper(const char* path, const std::map<std::string, float>& values) {
    paper_info_mgr* t = hang_tree(path);
    // The values become attributes of the paper tree's own root, not of the evaluation node it
    // hangs on.
    for (const auto& [name, value] : values) set_ref_attr(t->get_root(), name.c_str(), value, k_attr_kind_output, &heap);
    return t;
  }
  void set_flag(DOMElement* node, bool value) { set_ref_attr(node, "ATTR_FLOW_FLAG", value, k_attr_kind_output, &heap); }
  // 1 / 0 for a stored flag, -1 for none.
  int flag(DOMElement* node) {
    bool value = false;
    return get_ref_attr("ATTR_FLOW_FLAG", node, &tree, &value) == 0 ? int(value) : -1;
  }
  // The list stays owned by lists; the slot call and the caller get the same raw pointer.
  int32_list* put_list(const char* name) {
    lists.push_back(std::make_unique<int32_list>());
    put_slot_data(&heap, make_node(name), &tree, lists.back().get());
    return lists.back().get();
  }

  // Members are destroyed in reverse order: tree first, then lists and trees, and last the heap
  // that was passed in to build them.
  heap_mgr heap;
  std::vector<std::unique_ptr<paper_info_mgr>> trees;  // outlive the evaluation tree that hangs them
  std::vector<std::unique_ptr<int32_list>> lists;
  eva_data_mgr tree;
  DOMElement* root = nullptr;
};

}  // namespace scorecalc_test

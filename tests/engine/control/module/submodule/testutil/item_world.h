#pragma once
// Tests only: what the tests of modules built on sub-modules share besides scripted sub-modules:
// the shipped configuration texts, configuration units built in memory, and an evaluation tree
// whose current item gets nodes, contents and paper trees on request.
#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/cfgunit.h"
#include "tests/engine/text/paper/testutil/main_module.h"
#include "tests/platform/win/testutil/scratch.h"

namespace submod_test {

// A shipped configuration file (a path below data/engine/cfg) as text.
inline std::string shipped_cfg_text(const std::string& relative) {
  return testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/" + relative);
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

// A module's configuration over in-memory units: the own unit from a text (its child at own_path
// after parsing under that path's first part), an empty module section, and the shipped
// read_sentence category's "module\common" as the category section.
template <class Cfg>
struct module_units {
  // name: the module's name (of the own and module units); file: the own text's file name in logs.
  module_units(const std::string& own_text, const std::string& own_path, const char* name, const char* file)
      : own(name, nullptr), module(name, nullptr) {
    const std::string top = own_path.substr(0, own_path.find('\\'));
    cfgunit_ini::parse_text(&root, own_text, 0, top, file);
    cfgunit_ini::parse_text(&root, shipped_cfg_text("category/read_sentence.cfu"), 1, "read_sentence",
                            "read_sentence.cfu");
    own.copy_to("", root.find_child(own_path.c_str()));
    category.copy_to("", root.find_child("read_sentence\\module\\common"));
  }
  module_units(const module_units&) = delete;
  module_units& operator=(const module_units&) = delete;

  int load() { return cfg.load_cfg_vars(&own, &module, &category); }
  void put(const std::string& path, const std::string& key, const std::string& value) {
    unit_at(&own, path)->put_item(key, value, 0);
  }
  void drop(const std::string& path, const std::string& key) { unit_at(&own, path)->remove_item(key.c_str()); }

  cfgunit_ini_root root;
  cfgunit_ini own;
  cfgunit_ini module;
  cfgunit_ini category{"common", nullptr};
  Cfg cfg;
};

// An evaluation tree with one current item. Paper trees hung by hang_tree get a root named
// tree_root, or the node's name when it is null.
class tree_world {
 public:
  explicit tree_world(const char* tree_root = nullptr) : tree_root_(tree_root) {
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
  // The item's child at path, made when missing.
  DOMElement* make_node(const char* path) {
    DOMElement* n = node(path);
    return n ? n : tree.create_by_path(path, item(), 1, 0, 0);
  }
  void drop_node(const char* path) { tree.delete_by_path(path, item()); }
  // A paper tree with a root hung on the node at path.
  paper_info_mgr* hang_tree(const char* path) {
    trees.push_back(std::make_unique<paper_info_mgr>());
    paper_info_mgr* t = trees.back().get();
    DOMElement* r = nullptr;
    t->create_root(tree_root_ ? tree_root_ : path, &r, &heap);
    tree.set_paper_info(make_node(path), t);
    return t;
  }
  // An int32 list as the content of the node at path (stands for any content a test only binds).
  int32_list* put_list(const char* path) {
    lists.push_back(std::make_unique<int32_list>());
    put_slot_data(&heap, make_node(path), &tree, lists.back().get());
    return lists.back().get();
  }

  heap_mgr heap;  // the evaluation tree's registry
  std::vector<std::unique_ptr<paper_info_mgr>> trees;  // outlive the evaluation tree that hangs them
  std::vector<std::unique_ptr<int32_list>> lists;
  eva_data_mgr tree;
  DOMElement* root = nullptr;

 private:
  const char* tree_root_;
};

}  // namespace submod_test

#pragma once
// Tests only: the decoding flow over scripted sub-modules and an evaluation tree. Every name of
// the list produces a scripted_submod (it records "<name>:<step>" in the script's journal and
// answers the code set for that step, by default 0; an action set for the step runs first),
// except the names listed as unknown. The world loads the shipped configuration (with the common
// unit's overrides), keeps an evaluation tree whose current item gets nodes on request, and makes
// recognition trees with or without root and sentence.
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
#include "engine/decode/decinvoke/decinvoke_business.h"
#include "engine/decode/decinvoke/sub_module_base.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "engine/text/paper/testutil/main_module.h"

namespace decinvoke_test {

struct script {
  std::vector<std::string> journal;
  std::map<std::string, int> answers;  // "<name>:<step>" -> code
  std::map<std::string, std::function<void(decinvoke::submod_data&)>> actions;
  std::set<std::string> unknown;
  int alive = 0;
  bool base_ready = false;  // ready answers as the bare sub-module's unless a code is set
};

class scripted_submod : public decinvoke::sub_module_base {
 public:
  scripted_submod(const char* name, script* s) : sub_module_base(name), script_(s) { ++script_->alive; }
  ~scripted_submod() override { --script_->alive; }

  int init() override { return step("init"); }
  int fini() override {
    sub_module_base::fini();
    return step("fini");
  }
  int reset() override { return step("reset"); }
  int clear() override { return step("clear"); }
  int ready() override { return step("ready", script_->base_ready ? sub_module_base::ready() : 0); }
  int run(int) override { return step("run"); }
  int first_run(int) override { return step("first_run"); }
  int final_run(int) override { return step("final_run"); }

 private:
  int step(const char* what, int code = 0) {
    const std::string key = name_ + ":" + what;
    script_->journal.push_back(key);
    if (auto a = script_->actions.find(key); a != script_->actions.end() && submod_data_) a->second(*submod_data_);
    auto it = script_->answers.find(key);
    return it == script_->answers.end() ? code : it->second;
  }

  script* script_;
};

class scripted_factory : public decinvoke::decinvoke_submod_factory {
 public:
  explicit scripted_factory(script* s) : script_(s) {}
  decinvoke::sub_module_i* create(const char* name) override {
    if (script_->unknown.count(name)) return nullptr;
    return new scripted_submod(name, script_);
  }

 private:
  script* script_;
};

class world {
 public:
  world() {
    paper_test::main_module();
    tree.create_root("eval", &root, &heap);
    const char* items[] = {"eval\\item"};
    tree.set_items(items, 1);
    tree.select_item(0);
  }
  world(const world&) = delete;
  world& operator=(const world&) = delete;

  // Loads the configuration with the common overrides set so far; 0 or the load's code.
  int load() { return cfg.load(); }
  void set(const std::string& section, const std::string& key, const std::string& value) {
    put_item(&cfg.common, section, key, value);
  }
  decinvoke::submod_refs refs() {
    decinvoke::submod_refs r;
    r.params = &cfg.cfg;
    r.this_eva_data = &tree;
    r.module_unit = cfg.own;
    r.proc_unit = &cfg.section;
    r.value_heap = &module_heap;
    return r;
  }
  // A flow over scripted sub-modules for list, its references set (configuration loaded).
  std::unique_ptr<decinvoke::decinvoke_business> flow(const std::string& list) {
    set("sub_module", "value", list);
    load();
    auto f = std::make_unique<decinvoke::decinvoke_business>(std::make_unique<scripted_factory>(&s));
    f->copy_refs(refs());
    return f;
  }

  DOMElement* item() { return tree.current_item(); }
  DOMElement* node(const char* path) { return tree.find_by_path(path, item()); }
  DOMElement* make_node(const char* name) {
    DOMElement* n = node(name);
    return n ? n : tree.create_by_path(name, item(), 1, 0, 0);
  }
  // A feature buffer of frames x 39 values (value = frame index) as the content of node name.
  feature_buffer<float>* put_features(const char* name, int frames, int dim = 13, int order = 3) {
    feature_buffer<float>* b = nullptr;
    alloc_pooled(&heap, &b);
    b->set_dims(dim, order, 6000);
    std::vector<float> frame(static_cast<std::size_t>(dim * order));
    for (int f = 0; f < frames; ++f) {
      std::fill(frame.begin(), frame.end(), static_cast<float>(f));
      b->write(frame.data(), static_cast<std::uint32_t>(frame.size() * sizeof(float)));
    }
    put_slot_data(&heap, make_node(name), &tree, b);
    return b;
  }
  // An int32 list as the content of node name (stands for any content the tests only bind).
  int32_list* put_list(const char* name) {
    lists.push_back(std::make_unique<int32_list>());
    put_slot_data(&heap, make_node(name), &tree, lists.back().get());
    return lists.back().get();
  }
  // A recognition tree: root (named root_name) when asked, with sentence / word nodes when asked.
  paper_info_mgr* make_tree(bool with_root, bool with_sentence, const char* root_name = "rec") {
    trees.push_back(std::make_unique<paper_info_mgr>());
    paper_info_mgr* t = trees.back().get();
    DOMElement* r = nullptr;
    if (with_root) t->create_root(root_name, &r, &heap);
    if (with_root && with_sentence) t->create_child(r, -1, "sentence", 1, 1, 1);
    return t;
  }
  // A word below the tree's first sentence (made when missing) with content and, unless dp is
  // null, its "dp_message"; phones "p1", "p2" below it with times.
  DOMElement* add_word(paper_info_mgr* t, const char* content, const int* dp, int phones = 0) {
    DOMElement* r = t->get_root();
    DOMElement* s = t->first_at_level(r, "sentence", 0);
    if (!s) s = t->create_child(r, -1, "sentence", 1, 1, 1);
    DOMElement* w = t->create_child(s, -1, "word", 1, 1, 1);
    put_private_attr_text(&heap, w, "content", content);
    put_heap_value(&heap, "beg_pos", w, std::int32_t{1}, 1);
    put_heap_value(&heap, "end_pos", w, std::int32_t{2}, 1);
    if (dp) put_heap_value(&heap, "dp_message", w, std::int32_t{*dp}, 1);
    for (int i = 0; i < phones; ++i) {
      DOMElement* p = t->create_child(w, -1, "phone", 1, 1, 1);
      put_private_attr_text(&heap, p, "content", i ? "p2" : "p1");
      put_heap_value(&heap, "beg_pos", p, std::int32_t{10 * i}, 1);
      put_heap_value(&heap, "end_pos", p, std::int32_t{10 * i + 9}, 1);
    }
    return w;
  }

  script s;
  units cfg;
  heap_mgr heap;         // the evaluation tree's registry
  heap_mgr module_heap;  // the module's own
  std::vector<std::unique_ptr<paper_info_mgr>> trees;  // outlive the evaluation tree that hangs them
  std::vector<std::unique_ptr<int32_list>> lists;
  eva_data_mgr tree;
  DOMElement* root = nullptr;
};

}  // namespace decinvoke_test

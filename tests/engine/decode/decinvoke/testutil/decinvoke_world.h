#pragma once
// Tests only: the decoding flow over the shared scripted sub-modules and evaluation tree. The
// world loads the shipped configuration (with the common unit's overrides), keeps an evaluation
// tree whose current item gets nodes on request, and makes recognition trees with or without root
// and sentence.
#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "tests/engine/control/module/submodule/testutil/item_world.h"
#include "tests/engine/control/module/submodule/testutil/scripted_submods.h"
#include "engine/control/named/heap_forms.h"
#include "engine/decode/decinvoke/decinvoke_business.h"
#include "engine/decode/decinvoke/sub_module_base.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_units.h"

namespace decinvoke_test {

using script = submod_test::script<decinvoke::submod_data>;
using scripted_submod = submod_test::scripted_submod<decinvoke::sub_module_base>;
using scripted_factory = submod_test::scripted_factory<decinvoke::sub_module_base, decinvoke::decinvoke_submod_factory>;

class world : public submod_test::tree_world {
 public:
  world() = default;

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
  heap_mgr module_heap;  // the module's own
};

}  // namespace decinvoke_test

/*
 * Runs the sub-modules through the phases of an item and links the trees found in the shared
 * record into the evaluation tree. Sub-modules and flow exchange results only through that record:
 * the walk comes first in both run phases, and the trees are looked up after it succeeds.
 * first_run publishes the newest recognition tree as it stands, while final_run picks a result
 * tree, completes it and publishes it under the same configured path. Both go through hang, and
 * final_run calls ensure_root before it because the text forms are written on the trees' roots.
 */
#include "engine/decode/decinvoke/decinvoke_business.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/inner/tree_values.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace decinvoke {

namespace {

int fail() { return scom::ret_code(scom::ec::fail); }

// A null tree or one without a root counts as having no sentence, so the search in final_run can
// pass any entry here.
bool has_sentence(paper_info_mgr_i* tree) {
  DOMElement* root = tree ? tree->get_root() : nullptr;
  return root && tree->get_descendant(root, 0, "sentence", paper_info_mgr_i::kind_node);
}

// The getters' return codes are ignored, so the initial zeros and the empty string are what an
// unset attribute prints as.
void attr_line(DOMElement* node, std::string* out) {
  std::int32_t beg = 0, end = 0;
  float gwpp = 0, nat = 0, chi = 0, eng = 0;
  std::string content;
  get_private_attr_int(nullptr, node, "beg_pos", &beg, false);
  get_private_attr_int(nullptr, node, "end_pos", &end, false);
  get_private_attr_text("content", node, &content);
  get_private_attr_float("gwpp", node, nullptr, &gwpp);
  get_private_attr_float("nat_likelihood", node, nullptr, &nat);
  get_private_attr_float("chi_likelihood", node, nullptr, &chi);
  get_private_attr_float("eng_likelihood", node, nullptr, &eng);
  // The first call only measures; format and arguments must stay identical in both calls. With
  // everything unset the line has 41 characters, so the buffer gets 42 for the terminating null
  // and is then cut back to 41.
  const int n = std::snprintf(nullptr, 0, "%d\t%d\t%s\t%f\t%f\t%f\t%f\n", beg, end, content.c_str(), gwpp, nat, chi, eng);
  std::string line(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(line.data(), line.size(), "%d\t%d\t%s\t%f\t%f\t%f\t%f\n", beg, end, content.c_str(), gwpp, nat, chi, eng);
  line.resize(static_cast<std::size_t>(n));
  *out += line;
}

}  // namespace

namespace {
constexpr pexa::submod_proxy_lines k_lines{"decinvoke::business", false, false, "decinvoke::decinvoke_business", false};
}  // namespace

decinvoke_business::decinvoke_business() : decinvoke_business(std::make_unique<decinvoke_submod_factory>()) {}

decinvoke_business::decinvoke_business(std::unique_ptr<decinvoke_submod_factory> factory)
    : submod_proxy(k_lines, std::move(factory)) {}

// fini runs here because virtual calls made from the base destructor would no longer reach this
// class's overrides.
decinvoke_business::~decinvoke_business() { fini(); }

cfghelper_decinvoke* decinvoke_business::configuration() { return data()->params; }
const char* decinvoke_business::listed_names(const cfghelper_decinvoke& cfg) { return cfg.sub_module.value.c_str(); }

int decinvoke_business::copy_refs(const submod_refs& refs) {
  data()->set_refs(refs);
  return 0;
}

// Falls back to the record's heap both when there is no evaluation tree and when its root yields
// no heap.
heap_mgr* decinvoke_business::value_heap() {
  eva_data_mgr_i* dm = data()->this_eva_data;
  heap_mgr* tree_heap = dm ? node_heap(dm->get_root()) : nullptr;
  return tree_heap ? tree_heap : data()->value_heap;
}

int decinvoke_business::reset() {
  if (const int rc = walk("reset", [](sub_module_i* m) { return m->reset(); })) return rc;
  // Emptied only after the walk, so a failing sub-module leaves the record as it was.
  data()->empty(false);
  return 0;
}

int decinvoke_business::clear() {
  if (const int rc = walk("clear", [](sub_module_i* m) { return m->clear(); })) return rc;
  data()->empty(true);
  return 0;
}

int decinvoke_business::ready() {
  // A new item asks for its first recognition pass; the recognition passes clear the flag.
  data()->beam_flag = true;
  // The beam flag is already set at this point, even when the list is empty.
  if (factory().count() == 0) return 0;
  return factory().begin()->second->ready();
}

int decinvoke_business::first_run(int pass) {
  if (const int rc = walk("first_run", [pass](sub_module_i* m) { return m->first_run(pass); })) return rc;
  submod_data& d = *data();
  // No tree yet is a success: nothing is hung and newest_ keeps its former value.
  if (d.rec_trees.empty()) return 0;
  newest_ = d.rec_trees.back().tree;
  // newest_ is assigned before this test, so newest_tree can return null or a tree without a root.
  if (!newest_ || !newest_->get_root()) return 0;
  DOMElement* item = d.this_eva_data ? d.this_eva_data->current_item() : nullptr;
  return hang(d.params ? d.params->flow.rec_paper_name.c_str() : "", item, newest_);
}

// An existing node is reused, so a later call with the same path gives that node the new tree. An
// empty path is an error, which is how first_run fails when there is no configuration.
int decinvoke_business::hang(const char* path, DOMElement* item, paper_info_mgr_i* tree) {
  eva_data_mgr_i* dm = data()->this_eva_data;
  if (!dm || !item || !path || !*path) return fail();
  DOMElement* node = dm->find_by_path(path, item);
  if (!node) node = dm->create_by_path(path, item, 1, 1, 0);
  if (!node) return fail();
  return dm->set_paper_info(node, tree);
}

// The paper's own root name wins if it can be read and is not empty; without a configuration
// either, the result is an empty string.
std::string decinvoke_business::paper_root_name() {
  submod_data& d = *data();
  DOMElement* root = d.paper_tree ? d.paper_tree->get_root() : nullptr;
  char name[256] = {};
  if (root && d.paper_tree->get_node_name(root, name, sizeof name) == 0 && name[0]) return name;
  return d.params ? d.params->flow.rec_paper_name : std::string();
}

// The tree must not be null. An existing root is left untouched, including its name and tree_type.
int decinvoke_business::ensure_root(paper_info_mgr_i* tree, const std::string& name, int type) {
  if (tree->get_root()) return 0;
  DOMElement* root = nullptr;
  heap_mgr* heap = value_heap();
  if (const int rc = tree->create_root(name.c_str(), &root, heap)) return rc;
  return put_heap_value(heap, "tree_type", root, static_cast<std::int32_t>(type), 1);
}

int decinvoke_business::final_run(int pass) {
  if (const int rc = walk("final_run", [pass](sub_module_i* m) { return m->final_run(pass); })) return rc;
  submod_data& d = *data();
  DOMElement* item = d.this_eva_data ? d.this_eva_data->current_item() : nullptr;
  // The sub-modules have already done their final step when a missing item or configuration ends
  // the phase.
  if (!item) {
    log_debug("decinvoke_business::final_run::get_cur_eval_item current eval item is NULL!");
    return fail();
  }
  const cfghelper_decinvoke* p = d.params;
  if (!p) return fail();
  heap_mgr* heap = value_heap();
  int rc = 0;

  rec_tree_entry* chosen = nullptr;
  // Searches from the newest entry back. With three trees of which the first two have a sentence,
  // the second is chosen; if none has one, the third is.
  for (auto it = d.rec_trees.rbegin(); it != d.rec_trees.rend() && !chosen; ++it)
    if (has_sentence(it->tree)) chosen = &*it;
  if (!chosen && !d.rec_trees.empty()) chosen = &d.rec_trees.back();
  if (chosen && chosen->tree) {
    chosen->chosen = true;
    paper_info_mgr_i* tree = chosen->tree;
    if ((rc = ensure_root(tree, paper_root_name(), 0)) != 0) return rc;
    if ((rc = hang(p->flow.rec_paper_name.c_str(), item, tree)) != 0) return rc;
    // The evaluation tree now refers to it: its publisher keeps it past the item's clear.
    for (worked_data_entry& e : d.work_list)
      if (e.data == tree) e.taken = true;
    if (p->flow.is_output_str) rc = put_private_attr_text(heap, tree->get_root(), "rec_mlf", tree_text(tree).c_str());
  }
  // This tree takes its root name and its path from the same setting, and a newly made root gets
  // type 2 instead of 0.
  if (d.trvd_tree) {
    const std::string& name = p->trc_strategy.rec_paper_name;
    if ((rc = ensure_root(d.trvd_tree, name, 2)) != 0) return rc;
    if ((rc = hang(name.c_str(), item, d.trvd_tree)) != 0) return rc;
  }
  if (d.resplit_tree) {
    if ((rc = ensure_root(d.resplit_tree, paper_root_name(), 0)) != 0) return rc;
    if ((rc = hang(p->flow.resplit_rec_paper_name.c_str(), item, d.resplit_tree)) != 0) return rc;
    // The re-split text goes on the root of trvd_tree, which the block above has ensured; without
    // that tree the re-split paper is hung but its text is not written.
    if (p->flow.is_output_str && d.trvd_tree)
      rc = put_private_attr_text(heap, d.trvd_tree->get_root(), "split_info", tree_text(d.resplit_tree).c_str());
  }
  return rc;
}

std::string decinvoke_business::tree_text(paper_info_mgr_i* tree) {
  std::string text;
  DOMElement* root = tree ? tree->get_root() : nullptr;
  const int kind = paper_info_mgr_i::kind_node;
  // A null or rootless tree skips the loop and yields just the closing ".\n".
  for (DOMElement* word = root ? tree->first_at_level(root, "word", kind) : nullptr; word;
       word = tree->next_of_kind(word, kind, root)) {
    std::string content;
    get_private_attr_text("content", word, &content);
    // Such a word has its content twice: a "sil" from 0 to 100 gives the line "sil" and then an
    // attribute line starting 0, 100, sil.
    if (content == "fil" || content == "sil" || content == "filv" || content == "silv") {
      text += content + "\n";
      attr_line(word, &text);
      continue;
    }
    std::int32_t dp = 0;
    // Skipping the word drops its phones too, so a word with 16 leaves no trace in the text.
    if (get_private_attr_int(nullptr, word, "dp_message", &dp, false) != 0 || dp == 16) continue;
    text += content + "\n";
    for (DOMElement* phone = tree->first_at_level(word, "phone", kind); phone;
         phone = tree->next_of_kind(phone, kind, word))
      attr_line(phone, &text);
  }
  return text + ".\n";
}

}  // namespace decinvoke

/*
 * Turns the configured category names into objects, runs them over the current item and packs the
 * scores they left on the recognised paper's root into one record. init builds the category list,
 * first_run rebuilds it if clear has emptied it and resolves the resources of the final mapping
 * requests, and final_run scores and gathers. rec_inst_ is refreshed by update_worked_data, which
 * has to succeed before the root is read. The two loaded flags tell fini which resources were made
 * for this item and have to be released.
 */
#include "engine/scoring/category/score_mapping.h"

#include <new>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named_data.h"
#include "engine/data/params/param_set.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"
#include "engine/framework/unique_stamp.h"
#include "engine/res/models/pw_res.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/scoring/category/pw_map.h"
#include "engine/scoring/category/score_regression.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/submod_data.h"

namespace scorecalc {

namespace {

int fail() { return scom::ret_code(scom::ec::fail); }

// The element above node, or null.
DOMElement* parent_element(eva_data_mgr_i* dm, DOMElement* node) {
  // The type check matters at the top of the tree: the parent of the root element is the document
  // node, which is not an element and must not be cast to one.
  XERCES_CPP_NAMESPACE::DOMNode* p = node ? dm->parent_of(node) : nullptr;
  return p && p->getNodeType() == XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(p) : nullptr;
}

}  // namespace

score_mapping::~score_mapping() { fini(); }

// Empties the list of plain pointers; the objects themselves stay in owned_ until clear().
int score_mapping::clear_categories() {
  categories_.clear();
  return 0;
}

int score_mapping::init() {
  func_trace trace("scorecalc::score_mapping::init");
  clear_categories();
  return create_sc_proc();
}

int score_mapping::create_sc_proc() {
  // Without a configuration the list is empty, so the method succeeds with no category.
  const std::string list = submod_data_ && submod_data_->cfg ? submod_data_->cfg->score_mapping.score_category : "";
  std::vector<std::string> pieces;
  scom::split_str("|", list.c_str(), &pieces, true, true);
  for (std::string& piece : pieces) {
    scom::trim_gbk(piece, ' ', true);
    if (piece.empty()) continue;
    if (score_category_i* known = find_category(categories_, piece)) {
      // One object per name: the repeat is logged and not listed again.
      log_warning("scorecalc::score_mapping::create_sc_proc \"%s\" is listed again, kept once", piece.c_str());
      known->set_submod_data(submod_data_);
      continue;
    }
    // Null stands for an unknown name and for a failed allocation alike; either one stops the
    // set-up.
    score_category_i* made = create_category(piece);
    if (!made) {
      log_error("scorecalc::score_mapping::create_sc_proc \"%s\" is illegal score proc!", piece.c_str());
      return fail();
    }
    // owned_ holds the object and categories_ repeats the pointer without owning it, so an object
    // must not leave owned_ while it is still listed.
    owned_.emplace_back(made);
    made->set_submod_data(submod_data_);
    categories_.push_back(made);
  }
  return 0;
}

int score_mapping::update_worked_data() {
  eva_data_mgr_i* dm = submod_data_ ? submod_data_->data_mgr : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) {
    log_error("scorecalc::score_mapping::update_worked_data current eval item is NULL!");
    return -1;
  }
  // A non-null item proves that submod_data_ and its data manager are set; cfg is not tested and
  // must be set before this call. An empty paper name skips the search and ends in the error
  // below.
  const std::string& rec_name = submod_data_->cfg->flow.rec_paper_name;
  DOMElement* n = rec_name.empty() ? nullptr : dm->find_by_path(rec_name.c_str(), item);
  if (!n) {
    log_error("scorecalc::score_category_base::load_model rec_ppr_inst is NULL!");
    return -1;
  }
  rec_inst_ = dm->get_paper_info(n);
  return rec_inst_ ? 0 : -1;
}

int score_mapping::first_run(int) {
  func_trace trace("scorecalc::score_mapping::first_run");
  // Categories are made again for an instance whose clean-up destroyed them.
  if (owned_.empty() && categories_.empty())
    if (const int r = create_sc_proc()) return r;
  // Comes before set_final_adjust_attrs, which uses submod_data_ and the current item without
  // testing them; success here proves both.
  if (const int r = update_worked_data()) {
    log_error("speechproc::score_mapping::first_run update_worked_data failed!");
    return r;
  }
  if (set_final_adjust_attrs() != 0) return fail();
  return 0;
}

int score_mapping::load_set_res(std::string* resolved, const std::string& default_name, const std::string& paper_name,
                                bool* created) {
  return load_paper_pw_res(submod_data_->cfg->res.package, default_name, paper_inst_, paper_name, resolved, created,
                           "scorecalc::score_mapping::load_set_res");
}

int score_mapping::set_final_adjust_attrs() {
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  // With a single item no request is written and no resource is resolved.
  if (dm->item_count() == 1) return 0;
  const score_mapping_cfg& c = submod_data_->cfg->score_mapping;
  DOMElement* item = dm->current_item();
  heap_mgr* heap = submod_data_->attr_pools;
  // The resource is resolved before the attributes are written, so a failed load leaves no request
  // that names a missing table.
  if (c.do_final_pw) {
    if (const int r = load_set_res(&pw_res_name_, c.final_pw_res_default, c.final_pw_ppr_res_name, &pw_res_loaded_))
      return r;
    DOMElement* target = c.is_little_item_pw ? item : parent_element(dm, item);
    const std::int32_t flags = c.is_little_item_pw ? 1 : 257;
    put_private_value(heap, target, "ATTR_DO_FINAL_PW", true, flags);
    put_heap_string(heap, pw_res_name_.c_str(), target, "ATTR_FINAL_PW_RES_NAME", flags);
  }
  if (c.do_final_scatter) {
    if (const int r = load_set_res(&scatter_res_name_, c.final_scatter_res_default, c.final_scatter_ppr_res_name,
                                   &scatter_res_loaded_))
      return r;
    DOMElement* target = c.is_little_item_scatter ? item : parent_element(dm, item);
    // The attribute kind is 257 for either target here, while the piecewise request above uses 1
    // on the item itself.
    put_private_value(heap, target, "ATTR_DO_FINAL_SCATTER", true, 257);
    put_heap_string(heap, scatter_res_name_.c_str(), target, "ATTR_FINAL_SCATTER_RES_NAME", 257);
  }
  return 0;
}

int score_mapping::final_run(int) {
  func_trace trace("scorecalc::score_mapping::final_run");
  if (const int r = for_each_category_ready(categories_)) return r;
  for_each_category_calc(categories_);
  // Looks the recognised paper up again for the current item, because rec_inst_ is dereferenced
  // below.
  if (const int r = update_worked_data()) {
    log_error("speechproc::score_mapping::first_run update_worked_data failed!");
    return r;
  }
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  param_set params;
  get_param_set(dm->get_root(), "ATTR_PARAMETERS", &params, nullptr);
  param_entry* region = nullptr;
  if (const int r = params.find_param("region", &region)) return r;
  // An entry that exists but holds something other than text is refused like a missing one.
  if (!region || region->value_type() != k_param_string) return scom::ret_code(scom::ec::param_type_missing);
  std::string region_text;
  region->get_value(&region_text);

  DOMElement* root = rec_inst_->get_root();
  heap_mgr* heap = submod_data_->attr_pools;
  tagPXEScoreResult rec;
  if (region_text == "ielts") {
    const char* parts[] = {"fc_score", "gra_score", "lr_score", "pron_score"};
    // The parts fill words 11 to 14 in the order of the array: fc 11, gra 12, lr 13, pron 14.
    for (int i = 0; i < 4; ++i) get_ref_attr(parts[i], root, dm, &rec.words[11 + i]);
    // The first cast makes the whole sum double. Parts of 3, 4, 4 and 5 add up to 16 and give 4.0.
    const double total = (static_cast<double>(rec.words[12]) + rec.words[11] + rec.words[13] + rec.words[14]) * 0.25;
    // Has to precede the loop over fields, which reads total_score back from the root into word 0.
    put_private_value(heap, root, "total_score", static_cast<float>(total), 257);
  }
  // Pairs an attribute of the root with its position in the record. The order of the rows is free,
  // the positions are not: readers of score_struct find a score by its index.
  const struct {
    const char* name;
    int field;
  } fields[] = {{"total_score", 0},    {"accuracy_score", 8}, {"integrity_score", 7}, {"fluency_score", 4},
                {"standard_score", 9}, {"phone_score", 2},    {"speeking_speed", 10}, {"tone_score", 3}};
  // Runs before the loop because snr_value and tone_score share word 3: a tone score found on the
  // root replaces the value read here.
  if (result_node_) get_ref_attr("snr_value", result_node_, dm, &rec.words[3]);
  for (const auto& f : fields) get_ref_attr(f.name, root, dm, &rec.words[f.field]);
  put_score_result(heap, root, "score_struct", rec, 1);
  if (result_node_) put_score_result(heap, result_node_, "score_struct", rec, 257);
  std::string arr;
  // Regression categories write this text on the root while they calculate, if the flow asks for
  // it, so it is read after they have run.
  read_node_text("score_arr_str", &arr, root);
  if (result_node_) put_heap_string(heap, arr.c_str(), result_node_, "score_arr_str", 257);
  return 0;
}

// Releases a resource made for this item and leaves a default one in its package. Flag and name
// are cleared in both cases, so a second call, such as fini from the destructor after an earlier
// fini, releases nothing twice.
void score_mapping::release_loaded(bool* loaded, std::string* name) {
  if (*loaded && submod_data_ && submod_data_->cfg) release_pw_res(submod_data_->cfg->res.package, *name);
  *loaded = false;
  name->clear();
}

int score_mapping::fini() {
  func_trace trace("scorecalc::score_mapping::fini");
  release_loaded(&pw_res_loaded_, &pw_res_name_);
  release_loaded(&scatter_res_loaded_, &scatter_res_name_);
  return clear();
}

int score_mapping::reset() {
  func_trace trace("scorecalc::score_mapping::fini");
  pw_res_loaded_ = false;
  scatter_res_loaded_ = false;
  return 0;
}

// Resets the categories while they still exist, since a reset may have to undo work outside the
// object: score_regression_chpt removes its paper models from the package there. The plain
// pointers go before their owners. With both lists empty, the next first_run makes the categories
// again.
int score_mapping::clear() {
  for (score_category_i* c : categories_) c->reset();
  categories_.clear();
  owned_.clear();
  return 0;
}

}  // namespace scorecalc

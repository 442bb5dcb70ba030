/*
 * Calculates feature lists for the syllables, words, sentences and root of the recognition tree
 * and hangs them on the tree's nodes. first_run fetches the user model and the resources and fills
 * the context; run and final_run then share tree_sc_eftr_calc, and only the final pass goes on to
 * root_pass. One generator and one context serve all levels: the generator is cleared and given
 * the level's factories before each level, and the context is pointed at the node before each
 * calculation. The "is_calc_ftr" mark on a node decides whether a pass calculates it. Lists and
 * shared maps are owned by this object and live until fini.
 */
#include "engine/features/featextract/feature_extract.h"

#include <xercesc/dom/DOMElement.hpp>

#include <cstdio>
#include <fstream>
#include <limits>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/params/param_set.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/exception.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/inner/tree_values.h"
#include "engine/features/featextract/calculator.h"
#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/features/featextract/submod_data.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"
#include "engine/framework/unique_stamp.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/lexical/data_res.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/svm_res.h"
#include "engine/res/models/w2v_model_res.h"
#include "engine/res/res_resource.h"
#include "engine/res/trvd_res_if.h"
#include "engine/resmanage/res_pack_if.h"
#include "platform/win/file.h"

namespace featextract {

namespace {

constexpr int k_any = paper_info_mgr_i::kind_node;
constexpr std::int32_t k_flags = 1;
// The warm_data answer that root_pass turns into an exception mark on the root and a return of 0,
// not into a failure.
constexpr int k_no_speech = 28673;

int fail() { return scom::ret_code(scom::ec::fail); }
int res_absent() { return 1294; }    // "资源不存在"
int res_missing() { return 1282; }   // "资源缺失"
int res_not_made() { return 1281; }  // "加载资源"

// A timing scope: enter and leave lines and the elapsed time.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

// Null for an empty name or when there is no package manager; find_typed takes that null and gives
// null in turn.
sres::SRes_Pack* package_named(const std::string& name) {
  auto* mngr = static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr());
  return mngr && !name.empty() ? mngr->find_package(name.c_str()) : nullptr;
}

// The resource's typed interface when it has interface I, else null.
template <class I>
I* typed(sres::SRes_Resource* res) {
  void* p = nullptr;
  if (!res || res->query_if(nullptr, &p) != 0 || !p) return nullptr;
  return dynamic_cast<I*>(static_cast<sres::res_if*>(p));
}

// A null package, an empty name, an absent resource and one of the wrong type all give the same
// null, so the caller cannot tell them apart.
template <class I>
I* find_typed(sres::SRes_Pack* pack, const std::string& name) {
  return pack && !name.empty() ? typed<I>(pack->find_resource(name.c_str(), nullptr)) : nullptr;
}

// compute_node clears this mark after a successful calculation, so a later pass skips the node
// until the mark is set again.
bool marked(DOMElement* node) {
  bool v = true;  // a node decoding never marked counts as marked
  get_private_value("is_calc_ftr", node, &v);
  return v;
}

// Pieces that are empty after trimming are dropped: "a||b" gives a and b, and an empty text gives
// an empty list.
std::vector<std::string> split_names(const std::string& text) {
  std::vector<std::string> pieces, names;
  scom::split_str("|", text.c_str(), &pieces, true, true);
  for (std::string& p : pieces) {
    scom::trim_gbk(p, ' ', true);
    if (!p.empty()) names.push_back(p);
  }
  return names;
}

// Strips every byte up to 0x20 at both ends, so tabs and newlines go too. The cast to unsigned
// char keeps bytes above 0x7f from comparing as negative and being stripped where char is signed.
std::string trimmed(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  return text.substr(b, e - b);
}

// Names, each followed by a tab, a newline, then the values as "%f\t".
std::string list_text(const eftr::score_list& list) {
  // Entries a = 0.5 and b = 1 give "a\tb\t\n0.500000\t1.000000\t": names and values stay in the
  // same column order.
  std::string names, values;
  char buf[64];
  for (const auto& [name, s] : list) {
    names += name + "\t";
    std::snprintf(buf, sizeof buf, "%f\t", static_cast<double>(s.score));
    values += buf;
  }
  return names + "\n" + values;
}

}  // namespace

// Copies the wanted entries in the order of the wanted names, not in the order of all. A name that
// cannot be found ends the call with a failure, and what was copied before it stays in out.
int get_eftr_from_all(eftr::score_list* out, const char* wanted, const char* calculators, const eftr::score_list& all) {
  if (!out) return fail();
  const char* missing = "featextract::get_eftr_from_all can not get eftr from all_root_eftr,Please modify the config file!";
  for (const std::string& w : split_names(wanted ? wanted : "")) {
    if (w != "single_phone_gppp") {
      bool found = false;
      // The search does not stop at the first match, so entries that share the name are all
      // copied.
      for (const auto& e : all)
        if (e.first == w) out->push_back(e), found = true;
      if (!found) {
        log_error("%s", missing);
        return fail();
      }
      continue;
    }
    // This name stands for a run of entries under other names, so its place is worked out from the
    // calculator list; it must be in that list or the call fails.
    const std::vector<std::string> calcs = split_names(calculators ? calculators : "");
    std::size_t i = 0;
    while (i < calcs.size() && calcs[i] != w) ++i;
    if (i == calcs.size()) {
      log_error("%s", missing);
      return fail();
    }
    const std::string next = i + 1 < calcs.size() ? calcs[i + 1] : std::string();
    // With calculators "a|single_phone_gppp|b" and entries a, p1, p2, b, i is 1 and next is "b":
    // p1 and p2 are copied and b ends the run. Starting at i relies on each earlier calculator
    // having given exactly one entry. When the name is last in the list, next is empty and the run
    // goes to the end.
    for (std::size_t k = i; k < all.size(); ++k) {
      if (!next.empty() && all[k].first == next) break;
      out->push_back(all[k]);
    }
  }
  return 0;
}

feature_extract::feature_extract() : sub_module_base("feature_extract") {}

// fini can run more than once: it empties its containers and nulls its pointers, so a call here
// after an earlier fini finds nothing left to free.
feature_extract::~feature_extract() { feature_extract::fini(); }

// Without a configuration the switches keep the values they have.
void feature_extract::load_switches() {
  const cfghelper_featextract* cfg = submod_data_ ? submod_data_->cfg : nullptr;
  if (!cfg) return;
  calc_syll_ = cfg->calc_syll_eftr;
  calc_word_ = cfg->calc_word_eftr;
  calc_sent_ = cfg->calc_sent_eftr;
  output_by_sent_ = cfg->output_ftr_by_sent;
}

// tree_sc_eftr_calc reads the copies of the switches made here, not the configuration itself.
int feature_extract::init() {
  scope s("featextract::feature_extract::init");
  load_switches();
  generator_.set_section(name_);
  return 0;
}

int feature_extract::reset() {
  scope s("featextract::feature_extract::reset");
  return 0;
}

// Undoes create_ppr_res by taking the item's paper model out of the package. The feature lists and
// the shared maps stay; they go in fini.
int feature_extract::clear() {
  scope s("featextract::feature_extract::clear");
  generator_.clear();
  if (ppr_svm_res_) {
    if (sres::SRes_Pack* pack = ppr_svm_res_->package()) {
      int pos = pack->first_resource();
      if (pos) pack->remove_resource_ptr(&pos, ppr_svm_res_);
    }
    ppr_svm_res_ = nullptr;
  }
  // This is an interface of the resource just removed, so it must not outlive it.
  ppr_svm_ = nullptr;
  pca_content_.clear();
  return 0;
}

// The user model's shared entries are walked here, so the user model must still exist when this
// runs with user_model_ set.
int feature_extract::fini() {
  scope s("featextract::feature_extract::fini");
  for (eftr::score_list* l : list_registry_) delete l;
  list_registry_.clear();
  // The user model must not keep pointers to the maps about to go.
  if (user_model_)
    for (usm::shared_entry& e : user_model_->shared)
      for (usm::score_map* m : shared_maps_)
        if (e.scores == m) e = usm::shared_entry{};
  for (usm::score_map* m : shared_maps_) delete m;
  shared_maps_.clear();
  user_model_ = nullptr;
  clear();
  return 0;
}

// user_model_ is overwritten even when nothing is found, so a failure leaves it null and not
// pointing at an earlier item's model.
int feature_extract::get_user_model() {
  eva_data_mgr_i* dm = submod_data_ ? submod_data_->data_mgr : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_USER_MODEL", item) : nullptr;
  usm::user_model_t* um = nullptr;
  if (node) get_slot_data(dm, node, &um);
  user_model_ = um;
  if (!user_model_) {
    log_error("featextract::feature_extract::load_res cannot get user model handle.");
    return fail();
  }
  return 0;
}

// Stops at the first required resource that is absent, with the context fields before it already
// replaced. An unknown package gives null for every lookup, so it shows up as a missing
// "time_gauss".
int feature_extract::load_res() {
  cfghelper_featextract* cfg = submod_data_ ? submod_data_->cfg : nullptr;
  if (!cfg) return res_absent();
  sres::SRes_Pack* pack = package_named(cfg->res.package);
  auto need = [](const void* p, const char* what) {
    if (p) return 0;
    log_error("featextract::feature_extract::load_res Cannot find res %s", what);
    return res_absent();
  };
  context_.time_gauss = find_typed<sres::cost_weight_res_i>(pack, cfg->time_gauss);
  if (const int rc = need(context_.time_gauss, "time_gauss")) return rc;
  // Not checked: this pointer may be null in the context, and so may frewords and stopwords_rej
  // further down.
  context_.cost_phone_weight = find_typed<sres::cost_weight_res_i>(pack, cfg->cost_phone_weight);
  // Optional only while its name is empty: once the configuration names it, it must exist. The
  // null set first keeps a pointer from an earlier load from staying; error_list_rej follows the
  // same rule.
  context_.hmm_rej = nullptr;
  if (!cfg->hmm_res_rej.empty()) {
    context_.hmm_rej = find_typed<sres::hmm_res_i>(pack, cfg->hmm_res_rej);
    if (const int rc = need(context_.hmm_rej, "hmm_res_rej_")) return rc;
  }
  context_.error_list_rej = nullptr;
  if (!cfg->error_list_rej.empty()) {
    context_.error_list_rej = find_typed<sres::err_list_res_i>(pack, cfg->error_list_rej);
    if (const int rc = need(context_.error_list_rej, "error_list_rej_")) return rc;
  }
  // This text comes from the item's paper, not from the package. It is kept in a member because
  // the context only holds a pointer to it.
  if (paper_inst_ && !cfg->pca_res_name.empty()) {
    DOMElement* root = paper_inst_->get_root();
    if (DOMElement* n = root ? paper_inst_->find_by_content(root, "node", "node_name", cfg->pca_res_name.c_str(),
                                                            paper_info_mgr_i::kind_paper)
                             : nullptr)
      get_private_attr_text("content", n, &pca_content_);
  }
  context_.trvd_dict = find_typed<sres::trvd_dict_res_i>(pack, cfg->trvd_dict);
  if (const int rc = need(context_.trvd_dict, "trvd_dict")) return rc;
  context_.stopwords = find_typed<sres::dict_res_i>(pack, cfg->stopwords);
  if (const int rc = need(context_.stopwords, "stop_word")) return rc;
  context_.synonym = find_typed<sres::dict_res_i>(pack, cfg->synonym);
  if (const int rc = need(context_.synonym, "synonym")) return rc;
  context_.morph = find_typed<sres::dict_res_i>(pack, cfg->morph);
  if (const int rc = need(context_.morph, "morph")) return rc;
  context_.styma = find_typed<sres::dict_res_i>(pack, cfg->styma);
  if (const int rc = need(context_.styma, "styma")) return rc;
  context_.frewords = find_typed<sres::dict_res_i>(pack, cfg->frewords);
  // The taggers and the special trigram model are optional: without them "nlp_sent_ros" and
  // "tri_gram_sacle" give 0.
  context_.crf_pos = find_typed<sres::binary_data_res_i>(pack, cfg->crf_pos);
  context_.stopwords_rej = find_typed<sres::dict_res_i>(pack, cfg->stopwords_rej);
  context_.crf_sent_boundary = find_typed<sres::binary_data_res_i>(pack, cfg->crf_sent_boundary);
  context_.lm_special = find_typed<sres::trvd_lm_res_i>(pack, cfg->lm_special_name);
  auto* special_dict = find_typed<sres::trvd_dict_res_i>(pack, cfg->dict_special_name);
  if (context_.lm_special && special_dict) context_.lm_special->set_dict_res(special_dict);
  // The sentence-meaning model is optional too: a resource naming where it lies, loaded at its first
  // use (engine/features/freetxt/meaning_model.h).
  context_.meaning_source.clear();
  if (!cfg->meaning_model.empty()) {
    if (auto* m = find_typed<sres::w2v_model_res_i>(pack, cfg->meaning_model)) context_.meaning_source = m->source();
  }
  // The one resource looked up by a fixed name and not by a configuration key.
  context_.idf = find_typed<sres::cost_weight_res_i>(pack, "idf_res");
  if (!context_.idf) {
    log_error("mapping_coef_prep::load_res_all Cannot find resource idf_res \"%s\".", "idf_res");
    return res_absent();
  }
  // The result does not stop the load: when no paper model can be made, ppr_svm_ keeps its value,
  // which is null after clear, and first_run hands that to the context.
  create_ppr_res();
  return 0;
}

// Makes a resource for this item out of model text carried by the paper: it finds the text, adds a
// resource of the default model's type to the package, loads the text into it, and keeps it for
// clear to remove.
int feature_extract::create_ppr_res() {
  cfghelper_featextract* cfg = submod_data_ ? submod_data_->cfg : nullptr;
  if (!cfg) return 0;
  const std::string& n = cfg->svm_ppr_type;
  ppr_svm_name_.clear();
  // A unit that names no paper model (the free answers' chains) asks for none: nothing to log.
  if (n.empty()) return 0;
  std::string content;
  DOMElement* root = paper_inst_ ? paper_inst_->get_root() : nullptr;
  DOMElement* node =
      root && !n.empty() ? paper_inst_->find_by_content(root, "node", "node_name", n.c_str(), paper_info_mgr_i::kind_paper)
                         : nullptr;
  // A missing node leaves content empty, so it ends at the same check as a node with blank text
  // and returns 0.
  if (!node)
    log_error("featextract::feature_extract::create_ppr_res Cannot find node %s in paper.", n.c_str());
  else
    get_private_attr_text("content", node, &content);
  content = trimmed(content);
  if (content.empty()) {
    log_error("featextract::feature_extract::create_ppr_res paper is not exist \"%s\" res.", n.c_str());
    return 0;
  }
  sres::SRes_Pack* pack = package_named(cfg->res.package);
  sres::SRes_Resource* tmpl = pack && !cfg->svm_res_dft_name.empty()
                                  ? pack->find_resource(cfg->svm_res_dft_name.c_str(), nullptr)
                                  : nullptr;
  // The default resource only lends its type to the new one; its own model content is not used.
  if (!typed<sres::svm_res_i>(tmpl)) {
    log_error("featextract::feature_extract::::create_ppr_res Cannot find default resource %s.",
              cfg->svm_res_dft_name.c_str());
    return res_missing();
  }
  // The package is shared, so the stamp keeps this name apart from other models made from the same
  // svm_ppr_type.
  ppr_svm_name_ = n + scom::make_unique_stamp();
  sres::SRes_Resource* made = nullptr;
  pack->add_resource(&made, nullptr, tmpl->type(), "", 0);
  if (!made) return res_not_made();
  made->set_type(tmpl->type());
  made->set_name(ppr_svm_name_.c_str());
  // clear reaches the package through the resource, so without this link the model could not be
  // taken out again.
  if (!made->package()) made->set_package(pack);
  sres::svm_res_i* svm = typed<sres::svm_res_i>(made);
  const int rc = svm ? svm->load_from_text_content(content.c_str()) : res_not_made();
  if (rc != 0) {
    log_error("featextract::feature_extract::::create_ppr_res::load_from_text_content --> \"ppr_new_res load failed!\"");
    // The members are not set yet, so clear would not find this resource; it has to be removed
    // here.
    int pos = pack->first_resource();
    if (pos) pack->remove_resource_ptr(&pos, made);
    return rc;
  }
  ppr_svm_ = svm;
  ppr_svm_res_ = made;
  return 0;
}

std::string feature_extract::factory_for(DOMElement* root) const {
  std::int32_t type = 0;
  // A tree without a type is the recognition paper of a fixed text.
  if (!root || get_private_value("tree_type", root, &type) != 0) return "eftr_fixtxt_factory";
  if (type == 0) return "eftr_fixtxt_factory";
  if (type == 2) return "eftr_freetxt_factory";
  // Any other type gives an empty factory name; the callers still store the entry with it.
  return "";
}

// The order matters: load_res runs create_ppr_res, which sets ppr_svm_, so the context can take
// the paper model only afterwards.
int feature_extract::first_run(int) {
  scope s("featextract::feature_extract::first_run");
  if (const int rc = get_user_model()) return rc;
  if (const int rc = load_res()) return rc;
  cfghelper_featextract* cfg = submod_data_ ? submod_data_->cfg : nullptr;
  context_.data_mgr = submod_data_ ? submod_data_->data_mgr : nullptr;
  context_.attr_map = submod_data_ ? submod_data_->attr_map : nullptr;
  context_.paper = paper_inst_;
  context_.paper_root = paper_inst_ ? paper_inst_->get_root() : nullptr;
  context_.rec_tree = rec_inst_;
  context_.cfg = cfg;
  // amplitude_ carries no type here; whoever sets it must point it at a vector of 32-bit integers.
  context_.amplitude = static_cast<std::vector<std::int32_t>*>(amplitude_);
  context_.pca_content = &pca_content_;
  context_.paper_svm = ppr_svm_;
  // The names are grouped as uni, bi, tri, and within each as model, ww, lso, which differs from
  // the order in which the configuration declares them.
  if (cfg)
    context_.rbm_type_names = {cfg->rbm_model_uni_type_name, cfg->rbm_ww_uni_type_name, cfg->rbm_lso_uni_type_name,
                               cfg->rbm_model_bi_type_name,  cfg->rbm_ww_bi_type_name,  cfg->rbm_lso_bi_type_name,
                               cfg->rbm_model_tri_type_name, cfg->rbm_ww_tri_type_name, cfg->rbm_lso_tri_type_name};
  // Every item starts from its own entries: an earlier item's re-split tree must not stay.
  context_.entries.clear();
  DOMElement* rec_root = rec_inst_ ? rec_inst_->get_root() : nullptr;
  // The recognition tree must be the first entry: compute_node, tree_sc_eftr_calc and root_pass
  // all change entries.front() and take it to be this one.
  context_.entries.push_back({factory_for(rec_root), rec_inst_, rec_root});
  context_.resplit_tree = nullptr;
  context_.resplit_root = nullptr;
  if (resplit_inst_) {
    DOMElement* r = resplit_inst_->get_root();
    context_.entries.push_back({"eftr_fixtxt_respl_factory", resplit_inst_, r});
    context_.resplit_tree = resplit_inst_;
    context_.resplit_root = r;
  }
  return 0;
}

int feature_extract::run(int) {
  scope s("featextract::feature_extract::run");
  return tree_sc_eftr_calc(false);
}

int feature_extract::final_run(int) {
  scope s("featextract::feature_extract::final_run");
  return tree_sc_eftr_calc(true);
}

// The registry owns the list from the start, so an early return in a calculation does not lose it.
eftr::score_list* feature_extract::new_list() {
  auto* l = new eftr::score_list();
  list_registry_.insert(l);
  return l;
}

// Returns non-zero only when the generator fails. The outcome of writing to the node goes to
// write_rc, so the caller can carry on with the next node.
int feature_extract::compute_node(DOMElement* node, const char* level, const char* list_attr, const char* size_attr,
                                  int* write_rc) {
  heap_mgr* heap = submod_data_ ? submod_data_->attr_map : nullptr;
  eftr::score_list* list = new_list();
  // reset and not clear: the factories are registered once for each level and must still serve the
  // nodes that follow.
  generator_.reset();
  context_.current_node = node;
  // Narrows the first entry to this node; root_pass later sets it back to the tree's root.
  if (!context_.entries.empty()) context_.entries.front().root = node;
  generator_.set_context(context_);
  if (const int rc = generator_.warm_data()) {
    log_error("featextract::feature_extract::tree_sc_eftr_calc score_eftr_gen_ %s warm_data is failed!", level);
    return rc;
  }
  if (const int rc = generator_.generate_all(list)) {
    log_error("featextract::feature_extract::tree_sc_eftr_calc root generate %s eftr is failed!", level);
    return rc;
  }
  int rc = put_named_list(heap, node, list_attr, list);
  // Joining codes with |= only tells that some write failed: codes 1 and 2 would give 3.
  rc |= put_heap_value(heap, size_attr, node, static_cast<std::int32_t>(list->size()), k_flags);
  // Reached only after the calculation succeeded, so a node whose calculation failed keeps its
  // mark and is tried again in the next pass.
  put_private_value(heap, node, "is_calc_ftr", false, k_flags);
  if (write_rc) *write_rc = rc;
  return 0;
}

// Before the final pass, a missing tree, a missing sentence or audio that is still short means
// "not yet" and returns 0. In the final pass a missing tree is an error, -1. A final tree without
// sentences skips the level loops, and the root is still calculated.
int feature_extract::tree_sc_eftr_calc(bool final_pass) {
  cfghelper_featextract* cfg = submod_data_ ? submod_data_->cfg : nullptr;
  eva_data_mgr_i* dm = submod_data_ ? submod_data_->data_mgr : nullptr;
  if (!cfg || !dm) return -1;
  DOMElement* item = dm->current_item();
  DOMElement* start = nullptr;
  // The tree is looked up again by its path, and both rec_inst_ and the first entry are moved to
  // it, so the final pass does not work on the tree that first_run was given.
  if (final_pass) {
    DOMElement* node = item && !cfg->flow.rec_paper_name.empty()
                           ? dm->find_by_path(cfg->flow.rec_paper_name.c_str(), item)
                           : nullptr;
    paper_info_mgr_i* tree = node ? dm->get_paper_info(node) : nullptr;
    if (!tree) return -1;
    rec_inst_ = tree;
    context_.rec_tree = tree;
    DOMElement* root = tree->get_root();
    // front() needs at least one entry to exist.
    if (context_.entries.empty()) context_.entries.push_back({});
    context_.entries.front() = {factory_for(root), tree, root};
    start = root ? tree->first_at_level(root, "sentence", k_any) : nullptr;
  } else {
    DOMElement* root = rec_inst_ ? rec_inst_->get_root() : nullptr;
    start = root ? rec_inst_->first_at_level(root, "sentence", k_any) : nullptr;
    if (!start) return 0;
    if (const auto* amp = static_cast<const std::vector<std::int32_t>*>(amplitude_)) {
      // If the last word has end_pos 16000 and 12000 values have arrived, the pass returns 0 and
      // the marks stay for a later run; with 16000 values it goes on. A last word without end_pos
      // leaves 0, and nothing is waited for.
      std::int32_t end = 0;
      if (DOMElement* last = rec_inst_->last_at_level(root, "word", k_any)) get_private_value("end_pos", last, &end);
      // The audio of the recognised words has not all arrived yet.
      if (end > 0 && static_cast<std::size_t>(end) > amp->size()) return 0;
    }
  }
  paper_info_mgr_i* rec = rec_inst_;
  DOMElement* root = rec->get_root();
  // The last argument is the node the walk started under: the root for sentences, the sentence for
  // words, the word for syllables.
  auto next_sentence = [&](DOMElement* s) { return rec->next_of_kind(s, k_any, root); };
  int run_rc = 0;

  if (calc_syll_) {
    generator_.clear();
    if (const int rc = generator_.register_factories(cfg->eftr_factory_syll.c_str(), cfg->eftr_list_syll.c_str())) {
      log_error("featextract::feature_extract::tree_sc_eftr_calc register syll \"%s\" factory, for gen \"%s\" eftr failed!",
                cfg->eftr_factory_syll.c_str(), cfg->eftr_list_syll.c_str());
      return rc;
    }
    for (DOMElement* s = start; s; s = next_sentence(s)) {
      // An unmarked sentence is skipped with everything below it, whatever the marks of its words
      // and syllables.
      if (!marked(s)) continue;
      for (DOMElement* w = rec->first_at_level(s, "word", k_any); w; w = rec->next_of_kind(w, k_any, s))
        for (DOMElement* y = rec->first_at_level(w, "syll", k_any); y; y = rec->next_of_kind(y, k_any, w)) {
          if (!marked(y)) continue;
          if (const int rc = compute_node(y, "syll", "score_eftr", "score_eftr_size", &run_rc)) return rc;
        }
    }
  }
  if (calc_word_) {
    generator_.clear();
    if (const int rc = generator_.register_factories(cfg->eftr_factory_word.c_str(), cfg->eftr_list_word.c_str())) {
      log_error("featextract::feature_extract::tree_sc_eftr_calc register word \"%s\" factory, for gen \"%s\" eftr failed!",
                cfg->eftr_factory_word.c_str(), cfg->eftr_list_word.c_str());
      return rc;
    }
    for (DOMElement* s = start; s; s = next_sentence(s)) {
      if (!marked(s)) continue;
      for (DOMElement* w = rec->first_at_level(s, "word", k_any); w; w = rec->next_of_kind(w, k_any, s)) {
        if (!marked(w)) continue;
        if (const int rc = compute_node(w, "word", "score_eftr", "score_eftr_size", &run_rc)) return rc;
      }
    }
  }
  // Sentences must come after syllables and words: compute_node clears the sentence's mark, and
  // the two loops above skip an unmarked sentence.
  if (calc_sent_) {
    std::ofstream out;
    if (output_by_sent_) {
      // The debug file lives with the engine's logs. The engine's folders are in the '\\' form:
      // mapped to the file system's form before use (taken as they are, the name landed in the
      // process's working folder with the separators in it).
      std::string path = "per_sent_ftr.feature_str";
      if (auto* conf = static_cast<cfg::srconf_i*>(*pexa::get_srconf()))
        path = win::ResolvePath(win::NormalizePath(conf->log_file(path.c_str())));
      out.open(path, std::ios::app);
    }
    generator_.clear();
    if (const int rc = generator_.register_factories(cfg->eftr_factory_sent.c_str(), cfg->eftr_list_sent.c_str())) {
      log_error("featextract::feature_extract::tree_sc_eftr_calc register sent \"%s\" factory, for gen \"%s\" eftr failed!",
                cfg->eftr_factory_sent.c_str(), cfg->eftr_list_sent.c_str());
      return rc;
    }
    for (DOMElement* s = start; s; s = next_sentence(s)) {
      if (!marked(s)) continue;
      if (const int rc = compute_node(s, "sent", "score_eftr", "score_eftr_size", nullptr)) return rc;
      // Closed when the output is switched off and also when the file could not be opened, so
      // neither case disturbs the calculation.
      if (out.is_open()) {
        // compute_node does not hand its list back, so it is read from the node again.
        eftr::score_list* list = nullptr;
        get_private_attr_data("score_eftr", s, &list);
        if (list) {
          for (const auto& e : *list) out << e.first << '\t';
          out << '\n';
          for (const auto& e : *list) out << e.second.score << '\t';
          out << '\n';
          out.flush();
        }
      }
    }
    out.close();
    param_set params;
    std::string group;
    param_entry* entry = nullptr;
    // "group" must exist and be a string: any failure here ends the pass with its code, before
    // root_pass.
    int rc = get_param_set(dm->get_root(), "ATTR_PARAMETERS", &params, submod_data_->attr_map);
    if (rc == 0) rc = params.find_param("group", &entry);
    if (rc == 0 && entry->value_type() != k_param_string) rc = 35;
    if (rc == 0) rc = entry->get_value(&group);
    if (rc != 0) return rc;
    // The root is calculated here with the sentence factories, which root_pass is about to clear.
    // The separate attribute names keep this list beside the "score_eftr" that root_pass puts on
    // the same node.
    if (group == "pupil" && final_pass)
      if (const int c = compute_node(root, "sent", "sent_score_eftr", "sent_score_eftr_size", nullptr)) return c;
  }
  if (!final_pass) return run_rc;
  return root_pass();
}

// Relies on tree_sc_eftr_calc having checked the configuration and the data manager and having set
// rec_inst_ to the final tree.
int feature_extract::root_pass() {
  cfghelper_featextract* cfg = submod_data_->cfg;
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  heap_mgr* heap = submod_data_->attr_map;
  paper_info_mgr_i* rec = rec_inst_;
  DOMElement* root = rec->get_root();
  // These two lists are put on the root, so they come from the registry; the three below serve
  // only this call.
  eftr::score_list* S = new_list();
  eftr::score_list* R = new_list();
  eftr::score_list A, Q, P;
  generator_.clear();
  if (const int rc = generator_.register_factories(cfg->eftr_factory.c_str(), cfg->eftr_list.c_str())) {
    log_error("featextract::feature_extract::tree_sc_eftr_calc register \"%s\" factory, for gen \"%s\" eftr failed!",
              cfg->eftr_factory.c_str(), cfg->eftr_list.c_str());
    return rc;
  }
  context_.rec_tree = rec;
  context_.current_node = root;
  if (!context_.entries.empty()) context_.entries.front().root = root;
  generator_.set_context(context_);
  const int warm = generator_.warm_data();
  if (warm == k_no_speech) {
    TException* ex = nullptr;
    // An exception already on the root is reused; a new one is taken from the heap only when there
    // is none.
    if (get_exception_attr(root, &ex) != 0 || !ex) alloc_pooled(heap, &ex);
    if (ex) {
      ex->set_code(k_no_speech, false);
      put_exception_attr(heap, root, ex);
    }
    // The root still gets its lists, empty and with size 0, so the attributes exist in this case
    // too.
    put_named_list(heap, root, "score_eftr", S);
    put_heap_value(heap, "score_eftr_size", root, std::int32_t{0}, k_flags);
    put_named_list(heap, root, "rej_eftr", R);
    return 0;
  }
  if (warm != 0) {
    log_error("featextract::feature_extract::tree_sc_eftr_calc score_eftr_gen_ root warm_data is failed!");
    return warm;
  }
  if (const int rc = generator_.generate(&A, cfg->eftr_list.c_str())) {
    log_error("featextract::feature_extract::tree_sc_eftr_calc all need root generate eftr is failed!");
    return rc;
  }
  if (cfg->res.is_calc_edit_dist) {
    if (DOMElement* node = dm->find_by_path("rec_syll", dm->current_item())) {
      paper_info_mgr_i* tree = dm->get_paper_info(node);
      if (!tree) return -1;
      extra_tree_ = tree;
      float ratio = 0.0f;
      if (DOMElement* r = tree->get_root()) get_private_value("integrity_lcs_ratio", r, &ratio);
      // Must happen before the selections below, which copy from A. Only an integrity of exactly 1
      // is replaced: with a ratio of 0.8, 1.0 becomes 0.8 while 0.9 stays. A root without the
      // ratio attribute counts as 0.
      for (auto& e : A)
        if (e.first == "integrity" && e.second.score == 1.0f) {
          e.second.score = ratio;
          break;
        }
    }
  }
  int rc = get_eftr_from_all(&Q, cfg->score_eftr_list.c_str(), cfg->eftr_list.c_str(), A);
  if (rc == 0) rc = get_eftr_from_all(R, cfg->rej_eftr_list.c_str(), cfg->eftr_list.c_str(), A);
  if (rc == 0) rc = get_eftr_from_all(&P, cfg->spg_eftr_list.c_str(), cfg->eftr_list.c_str(), A);
  if (rc != 0) {
    log_error("featextract::feature_extract::get_eftr_from_all can not get need eftr from all eftr!");
    return rc;
  }
  if (cfg->flow.is_output_str) {
    bool all_valid = true;
    // One invalid score entry holds back "feature_str" alone; the other two texts are written in
    // any case.
    for (const auto& e : Q) all_valid = all_valid && e.second.valid;
    if (all_valid) put_heap_string(heap, list_text(Q).c_str(), root, "feature_str", k_flags);
    put_heap_string(heap, list_text(*R).c_str(), root, "rej_feature_str", k_flags);
    put_heap_string(heap, list_text(P).c_str(), root, "phone_reg_ftr", k_flags);
  }
  *S = Q;
  // An entry is left out only when name, score and validity all match. With x = 0.5 in S, a P
  // holding x = 0.5 and y = 0.2 adds only y, while x = 0.6 would be added as a second x.
  for (const auto& e : P) {
    bool same = false;
    for (const auto& q : *S)
      if (q.first == e.first && q.second.score == e.second.score && q.second.valid == e.second.valid) same = true;
    if (!same) S->push_back(e);
  }
  const std::string& key = cfg->flow.rec_paper_name;
  if (cfg->is_share_ftr && user_model_) {
    const std::vector<std::string> shared = split_names(cfg->shared_ftr_name);
    // The map goes into shared_maps_ before it is offered, so fini frees it even when the user
    // model refuses it.
    auto* map = new usm::score_map();
    shared_maps_.push_back(map);
    // Shares from Q, not S, so only the score features can be shared; when a name occurs twice,
    // the later score stays.
    for (const auto& e : Q)
      for (const std::string& n : shared)
        if (e.first == n) (*map)[n] = e.second.score;
    // No free slot, or a name the slot cannot hold: nothing shared.
    if (user_model_->set_shared(key.c_str(), map) != 0)
      log_error("featextract::feature_extract::tree_sc_eftr_calc cannot share features under \"%s\".", key.c_str());
  }
  // Uses the same key as the sharing above, so with both switches on the features just shared can
  // be appended to S again under their names.
  if (cfg->is_attach_ftr && user_model_)
    if (usm::shared_entry* e = user_model_->find_shared(key.c_str()); e && e->scores)
      for (const auto& [n, v] : *e->scores) S->push_back({n, eftr::score_struct{v, true}});
  rc = put_named_list(heap, root, "score_eftr", S);
  // Taken after the merge and the attaching, so the size matches the list that was put on the
  // root.
  rc |= put_heap_value(heap, "score_eftr_size", root, static_cast<std::int32_t>(S->size()), k_flags);
  put_named_list(heap, root, "rej_eftr", R);
  return rc;
}

}  // namespace featextract

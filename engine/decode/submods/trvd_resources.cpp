// The Trellis recognition's per-paper decoding resources: the acoustic model (or the user's
// adapted copy), the private dictionary and lexicon tree, the general, paper and final language
// models, the neural or cost-weight resource of row 4, and their release.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/inner/tree_values.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/submods/trvd_paper.h"
#include "engine/decode/submods/trvd_rec.h"
#include "engine/decode/submods/user_hmm_helper.h"
#include "engine/decode/trellis_dec/trellis_wrapper.h"
#include "engine/framework/cipher.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/framework/unique_stamp.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/dbn_res.h"
#include "engine/res/res_resource.h"
#include "engine/res/trvd_res_if.h"

namespace decinvoke {

namespace {

int cfg_missing() { return scom::ret_code(scom::ec::cfg_item_missing); }
int load_failed() { return scom::ret_code(scom::ec::load_resource); }
int create_failed() { return scom::ret_code(scom::ec::res_create_failed); }

// Gives the resource object itself rather than an interface, for the row 4 code, which asks
// query_if on its own because the wanted type differs between study mode and the normal one.
sres::SRes_Resource* resource_of(const std::string& package, const std::string& name) {
  return static_cast<sres::SRes_Resource*>(find_package_res(package, name));
}

// The typed interface of a resource (null when it has another type).
template <class I>
I* typed(sres::SRes_Resource* res) {
  // The untyped pointer from query_if is read as the common res_if first, and the dynamic_cast
  // from there decides whether the resource really is an I. A resource of another type thus ends
  // as null and not as a wrongly typed pointer.
  void* p = nullptr;
  if (!res || res->query_if(nullptr, &p) != 0 || !p) return nullptr;
  return dynamic_cast<I*>(static_cast<sres::res_if*>(p));
}

// Null stands both for a name that is not found and for a resource of another type; callers cannot
// tell the two apart and report them alike.
template <class I>
I* find_typed(const std::string& package, const std::string& name) {
  return dynamic_cast<I*>(find_package_if(package, name));
}

// The release and clone helpers take the resource object while the members hold interfaces, so
// this casts across from one to the other. A null interface gives null.
sres::SRes_Resource* res_of(sres::res_if* intf) { return dynamic_cast<sres::SRes_Resource*>(intf); }

// A new resource of the source's type (clone-head) reached through its typed interface.
template <class I>
I* clone_head(I* source, const std::string& name) {
  sres::SRes_Resource* made = submods::clone_head_res(res_of(source), name.c_str());
  I* intf = typed<I>(made);
  if (made && !intf) submods::release_package_res(made);
  return intf;
}

// The pointer is nulled after the release and a null one is skipped, so releasing twice does no
// harm. load_network and release_private rely on this when both release the paper's models.
template <class I>
void release(I** intf) {
  if (*intf) submods::release_package_res(res_of(*intf));
  *intf = nullptr;
}

// The kernel's thread id in hexadecimal: thread 4660 gives "0x1234", so a private dictionary is
// named "trvd_dict_", the stamp, then "0x1234".
std::string thread_hex() {
  char text[32];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(::syscall(SYS_gettid)));
  return text;
}

// A name stored as the value of the item's child node (made when missing, its old value replaced).
int store_name(eva_data_mgr_i* dm, heap_mgr* heap, const char* node_name, const std::string& value) {
  // Without a data manager or a current item there is nowhere to keep the name, and the call
  // fails. load_res passes that on, so it cannot succeed outside an item.
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return scom::ret_code(scom::ec::fail);
  DOMElement* node = dm->find_by_path(node_name, item);
  if (!node) node = dm->create_by_path(node_name, item, 1, 0, 0);
  if (!node) return scom::ret_code(scom::ec::fail);
  return put_private_attr_text(heap, node, slot_name(dm), value.c_str());
}

// The cost-weight resource of study mode as the decoder's state map: the weight of the item whose
// key is the state's number.
class cost_weight_map final : public decinvoke_family::trvd_state_map_i {
 public:
  // The map borrows the resource and does not own it: the resource has to outlive the map, and
  // resetting cost_weight_ drops the map alone.
  explicit cost_weight_map(sres::cost_weight_res_i* res) : res_(res) {}
  // State 7 is looked up under the key "7". The result points into the resource's own item, and a
  // state without an item gives null, not a zero weight.
  const float* entry(int i) override {
    const auto* item = static_cast<const sres::cost_weight_item*>(res_->item_by_key(std::to_string(i).c_str()));
    return item ? &item->weight : nullptr;
  }

 private:
  sres::cost_weight_res_i* res_;
};

}  // namespace

// Builds in order of dependence: acoustic model, dictionary, lexicon tree, language models, then
// the row 4 resource. An error return undoes nothing: a dictionary, tree or paper model already
// made stays in its member, where release_private finds it.
int trvd_rec::load_res() {
  // Study mode has its own acoustic model entry, and there is no falling back from one entry to
  // the other: an empty one ends the load.
  const std::string& hmm_name = study() ? cfg_->res.hmm_res_study_part : cfg_->res.hmm_res;
  if (hmm_name.empty()) {
    log_error("trvd_rec::load_res hmm_res is't configured!");
    return cfg_missing();
  }
  hmm_ = find_typed<sres::hmm_res_i>(package_, hmm_name);
  if (!hmm_) {
    log_error("trvd_rec::load_res load %s - %s failed.", package_.c_str(), hmm_name.c_str());
    return load_failed();
  }
  const decinvoke_trc_options& t = cfg_->trc_strategy;
  submod_data* d = data();
  eva_data_mgr_i* dm = d ? d->this_eva_data : nullptr;
  heap_mgr* heap = content_heap();
  if (t.is_check_user_hmm) {
    const user_model_texts texts{
        "trvd_rec::load_res::get_user_model cannot get user model handle.",
        "trvd_rec::load_res matrix_res is NULL or empty! (%s)",
        "dtrvd_rec::load_res::get_user_model the matrix is something problem.",
        "trvd_rec::load_res::update_hmm",
        "trvd_rec::load_res updating the hmm(%s)",
        "trvd_rec::load_res updating the hmm(%s)",
        "trvd_rec::load_res --> \"copy_create_res user_hmm failed!\"",
        "trvd_rec::load_res update hmm using user matrix failed!",
    };
    sres::hmm_res_i* in_use = hmm_;
    // Null is not an error here: hmm_ stays the configured model and the load goes on.
    if (sres::hmm_res_i* made = make_user_model(d, package_, user_model_name_, t.is_check_same_user_hmm, hmm_, nullptr,
                                                &in_use, &user_, texts)) {
      user_.set = made;
      // The switch has to come before the dictionary and the tree are made, because both are bound
      // to hmm_ below, and the feature scales are read from it too.
      hmm_ = made;
      const std::string name = dynamic_cast<sres::SRes_Resource*>(made) ? dynamic_cast<sres::SRes_Resource*>(made)->name() : "";
      if (const int rc = store_name(dm, heap, "NODE_USER_HMM", name)) {
        log_error("trvd_rec::load_res --> \"user_hmm_name failed!\"");
        return rc;
      }
    }
  }

  // The private dictionary.
  const std::string& dict_base = cfg_->sub_module_res.trvd_dict_res;
  if (dict_base.empty()) {
    log_error("trvd_rec::load_res trvd_dict is't configured!");
    return cfg_missing();
  }
  auto* base_dict = find_typed<sres::trvd_dict_res_i>(package_, dict_base);
  if (!base_dict) {
    log_error("trvd_rec::load_res --> \"find trvd_dict failed!\"");
    return scom::ret_code(scom::ec::resource_missing);
  }
  // The shared dictionary and tree are only read: each instance's copies get its own model (two
  // instances setting theirs on the shared ones raced, and one could clone with the other's).
  dict_name_ = "trvd_dict_" + scom::make_unique_stamp() + thread_hex();
  // This makes the typed head under the private name; the entries come with clone_from below,
  // after the acoustic model is set.
  dict_ = clone_head(base_dict, dict_name_);
  if (!dict_) {
    log_error("trvd_rec::load_res --> \"copy_create_res new_dict failed!\"");
    return create_failed();
  }
  dict_->set_hmm_res(hmm_);
  if (const int c = dict_->clone_from(base_dict)) {
    log_error("trvd_rec::load_res | new_dict clone error:%d[0X%x]", c, static_cast<unsigned>(c));
    log_error("trvd_rec::load_res --> \"new_dict clone failed!\"");
    return create_failed();
  }
  if (const int rc = store_name(dm, heap, "trvd_dict_node_name", dict_name_)) {
    log_error("trvd_rec::load_res --> \"set_test_paper failed!\"");
    return rc;
  }
  // The item carries just the name, so whoever resolves it must land on this very instance.
  // Another pointer or null from the lookup ends the load.
  if (find_typed<sres::trvd_dict_res_i>(package_, dict_name_) != dict_) return load_failed();
  dict_->set_hmm_res(hmm_);

  // The private lexicon tree.
  const std::string& lex_base = cfg_->sub_module_res.trvd_lexnet_res;
  if (lex_base.empty()) {
    log_error("trvd_rec::load_res lmnet_res is't configured!");
    return cfg_missing();
  }
  auto* base_lex = find_typed<sres::trvd_lexnet_res_i>(package_, lex_base);
  if (!base_lex) return load_failed();
  lexnet_name_ = "trvd_lexnet_" + scom::make_unique_stamp() + thread_hex();
  lexnet_ = clone_head(base_lex, lexnet_name_);
  if (!lexnet_) {
    log_error("trvd_rec::load_res --> \"copy_create_res lexnet_new failed!\"");
    return create_failed();
  }
  lexnet_->set_hmm_res(hmm_);
  // The tree is tied to the private dictionary, not to the package's, and is cloned against it.
  // The dictionary must therefore be complete by now, and it must not be released before the tree.
  lexnet_->set_dict_res(dict_);
  if (const int c = lexnet_->clone_from(base_lex, dict_)) {
    log_error("trvd_rec::load_res | lexnet_new clone error:%d[0x%x]", c, static_cast<unsigned>(c));
    log_error("trvd_rec::load_res --> \"lexnet_new clone failed!\"");
    return create_failed();
  }
  if (const int rc = store_name(dm, heap, "trvd_lexnet_node_name", lexnet_name_)) {
    log_error("trvd_rec::load_res --> \"set trvd_lexnet new name failed!\"");
    return rc;
  }
  if (find_typed<sres::trvd_lexnet_res_i>(package_, lexnet_name_) != lexnet_) return load_failed();

  // The general models, the paper's and the final ones.
  const std::string& fwd = cfg_->sub_module_res.forward_lm_res;
  if (fwd.empty()) {
    log_error("rec::load_res forward_lm_res is't configured!");
    return cfg_missing();
  }
  // The general models are found in the package, not made here, so this class drops its pointers
  // to them without releasing them.
  if (!(base_fwd_ = find_typed<sres::trvd_lm_res_i>(package_, fwd))) return load_failed();
  const std::string& bwd = cfg_->sub_module_res.backward_lm_res;
  if (bwd.empty()) {
    log_error("rec::load_res backward_lm_res is't configured!");
    return cfg_missing();
  }
  if (!(base_bwd_ = find_typed<sres::trvd_lm_res_i>(package_, bwd))) return load_failed();
  common_lm_ = t.is_use_common_lm;
  if (!common_lm_) {
    // The general model serves as the pattern for the type; load_bin_paper fills the two clones in
    // load_network. With the common models no paper model is made and both pointers stay null.
    if (!(paper_fwd_ = clone_head(base_fwd_, "user_forward_lm_" + scom::make_unique_stamp()))) return load_failed();
    if (!(paper_bwd_ = clone_head(base_bwd_, "user_backward_lm_" + scom::make_unique_stamp()))) return load_failed();
  }
  // The final models of the previous item (named from its paper) give way to this item's.
  release_merged();
  // The final pointers are here second names for the shared general models.
  // release_final_at_clear_ is not set on this path, as releasing them would take the models from
  // the package.
  if (common_lm_) {
    final_fwd_ = base_fwd_;
    final_bwd_ = base_bwd_;
  } else {
    // These are heads too: their content comes from the merge in load_network, so they are not
    // ready for decoding when load_res returns.
    if (!(final_fwd_ = clone_head(base_fwd_, "final_forward_lm_" + scom::make_unique_stamp()))) return load_failed();
    if (!(final_bwd_ = clone_head(base_bwd_, "final_backward_lm_" + scom::make_unique_stamp()))) return load_failed();
    // Set once both clones exist: from here release_private may release the final models as this
    // instance's own.
    release_final_at_clear_ = true;
  }

  // Zeroed first so that an entry GetFeatureScale leaves unwritten does not keep the previous
  // item's value.
  std::fill(std::begin(scales_), std::end(scales_), 0.0f);
  hmm_->GetFeatureScale(scales_);

  // Type 4 needs one more resource, and the mode picks it: study mode wraps per-state weights in
  // cost_weight_, the normal mode sets dnn_. The other member stays null, and other types load
  // neither.
  if (trvd_type_ == 4) {
    const std::string& name = study() ? cfg_->sub_module_res.dbn_map_res : cfg_->sub_module_res.dbn_res;
    if (name.empty()) {
      log_error("tre::load_res dbn res is't configured!");
      return cfg_missing();
    }
    sres::SRes_Resource* res = resource_of(package_, name);
    void* q = nullptr;
    if (!res || res->query_if(nullptr, &q) != 0 || !q) return load_failed();
    if (study()) {
      auto* weights = dynamic_cast<sres::cost_weight_res_i*>(static_cast<sres::res_if*>(q));
      if (!weights) return load_failed();
      cost_weight_ = std::make_unique<cost_weight_map>(weights);
    } else {
      dnn_ = static_cast<sres::dbn_res_i*>(q);
    }
  }
  return 0;
}

// Needs load_res to have run for the same item. It reads the paper's binary data into the paper
// models and the lexicon tree, then merges general and paper models into the final ones. On
// success the paper models are gone; after a failure any still held wait for release_private.
int trvd_rec::load_network() {
  perf_timer timer("trvd_rec::load_network");

  // The final models already are the general ones, so the paper's data is not read at all on this
  // path.
  if (common_lm_) {
    release_paper_models();
    return 0;
  }
  submod_data* d = data();
  eva_data_mgr_i* dm = d ? d->this_eva_data : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* paper = item ? dm->find_by_path("NODE_PAPER", item) : nullptr;
  // With no item or no paper node these stay null and 0 and are passed on like that; the return
  // code of load_bin_paper decides whether the load goes on.
  void* bin = nullptr;
  std::int32_t size = 0;
  if (paper) {
    get_private_attr_data("ATTR_BIN_PAPER_DATA", paper, &bin);
    get_private_attr_int(nullptr, paper, "ATTR_BIN_PAPER_SIZE", &size, false);
  }
  const char* data_bytes = static_cast<const char*>(bin);
  // Must come before the merge, which takes the paper models as its source. The same study() value
  // goes to find_blocks below, so both calls read the paper in the same mode.
  if (const int rc = trvd_paper::load_bin_paper(data_bytes, size, study(), paper_fwd_, paper_bwd_, lexnet_)) {
    log_error("%s --> 0x%x", "trvd_rec::load_network::load_bin_paper", static_cast<unsigned>(rc));
    log_error("trvd_rec::load_network::load_bin_paper --> \"loading binary paper failed!\"");
    return rc;
  }
  trvd_paper::blocks blocks;
  trvd_paper::find_blocks(data_bytes, size, study(), &blocks);
  const decinvoke_trc_options& t = cfg_->trc_strategy;
  if (t.is_check_same_lm) {
    // The digest covers the two model blocks from the forward one on, within the paper.
    const std::int64_t from = blocks.forward.data - data_bytes;
    // For a paper of 1000 bytes with the forward block at 200 and block sizes 500 and 400, the sum
    // 900 is cut to the 800 bytes left. The sum is taken in 64 bits so that two large sizes cannot
    // overflow it.
    const std::int64_t count = std::min<std::int64_t>(std::int64_t{blocks.forward.size} + blocks.backward.size, size - from);
    md5_ctx ctx;
    md5_init(&ctx);
    // A forward block starting past the paper's size makes the count negative; it becomes 0 here,
    // where the bare cast to size_t would turn it into a huge length.
    md5_update(&ctx, blocks.forward.data, static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    md5_final(&ctx);
    const std::string h = md5_hex(&ctx);
    const std::string fwd_name = "forward_lm_" + h + "_" + scom::make_unique_stamp();
    const std::string bwd_name = "backward_lm_" + h + "_" + scom::make_unique_stamp();
    auto* found_fwd = find_typed<sres::trvd_lm_res_i>(package_, fwd_name);
    auto* found_bwd = find_typed<sres::trvd_lm_res_i>(package_, bwd_name);
    // The heads load_res made have not been merged into yet, so nothing is lost: the models named
    // from the paper take their place.
    release(&final_fwd_);
    release(&final_bwd_);
    // These two flags change the ownership: the final models now outlive the item. release_private
    // neither releases them nor clears their pointers, and release_merged gives them up when the
    // next load_res runs.
    release_final_at_clear_ = false;
    named_from_paper_ = true;
    merged_fwd_name_ = fwd_name;
    merged_bwd_name_ = bwd_name;
    if (found_fwd && found_bwd) {
      final_fwd_ = found_fwd;
      final_bwd_ = found_bwd;
      release_paper_models();
      return 0;
    }
    // Only one of the two exists: both are made anew.
    if (found_fwd) submods::release_package_res(res_of(found_fwd));
    if (found_bwd) submods::release_package_res(res_of(found_bwd));
    if (!(final_fwd_ = clone_head(base_fwd_, fwd_name)) || !(final_bwd_ = clone_head(base_bwd_, bwd_name)))
      return load_failed();
  }
  const float lambda = t.lm_lamada;
  // Both final models get the private dictionary before the merge, as the paper's new words are in
  // that copy and not in the package's dictionary.
  final_fwd_->set_dict_res(dict_);
  final_bwd_->set_dict_res(dict_);
  // Forward is merged with forward and backward with backward, both with the same lambda, so the
  // two directions mix general and paper models alike.
  if (const int rc = final_fwd_->merge(base_fwd_, paper_fwd_, lambda)) {
    log_error("%s --> 0x%x", "trvd_rec::load_network::merge", static_cast<unsigned>(rc));
    log_error("trvd_rec::load_network::merge --> \"final_forward_lm_ mix failed!\"");
    return rc;
  }
  if (const int rc = final_bwd_->merge(base_bwd_, paper_bwd_, lambda)) {
    log_error("%s --> 0x%x", "trvd_rec::load_network::merge", static_cast<unsigned>(rc));
    log_error("trvd_rec::load_network::merge --> \"final_backward_lm_ mix failed!\"");
    return rc;
  }
  // The file names are fixed, so each item writes to the same two paths as long as the debug
  // folder is the same.
  if (t.is_save_mergered_lm) {
    final_fwd_->save_to_txt(debug_path("lm_model_forward.txt").c_str());
    final_bwd_->save_to_txt(debug_path("lm_model_backward.txt").c_str());
  }
  // The paper models were needed just as sources of the merge; the final ones carry their content
  // from here on.
  release_paper_models();
  return 0;
}

void trvd_rec::release_paper_models() {
  release(&paper_fwd_);
  release(&paper_bwd_);
}

// Ends the item's hold on its resources. What this instance made is released, while what was found
// in the package merely loses its pointer, so the order and the flags below matter.
void trvd_rec::release_private() {
  // The user's copy goes unless the process's cache holds it.
  if (user_.set && user_.own && !user_.shared) submods::release_res(&user_.set);
  if (hmm_ && hmm_ == user_.set) hmm_ = nullptr;
  user_ = user_set_hold{};
  release_paper_models();
  // Three cases meet here. Models of this instance's own are released and nulled; the general ones
  // are left alone and their pointers dropped further down; those named from the paper keep their
  // pointers for release_merged.
  if (release_final_at_clear_) {
    release(&final_fwd_);
    release(&final_bwd_);
  }
  release_final_at_clear_ = false;
  if (!named_from_paper_) final_fwd_ = final_bwd_ = nullptr;
  // The lexicon tree works on the dictionary's instance: it goes first.
  release(&lexnet_);
  // The names are cleared along with the resources, so dict_name() and lexnet_name() do not go on
  // naming something released.
  release(&dict_);
  dict_name_.clear();
  lexnet_name_.clear();
  // No release here: a user's copy was dealt with at the top, and the configured model, like the
  // general language models and dnn_ below, was found in the package and belongs to it.
  hmm_ = nullptr;
  base_fwd_ = base_bwd_ = nullptr;
  dnn_ = nullptr;
  cost_weight_.reset();
  common_lm_ = false;
}

}  // namespace decinvoke

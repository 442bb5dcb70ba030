// The segmenting alignment and recognition.
#include "engine/decode/submods/segment_fa_rec.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/inner/tree_values.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/sub_module_helpers.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/rectree/tree_cn_common.h"
#include "engine/decode/rectree/tree_en_common.h"
#include "engine/decode/search/build_lattice_net.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/search_score.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/decode/submods/fa_helpers.h"
#include "engine/decode/submods/rec_decoder_base.h"
#include "engine/decode/submods/sfr_steps.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/dbn_res.h"
#include "engine/text/textproc/seri_arrays.h"
#include "platform/win/file.h"

namespace decinvoke {

namespace {

constexpr const char* k_paper_if = "paper_info_mgr";
constexpr int k_any = paper_info_mgr_i::kind_node;

int fail() { return scom::ret_code(scom::ec::fail); }
int cfg_missing() { return scom::ret_code(scom::ec::cfg_item_missing); }
int load_failed() { return scom::ret_code(scom::ec::load_resource); }
int invalid_handle() { return scom::ret_code(scom::ec::invalid_handle); }

// Members are destroyed in reverse order of declaration, so the trace closes before the timer
// stops. Both cover the block in which the object lives, early returns included.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

// The decoder gets the address of the by-value parameter, which ends with this call. T decides
// what lies behind that pointer, so it has to be the type the decoder reads for the code; where
// the argument's own type could differ, the caller names T. The decoder's answer is dropped.
template <class T>
void set_value(decinvoke_family::decinvoke_decoder_base* d, int code, T value) {
  (void)d->set_value(code, &value);
}

paper_info_mgr_i* acquire_paper() { return static_cast<paper_info_mgr_i*>(scom::data_mngr_create(k_paper_if)); }

// Gives a paper back under the same interface name it was acquired with, emptied first. The
// caller's pointer becomes null, so a second release of the same member does nothing; the
// destructor relies on this after fini.
void release_paper(paper_info_mgr_i** paper) {
  if (!*paper) return;
  (*paper)->clear_paper();
  scom::data_mngr_release(k_paper_if, *paper);
  *paper = nullptr;
}

// These phones get no confidence in post_process. The set differs from is_filler below, which has
// "fil" but neither "silv" nor "sp" and only orders the debug output.
bool is_pause(const char* name) {
  return std::strcmp(name, "sil") == 0 || std::strcmp(name, "silv") == 0 || std::strcmp(name, "sp") == 0;
}

bool is_filler(const char* name) { return std::strcmp(name, "fil") == 0 || std::strcmp(name, "sil") == 0; }

// A paper's root and "node" (named "content"): the node, or null with the root's line logged.
DOMElement* paper_head(paper_info_mgr_i* paper, heap_mgr* heap, const char* root_name, const char* line) {
  // The paper is reused from sentence to sentence, so the old tree has to go before a new root is
  // made.
  paper->clear_paper();
  DOMElement* root = nullptr;
  const int rc = paper->create_root(root_name, &root, heap);
  // A root that is already there counts as success. In both cases the root is read back from the
  // paper, not taken from create_root's output.
  root = rc == 0 || rc == scom::ec::already_exists.code ? paper->get_root() : nullptr;
  DOMElement* node = root ? paper->create_child(root, -1, "node", paper_info_mgr_i::kind_paper, 1, 1) : nullptr;
  if (!node || put_private_attr_text(heap, node, "node_name", "content") != 0) {
    log_error(line, root_name);
    return nullptr;
  }
  return node;
}

// A "word" node below sentence with its text, places and pronunciations.
int put_word(paper_info_mgr_i* paper, heap_mgr* heap, DOMElement* sentence, const std::string& word,
             std::int32_t global, std::int32_t index, const std::vector<std::string>& prons, bool fuzzy_count) {
  DOMElement* w = paper->create_child(sentence, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
  if (!w) return invalid_handle();
  // The codes are joined with |=, so every attribute is attempted and zero means all succeeded.
  // After several failures the value is a mix of bits: codes 1 and 2 would give 3. Callers should
  // test it for zero only.
  int rc = put_private_attr_text(heap, w, "content", word.c_str());
  rc |= put_private_value(heap, w, "global_index", global, 257);
  rc |= put_private_value(heap, w, "index", index, 257);
  seri::str_arr symbols;
  symbols.items = prons;
  rc |= put_private_value(heap, w, "symbol", symbols, 0x11);
  if (fuzzy_count) rc |= put_private_value(heap, w, "fuzzy_phone_count", static_cast<std::int32_t>(prons.size()), 257);
  return rc;
}

std::string lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, so a char above 127 has to pass
  // through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

segment_fa_rec::segment_fa_rec(const char* name) : sub_module_base(name) {}

// fini runs clear, which leaves result_paper_ alone while the record's work list still holds it.
// Nothing can use the member after this point, so the paper is released here unconditionally.
segment_fa_rec::~segment_fa_rec() {
  fini();
  release_paper(&result_paper_);
}

int segment_fa_rec::init() {
  scope s("decinvoke::segment_fa_rec::init");
  submod_data* d = data();
  cfg_ = d ? d->params : nullptr;
  // The two units are kept as members because build_network reads its parameter sections from them
  // for each sentence, long after init.
  primary_unit_ = d ? d->proc_unit : nullptr;
  fallback_unit_ = d ? d->module_unit : nullptr;
  if (!cfg_) {
    log_error("decinvoke::segment_fa_rec::init the configuration is missing.");
    return cfg_missing();
  }
  package_ = cfg_->res.package;
  user_model_name_ = cfg_->flow.user_model_name;
  dbn_skip_ = cfg_->sub_module_strategy.is_dbn_skip ? 1 : 0;
  scale_ = cfg_->sfr_strategy.scale_factor;
  beam_ = cfg_->sfr_strategy.beam_thre;
  check_same_user_hmm_ = cfg_->sfr_strategy.is_check_same_user_hmm;
  cut_exp_phone_ = cfg_->sub_module_strategy.is_cut_exp_phone ? 1 : 0;
  tree_maker_.reset();
  const std::string& maker = cfg_->sub_module.tree_maker;
  if (maker == "tree_en_common") {
    tree_maker_ = std::make_unique<tree_en_common>();
    // The papers are made here so that a module that cannot get them fails at init. first_run
    // calls make_papers again, since clear releases them between items.
    if (const int rc = make_papers()) return rc;
  } else if (maker == "tree_cn_common") {
    tree_maker_ = std::make_unique<tree_cn_common>();
  } else {
    log_error("rec_decoder_base::init | invalid config ->tree_maker");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  // The integer lives on the heap because update_calc_size hands its address to a node of the
  // evaluation tree. It is made once and only zeroed between items; fini alone frees it.
  if (!calc_size_) calc_size_ = new std::int32_t(0);
  *calc_size_ = 0;
  return 0;
}

// Acquires whichever papers are not held yet and empties all three, so it can be called again for
// each item. When one cannot be had, those acquired before it stay in their members and are
// released by the next clear.
int segment_fa_rec::make_papers() {
  for (paper_info_mgr_i** p : {&std_paper_, &label_paper_, &result_paper_}) {
    if (!*p) *p = acquire_paper();
    if (!*p) {
      log_error("segment_fa_rec::init acquire_if module_of_data_mngr failed!");
      return scom::ret_code(scom::ec::data_mngr_unreachable);
    }
    (*p)->clear_paper();
  }
  return 0;
}

int segment_fa_rec::fini() {
  // clear has to run while submod_data_ is still set, because it looks in the record's work list
  // to decide whether the recognition paper may be released.
  clear();
  // Only reached with a paper that clear left in place. Its content goes now, while the paper
  // itself waits for a later clear or the destructor.
  if (result_paper_) result_paper_->clear_paper();
  dnn_ = nullptr;
  if (user_.set && user_.own && !check_same_user_hmm_) submods::release_res(&user_.set);
  user_ = user_set_hold{};
  delete calc_size_;
  calc_size_ = nullptr;
  submod_data_ = nullptr;
  result_node_ = nullptr;
  return 0;
}

int segment_fa_rec::clear() {
  // The network is freed through its manager, so this has to come before the manager itself is let
  // go.
  if (manager_) manager_->free_network();
  manager_.reset();
  decoder_.reset();
  release_paper(&std_paper_);
  release_paper(&label_paper_);
  // The recognition paper stays while the evaluation tree holds it (the flow hung it there); the
  // next item writes it anew.
  if (result_paper_ && !(submod_data_ && taken_over(submod_data_->work_list, result_paper_)))
    release_paper(&result_paper_);
  // The tree maker is emptied but kept, so the next item uses the same object.
  if (tree_maker_) tree_maker_->clear();
  // A set of this item alone goes with the item; the helper's shared set stays with the helper.
  if (hmm_ && hmm_ == user_.set) hmm_ = nullptr;
  // The set is released only when this module owns it and it is not the shared one. The line above
  // has already dropped hmm_ if it pointed there, so no member is left with a released set.
  if (user_.set && user_.own && !check_same_user_hmm_) submods::release_res(&user_.set);
  user_ = user_set_hold{};
  if (calc_size_) *calc_size_ = 0;
  // The package and user-model name are read once per module instance (init): the next item
  // needs them.
  new_words_.clear();
  path_.clear();
  units_.clear();
  sentences_done_ = 0;
  reader_ = score_reader_ = hidden_reader_ = nullptr;
  rec_tree_ = text_source_ = nullptr;
  // final_run switches the section to "network" for a whole passage. The next item's run calls
  // need the sentence section again.
  section_ = "network_sfr";
  return 0;
}

// Publishes the recognition paper under this module's name in the work list and the recognition
// trees. Both lists are searched first, by name and pointer together, so a repeated call adds
// nothing, while a newly acquired paper gets entries of its own. The work-list entry is also what
// clear looks for before it releases the paper.
int segment_fa_rec::update_worked_data() {
  submod_data* d = data();
  if (!d || !result_paper_) return fail();
  bool published = false;
  for (const worked_data_entry& e : d->work_list) published |= e.name == name_ && e.data == result_paper_;
  if (!published) d->work_list.push_back(make_worked_entry(name_, result_paper_, true, false));
  bool registered = false;
  for (const rec_tree_entry& e : d->rec_trees) registered |= e.name == name_ && e.tree == result_paper_;
  if (!registered) d->rec_trees.push_back({name_, result_paper_, 1, false});
  return 0;
}

// Makes the size node below the current item and hands it the address of calc_size_.
// sel_tre_map_data later writes the number of frames covered through that same pointer.
int segment_fa_rec::update_calc_size() {
  submod_data* d = data();
  eva_data_mgr_i* dm = d ? d->this_eva_data : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->create_by_path("NODE_REC_CALCU_SIZE", item, 0, 0, 0) : nullptr;
  if (!node) {
    log_error("speechproc::mlp_ac_ftr::output_to_tree::insert_node-->buf_size_node is NULL!");
    return fail();
  }
  if (!calc_size_) calc_size_ = new std::int32_t(0);
  return put_slot_data(content_heap(), node, dm, calc_size_);
}

// Prepares one item, and the order matters: load_res must set hmm_ before the decoder is created
// from it, and setup_decoder passes on the reader, the resources and the manager gathered before.
// Failures of update_worked_data and update_calc_size are ignored, while any other failing step
// ends the call with its code.
int segment_fa_rec::first_run(int) {
  scope s("decinvoke::segment_fa_rec::first_run");
  submod_data* d = data();
  if (!d || !cfg_) return fail();
  if (d->mfcc_buf_)
    reader_ = static_cast<ring_reader<float>*>(
        d->mfcc_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_sfr"));
  rec_tree_ = d->trvd_tree;
  text_source_ = d->paper_tree;
  // What clear let go is made again for this item.
  if (cfg_->sub_module.tree_maker == "tree_en_common") {
    if (!tree_maker_) tree_maker_ = std::make_unique<tree_en_common>();
    if (const int rc = make_papers()) return rc;
  }
  if (!tree_maker_ || !std_paper_ || !label_paper_ || !result_paper_) {
    log_error("segment_fa_rec::first_run no tree maker or papers for this item.");
    return fail();
  }
  sentences_done_ = 0;
  if (calc_size_) *calc_size_ = 0;
  (void)update_worked_data();
  if (const int rc = load_res()) return rc;
  if (const int rc = load_new_words()) return rc;
  decoder_.reset();
  manager_.reset();
  if (const int rc = decinvoke_family::create_decoder(hmm_, cfg_->fa_network.net_manager.c_str(), cfg_->search, &decoder_,
                                                       &manager_))
    return rc;
  if (const int rc = setup_decoder()) return rc;
  (void)update_calc_size();
  return 0;
}

// Finds the item's resources by name in package_. The acoustic set, the error list and the two
// word dictionaries are always required; the model dictionary and the network depend on the model
// form and the decode type. The first setting or resource that is absent ends the search, so
// members after it keep their earlier values.
int segment_fa_rec::load_res() {
  const std::string& hmm_name = cfg_->res.hmm_res;
  if (hmm_name.empty()) {
    log_error("decinvoke::segment_fa_rec::load_res hmm_res is't configured!");
    return cfg_missing();
  }
  hmm_ = dynamic_cast<sres::hmm_res_i*>(find_package_if(package_, hmm_name));
  if (!hmm_) {
    log_error("decinvoke::segment_fa_rec::load_res load %s - %s failed.", package_.c_str(), hmm_name.c_str());
    return load_failed();
  }
  // Sets of forms 3 and 4 go without a model dictionary. dict_ is then left as it was, and
  // setup_decoder and build_network pass it on in that state.
  const std::uint32_t kind = hmm_->GetModelForm();
  if (kind != 3 && kind != 4) {
    const std::string& dict_name = cfg_->res.hmm_dict;
    if (dict_name.empty()) {
      log_error("decinvoke::segment_fa_rec::load_res hmm_dict is't configured!");
      return cfg_missing();
    }
    dict_ = dynamic_cast<sres::dict_res_i*>(find_package_if(package_, dict_name));
    if (!dict_) {
      log_error("decinvoke::segment_fa_rec::load_res load %s - %s failed.", package_.c_str(), dict_name.c_str());
      return load_failed();
    }
  }
  // Decode types 2 and 3 score with a network, so only they need dbn_res. With any other type the
  // setting may stay empty.
  const int type = cfg_->sub_module_strategy.decode_type;
  if (type == 2 || type == 3) {
    const std::string& dbn_name = cfg_->sub_module_res.dbn_res;
    if (dbn_name.empty()) {
      log_error("decinvoke::segment_fa_rec::load_res dbn_res %s is't configured!", dbn_name.c_str());
      return cfg_missing();
    }
    dnn_ = find_package_if(package_, dbn_name);
    if (!dnn_) {
      log_error("decinvoke::segment_fa_rec::load_res load %s - %s failed.", package_.c_str(), dbn_name.c_str());
      return load_failed();
    }
  }
  // One row per mandatory resource: the setting's name, the line logged when it is empty, and
  // where to put the result. name is a reference into cfg_, which outlives the loop.
  struct wanted {
    const std::string& name;
    const char* missing;
    sres::res_if** out;
  };
  sres::res_if* list = nullptr;
  sres::res_if* embedded = nullptr;
  sres::res_if* customer = nullptr;
  for (const wanted& w : {wanted{cfg_->sub_module_res.error_list, "decinvoke::segment_fa_rec::load_res error_list is't configured!", &list},
                          wanted{cfg_->sub_module_res.embed_dict, "decinvoke::segment_fa_rec::load_res embed_dict_ is't configured!", &embedded},
                          wanted{cfg_->sub_module_res.customer_dict, "decinvoke::segment_fa_rec::load_res customer_dict_ is't configured!", &customer}}) {
    if (w.name.empty()) {
      log_error("%s", w.missing);
      return cfg_missing();
    }
    *w.out = find_package_if(package_, w.name);
    if (!*w.out) {
      log_error("decinvoke::segment_fa_rec::load_res load %s - %s failed.", package_.c_str(), w.name.c_str());
      return load_failed();
    }
  }
  // The casts wait until all three are found, so an absent resource and one of the wrong kind are
  // logged differently. A failed cast gives null, which the test below catches.
  error_list_ = dynamic_cast<sres::err_list_res_i*>(list);
  embed_dict_ = dynamic_cast<sres::dict_res_i*>(embedded);
  customer_dict_ = dynamic_cast<sres::dict_res_i*>(customer);
  if (!error_list_ || !embed_dict_ || !customer_dict_) {
    log_error("decinvoke::segment_fa_rec::load_res a resource is not of its kind.");
    return load_failed();
  }
  return 0;
}

// Reads the item's own words from the binary paper attached to its paper node. Both the data and
// its size have to be there; if either is absent the item fails in first_run with the paper-format
// code, before a decoder is made. The words then serve get_vocabulary_from_res as one of its three
// sources.
int segment_fa_rec::load_new_words() {
  new_words_.clear();
  submod_data* d = data();
  eva_data_mgr_i* dm = d ? d->this_eva_data : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* paper = item ? dm->find_by_path("NODE_PAPER", item) : nullptr;
  void* bytes = nullptr;
  std::int32_t size = 0;
  if (!paper || get_private_attr_data("ATTR_BIN_PAPER_DATA", paper, &bytes) != 0 || !bytes ||
      get_private_attr_int(nullptr, paper, "ATTR_BIN_PAPER_SIZE", &size, false) != 0) {
    log_error("prepare_map::load_paper_trvd_exword new_words_head isn't in paper head !");
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  return sfr::load_new_words(static_cast<const char*>(bytes), size, &new_words_);
}

// Hands the new decoder its manager, models, reader and settings, then the score source that the
// decode type calls for. It relies on first_run having checked the record, since d is used without
// a test for types 2 and 3.
int segment_fa_rec::setup_decoder() {
  auto* dec = decoder_.get();
  if (!dec) return fail();
  submod_data* d = data();
  (void)dec->set_res(3, dict_);
  (void)dec->set_value(10, manager_.get());
  set_value(dec, 0, scale_);
  (void)dec->set_res(1, hmm_);
  set_value(dec, 1, beam_);
  if (reader_) (void)dec->set_value(19, reader_);
  set_value(dec, 23, cut_exp_phone_);
  set_value(dec, 18, dbn_skip_);
  const int type = cfg_->sub_module_strategy.decode_type;
  const bool vec = cfg_->sub_module_strategy.is_use_vec_buf;
  if (type == 2) {
    set_value<std::int32_t>(dec, 26, cfg_->sub_module_strategy.is_update_dbn_ite ? 1 : 0);
    (void)dec->set_res(6, dnn_);
    // Network scores come either from a vector of row pointers or from a ring buffer.
    // score_reader_ is bound only for the ring, so it stays null in vector mode, and
    // sum_neural_scores chooses its row source by the same setting.
    if (vec) {
      if (d->vec_score_buf) (void)dec->set_value(12, d->vec_score_buf);
      if (dbn_skip_ && d->skip_flag) (void)dec->set_value(13, d->skip_flag);
    } else if (d->dbn_score_buf_) {
      score_reader_ = static_cast<ring_reader<float>*>(
          d->dbn_score_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_online_rec"));
      (void)dec->set_value(14, score_reader_);
      (void)dec->set_value(11, d->dbn_score_buf_);
    }
  } else if (type == 3) {
    (void)dec->set_res(6, dnn_);
    if (d->dbn_param) (void)dec->set_value(27, d->dbn_param);
    if (d->hidden_value_buf) {
      hidden_reader_ = static_cast<ring_reader<float>*>(
          d->hidden_value_buf->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_online_rec"));
      (void)dec->set_value(29, hidden_reader_);
      (void)dec->set_value(28, d->hidden_value_buf);
    }
    set_value(dec, 18, dbn_skip_);
    // The map belongs to the shared record and is made only if none is there yet, so a map that
    // already exists is reused rather than emptied.
    if (!d->hidden_map) d->hidden_map = std::make_unique<hidden_data_map>();
    (void)dec->set_value(30, d->hidden_map.get());
  }
  return 0;
}

int segment_fa_rec::run(int) {
  submod_data* d = data();
  // Nothing is aligned here once a passage search has started. final_run then decides between the
  // whole passage and the single sentences.
  if (!d || d->search_started) return 0;
  const int rc = sel_tre_map_data(section_.c_str());
  if (rc != 0) log_error("segment_fa_rec::run sel_tre_map_data failed!");
  return rc;
}

sres::hmm_res_i* segment_fa_rec::get_user_model(sres::hmm_res_i* base, sres::hmm_res_i* second) {
  // The texts are static, so they are set up on the first call only. The helper gets the addresses
  // of hmm_ and user_ and so works on the module's own state as well as returning a set.
  static const user_model_texts texts{
      "decinvoke::segment_fa_rec::get_user_model cannot get user model handle.",
      "decinvoke::segment_fa_rec::get_user_model cannot find user model matrix(%s).",
      "decinvoke::segment_fa_rec::get_user_model the matrix is something problem.",
      "decinvoke::segment_fa_rec::get_user_model::update_hmm",
      "decinvoke::segment_fa_rec::get_user_model update (%s)",
      "decinvoke::segment_fa_rec::get_user_model updating the hmm(%s)",
      "decinvoke::segment_fa_rec::get_user_model copy_create_res user_hmm failed!",
      "decinvoke::segment_fa_rec::get_user_model update hmm using user matrix failed!"};
  return make_user_model(data(), package_, user_model_name_, check_same_user_hmm_, base, second, &hmm_, &user_, texts);
}

// Ends the item: it tries to put the user's adapted models in place, then aligns either the whole
// kept passage or the sentences that run has not handled yet. Sentences done during run used the
// unadapted set and are not repeated.
int segment_fa_rec::final_run(int) {
  scope s("decinvoke::segment_fa_rec::final_run");
  submod_data* d = data();
  if (!d || !cfg_) return fail();
  // The user's set, when the item carries a transform.
  sres::hmm_res_i* second = hmm_;
  const std::string& adp = cfg_->sub_module_res.adp_hmm_res;
  // With no second set configured, second stays equal to hmm_ and adaptation still goes ahead. If
  // one is configured but cannot be loaded, adaptation is skipped and the item continues with the
  // base models.
  bool have_second = true;
  if (adp.empty()) {
    log_info("segment_fa_rec::load_res adp_hmm_res_ is't configured!");
  } else {
    second = dynamic_cast<sres::hmm_res_i*>(find_package_if(package_, adp));
    if (!second) {
      log_error("segment_fa_rec::do_sent_farec load %s - %s failed.", package_.c_str(), adp.c_str());
      have_second = false;
    }
  }
  if (have_second && hmm_)
    if (sres::hmm_res_i* user = get_user_model(hmm_, second)) {
      // Storing the set in user_ lets clear recognise it later by comparing it with hmm_. The
      // decoder was given the base set in first_run, so it needs the new one too; build_network
      // takes hmm_ afresh each time, which keeps network and decoder on the same models.
      user_.set = user;
      hmm_ = user;
      if (decoder_) (void)decoder_->set_res(1, hmm_);
    }
  if (d->kept_flag) {
    section_ = "network";
    const int rc = do_global_farec(d->kept_text, section_.c_str());
    if (rc != 0) log_error("segment_fa_rec::final_run do_global_farec failed!");
    // The verdict goes on the paper's root, which exists only after the alignment has written
    // something, so it comes last. It is written even when the alignment failed, provided there is
    // a root.
    mark_search_verdict(d->kept_flag);
    return rc;
  }
  section_ = "network_sfr";
  const int rc = sel_tre_map_data(section_.c_str());
  if (rc != 0) log_error("segment_fa_rec::final_run sel_tre_map_data failed!");
  mark_search_verdict(false);
  return rc;
}

// The score of a free reading reads on this paper's root whether the passage was found, as an
// integer (the book search writes its verdict, a boolean, on the recogniser's tree only). A paper
// with nothing aligned has no root and gets nothing.
void segment_fa_rec::mark_search_verdict(bool found) {
  DOMElement* root = result_paper_ ? result_paper_->get_root() : nullptr;
  if (root) (void)put_private_value(content_heap(), root, "is_search_paper", static_cast<std::int32_t>(found), 257);
}

// Aligns the sentences of the recognition tree that have appeared since the last call.
// sentences_done_ counts those already visited: after a call that saw 3 sentences, one that sees 5
// handles indexes 3 and 4. A tree without a root leaves the count unchanged.
int segment_fa_rec::sel_tre_map_data(const char* section) {
  DOMElement* root = rec_tree_ ? rec_tree_->get_root() : nullptr;
  if (!root) return 0;
  std::vector<DOMElement*> sentences;
  for (DOMElement* s = rec_tree_->first_at_level(root, "sentence", k_any); s; s = rec_tree_->next_of_kind(s, k_any, root))
    sentences.push_back(s);
  const bool sel = cfg_->sfr_strategy.is_sel_data;
  const float threshold = cfg_->sfr_strategy.slt_sent_thred;
  for (std::size_t i = static_cast<std::size_t>(sentences_done_); i < sentences.size(); ++i) {
    const sfr::sentence_pick pick = sfr::select_sentence(rec_tree_, sentences[i], sel, threshold);
    // A sentence that is not selected still counts as visited, so a later call for the same item
    // does not look at it again.
    if (!pick.selected) continue;
    // A sentence that fails is logged by its step; the next one is still handled.
    (void)do_sent_farec(pick.words, pick.first, pick.last, section);
    // Frames are numbered from 0, so a sentence ending at frame 249 reports 250 frames. The value
    // is set even if the alignment of that sentence failed.
    if (cfg_->sub_module_strategy.is_use_vec_buf && calc_size_) *calc_size_ = pick.last + 1;
  }
  sentences_done_ = static_cast<int>(sentences.size());
  return 0;
}

int segment_fa_rec::get_vocabulary_from_res(const std::string& word, std::vector<std::string>* prons) {
  const sfr::vocabulary_sources from{customer_dict_, &new_words_, embed_dict_};
  return sfr::vocabulary(from, word, prons);
}

// Builds the reference paper for one sentence: a root, a node, a part, the sentence and one word
// node for each entry. Any word without a pronunciation stops the build, because the network made
// from this paper needs every word. An empty list is refused before the old paper is cleared.
int segment_fa_rec::build_std_paper(const std::vector<std::string>& words) {
  if (words.empty()) {
    log_error("prepare_map::build_std_paper_tree the words is empty!");
    return fail();
  }
  heap_mgr* heap = content_heap();
  DOMElement* node = paper_head(std_paper_, heap, "split_tree_root",
                                "decinvoke::segment_fa_rec::get_cur_network_param Insert paper_info \"%s\" node in root failed!");
  if (!node) return invalid_handle();
  DOMElement* part = std_paper_->create_child(node, -1, "part", paper_info_mgr_i::kind_paper, 1, 1);
  DOMElement* sentence = part ? std_paper_->create_child(part, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1) : nullptr;
  if (!sentence) return invalid_handle();
  std::string text;
  // Joins the words with single spaces and none in front: "a" and "b" give "a b".
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  int rc = put_private_value(heap, sentence, "index", std::int32_t{0}, 257);
  rc |= put_private_attr_text(heap, sentence, "content", text.c_str());
  if (rc != 0) return rc;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::vector<std::string> prons;
    if (const int code = get_vocabulary_from_res(words[i], &prons)) {
      log_error("segment_fa_rec::build_std_paper_tree get_vocabulary_from_res word '%s' failed!", words[i].c_str());
      return code;
    }
    // The paper holds a single sentence, so a word's place in the paper and its place in the
    // sentence are the same number.
    const auto at = static_cast<std::int32_t>(i);
    if (const int code = put_word(std_paper_, heap, sentence, words[i], at, at, prons, false)) return code;
  }
  return 0;
}

// Builds the reference paper for a whole passage, cut into sentences at punctuation and into words
// at spaces. Unlike build_std_paper, it takes pronunciations from the "search_dict" resource of
// the package "en", whatever package_ is, and records their number for each word.
int segment_fa_rec::build_passage_paper(const std::string& passage) {
  heap_mgr* heap = content_heap();
  DOMElement* node = paper_head(std_paper_, heap, "read_chapter",
                                "decinvoke::segment_fa_rec::get_cur_network_param Insert paper_info \"%s\" node in root failed!");
  if (!node) return invalid_handle();
  if (const int rc = put_private_attr_text(heap, node, "content", passage.c_str())) return rc;
  DOMElement* part = std_paper_->create_child(node, -1, "part", paper_info_mgr_i::kind_paper, 1, 1);
  if (!part) return invalid_handle();
  if (const int rc = put_private_value(heap, part, "property", std::int32_t{8}, 257)) return rc;
  auto* dict = dynamic_cast<sres::dict_res_i*>(find_package_if("en", "search_dict"));
  if (!dict) {
    log_error("sfr::build_std_paper_tree(): find resource %s failed!", "search_dict");
    return load_failed();
  }
  std::vector<std::string> sentences;
  scom::split_str(",.?!", passage.c_str(), &sentences, true, true);
  std::int32_t global = 0, index = 0;
  for (const std::string& text : sentences) {
    std::vector<std::string> words;
    scom::split_str(" ", text.c_str(), &words, true, true);
    // Skipping comes before the node is made and before index is raised, so the sentences that
    // remain are numbered without gaps.
    if (words.empty()) continue;
    DOMElement* sentence = std_paper_->create_child(part, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    if (!sentence) return invalid_handle();
    int rc = put_private_attr_text(heap, sentence, "content", text.c_str());
    rc |= put_private_value(heap, sentence, "index", index++, 257);
    if (rc != 0) return rc;
    // global runs through the passage while this count restarts. Sentences of two and three words
    // get global 0 to 4, and 0, 1, then 0, 1, 2 within the sentence.
    std::int32_t in_sentence = 0;
    for (const std::string& w : words) {
      std::string entry;
      // The dictionary holds its words in lower case; the passage keeps its own spelling.
      if (!dict->Lookup(lower(w).c_str(), &entry)) {
        // One word outside the dictionary fails the whole passage, so nothing is aligned. The log
        // shows the passage's spelling, not the lower-case form that was looked up.
        log_error("sfr::build_std_paper_tree(): There is no word(%s) in dict!", w.c_str());
        return scom::ret_code(scom::ec::resource_missing);
      }
      std::vector<std::string> prons;
      scom::split_str("|", entry.c_str(), &prons, true, true);
      if (const int code = put_word(std_paper_, heap, sentence, w, global++, in_sentence++, prons, true)) return code;
    }
  }
  return 0;
}

// Replaces the manager's network with one built from std_paper_, which therefore has to be filled
// first. The resources are set each time because final_run may have exchanged hmm_ since the last
// build. The decoder was given this manager in setup_decoder, so it searches the new network.
int segment_fa_rec::build_network(const char* section) {
  if (!manager_) return fail();
  manager_->free_network();
  manager_->set_resources(hmm_, dict_);
  CBuildLatticeNet::TLatticeParam params;
  if (const int rc = load_net_section(primary_unit_, fallback_unit_, section, &params)) return rc;
  // Cleared after the section has been loaded, so that nothing loaded there can leave a region
  // set.
  params.region_start = params.region_end = nullptr;
  const int rc = manager_->build_network(4, std_paper_, &params, nullptr);
  if (rc != 0) log_error("segment_fa_rec::do_sent_farec build global second fa network failed!");
  return rc;
}

// Takes one sentence from its words to the recognition paper: reference paper, network, search
// over its frames, score sums, then post_process. The records in path_ count frames from the
// sentence's start, which is why first goes along as the offset. Each step logs its own failure
// and ends the sentence.
int segment_fa_rec::do_sent_farec(const std::vector<std::string>& words, std::int32_t first, std::int32_t last,
                                  const char* section) {
  scope s("decinvoke::segment_fa_rec::do_sent_farec");
  const char* head = words.empty() ? "" : words.front().c_str();
  const char* tail = words.empty() ? "" : words.back().c_str();
  if (!decoder_ || !std_paper_) return fail();
  if (const int rc = build_std_paper(words)) {
    log_error("segment_fa_rec::do_sent_farec build_std_paper_tree(%s ~ %s) failed!", head, tail);
    return rc;
  }
  if (const int rc = build_network(section)) {
    log_error("segment_fa_rec::do_sent_farec build_network(%s ~ %s) failed!", head, tail);
    return rc;
  }
  // post_process leaves the decoder with a scale of 1, so the configured scale has to be set again
  // before each search.
  set_value(decoder_.get(), 0, scale_);
  path_.clear();
  // The sentence's frames, its last one included.
  if (const int rc = decoder_->offline_search(&path_, first, last + 1)) {
    log_error("segment_fa_rec::do_sent_farec fa failed!");
    return rc;
  }
  // An empty path is no error: the sentence simply adds nothing to the recognition paper.
  if (path_.empty()) return 0;
  submod_data* d = data();
  if (d && !d->frame_values.empty()) fa_helpers::sum_frame_values(&path_, d->frame_values, first);
  const int type = cfg_->sub_module_strategy.decode_type;
  if (type == 2) sum_neural_scores(&path_, first);
  if (type == 3) sum_hidden_values(&path_, first);
  return post_process(&path_, first, last);
}

// Follows the same steps as do_sent_farec for the whole passage. The search starts at frame 0, so
// the offset is 0 and the records already carry the recording's own frame numbers.
int segment_fa_rec::do_global_farec(const std::string& passage, const char* section) {
  scope s("decinvoke::segment_fa_rec::do_global_farec");
  if (!decoder_ || !std_paper_) return fail();
  if (const int rc = build_passage_paper(passage)) {
    log_error("segment_fa_rec::do_global_farec build_std_paper_tree( %s ) failed!", passage.c_str());
    return rc;
  }
  if (const int rc = build_network(section)) return rc;
  set_value(decoder_.get(), 0, scale_);
  path_.clear();
  if (const int rc = decoder_->offline_search(&path_, 0, -1)) {
    log_error("segment_fa_rec::do_sent_farec fa failed!");
    return rc;
  }
  if (path_.empty()) return 0;
  submod_data* d = data();
  if (d && !d->frame_values.empty()) fa_helpers::sum_frame_values(&path_, d->frame_values, 0);
  if (cfg_->sub_module_strategy.decode_type == 2) sum_neural_scores(&path_, 0);
  return post_process(&path_, 0, -1);
}

void segment_fa_rec::sum_neural_scores(std::vector<TPathLabel>* path, std::int32_t offset) {
  // dnn_ is a void pointer filled from a res_if pointer, so it must be turned back into exactly
  // that type before dynamic_cast can check the real one.
  auto* dnn = dynamic_cast<sres::dbn_res_i*>(static_cast<sres::res_if*>(dnn_));
  if (!dnn) return;
  submod_data* d = data();
  const bool vec = cfg_->sub_module_strategy.is_use_vec_buf;
  const auto* rows = vec && d ? static_cast<const std::vector<const float*>*>(d->vec_score_buf) : nullptr;
  // The parity of the rows the skipping network computed: half its context window.
  const int q = dnn->get_window_size() / 2;
  // A frame whose row is not there (row -1, or one the reader no longer holds) adds nothing.
  sfr::sum_neural_rows(path, offset, dnn->get_output_size(), [&](int j) -> const float* {
    // When every second frame is skipped, two neighbouring frames share a row: frames 6 and 7 both
    // read row 3.
    if (!vec) return score_reader_ ? seek_frame(score_reader_, dbn_skip_ ? j / 2 : j) : nullptr;
    const int r = sfr::neural_vector_row(j, dbn_skip_ != 0, q);
    // The vector may hold fewer rows than the path has frames, so the index is checked at both
    // ends before use.
    return rows && r >= 0 && r < static_cast<int>(rows->size()) ? (*rows)[static_cast<std::size_t>(r)] : nullptr;
  });
}

void segment_fa_rec::sum_hidden_values(std::vector<TPathLabel>* path, std::int32_t offset) {
  submod_data* d = data();
  // The output layer the decoder scores hidden rows with (the item's network parameters).
  const auto* out = d ? static_cast<const hid_output*>(d->dbn_param) : nullptr;
  auto* dnn = dynamic_cast<sres::dbn_res_i*>(static_cast<sres::res_if*>(dnn_));
  if (!out || !out->layer || !dnn || !hidden_reader_) return;
  const float* priors = dnn->get_values();
  // The priors are optional: without them the length is passed as 0 to match the null pointer.
  sfr::sum_hidden_rows(path, offset, *out->layer, priors, priors ? dnn->get_output_size() : 0, dbn_skip_ != 0,
                       [&](int j, std::vector<std::int16_t>* hidden) {
                         const float* row = seek_frame(hidden_reader_, dbn_skip_ ? j / 2 : j);
                         if (!row) return false;
                         // The reader is typed for float, but its rows hold 16-bit values, so the
                         // count comes from the bytes: 1024 bytes are 512 values. Copying with
                         // memcpy avoids reading float storage through a pointer of another type.
                         hidden->resize(hidden_reader_->frame_bytes() / sizeof(std::int16_t));
                         std::memcpy(hidden->data(), row, hidden->size() * sizeof(std::int16_t));
                         return true;
                       });
}

// Turns an aligned path into candidates, confidences and the recognition paper. It needs
// std_paper_ to be the paper the path was aligned with, since the tree maker reads both, and it
// changes path in place.
int segment_fa_rec::post_process(std::vector<TPathLabel>* path, std::int32_t offset, std::int32_t last) {
  // Recognition runs with a scale of 1, not the alignment's scale_.
  set_value(decoder_.get(), 0, 1.0f);
  heap_mgr* heap = content_heap();
  // The label paper is written before the shift below, with frames counted from the segment's
  // start, and get_rec_labal receives the offset separately. Shifting first would count the offset
  // twice.
  if (const int rc = write_label_tree(label_paper_, heap, path, 0)) return rc;
  for (TPathLabel& r : *path) {
    // With an offset of 100, a record from 0 to 12 becomes 100 to 112, the recording's own frame
    // numbers.
    r.start += offset;
    r.end += offset;
  }
  (void)decoder_->set_res(5, error_list_);
  std::vector<std::vector<TPathLabel>> lists;
  if (const int rc = decoder_->get_rec_labal(label_paper_, &lists, offset, nullptr, nullptr)) return rc;
  {
    scope t("segment_fa_rec | calc_label_gwpp_en");
    // List i belongs to record i. The second bound covers a decoder that returns fewer lists than
    // there are records; the records beyond it keep the gwpp they had.
    for (std::size_t i = 0; i < path->size() && i < lists.size(); ++i) {
      TPathLabel& r = (*path)[i];
      if (is_pause(r.label)) continue;
      float g = 0.0f;
      // A phone whose confidence cannot be worked out gets 0.0, so one bad list does not fail the
      // sentence.
      r.gwpp = sfr::calc_gwpp(&lists[i], r.mark[1], &g, k_gwpp_cap) == 0 ? g : 0.0f;
    }
  }
  if (cfg_->sub_module_strategy.is_output_result) write_debug_files(*path, lists);
  // This has to follow the score sums and the recognition, which are the steps that read those
  // rows.
  sfr::release_score_rows(score_reader_, reader_, last, dbn_skip_ != 0);
  // The tree maker writes the aligned phones into the recognition paper.
  submod_data* d = data();
  // The context object is made once and then reset by assignment, so its address stays the same
  // and no field of the previous sentence remains.
  if (!context_) context_ = std::make_unique<rec_tree_context>();
  *context_ = rec_tree_context{};
  context_->data_mgr = d ? d->this_eva_data : nullptr;
  context_->paper = std_paper_;
  context_->rec_paper = result_paper_;
  context_->heap = heap;
  context_->serialize_level = cfg_->sub_module.seri_level;
  context_->hmm = hmm_;
  (void)tree_maker_->set_context(context_.get());
  // The tree maker gets a pointer to the units, so they are kept in a member and not in a local.
  // They are built after the confidences are set, so the converted records include them.
  units_ = rec_decoder_base::maker_units(*path);
  tree_maker_->set_rec_units(&units_);
  const int rc = tree_maker_->create_rec_paper();
  if (rc != 0) log_error("segment_fa_rec::final_run::create_rec_paper failed!");
  return rc;
}

void segment_fa_rec::write_debug_files(const std::vector<TPathLabel>& path,
                                       const std::vector<std::vector<TPathLabel>>& lists) const {
  const std::string folder = debug_folder_.empty() ? fa_helpers::instance_log_folder() : debug_folder_;
  const std::string native = win::ResolvePath(win::NormalizePath(folder));
  std::error_code ec;
  // The overload with an error code does not throw. If the folder cannot be made, fopen fails
  // below and the files are left out without affecting the result.
  std::filesystem::create_directories(native, ec);
  // Opened for appending, so the sentences of an item, and of later items, follow one another in
  // the same file.
  if (std::FILE* f = std::fopen((native + "/rec_1st.txt").c_str(), "a+")) {
    for (const std::vector<TPathLabel>& list : lists) {
      if (list.empty()) continue;
      const TPathLabel& c = list.front();
      std::fprintf(f, "%d\t%d\t%s\t%f\t%s\t(", c.start, c.end, c.triphone_name, c.gwpp,
                   debug_number(c.total_likelihood).c_str());
      // Two passes put the fillers last while each group keeps its order: after the first
      // candidate, sil, b, fil, c are written as b, c, sil, fil.
      for (const bool fillers : {false, true})
        for (std::size_t k = 1; k < list.size(); ++k)
          if (is_filler(list[k].label) == fillers)
            std::fprintf(f, "%s:%s;", list[k].label, debug_number(list[k].total_likelihood).c_str());
      std::fputs(")\n", f);
    }
    std::fclose(f);
  }
  if (std::FILE* f = std::fopen((native + "/fa_1st.txt").c_str(), "a+")) {
    for (const TPathLabel& r : path) std::fputs(fa_helpers::label_line(r).c_str(), f);
    std::fclose(f);
  }
}

// Registers the maker under the name "sfr". This has to run before the factory is asked for a
// sub-module of that name.
void install_sfr_submod() {
  decinvoke_submod_factory::install_maker("sfr", pexa::make_named_sub_module<segment_fa_rec>);
}

}  // namespace decinvoke

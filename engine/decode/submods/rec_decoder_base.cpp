// The recognition base.
#include "engine/decode/submods/rec_decoder_base.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/inner/tree_values.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/sub_module_helpers.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/rectree/tree_cn_common.h"
#include "engine/decode/rectree/tree_en_common.h"
#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/network_mngr_eot.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/decode/submods/fa_helpers.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/lexical/data_res.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/dbn_res.h"
#include "engine/res/res_resource.h"
#include "platform/win/file.h"

namespace decinvoke {

namespace {

// Decodes the phones of an alignment again against competing candidates and turns the likelihood
// gaps into a confidence per phone. init reads the configuration and takes the long-lived pieces.
// For each item first_run makes again what clear dropped, publishes the recognition paper, loads
// the resources and creates the decoder. entire_rec and solo_rec then fill candidate lists, the
// calc_label_gwpp methods write scores from lists_ into the records behind alignment_, and
// build_rec_paper has the tree maker write the paper. resplit_syllables afterwards corrects phone
// boundaries in that paper. cursor_ marks where work on the alignment starts.
constexpr const char* k_paper_if = "paper_info_mgr";
// Upper limits for the exponent in gwpp_of. Without one, a single far better candidate would
// dominate the sum or overflow exp; with 8, one candidate adds at most about 2981 to it.
constexpr float k_cap_en = 8.0f;
constexpr float k_cap_cn = 10.0f;

int fail() { return scom::ret_code(scom::ec::fail); }
int cfg_missing() { return scom::ret_code(scom::ec::cfg_item_missing); }
int load_failed() { return scom::ret_code(scom::ec::load_resource); }

// Lives for the length of a method. Members are destroyed in reverse order, so the trace ends
// before the timer does, on every return path.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

template <class T>
int set_value(decinvoke_family::decinvoke_decoder_base* d, int code, T value) {
  return d->set_value(code, &value);
}

// The labels are compared whole. Chinese scoring adds "fil" and "filler" to this set itself, and
// the debug writer uses a different set, so a change here does not reach those places.
bool is_pause(const char* name) {
  return std::strcmp(name, "sil") == 0 || std::strcmp(name, "silv") == 0 || std::strcmp(name, "sp") == 0;
}

// Looks only at the last two characters and needs at least one character before them: "aa_en"
// counts, while "en" alone does not.
bool multitask_name(const char* name) {
  const std::size_t n = std::strlen(name);
  if (n <= 2) return false;
  const char* tail = name + n - 2;
  return std::strcmp(tail, "en") == 0 || std::strcmp(tail, "cn") == 0 || std::strcmp(tail, "na") == 0;
}

paper_info_mgr_i* acquire_paper() { return static_cast<paper_info_mgr_i*>(scom::data_mngr_create(k_paper_if)); }

// Takes the pointer by address so the owner's copy is reset as well. A second call on the same
// pointer then does nothing, which lets clear, fini and the destructor follow one another.
void release_paper(paper_info_mgr_i** paper) {
  if (!*paper) return;
  (*paper)->clear_paper();
  scom::data_mngr_release(k_paper_if, *paper);
  *paper = nullptr;
}

// The fallback is returned for an attribute that cannot be read, whatever the getter may have left
// in v by then.
std::int32_t read_int(DOMElement* node, const char* name, std::int32_t fallback) {
  std::int32_t v = fallback;
  if (get_private_attr_int(nullptr, node, name, &v, false) != 0) return fallback;
  return v;
}

// Computes -log(sum of exp(v)), where v is how much better per frame a candidate is than the found
// phone. The result is near 0 when the phone beats its rivals clearly and falls as they get
// stronger. With 10 frames, a found likelihood of -50, one rival at -40 and start 1, v is 1, the
// sum is 1 + 2.718 and the result about -1.313.
int gwpp_of(const std::vector<TPathLabel>& list, const TPathLabel* found, double start, bool english,
            const TPathLabel* phone, float cap, float* result) {
  // The length of the first candidate divides every likelihood in the list, so the candidates are
  // expected to cover the same frames.
  const int frames = list.front().end - list.front().start;
  if (frames == 0) {
    // No frames to divide by: the phone gets no confidence of its own.
    log_error("vctrl::calc_gwpp the first candidate has no frame!");
    *result = 0.0f;
    return fail();
  }
  const double d = static_cast<double>(frames);
  const double base = static_cast<double>(found->total_likelihood) / d;
  // start is 1 when the loop leaves the found phone out, since exp(0) = 1 is that phone's own
  // share. It is 0 when the loop meets the found phone and adds that share there.
  double sum = start;
  for (const TPathLabel& c : list) {
    // English drops the candidates whose names carry a language tail. Otherwise every candidate
    // with the phone's own label is dropped, duplicates included, because start already stands for
    // it.
    if (english ? multitask_name(c.label) : std::strcmp(c.label, phone->label) == 0) continue;
    const double v = static_cast<double>(c.total_likelihood) / d - base;
    // Only the upper side is limited. A much worse candidate gives a large negative v, and its exp
    // simply goes towards 0.
    sum += std::exp(std::min(v, static_cast<double>(cap)));
  }
  *result = static_cast<float>(-std::log(sum));
  return 0;
}

}  // namespace

namespace vctrl {

// English form: the phone is identified by its one-byte id in mark[1], and the first candidate
// with that id is the reference. An empty list or an unknown id returns an error and leaves
// *result as it was.
int calc_gwpp(const std::vector<TPathLabel>& list, std::uint8_t code, float* result, float cap) {
  if (!result) return scom::ret_code(scom::ec::null_pointer);
  if (list.empty()) {
    log_error("vctrl::calc_gwpp rec_label is empty!");
    return fail();
  }
  const TPathLabel* found = nullptr;
  for (const TPathLabel& c : list)
    if (c.mark[1] == code) {
      found = &c;
      break;
    }
  if (!found) {
    log_error("vctrl::calc_gwpp fa id is not in the rec label!");
    return fail();
  }
  return gwpp_of(list, found, 0.0, true, nullptr, cap, result);
}

// Label form: the phone is identified by its text, so it also works where ids are not comparable.
// The found phone enters the sum through the start value 1.0, which keeps the sum at 1 or more and
// the result at 0 or below.
int calc_gwpp(const std::vector<TPathLabel>& list, const TPathLabel& phone, float* result, float cap) {
  if (!result) return scom::ret_code(scom::ec::null_pointer);
  if (list.empty()) {
    log_error("vctrl::calc_gwpp rec_label is empty!");
    return fail();
  }
  const TPathLabel* found = nullptr;
  for (const TPathLabel& c : list)
    if (std::strcmp(c.label, phone.label) == 0) {
      found = &c;
      break;
    }
  if (!found) {
    log_error("vctrl::calc_gwpp fa id is not in the rec label!");
    return fail();
  }
  return gwpp_of(list, found, 1.0, false, &phone, cap, result);
}

}  // namespace vctrl

std::string debug_number(float value) {
  // The cast to int below cuts towards zero, so -0.25 would lose its sign and print as "0.250".
  // The sign is added by hand for values between -1 and 0; from -1 downwards the whole part
  // carries it.
  const char* sign = value > -1.0f && value < 0.0f ? "-" : "";
  const int whole = static_cast<int>(value);
  const int decimals = static_cast<int>(std::fabs(value) * 1000.0f + 0.5f) % 1000;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%d.%03d", sign, whole, decimals);
  return buf;
}

rec_decoder_base::rec_decoder_base(const char* name) : sub_module_base(name) {}

// clear, called by fini, can leave the recognition paper in place while the work list still holds
// it. This last release covers that case and does nothing if the paper has already gone.
rec_decoder_base::~rec_decoder_base() {
  fini();
  release_paper(&rec_paper_);
}

// Without a configuration the type is 0, which selects neither the network model in load_res nor
// the per-frame score in calc_label_gwpp_cn.
int rec_decoder_base::decode_type() const { return cfg_ ? cfg_->sub_module_strategy.decode_type : 0; }

// Any name other than "eot_manager", the empty one included, gives the plain manager, so a
// misspelt configuration value does not show up as an error here.
std::unique_ptr<network_mngr> rec_decoder_base::make_manager(const std::string& kind) {
  if (kind == "eot_manager") return std::make_unique<network_mngr_eot>();
  return std::make_unique<network_mngr>();
}

// Resets the per-item state, copies the settings used later and prepares the paper and tree maker.
// On an early error return the members set so far stay set; clear and fini can deal with such a
// half-filled object because they test each pointer.
int rec_decoder_base::init() {
  scope s("decinvoke::rec_decoder_base::init");
  ready_ = false;
  reader_ = nullptr;
  cursor_ = 0;
  alignment_ = nullptr;
  name_map_.clear();
  submod_data* d = data();
  // Borrowed from the shared data, not owned. The configuration has to outlive this object's use
  // of it, since later methods keep reading through cfg_.
  cfg_ = d ? d->params : nullptr;
  primary_unit_ = d ? d->proc_unit : nullptr;
  fallback_unit_ = d ? d->module_unit : nullptr;
  if (!cfg_) {
    log_error("decinvoke::rec_decoder_base::init the configuration is missing.");
    return cfg_missing();
  }
  package_ = cfg_->res.package;
  dbn_skip_ = cfg_->sub_module_strategy.is_dbn_skip ? 1 : 0;
  bucket_prune_ = cfg_->sub_module_strategy.is_buncket_prune ? 1 : 0;
  scale_ = cfg_->rec_strategy.scale_factor;
  update_hmm_ = cfg_->rec_strategy.updata_hmm;
  check_same_user_hmm_ = cfg_->rec_strategy.is_check_same_user_hmm;
  dp_attr_ = cfg_->rec_strategy.dp_attr_enum;
  phone_wpp_attr_ = cfg_->rec_strategy.phone_wpp_attr_enum;
  rec_paper_name_ = cfg_->flow.rec_paper_name;
  user_model_name_ = cfg_->flow.user_model_name;
  if (!rec_paper_) {
    rec_paper_ = acquire_paper();
    if (!rec_paper_) {
      log_error("segment_rec::init acquire_if module_of_data_mngr failed!");
      return scom::ret_code(scom::ec::data_mngr_unreachable);
    }
  }
  // A paper kept from an earlier run still has its old tree, so it is emptied even when it was not
  // newly acquired.
  rec_paper_->clear_paper();
  tree_maker_.reset();
  const std::string& maker = cfg_->sub_module.tree_maker;
  if (maker == "tree_en_common") {
    tree_maker_ = std::make_unique<tree_en_common>();
    if (!fa_paper_) {
      fa_paper_ = acquire_paper();
      if (!fa_paper_) {
        log_error("segment_rec::init acquire_if module_of_data_mngr failed!");
        return scom::ret_code(scom::ec::data_mngr_unreachable);
      }
    }
    fa_paper_->clear_paper();
  } else if (maker == "tree_cn_common") {
    tree_maker_ = std::make_unique<tree_cn_common>();
    // Chinese always decodes on the expected-text manager.
    if (phone_net_) phone_net_->free_network();
    // Made here rather than in create_decoder, which keeps an existing manager and only frees its
    // network. After a clear, create_decoder picks the same kind again through chinese().
    phone_net_ = make_manager("eot_manager");
    const std::string& pinyin_name = cfg_->sub_module_res.pinyin_res;
    if (pinyin_name.empty()) {
      log_error("decinvoke[rec_decoder_base]::load_res pinyin_res is't configured!");
      return cfg_missing();
    }
    // Kept beyond clear on purpose: first_run needs this pointer to make the Chinese tree maker
    // again without a new lookup.
    pinyin_ = dynamic_cast<sres::pinyin_res_i*>(find_package_if(package_, pinyin_name));
    if (!pinyin_) {
      log_error("decinvoke[rec_decoder_base]::init load %s - %s failed.", package_.c_str(), pinyin_name.c_str());
      return load_failed();
    }
    tree_maker_->set_pinyin_res(pinyin_);
  } else {
    log_error("rec_decoder_base::init | invalid config ->tree_maker");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (cfg_->rec_strategy.is_syll_resplit) {
    syll_net_ = make_manager(cfg_->fa_network.net_manager);
    if (!syll_net_) return scom::ret_code(scom::ec::not_supported);
  }
  return 0;
}

// Runs clear first, because clear still needs submod_data_ to find out whether the work list holds
// the recognition paper. Setting that pointer to null earlier would make clear release a paper
// that is still in use.
int rec_decoder_base::fini() {
  clear();
  if (rec_paper_) rec_paper_->clear_paper();
  ready_ = false;
  reader_ = nullptr;
  cursor_ = 0;
  alignment_ = nullptr;
  submod_data_ = nullptr;
  result_node_ = nullptr;
  return 0;
}

// Drops what belongs to one item but keeps cfg_, the copied settings and pinyin_, so first_run can
// start the next item without another init.
int rec_decoder_base::clear() {
  // The same steps for both managers: the network is freed while its manager still exists, then
  // the manager goes. Either pointer may be null, for example syll_net_ when re-splitting is off.
  for (std::unique_ptr<network_mngr>* m : {&phone_net_, &syll_net_}) {
    if (*m) (*m)->free_network();
    m->reset();
  }
  decoder_.reset();
  release_paper(&fa_paper_);
  if (user_.set && !check_same_user_hmm_ && user_.own) submods::release_res(&user_.set);
  if (hmm_ && hmm_ == user_.set) hmm_ = nullptr;
  user_ = user_set_hold{};
  if (tree_maker_) tree_maker_->clear();
  tree_maker_.reset();
  name_map_.clear();
  resplit_param_.reset();
  // The recognition paper stays while the evaluation tree holds it (the flow hung it there:
  // taken over); the next item rebuilds it, fini lets it go.
  if (rec_paper_ && !(submod_data_ && taken_over(submod_data_->work_list, rec_paper_))) {
    release_paper(&rec_paper_);
  }
  lists_.clear();
  units_.clear();
  text_a_.clear();
  text_b_.clear();
  text_c_.clear();
  reader_ = nullptr;
  return 0;
}

// Starts one item. The order matters: the papers come first because update_worked_data publishes
// rec_paper_, and load_res comes before create_decoder because the model form of hmm_ decides
// which decoder is made.
int rec_decoder_base::first_run(int) {
  scope s("decinvoke::rec_decoder_base::first_run");
  submod_data* d = data();
  if (!d || !cfg_) return fail();
  // Without a feature buffer reader_ keeps its present value, which is null after init or clear.
  if (d->mfcc_buf_)
    reader_ = static_cast<ring_reader<float>*>(
        d->mfcc_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_re"));
  // What clear let go is made again for this item: the papers, the tree maker and, for re-splits,
  // the syllable network manager.
  if (!rec_paper_) rec_paper_ = acquire_paper();
  if (!rec_paper_) {
    log_error("segment_rec::init acquire_if module_of_data_mngr failed!");
    return scom::ret_code(scom::ec::data_mngr_unreachable);
  }
  // The paper may have survived clear because the work list held it, and would then still show the
  // previous item's result.
  rec_paper_->clear_paper();
  if (!tree_maker_ && cfg_->sub_module.tree_maker == "tree_en_common") tree_maker_ = std::make_unique<tree_en_common>();
  if (!tree_maker_ && cfg_->sub_module.tree_maker == "tree_cn_common" && pinyin_) {
    tree_maker_ = std::make_unique<tree_cn_common>();
    tree_maker_->set_pinyin_res(pinyin_);
  }
  if (!tree_maker_) {
    log_error("rec_decoder_base::init | invalid config ->tree_maker");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  // Needed for both languages here, although init takes this paper only for English: entire_rec
  // writes its labels into it. write_label_tree empties it before each use, so it is not cleared
  // at this point.
  if (!fa_paper_) fa_paper_ = acquire_paper();
  if (!fa_paper_) {
    log_error("segment_rec::init acquire_if module_of_data_mngr failed!");
    return scom::ret_code(scom::ec::data_mngr_unreachable);
  }
  if (cfg_->rec_strategy.is_syll_resplit && !syll_net_) {
    syll_net_ = make_manager(cfg_->fa_network.net_manager);
    if (!syll_net_) return scom::ret_code(scom::ec::not_supported);
  }
  lists_.clear();
  if (const int rc = update_worked_data()) return rc;
  if (const int rc = load_res()) return rc;
  return create_decoder();
}

// Makes the recognition paper findable for other modules under this module's name. An entry counts
// as present only if name and pointer both match, so repeated calls add nothing, while a newly
// acquired paper at another address gets an entry of its own.
int rec_decoder_base::update_worked_data() {
  submod_data* d = data();
  if (!d || !rec_paper_) return fail();
  bool published = false;
  for (const worked_data_entry& e : d->work_list) published |= e.name == name_ && e.data == rec_paper_;
  if (!published) d->work_list.push_back(make_worked_entry(name_, rec_paper_, true, false));
  bool registered = false;
  for (const rec_tree_entry& e : d->rec_trees) registered |= e.name == name_ && e.tree == rec_paper_;
  if (!registered) d->rec_trees.push_back({name_, rec_paper_, 1, false});
  return 0;
}

// The result is untyped: the caller has to know what the named module published. Null means no
// shared data, no name or no such entry.
void* rec_decoder_base::check_name(const char* name) {
  submod_data* d = data();
  return d && name ? find_worked_data(d->work_list, name) : nullptr;
}

bool rec_decoder_base::check_node(const char* name) { return submod_flag(submod_data_, name); }

// Looks up the resources by their configured names. An empty name gives a configuration error and
// a failed lookup a load error, so the two can be told apart. What is required depends on the
// model form and the decode type.
int rec_decoder_base::load_res() {
  if (!cfg_) return cfg_missing();
  const std::string& hmm_name = cfg_->res.hmm_res;
  if (hmm_name.empty()) {
    log_error("decinvoke[decinvoke_business_dec1]::load_res hmm_res is't configured!");
    return cfg_missing();
  }
  hmm_ = dynamic_cast<sres::hmm_res_i*>(find_package_if(package_, hmm_name));
  if (!hmm_) {
    log_error("decinvoke[decinvoke_business_dec1]::init load %s - %s failed.", package_.c_str(), hmm_name.c_str());
    return load_failed();
  }
  if (update_hmm_) {
    const std::string& adp = cfg_->sub_module_res.adp_hmm_res;
    if (adp.empty()) {
      log_error("decinvoke[decinvoke_business_dec1]::load_res adp_hmm_res_ is't configured!");
      // A missing adaptation model is logged but does not stop the load; the base model takes its
      // place. A name that is configured but cannot be loaded does fail.
      adp_hmm_ = hmm_;
    } else {
      adp_hmm_ = dynamic_cast<sres::hmm_res_i*>(find_package_if(package_, adp));
      if (!adp_hmm_) {
        log_error("decinvoke[decinvoke_business_dec1]::load_res load %s - %s failed.", package_.c_str(), adp.c_str());
        return load_failed();
      }
    }
  }
  const std::uint32_t kind = hmm_->GetModelForm();
  // Form 3 takes neither branch: it needs no dictionary here and dict_ keeps its earlier value.
  if (kind != 3 && kind != 4) {
    const std::string& dict_name = cfg_->res.hmm_dict;
    if (dict_name.empty()) {
      log_error("decinvoke::rec_decoder_base::load_res hmm_dict is't configured!");
      return cfg_missing();
    }
    dict_ = dynamic_cast<sres::dict_res_i*>(find_package_if(package_, dict_name));
    if (!dict_) return load_failed();
  } else if (kind == 4) {
    if (!triphone_dict_) {
      auto* bin = dynamic_cast<sres::binary_data_res_i*>(find_package_if("en", "triphone_all"));
      if (bin) triphone_dict_ = const_cast<void*>(bin->content());
    }
    if (!triphone_dict_) return load_failed();
    dict_ = static_cast<sres::dict_res_i*>(triphone_dict_);
  }
  const std::string& list_name = cfg_->sub_module_res.error_list;
  if (list_name.empty()) {
    log_error("decinvoke::rec_decoder_base::load_res error_list is't configured!");
    return cfg_missing();
  }
  err_list_ = dynamic_cast<sres::err_list_res_i*>(find_package_if(package_, list_name));
  if (!err_list_) return load_failed();
  const int type = decode_type();
  // Only decode types 2 and 3 use this model. For other types dnn_ is left untouched and the
  // configuration entry may be empty.
  if (type == 2 || type == 3) {
    const std::string& dbn_name = cfg_->sub_module_res.dbn_res;
    if (dbn_name.empty()) {
      log_error("sre::first_run dbn_res %s is't configured!", dbn_name.c_str());
      return cfg_missing();
    }
    // dnn_ holds two different things: for form 4 the raw content of a binary resource, otherwise
    // the pointer from the package lookup. Code that reads it has to go by the model form before
    // casting.
    if (kind == 4) {
      auto* bin = dynamic_cast<sres::binary_data_res_i*>(find_package_if(package_, dbn_name));
      if (!bin) {
        log_error("ssp::first_run dbn_res %s is't exists!", dbn_name.c_str());
        return load_failed();
      }
      dnn_ = const_cast<void*>(bin->content());
    } else {
      dnn_ = find_package_if(package_, dbn_name);
      if (!dnn_) return load_failed();
    }
  }
  return 0;
}

// Does nothing if a decoder exists, so a changed model form takes effect only after clear has
// dropped the old one.
int rec_decoder_base::create_decoder() {
  if (decoder_) return 0;
  // This decoder gets no phone network manager here. solo_rec and second_split return an error if
  // phone_net_ is null, so they depend on the other branch or on a manager made in init.
  if (hmm_ && hmm_->GetModelForm() == 4) {
    decoder_ = std::make_unique<decinvoke_family::decinvoke_wfst_dec>();
    return 0;
  }
  decoder_ = std::make_unique<decinvoke_family::decinvoke_dec1_dec>(cfg_ ? cfg_->search : search_options{});
  // An existing manager is reused with its network freed, so nothing from the previous item
  // remains in it.
  if (phone_net_) {
    phone_net_->free_network();
  } else {
    phone_net_ = make_manager(chinese() ? std::string("eot_manager") : cfg_ ? cfg_->fa_network.net_manager : std::string());
    if (!phone_net_) return scom::ret_code(scom::ec::not_supported);
  }
  return decoder_ ? 0 : scom::ret_code(scom::ec::module_instance_failed);
}

// Passes hmm_ and user_ by address so that the shared helper can update both. The texts are static
// because they are the same for each call and need building only once.
sres::hmm_res_i* rec_decoder_base::get_user_model(sres::hmm_res_i* base, sres::hmm_res_i* second) {
  static const user_model_texts texts{
      "decinvoke::rec_decoder_base::get_user_model cannot get user model handle.",
      "decinvoke::rec_decoder_base::get_user_model cannot find user model matrix(%s).",
      "decinvoke::rec_decoder_base::get_user_model the matrix is something problem.",
      "decinvoke::rec_decoder_base::get_user_model::update_hmm",
      "decinvoke::rec_decoder_base::get_user_model update (%s)",
      "decinvoke::rec_decoder_base::get_user_model updating the hmm(%s)",
      "decinvoke::rec_decoder_base::get_user_model copy_create_res user_hmm failed!",
      "decinvoke::rec_decoder_base::get_user_model update hmm using user matrix failed!"};
  return make_user_model(data(), package_, user_model_name_, check_same_user_hmm_, base, second, &hmm_, &user_, texts);
}

// Writes the records from index from onwards as root, content node, part and one phone element
// each. If from is at or past the end, the tree is still built but has no phones, and the call
// succeeds.
int write_label_tree(paper_info_mgr_i* paper, heap_mgr* heap, std::vector<TPathLabel>* alignment, std::size_t from) {
  if (!paper || !alignment) return scom::ret_code(scom::ec::null_pointer);
  paper->clear_paper();
  DOMElement* root = nullptr;
  // A root that already exists is accepted; it is fetched again below, so both cases continue with
  // the same element.
  if (const int rc = paper->create_root("fa_label_tree", &root, heap); rc != 0 && rc != scom::ec::already_exists.code)
    return rc;
  root = paper->get_root();
  DOMElement* node = root ? paper->create_child(root, -1, "node", paper_info_mgr_i::kind_paper, 1, 1) : nullptr;
  if (!node || put_private_attr_text(heap, node, "node_name", "content") != 0) {
    log_error("decinvoke::rec_decoder_base::get_cur_network_param Insert paper_info \"%s\" node in root failed!",
              "content");
    return scom::ret_code(scom::ec::invalid_handle);
  }
  DOMElement* part = paper->create_child(node, -1, "part", paper_info_mgr_i::kind_paper, 1, 1);
  if (!part) return scom::ret_code(scom::ec::invalid_handle);
  for (std::size_t i = from; i < alignment->size(); ++i) {
    TPathLabel& r = (*alignment)[i];
    DOMElement* phone = paper->create_child(part, -1, "phone", paper_info_mgr_i::kind_paper, 1, 1);
    if (!phone) return scom::ret_code(scom::ec::invalid_handle);
    // Hands over the address of the caller's own record, which is why the loop takes a reference
    // and not a copy. Keep the vector alive and do not resize it while the paper is being read.
    int rc = fa_helpers::put_private_ptr(heap, phone, "content", &r, static_cast<std::int32_t>(sizeof r));
    rc |= put_private_value(heap, phone, "beg_pos", static_cast<std::int32_t>(r.start), 257);
    rc |= put_private_value(heap, phone, "end_pos", static_cast<std::int32_t>(r.end), 257);
    if (rc != 0) return rc;
  }
  return 0;
}

// A negative cursor counts as 0. Cast directly, -1 would become a huge index and no phone would be
// written.
int rec_decoder_base::get_cur_network_param(paper_info_mgr_i* paper, std::vector<TPathLabel>* alignment) {
  return write_label_tree(paper, content_heap(), alignment, static_cast<std::size_t>(cursor_ < 0 ? 0 : cursor_));
}

// Decodes all phones from cursor_ on in one call, with the label paper as the description of what
// to search. This is why calc_label_gwpp_en adds cursor_ to a list's index to find its phone.
int rec_decoder_base::entire_rec(std::vector<TPathLabel>* alignment, rec_lists* lists) {
  scope s("decinvoke::rec_decoder_base::entire_rec");
  if (!decoder_) return fail();
  if (const int rc = get_cur_network_param(fa_paper_, alignment)) {
    log_error("rec_decoder_base::entire_rec::get_cur_network_param failed");
    return rc;
  }
  if (const int rc = decoder_->get_rec_labal(fa_paper_, lists, 0, nullptr, nullptr)) {
    log_error("rec_decoder_base::entire_rec::get_fa_labal failed");
    return rc;
  }
  return 0;
}

// Decodes each phone alone on its own small network and appends one list per phone. It starts at
// the first record and ignores cursor_. lists is not emptied here, so indexes match the alignment
// only if the caller passes it empty; after an error it keeps the lists finished so far.
int rec_decoder_base::solo_rec(std::vector<TPathLabel>* alignment, rec_lists* lists) {
  if (!alignment || alignment->empty()) return 0;
  if (!decoder_ || !phone_net_) return fail();
  // Set once before the loop: the manager object stays the same and only the network inside it is
  // rebuilt for each phone.
  if (const int rc = decoder_->set_value(10, phone_net_.get())) {
    log_error("rec_decoder_base::solo_rec::vctrl_->set_param failed!");
    return rc;
  }
  for (TPathLabel& r : *alignment) {
    // The network of the previous phone has to go before the next is built. The resources are then
    // set again ahead of the build that uses them.
    phone_net_->free_network();
    phone_net_->set_resources(hmm_, dict_);
    if (const int rc = phone_net_->BuildParalPhoneNetwork(&r, err_list_)) {
      log_error("rec_decoder_base::solo_rec::build_phone_paral_network with phone %s failed!", r.label);
      return rc;
    }
    std::vector<TPathLabel> list;
    if (const int rc = decoder_->restrict_rec(&r, &list, 13)) return rc;
    lists->push_back(std::move(list));
  }
  return 0;
}

// Works like one round of solo_rec, but on syll_net_, so the network in phone_net_ is left alone.
// syll_net_ exists only if re-splitting is configured. The decoder stays pointed at syll_net_
// afterwards; second_split sets phone_net_ again before its own search.
int rec_decoder_base::unit_rec(TPathLabel* record, std::vector<TPathLabel>* list) {
  if (!syll_net_) {
    log_error("rec_decoder_base::unit_rec failed| syll_network_ is NULL");
    return scom::ret_code(scom::ec::invalid_config);
  }
  if (!decoder_ || !record) return fail();
  syll_net_->free_network();
  syll_net_->set_resources(hmm_, dict_);
  if (const int rc = syll_net_->BuildParalPhoneNetwork(record, err_list_)) {
    log_error("rec_decoder_base::solo_rec::build_phone_paral_network with phone %s failed!", record->label);
    return rc;
  }
  if (const int rc = decoder_->set_value(10, syll_net_.get())) {
    log_error("rec_decoder_base::solo_rec::set_param %s failed!", record->label);
    return rc;
  }
  return decoder_->restrict_rec(record, list, 13);
}

// Pairs list i with record cursor_ + i and stops at the end of the alignment. With cursor_ at 4,
// list 0 belongs to record 4. Pauses keep the gwpp they had, and a phone that cannot be scored
// gets 0. The returned code is that of the last phone scored.
int rec_decoder_base::calc_label_gwpp_en() {
  scope s("rec_decoder_base | calc_label_gwpp_en");
  if (!alignment_) return 0;
  int rc = 0;
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    const std::size_t at = static_cast<std::size_t>(cursor_) + i;
    if (at >= alignment_->size()) break;
    TPathLabel& p = (*alignment_)[at];
    if (is_pause(p.label)) continue;
    float g = 0.0f;
    rc = vctrl::calc_gwpp(lists_[i], p.mark[1], &g, k_cap_en);
    p.gwpp = rc == 0 ? g : 0.0f;
  }
  return rc;
}

// Pairs list i with record i, without cursor_, which fits lists made by solo_rec. Pauses and
// fillers get no score but still take part in the likelihood update at the end of each round.
int rec_decoder_base::calc_label_gwpp_cn() {
  scope s("rec_decoder_base | calc_label_gwpp_cn");
  if (!alignment_) return 0;
  int rc = 0;
  for (std::size_t i = 0; i < lists_.size() && i < alignment_->size(); ++i) {
    TPathLabel& p = (*alignment_)[i];
    const bool skipped = is_pause(p.label) || std::strcmp(p.label, "fil") == 0 || std::strcmp(p.label, "filler") == 0;
    if (!skipped) {
      float g = 0.0f;
      // Decode type 2 has its score taken from the alignment alone: likelihood per frame, so -120
      // over 30 frames gives -4. The candidate list is not used for it, and a record without
      // frames gets 0.
      if (decode_type() == 2) {
        const auto frames = static_cast<std::uint32_t>(p.end - p.start);
        g = frames != 0 ? p.total_likelihood / static_cast<float>(frames) : 0.0f;
        rc = 0;
      } else {
        rc = vctrl::calc_gwpp(lists_[i], p, &g, k_cap_cn);
      }
      p.gwpp = rc == 0 ? g : 0.0f;
    }
    // Has to come after the score, which for decode type 2 reads the old total_likelihood. If the
    // label occurs more than once in the list, the last one wins.
    for (const TPathLabel& c : lists_[i])
      if (std::strcmp(c.label, p.label) == 0) p.total_likelihood = c.total_likelihood;
  }
  return rc;
}

// The return value only says whether the check itself failed; the decision goes into the shared
// flags. With no known check type the decision stays true. When a check fails the method returns
// before the flags are written, so they keep their earlier values.
bool rec_decoder_base::check_error_ratio() {
  bool need = true;
  const std::string type = cfg_ ? cfg_->rec_strategy.check_a_type : std::string();
  if (type == "clr") {
    bool flag = false;
    if (dy_beam::check_sent_error_ratio(rec_paper_, &flag, cfg_->rec_clr.dtm, cfg_->rec_clr.wcer, cfg_->rec_clr.ster) != 0) {
      log_error("dy_beam::check_sent_error_ratio first is error!");
      return true;
    }
    need = flag;
  } else if (type == "cpr") {
    bool flag = false;
    if (dy_beam::check_phone_error_ratio(rec_paper_, &flag, cfg_->rec_cpr.dwr) != 0) {
      log_error("dy_beam::check_phone_error_ratio first is error!");
      return true;
    }
    need = flag;
  }
  // The same decision is stored in three places, the work list entry, the named flag and
  // beam_flag, and they have to stay in step.
  if (submod_data* d = data()) {
    for (worked_data_entry& e : d->work_list)
      if (e.name == name_) e.first = need;
    d->submod_flags[name_] = need;
    d->beam_flag = need;
  }
  return false;
}

// Writes the candidate lists, the scored phones and the whole paper for inspection. It returns 0
// even if a folder or file cannot be made, so debug output does not stop the decoding.
int rec_decoder_base::write_debug_files() {
  if (!cfg_ || !cfg_->sub_module_strategy.is_output_result) return 0;
  // The engine's folders (its log folder among them) are in the '\\' form: mapped to the file
  // system's form before use, as the label file's are (taken as they are, the files landed in the
  // process's working folder under a name with the separators in it).
  const std::string given = debug_folder_.empty() ? fa_helpers::instance_log_folder() : debug_folder_;
  const std::string folder = win::ResolvePath(win::NormalizePath(given));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string stem = folder + "/" + name_;
  if (!lists_.empty()) {
    if (FILE* f = std::fopen((stem + "_rec_1st.mlf").c_str(), "w+")) {
      for (std::size_t i = 0; i < lists_.size(); ++i) {
        const std::vector<TPathLabel>& list = lists_[i];
        if (list.empty()) continue;
        const TPathLabel& first = list.front();
        std::fprintf(f, "%d\t%d\t%s\t%s\t%s\t(", first.start, first.end, first.triphone_name,
                     debug_number(first.gwpp).c_str(), debug_number(first.total_likelihood).c_str());
        // The first pass writes the ordinary candidates and the second "fil" and "sil", so these
        // two end up at the end of the line with the list order kept within each group. Index 0 is
        // left out because it already heads the line.
        for (int pass = 0; pass < 2; ++pass)
          for (std::size_t k = 1; k < list.size(); ++k) {
            const bool pause = std::strcmp(list[k].label, "fil") == 0 || std::strcmp(list[k].label, "sil") == 0;
            if (pause != (pass == 1)) continue;
            std::fprintf(f, "%s:%s;", list[k].label, debug_number(list[k].total_likelihood).c_str());
          }
        std::fprintf(f, ")\n");
      }
      std::fclose(f);
    }
  }
  DOMElement* root = rec_paper_ ? rec_paper_->get_root() : nullptr;
  // The file is opened even without a paper root, and is then left empty. Otherwise it has one
  // line per word, followed by one line for each of its phones.
  if (FILE* f = std::fopen((stem + "_rec_gwpp.mlf").c_str(), "w+")) {
    const int kind = paper_info_mgr_i::kind_node;
    for (DOMElement* w = root ? rec_paper_->first_at_level(root, "word", kind) : nullptr; w;
         w = rec_paper_->next_of_kind(w, kind, root)) {
      std::string content;
      get_private_attr_text("content", w, &content);
      std::fprintf(f, "%s\n", content.c_str());
      for (DOMElement* p = rec_paper_->first_at_level(w, "phone", kind); p; p = rec_paper_->next_of_kind(p, kind, w)) {
        std::string text;
        get_private_attr_text("content", p, &text);
        float like = 0.0f, gwpp = 0.0f;
        get_private_attr_float("likelihood", p, nullptr, &like);
        get_private_attr_float("gwpp", p, nullptr, &gwpp);
        std::fprintf(f, "%d\t%d\t%s\t%s\t%s\n", read_int(p, "beg_pos", 0), read_int(p, "end_pos", 0), text.c_str(),
                     debug_number(like).c_str(), debug_number(gwpp).c_str());
      }
    }
    std::fclose(f);
  }
  if (rec_paper_) rec_paper_->write_xml_file((stem + "_rec_paper.xml").c_str(), nullptr);
  return 0;
}

// Converts exclusive end frames to the inclusive ones the tree maker reads: a record from 10 to 15
// becomes 10 to 14. Records without frames are dropped, so unit indexes can differ from alignment
// indexes.
std::vector<TPathLabel> rec_decoder_base::maker_units(const std::vector<TPathLabel>& alignment) {
  std::vector<TPathLabel> units;
  units.reserve(alignment.size());
  for (const TPathLabel& r : alignment) {
    const bool inserted = r.phone_dp_message == 16;
    if (r.end <= r.start && !inserted) continue;
    TPathLabel u = r;
    // An inserted phone is kept even without frames and gets its start as its end. Subtracting 1
    // from a record at 10 to 10 would put the end before the start.
    u.end = inserted ? r.start : r.end - 1;
    units.push_back(u);
  }
  return units;
}

// Fills the context with the present pointers and hands it to the tree maker. Call it again after
// first_run or a model change and before build_rec_paper, because the papers, the tree maker and
// hmm_ may have been replaced. The context stays owned by this object.
int rec_decoder_base::ready_tree_maker() {
  if (!tree_maker_) return fail();
  submod_data* d = data();
  if (!context_) context_ = std::make_unique<rec_tree_context>();
  context_->data_mgr = d ? d->this_eva_data : nullptr;
  context_->paper = d ? d->paper_tree : nullptr;
  context_->rec_paper = rec_paper_;
  context_->heap = content_heap();
  context_->serialize_level = cfg_ ? cfg_->sub_module.seri_level : 1;
  context_->hmm = hmm_;
  return tree_maker_->set_context(context_.get());
}

// Type 1 builds the whole paper anew, type 2 adds to it sentence by sentence, and other values
// rebuild it by the sentence-wise dp route. final_call matters only for type 2. The paper is
// emptied, not replaced, so the pointer published in the work list stays the same.
int rec_decoder_base::build_rec_paper(int type, bool final_call) {
  if (!tree_maker_) return fail();
  // The Chinese maker reads the units as the search gives them (end frames exclusive).
  units_ = !alignment_ ? std::vector<TPathLabel>() : chinese() ? *alignment_ : maker_units(*alignment_);
  // The maker gets the address of the member, not of a local, so the units still exist after this
  // method returns.
  tree_maker_->set_rec_units(&units_);
  if (type == 1) {
    // A whole build writes the paper anew.
    if (rec_paper_) rec_paper_->clear_paper();
    return tree_maker_->create_rec_paper();
  }
  // The paper is not emptied here, as that would lose the sentences written by earlier calls.
  if (type == 2) return tree_maker_->create_rec_by_sent(final_call);
  if (rec_paper_) rec_paper_->clear_paper();
  return tree_maker_->create_rec_paper_dp_by_sent();
}

// ---- syllable re-split --------------------------------------------------------------------------

int rec_decoder_base::prepare_resplit() {
  resplit_param_ = std::make_unique<CBuildErrorListNet::TErrorParam>();
  resplit_param_->error_penalty = 60.0f;
  resplit_param_->err_list = err_list_;
  if (phone_net_) phone_net_->set_resources(hmm_, dict_);
  return 0;
}

// Searches the frames of one syllable again and returns its phones with new boundaries. On success
// out has exactly as many entries as phones, which lets the caller use one index for both. out
// must not be the same vector as phones, since it is emptied first.
int rec_decoder_base::second_split(std::vector<TPathLabel>* out, const std::vector<TPathLabel>& phones) {
  if (!out) return scom::ret_code(scom::ec::null_pointer);
  out->clear();
  if (phones.empty() || !phone_net_ || !decoder_ || !resplit_param_) return fail();
  const int begin = phones.front().start, end = phones.back().end;
  // The error-list network of the syllable's phones, their frames counted from the range start.
  std::vector<TPathLabel> local = phones;
  // Moves the phones to the start of the range: with begin at 120, phones at 120-135 and 135-150
  // become 0-15 and 15-30. The search result is moved back by the same amount below.
  for (TPathLabel& r : local) {
    r.start -= begin;
    r.end -= begin;
  }
  paper_info_mgr_i* labels = acquire_paper();
  int rc = labels ? 0 : scom::ret_code(scom::ec::data_mngr_unreachable);
  // get_cur_network_param starts at cursor_, which belongs to the full alignment and not to this
  // short list. With cursor_ at 5 and three phones, none would be written. The old value is
  // restored before any return.
  const int keep = cursor_;
  cursor_ = 0;
  if (rc == 0) rc = get_cur_network_param(labels, &local);
  cursor_ = keep;
  if (rc == 0) {
    phone_net_->free_network();
    rc = phone_net_->build_network(3, labels, resplit_param_.get(), nullptr);
  }
  if (rc == 0) rc = decoder_->set_value(10, phone_net_.get());
  // Released on success and failure alike, and only after the network has been built from it.
  // local, whose records it was written from, is still alive here.
  release_paper(&labels);
  if (rc != 0) {
    log_error("segment_rec::second_split | set_param error, ret = 0x%x", static_cast<unsigned>(rc));
    return rc;
  }
  if ((rc = decoder_->search_range(begin, end, out, 13)) != 0) {
    log_error("segment_rec::second_split | get_rec_label error, ret = 0x%x", static_cast<unsigned>(rc));
    return rc;
  }
  for (TPathLabel& r : *out) {
    r.start += begin;
    r.end += begin;
  }
  // A different number of phones cannot be matched to the old ones, so the input is returned
  // unchanged. The caller then sees the same first boundary and leaves the syllable as it was.
  if (out->size() != phones.size()) *out = phones;
  return 0;
}

// Goes through the syllables of the finished recognition paper, searches their phone boundaries
// again and writes changed ones back with a new score. An error ends the walk, and what was
// written before it stays in the paper.
int rec_decoder_base::resplit_syllables() {
  if (const int rc = prepare_resplit()) return rc;
  if (!phone_net_) return fail();
  phone_net_->free_network();
  if (const int rc = phone_net_->build_syllable_loop()) return rc;
  DOMElement* root = rec_paper_ ? rec_paper_->get_root() : nullptr;
  if (!root) return 0;
  heap_mgr* heap = content_heap();
  const int kind = paper_info_mgr_i::kind_node;
  for (DOMElement* syll = rec_paper_->first_at_level(root, "syll", kind); syll;
       syll = rec_paper_->next_of_kind(syll, kind, root)) {
    // The fallback 5 is neither of the accepted values, so a syllable without this attribute is
    // skipped.
    const std::int32_t dp = read_int(syll, "dp_message", 5);
    if (dp != 0 && dp != 128) continue;
    std::vector<TPathLabel> old;
    std::vector<DOMElement*> nodes;
    // Reads the direct children only and keeps their elements in nodes, in step with old, so each
    // result can be written back to the element it came from.
    for (DOMElement* c = rec_paper_->first_at_depth(syll, 1, kind); c; c = rec_paper_->next_sibling(c)) {
      TPathLabel r;
      r.start = read_int(c, "beg_pos", 0);
      r.end = read_int(c, "end_pos", 0);
      std::string content;
      get_private_attr_text("content", c, &content);
      r.set_label(content.c_str());
      const std::int32_t id = hmm_ ? hmm_->GetPhoneId(r.label) : -1;
      // An id has to fit one byte. Cut down without the check, 300 would become 44 and pass for
      // another phone; ids outside 0 to 255 get a fixed value instead.
      r.mark[1] = id < 0 || id > 255 ? 0x84 : static_cast<std::uint8_t>(id);
      old.push_back(r);
      nodes.push_back(c);
    }
    if (old.empty()) continue;
    std::vector<TPathLabel> fresh;
    if (const int rc = second_split(&fresh, old)) return rc;
    // The end of the first phone decides: if it has not moved, the syllable is left untouched,
    // later boundaries included. This also covers the case where second_split gave back its input.
    if (fresh.front().end == old.front().end) continue;
    for (std::size_t i = 0; i < old.size(); ++i) {
      // The new frames go into the record before unit_rec, so the candidates are decoded over the
      // new range and the score matches the boundaries written below.
      old[i].start = fresh[i].start;
      old[i].end = fresh[i].end;
      std::vector<TPathLabel> list;
      if (const int rc = unit_rec(&old[i], &list)) return rc;
      float g = 0.0f;
      if (const int rc = vctrl::calc_gwpp(list, old[i].mark[1], &g, k_cap_cn)) return rc;
      DOMElement* c = nodes[i];
      // The results are joined with |=, so all attributes are attempted and one test finds any
      // error. The joined value may mix several codes and only tells success from failure.
      int rc = put_private_attr_text(heap, c, "label_rec_name", "");
      rc |= put_private_value(heap, c, "beg_pos", static_cast<std::int32_t>(fresh[i].start), 257);
      rc |= put_private_value(heap, c, "end_pos", static_cast<std::int32_t>(fresh[i].end), 257);
      rc |= put_private_value(heap, c, "likelihood", fresh[i].total_likelihood, 257);
      rc |= put_private_value(heap, c, "gwpp", g, 257);
      // A phone whose id differs from the old one is marked 128; otherwise it takes the syllable's
      // own value, which is 0 or 128 at this point.
      rc |= put_private_value(heap, c, "dp_message",
                              static_cast<std::int32_t>(fresh[i].mark[1] != old[i].mark[1] ? 128 : dp), 257);
      if (rc != 0) return rc;
    }
  }
  return 0;
}

}  // namespace decinvoke

// The forced-alignment base.
#include "engine/decode/submods/fa_decoder_base.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/inner/user_model.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/search/build_complex_net.h"
#include "engine/decode/search/build_lattice_net.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/decode/submods/fa_helpers.h"
#include "engine/framework/codes.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/framework/trace.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/lexical/data_res.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/dbn_res.h"
#include "engine/res/models/matrix_res.h"
#include "engine/res/res_resource.h"
#include "engine/resmanage/res_pack_if.h"

namespace decinvoke {

namespace {

int fail() { return scom::ret_code(scom::ec::fail); }
int cfg_missing() { return scom::ret_code(scom::ec::cfg_item_missing); }
int load_failed() { return scom::ret_code(scom::ec::load_resource); }

// Times and traces the enclosing block: both members start in the constructor and end, trace
// first, when the block is left by whichever return.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

sres::SRes_Resource* find_res(const std::string& package, const std::string& name) {
  return static_cast<sres::SRes_Resource*>(find_package_res(package, name));
}

template <class I>
I* find_typed(const std::string& package, const std::string& name) {
  // The dynamic cast turns a resource of another kind into null, so callers need one null test for
  // both a missing and a mistyped resource.
  return dynamic_cast<I*>(find_package_if(package, name));
}

// The integer a node carries as its value, or null.
std::int32_t* node_int(eva_data_mgr_i* dm, DOMElement* item, const char* name) {
  DOMElement* node = dm && item ? dm->find_by_path(name, item) : nullptr;
  if (!node) return nullptr;
  std::int32_t* p = nullptr;
  // The pointer leads to the node's own value, not to a copy, so a caller that keeps it sees later
  // changes. It must not be used beyond the life of the item's data.
  if (get_slot_data(dm, node, &p) != 0) return nullptr;
  return p;
}

}  // namespace

void* find_package_res(const std::string& package, const std::string& name) {
  auto* mngr = static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr());
  sres::SRes_Pack* pack = mngr && !package.empty() ? mngr->find_package(package.c_str()) : nullptr;
  return pack && !name.empty() ? pack->find_resource(name.c_str(), nullptr) : nullptr;
}

sres::res_if* find_package_if(const std::string& package, const std::string& name) {
  auto* res = static_cast<sres::SRes_Resource*>(find_package_res(package, name));
  void* p = nullptr;
  // Code 0 alone is not enough: an interface pointer left null counts as missing too.
  if (!res || res->query_if(nullptr, &p) != 0 || !p) return nullptr;
  return static_cast<sres::res_if*>(p);
}

fa_decoder_base::fa_decoder_base(const char* name) : sub_module_base(name) {}
// Inside a destructor the call reaches this class's clear, not an override, so a derived class has
// to let go of its own state itself. A second clear after fini does no harm, because the first one
// leaves the pointers null.
fa_decoder_base::~fa_decoder_base() { clear(); }

int fa_decoder_base::decode_type() const { return cfg_ ? cfg_->sub_module_strategy.decode_type : 0; }
bool fa_decoder_base::use_vec_buf() const { return cfg_ && cfg_->sub_module_strategy.is_use_vec_buf; }

// Resets the state of the run, then copies the settings out of the configuration. Without a
// configuration it still answers 0 and keeps the previous settings; the lack is reported later,
// when load_res returns the missing-item code.
int fa_decoder_base::init() {
  scope s("decinvoke::fa_decoder_base::init");
  second_pass_ = false;
  decoder_.reset();
  counter_ = 0;
  reader_ = nullptr;
  results_.clear();
  submod_data* d = data();
  cfg_ = d ? d->params : nullptr;
  primary_unit_ = d ? d->proc_unit : nullptr;
  fallback_unit_ = d ? d->module_unit : nullptr;
  if (!cfg_) return 0;
  package_ = cfg_->res.package;
  dbn_skip_ = cfg_->sub_module_strategy.is_dbn_skip ? 1 : 0;
  cut_exp_phone_ = cfg_->sub_module_strategy.is_cut_exp_phone ? 1 : 0;
  bucket_prune_ = cfg_->sub_module_strategy.is_buncket_prune ? 1 : 0;
  scale_ = cfg_->fa_strategy.scale_factor;
  update_hmm_ = cfg_->fa_strategy.updata_hmm;
  check_same_user_hmm_ = cfg_->fa_strategy.is_check_same_user_hmm ? 1 : 0;
  user_model_name_ = cfg_->flow.user_model_name;
  return 0;
}

int fa_decoder_base::fini() {
  // clear has to run while submod_data_ is still set, because it also empties the item's fields in
  // that record.
  clear();
  decoder_.reset();
  counter_ = 0;
  reader_ = nullptr;
  submod_data_ = nullptr;
  return sub_module_base::fini();
}

int fa_decoder_base::clear() {
  // The network goes while its manager still exists. Manager and decoder both go before the HMM
  // set is released below, since they were created with it.
  if (manager_) manager_->free_network();
  manager_.reset();
  decoder_.reset();
  // A set shared through the helper goes with its last holder; a set of this instance alone is
  // let go here.
  if (hmm_ && hmm_ == user_hmm_) hmm_ = nullptr;
  // Only a set made for this instance is released directly. For a shared set, dropping user_hold_
  // gives up this instance's reference, and releasing it here as well would take it from the other
  // holders.
  if (user_hmm_ && own_user_set_) submods::release_res(&user_hmm_);
  own_user_set_ = false;
  user_hold_.reset();
  user_hmm_ = nullptr;
  results_.clear();
  text_a_.clear();
  text_b_.clear();
  // The configured package and user-model name stay: they are read once per module instance,
  // and the next item needs them.
  if (submod_data_ && submod_data_->hidden_map) submod_data_->hidden_map.reset();
  if (submod_data_) {
    // These pointers are only forgotten, not freed, so that the next item cannot pick up the
    // buffers of this one. The row cache above is owned by the record and is really destroyed.
    submod_data_->dbn_param = nullptr;
    submod_data_->hidden_value_buf = nullptr;
    submod_data_->hidden_value_ite_ = nullptr;
  }
  // The item's frames start again at 0 with the next item's buffer.
  counter_ = 0;
  reader_ = nullptr;
  calc_size_ = skip_flag_ = nullptr;
  score_vector_ = nullptr;
  dnn_frame_ = hid_frame_ = nullptr;
  return 0;
}

int fa_decoder_base::update_worked_data() {
  submod_data* d = data();
  if (!d) return fail();
  // first_run comes here on each call, so an entry with the same name and address is not added
  // again. The list keeps the address of results_, which stays valid while this object lives, even
  // after clear has emptied the vector.
  for (const worked_data_entry& e : d->work_list)
    if (e.name == name_ && e.data == &results_) return 0;
  d->work_list.push_back({name_, &results_, false, false});
  return 0;
}

// Binds the item's inputs, publishes the result list, loads the resources and creates the decoder.
// The last two must keep this order, because create_decoder chooses its wrapper from the HMM set
// that load_res finds.
int fa_decoder_base::first_run(int) {
  scope s("decinvoke::fa_decoder_base::first_run");
  submod_data* d = data();
  if (!d) return fail();
  if (d->mfcc_buf_) {
    reader_ = static_cast<ring_reader<float>*>(
        d->mfcc_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_vc"));
  }
  // In vector mode the scores come as a list of row pointers, and fa_calc needs the count of
  // finished rows to know how far it may read. That is why a missing count node ends the run here.
  if (use_vec_buf()) {
    score_vector_ = static_cast<const std::vector<const float*>*>(d->vec_score_buf);
    eva_data_mgr_i* dm = d->this_eva_data;
    DOMElement* item = dm ? dm->current_item() : nullptr;
    if (!item) {
      log_error("decinvoke::sub_module_base::ready current eval item is NULL!");
      return fail();
    }
    calc_size_ = node_int(dm, item, "NODE_DNN_CALCU_SIZE");
    if (!calc_size_) {
      log_error("decinvoke::sub_module_base::ready buf_size_node is NULL!");
      return fail();
    }
    // The skip phase and the row delay exclude each other: with DNN skip the phase node is
    // required, while without it the delay is taken over if the record has one.
    if (dbn_skip_) {
      skip_flag_ = node_int(dm, item, "NODE_SKIP_FLAG");
      if (!skip_flag_) {
        log_error("decinvoke::sub_module_base::ready skip_flag_node is NULL!");
        return fail();
      }
    } else if (d->rnn_delay) {
      row_delay_ = *d->rnn_delay;
    }
  }
  if (const int rc = update_worked_data()) return rc;
  if (const int rc = load_res()) return rc;
  return create_decoder();
}

// Finds the resources in the configured package and stops at the first problem, with one code for
// a name that is not configured and another for a resource that cannot be found. Names are tested
// first so that the two cases stay apart.
int fa_decoder_base::load_res() {
  if (!cfg_) return cfg_missing();
  const std::string& hmm_name = cfg_->res.hmm_res;
  if (hmm_name.empty()) {
    log_error("decinvoke::fa_decoder_base::load_res hmm_res is't configured!");
    return cfg_missing();
  }
  hmm_ = find_typed<sres::hmm_res_i>(package_, hmm_name);
  if (!hmm_) {
    log_error("decinvoke::fa_decoder_base::load_res load %s - %s failed.", package_.c_str(), hmm_name.c_str());
    return load_failed();
  }
  const std::uint32_t kind = hmm_->GetModelForm();
  // Model forms 3 and 4 work without a dictionary, so dict_hmm settings are not read for them and
  // dict_ is left as it was.
  if (kind != 3 && kind != 4) {
    const std::string& dict_name = cfg_->res.hmm_dict;
    if (dict_name.empty()) {
      log_error("decinvoke::fa_decoder_base::load_res hmm_dict is't configured!");
      return cfg_missing();
    }
    dict_ = find_typed<sres::dict_res_i>(package_, dict_name);
    if (!dict_) {
      log_error("decinvoke::fa_decoder_base::load_res load %s - %s failed.", package_.c_str(), dict_name.c_str());
      return load_failed();
    }
  }
  const int type = decode_type();
  // Only decode types 2 and 3 score with the neural resource; for other types its name is not even
  // looked at.
  if (type == 2 || type == 3) {
    const std::string& dbn_name = cfg_->sub_module_res.dbn_res;
    if (dbn_name.empty()) {
      log_error("decinvoke::fa_decoder_base::load_res dbn_res %s is't configured!", dbn_name.c_str());
      return cfg_missing();
    }
    // What dnn_ points to depends on the model form: the raw bytes of a binary resource for form
    // 4, the resource's interface for the others. As the field is untyped, whoever reads it has to
    // know the form.
    if (kind == 4) {
      auto* bin = find_typed<sres::binary_data_res_i>(package_, dbn_name);
      if (!bin) {
        log_error("decinvoke::fa_decoder_base::load_res dbn_res %s is't exists!", dbn_name.c_str());
        return load_failed();
      }
      dnn_ = const_cast<void*>(bin->content());
    } else {
      sres::SRes_Resource* res = find_res(package_, dbn_name);
      void* p = nullptr;
      if (!res || res->query_if(nullptr, &p) != 0 || !p) {
        log_error("decinvoke::fa_decoder_base::load_res load %s - %s failed.", package_.c_str(), dbn_name.c_str());
        return load_failed();
      }
      dnn_ = p;
    }
  }
  const std::string& pinyin_name = cfg_->sub_module_res.pinyin_res;
  // The pinyin resource is optional except in package "zh_cn", but a name that is configured must
  // be found in whichever package is used.
  if (!pinyin_name.empty()) {
    pinyin_ = find_typed<sres::pinyin_res_i>(package_, pinyin_name);
    if (!pinyin_) {
      log_error("fa_decoder_base::load_res %s - %s failed.", package_.c_str(), pinyin_name.c_str());
      return load_failed();
    }
  } else if (package_ == "zh_cn") {
    log_error("fa_decoder_base::load_res pinyin_res is't configured!");
    return cfg_missing();
  }
  return 0;
}

int fa_decoder_base::create_decoder() {
  const char* kind = cfg_ ? cfg_->fa_network.net_manager.c_str() : "";
  // An earlier decoder and manager are dropped first, so after a failed creation no stale pair
  // from the previous run is left in use.
  decoder_.reset();
  manager_.reset();
  return decinvoke_family::create_decoder(hmm_, kind, cfg_ ? cfg_->search : search_options{}, &decoder_, &manager_);
}

int fa_decoder_base::build_network(const char* section) {
  // Without a manager there is no network to build, which counts as success and not as an error.
  if (!manager_) return 0;
  const std::string type_name = cfg_ ? cfg_->fa_network.net_type : "";
  if (type_name.empty()) return fail();
  std::unique_ptr<CBuildNetNode::TNetNodeParam> params;
  // The number chosen here selects the builder, and the parameter object must be of the kind that
  // goes with it. "linear_test" and "track" share the lattice parameters and differ only in the
  // number, 8 against 4.
  int type = 0;
  if (type_name == "linear_test") {
    type = 8;
    params = std::make_unique<CBuildLatticeNet::TLatticeParam>();
  } else if (type_name == "track") {
    type = 4;
    params = std::make_unique<CBuildLatticeNet::TLatticeParam>();
  } else if (type_name == "complex") {
    type = 10;
    params = std::make_unique<CBuildComplexNet::TComplexParam>();
  } else {
    return fail();
  }
  if (const int rc = load_net_section(primary_unit_, fallback_unit_, section, params.get())) return rc;
  // The manager must have the HMM set and dictionary before it builds. The dictionary can be null,
  // as load_res does not ask for one with model forms 3 and 4.
  manager_->set_resources(hmm_, dict_);
  paper_info_mgr_i* paper = data() ? data()->paper_tree : nullptr;
  // No builder reads the pinyin resource, and the expected-text manager takes its fourth argument
  // as a list of phone pairs: handing it the resource made it read the resource as a list.
  const int rc = manager_->build_network(type, paper, params.get(), nullptr);
  if (rc != 0) log_error("segment_split::build_network build network failded!");
  (void)manager_->get_network();
  return rc;
}

int fa_decoder_base::sync_beam() {
  submod_data* d = data();
  if (!d) return 0;
  // The helper gets the record's max_beam by address along with this module's own beam, and its
  // answer is kept as the starting value for the next call.
  beam_ = fa_helpers::sync_beam(beam_, &d->max_beam, decoder_.get());
  return 0;
}

void fa_decoder_base::sum_frame_values() {
  submod_data* d = data();
  if (d && !d->frame_values.empty()) fa_helpers::sum_frame_values(&results_, d->frame_values);
}

const float* fa_decoder_base::seek_feature() { return seek_frame(reader_, counter_); }

// Feeds the frames that have arrived and stops at the first one that is not ready. The position
// stays in counter_, so the next call goes on from there and no frame is fed twice.
int fa_decoder_base::fa_calc() {
  if (!decoder_) return fail();
  const int type = decode_type();
  const bool vec = use_vec_buf();
  int rc = 0;
  for (;;) {
    const float* frame = seek_feature();
    if (!frame) break;
    const void* second = nullptr;
    if (vec) {
      const int rows = score_vector_ ? static_cast<int>(score_vector_->size()) : 0;
      const int row = fa_helpers::vector_score_row(counter_, dbn_skip_ != 0, skip_flag_ && *skip_flag_ != 0,
                                                   row_delay_, rows);
      // A row is usable only if it lies inside the list and has been computed. With 8 rows in the
      // list and *calc_size_ at 5, row 4 can be read, but row 5 exists without being ready.
      const bool available = row >= 0 && calc_size_ && row < *calc_size_ && row < rows;
      // Decode type 2 cannot score without its row, so the loop ends before counter_ moves and the
      // same frame is tried again on the next call. Other types go on with a null second input.
      if (type == 2 && !available) break;
      if (available) second = (*score_vector_)[static_cast<std::size_t>(row)];
    } else if (submod_data_ && submod_data_->dbn_score_ite_) {
      // The score reader follows the frames (one score row for two frames with DNN skip).
      dnn_frame_ = seek_frame(submod_data_->dbn_score_ite_, dbn_skip_ ? counter_ / 2 : counter_);
      // The same waiting rule holds for the score reader: with type 2 the frame is left unconsumed
      // until its score row arrives.
      if (type == 2 && !dnn_frame_) break;
      second = dnn_frame_;
    } else if (type == 2) {
      // Type 2 with no score source at all leaves the frame unconsumed, as if its row were late.
      break;
    }
    const decinvoke_family::frame_record record{frame, second, 0};
    rc = decoder_->process_feature(&record);
    ++counter_;
  }
  return rc;
}

// Works like fa_calc but takes the second input from the hidden-value reader. Both share counter_,
// so this call starts at the first frame that fa_calc has not consumed.
int fa_decoder_base::fa_calc_rest() {
  if (!decoder_) return fail();
  const int type = decode_type();
  for (;;) {
    const float* frame = seek_feature();
    if (!frame) break;
    if (submod_data_ && submod_data_->hidden_value_ite_) {
      // With DNN skip two frames share a row: the integer division sends frames 6 and 7 both to
      // row 3.
      hid_frame_ = seek_frame(submod_data_->hidden_value_ite_, dbn_skip_ ? counter_ / 2 : counter_);
    } else {
      hid_frame_ = nullptr;
    }
    // Type 3 waits for its hidden row in the way type 2 waits for scores: the frame is not counted
    // and comes up again. Other types accept a null row.
    if (type == 3 && !hid_frame_) break;
    const decinvoke_family::frame_record record{frame, hid_frame_, 0};
    decoder_->process_feature(&record);
    ++counter_;
  }
  return 0;
}

int fa_decoder_base::end_streaming_search(std::vector<TPathLabel>* path) {
  if (!decoder_) return 0;
  int rc = decoder_->stop();
  std::vector<TPathLabel> scratch;
  // The search is ended even when stop failed. The or-ed result is good only for a test against 0,
  // since codes 1 and 2 would give 3, which is neither of them.
  rc |= decoder_->end_search(path_by_sent_ || !path ? &scratch : path);
  return rc;
}

int fa_decoder_base::pass_hidden_data(decinvoke_family::decinvoke_decoder_base* d) {
  submod_data* sd = data();
  if (!d || !sd) return fail();
  // The neural resource goes in first, and each step returns at once on a non-zero code. Record
  // pointers that are null are left out, so the decoder is not told about them.
  if (const int rc = d->set_res(6, dnn_)) return rc;
  if (sd->dbn_param)
    if (const int rc = d->set_value(27, sd->dbn_param)) return rc;
  if (sd->hidden_value_ite_)
    if (const int rc = d->set_value(29, sd->hidden_value_ite_)) return rc;
  if (sd->hidden_value_buf)
    if (const int rc = d->set_value(28, sd->hidden_value_buf)) return rc;
  std::int32_t skip = dbn_skip_;
  if (const int rc = d->set_value(18, &skip)) return rc;
  // The cache belongs to the shared record and the decoder gets only its address. It is made once
  // and reused by later calls until clear destroys it.
  if (!sd->hidden_map) sd->hidden_map = std::make_unique<hidden_data_map>();
  return d->set_value(30, sd->hidden_map.get());
}

bool fa_decoder_base::check_node(const char* name) { return submod_flag(submod_data_, name); }

int fa_decoder_base::write_debug_files() {
  // With output switched off or no results there is nothing to write, and that counts as success.
  // A failed write is not reported either, so the label file cannot change the outcome of the run.
  if (!cfg_ || !cfg_->sub_module_strategy.is_output_result || results_.empty()) return 0;
  const std::string folder = label_folder_.empty() ? fa_helpers::instance_log_folder() : label_folder_;
  (void)fa_helpers::write_label_file(folder, name_, results_);
  return 0;
}

sres::hmm_res_i* make_user_model(submod_data* d, const std::string& package, const std::string& entry_name,
                                 bool check_same, sres::hmm_res_i* base, sres::hmm_res_i* second,
                                 sres::hmm_res_i** in_use, user_set_hold* hold, const user_model_texts& t) {
  eva_data_mgr_i* dm = d ? d->this_eva_data : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_USER_MODEL", item) : nullptr;
  // An item without a user-model node returns null without a log line, whereas a node that cannot
  // be read is logged below.
  if (!node || !base || !hold) return nullptr;
  usm::user_model_t* model = nullptr;
  if (get_slot_data(dm, node, &model) != 0 || !model) {
    log_error("%s", t.no_handle);
    return nullptr;
  }
  usm::adapt_entry* entry = model->find_adapt(entry_name.c_str());
  if (!entry || !entry->matrix) {
    log_error(t.no_matrix, entry_name.c_str());
    return nullptr;
  }
  sres::SRes_Resource* res = find_res(package, entry->res_name);
  void* matrix_if = nullptr;
  sres::matrix_res_i* matrix = nullptr;
  if (res && res->query_if(nullptr, &matrix_if) == 0 && matrix_if) matrix = static_cast<sres::matrix_res_i*>(matrix_if);
  // The entry's matrix must be the very object that the package holds under that name; comparing
  // addresses rejects an entry that points to another matrix, even one with equal contents.
  if (!matrix || matrix != entry->matrix) {
    log_error("%s", t.bad_matrix);
    return nullptr;
  }
  if (matrix->matrix_count() <= 0) return nullptr;
  scope s(t.timer);
  char identity[65] = {};
  // At most 64 characters are copied into 65 zeroed bytes, so the text is always terminated. A
  // head text "u1" gives the set name "hmm_res_u1"; without a head text the name is just the
  // prefix.
  if (const void* text = matrix->head_text_1()) std::strncpy(identity, static_cast<const char*>(text), 64);
  const std::string set_name = std::string("hmm_res_") + identity;
  pexa::user_hmm_helper_i* helper = nullptr;
  if (check_same) {
    helper = submods::get_user_hmm_helper();
    log_info(t.update, set_name.c_str());
    // set_name answers false when the helper already had this name (and keeps its set).
    if (helper && !helper->set_name(set_name.c_str())) {
      submods::hmm_set_ptr held = helper->get_hmm();
      // A kept set is reused only if its model form matches the base; otherwise a new copy is made
      // below. Storing it in hold->shared keeps the returned raw pointer valid after the local
      // reference ends.
      if (held && held->GetModelForm() == base->GetModelForm()) {
        hold->shared = held;
        return held.get();
      }
      if (held) second = held.get();
    }
  }
  log_info(t.updating, set_name.c_str());
  sres::hmm_res_i* copy = nullptr;
  if (submods::copy_create_res(base, &copy, set_name.c_str()) != 0 || !copy) {
    scom::ret_code(scom::ec::res_create_failed);
    log_error("%s", t.copy_failed);
    return nullptr;
  }
  // The copy gets the base set's form, sizes and model data of its own (the tables of `second`
  // are not shared: the transform changes the copy's means only).
  (void)second;
  const std::uint32_t form = base->GetModelForm();
  const bool made = submods::copy_model_data(base, copy);
  // Every HMM takes the speaker's transforms; the decoder model's tables are requantised from the
  // new means (a list update with no names would change nothing, and none at all in form 3).
  const std::map<std::string, int>* no_numbers = nullptr;
  // The transform is tried only on a completely copied set. If either step fails the new copy is
  // released, while hold and the set used before remain unchanged.
  if (!made || !copy->Updata_HMMSet(static_cast<void*>(matrix), form == 3 || form == 4, no_numbers)) {
    submods::release_res(&copy);
    log_error("%s", t.update_failed);
    return nullptr;
  }
  if (check_same && helper) {
    // From here the copy is owned by shared references, one in the helper and one in hold, and
    // must not be released by hand.
    submods::hmm_set_ptr shared = submods::share_run_time_set(copy);
    helper->set_hmm(set_name.c_str(), shared);
    hold->shared = shared;
  } else {
    // A copy made before for this sub-module alone goes first.
    if (hold->set && hold->own && hold->set != copy) {
      // The pointer in use is moved to the base before the old set is released, so it never refers
      // to a freed set. This happens only once the new copy is complete.
      if (in_use && *in_use == hold->set) *in_use = base;
      submods::release_res(&hold->set);
    }
    // The flag speaks of the returned copy, which is not written into hold->set. The caller has to
    // store the returned pointer as its set so that it can be released later.
    hold->own = true;
  }
  return copy;
}

bool submod_flag(const submod_data* d, const char* name) {
  // The text "NULL" stands for no name, just like a null pointer or an empty string. A name
  // without an entry answers false too.
  if (!name || !*name || std::strcmp(name, "NULL") == 0 || !d) return false;
  auto it = d->submod_flags.find(name);
  return it != d->submod_flags.end() && it->second;
}

sres::hmm_res_i* fa_decoder_base::get_user_model(sres::hmm_res_i* base, sres::hmm_res_i* second) {
  // no_matrix, update and updating are used as printf formats with one name, so each needs exactly
  // one %s. The log texts without a name are printed through "%s".
  static const user_model_texts texts{
      "decinvoke::fa_decoder_base::get_user_model cannot get user model handle.",
      "decinvoke::fa_decoder_base::get_user_model cannot find user model matrix(%s).",
      "decinvoke::fa_decoder_base::get_user_model the matrix is something problem.",
      "decinvoke::fa_decoder_base::get_user_model::update_hmm",
      "decinvoke::fa_decoder_base::get_user_model update (%s)",
      "decinvoke::fa_decoder_base::get_user_model updating the hmm(%s)",
      "decinvoke::fa_decoder_base::get_user_model copy_create_res user_hmm failed!",
      "second_seg_split_rec::get_user_model update hmm using user matrix failed!"};
  // The three members travel through a temporary record and are written back on failure as well,
  // because an old set may have been released or a shared one taken. hmm_ goes by address so that
  // it can fall back to the base.
  user_set_hold hold{user_hmm_, user_hold_, own_user_set_};
  sres::hmm_res_i* made = make_user_model(data(), package_, user_model_name_, check_same_user_hmm_ != 0, base, second,
                                          &hmm_, &hold, texts);
  // This is the set held before, or what its release left behind; the new set is only the return
  // value, and user_hmm_ does not point to it yet.
  user_hmm_ = hold.set;
  user_hold_ = hold.shared;
  own_user_set_ = hold.own;
  return made;
}

}  // namespace decinvoke

#include "engine/control/orvoinst/orvoinst.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "engine/control/named/frame_fetch.h"
#include "engine/control/named/named.h"
#include "engine/control/named/named_data.h"
#include "engine/control/named/named_sets.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/control/results/unit_results.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/inner/inner_data_operator.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/inner/user_model.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cfghelper.h"
#include "engine/framework/cipher.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/framework/text.h"
#include "engine/framework/version.h"
#include "engine/framework/wav.h"
#include "engine/resmanage/res_pack_if.h"
#include "platform/win/module.h"

namespace pexa {

const unsigned char k_placeholder_paper[16] = {0x79, 0xea, 0x43, 0x6b, 0x2d, 0x63, 0x94, 0x4d,
                                               0xe8, 0xc6, 0x0e, 0xd5, 0x3e, 0xf4, 0xa2, 0x6e};

namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;
namespace ec = scom::ec;

constexpr int k_text = k_max_param_chars + 1;  // working copies of names and values
constexpr const char* k_node_paper = "NODE_PAPER";
constexpr const char* k_node_user_model = "NODE_USER_MODEL";
constexpr const char* k_node_ori_wav = "NODE_ORI_WAV";
constexpr const char* k_node_worked_wav = "NODE_WORKED_WAV";
constexpr const char* k_flow_flag = "ATTR_FLOW_FLAG";
constexpr const char* k_parameters = "ATTR_PARAMETERS";
constexpr const char* k_old_paper = "ATTR_OLD_PAPER";
constexpr const char* k_rec_paper_mark = "[std_rec_paper]";
// Scratch size of the resource images of the "_or" result types.
constexpr int k_resource_scratch = 5242880;
// How long input_finish waits for the worker when the instance is driven directly.
constexpr unsigned k_done_wait_ms = 600000;
constexpr std::size_t k_max_file_name = 259;
constexpr std::size_t k_max_identification = 255;

std::int32_t rc_of(const scom::result& r) { return scom::ret_code(r); }

orvo_cfg_mngr* cfg_store() { return static_cast<orvo_cfg_mngr*>(*get_cfg_mngr()); }
cfg_holder* holder() { return static_cast<cfg_holder*>(*get_cfg_holder()); }

bool is_cancel_status(std::int32_t s) { return s == status_cancelling || s == status_cancelled; }

// Speech exceptions after which an item is not finished again, and results that do not stop the
// final pass.
bool is_speech_exception(std::int32_t code) { return code == 0x7001 || code == 0x7011 || code == 1945; }
bool final_pass_goes_on(std::int32_t code) { return code == 0 || is_speech_exception(code); }

std::string interface_version() {
  auto* conf = static_cast<cfg::srconf_i*>(*get_srconf());
  const char* bin = conf ? conf->bin_folder() : cfg::srconf::instance().bin_folder();
  const std::string path = scom::path_join(bin ? bin : "", "Pexapi.dll");
  return path.empty() ? std::string() : scom::product_version(win::DllNameToFile(path).c_str());
}

// Copies text into buffer, at most length bytes.
void copy_text(const std::string& text, char* buffer, int length) {
  if (!buffer || length <= 0) return;
  std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(length)));
}

}  // namespace

// ---- construction -------------------------------------------------------------------------------

orvoinst::orvoinst() : inner_op_(std::make_unique<inner_data_operator>()), vars_(std::make_unique<cfghelper_isu>()) {
  // Audio goes straight into the buffer; the valid-data filter is not used by this instance.
  valid_switch_ = false;
  last_chunk_ms_ = 0;
  handle_ = 0;
  pexactlr_ = nullptr;
  init();  // a failure shows in later calls through the missing parts
}

orvoinst::~orvoinst() {
  lock_t g(inst_lock_);
  orvoinst::fini();
  if (pcd_mngr_) release_pcd_mngr(&pcd_mngr_);
  pcd_mngr_ = nullptr;
}

// ---- life cycle ---------------------------------------------------------------------------------

std::int32_t orvoinst::init() {
  lock_t g(inst_lock_);
  // init again without fini: what the instance holds goes back instead of being lost (the
  // container wrappers first, since they may point into the user-model record).
  inner_op_->reset();
  drop_data_mgr();
  release_textproc();
  procedure_ = nullptr;
  call_back_ = nullptr;
  user_data_ = nullptr;
  api_flag_ = 0;
  eval_done_ = false;
  exception_ = 0;
  status_ = status_idle;
  textproc_mngr_ = nullptr;
  textproc_count_ = 0;
  textproc_inst_ = nullptr;
  package_ = nullptr;

  cfgunit* isu = nullptr;
  cfgunit* common = nullptr;
  if (cfg_holder* h = holder()) {
    isu = h->find("isu");
    cfgunit* global = h->find("global");
    common = global ? global->find_child("module\\common") : nullptr;
  }
  if (const int rc = vars_->load_cfg_vars(common, isu, nullptr)) return rc;

  if (!reader_) reader_ = audio_.reader_by_kind(1, "audio");
  input_finished_ = false;

  acquire_data_mgr();
  if (!data_) {
    log_error("orvoinst::init cannot get interface of mod ed_mngr");
    return rc_of(ec::data_mngr_unreachable);
  }
  data_->clear_eval();

  orvo_cfg_mngr* store = cfg_store();
  if (!store) {
    log_error("orvoinst::init orvo_cfg_mngr is't initialize!");
    return rc_of(ec::inst_init_failed);
  }
  cfgunit* unit = nullptr;
  store->get_flow(&unit, &params_, &flow_);
  if (unit) unit_->clear(unit);

  delete user_model_;
  user_model_ = new usm::user_model_t();

  if (!data_->get_root())
    if (const std::int32_t rc = ensure_root("init")) return rc;
  DOMElement* model = data_->find_by_path(k_node_user_model, data_->get_root());
  if (!model) model = data_->create_by_path(k_node_user_model, data_->get_root(), 0, 0, 0);
  if (model) set_user_model_data(tree_heap(), model, data_, user_model_);

  if (auto* packs = static_cast<sres::SRes_Pack_Mngr*>(*get_res_pack_mngr())) {
    package_ = packs->find_package(vars_->res.package.c_str());
    if (!package_) {
      log_error("orvoinst::init cannot find resource package %s", vars_->res.package.c_str());
      return rc_of(ec::resource_missing);
    }
  }
  return 0;
}

void orvoinst::drop_data_mgr() {
  if (data_) {
    data_->reset();
    eva_data_mgr_i* held = data_;
    release_eva_data_mgr(&held);
  }
  data_ = nullptr;
}

void orvoinst::release_textproc() {
  if (textproc_mngr_ && textproc_inst_) textproc_mngr_->destroy_inst(textproc_inst_);
  textproc_inst_ = nullptr;
}

std::int32_t orvoinst::fini() {
  lock_t g(inst_lock_);
  lock_t c(compute_lock_);
  inner_op_->reset();  // the wrappers let go of what they made for the user model first
  textproc_count_ = 0;
  drop_data_mgr();
  release_procedures();
  release_textproc();
  {
    std::lock_guard<std::mutex> r(results_lock_);
    item_results_.clear();
  }
  procedure_ = nullptr;
  call_back_ = nullptr;
  user_data_ = nullptr;
  if (reader_) audio_.close_reader(&reader_);
  reader_ = nullptr;
  heap_.clear();
  audio_.release();
  audio_.rewind();
  params_ = param_set();
  flow_ = pcd_set();
  delete user_model_;
  user_model_ = nullptr;
  inner_op_->set_data_mgr(nullptr);
  inner_op_->set_heap_mgr(nullptr);
  return 0;
}

std::int32_t orvoinst::check_status(std::int32_t expected) {
  const std::int32_t s = status_.load();
  if (s == expected) return 0;
  switch (s) {
    case status_evaluating: return rc_of(ec::inst_busy);
    case status_part_evaluated: return rc_of(ec::inst_partly_evaluated);
    case status_final_evaluated: return rc_of(ec::inst_evaluated);
    case status_cancelling: return rc_of(ec::cancelling);
    case status_cancelled: return rc_of(ec::cancelled);
    case status_invalid: return rc_of(ec::inst_status_invalid);
    default: break;
  }
  switch (expected) {
    case status_idle: return rc_of(ec::not_initialised);
    case status_evaluating:
    case status_part_evaluated:
    case status_final_evaluated: return rc_of(ec::inst_not_evaluated);
    case status_cancelling: return rc_of(ec::cancelling);
    case status_cancelled: return rc_of(ec::cancelled);
    case status_paper_given: return rc_of(ec::inst_no_paper);
    default: return 0;
  }
}

// ---- parameters ---------------------------------------------------------------------------------

std::int32_t orvoinst::get_param(const char* name, char* out) { return get_param(name, out, k_text); }

std::int32_t orvoinst::get_param(const char* name, char* out, int capacity) {
  if (!name || !out || capacity <= 0) return rc_of(ec::invalid_arg);
  out[0] = '\0';
  param_entry* entry = nullptr;
  const int rc = params_.find_param(name, &entry);
  if (rc != 0 && rc != 35) {
    log_error("inst_para_.get_para [%s] failed", name);
    return rc;
  }
  if (!entry) {
    log_error("orvoinst::get_param --> unit");
    return rc_of(ec::param_type_missing);
  }
  std::string value;
  if (entry->get_value(&value) != 0) return rc_of(ec::param_not_set);
  if (value.size() + 1 > static_cast<std::size_t>(capacity)) return rc_of(ec::caller_buffer_too_small);
  std::memcpy(out, value.c_str(), value.size() + 1);
  return 0;
}

std::int32_t orvoinst::write_parameters() {
  DOMElement* root = data_ ? data_->get_root() : nullptr;
  if (!root) return 0;
  return put_param_set(k_parameters, tree_heap(), k_attr_kind_output, params_, root);
}

std::int32_t orvoinst::remark_items() {
  const int count = data_->item_count();
  const std::string version = count > 0 ? interface_version() : std::string();
  for (int i = 0; i < count; ++i) {
    DOMElement* item = data_->item_at(i);
    if (!item) break;
    const int rc = set_ref_attr(item, k_flow_flag, true, k_attr_kind_output, tree_heap());
    if (rc != 0) {
      log_error("pexainst_base::create_eval_data() set_ref_attr %s  return %x", k_flow_flag, rc);
      return rc;
    }
    set_item_result(i, 0);
    mark_item(item, version);
  }
  return 0;
}

std::int32_t orvoinst::set_param(const char* name, const char* value, int value_length) {
  if (!name || value_length > k_max_param_chars || value_length < 0 || (!value && value_length > 0) ||
      std::strlen(name) > static_cast<std::size_t>(k_max_param_chars))
    return rc_of(ec::invalid_arg);
  const std::int32_t s = status_.load();
  if (s == status_evaluating || is_cancel_status(s)) {
    log_error("orvoinst::set_param instance status is %d, set_param rejected", s);
    return check_status(status_part_evaluated);
  }
  char key[k_text] = {};
  char val[k_text] = {};
  std::memcpy(key, name, std::strlen(name));
  if (value_length > 0) std::memcpy(val, value, static_cast<std::size_t>(value_length));
  scom::trim_blank(key);
  scom::trim_blank(val);

  char old_category[k_text] = {};
  get_param("category", old_category);
  const bool is_item_index = std::strcmp(name, "item_index") == 0;
  if (is_item_index) {
    if (s == status_final_evaluated) {
      const int rc = data_ ? data_->select_item(static_cast<int>(std::strtol(val, nullptr, 0)))
                           : rc_of(ec::data_mngr_null);
      if (rc != 0) log_error("orvoinst::set_param --> \"%s\"", "set_cur_eval_item failed!");
      return rc;
    }
    if (const std::int32_t rc = load_store_sets(old_category, 0, "orvoinst::set_param")) return rc;
  }

  std::int32_t rc = params_.set_param_linked(key, val, unit_.get());
  if (rc != 0) {
    log_error("orvoinst::set_param --> \"%s\"", "cfg_para_.set_param failed");
    return rc;
  }

  if (std::strcmp(name, "category") == 0) {
    char category[k_text] = {};
    get_param("category", category);
    if (std::strcmp(category, old_category) == 0) {
      write_parameters();
      if (!data_) return rc;
      const std::int32_t marks = remark_items();
      return marks != 0 ? marks : rc;
    }
    if (const std::int32_t step = copy_config_unit(category)) return step;
    if (const std::int32_t step = create_eval_data(category)) {
      log_error("orvoinst::set_param --> \"%s\"", "create_eval_data failed!");
      return step;
    }
    char listening[k_text] = {};
    if (data_ && data_->get_root() && get_param("listening_float", listening) == 0) {
      const float f = static_cast<float>(std::strtod(listening, nullptr));
      if (set_ref_attr(data_->get_root(), "listening_score", f, k_attr_kind_output, tree_heap()) != 0)
        log_warning("pexactl::set_param set %s to %f failed at eval_data_!", "listening_score", f);
    }
    if (const std::int32_t step = load_store_sets(category, 0, "orvoinst::set_param")) return step;
  } else if (is_item_index) {
    char stored[k_text] = {};
    char category[k_text] = {};
    get_param("item_index", stored);
    get_param("category", category);
    const int index = static_cast<int>(std::strtol(stored, nullptr, 0));
    if (const std::int32_t step = load_store_sets(category, index, "orvoinst::set_param")) return step;
    if (const std::int32_t step = params_.set_param("item_index", stored)) {
      log_error("orvoinst::set_param --> \"%s\"", "cfg_para_.set_param failed");
      return step;
    }
    orvo_cfg_mngr* store = cfg_store();
    char node_name[1024] = {};
    if (store) store->node_name(store->item_atom(category, index), node_name);
    const std::string path = std::string(category) + "\\" + node_name;
    if (!data_) return rc_of(ec::data_mngr_null);
    if (const int step = data_->select_item(index)) {
      log_error("orvoinst::set_param --> \"%s\"", "set_cur_eval_item failed!");
      return step;
    }
    if (const std::int32_t step = copy_config_unit(path.c_str())) return step;
    if (const std::int32_t step = create_procedure()) {
      set_item_result(index, step);
      log_error("orvoinst::set_param --> \"%s\"", "create_procedure failed!");
      return step;
    }
    if (const int step = data_->clear_item(index)) {
      log_error("orvoinst::set_param --> \"%s\"", "reset_eval_item failed!");
      return step;
    }
    DOMElement* item = data_->current_item();
    if (item && !data_->find_by_path(k_node_user_model, item)) {
      DOMElement* model = data_->create_by_path(k_node_user_model, item, 1, 0, 0);
      if (model && user_model_) set_user_model_data(tree_heap(), model, data_, user_model_);
    }
    status_ = status_idle;
    audio_.release();
    reader_ = audio_.reader_by_kind(1, "audio");
    audio_.rewind();
    eval_done_ = false;
  } else if (std::strcmp(name, "thread_lvl") == 0) {
    char level[k_text] = {};
    get_param("thread_lvl", level);
    rc = inst_scheduler::instance().set_thread_level(level);
  } else if (std::strcmp(name, "listening_float") == 0 && data_ && data_->get_root()) {
    const float f = static_cast<float>(std::strtod(val, nullptr));
    if (set_ref_attr(data_->get_root(), "listening_float", f, k_attr_kind_output, tree_heap()) != 0)
      log_warning("pexactl::set_param set %s to %f failed at eval_data_!", "listening_float", f);
  }
  write_parameters();
  return rc;
}

// ---- input --------------------------------------------------------------------------------------

std::int32_t orvoinst::input_begin(const char* paper, int length) {
  lock_t g(inst_lock_);
  if (length >= k_max_paper_bytes || length <= 0 || !paper) {
    log_error("::pxeInputBegin Data length is invalid: text[%d].", length);
    return rc_of(ec::data_size);
  }
  const std::int32_t s = status_.load();
  if (s == status_paper_given) return rc_of(ec::inst_no_repeat_call);
  if (s != status_idle) return check_status(status_idle);
  if (!data_) return rc_of(ec::data_mngr_null);
  if (!data_->get_root()) {
    if (const std::int32_t rc = ensure_root("input_begin")) {
      log_error("orvoinst::input_begin eval_data_->create_root_by_ec failed");
      return rc;
    }
  }
  DOMElement* item = data_->current_item();
  if (!item) return rc_of(ec::no_more_data);
  DOMElement* node = data_->find_by_path(k_node_paper, item);
  if (node) {
    // A paper node left without text by an earlier refused paper has nothing to remove.
    const int rc = data_->remove_text(node);
    if (rc != 0 && rc != rc_of(ec::data_not_found)) {
      log_error(" orvoinst::input_begin eval_data_->remove_content failed");
      return rc;
    }
  } else {
    node = data_->create_by_path(k_node_paper, item, 1, 0, 0);
  }
  if (!data_->find_by_path(k_node_result, item)) data_->create_by_path(k_node_result, item, 1, 0, 0);
  if (!node) return rc_of(ec::data_mngr_null);

  return give_paper("orvoinst", node, paper, length, &paper_accepted_);
}

std::int32_t orvoinst::append_chunk(const char* data, int length) {
  DOMElement* item = data_->current_item();
  for (const char* name : {k_node_ori_wav, k_node_worked_wav}) {
    if (!item || data_->find_by_path(name, item)) continue;
    DOMElement* node = data_->create_by_path(name, item, 0, 0, 0);
    if (const int rc = set_audio_data(tree_heap(), node, data_, &audio_)) {
      log_error("orvoinst::input_append %s return 0x%x",
                name == k_node_ori_wav ? "eval_data_->set_audio_data" : "eval_data_->set_worked_audio_data",
                static_cast<unsigned>(rc));
      return rc;
    }
  }
  if (audio_.data_size() == 0) {
    std::unique_ptr<se::audio_i> head(se::make_wav_header(length, data));
    if (!head) return rc_of(ec::out_of_memory);
    if (head->sample_rate() != 16000) {
      std::int32_t rate = 0;
      if (length >= 28) std::memcpy(&rate, data + 24, 4);
      log_error("orvoinst::input_append Sample rate [%d] of wave data is not supported.", rate);
      return rc_of(ec::ex_recording_format);
    }
    if (head->bits_per_sample() != 16) {
      std::int16_t bits = 0;
      if (length >= 36) std::memcpy(&bits, data + 34, 2);
      log_error("orvoinst::input_append Bit rate [%d] of wave data is not supported.", bits);
      return rc_of(ec::ex_recording_format);
    }
    if (head->channels() != 1) {
      log_error("orvoinst::input_append Only mono channel audio is supported.");
      return rc_of(ec::ex_recording_format);
    }
    int skip = 0;
    if (length > 44 && std::memcmp(data + 36, "data", 4) == 0)
      skip = 44;
    else if (length > 58 && std::memcmp(data + 50, "data", 4) == 0)
      skip = 58;
    else if (length > 60 && std::memcmp(data + 52, "data", 4) == 0)
      skip = 60;
    data += skip;
    length -= skip;
  }
  // The buffer never holds more than the cap: a chunk that would pass it is refused whole.
  const std::uint64_t held = static_cast<std::uint64_t>(audio_.data_size()) + static_cast<std::uint64_t>(length);
  if (held > k_max_audio_bytes) {
    log_error("orvoinst::input_append Audio length is invalid: audio size(%llu) > max(%u)",
              static_cast<unsigned long long>(held), k_max_audio_bytes);
    return rc_of(ec::data_size);
  }
  last_chunk_ms_ = length / 32;
  if (length == 0) return 0;
  if (const int rc = audio_.write(data, static_cast<std::uint32_t>(length))) {
    log_error("orvoinst::input_append append_valid_data return 0x%x", static_cast<unsigned>(rc));
    return rc;
  }
  return 0;
}

std::int32_t orvoinst::collect(const char* names) {
  inner_op_->set_data_mgr(data_);
  inner_op_->set_heap_mgr(tree_heap());
  return inner_op_->build(names);
}

std::int32_t orvoinst::input_append(const void* data, int length) {
  if (!data || length == 0) return 0;
  lock_t g(inst_lock_);
  if (length < 0) return rc_of(ec::data_size);
  const std::int32_t s = status_.load();
  if (s != status_paper_given && s != status_evaluating) return check_status(status_paper_given);
  if (!data_) return rc_of(ec::data_mngr_null);
  if (!data_->get_root()) {
    if (const std::int32_t rc = ensure_root("input_append")) {
      log_error("orvoinst::input_append eval_data_->create_root_by_ec failed");
      return rc;
    }
  }
  char type[k_text] = {};
  if (const std::int32_t rc = get_param("input_type", type)) {
    log_error("orvoinst::input_append get_param input_type return 0x%x", static_cast<unsigned>(rc));
    return rc;
  }
  if (std::strcmp(type, "audio") == 0) {
    if (const std::int32_t rc = append_chunk(static_cast<const char*>(data), length)) return rc;
  } else if (std::strcmp(type, "rec_binary") == 0) {
    // The elements come from a container read before (unserialize); the bytes are not read.
    inner_op_->set_data_mgr(data_);
    inner_op_->set_heap_mgr(tree_heap());
    if (const int rc = inner_op_->parse(nullptr)) {
      log_error("orvoinst::input_append parse this binary data failed!");
      return rc;
    }
  } else {
    log_error("orvoinst::input_append param_val is invaild, not param_val is strcmp ok");
    return rc_of(ec::not_supported);
  }
  input_finished_ = false;
  no_audio_yet_ = false;
  if (status_.load() != status_evaluating) status_ = status_evaluating;
  input_event_.post();
  return 0;
}

std::int32_t orvoinst::input_finish() {
  lock_t g(inst_lock_);
  const std::int32_t s = status_.load();
  if (s != status_evaluating) {
    log_error("orvoinst::input_finish instance status is %d, not status_evaluating, input_finish rejected", s);
    return check_status(status_evaluating);
  }
  if (input_finished_) {
    log_error("orvoinst::input_finish have carry out!");
    return rc_of(ec::inst_evaluated);
  }
  input_finished_ = true;
  finish_event_.post();
  input_event_.post();
  if (api_flag_.load() == 0 && !done_event_.wait_for(k_done_wait_ms)) {
    log_error("orvoinst::input_finish the evaluation did not end within %u ms", k_done_wait_ms);
    return rc_of(ec::fail);
  }
  return 0;
}

// ---- final pass and cancelling ------------------------------------------------------------------

std::int32_t orvoinst::final_item(int index) {
  bool flag = true;
  data_->select_item(index);
  DOMElement* item = data_->current_item();
  int rc = get_ref_attr(k_flow_flag, item, data_, &flag);
  if (rc != 0) {
    log_error("The category index %d is not run, get the flag failed!", index);
    return rc;
  }
  data_->select_item(0);
  const std::string category = data_->current_category_path() ? data_->current_category_path() : "";
  orvo_cfg_mngr* store = cfg_store();
  if (!store) return rc_of(ec::inst_init_failed);
  DOMElement* atom = store->item_atom(category.c_str(), index);
  if ((rc = get_store_param_set(store, &params_, atom, "param")) != 0 ||
      (rc = get_store_pcd_set(store, &flow_, atom, "module")) != 0) {
    log_error("orvoinst::set_param --> \"%s\"", "get_data_ref failed!");
    return rc;
  }
  if (!flag) {
    std::size_t adp = 0;
    for (std::size_t i = flow_.modules.size(); i-- > 1;)
      if (flow_.modules[i] == "adp") {
        adp = i;
        break;
      }
    if (adp == 0) {
      log_info("The category index %d is not run, the flag is false, and there is no \"adp\" in it!", index);
      return 0;
    }
    std::string listed;
    store->get_param_text((category + "\\param\\item_index").c_str(), "value", &listed);
    std::vector<std::string> indexes;
    scom::split_str("|", listed.c_str(), &indexes, true, true);
    bool any = false;
    for (const std::string& text : indexes) {
      bool run = false;
      rc = get_ref_attr(k_flow_flag, data_->item_at(static_cast<int>(std::strtol(text.c_str(), nullptr, 0))), data_,
                        &run);
      if (rc != 0) {
        log_error("The category index %d is not run, get the flag failed!", index);
        return rc;
      }
      if (run) {
        any = true;
        break;
      }
    }
    if (!any) {
      log_info("\xB8\xFC\xD0\xC2\xC9\xF9\xD1\xA7\xC4\xA3\xD0\xCD\xB5\xC4\xD0\xA1\xCC\xE2\xB6\xBC\xB2\xBB\xD4\xCB"
               "\xD0\xD0\xA3\xAC\xB2\xBB\xD0\xE8\xD2\xAA\xD7\xF6\xD7\xD4\xCA\xCA\xD3\xA6\xA3\xA1");
      return 0;
    }
    flow_.modules.resize(adp + 1);
  }
  data_->select_item(index);
  char node_name[1024] = {};
  store->node_name(atom, node_name);
  std::string path = category + "\\" + node_name;
  if (path.find("item") == std::string::npos) path = data_->current_category_path() ? data_->current_category_path() : "";
  if ((rc = copy_config_unit(path.c_str())) != 0) return rc;
  // A paper of several items already holds the procedure of a flow it evaluated: the final pass
  // runs on it, its modules reloaded for the (possibly shortened) flow, instead of being refused
  // as busy.
  auto held = procedures_.find(flow_.key);
  if (held != procedures_.end()) {
    procedure_ = held->second;
    procedure_->reset();
    procedure_->set_config(unit_.get());
    procedure_->load_modules(&flow_);
    procedure_->set_data(static_cast<eva_data_mgr_i*>(data_));
    procedure_->set_callback(&pexainst_base::callback_trampoline);
    procedure_->set_callback_context(this);
  } else if ((rc = create_procedure()) != 0) {
    return rc;
  }
  return procedure_ ? procedure_->process(0, 1) : 0;
}

std::int32_t orvoinst::final_process() {
  lock_t g(inst_lock_);
  if (!data_ || !data_->current_item()) return rc_of(ec::inst_not_evaluated);
  data_->select_item(0);
  const std::string category = data_->current_category_path() ? data_->current_category_path() : "";
  orvo_cfg_mngr* store = cfg_store();
  const int first = store ? store->item_index_count(category.c_str()) : 0;
  const int flows = store ? store->max_flow_type(category.c_str()) : 0;
  const int count = data_->item_count();
  // A category without a flow count is taken as one flow.
  const unsigned per = static_cast<unsigned>(count) / static_cast<unsigned>(flows > 0 ? flows : 1);
  if (count <= 1) return 0;
  if (status_.load() != status_part_evaluated) return check_status(status_part_evaluated);
  audio_.clear();
  reader_ = audio_.reader_by_kind(1, "audio");
  audio_.rewind();
  for (int i = first + 1; i < count; ++i) {
    if (per > 0 && static_cast<unsigned>(i) > per) {
      std::int32_t earlier = 0;
      {
        std::lock_guard<std::mutex> r(results_lock_);
        auto it = item_results_.find(static_cast<std::int32_t>(static_cast<unsigned>(i) % per));
        if (it != item_results_.end()) earlier = it->second;
      }
      if (is_speech_exception(earlier)) continue;
    }
    const std::int32_t rc = final_item(i);
    if (!final_pass_goes_on(rc)) {
      log_error("orvoinst::final_process() return 0x%x at item_index %d", static_cast<unsigned>(rc), i);
      return rc;
    }
  }
  const std::int32_t rc = final_item(0);
  if (!final_pass_goes_on(rc)) {
    log_error("orvoinst::final_process() return 0x%x at item_index %d", static_cast<unsigned>(rc), 0);
    return rc;
  }
  status_ = status_final_evaluated;
  return rc;
}

std::int32_t orvoinst::cancel() {
  lock_t g(inst_lock_);
  const std::int32_t s = status_.load();
  if (is_cancel_status(s)) return 0;
  if (s != status_paper_given && s != status_evaluating) return check_status(status_evaluating);
  status_ = status_cancelling;
  if (call_back_) {
    log_debug("orvoinst::cancel call_back_(%d,%d)", 2, 4);
    call_back_(handle_, 2, 4, nullptr, user_data_);
  }
  inst_scheduler::instance().remove(this);
  status_ = status_cancelled;
  if (call_back_) {
    log_debug("orvoinst::cancel call_back_(%d,%d)", 2, 5);
    call_back_(handle_, 2, 5, nullptr, user_data_);
  }
  return 0;
}

// ---- binary results -----------------------------------------------------------------------------

std::int32_t orvoinst::results_check(const char* who, const char* what) {
  if (!data_) return rc_of(ec::data_mngr_unreachable);
  const std::int32_t s = status_.load();
  if (s == status_final_evaluated) return 0;
  log_error("orvoinst::%s instance status is %d, not status_final_evaluated, %s rejected", who, s, what);
  return check_status(status_final_evaluated);
}

std::int32_t orvoinst::result_root(DOMElement** root, paper_info_mgr_i** manager) {
  *root = nullptr;
  *manager = nullptr;
  instance_host<orvoinst> host(*this);
  unit_results results(host, data_, cfg_store());
  std::string name;
  results.result_node_name(nullptr, &name);
  DOMElement* item = data_->current_item();
  if (name.empty() || name == k_node_result) {
    *root = item ? data_->find_by_path(k_node_result, item) : nullptr;
    return 0;
  }
  DOMElement* node = item ? data_->find_by_path(name.c_str(), item) : nullptr;
  *manager = node ? data_->get_paper_info(node) : nullptr;
  *root = *manager ? (*manager)->get_root() : nullptr;
  return 0;
}

std::int32_t orvoinst::rec_paper_info(paper_info_mgr_i** info, std::int32_t* content_size) {
  *info = nullptr;
  *content_size = 0;
  char first[1024] = {};
  data_->get_node_name(data_->item_at(0), first, sizeof first);
  std::string rec_name;
  if (orvo_cfg_mngr* store = cfg_store())
    store->get_param_text((std::string(first) + "\\module\\common\\flow_msg").c_str(), "rec_paper_name", &rec_name);
  DOMElement* item = data_->current_item();
  DOMElement* node = item && !rec_name.empty() ? data_->find_by_path(rec_name.c_str(), item) : nullptr;
  *info = node ? data_->get_paper_info(node) : nullptr;
  if (!*info) return rc_of(ec::no_more_data);
  DOMElement* paper = item ? data_->find_by_path(k_node_paper, item) : nullptr;
  if (!paper) return rc_of(ec::no_more_data);
  return get_ref_attr(data_, paper, "content_size", content_size, tree_heap());
}

std::int32_t orvoinst::rec_paper_size(int* size) {
  paper_info_mgr_i* info = nullptr;
  std::int32_t content = 0;
  if (const std::int32_t rc = rec_paper_info(&info, &content)) return rc;
  std::int32_t rec = 0;
  if (const int rc = info->get_serialize_size(&rec)) return rc;
  *size = 13 + (rec > 0 ? rec + content : 0) + 2;
  return 0;
}

std::int32_t orvoinst::rec_paper_copy(int* length, char* buffer) {
  paper_info_mgr_i* info = nullptr;
  std::int32_t content = 0;
  if (const std::int32_t rc = rec_paper_info(&info, &content)) return rc;
  std::int32_t rec = 0;
  if (const int rc = info->get_serialize_size(&rec)) return rc;
  const int n = rec + content - 1;
  if (content < 16 || n + 16 > *length) return rc_of(ec::out_of_memory);
  void* text = nullptr;
  DOMElement* paper = data_->find_by_path(k_node_paper, data_->current_item());
  if (get_content_ptr(data_, paper, &text) != 0 || !text) return rc_of(ec::no_more_data);
  char* p = buffer;
  std::memcpy(p, text, static_cast<std::size_t>(content - 16));
  p += content - 16;
  std::memcpy(p, k_rec_paper_mark, 15);
  p += 15;
  std::int32_t written = rec;
  if (const int rc = info->serialize(p, &written)) return rc;
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, buffer, static_cast<std::size_t>(n));
  md5_final(&md5);
  const std::string digest = md5_digest(&md5);
  std::memcpy(buffer + n, digest.data(), 16);
  *length = n + 16;
  return 0;
}

std::int32_t orvoinst::get_result_bin_size(int* size) {
  lock_t g(inst_lock_);
  if (!size) return rc_of(ec::invalid_arg);
  char type[k_text] = {};
  if (const std::int32_t rc = get_param("result_type", type)) {
    log_error("orvoinst::get_result_bin_size instance donot support this result type");
    return rc;
  }
  if (const char* cut = std::strstr(type, "_or")) {
    const std::string name(type, static_cast<std::size_t>(cut - type));
    if (!find_en_resource(name.c_str())) {
      log_error("pexactl::get_result_bin_size get %s res failed!", name.c_str());
      return rc_of(ec::invalid_arg);
    }
    // Resource images are written by their loader, which this module cannot reach.
    return rc_of(ec::not_supported);
  }
  if (const std::int32_t rc = results_check("get_result_bin_size", "get_result")) return rc;
  if (std::strcmp(type, "rec_binary") == 0) {
    const int rc = collect(k_inner_data_elements);
    *size = static_cast<int>(inner_op_->serialize_size());
    return rc;
  }
  if (std::strcmp(type, "ivector_ftr") == 0) {
    DOMElement* item = data_->current_item();
    DOMElement* node = item ? data_->find_by_path("NODE_IVECTOR_FTR", item) : nullptr;
    if (!node) return rc_of(ec::data_not_found);
    std::string text;
    if (const int rc = get_private_attr_text("ivector_ftr", node, &text))
      log_error("pexactl::get_result_bin_size get %s failed!, return 0x%x.", "ivector_ftr", static_cast<unsigned>(rc));
    *size = static_cast<int>(text.size());
    return 0;
  }
  DOMElement* root = nullptr;
  paper_info_mgr_i* manager = nullptr;
  result_root(&root, &manager);
  if (!root) {
    log_error("orvoinst::get_result_bin_size rec_paper_root is null");
    return rc_of(ec::no_more_data);
  }
  if (std::strcmp(type, "mfcc_htk_data") == 0 || std::strcmp(type, "bottleneck_htk_data") == 0) {
    std::int32_t n = 0;
    const char* attr = type[0] == 'm' ? "mfcc_size" : "bottleneck_size";
    const int rc = get_ref_attr(data_, root, attr, &n, tree_heap());
    *size = n;
    return rc;
  }
  if (std::strcmp(type, "rec_paper") == 0) {
    if (manager) return rc_of(ec::not_supported);  // paper information has no result-XML writer here
    *size = data_->get_xml_size(0, nullptr);
    return 0;
  }
  if (std::strcmp(type, "inner_data") == 0) {
    const int rc = collect(nullptr);
    *size = static_cast<int>(inner_op_->serialize_size());
    return rc;
  }
  if (std::strcmp(type, "imitation_res") == 0) {
    std::string text;
    get_private_attr_text("imitation_res", root, &text);
    *size = static_cast<int>(text.size());
    return 0;
  }
  return rec_paper_size(size);
}

std::int32_t orvoinst::get_result_bin(char* buffer, int length, int) {
  lock_t g(inst_lock_);
  int size = 0;
  if (const std::int32_t rc = get_result_bin_size(&size)) return rc;
  if (!buffer || size <= 0 || length < size) return rc_of(ec::caller_buffer_too_small);
  std::memset(buffer, 0, static_cast<std::size_t>(length));
  char type[k_text] = {};
  if (const std::int32_t rc = get_param("result_type", type)) {
    log_error("orvoinst::get_result_bin instance donot support this result type");
    return rc;
  }
  if (std::strcmp(type, "rec_binary") == 0 || std::strcmp(type, "inner_data") == 0) {
    int n = length;
    return inner_op_->serialize(buffer, &n);
  }
  if (std::strcmp(type, "ivector_ftr") == 0) {
    DOMElement* node = data_->find_by_path("NODE_IVECTOR_FTR", data_->current_item());
    if (!node) return rc_of(ec::data_not_found);
    std::string text;
    get_private_attr_text("ivector_ftr", node, &text);
    copy_text(text, buffer, length);
    return 0;
  }
  DOMElement* root = nullptr;
  paper_info_mgr_i* manager = nullptr;
  result_root(&root, &manager);
  if (std::strcmp(type, "mfcc_htk_data") == 0 || std::strcmp(type, "bottleneck_htk_data") == 0) {
    // The stored block must hold the size its companion attribute claims.
    const data_mgr_impl::private_attr* rec = root ? find_private_attr(type, root) : nullptr;
    void* bytes = rec ? rec->data : nullptr;
    if (!bytes || rec->size < size) {
      log_error("rec_paper_ptr->get_ref_attr --> mfcc_buf");
      return rc_of(ec::no_more_data);
    }
    std::memcpy(buffer, bytes, static_cast<std::size_t>(size));
    return 0;
  }
  if (std::strcmp(type, "rec_paper") == 0) {
    if (length < data_->get_xml_size(0, nullptr)) return rc_of(ec::caller_buffer_too_small);
    return data_->get_xml(buffer, length, 0, nullptr);
  }
  if (std::strcmp(type, "imitation_res") == 0) {
    std::string text;
    get_private_attr_text("imitation_res", root, &text);
    copy_text(text, buffer, length);
    return 0;
  }
  int n = length;
  return rec_paper_copy(&n, buffer);
}

std::int32_t orvoinst::get_result(int item, int sentence, int word, int syllable, int phone,
                                  tagPXEScoreResult* score, char* text, int text_capacity, int* pron_error,
                                  int* exception, std::uint32_t* time_begin, std::uint32_t* time_end) {
  instance_host<orvoinst> host(*this);
  unit_results results(host, data_, cfg_store());
  return results.get_result(item, sentence, word, syllable, phone, score, text, text_capacity, pron_error, exception,
                            time_begin, time_end);
}

// ---- XML results --------------------------------------------------------------------------------

float orvoinst::clamp_score(float total, float minimum, float maximum) {
  return std::max(std::min(total, maximum), minimum);
}

std::int32_t orvoinst::get_result_xml_size(int* size) {
  lock_t g(inst_lock_);
  if (const std::int32_t rc = results_check("get_result_xml_size", "get_result_xml_size")) return rc;
  if (size) *size = data_->get_xml_size(0, nullptr);
  return 0;
}

std::int32_t orvoinst::get_result_xml(char* buffer, int length) {
  lock_t g(inst_lock_);
  if (const std::int32_t rc = results_check("get_result_xml", "get_result_xml")) return rc;
  if (!buffer) return 0;
  DOMElement* whole = data_->get_root();
  DOMElement* rec = whole ? data_->find_by_path("rec_paper", whole) : nullptr;
  paper_info_mgr_i* info = rec ? data_->get_paper_info(rec) : nullptr;
  if (DOMElement* root = info ? info->get_root() : nullptr) {
    float total = 0, minimum = 0, maximum = 0;
    if (get_ref_attr("total_score", root, data_, &total) == 0 && get_ref_attr("min_score", root, data_, &minimum) == 0 &&
        get_ref_attr("max_score", root, data_, &maximum) == 0)
      set_ref_attr(root, "total_score", clamp_score(total, minimum, maximum), k_attr_kind_output, tree_heap());
  }
  return data_->get_xml(buffer, length, 0, nullptr);
}

// ---- extended results ---------------------------------------------------------------------------

std::int32_t orvoinst::result_ex_pitch(const sub_level& level, std::string* out) {
  instance_host<orvoinst> host(*this);
  unit_results results(host, data_, cfg_store());
  DOMElement* item = nullptr;
  if (const std::int32_t rc = results.get_item_node(level.item, &item)) return rc;
  DOMElement* rec = data_->find_by_path("rec_paper", item);
  if (!rec) return rc_of(ec::no_more_data);
  paper_info_mgr_i* info = data_->get_paper_info(rec);
  if (!info) return rc_of(ec::param_type_missing);
  DOMElement* unit = nullptr;
  if (const std::int32_t rc = unit_results::get_sub_level_inst(info, &unit, level)) {
    log_error("orvoinst::get_result_ex_pitch | cannot get level_inst from subLevel, subLevel is invalid.");
    return rc;
  }
  std::int32_t begin = 0, end = 0;
  get_ref_attr(data_, unit, "tone_beg_pos", &begin, nullptr);
  get_ref_attr(data_, unit, "tone_end_pos", &end, nullptr);
  DOMElement* pitch = data_->find_by_path("NODE_PITCH", item);
  if (!pitch) {
    log_error("orvoinst::get_result_ex_pitch | cannot get ED_NORM_PITCH_NODE from current item.");
    return rc_of(ec::no_more_data);
  }
  void* content = nullptr;
  if (get_content_ptr(data_, pitch, &content) != 0 || !content) {
    log_error("orvoinst::get_result_ex_pitch | cannot get pitch buffer ptr from pitch node.");
    return rc_of(ec::no_more_data);
  }
  auto* values = static_cast<data_buffer<float>*>(content);
  ring_reader<float>* reader = values->reader_by_kind(3, "for_res_ex");
  for (std::int32_t i = begin; reader && i < end; ++i) {
    fetch_at(reader, i);
    if (reader->frame()) {
      char one[64];
      std::snprintf(one, sizeof one, "%f ", static_cast<double>(reader->frame()[0]));
      out->append(one);
    }
  }
  if (reader) values->close_reader(&reader);
  return 0;
}

std::int32_t orvoinst::get_result_ex(const sub_level* level, const char* type, char* buffer, int length, int) {
  if (const std::int32_t rc = results_check("get_result_ex", "get_result_ex")) return rc;
  const bool pitch = type && std::strcmp(type, "pitch") == 0;
  if (!level || !buffer || length < 0 || (!pitch && !(type && std::strcmp(type, "text") == 0))) {
    log_error("orvoinst::get_result_ex result_ex type %s is invalid", type ? type : "");
    return rc_of(ec::invalid_arg);
  }
  std::memset(buffer, 0, static_cast<std::size_t>(length));
  // The pitch values come from the item's own pitch node, without a bias; the syllable texts are
  // the base's.
  std::string text;
  const std::int32_t rc = pitch ? result_ex_pitch(*level, &text) : pexainst_base::result_ex_text(*level, &text);
  if (rc != 0) {
    log_error("orvoinst::getresult_ex | get_result_ex_i error, ret = 0x%x", static_cast<unsigned>(rc));
    return rc;
  }
  copy_text(text, buffer, length);
  return 0;
}

// ---- serialisation ------------------------------------------------------------------------------

std::int32_t orvoinst::snapshot_check(const char* who) {
  const std::int32_t rc = serial_check();
  if (rc != 0 && data_ && data_->item_count() < 2)
    log_error("orvoinst::%s instance status is %d, not status_final_evaluated", who, status_.load());
  return rc;
}

std::int32_t orvoinst::get_serialize_size(int* size) {
  if (const std::int32_t rc = snapshot_check("get_serialize_size")) return rc;
  const int rc = collect(k_snapshot_elements);
  if (size) *size = static_cast<int>(inner_op_->serialize_size()) + 1;
  return rc;
}

std::int32_t orvoinst::serialize(char* buffer, int size) {
  if (const std::int32_t rc = snapshot_check("serialize")) return rc;
  int needed = 0;
  if (const std::int32_t rc = get_serialize_size(&needed)) return rc;
  if (!buffer || size < needed) return rc_of(ec::buffer_too_small);
  int n = size - 1;
  const int rc = inner_op_->serialize(buffer, &n);
  bool old_paper = false;
  DOMElement* paper = data_->find_by_path(k_node_paper, data_->current_item());
  if (paper) get_ref_attr(k_old_paper, paper, data_, &old_paper);
  buffer[size - 1] = old_paper ? '1' : '0';
  return rc;
}

std::int32_t orvoinst::unserialize(const char* buffer, int size) {
  if (!data_) return rc_of(ec::data_mngr_unreachable);
  if (!buffer || size <= inner_data_operator::k_head_size) return rc_of(ec::data_size);
  const std::size_t body = static_cast<std::size_t>(size) - 1;
  char* copy = nullptr;
  if (alloc_heap_bytes(body, body, 1024, &heap_, &copy) != 0 || !copy) return rc_of(ec::out_of_memory);
  std::memcpy(copy, buffer, body);
  inner_op_->set_data_mgr(data_);
  inner_op_->set_heap_mgr(tree_heap());
  if (const int rc = inner_op_->unserialize(copy, static_cast<int>(body))) {
    log_error("orvoinst::unserialize unserialize this binary data failed!");
    return rc;
  }
  if (const int rc = inner_op_->parse(k_snapshot_first_elements)) {
    log_error("orvoinst::unserialize parse this binary data failed!");
    return rc;
  }
  param_set restored;
  get_param_set(data_->get_root(), k_parameters, &restored, nullptr);
  for (const char* name : {"category", "region"}) {
    param_entry* entry = nullptr;
    std::string value;
    if (restored.find_param(name, &entry) != 0 || !entry || entry->get_value(&value) != 0) continue;
    if (const std::int32_t rc = set_param(name, value.c_str(), static_cast<int>(value.size()))) return rc;
  }
  set_api_flag(0);
  std::int32_t rc = input_begin(reinterpret_cast<const char*>(k_placeholder_paper), sizeof k_placeholder_paper);
  if (rc == 0) rc = input_append(buffer, static_cast<int>(body));
  if (rc != 0) return rc;
  rc = input_finish();
  if (buffer[size - 1] == '1') {
    DOMElement* paper = data_->find_by_path(k_node_paper, data_->current_item());
    if (paper) set_ref_attr(paper, k_old_paper, true, k_attr_kind_output, tree_heap());
  }
  return rc;
}

// ---- user models --------------------------------------------------------------------------------

std::int32_t orvoinst::bind_usermodel(int model_id, int) {
  const std::int32_t s = status_.load();
  if (s == status_evaluating || s == status_cancelling) {
    log_error("orvoinst::bind_usermodel Instance 0x%08X is having task to evaluating or cancelling.", handle_);
    return rc_of(ec::no_response);
  }
  if (!pexactlr_) {
    log_error("orvoinst::bind_usermodel pexactlr_ is NULL!");
    return rc_of(ec::load_controller_failed);
  }
  user_model_rec* model = nullptr;
  if (const std::int32_t rc = pexactlr_->check_user_model(model_id, &model)) return rc;
  if (!data_) return rc_of(ec::data_mngr_unreachable);
  if (!model || model->content.empty()) return rc_of(ec::data_size);
  // Reading a container changes its bytes: the controller's copy stays as it was loaded.
  std::vector<char> bytes(model->content);
  inner_op_->set_data_mgr(data_);
  inner_op_->set_heap_mgr(tree_heap());
  if (const int rc = inner_op_->unserialize(bytes.data(), static_cast<int>(bytes.size()))) {
    log_error("orvoinst::bind_usermodel unserialize user model data failed!");
    return rc;
  }
  if (const int rc = inner_op_->parse(k_user_model_elements)) {
    log_error("orvoinst::bind_usermodel parse user model data failed!");
    return rc;
  }
  return 0;
}

std::int32_t orvoinst::write_file(const char* path, const char* bytes, std::size_t length) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    log_error("orvoinst::write_file file %s can't open!", path);
    return rc_of(ec::open_file);
  }
  const std::size_t written = std::fwrite(bytes, 1, length, f);
  const bool closed = std::fclose(f) == 0;
  if (written != length || !closed) {
    log_error("orvoinst::write_file file %s can't be written!", path);
    return rc_of(ec::write_file);
  }
  return 0;
}

std::int32_t orvoinst::save_usermodel(const char* file_name, const char* identification) {
  const std::int32_t s = status_.load();
  if (s != status_part_evaluated && s != status_final_evaluated) {
    log_error("orvoinst::save_usermodel instance status is %d, not status_final_evaluated, get_result rejected", s);
    return check_status(status_final_evaluated);
  }
  const std::int32_t invalid = rc_of(ec::invalid_arg);
  if (!file_name || !identification) {
    log_error("orvoinst::save_usermodel The name pointer is NULL. ERR[%x]", static_cast<unsigned>(invalid));
    return invalid;
  }
  if (std::strlen(file_name) > k_max_file_name || std::strlen(identification) > k_max_identification) {
    log_error("orvoinst::save_usermodel The file name length is > %d, or the identification name is > %d. ERR[%x]",
              static_cast<int>(k_max_file_name), static_cast<int>(k_max_identification),
              static_cast<unsigned>(invalid));
    return invalid;
  }
  const std::string name(file_name);
  const std::size_t slash = name.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
  struct stat st {};
  if (!folder.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    log_error("orvoinst::save_usermodel file path %s is't exist!", folder.c_str());
    return invalid;
  }
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (last.empty() || (dot != std::string::npos && last.substr(dot) != ".irp")) {
    log_error("orvoinst::save_usermodel The save file name %s extern file name error, dose not equal .irp", file_name);
    return invalid;
  }
  if (!data_) return rc_of(ec::data_mngr_unreachable);
  if (const int rc = collect(k_user_model_elements)) return rc;
  std::vector<char> bytes(static_cast<std::size_t>(inner_op_->serialize_size()));
  int n = static_cast<int>(bytes.size());
  if (const int rc = inner_op_->serialize(bytes.data(), &n)) {
    log_error("orvoinst::save_usermodel inner_data_op_ serialize user model is failed!");
    return rc;
  }
  return write_file(file_name, bytes.data(), static_cast<std::size_t>(n));
}

// ---- paper parsing ------------------------------------------------------------------------------

std::int32_t orvoinst::parse_paper(const char* text, int length, char* out1, int* out1_size, char* out2,
                                   int* out2_size, void* module_manager) {
  lock_t g(inst_lock_);
  if (!module_manager) return rc_of(ec::invalid_arg);
  release_textproc();  // one text-processing instance at a time
  textproc_mngr_ = static_cast<textproc_mngr_i*>(module_manager);
  if (const int rc = textproc_mngr_->create_inst(&textproc_inst_)) {
    textproc_inst_ = nullptr;
    log_error("PXE::parse_paper textproc get textproc_inst_ failed! Err[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  ++textproc_count_;
  void* iface = textproc_mngr_->inst_interface(textproc_inst_);
  if (!iface) {
    log_error("PXE::parse_paper Get textproc interface handle failed!");
    return rc_of(ec::fail);
  }
  char category[k_text] = {};
  get_param("category", category);
  paper_parse_parts parts;
  parts.heap = &heap_;
  parts.data_mgr = static_cast<eva_data_mgr_i*>(data_);
  parts.textproc = iface;
  parts.vars = vars_.get();
  parts.package = package_;
  return parse_paper_with_context(text, length, out1, out1_size, out2, out2_size, category, parts);
}

}  // namespace pexa

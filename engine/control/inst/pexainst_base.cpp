#include "engine/control/inst/pexainst_base.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/named/named_data.h"
#include "engine/control/named/frame_fetch.h"
#include "engine/control/named/named_sets.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/control/results/unit_results.h"
#include "engine/data/inner/user_model.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cipher.h"
#include "engine/framework/crc32.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/framework/text.h"
#include "engine/framework/version.h"
#include "engine/framework/wav.h"
#include "platform/win/module.h"

namespace pexa {
namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

constexpr int k_max_param_text = 128;
constexpr std::int32_t k_speech_exception = 1945;  // not an error of the instance
constexpr const char* k_node_paper = "NODE_PAPER";
constexpr const char* k_node_user_model = "NODE_USER_MODEL";
constexpr const char* k_node_ori_wav = "NODE_ORI_WAV";
constexpr const char* k_node_worked_wav = "NODE_WORKED_WAV";
constexpr const char* k_flow_flag = "ATTR_FLOW_FLAG";

std::int32_t rc_of(const scom::result& r) { return scom::ret_code(r); }

orvo_cfg_mngr* cfg_store() { return static_cast<orvo_cfg_mngr*>(*get_cfg_mngr()); }

// The product version of the engine interface library in the engine's bin folder; empty when
// the file or its version is missing.
std::string interface_version() {
  auto* conf = static_cast<cfg::srconf_i*>(*get_srconf());
  const char* bin = conf ? conf->bin_folder() : cfg::srconf::instance().bin_folder();
  const std::string path = scom::path_join(bin ? bin : "", "Pexapi.dll");
  return path.empty() ? std::string() : scom::product_version(win::DllNameToFile(path).c_str());
}

bool is_cancel_status(std::int32_t s) { return s == status_cancelling || s == status_cancelled; }

void store_le32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t load_le32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// The header a first chunk starts with, when it is stripped: 44, 58 or 60 bytes.
int stripped_header(const char* data, int length) {
  if (length > 44 && std::memcmp(data + 36, "data", 4) == 0) return 44;
  if (length > 58 && std::memcmp(data + 50, "data", 4) == 0) return 58;
  if (length > 60 && std::memcmp(data + 52, "data", 4) == 0) return 60;
  return 0;
}

}  // namespace

// ---- construction -------------------------------------------------------------------------------

pexainst_base::pexainst_base() : unit_(std::make_unique<cfgunit_ini>("", nullptr)) {
  for (sp::sem_event* e : {&input_event_, &finish_event_, &done_event_}) {
    e->name = "default_name";
    e->reset();
  }
  if (acquire_pcd_mngr(&pcd_mngr_) != 0 || !pcd_mngr_)
    log_error("%s -->%s", "pexainst_base::pexainst_base", "cannot get interface of mod pcd_mngr");
}

pexainst_base::~pexainst_base() {
  {
    lock_t g(inst_lock_);
    pexainst_base::fini();
    if (pcd_mngr_) {
      release_pcd_mngr(&pcd_mngr_);
      pcd_mngr_ = nullptr;
    }
    unit_.reset();
  }
  for (sp::sem_event* e : {&done_event_, &finish_event_, &input_event_})
    if (e->valid) e->close();
}

void pexainst_base::acquire_data_mgr() {
  eva_data_mgr_i* object = nullptr;
  acquire_eva_data_mgr(&object);
  data_ = object;
}

// ---- life cycle ---------------------------------------------------------------------------------

std::int32_t pexainst_base::init() {
  lock_t g(inst_lock_);
  call_back_ = nullptr;
  user_data_ = nullptr;
  api_flag_ = 0;
  exception_ = 0;
  silence_run_ = 0;
  input_finished_ = false;
  no_audio_yet_ = true;
  eval_done_ = false;
  status_ = status_idle;
  reader_ = audio_.reader_by_kind(1, "audio");
  if (valid_switch_) filter_.reset();
  if (!data_) acquire_data_mgr();
  if (!data_) {
    log_error("pexainst_base::init cannot get interface of mod ed_mngr");
    return rc_of(scom::ec::data_mngr_unreachable);
  }
  data_->clear_eval();
  orvo_cfg_mngr* store = cfg_store();
  if (!store) {
    log_error("pexainst_base::init orvo_cfg_mngr is't initialize!");
    return rc_of(scom::ec::inst_init_failed);
  }
  cfgunit* unit = nullptr;
  store->get_flow(&unit, &params_, &flow_);
  if (unit) unit_->clear(unit);
  return 0;
}

std::int32_t pexainst_base::fini() {
  lock_t g(inst_lock_);
  lock_t c(compute_lock_);
  if (data_) {
    data_->reset();
    eva_data_mgr_i* held = data_;
    release_eva_data_mgr(&held);
    data_ = nullptr;  // a module that left took its object with it
  }
  release_procedures();
  if (valid_switch_) filter_.reset();
  if (reader_) audio_.close_reader(&reader_);
  reader_ = nullptr;
  audio_.clear();
  params_ = param_set();
  flow_ = pcd_set();
  {
    std::lock_guard<std::mutex> r(results_lock_);
    item_results_.clear();
  }
  heap_.clear();
  return 0;
}

std::int32_t pexainst_base::release_procedures() {
  if (pcd_mngr_)
    for (auto& [key, p] : procedures_) pcd_mngr_->destroy_obj(&p);
  procedures_.clear();
  procedure_ = nullptr;
  return 0;
}

std::int32_t pexainst_base::reset() {
  lock_t g(inst_lock_);
  const std::int32_t s = status_.load();
  if (s == status_evaluating || s == status_paper_given) {
    status_ = status_cancelling;
    inst_scheduler::instance().remove(this);
    status_ = status_idle;
  }
  std::int32_t rc = fini();
  if (rc == 0) rc = init();
  if (rc == 0) status_ = status_idle;
  return rc;
}

void pexainst_base::set_status(std::int32_t status) {
  lock_t g(inst_lock_);
  status_ = status;
}

std::int32_t pexainst_base::check_status(std::int32_t expected) {
  lock_t g(inst_lock_);
  const std::int32_t s = status_.load();
  if (s == expected) return 0;
  switch (s) {
    case status_evaluating: return rc_of(scom::ec::inst_busy);
    case status_part_evaluated: return rc_of(scom::ec::inst_partly_evaluated);
    case status_final_evaluated: return rc_of(scom::ec::inst_evaluated);
    case status_cancelling: return rc_of(scom::ec::cancelling);
    case status_cancelled: return rc_of(scom::ec::cancelled);
    case status_invalid: return rc_of(scom::ec::inst_status_invalid);
    default: break;
  }
  switch (expected) {
    case status_idle: return rc_of(scom::ec::not_initialised);
    case status_evaluating:
    case status_part_evaluated:
    case status_final_evaluated: return rc_of(scom::ec::inst_not_evaluated);
    case status_cancelling: return rc_of(scom::ec::cancelling);
    case status_cancelled: return rc_of(scom::ec::cancelled);
    case status_paper_given: return rc_of(scom::ec::inst_no_paper);
    default: return 0;
  }
}

std::int32_t pexainst_base::current_item_result() {
  if (!data_) return 0;
  const std::int32_t index = data_->current_index();
  std::lock_guard<std::mutex> r(results_lock_);
  auto it = item_results_.find(index);
  return it == item_results_.end() ? 0 : it->second;
}

std::int32_t pexainst_base::check_exception() {
  std::int32_t code = exception_.load();
  if (code == 0) code = current_item_result();
  return code == k_speech_exception ? 0 : code;
}

// ---- parameters ---------------------------------------------------------------------------------

std::int32_t pexainst_base::get_param(const char* name, char* out) {
  if (!out) return rc_of(scom::ec::invalid_arg);
  out[0] = '\0';
  param_entry* entry = nullptr;
  const int rc = params_.find_param(name, &entry);
  if (rc != 0) return rc;
  if (!entry) return rc_of(scom::ec::param_type_missing);
  std::string value;
  if (entry->get_value(&value) != 0) return rc_of(scom::ec::param_not_set);
  const std::size_t n = std::min<std::size_t>(value.size(), k_max_param_text);
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return 0;
}

std::int32_t pexainst_base::copy_config_unit(const char* path) {
  auto* holder = static_cast<cfg_holder*>(*get_cfg_holder());
  if (!holder) return 0;  // no configuration to copy from
  cfgunit* source = path ? holder->find(path) : nullptr;
  if (!source) {
    log_error("pexainst_base::copy_config_unit cfg unit %s is't exist!", path ? path : "");
    return rc_of(scom::ec::invalid_config);
  }
  return unit_->clear(source);
}

std::int32_t pexainst_base::load_store_sets(const char* category, int index, const char* who) {
  orvo_cfg_mngr* store = cfg_store();
  if (!store) {
    log_error("%s orvo_cfg_mngr is't initialize!", who);
    return rc_of(scom::ec::inst_init_failed);
  }
  DOMElement* node = store->item_atom(category, index);
  int rc = get_store_param_set(store, &params_, node, "param");
  if (rc == 0) rc = params_.set_param("category", category);
  if (rc == 0) rc = get_store_pcd_set(store, &flow_, node, "module");
  if (rc != 0) log_error("%s --> \"%s\"", who, "get_data_ref failed!");
  return rc;
}

std::int32_t pexainst_base::set_param(const char* name, const char* value, int value_length) {
  lock_t g(inst_lock_);
  if (!name || (!value && value_length != 0) || value_length < 0 || value_length > k_max_param_text ||
      std::strlen(name) > static_cast<std::size_t>(k_max_param_text))
    return rc_of(scom::ec::invalid_arg);
  const std::int32_t s = status_.load();
  if (s == status_evaluating || is_cancel_status(s)) {
    log_error("pexainst_base::set_param instance status is %d, set_param rejected", s);
    return check_status(status_part_evaluated);
  }
  char key[k_max_param_text + 1] = {};
  char val[k_max_param_text + 1] = {};
  std::memcpy(key, name, std::strlen(name));
  if (value_length > 0) std::memcpy(val, value, static_cast<std::size_t>(value_length));
  val[k_max_param_text] = '\0';
  scom::trim_blank(key);
  scom::trim_blank(val);

  // The special names are recognised as the caller wrote them.
  if (std::strcmp(name, "item_index") == 0 && s == status_final_evaluated) {
    if (!data_) return rc_of(scom::ec::data_mngr_null);
    const int rc = data_->select_item(static_cast<int>(std::strtol(val, nullptr, 0)));
    if (rc != 0) log_error("pexainst_base::set_param --> \"%s\"", "set_cur_eval_item failed!");
    return rc;
  }
  char old_category[k_max_param_text + 1] = {};
  get_param("category", old_category);
  std::int32_t rc = params_.set_param_linked(key, val, unit_.get());
  if (rc != 0) {
    log_error("pexainst_base::set_param --> \"%s\"", "cfg_para_.set_param failed");
    return rc;
  }
  if (std::strcmp(name, "category") == 0) {
    char category[k_max_param_text + 1] = {};
    get_param("category", category);
    std::int32_t step = copy_config_unit(category);
    if (step == 0) step = create_eval_data(category);
    if (step == 0) step = load_store_sets(category, 0, "pexainst_base::set_param");
    if (step == 0) step = create_procedure();
    if (step == 0 && data_) step = data_->clear_item(data_->current_index());
    if (step != 0) return step;
  } else if (std::strcmp(name, "thread_lvl") == 0) {
    char level[k_max_param_text + 1] = {};
    get_param("thread_lvl", level);
    rc = inst_scheduler::instance().set_thread_level(level);
  }
  return rc;
}

// ---- evaluation data ----------------------------------------------------------------------------

heap_mgr* pexainst_base::tree_heap() {
  heap_mgr* heap = data_ ? node_heap(data_->get_root()) : nullptr;
  if (!heap && data_) heap = node_heap(data_->get_root());
  return heap ? heap : &heap_;
}

std::int32_t pexainst_base::mark_item(DOMElement* item, const std::string& version) {
  heap_mgr* heap = tree_heap();
  put_private_attr_text(heap, item, "type", "study");
  put_private_attr_text(heap, item, "lan", "en");
  const std::int32_t rc = put_private_attr_text(heap, item, "version", version.c_str());
  DOMElement* model = data_->find_by_path(k_node_user_model, item);
  if (!model) model = data_->create_by_path(k_node_user_model, item, 0, 0, 0);
  if (model && user_model_) set_user_model_data(heap, model, data_, user_model_);
  return rc;
}

std::int32_t pexainst_base::create_eval_data(const char* category) {
  if (data_) {
    data_->reset();
  } else {
    acquire_data_mgr();
    if (!data_) {
      log_error("pexainst_base::create_eval_data cannot get interface of mod ed_mngr");
      return rc_of(scom::ec::data_mngr_unreachable);
    }
  }
  data_->create_from_category(cfg_store(), category, &heap_);
  const int count = data_->item_count();
  if (count <= 0 || !data_->item_at(0)) return 0;
  const std::string version = interface_version();
  std::int32_t rc = 0;
  for (int i = 0; i < count; ++i) {
    DOMElement* item = data_->item_at(i);
    if (!item) break;
    const int flag = set_ref_attr(item, k_flow_flag, true, k_attr_kind_output, tree_heap());
    if (flag != 0) {
      log_error("pexainst_base::create_eval_data() set_ref_attr %s  return %x", k_flow_flag, flag);
      return flag;
    }
    {
      std::lock_guard<std::mutex> r(results_lock_);
      item_results_[i] = 0;
    }
    rc = mark_item(item, version);
  }
  return rc;
}

std::int32_t pexainst_base::ensure_root(const char* who) {
  if (data_->get_root()) return 0;
  orvo_cfg_mngr* store = cfg_store();
  char first[1024] = {};
  if (store && store->category_count() > 0) store->category_name(0, first);
  const int rc = data_->create_from_category(store, first, &heap_);
  if (rc != 0) log_error("pexainst_base::%s eval_data_->create_root_by_ec failed", who);
  return rc != 0 ? rc : (data_->get_root() ? 0 : rc_of(scom::ec::data_mngr_null));
}

// ---- procedures ---------------------------------------------------------------------------------

int pexainst_base::callback_trampoline(int a, int b, int c, void* instance) {
  auto* self = static_cast<pexainst_base*>(instance);
  if (!self || !self->call_back_) return 0;
  return self->call_back_(self->handle_, a, b, reinterpret_cast<void*>(static_cast<std::intptr_t>(c)),
                          self->user_data_);
}

std::int32_t pexainst_base::create_procedure() {
  if (!pcd_mngr_) acquire_pcd_mngr(&pcd_mngr_);
  if (!pcd_mngr_) {
    log_error("%s -->%s", "pexainst_base::create_procedure", "cannot get interface of mod pcd_mngr");
    return rc_of(scom::ec::pcd_mngr_unreachable);
  }
  if (flow_.modules.empty()) {
    log_error("pexainst_base::create_procedure the mod_size of category config file is 0.");
    return rc_of(scom::ec::invalid_config);
  }
  pcd::procedure_i* p = nullptr;
  auto it = procedures_.find(flow_.key);
  const int items = data_ ? data_->item_count() : 1;
  if (it != procedures_.end() && items == 1) {
    p = it->second;
    p->reset();
    p->set_config(unit_.get());
    p->load_modules(&flow_);
  } else if (it != procedures_.end()) {
    log_error("pexainst_base::create_procedure failed, the pcd %s is over.", flow_.key.c_str());
    return rc_of(scom::ec::inst_busy);
  } else {
    const int rc = pcd_mngr_->create_obj(&flow_, &p, unit_.get(), 0);
    if (p) procedures_[flow_.key] = p;  // held by the manager even when its modules failed
    if (rc != 0) {
      log_error("pcd_mngr_->create_obj --> \"%s\"", "create pcd failed, maybe some dll is losted");
      return rc;
    }
    if (!p) return rc_of(scom::ec::create_pcd_failed);
  }
  procedure_ = p;
  p->set_data(data_);
  p->set_callback(&pexainst_base::callback_trampoline);
  p->set_callback_context(this);
  eval_done_ = false;
  return 0;
}

// ---- input --------------------------------------------------------------------------------------

std::int32_t pexainst_base::input_begin(const char* paper, int length) {
  lock_t g(inst_lock_);
  const std::int32_t s = status_.load();
  if (s != status_idle && s != status_paper_given) return check_status(status_idle);
  if (!paper || length <= 0) return rc_of(scom::ec::data_size);
  if (!data_) return rc_of(scom::ec::data_mngr_null);
  std::int32_t rc = ensure_root("input_begin");
  if (rc != 0) return rc;
  DOMElement* item = data_->current_item();
  if (!item) return rc_of(scom::ec::no_more_data);
  DOMElement* node = data_->find_by_path(k_node_paper, item);
  if (node) {
    // A paper node left without text by an earlier refused paper has nothing to remove.
    rc = data_->remove_text(node);
    if (rc != 0 && rc != rc_of(scom::ec::data_not_found)) {
      log_error(" pexainst_base::input_begin eval_data_->remove_content failed");
      return rc;
    }
  } else {
    node = data_->create_by_path(k_node_paper, item, 1, 0, 0);
    if (!node) return rc_of(scom::ec::data_mngr_null);
  }
  return give_paper("pexainst_base", node, paper, length, nullptr);
}

std::int32_t pexainst_base::give_paper(const char* who, DOMElement* node, const char* paper, int length,
                                       bool* accepted) {
  char* text = nullptr;
  const std::size_t room = static_cast<std::size_t>(length) + 1;  // the deciphered text and its terminator
  if (alloc_heap_bytes(room, room, 1024, &heap_, &text) != 0 || !text) {
    log_error("%s::input_begin::alloc_multiple_data-->paper_buf is NULL!", who);
    return rc_of(scom::ec::alloc_failed);
  }
  std::string key;
  int size = static_cast<int>(room);
  std::int32_t rc = decrypt_integrality::decryption(&key, reinterpret_cast<const unsigned char*>(paper), length,
                                                    reinterpret_cast<unsigned char*>(text), &size,
                                                    decrypt_integrality::k_key_paper,
                                                    decrypt_integrality::k_trailer_length);
  key.assign(key.size(), '\0');  // the prepared key does not outlive the call
  if (rc != 0) {
    log_error("%s::input_begin decrypt paper failed! ret = 0x%x", who, static_cast<unsigned>(rc));
    return rc;
  }
  if (accepted) *accepted = true;
  input_finished_ = false;
  heap_mgr* heap = tree_heap();
  rc = set_test_paper(heap, node, data_, text);
  if (rc != 0) {
    log_error("%s::input_begin set_test_paper failed!", who);
    return rc;
  }
  rc = set_ref_attr(node, "content_size", static_cast<std::int32_t>(size), k_attr_kind_output, heap);
  if (rc != 0) {
    log_error("%s::input_begin set_test_paper len failed!", who);
    return rc;
  }
  if (!procedure_) {
    rc = create_procedure();
    if (rc != 0) {
      log_error("%s::input_begin create_procedure failed, maybe some dll is lost!", who);
      return rc;
    }
  }
  if (procedure_->module_count() == 0) {
    set_exception(rc_of(scom::ec::start_procedure_failed));
    log_error("%s::input_begin create_procedure failed before, maybe some dll is lost!", who);
    return rc_of(scom::ec::start_procedure_failed);
  }
  rc = procedure_->process(0, 0);
  if (rc != 0) return rc;
  status_ = status_paper_given;
  input_event_.reset();
  finish_event_.reset();
  done_event_.reset();
  return inst_scheduler::instance().enqueue(this);
}

std::int32_t pexainst_base::set_file_name(const char* name) {
  lock_t g(inst_lock_);
  const std::int32_t s = status_.load();
  if (s != status_idle && s != status_paper_given) return check_status(status_idle);
  if (!data_) return rc_of(scom::ec::data_mngr_null);
  if (!name) return rc_of(scom::ec::invalid_arg);
  std::int32_t rc = ensure_root("set_file_name");
  if (rc != 0) return rc;
  rc = put_private_attr_text(tree_heap(), data_->get_root(), "wav_name", name);
  if (rc != 0) return rc;
  std::string back;
  return get_private_attr_text("wav_name", data_->get_root(), &back);
}

std::int32_t pexainst_base::append_audio(const char* data, int length) {
  for (const char* name : {k_node_ori_wav, k_node_worked_wav}) {
    DOMElement* item = data_->current_item();
    DOMElement* node = item ? data_->find_by_path(name, item) : nullptr;
    if (!node && item) {
      node = data_->create_by_path(name, item, 0, 0, 0);
      const int rc = set_audio_data(tree_heap(), node, data_, &audio_);
      if (rc != 0) {
        log_error("pexainst_base::input_append %s", name == k_node_ori_wav ? "eval_data_->set_audio_data"
                                                                           : "eval_data_->set_worked_audio_data");
        return rc;
      }
    }
  }
  if (no_audio_yet_) {
    std::unique_ptr<se::audio_i> head(se::make_wav_header(length, data));
    if (!head) return rc_of(scom::ec::ex_recording_format);
    if (head->sample_rate() != 16000) {
      std::int32_t rate = 0;
      if (length >= 28) std::memcpy(&rate, data + 24, 4);
      log_error("pexainst_base::input_append Sample rate [%d] of wave data is not supported.", rate);
      return rc_of(scom::ec::ex_recording_format);
    }
    if (head->bits_per_sample() != 16) {
      std::int16_t bits = 0;
      if (length >= 36) std::memcpy(&bits, data + 34, 2);
      log_error("pexainst_base::input_append Bit rate [%d] of wave data is not supported.", bits);
      return rc_of(scom::ec::ex_recording_format);
    }
    if (head->channels() != 1) {
      log_error("pexainst_base::input_append Only mono channel audio is supported.");
      return rc_of(scom::ec::ex_recording_format);
    }
    const int skip = stripped_header(data, length);
    data += skip;
    length -= skip;
  }
  const std::uint64_t held = static_cast<std::uint64_t>(audio_.data_size()) + static_cast<std::uint64_t>(length);
  if (held > k_max_audio_bytes) {
    log_error("pexainst_base::input_append Audio length is invalid: audio size(%llu) > max(%u)",
              static_cast<unsigned long long>(held), k_max_audio_bytes);
    return rc_of(scom::ec::data_size);
  }
  const int rc = valid_switch_ ? filter_.append(data, static_cast<std::uint32_t>(length), &audio_)
                               : audio_.write(data, static_cast<std::uint32_t>(length));
  if (rc != 0) {
    log_error("pexainst_base::input_append append_valid_data return 0x%x", rc);
    return rc;
  }
  return 0;
}

std::int32_t pexainst_base::input_append(const void* data, int length) {
  if (!data || length == 0) return 0;
  lock_t g(inst_lock_);
  if (length < 0) return rc_of(scom::ec::data_size);
  const std::int32_t s = status_.load();
  if (s != status_paper_given && s != status_evaluating) return check_status(status_paper_given);
  if (!data_) return rc_of(scom::ec::data_mngr_null);
  std::int32_t rc = ensure_root("input_append");
  if (rc != 0) return rc;
  char type[k_max_param_text + 1] = {};
  rc = get_param("input_type", type);
  if (rc != 0) {
    log_error("pexainst_base::input_append get_param input_type return 0x%x", rc);
    return rc;
  }
  if (std::strcmp(type, "audio") != 0) {
    // The binary input form needs the engine's data container, which only the evaluation
    // instance carries.
    log_error("pexainst_base::input_append param_val is invaild, not param_val is strcmp ok");
    return rc_of(scom::ec::not_supported);
  }
  last_chunk_ms_ = length / 32;
  rc = append_audio(static_cast<const char*>(data), length);
  if (rc != 0) return rc;
  input_finished_ = false;
  no_audio_yet_ = false;
  if (status_.load() != status_evaluating) status_ = status_evaluating;
  input_event_.post();
  return 0;
}

std::int32_t pexainst_base::input_finish() {
  lock_t g(inst_lock_);
  if (audio_.data_size() == 0 && filter_.has_data()) {
    // Nothing passed the filter yet: what it holds is the recording.
    filter_.flush(&audio_);
    inst_scheduler::instance().enqueue(this);
    status_ = status_evaluating;
  }
  const std::int32_t s = status_.load();
  if (s != status_evaluating) {
    log_error("pexainst_base::input_finish instance status is %d, not status_evaluating, input_finish rejected", s);
    return check_status(status_evaluating);
  }
  if (input_finished_) {
    log_error("pexainst_base::input_finish have carry out!");
    return rc_of(scom::ec::inst_evaluated);
  }
  input_finished_ = true;
  no_audio_yet_ = false;
  finish_event_.post();
  input_event_.post();
  return 0;
}

// ---- computing (worker thread) ------------------------------------------------------------------

std::int32_t pexainst_base::compute_lock(bool take) {
  if (take)
    compute_lock_.lock();
  else
    compute_lock_.unlock();
  return 0;
}

bool pexainst_base::try_compute_lock() { return compute_lock_.try_lock(); }

void pexainst_base::set_item_result(std::int32_t index, std::int32_t code) {
  std::lock_guard<std::mutex> r(results_lock_);
  item_results_[index] = code;
}

std::int32_t pexainst_base::compute_proc(bool final) {
  log_info("pexainst_base::compute_proc ... ...(Inst:0x%llx)",
           static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
  if (const std::int32_t e = exception_.load()) return e;
  if (!procedure_) return rc_of(scom::ec::param_not_set);
  if (procedure_->is_finished()) return final ? finish_evaluation() : 0;
  if (!data_) return rc_of(scom::ec::fail);
  const std::int32_t index = data_->current_index();
  if (eval_done_) return 0;
  const std::int32_t chunk_ms = last_chunk_ms_.load();
  const std::uint32_t steps = static_cast<std::uint32_t>(chunk_ms / 10);
  std::int32_t code = 0;
  while (reader_ && reader_->frames_available() > 0) {
    if (is_cancel_status(status_.load())) return 0;
    const int rc = procedure_->process(chunk_ms, 0);
    if (rc != 0) {
      set_item_result(index, rc);
      code = rc;
      break;
    }
    std::uint32_t taken = 0;
    do {
      if (reader_->advance() != 0) break;
      ++taken;
    } while (taken < steps && reader_->frames_available() > 0);
    if (taken == 0) break;
  }
  if (input_finished_ && final) {
    if (is_cancel_status(status_.load())) return 0;
    if (current_item_result() == 0) {
      const int rc = procedure_->process(0, 1);
      if (rc != 0) set_item_result(index, rc);
    }
    return finish_evaluation();
  }
  return code;
}

std::int32_t pexainst_base::finish_evaluation() {
  eval_done_ = true;
  if (is_cancel_status(status_.load())) return 0;
  const bool last = data_ && data_->current_index() == data_->item_count() - 1;
  status_ = last ? status_final_evaluated : status_part_evaluated;
  if (call_back_) {
    log_debug("pexainst_base::compute_proc call_back_(%d,%d)", 2, 2);
    return call_back_(handle_, 2, 2, nullptr, user_data_);
  }
  if (procedure_ && procedure_->is_finished()) return 0;
  log_error("pexainst_base::compute_proc procedure have not finished!");
  return rc_of(scom::ec::fail);
}

std::int32_t pexainst_base::final_process() {
  lock_t g(inst_lock_);
  if (status_.load() != status_part_evaluated) return check_status(status_part_evaluated);
  if (!data_) return rc_of(scom::ec::data_mngr_null);
  data_->select_item(0);
  const int count = data_->item_count();
  if (count < 2) {
    log_error("pexainst_base::final_process: \xB5\xB1\xC7\xB0\xC6\xC0\xB2\xE2\xB7\xBD\xCA\xBD\xB2\xBB\xD6\xA7\xB3\xD6\xA3\xA1");
    return rc_of(scom::ec::not_supported);
  }
  char category[k_max_param_text + 1] = {};
  get_param("category", category);
  orvo_cfg_mngr* store = cfg_store();
  const int configured = store ? store->item_index_count(category) : 0;
  std::int32_t rc = 0;
  // The final pass of one item runs on the item's procedure: the one the instance holds for the
  // item's flow, else a new one.
  auto final_item = [&](int index) -> std::int32_t {
    std::int32_t r = data_->select_item(index);
    if (r == 0) r = load_store_sets(category, index, "pexainst_base::final_process");
    if (r != 0) return r;
    auto held = procedures_.find(flow_.key);
    if (held != procedures_.end()) {
      procedure_ = held->second;
    } else {
      r = create_procedure();
      if (r != 0) return r;
    }
    return procedure_ ? procedure_->process(0, 1) : 0;
  };
  for (int i = configured + 1; i < count && rc == 0; ++i) {
    rc = final_item(i);
    if (rc != 0) log_error("pexainst_base::final_process() return 0x%x at item_index %d", rc, i);
  }
  if (rc == 0) {
    rc = final_item(0);
    if (rc != 0) log_error("pexainst_base::final_process() return 0x%x at item_index %d", rc, 0);
  }
  status_ = status_final_evaluated;
  return rc;
}

// ---- serialisation ------------------------------------------------------------------------------

std::int32_t pexainst_base::serial_check() {
  if (!data_) return rc_of(scom::ec::data_mngr_unreachable);
  if (data_->item_count() >= 2) return rc_of(scom::ec::not_supported);
  if (status_.load() != status_final_evaluated) return check_status(status_final_evaluated);
  return 0;
}

std::int32_t pexainst_base::get_serialize_size(int* size) {
  lock_t g(inst_lock_);
  std::int32_t rc = serial_check();
  if (rc != 0) return rc;
  std::int32_t payload = 0;
  rc = data_->get_tree_serial_size(&payload);
  if (rc != 0) return rc;
  if (size) *size = payload + static_cast<int>(sizeof(inst_blob_head));
  return 0;
}

std::int32_t pexainst_base::serialize(char* buffer, int size) {
  lock_t g(inst_lock_);
  int needed = 0;
  std::int32_t rc = get_serialize_size(&needed);
  if (rc != 0) return rc;
  if (!buffer || size < needed) return rc_of(scom::ec::buffer_too_small);
  std::int32_t payload = size - static_cast<std::int32_t>(sizeof(inst_blob_head));
  char* body = buffer + sizeof(inst_blob_head);
  rc = data_->serialize(body, &payload);
  if (rc != 0) return rc;
  crc_32 crc;
  store_le32(buffer, crc.calc(body, static_cast<std::size_t>(payload)));
  store_le32(buffer + 4, k_inst_blob_version);
  store_le32(buffer + 8, k_inst_blob_code);
  store_le32(buffer + 12, static_cast<std::uint32_t>(payload));
  return 0;
}

std::int32_t pexainst_base::unserialize(const char* buffer, int size) {
  lock_t g(inst_lock_);
  if (!data_) return rc_of(scom::ec::data_mngr_unreachable);
  if (!buffer || size < static_cast<int>(sizeof(inst_blob_head))) return rc_of(scom::ec::data_size);
  if (load_le32(buffer + 8) != k_inst_blob_code || load_le32(buffer + 4) != k_inst_blob_version)
    return rc_of(scom::ec::version_check_failed);
  const std::uint32_t payload = load_le32(buffer + 12);
  if (payload != static_cast<std::uint32_t>(size) - sizeof(inst_blob_head)) return rc_of(scom::ec::data_size);
  const char* body = buffer + sizeof(inst_blob_head);
  crc_32 crc;
  if (crc.calc(body, payload) != load_le32(buffer)) {
    log_error("pexainst_base::unserialize The DATA has been modified.");
    return rc_of(scom::ec::not_supported);
  }
  data_->reset();
  std::int32_t rc = data_->unserialize(body, static_cast<std::int32_t>(payload));
  if (rc != 0) return rc;
  // The tree's first item is named after its category.
  char category[1024] = {};
  DOMElement* first = data_->item_at(0);
  orvo_cfg_mngr* store = cfg_store();
  if (!first || data_->get_node_name(first, category, sizeof(category)) != 0 || !store || !store->find_node(category)) {
    log_error("pexainst_base::unserialize --> category %s is't supported!", category);
    set_exception(rc_of(scom::ec::unsupported_item_type));
    return rc_of(scom::ec::unsupported_item_type);
  }
  rc = copy_config_unit(category);
  if (rc == 0) rc = load_store_sets(category, 0, "pexainst_base::unserialize");
  if (rc == 0) status_ = status_final_evaluated;
  return rc;
}

// ---- results ------------------------------------------------------------------------------------

std::int32_t pexainst_base::get_result_xml_size(int* size) {
  lock_t g(inst_lock_);
  if (!data_) return rc_of(scom::ec::data_mngr_unreachable);
  if (status_.load() != status_final_evaluated) return check_status(status_final_evaluated);
  if (size) *size = data_->get_xml_size(0, nullptr);
  return 0;
}

std::int32_t pexainst_base::get_result_xml(char* buffer, int length) {
  lock_t g(inst_lock_);
  if (!data_) return rc_of(scom::ec::data_mngr_unreachable);
  if (status_.load() != status_final_evaluated) return check_status(status_final_evaluated);
  if (!buffer) return 0;
  return data_->get_xml(buffer, length, 0, nullptr);
}

std::int32_t pexainst_base::get_result_bin(char*, int, int) { return rc_of(scom::ec::ok); }
std::int32_t pexainst_base::get_result_bin_size(int*) { return rc_of(scom::ec::ok); }
std::int32_t pexainst_base::bind_usermodel(int, int) { return rc_of(scom::ec::ok); }
std::int32_t pexainst_base::save_usermodel(const char*, const char*) { return 0; }
std::int32_t pexainst_base::parse_paper(const char*, int, char*, int*, char*, int*, void*) {
  return rc_of(scom::ec::ok);
}

std::int32_t pexainst_base::get_result(int item, int sentence, int word, int syllable, int phone,
                                       tagPXEScoreResult* score, char* text, int text_capacity, int* pron_error,
                                       int* exception, std::uint32_t* time_begin, std::uint32_t* time_end) {
  instance_host<pexainst_base> host(*this);
  unit_results results(host, data_, cfg_store());
  return results.get_result(item, sentence, word, syllable, phone, score, text, text_capacity, pron_error, exception,
                            time_begin, time_end);
}

std::int32_t pexainst_base::result_node_name(const char* flow, std::string* out) {
  instance_host<pexainst_base> host(*this);
  unit_results results(host, data_, cfg_store());
  return results.result_node_name(flow, out);
}

std::int32_t pexainst_base::result_ex_pitch(const sub_level& level, std::string* out) {
  instance_host<pexainst_base> host(*this);
  unit_results results(host, data_, cfg_store());
  DOMElement* item = nullptr;
  std::int32_t rc = results.get_item_node(level.item, &item);
  if (rc != 0) return rc;
  DOMElement* recognised = data_->find_by_path("rec_paper", item);
  if (!recognised) return rc_of(scom::ec::no_more_data);
  paper_info_mgr_i* info = data_->get_paper_info(recognised);
  if (!info) return rc_of(scom::ec::param_type_missing);
  DOMElement* unit = nullptr;
  rc = unit_results::get_sub_level_inst(info, &unit, level);
  if (rc != 0) {
    log_error("pexainst_base::get_result_ex_pitch | cannot get level_inst from subLevel, subLevel is invalid.");
    return rc;
  }
  std::int32_t begin = 0, end = 0;
  get_ref_attr(data_, unit, "tone_beg_pos", &begin, nullptr);
  get_ref_attr(data_, unit, "tone_end_pos", &end, nullptr);
  DOMElement* pitch = data_->find_by_path("NODE_NORM_PITCH", item);
  if (!pitch) {
    log_error("pexainst_base::get_result_ex_pitch | cannot get ED_NORM_PITCH_NODE from current item.");
    return rc_of(scom::ec::no_more_data);
  }
  void* content = nullptr;
  get_content_ptr(data_, pitch, &content);
  if (!content) {
    log_error("pexainst_base::get_result_ex_pitch | cannot get pitch buffer ptr from pitch node.");
    return rc_of(scom::ec::no_more_data);
  }
  auto* buffer = static_cast<data_buffer<float>*>(content);
  float bias = 0;
  get_ref_attr("user_pitch_bias", item, data_, &bias);
  ring_reader<float>* reader = buffer->reader_by_kind(3, "for_res_ex");
  if (!reader) return rc_of(scom::ec::no_more_data);
  char number[64];
  for (std::int32_t i = begin; i < end; ++i) {
    auto* at = fetch_at(reader, i);
    const float* frame = at ? at->frame() : nullptr;
    if (!frame) continue;
    std::snprintf(number, sizeof number, "%f ", static_cast<double>(frame[0] + bias));
    out->append(number);
  }
  buffer->close_reader(&reader);
  return 0;
}

std::int32_t pexainst_base::result_ex_text(const sub_level& level, std::string* out) {
  instance_host<pexainst_base> host(*this);
  unit_results results(host, data_, cfg_store());
  DOMElement* item = nullptr;
  std::int32_t rc = results.get_item_node(level.item, &item);
  if (rc != 0) return rc;
  DOMElement* paper = data_->find_by_path(k_node_paper, item);
  if (!paper) return rc_of(scom::ec::no_more_data);
  paper_info_mgr_i* info = data_->get_paper_info(paper);
  if (!info) return rc_of(scom::ec::param_type_missing);
  DOMElement* unit = nullptr;
  rc = unit_results::get_sub_level_inst(info, &unit, level);
  if (rc != 0) {
    log_error("pexainst_base::get_result_ex_text | cannot get level_inst from subLevel, subLevel is invalid.");
    return rc;
  }
  auto append_syllable = [out](DOMElement* syll, bool trailing_blank) {
    std::string content, symbol;
    get_private_attr_text("content", syll, &content);
    get_private_attr_text("symbol", syll, &symbol);
    out->append(content).append(" ").append(symbol);
    if (trailing_blank) out->append(" ");
  };
  if (std::u16string(unit->getTagName()) == u"syll") {
    append_syllable(unit, false);
    return 0;
  }
  for (XERCES_CPP_NAMESPACE::DOMNode* c = unit->getFirstChild(); c; c = c->getNextSibling())
    if (c->getNodeType() == XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE &&
        std::u16string(static_cast<DOMElement*>(c)->getTagName()) == u"syll")
      append_syllable(static_cast<DOMElement*>(c), true);
  return 0;
}

std::int32_t pexainst_base::get_result_ex(const sub_level* level, const char* type, char* buffer, int length, int) {
  if (!data_) return rc_of(scom::ec::data_mngr_unreachable);
  const std::int32_t s = status_.load();
  if (s != status_final_evaluated) {
    log_error("pexainst_base::get_result_ex instance status is %d, not status_final_evaluated, get_result_ex rejected",
              s);
    return check_status(status_final_evaluated);
  }
  const bool pitch = type && std::strcmp(type, "pitch") == 0;
  if (!level || !type || (!pitch && std::strcmp(type, "text") != 0)) {
    log_error("pexainst_base::get_result_ex invalid result_ex type %s", type ? type : "");
    return rc_of(scom::ec::invalid_arg);
  }
  if (buffer && length > 0) std::memset(buffer, 0, static_cast<std::size_t>(length));
  std::string text;
  const std::int32_t rc = pitch ? result_ex_pitch(*level, &text) : result_ex_text(*level, &text);
  if (rc != 0) {
    log_error("pexainst_base::getresult_ex | get_result_ex_i error, ret = 0x%x", rc);
    return rc;
  }
  if (buffer && length > 0) std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(length)));
  return 0;
}

std::int32_t pexainst_base::cancel() {
  lock_t g(inst_lock_);
  const std::int32_t s = status_.load();
  log_info("pexainst_base::cancel instance status is %d", s);
  if (is_cancel_status(s)) return 0;
  if (s != status_paper_given && s != status_evaluating) return check_status(status_evaluating);
  status_ = status_cancelling;
  if (call_back_) {
    log_debug("pexainst_base::cancel call_back_(%d,%d)", 2, 4);
    call_back_(handle_, 2, 4, nullptr, user_data_);
  }
  inst_scheduler::instance().remove(this);
  status_ = status_cancelled;
  if (call_back_) {
    log_debug("pexainst_base::cancel call_back_(%d,%d)", 2, 5);
    call_back_(handle_, 2, 5, nullptr, user_data_);
  }
  return 0;
}

}  // namespace pexa

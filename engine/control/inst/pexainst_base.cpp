/*
 * Carries an evaluation instance from setup to teardown and rebuilds its working set when its
 * category changes. init clears the run state and takes the configuration unit, parameters and
 * module list from the parameter store. set_param with "category" replaces these, builds the data
 * tree and opens a procedure on it. fini gives everything back, and reset is fini followed by
 * init. Procedures are handed the data manager and the configuration unit as plain pointers, so
 * they are destroyed before either goes. init, fini, reset and set_param hold the recursive
 * instance lock; the compute lock comes after it, and item results have a lock of their own.
 */
#include "engine/control/inst/pexainst_base.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/inst/pexainst_base_impl.h"
#include "engine/control/named/named_data.h"
#include "engine/control/named/named_sets.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/srconf.h"
#include "engine/framework/text.h"
#include "engine/framework/version.h"
#include "platform/win/module.h"

namespace pexa {

using namespace inst_impl;

// ---- construction -------------------------------------------------------------------------------

pexainst_base::pexainst_base() : unit_(std::make_unique<cfgunit_ini>("", nullptr)) {
  for (sp::sem_event* e : {&input_event_, &finish_event_, &done_event_}) {
    e->name = "default_name";
    e->reset();
  }
  // A failure here is only logged, since a constructor has no code to return; create_procedure
  // asks for the manager again before it gives up.
  if (acquire_pcd_mngr(&pcd_mngr_) != 0 || !pcd_mngr_)
    log_error("%s -->%s", "pexainst_base::pexainst_base", "cannot get interface of mod pcd_mngr");
}

pexainst_base::~pexainst_base() {
  {
    // fini takes this lock again on the same thread, which works only because the lock is
    // recursive.
    lock_t g(inst_lock_);
    pexainst_base::fini();
    // The manager goes after fini, because fini destroys the procedures through it. The
    // configuration unit goes last, since procedures were given a pointer to it.
    if (pcd_mngr_) {
      release_pcd_mngr(&pcd_mngr_);
      pcd_mngr_ = nullptr;
    }
    unit_.reset();
  }
  // Closed after the lock scope has ended, and only those records that hold a valid semaphore.
  for (sp::sem_event* e : {&done_event_, &finish_event_, &input_event_})
    if (e->valid) e->close();
}

void pexainst_base::acquire_data_mgr() {
  eva_data_mgr_i* object = nullptr;
  acquire_eva_data_mgr(&object);
  // Assigned even when nothing was acquired, so callers test data_ afterwards rather than a return
  // code.
  data_ = object;
}

// ---- life cycle ---------------------------------------------------------------------------------

std::int32_t pexainst_base::init() {
  lock_t g(inst_lock_);
  // The client's callback and user data are dropped too, so after init or reset a client has to
  // set them again; handle_ is left as it was.
  call_back_ = nullptr;
  user_data_ = nullptr;
  api_flag_ = 0;
  exception_ = 0;
  silence_run_ = 0;
  input_finished_ = false;
  no_audio_yet_ = true;
  eval_done_ = false;
  status_ = status_idle;
  // fini closes this reader and nulls the pointer, so each init has to fetch it anew from the
  // audio buffer.
  reader_ = audio_.reader_by_kind(1, "audio");
  if (valid_switch_) filter_.reset();
  // A data manager that is already set is kept and only cleared below; one is acquired just when
  // none is there.
  if (!data_) acquire_data_mgr();
  if (!data_) {
    log_error("pexainst_base::init cannot get interface of mod ed_mngr");
    return rc_of(scom::ec::data_mngr_unreachable);
  }
  data_->clear_eval();
  return take_store_flow("pexainst_base::init");
}

std::int32_t pexainst_base::take_store_flow(const char* who) {
  orvo_cfg_mngr* store = cfg_store();
  if (!store) {
    log_error("%s orvo_cfg_mngr is't initialize!", who);
    return rc_of(scom::ec::inst_init_failed);
  }
  cfgunit* unit = nullptr;
  // The parameters and the module list are filled in place, while the configuration unit comes
  // back as a pointer into the store. clear with an argument then makes the instance's own unit a
  // copy of it, so later linked parameter writes go to the copy.
  store->get_flow(&unit, &params_, &flow_);
  if (unit) unit_->clear(unit);
  return 0;
}

std::int32_t pexainst_base::fini() {
  lock_t g(inst_lock_);
  // Waits for a running compute pass to end, so nothing below is pulled away from under the
  // worker. Taking it before the instance lock would break the lock order.
  lock_t c(compute_lock_);
  // The modules are given back before the evaluation data they were handed: a module's fini
  // may still let go of what it hung on the tree.
  release_procedures();
  if (data_) {
    data_->reset();
    eva_data_mgr_i* held = data_;
    release_eva_data_mgr(&held);
    data_ = nullptr;  // a module that left took its object with it
  }
  if (valid_switch_) filter_.reset();
  if (reader_) audio_.close_reader(&reader_);
  reader_ = nullptr;
  audio_.clear();
  params_ = param_set();
  flow_ = pcd_set();
  {
    // Item results are written by the worker under this lock alone, so the two locks above do not
    // cover them.
    vek::MutexLock r(results_lock_);
    item_results_.clear();
  }
  // The pools are emptied last: the tree was created with them, and its attributes may live in
  // them until the data manager has been reset.
  heap_.clear();
  return 0;
}

std::int32_t pexainst_base::release_procedures() {
  if (pcd_mngr_)
    for (auto& [key, p] : procedures_) pcd_mngr_->destroy_obj(&p);
  procedures_.clear();
  // procedure_ points at one of the objects held in the map, so it must not outlive the map's
  // entries.
  procedure_ = nullptr;
  return 0;
}

std::int32_t pexainst_base::reset() {
  lock_t g(inst_lock_);
  const std::int32_t s = status_.load();
  if (s == status_evaluating || s == status_paper_given) {
    // The cancelling status is set before the instance leaves the queue, because a pass that ends
    // meanwhile leaves the status alone while it is cancelling and so cannot overwrite it with an
    // evaluated one.
    status_ = status_cancelling;
    inst_scheduler::instance().remove(this);
    status_ = status_idle;
  }
  std::int32_t rc = fini();
  // init runs only after a clean fini, and the first failing code is the one returned.
  if (rc == 0) rc = init();
  if (rc == 0) status_ = status_idle;
  return rc;
}

void pexainst_base::set_status(std::int32_t status) {
  // Readers load the atomic status without a lock; the write takes it so as not to fall between
  // another operation's test of the status and its change.
  lock_t g(inst_lock_);
  status_ = status;
}

std::string pexainst_base::interface_version() {
  auto* conf = static_cast<cfg::srconf_i*>(*get_srconf());
  // The configured object's folder is used when there is one, else that of the process-wide
  // instance; a null folder counts as an empty one.
  const char* bin = conf ? conf->bin_folder() : cfg::srconf::instance().bin_folder();
  const std::string path = scom::path_join(bin ? bin : "", "Pexapi.dll");
  return path.empty() ? std::string() : scom::product_version(win::DllNameToFile(path).c_str());
}

std::int32_t pexainst_base::check_status(std::int32_t expected) {
  lock_t g(inst_lock_);
  return status_refusal(status_.load(), expected);
}

// The current status is asked first, and the expected one decides only when the current one
// explains nothing by itself, as with idle or paper given. Wanting idle during an evaluation gives
// inst_busy; wanting a part evaluation while idle gives inst_not_evaluated.
std::int32_t pexainst_base::status_refusal(std::int32_t s, std::int32_t expected) {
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
  vek::MutexLock r(results_lock_);
  // Looked up with find, not the index operator, so that asking about an unrecorded item does not
  // add an entry.
  auto it = item_results_.find(index);
  return it == item_results_.end() ? 0 : it->second;
}

// An instance-wide exception hides the item's result, which is looked at only when the exception
// is 0. k_speech_exception from either source is reported as 0.
std::int32_t pexainst_base::check_exception() {
  std::int32_t code = exception_.load();
  if (code == 0) code = current_item_result();
  return code == k_speech_exception ? 0 : code;
}

// ---- parameters ---------------------------------------------------------------------------------

std::int32_t pexainst_base::get_param(const char* name, char* out) {
  if (!out) return rc_of(scom::ec::invalid_arg);
  // Emptied before the lookup, so a caller that ignores the code still reads a terminated, empty
  // string.
  out[0] = '\0';
  param_entry* entry = nullptr;
  const int rc = params_.find_param(name, &entry);
  if (rc != 0) return rc;
  if (!entry) return rc_of(scom::ec::param_type_missing);
  std::string value;
  if (entry->get_value(&value) != 0) return rc_of(scom::ec::param_not_set);
  // Longer values are cut silently. With the limit of 128, a value of 200 characters gives 128 and
  // a terminator at out[128], so the caller's buffer needs 129 bytes.
  const std::size_t n = std::min<std::size_t>(value.size(), k_max_param_text);
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return 0;
}

std::int32_t pexainst_base::copy_config_unit(const char* path) {
  auto* holder = static_cast<cfg_holder*>(*get_cfg_holder());
  // Without a holder the unit keeps its present content and the call succeeds; a null or unknown
  // path, by contrast, is a failure.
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
  // Each step runs only when the one before succeeded. The category is written after the node's
  // parameters, so the requested name is the one that stands. The module list read next is what
  // create_procedure works from.
  if (rc == 0) rc = params_.set_param("category", category);
  if (rc == 0) rc = get_store_pcd_set(store, &flow_, node, "module");
  if (rc != 0) log_error("%s --> \"%s\"", who, "get_data_ref failed!");
  return rc;
}

std::int32_t pexainst_base::param_refusal(const char* who, const char* name, const char* value, int value_length) {
  // The null test comes first because strlen must not see a null name. Exactly 128 characters are
  // accepted, which set_param's buffers of 129 hold with their terminator.
  if (!name || (!value && value_length != 0) || value_length < 0 || value_length > k_max_param_text ||
      std::strlen(name) > static_cast<std::size_t>(k_max_param_text))
    return rc_of(scom::ec::invalid_arg);
  const std::int32_t s = status_.load();
  if (s == status_evaluating || is_cancel_status(s)) {
    log_error("%s instance status is %d, set_param rejected", who, s);
    // A part evaluation is not among the statuses refused here, so check_status answers with the
    // code of the current one, for instance inst_busy during an evaluation.
    return check_status(status_part_evaluated);
  }
  return 0;
}

std::int32_t pexainst_base::set_param(const char* name, const char* value, int value_length) {
  lock_t g(inst_lock_);
  if (const std::int32_t rc = param_refusal("pexainst_base::set_param", name, value, value_length)) return rc;
  const std::int32_t s = status_.load();
  // The zero fill supplies the terminators: the value is copied by its length and need not end in
  // a null byte. param_refusal has already bounded both copies.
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
    // Base 0 follows the prefix: "12" selects 12, "0x10" selects 16 and "010" selects 8. Text
    // without a leading number selects item 0.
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
  // The order matters: create_procedure hands on the configuration unit and the data manager and
  // reads the module list, so all three are renewed before it. The first failure skips the
  // remaining steps, while those already done are not undone.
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
    // The scheduler is shared by the process, so this level reaches beyond the one instance.
    rc = inst_scheduler::instance().set_thread_level(level);
  }
  return rc;
}

// ---- evaluation data ----------------------------------------------------------------------------

heap_mgr* pexainst_base::tree_heap() {
  heap_mgr* heap = data_ ? node_heap(data_->get_root()) : nullptr;
  if (!heap && data_) heap = node_heap(data_->get_root());
  // The result is never null, so callers pass it on unchecked.
  return heap ? heap : &heap_;
}

// The caller must have a data manager in place, as data_ is used here without a test.
std::int32_t pexainst_base::mark_item(DOMElement* item, const std::string& version) {
  heap_mgr* heap = tree_heap();
  put_private_attr_text(heap, item, "type", "study");
  put_private_attr_text(heap, item, "lan", "en");
  const std::int32_t rc = put_private_attr_text(heap, item, "version", version.c_str());
  // An existing node is looked for first, so marking an item again does not add a second one.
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
  // Read once before the loop, so every item carries the same version and the library is asked
  // only once.
  const std::string version = interface_version();
  std::int32_t rc = 0;
  for (int i = 0; i < count; ++i) {
    DOMElement* item = data_->item_at(i);
    // Indices are taken to be without gaps: the first missing item ends the loop, and items after
    // it stay unmarked.
    if (!item) break;
    const int flag = set_ref_attr(item, k_flow_flag, true, k_attr_kind_output, tree_heap());
    if (flag != 0) {
      log_error("pexainst_base::create_eval_data() set_ref_attr %s  return %x", k_flow_flag, flag);
      return flag;
    }
    {
      // Held for the single write only, so the worker and result readers are not kept waiting
      // while the tree is built.
      vek::MutexLock r(results_lock_);
      item_results_[i] = 0;
    }
    rc = mark_item(item, version);
  }
  return rc;
}

std::int32_t pexainst_base::ensure_root(const char* who) {
  // An existing root is kept whatever its category. The caller must have made sure of data_ first.
  if (data_->get_root()) return 0;
  orvo_cfg_mngr* store = cfg_store();
  char first[1024] = {};
  if (store && store->category_count() > 0) store->category_name(0, first);
  const int rc = data_->create_from_category(store, first, &heap_);
  if (rc != 0) log_error("pexainst_base::%s eval_data_->create_root_by_ec failed", who);
  // A creation that reports success but leaves no root still counts as a failure, so 0 guarantees
  // a root.
  return rc != 0 ? rc : (data_->get_root() ? 0 : rc_of(scom::ec::data_mngr_null));
}

// ---- procedures ---------------------------------------------------------------------------------

int pexainst_base::callback_trampoline(int a, int b, int c, void* instance) {
  auto* self = static_cast<pexainst_base*>(instance);
  if (!self || !self->call_back_) return 0;
  // The integer c travels in the pointer argument itself and points at nothing; the client casts
  // it back. Widening through intptr_t first keeps the sign, so -1 comes back as -1.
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
  // Without a data manager the paper counts as having one item, which allows a held procedure to
  // be used again.
  const int items = data_ ? data_->item_count() : 1;
  if (it != procedures_.end() && items == 1) {
    p = it->second;
    // The old run is cleared before the new configuration is set, and the modules load last so
    // that they can find it.
    p->reset();
    p->set_config(unit_.get());
    // A module that does not load again is reported with its own code, not later as a procedure
    // without modules.
    if (const int rc = p->load_modules(&flow_)) {
      log_error("pexainst_base::create_procedure reloading the modules of %s failed", flow_.key.c_str());
      return rc;
    }
  } else if (it != procedures_.end()) {
    log_error("pexainst_base::create_procedure failed, the pcd %s is over.", flow_.key.c_str());
    // A key already held on a paper of several items is refused. With three items a second call
    // for the same flow gives inst_busy, where with one item it would reuse the procedure.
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
  // Reached only on success, so a failure above leaves procedure_ as it was. Reused and new
  // procedures alike are bound again to the current data manager, callback and instance.
  procedure_ = p;
  p->set_data(data_);
  p->set_callback(&pexainst_base::callback_trampoline);
  p->set_callback_context(this);
  eval_done_ = false;
  return 0;
}

}  // namespace pexa

#include "engine/control/procmanage/pcd_mngr.h"

#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/module/module_log.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/module.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"

namespace pcd {
namespace {

using lock_t = vek::RecursiveMutexLock;
constexpr const char* k_maker_module = "stepper_eval_maker";
// A category name is one item value of a configuration line (at most 4095 bytes).
constexpr std::size_t k_category_name = 4096;

std::int32_t rc_of(const scom::result& r) { return scom::ret_code(r); }

// The foundry of the step-procedure library, looked up once and remembered (the ring clears the
// holder when that library leaves).
pcd_foundry_i* maker_foundry() {
  static void* holder = nullptr;
  if (!holder && scom::this_module())
    scom::acquire_if_by_name(scom::k_foundry_name, &holder, scom::this_module(), k_maker_module);
  return static_cast<pcd_foundry_i*>(holder);
}

}  // namespace

pcd_mngr::pcd_mngr() {
  log_open_ = pexa::open_module_log("architecture", nullptr);
  func_trace trace("pcd_mngr | pcd_mngr");
}

pcd_mngr::~pcd_mngr() {
  { func_trace trace("pcd_mngr | ~pcd_mngr"); }
  if (log_open_) pexa::close_module_log();
}

pcd_maker_i* pcd_mngr::acquire_maker() {
  void* out = nullptr;
  pcd_foundry_i* foundry = maker_foundry();
  if (!foundry || foundry->create(pcd_maker_i::if_name(), &out) != 0) return nullptr;
  return static_cast<pcd_maker_i*>(out);
}

void pcd_mngr::release_maker() {
  if (pcd_foundry_i* foundry = maker_foundry()) foundry->release(pcd_maker_i::if_name(), maker_);
  maker_ = nullptr;
}

int pcd_mngr::init(int capacity) {
  lock_t g(lock_);
  if (initialised_) return rc_of(scom::ec::pcd_mngr_reinit);
  if (capacity > k_max_procedures) capacity = k_max_procedures;
  maker_ = acquire_maker();
  if (!maker_) {
    log_error("pcd_mngr::init --> cannot acquire \"%s\" of module %s", pcd_maker_i::if_name(), k_maker_module);
    return rc_of(scom::ec::module_instance_failed);
  }
  if (const int rc = maker_->init(static_cast<std::uint32_t>(capacity < 0 ? 0 : capacity))) {
    log_error("pcd_stepper_ --> init");
    return rc;
  }
  auto* store = static_cast<orvo_cfg_mngr*>(*pexa::get_cfg_mngr());
  if (!store) return rc_of(scom::ec::cfg_mngr_not_initialised);
  std::vector<char> name(k_category_name, '\0');
  for (int i = 0; i < store->category_count(); ++i) {
    name[0] = '\0';
    store->category_name(i, name.data());
    pcd_set modules;
    if (const int rc = get_pcd_set(nullptr, store->find_node(name.data()), "module", &modules, nullptr)) return rc;
  }
  initialised_ = true;
  return 0;
}

int pcd_mngr::fini() {
  lock_t g(lock_);
  if (!initialised_) return rc_of(scom::ec::pcd_mngr_not_initialised);
  for (auto& [procedure, rec] : procedures_) rec.maker->destroy(rec.handle, nullptr);
  procedures_.clear();
  maker_->fini();
  release_maker();
  initialised_ = false;
  return 0;
}

int pcd_mngr::create_obj(const pcd_set* flow, procedure_i** out, cfgunit* unit, int flag) {
  lock_t g(lock_);
  if (!initialised_) return rc_of(scom::ec::pcd_mngr_not_initialised);
  if (static_cast<int>(procedures_.size()) >= k_max_procedures) return rc_of(scom::ec::pcd_limit_reached);
  if (out) *out = nullptr;
  if (flag != 0) return rc_of(scom::ec::not_supported);
  std::uint32_t handle = 0;
  if (const int rc = maker_->create(&handle, nullptr)) {
    log_error("create_obj --> \"tmp_pcd_mngr->connect\"");
    return rc;
  }
  procedure_i* made = maker_->get(handle);
  if (out) *out = made;
  if (!made) return rc_of(scom::ec::create_pcd_failed);
  made->set_config(unit);
  const int rc = made->load_modules(flow);
  // Held whatever its modules did: the caller destroys it like any other.
  procedures_[made] = {handle, maker_};
  return rc;
}

int pcd_mngr::destroy_obj(procedure_i** procedure) {
  lock_t g(lock_);
  if (!initialised_) return rc_of(scom::ec::pcd_mngr_not_initialised);
  auto it = procedure ? procedures_.find(*procedure) : procedures_.end();
  if (it == procedures_.end()) return rc_of(scom::ec::pcd_not_exist);
  it->first->unload_modules();
  it->second.maker->destroy(it->second.handle, nullptr);
  procedures_.erase(it);
  return 0;
}

int pcd_mngr::procedure_count() {
  lock_t g(lock_);
  return static_cast<int>(procedures_.size());
}

}  // namespace pcd

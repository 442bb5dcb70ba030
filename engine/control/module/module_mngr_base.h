#pragma once
// The module manager of a step-module library ("module_mngr"): makes, finds and destroys the
// library's module instances (class X, derived from pexa::module_base) by handle through the
// library's one handle table of 1024 slots. Released instances stay in their slots and are handed
// out again by the next create that takes the slot; every instance goes when the manager's fini
// runs or the library is unloaded. A full table answers 2309.
//
// Locks: the manager lock, then the table's lock (get takes the table's alone).
#include <cstdint>

#include "engine/control/ifaces/module_if.h"
#include "engine/control/module/module_library.h"
#include "engine/control/module/kept_instances.h"
#include "engine/framework/module.h"
#include "platform/base/mutex.h"

namespace pexa {

template <class X>
class module_mngr_base : public module_mngr_i {
 public:
  using table_type = typename kept_instances<X>::table_type;

  // The library's handle table, made on first use; objects are kept for reuse.
  static table_type& table() { return kept_instances<X>::table(); }

  ~module_mngr_base() override { module_mngr_base::fini(); }

  int init(std::uint32_t max_instances) override {
    vek::MutexLock g(lock_);
    instances_.open(max_instances, "architecture\\module", "architecture");
    return 0;
  }
  int fini() override {
    vek::MutexLock g(lock_);
    instances_.close();
    return 0;
  }
  int create(std::uint32_t* handle_out, void*) override {
    vek::MutexLock g(lock_);
    X* made = nullptr;
    std::uint32_t handle = 0;
    const std::int32_t rc = instances_.alloc(&made, &handle);
    if (rc != 0) return rc;
    if (handle_out) *handle_out = handle;
    return 0;
  }
  int destroy(std::uint32_t handle, void*) override {
    vek::MutexLock g(lock_);
    X* inst = instances_.find(handle);
    if (!inst) return scom::ret_code(scom::ec::invalid_handle);
    inst->fini();
    return instances_.release(handle);
  }
  module_i* get(std::uint32_t handle) override { return kept_instances<X>::find(handle); }

 private:
  vek::Mutex lock_;
  kept_instances<X> instances_ GUARDED_BY(lock_);
};

// The body of a step-module library's export shdll_get_mod: joins the ring after the host (in
// the host's namespace) as the module named by Tag, registers the foundry that serves exactly
// "module_mngr" (the manager singleton of Mngr) and publishes the manager under that name.
template <class Tag, class Mngr>
scom::i_shdll_mod* step_module_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  using foundry_type = scom::if_foundry_impl<scom::if_singleton<module_mngr_i, Mngr>>;
  static foundry_type foundry;
  const bool first = !scom::this_module();
  scom::i_shdll_mod* self = library_get_mod<Tag>(host, handle, static_cast<scom::if_foundry*>(&foundry));
  if (first) foundry.create(nullptr, nullptr);  // the manager under "module_mngr"
  return self;
}

}  // namespace pexa

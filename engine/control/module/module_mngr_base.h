#pragma once
// The module manager of a step-module library ("module_mngr"): makes, finds and destroys the
// library's module instances (class X, derived from pexa::module_base) by handle through the
// library's one handle table of 1024 slots. Released instances stay in their slots and are handed
// out again by the next create that takes the slot; every instance goes when the manager's fini
// runs or the library is unloaded. A full table answers 2309.
//
// Locks: the manager lock, then the table's lock (get takes the table's alone).
#include <cstdint>
#include <mutex>

#include "engine/control/ifaces/module_if.h"
#include "engine/control/module/module_library.h"
#include "engine/control/module/module_log.h"
#include "engine/framework/inst_mngr.h"
#include "engine/framework/module.h"

namespace pexa {

template <class X>
class module_mngr_base : public module_mngr_i {
 public:
  using table_type = sp::inst_mngr<X, sp::smutex, void*, 1024, 0, sp::sink_null<X>>;

  // The library's handle table, made on first use; objects are kept for reuse.
  static table_type& table() {
    static table_type* t = [] {
      static table_type made;
      made.set_delete_on_release(false);
      return &made;
    }();
    return *t;
  }

  module_mngr_base() { table(); }
  ~module_mngr_base() override { module_mngr_base::fini(); }

  int init(std::uint32_t max_instances) override {
    std::lock_guard<std::mutex> g(lock_);
    if (open_module_log("architecture\\module", "architecture")) log_open_ = true;
    if (max_instances < 1024u) table().set_capacity(static_cast<int>(max_instances));
    table().set_delete_on_release(false);
    return 0;
  }
  int fini() override {
    std::lock_guard<std::mutex> g(lock_);
    if (log_open_) close_module_log();
    log_open_ = false;
    table().release_all();
    return 0;
  }
  int create(std::uint32_t* handle_out, void*) override {
    std::lock_guard<std::mutex> g(lock_);
    X* made = nullptr;
    void* handle = nullptr;
    const std::int32_t rc = table().alloc_inst(&made, &handle, nullptr);
    if (rc != 0) return rc;
    if (handle_out) *handle_out = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
    return 0;
  }
  int destroy(std::uint32_t handle, void*) override {
    std::lock_guard<std::mutex> g(lock_);
    void* h = reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle));
    X* inst = table().find(h);
    if (!inst) return scom::ret_code(scom::ec::invalid_handle);
    inst->fini();
    return table().release_inst(h);
  }
  module_i* get(std::uint32_t handle) override {
    return table().find(reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle)));
  }

 private:
  std::mutex lock_;
  bool log_open_ = false;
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

#pragma once
// The maker of procedures of type P ("pcd_maker"): the module manager's handle table and locks
// (manager lock, then table lock), with the procedure's open called before a handle is handed out
// and its close before its slot is freed. Released procedures stay in their slots for reuse.
#include <cstdint>
#include <mutex>

#include "engine/control/ifaces/pcd_if.h"
#include "engine/control/module/module_log.h"
#include "engine/framework/inst_mngr.h"

namespace pcd {

template <class P>
class pcd_mngr_base : public pcd_maker_i {
 public:
  using table_type = sp::inst_mngr<P, sp::smutex, void*, 1024, 0, sp::sink_null<P>>;

  static table_type& table() {
    static table_type* t = [] {
      static table_type made;
      made.set_delete_on_release(false);
      return &made;
    }();
    return *t;
  }

  pcd_mngr_base() { table(); }
  ~pcd_mngr_base() override { pcd_mngr_base::fini(); }

  int init(std::uint32_t max_procedures) override {
    std::lock_guard<std::mutex> g(lock_);
    if (pexa::open_module_log("architecture", nullptr)) log_open_ = true;
    if (max_procedures < 1024u) table().set_capacity(static_cast<int>(max_procedures));
    table().set_delete_on_release(false);
    return 0;
  }
  int fini() override {
    std::lock_guard<std::mutex> g(lock_);
    if (log_open_) pexa::close_module_log();
    log_open_ = false;
    table().release_all();
    return 0;
  }
  int create(std::uint32_t* handle_out, void*) override {
    std::lock_guard<std::mutex> g(lock_);
    P* made = nullptr;
    void* handle = nullptr;
    std::int32_t rc = table().alloc_inst(&made, &handle, nullptr);
    if (rc != 0) return rc;
    rc = made->open();
    if (rc != 0) {
      table().release_inst(handle);
      return rc;
    }
    if (handle_out) *handle_out = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
    return 0;
  }
  int destroy(std::uint32_t handle, void*) override {
    std::lock_guard<std::mutex> g(lock_);
    void* h = reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle));
    P* p = table().find(h);
    if (!p) return scom::ret_code(scom::ec::invalid_handle);
    p->close();
    return table().release_inst(h);
  }
  procedure_i* get(std::uint32_t handle) override {
    return table().find(reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle)));
  }

 private:
  std::mutex lock_;
  bool log_open_ = false;
};

}  // namespace pcd

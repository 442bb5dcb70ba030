#pragma once
// The maker of procedures of type P ("pcd_maker"): the module manager's handle table and locks
// (manager lock, then table lock), with the procedure's open called before a handle is handed out
// and its close before its slot is freed. Released procedures stay in their slots for reuse.
#include <cstdint>

#include "engine/control/ifaces/pcd_if.h"
#include "engine/control/module/kept_instances.h"
#include "platform/base/mutex.h"

namespace pcd {

template <class P>
class pcd_mngr_base : public pcd_maker_i {
 public:
  using table_type = typename pexa::kept_instances<P>::table_type;

  static table_type& table() { return pexa::kept_instances<P>::table(); }

  ~pcd_mngr_base() override { pcd_mngr_base::fini(); }

  int init(std::uint32_t max_procedures) override {
    vek::MutexLock g(lock_);
    procedures_.open(max_procedures, "architecture", nullptr);
    return 0;
  }
  int fini() override {
    vek::MutexLock g(lock_);
    procedures_.close();
    return 0;
  }
  int create(std::uint32_t* handle_out, void*) override {
    vek::MutexLock g(lock_);
    P* made = nullptr;
    std::uint32_t handle = 0;
    std::int32_t rc = procedures_.alloc(&made, &handle);
    if (rc != 0) return rc;
    rc = made->open();
    if (rc != 0) {
      procedures_.release(handle);
      return rc;
    }
    if (handle_out) *handle_out = handle;
    return 0;
  }
  int destroy(std::uint32_t handle, void*) override {
    vek::MutexLock g(lock_);
    P* p = procedures_.find(handle);
    if (!p) return scom::ret_code(scom::ec::invalid_handle);
    p->close();
    return procedures_.release(handle);
  }
  procedure_i* get(std::uint32_t handle) override { return pexa::kept_instances<P>::find(handle); }

 private:
  vek::Mutex lock_;
  pexa::kept_instances<P> procedures_ GUARDED_BY(lock_);
};

}  // namespace pcd

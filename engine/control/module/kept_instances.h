#pragma once
// The one handle table of a library's instances of X (module instances, step procedures): 1024
// slots, released instances kept in their slots and handed out again by the next allocation of
// the slot; every instance goes at close or when the library is unloaded. Handles are the table's
// 32-bit handle values. The library's log is opened and closed with the table's use. The caller
// serialises open, close, alloc and release (its manager lock, taken before the table's).
#include <cstdint>

#include "engine/control/module/module_log.h"
#include "engine/framework/inst_mngr.h"

namespace pexa {

template <class X>
class kept_instances {
 public:
  using table_type = sp::inst_mngr<X, sp::smutex, void*, 1024, 0, sp::sink_null<X>>;

  // The library's table, made on first use.
  static table_type& table() {
    static table_type* t = [] {
      static table_type made;
      made.set_delete_on_release(false);
      return &made;
    }();
    return *t;
  }

  kept_instances() { table(); }

  // Opens the library's log (module_log.h) and lowers the capacity to a maximum below 1024.
  void open(std::uint32_t max_instances, const char* module_path, const char* fallback_path) {
    if (open_module_log(module_path, fallback_path)) log_open_ = true;
    if (max_instances < 1024u) table().set_capacity(static_cast<int>(max_instances));
    table().set_delete_on_release(false);
  }
  // Closes the log opened here and deletes every instance.
  void close() {
    if (log_open_) close_module_log();
    log_open_ = false;
    table().release_all();
  }
  // An instance in a free slot: 0, or the table's code (2309 when full).
  std::int32_t alloc(X** made, std::uint32_t* handle) {
    void* h = nullptr;
    const std::int32_t rc = table().alloc_inst(made, &h, nullptr);
    if (rc == 0) *handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h));
    return rc;
  }
  static X* find(std::uint32_t handle) { return table().find(as_handle(handle)); }
  // 0, or 259 for a handle of no instance in use.
  std::int32_t release(std::uint32_t handle) { return table().release_inst(as_handle(handle)); }

 private:
  static void* as_handle(std::uint32_t handle) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle)); }

  bool log_open_ = false;
};

}  // namespace pexa

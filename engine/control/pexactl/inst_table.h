#pragma once
// The control module's instance table: the handle table of the framework holding one
// evaluation instance per slot. What a slot holds is made by the module's instance maker, so the
// table does not depend on the concrete instance type; the library binds the maker of its
// evaluation instance (and tests bind their own) before instances are created.
#include <cstdint>

#include "engine/control/inst/pexainst_i.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/control/sched/inst_scheduler.h"
#include "engine/framework/inst_mngr.h"

namespace pexa {

// A new instance seen through both of its faces (the same object), or nulls when it cannot be
// made.
struct made_instance {
  pexainst_i* inst = nullptr;
  sched_client* client = nullptr;
};
using instance_maker = made_instance (*)();

// Binds the maker (null unbinds: slots are then made without an instance).
void set_instance_maker(instance_maker maker);
instance_maker current_instance_maker();

// Binds a maker of T (a type that is both an evaluation instance and a scheduler client).
template <class T>
void set_instance_type() {
  set_instance_maker([]() -> made_instance {
    T* t = new (std::nothrow) T();
    if (!t) return {};
    return {static_cast<pexainst_i*>(t), static_cast<sched_client*>(t)};
  });
}

// What one slot of the table holds: the instance the maker made, deleted with the slot.
class inst_entry {
 public:
  inst_entry();
  ~inst_entry();
  inst_entry(const inst_entry&) = delete;
  inst_entry& operator=(const inst_entry&) = delete;

  pexainst_i* inst() const { return made_.inst; }
  sched_client* client() const { return made_.client; }

 private:
  made_instance made_;
};

}  // namespace pexa

namespace se_inst_mngr {
using table = sp::inst_mngr<pexa::inst_entry, sp::smutex, HPXEINST, 0x400, 0x1000, sp::sink_null<pexa::inst_entry>>;
// The process's instance table, made on first use.
table& instance();
}  // namespace se_inst_mngr

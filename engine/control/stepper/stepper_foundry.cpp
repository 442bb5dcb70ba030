#include "engine/control/stepper/stepper_foundry.h"

#include <cstring>
#include <new>

#include "engine/control/stepper/stepper_mngr.h"
#include "engine/framework/module.h"

namespace pcd {
namespace {
constexpr const char* k_procedure = "procedure";
}  // namespace

int stepper_foundry::create(const char* name, void** out) {
  if (!name || !out) return -1;
  if (std::strcmp(name, k_procedure) == 0) {
    auto* made = static_cast<procedure_i*>(new (std::nothrow) stepper);
    if (!made) return -1;
    vek::MutexLock g(lock_);
    made_.insert(made);
    *out = made;
    return 0;
  }
  if (std::strcmp(name, pcd_maker_i::if_name()) == 0) {
    *out = static_cast<pcd_maker_i*>(&scom::singleton<stepper_mngr>::instance());
    return 0;
  }
  return -1;
}

int stepper_foundry::release(const char* name, void* object) {
  if (!name) return -1;
  if (std::strcmp(name, k_procedure) == 0) {
    {
      vek::MutexLock g(lock_);
      if (made_.erase(object) == 0) return -1;
    }
    delete static_cast<procedure_i*>(object);
    return 0;
  }
  return std::strcmp(name, pcd_maker_i::if_name()) == 0 ? 0 : -1;
}

}  // namespace pcd

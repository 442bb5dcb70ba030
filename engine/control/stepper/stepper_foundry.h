#pragma once
// The interface foundry of the step-procedure library ("stepper_eval_maker"): "procedure" makes a
// new procedure on every create and deletes it on release; "pcd_maker" is the library's one maker
// (release gives it back and changes nothing). Any other name: -1.
#include <set>

#include "engine/control/ifaces/pcd_if.h"
#include "platform/base/mutex.h"

namespace pcd {

class stepper_foundry final : public pcd_foundry_i {
 public:
  int create(const char* name, void** out) override;
  int release(const char* name, void* object) override;

 private:
  vek::Mutex lock_;
  std::set<void*> made_ GUARDED_BY(lock_);
};

}  // namespace pcd

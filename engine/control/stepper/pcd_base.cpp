#include "engine/control/stepper/pcd_base.h"

namespace pcd {

int pcd_base::reset() {
  finished_ = true;
  callback_ = nullptr;
  context_ = nullptr;
  return 0;
}

}  // namespace pcd

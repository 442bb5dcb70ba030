#pragma once
// The library's one maker of step procedures, published as "pcd_maker".
#include "engine/control/stepper/pcd_mngr_base.h"
#include "engine/control/stepper/stepper.h"

namespace pcd {

class stepper_mngr final : public pcd_mngr_base<stepper> {};

}  // namespace pcd

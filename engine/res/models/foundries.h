#pragma once
// Foundries of the model resource types, for the small-resource loader's registration table.
#include "engine/res/res_group.h"

namespace sres::models {

// A new foundry of the model type registered under name and id, or null when the name is not
// one of the model types.
aux::res_foundry* make_foundry(const char* name, int id);

}  // namespace sres::models

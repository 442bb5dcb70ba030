#pragma once
// Foundries of the word-list and dictionary resource types, for the small-resource loader's
// registration table.
#include "engine/res/res_group.h"

namespace sres::lexical {

// A new foundry of the type registered under name and id, or null when the name is not one of
// these types.
aux::res_foundry* make_foundry(const char* name, int id);

}  // namespace sres::lexical

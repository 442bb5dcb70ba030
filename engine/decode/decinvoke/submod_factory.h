#pragma once
// The factory of decoding sub-modules (pexa::submod_factory over the name table in
// submod_factory.cpp). Every product carries the name it was made under, except the bare
// "decinvoke_sub_module", whose name is empty. Most rows get their maker from the library that
// builds the sub-module (install_maker).
#include "engine/control/module/submodule/submod_factory.h"
#include "engine/decode/decinvoke/submod_data.h"

class cfghelper_decinvoke;

namespace decinvoke {

using submod_maker = pexa::submod_maker<submod_data>;
pexa::submod_table<submod_data> submod_rows();
using decinvoke_submod_factory = pexa::submod_factory<submod_data, cfghelper_decinvoke, submod_rows>;

}  // namespace decinvoke

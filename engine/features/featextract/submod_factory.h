#pragma once
// The factory of feature-extraction sub-modules (pexa::submod_factory over the name table in
// submod_factory.cpp). "featextract_sub_module" makes a plain sub_module_base named
// "sub_module_base"; "feature_extract" the feature sub-module; "pitch_smooth" the pitch smoothing.
#include "engine/control/module/submodule/submod_factory.h"
#include "engine/features/featextract/submod_data.h"

class cfghelper_featextract;

namespace featextract {

using submod_maker = pexa::submod_maker<submod_data>;
pexa::submod_table<submod_data> submod_rows();
using featextract_submod_factory = pexa::submod_factory<submod_data, cfghelper_featextract, submod_rows>;

}  // namespace featextract

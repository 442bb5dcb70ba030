#pragma once
// The factory of speech sub-modules (pexa::submod_factory over the name table in
// submod_factory.cpp). "speechproc_sub_module" makes a bare sub_module_base; the other names of
// the table make their sub-module class once that class exists, and nothing until then.
#include "engine/control/module/submodule/submod_factory.h"
#include "engine/speech/submodules/submod_data.h"

class cfghelper_speechproc;

namespace speechproc {

pexa::submod_table<submod_data> submod_rows();
using speechproc_submod_factory = pexa::submod_factory<submod_data, cfghelper_speechproc, submod_rows>;

}  // namespace speechproc

#pragma once
// The record that the score-computation module shares with all its sub-modules: the module's
// configuration, the evaluation data manager, the two opaque context values of the step
// procedure (only handed on; pointer-sized) and the module's pool map, from which the sub-modules
// take the values they write as node attributes. The module's proxy owns it; every sub-module
// holds a pointer to this one record. Nothing here is owned.
#include "engine/control/module/submodule/sub_module.h"

class cfghelper_scorecalc;
class eva_data_mgr_i;
class heap_mgr;

namespace scorecalc {

struct submod_data {
  cfghelper_scorecalc* cfg = nullptr;
  eva_data_mgr_i* data_mgr = nullptr;
  void* proc_ctx_a = nullptr;
  void* proc_ctx_b = nullptr;
  heap_mgr* attr_pools = nullptr;

  void empty() { *this = submod_data{}; }
};

// A score-computation sub-module: one step of the scorecalc module (flow decision, score
// mapping, score sum, score fusion).
using sub_module_i = pexa::sub_module_i<submod_data>;

}  // namespace scorecalc

#pragma once
// The record that the error-detection module shares with its sub-modules: the module's
// configuration, the evaluation data manager, the two opaque values of the step procedure (stored
// and handed on, never read here) and the module's pool map, from which the sub-modules take the
// values they write on the recognised paper. The module's proxy owns the record; nothing in it is
// owned.
#include "engine/control/module/submodule/sub_module.h"

class cfghelper_detectcalc;
class eva_data_mgr_i;
class heap_mgr;

namespace detectcalc {

struct submod_data {
  cfghelper_detectcalc* cfg = nullptr;
  eva_data_mgr_i* data_mgr = nullptr;
  void* handle_a = nullptr;
  void* handle_b = nullptr;
  heap_mgr* attr_pools = nullptr;

  void empty() { *this = submod_data{}; }
};

using sub_module_i = pexa::sub_module_i<submod_data>;

}  // namespace detectcalc

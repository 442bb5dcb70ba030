#pragma once
// The record that the exception-checking module shares with its sub-modules and their
// strategies: the module's configuration, the evaluation data manager, the two opaque handles of
// the step procedure (stored, never read here), the module's pool map (from which attribute cells
// and exception objects are taken) and this evaluation's exception object (null until the
// abnormal-reading sub-module's ready finds or makes it). The module's proxy owns the record;
// nothing in it is owned.
#include "engine/control/module/submodule/sub_module.h"

class cfghelper_exceptcheck;
class eva_data_mgr_i;
class heap_mgr;
class TException;

namespace exceptcheck {

struct submod_data {
  cfghelper_exceptcheck* cfg = nullptr;
  eva_data_mgr_i* data_mgr = nullptr;
  void* handle_a = nullptr;
  void* handle_b = nullptr;
  heap_mgr* attr_pools = nullptr;
  TException* exception = nullptr;

  // Everything, as at the module's fini.
  void empty() { *this = submod_data{}; }
  // What belongs to one evaluation (data manager, handles, exception object), as at the module's
  // reset: the configuration and the pools stay, so the next evaluation runs without a new init.
  void forget_evaluation() {
    data_mgr = nullptr;
    handle_a = handle_b = nullptr;
    exception = nullptr;
  }
};

using sub_module_i = pexa::sub_module_i<submod_data>;

}  // namespace exceptcheck

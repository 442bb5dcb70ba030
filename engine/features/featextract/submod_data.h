#pragma once
// The record that the feature-extraction module shares with all its sub-modules: the module's
// configuration, the evaluation data manager, the instance's event callback and the evaluation
// instance (both only handed on), and the module's pool map, from which the sub-modules take the
// values they write as node attributes. The module's proxy owns it; every sub-module holds a
// pointer to this one record, so a change of the data manager reaches all of them at once.
// Nothing here is owned.
#include "engine/control/module/submodule/sub_module.h"

class cfghelper_featextract;
class eva_data_mgr_i;
class heap_mgr;

namespace featextract {

struct submod_data {
  cfghelper_featextract* cfg = nullptr;
  eva_data_mgr_i* data_mgr = nullptr;
  void* callback = nullptr;
  void* instance = nullptr;
  heap_mgr* attr_map = nullptr;

  void empty() { *this = submod_data{}; }
};

// A feature-extraction sub-module: one step of the module (feature computation, pitch smoothing).
using sub_module_i = pexa::sub_module_i<submod_data>;

}  // namespace featextract

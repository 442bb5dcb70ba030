#pragma once
// The record that every sub-module of one speech-processing module instance shares: the module's
// configuration reader, the evaluation data manager, the step procedure's callback and its
// context, and the module's own pool registry. The module proxy owns it (one per module instance,
// never reallocated); the module fills it before init and its setters refresh single links. None
// of the links is owned.
#include "engine/control/module/submodule/sub_module.h"

class cfghelper_speechproc;
class eva_data_mgr_i;
class heap_mgr;

namespace speechproc {

struct submod_data {
  cfghelper_speechproc* cfg = nullptr;  // 1: settings of every sub-module
  eva_data_mgr_i* data_mgr = nullptr;   // 2: the evaluation data tree
  void* callback = nullptr;             // 3: reports an item's exception; not called when null
  void* callback_context = nullptr;     // 4: handed back to the callback
  heap_mgr* pools = nullptr;            // 5: the module's private pool registry

  void empty() { *this = submod_data{}; }
  // Whether every link a sub-module step relies on is set (the callback may stay null).
  bool complete() const { return cfg && data_mgr && pools; }
};

// A sub-module of the speech-processing module: one step of the audio side of an evaluation.
using sub_module_i = pexa::sub_module_i<submod_data>;

}  // namespace speechproc

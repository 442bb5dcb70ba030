#pragma once
// The decoding module ("decinvoke", pexa::submod_module): the decoding side of an evaluation's
// module chain. It does no decoding itself: init loads the whole configuration
// (cfghelper_decinvoke) and has the flow produce and initialise the configured sub-modules; every
// later step is handed to the flow.
//
// ready sets the ready flag only when the first sub-module is ready (or no sub-module is
// configured). run and first_run set the time-exempt flag first, so the step procedure never
// skips the module for lack of time. The record's references are params, this_eva_data,
// module_unit (the holder's unit), proc_unit (the category's section), callback, owner (its
// context) and value_heap (the module's pools); values on tree nodes come from the evaluation
// tree's registry.
#include <memory>

#include "engine/control/module/module_mngr_base.h"
#include "engine/control/module/submodule/submod_module.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/decinvoke_business.h"

namespace decinvoke {

class decoder_invoking : public pexa::submod_module<decinvoke_business> {
 public:
  decoder_invoking();
  // A module over another flow (tests script the sub-modules through its factory).
  explicit decoder_invoking(std::unique_ptr<decinvoke_business> flow);

  int first_run(int pass) override;
};

class decinvoke_mngr final : public pexa::module_mngr_base<decoder_invoking> {
 public:
  decinvoke_mngr() { init(1024); }
};

}  // namespace decinvoke

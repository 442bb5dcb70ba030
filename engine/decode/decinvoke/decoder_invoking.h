#pragma once
// The decoding module ("decinvoke"): the decoding side of an evaluation's module chain. It does
// no decoding itself: init loads the whole configuration (cfghelper_decinvoke) and has the flow
// produce and initialise the configured sub-modules; every later step is handed to the flow.
//
// ready always answers 0 and sets the ready flag only when the first sub-module is ready (or no
// sub-module is configured). run and first_run set the time-exempt flag first, so the step
// procedure never skips the module for lack of time. fini always answers 0. The setters of the
// data manager, the callback and its context (the owner) also replace that one reference in the
// flow's shared record.
//
// The module keeps a pool registry of its own (the record's value heap), emptied by init and
// fini; values on tree nodes come from the evaluation tree's registry. One instance is driven by
// one thread at a time.
#include <memory>

#include "engine/control/heap/heap_mgr.h"
#include "engine/control/module/module_base.h"
#include "engine/control/module/module_mngr_base.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/decinvoke_business.h"

namespace decinvoke {

class decoder_invoking : public pexa::module_base {
 public:
  decoder_invoking();
  // A module over another flow (tests script the sub-modules through its factory).
  explicit decoder_invoking(std::unique_ptr<decinvoke_business> flow);
  ~decoder_invoking() override;

  int init() override;
  int fini() override;
  int reset() override;
  int ready() override;
  int run(int pass) override;
  int first_run(int pass) override;
  int final_run(int pass) override;
  int clear() override;
  int set_data(void* data_mgr) override;
  void set_callback(void* callback) override;
  void set_callback_context(void* owner) override;

  cfghelper_decinvoke& config() { return config_; }
  decinvoke_business& flow() { return *flow_; }
  heap_mgr& value_heap() { return value_heap_; }

 private:
  heap_mgr value_heap_;
  cfghelper_decinvoke config_;
  std::unique_ptr<decinvoke_business> flow_;
};

class decinvoke_mngr final : public pexa::module_mngr_base<decoder_invoking> {
 public:
  decinvoke_mngr() { init(1024); }
};

}  // namespace decinvoke

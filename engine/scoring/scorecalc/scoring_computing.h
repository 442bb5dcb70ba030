#pragma once
// The score-computation module ("scorecalc"): it computes nothing itself. init reads the
// configuration (cfghelper_scorecalc, from the holder's unit "scorecalc" as the own unit and the
// category's module and common sections) and has the proxy produce and initialise the configured
// sub-modules; every later step is handed to the proxy.
//
// ready always answers 0 and sets the ready flag when every sub-module is ready. run sets the
// run mark first, so the step procedure books its fixed time for it. fini always answers 0. The
// setters of the data manager and of the two context values (callback and its context) also put
// the value into the shared record.
//
// The module's pool map (attr_pools) holds the values the sub-modules write as node attributes;
// it is emptied by init, fini and destruction. One instance is driven by one thread at a time.
#include <memory>

#include "engine/control/heap/heap_mgr.h"
#include "engine/control/module/module_base.h"
#include "engine/control/module/module_mngr_base.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/module_proxy.h"

namespace scorecalc {

class scoring_computing : public pexa::module_base {
 public:
  scoring_computing();
  // A module over another proxy (tests script the sub-modules through its factory).
  explicit scoring_computing(std::unique_ptr<module_proxy> proxy);
  ~scoring_computing() override;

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
  void set_callback_context(void* context) override;

  cfghelper_scorecalc& config() { return cfg_; }
  module_proxy& proxy() { return *proxy_; }
  heap_mgr& attr_pools() { return attr_pools_; }
  cfgunit* own_unit() const { return global_unit_; }

 private:
  heap_mgr attr_pools_;
  cfghelper_scorecalc cfg_;
  std::unique_ptr<module_proxy> proxy_;
};

class scorecalc_mngr final : public pexa::module_mngr_base<scoring_computing> {
 public:
  scorecalc_mngr() { init(1024); }
};

}  // namespace scorecalc

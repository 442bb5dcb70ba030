#pragma once
// The score-computation module ("scorecalc", pexa::submod_module): init reads
// cfghelper_scorecalc and has the proxy produce and initialise the configured sub-modules; every
// later step is handed to the proxy. The record's links are cfg, data_mgr, proc_ctx_a (the
// callback), proc_ctx_b (its context) and attr_pools (the module's pools, from which the
// sub-modules take the values they write as node attributes).
#include <memory>

#include "engine/control/module/module_mngr_base.h"
#include "engine/control/module/submodule/submod_module.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/module_proxy.h"

namespace scorecalc {

class scoring_computing : public pexa::submod_module<module_proxy> {
 public:
  scoring_computing();
  // A module over another proxy (tests script the sub-modules through its factory).
  explicit scoring_computing(std::unique_ptr<module_proxy> proxy);
};

class scorecalc_mngr final : public pexa::module_mngr_base<scoring_computing> {
 public:
  scorecalc_mngr() { init(1024); }
};

}  // namespace scorecalc

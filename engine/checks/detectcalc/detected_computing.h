#pragma once
// The error-detection module ("detectcalc", pexa::submod_module): init reads cfghelper_detectcalc
// and has the proxy produce and initialise the configured sub-modules; every later step is handed
// to the proxy. ready always answers 0; the ready flag is the proxy's success. The record's links
// are cfg, data_mgr, handle_a (the callback), handle_b (its context) and attr_pools (the module's
// pools).
#include <memory>

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"
#include "engine/checks/detectcalc/module_proxy.h"
#include "engine/control/module/module_mngr_base.h"
#include "engine/control/module/submodule/submod_module.h"

namespace detectcalc {

class detected_computing : public pexa::submod_module<module_proxy> {
 public:
  detected_computing();
  // A module over another proxy (tests script the sub-modules through its factory).
  explicit detected_computing(std::unique_ptr<module_proxy> proxy);
};

class detectcalc_mngr final : public pexa::module_mngr_base<detected_computing> {
 public:
  detectcalc_mngr() { init(1024); }
};

}  // namespace detectcalc

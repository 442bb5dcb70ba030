#pragma once
// The exception-checking module ("exceptcheck", pexa::submod_module): init reads
// cfghelper_exceptcheck and has the proxy produce and initialise the configured sub-modules; every
// later step is handed to the proxy (ready to the first sub-module only). The record's links are
// cfg, data_mgr, handle_a (the callback), handle_b (its context) and attr_pools (the module's
// pools). The data-manager setter and the two handle setters also clear the record's exception
// object: each evaluation starts without one, and the abnormal-reading check's ready finds or
// makes it.
#include <memory>

#include "engine/control/module/module_mngr_base.h"
#include "engine/control/module/submodule/submod_module.h"
#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"
#include "engine/checks/exceptcheck/module_proxy.h"

namespace exceptcheck {

class exception_checking : public pexa::submod_module<module_proxy> {
 public:
  exception_checking();
  // A module over another proxy (tests script the sub-modules through its factory).
  explicit exception_checking(std::unique_ptr<module_proxy> proxy);

  int init() override;
  int set_data(void* data_mgr) override;
  void set_callback(void* callback) override;
  void set_callback_context(void* context) override;
};

class exceptcheck_mngr final : public pexa::module_mngr_base<exception_checking> {
 public:
  exceptcheck_mngr() { init(1024); }
};

}  // namespace exceptcheck

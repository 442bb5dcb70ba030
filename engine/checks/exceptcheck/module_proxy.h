#pragma once
// The exception-checking module's proxy (pexa::submod_proxy): the configured list is
// sub_module\value; a failed step is logged as "exceptcheck::module_proxy::<step> <name> execute
// failed!", the failed production as "exceptcheck::module_proxy::submod_register produce sub
// module failed".
//
// Differences from the scaffold's walk:
// - ready readies the first sub-module only (so "abnormal_reading" must come first in the list);
//   with no sub-module it answers -1.
// - reset forgets the evaluation (data manager, handles, exception object) but keeps the
//   configuration and the pools, then resets every sub-module: the next evaluation runs without
//   a new init.
#include <memory>

#include "engine/control/module/submodule/submod_proxy.h"
#include "engine/checks/exceptcheck/submod_factory.h"

namespace exceptcheck {

class module_proxy final : public pexa::submod_proxy<submod_data, exceptcheck_submod_factory> {
 public:
  module_proxy();
  // A proxy over another factory (tests script their sub-modules through it).
  explicit module_proxy(std::unique_ptr<exceptcheck_submod_factory> factory);
  ~module_proxy() override;

  int ready() override;
  int reset() override;

 private:
  cfghelper_exceptcheck* configuration() override;
  const char* listed_names(const cfghelper_exceptcheck& cfg) override;
};

}  // namespace exceptcheck

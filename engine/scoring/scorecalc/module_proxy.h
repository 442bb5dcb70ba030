#pragma once
// The score-computation module's proxy (pexa::submod_proxy): the configured list is
// sub_module\value; a failed step is logged as "scorecalc::module_proxy::<step> <name> execute
// failed!" at the error level, the failed production as "scorecalc::module_proxy::submod_register
// produce sub module(<list>) failed". Destruction finishes every sub-module, whatever it answers,
// before deleting them.
#include <memory>

#include "engine/control/module/submodule/submod_proxy.h"
#include "engine/scoring/scorecalc/submod_factory.h"

namespace scorecalc {

class module_proxy final : public pexa::submod_proxy<submod_data, scorecalc_submod_factory> {
 public:
  module_proxy();
  // A proxy over another factory (tests script their sub-modules through it).
  explicit module_proxy(std::unique_ptr<scorecalc_submod_factory> factory);
  ~module_proxy() override;

 private:
  cfghelper_scorecalc* configuration() override;
  const char* listed_names(const cfghelper_scorecalc& cfg) override;
};

}  // namespace scorecalc

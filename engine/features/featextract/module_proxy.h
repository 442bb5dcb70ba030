#pragma once
// The feature-extraction module's proxy (pexa::submod_proxy): the configured list is
// sub_module\value; a failed step is logged as "featextract::module_proxy::<step> <name> execute
// failed!" (ready at the warning level, every other step at the error level), the failed
// production as "scorecalc::module_proxy::submod_register produce sub module(<list>) failed".
// Destruction finishes every sub-module, whatever it answers, before deleting them.
#include <memory>

#include "engine/control/module/submodule/submod_proxy.h"
#include "engine/features/featextract/submod_factory.h"

namespace featextract {

class module_proxy final : public pexa::submod_proxy<submod_data, featextract_submod_factory> {
 public:
  module_proxy();
  // A proxy over another factory (tests script their sub-modules through it).
  explicit module_proxy(std::unique_ptr<featextract_submod_factory> factory);
  ~module_proxy() override;

 private:
  cfghelper_featextract* configuration() override;
  const char* listed_names(const cfghelper_featextract& cfg) override;
};

}  // namespace featextract

#pragma once
// The error-detection module's proxy (pexa::submod_proxy): the configured list is
// sub_module\value; every step runs over the sub-modules in list order and stops at the first
// failure, logged as "detectcalc::module_proxy::<step> <name> execute failed!" (the sub-module's
// own name); a failed production as "detectcalc::module_proxy::submod_register produce sub
// module(<list>) failed".
#include <memory>

#include "engine/control/module/submodule/submod_proxy.h"
#include "engine/checks/detectcalc/submod_factory.h"

namespace detectcalc {

class module_proxy final : public pexa::submod_proxy<submod_data, detectcalc_submod_factory> {
 public:
  module_proxy();
  // A proxy over another factory (tests script their sub-modules through it).
  explicit module_proxy(std::unique_ptr<detectcalc_submod_factory> factory);
  ~module_proxy() override;

 private:
  cfghelper_detectcalc* configuration() override;
  const char* listed_names(const cfghelper_detectcalc& cfg) override;
};

}  // namespace detectcalc

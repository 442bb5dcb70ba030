/*
 * Supplies the shared proxy with this module's log texts, factory, configuration and sub-module
 * list.
 */
#include "engine/checks/detectcalc/module_proxy.h"

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"

namespace detectcalc {

namespace {
constexpr pexa::submod_proxy_lines k_lines{"detectcalc::module_proxy", false, false, "detectcalc::module_proxy", true};
}  // namespace

module_proxy::module_proxy() : module_proxy(std::make_unique<detectcalc_submod_factory>()) {}

module_proxy::module_proxy(std::unique_ptr<detectcalc_submod_factory> factory)
    : submod_proxy(k_lines, std::move(factory)) {}

// Called here, not left to the base destructor, so any virtual call it makes still reaches this
// class's overrides.
module_proxy::~module_proxy() { finish_each(); }

cfghelper_detectcalc* module_proxy::configuration() { return data()->cfg; }
const char* module_proxy::listed_names(const cfghelper_detectcalc& cfg) { return cfg.sub_module.c_str(); }

}  // namespace detectcalc

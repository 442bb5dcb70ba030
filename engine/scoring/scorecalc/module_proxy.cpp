/*
 * Binds the generic sub-module proxy to this module: it supplies the log texts, the factory, the
 * configuration and the list of sub-module names.
 */
#include "engine/scoring/scorecalc/module_proxy.h"

#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"

namespace scorecalc {

namespace {
constexpr pexa::submod_proxy_lines k_lines{"scorecalc::module_proxy", false, false, "scorecalc::module_proxy", true};
}  // namespace

module_proxy::module_proxy() : module_proxy(std::make_unique<scorecalc_submod_factory>()) {}

module_proxy::module_proxy(std::unique_ptr<scorecalc_submod_factory> factory)
    : submod_proxy(k_lines, std::move(factory)) {}

// Called here, while this class's overrides are still in place, because the base destructor runs
// afterwards.
module_proxy::~module_proxy() { finish_each(); }

cfghelper_scorecalc* module_proxy::configuration() { return data()->cfg; }
const char* module_proxy::listed_names(const cfghelper_scorecalc& cfg) { return cfg.sub_module.c_str(); }

}  // namespace scorecalc

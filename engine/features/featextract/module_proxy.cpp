/*
 * Supplies the parts the shared proxy leaves open: the log names, the sub-module factory, and
 * where the configuration and its list of sub-modules come from.
 */
#include "engine/features/featextract/module_proxy.h"

#include "engine/features/featextract/cfghelper_featextract.h"

namespace featextract {

namespace {
constexpr pexa::submod_proxy_lines k_lines{"featextract::module_proxy", true, false, "scorecalc::module_proxy", true};
}  // namespace

module_proxy::module_proxy() : module_proxy(std::make_unique<featextract_submod_factory>()) {}

module_proxy::module_proxy(std::unique_ptr<featextract_submod_factory> factory)
    : submod_proxy(k_lines, std::move(factory)) {}

// finish_each runs before the base class is destroyed, while the sub-modules still exist.
module_proxy::~module_proxy() { finish_each(); }

cfghelper_featextract* module_proxy::configuration() { return data()->cfg; }
const char* module_proxy::listed_names(const cfghelper_featextract& cfg) { return cfg.sub_module.c_str(); }

}  // namespace featextract

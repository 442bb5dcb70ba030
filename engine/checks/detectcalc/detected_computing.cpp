/*
 * Ties the configuration, data manager, callback, its context and the pools to the shared module
 * base through k_links; the default constructor delegates, so both ways of construction pass the
 * same links.
 */
#include "engine/checks/detectcalc/detected_computing.h"

namespace detectcalc {

namespace {
constexpr detected_computing::links_type k_links{&submod_data::cfg, &submod_data::data_mgr, &submod_data::handle_a,
                                                &submod_data::handle_b, &submod_data::attr_pools};
}  // namespace

detected_computing::detected_computing() : detected_computing(std::make_unique<module_proxy>()) {}

detected_computing::detected_computing(std::unique_ptr<module_proxy> proxy)
    : submod_module("detectcalc", k_links, std::move(proxy)) {}

}  // namespace detectcalc

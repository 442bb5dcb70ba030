/*
 * Constructs the module by handing its name, record links and proxy to submod_module.
 */
#include "engine/scoring/scorecalc/scoring_computing.h"

namespace scorecalc {

namespace {
// Both context links have the same type, so the compiler would not notice them swapped.
constexpr scoring_computing::links_type k_links{&submod_data::cfg, &submod_data::data_mgr, &submod_data::proc_ctx_a,
                                                &submod_data::proc_ctx_b, &submod_data::attr_pools};
}  // namespace

scoring_computing::scoring_computing() : scoring_computing(std::make_unique<module_proxy>()) {}

scoring_computing::scoring_computing(std::unique_ptr<module_proxy> proxy)
    : submod_module("scorecalc", k_links, std::move(proxy)) {}

}  // namespace scorecalc

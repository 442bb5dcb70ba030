/*
 * Gives the shared module base its name, its proxy and k_links, the pointers to the submod_data
 * members that this module uses.
 */
#include "engine/features/featextract/feature_extracting.h"

namespace featextract {

namespace {
constexpr feature_extracting::links_type k_links{&submod_data::cfg, &submod_data::data_mgr, &submod_data::callback,
                                                 &submod_data::instance, &submod_data::attr_map};
}  // namespace

// Delegates, so both constructors share one name and one set of links.
feature_extracting::feature_extracting() : feature_extracting(std::make_unique<module_proxy>()) {}

feature_extracting::feature_extracting(std::unique_ptr<module_proxy> proxy)
    : submod_module("featextract", k_links, std::move(proxy)) {}

}  // namespace featextract

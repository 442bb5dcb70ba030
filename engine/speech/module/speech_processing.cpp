/*
 * Sets up the module by handing its base a name, the table of links and a proxy.
 */
#include "engine/speech/module/speech_processing.h"

#include "engine/control/module/module_log.h"

namespace speechproc {

namespace {
constexpr speech_processing::links_type k_links{&submod_data::cfg, &submod_data::data_mgr, &submod_data::callback,
                                                &submod_data::callback_context, &submod_data::pools};
}  // namespace

speech_processing::speech_processing() : speech_processing(std::make_unique<module_proxy>()) {}

// Takes ownership of the proxy; the default constructor delegates here, so both ways of building
// open the log.
speech_processing::speech_processing(std::unique_ptr<module_proxy> proxy)
    : submod_module("speechproc", k_links, std::move(proxy)) {
  pexa::open_own_module_log("speechproc");
}

}  // namespace speechproc

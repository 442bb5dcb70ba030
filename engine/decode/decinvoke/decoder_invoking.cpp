/*
 * Builds the module around its flow: the default constructor makes a decinvoke_business and
 * delegates to the other one, which hands the name, the link table and ownership of the flow to
 * submod_module.
 */
#include "engine/decode/decinvoke/decoder_invoking.h"

namespace decinvoke {

namespace {
constexpr decoder_invoking::links_type k_links{&submod_data::params,     &submod_data::this_eva_data,
                                               &submod_data::callback,   &submod_data::owner,
                                               &submod_data::value_heap, &submod_data::module_unit,
                                               &submod_data::proc_unit};
}  // namespace

decoder_invoking::decoder_invoking() : decoder_invoking(std::make_unique<decinvoke_business>()) {}

decoder_invoking::decoder_invoking(std::unique_ptr<decinvoke_business> flow)
    : submod_module("decinvoke", k_links, std::move(flow)) {}

int decoder_invoking::first_run(int pass) {
  // Set before the base call, so the step already runs with it.
  has_run_ = true;
  return submod_module::first_run(pass);
}

}  // namespace decinvoke

/*
 * Maps configured names to sub-module makers and drops repeated names before the shared factory
 * builds anything.
 */
#include "engine/checks/exceptcheck/submod_factory.h"

#include <string>

#include "engine/checks/exceptcheck/abnormal_reading.h"
#include "engine/checks/exceptcheck/sub_module_base.h"

namespace exceptcheck {

namespace {

pexa::submod_row<submod_data> k_submods[] = {
    {"exceptcheck_sub_module", pexa::make_sub_module<sub_module_base>},
    {"abnormal_reading", pexa::make_sub_module<abnormal_reading>},
};

}  // namespace

pexa::submod_table<submod_data> submod_rows() { return {"exceptcheck_submod_factory", k_submods}; }

int exceptcheck_submod_factory::produce(const char* names) {
  // The filtered list is a temporary that dies with this statement, so the base produce must not
  // keep the pointer.
  return submod_factory::produce(pexa::names_listed_once(names, "exceptcheck_submod_factory").c_str());
}

}  // namespace exceptcheck

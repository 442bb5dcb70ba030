/*
 * Maps configured sub-module names to their makers and filters repeated names before the shared
 * factory produces them.
 */
#include "engine/scoring/scorecalc/submod_factory.h"

#include <string>

#include "engine/scoring/category/score_mapping.h"
#include "engine/scoring/scorecalc/flow_decision.h"
#include "engine/scoring/scorecalc/score_fusion.h"
#include "engine/scoring/scorecalc/score_sum.h"
#include "engine/scoring/scorecalc/sub_module_base.h"

namespace scorecalc {

namespace {

// A new sub-module needs a row here before its configured name can be produced.
pexa::submod_row<submod_data> k_submods[] = {
    {"scorecalc_sub_module", pexa::make_sub_module<sub_module_base>},
    {"score_mapping", pexa::make_sub_module<score_mapping>},
    {"score_sum", pexa::make_sub_module<score_sum>},
    {"score_fusion", pexa::make_sub_module<score_fusion>},
    {"flow_decision", pexa::make_sub_module<flow_decision>},
};

}  // namespace

pexa::submod_table<submod_data> submod_rows() { return {"scorecalc_submod_factory", k_submods}; }

int scorecalc_submod_factory::produce(const char* names) {
  // The filtered string is a temporary, so its pointer is valid only until the base call returns.
  return submod_factory::produce(pexa::names_listed_once(names, "scorecalc_submod_factory").c_str());
}

}  // namespace scorecalc

#pragma once
// The factory of score-computation sub-modules (pexa::submod_factory over the name table in
// submod_factory.cpp). "scorecalc_sub_module" makes a plain sub_module_base named
// "sub_module_base"; "flow_decision" the flow decision; "score_mapping" the score mapping;
// "score_sum" the score sum; "score_fusion" the score fusion.
//
// A name listed twice is made once: the repeat is skipped with a warning line, so the name map
// and the list always hold the same products.
#include "engine/control/module/submodule/submod_factory.h"
#include "engine/scoring/scorecalc/submod_data.h"

class cfghelper_scorecalc;

namespace scorecalc {

pexa::submod_table<submod_data> submod_rows();

class scorecalc_submod_factory : public pexa::submod_factory<submod_data, cfghelper_scorecalc, submod_rows> {
 public:
  int produce(const char* names) override;
};

}  // namespace scorecalc

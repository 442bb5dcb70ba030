#pragma once
// The factory of score-computation sub-modules: one new sub-module per name of the configured
// list, made from the name table (names compared whole, case included) and kept in list order
// and by name; the factory owns them. "scorecalc_sub_module" makes a plain sub_module_base named
// "sub_module_base"; "flow_decision" the flow decision; "score_mapping" the score mapping. "score_sum" and
// "score_fusion" make nothing until their classes exist (the module's init then fails with -1
// after the factory's line), as does a name outside the table.
//
// A name listed twice is made once: the repeat is skipped with a warning line, so the name map
// and the list always hold the same products.
#include "engine/scoring/scorecalc/sub_module_i.h"
#include "engine/text/paper/factory_base.h"

class cfghelper_scorecalc;

namespace scorecalc {

class scorecalc_submod_factory : public factory_mod_base<sub_module_i, cfghelper_scorecalc> {
 public:
  scorecalc_submod_factory();
  // Keeps the shared record for attach_submod_data: 0.
  virtual int set_submod_data(submod_data* data) {
    data_ = data;
    return 0;
  }
  // Hands the kept record to every product in list order; the first non-zero answer stops the
  // walk and is returned.
  virtual int attach_submod_data();
  int produce(const char* names) override;
  // The product of the name table, or null.
  sub_module_i* create(const char* name) override;

  submod_data* kept_data() const { return data_; }

 private:
  submod_data* data_ = nullptr;
};

}  // namespace scorecalc

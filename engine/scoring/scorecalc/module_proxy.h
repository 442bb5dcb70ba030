#pragma once
// The score-computation module's proxy: it owns the record shared with the sub-modules and the
// sub-module factory, and forwards every life-cycle step of the module to the sub-modules in the
// order of the configured list (sub_module\value). A step stops at the first sub-module that
// answers non-zero, logs "scorecalc::module_proxy::<step> <name> execute failed!" and answers
// that code.
//
// init produces the configured sub-modules (deleting those of an earlier init), hands them the
// record and initialises them in order: the first failing init's code, else the production's (0,
// or -1 when a name made nothing; the sub-modules made before it are initialised all the same).
// fini empties the record and deletes the sub-modules only when every fini succeeded; reset
// empties the record first. One thread at a time; no lock.
#include <memory>

#include "engine/scoring/scorecalc/submod_data.h"
#include "engine/scoring/scorecalc/submod_factory.h"

namespace scorecalc {

class module_proxy {
 public:
  module_proxy();
  // A proxy over another factory (tests script their sub-modules through it).
  explicit module_proxy(std::unique_ptr<scorecalc_submod_factory> factory);
  ~module_proxy();
  module_proxy(const module_proxy&) = delete;
  module_proxy& operator=(const module_proxy&) = delete;

  int submod_register();
  int init();
  int fini();
  int reset();
  int ready();
  int first_run(int pass);
  int run(int pass);
  int final_run(int pass);
  int clear();

  // The shared record, made (empty) when missing.
  submod_data* data();
  scorecalc_submod_factory& factory() { return *factory_; }

 private:
  template <class Step>
  int walk(const char* step_name, Step step);

  std::unique_ptr<submod_data> data_;
  std::unique_ptr<scorecalc_submod_factory> factory_;
};

}  // namespace scorecalc

#pragma once
// The module proxy of the speech-processing module: produces the configured sub-modules (key
// "value" of section "sub_module", names separated by "|") and runs each life-cycle step over them
// in list order, stopping at the first failure, whose code it returns after the line
// "speechproc::module_proxy::<step> <name> execute failed!" (warning level for ready, error level
// otherwise; the name is the one the sub-module was produced under). Nothing is rolled back.
//
// The proxy owns the shared record (made on first need, never reallocated) and, through its
// factory, every sub-module. reset empties the record's links; from then on every step but init
// answers 17 "没有初始化" with one error line until init runs with the links filled again. fini
// deletes the sub-modules and empties the record only when every sub-module finished.
//
// Driven by one evaluation thread at a time; takes no lock.
#include <memory>

#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/submod_factory.h"

namespace speechproc {

class module_proxy {
 public:
  module_proxy();
  // A proxy over another factory (tests script their products through it).
  explicit module_proxy(std::unique_ptr<speechproc_submod_factory> factory);
  ~module_proxy();
  module_proxy(const module_proxy&) = delete;
  module_proxy& operator=(const module_proxy&) = delete;

  // Produces the list, hands every product the record and initialises them in order: the first
  // failing init's code; else the production's result (0, or -1 when a name gave no product after
  // the line "speechproc::module_proxy::submod_register produce sub module(<list>) failed").
  int init();
  int fini();
  int reset();
  int ready();
  int run(int pass);
  int first_run(int pass);
  int final_run(int pass);
  int clear();
  int submod_register();

  // The shared record, made when there is none.
  submod_data* record();
  speechproc_submod_factory& factory() { return *factory_; }

 private:
  template <class Step>
  int fan_out(const char* step, bool warn, Step call);
  // 17 with the line when reset emptied the links and no init followed.
  int refuse_emptied(const char* step);

  std::unique_ptr<submod_data> record_;
  std::unique_ptr<speechproc_submod_factory> factory_;
  bool emptied_ = false;
};

}  // namespace speechproc

#pragma once
// The module proxy of the speech-processing module (pexa::submod_proxy): the configured list is
// the key "value" of section "sub_module"; a failed step is logged as
// "speechproc::module_proxy::<step> <name> execute failed!" (warning level for ready, error level
// otherwise; the name is the one the sub-module was produced under), the failed production as
// "speechproc::module_proxy::submod_register produce sub module(<list>) failed".
//
// reset empties the record's links; from then on every step but init answers 17 "没有初始化"
// with one error line until init runs with the links filled again. Destruction finishes the
// sub-modules as fini does, unless a reset emptied the links (then the factory deletes them
// unfinished).
#include <memory>

#include "engine/control/module/submodule/submod_proxy.h"
#include "engine/speech/submodules/submod_factory.h"

namespace speechproc {

class module_proxy final : public pexa::submod_proxy<submod_data, speechproc_submod_factory> {
 public:
  module_proxy();
  // A proxy over another factory (tests script their products through it).
  explicit module_proxy(std::unique_ptr<speechproc_submod_factory> factory);
  ~module_proxy() override;

  int init() override;
  int fini() override;
  int reset() override;
  int ready() override;
  int run(int pass) override;
  int first_run(int pass) override;
  int final_run(int pass) override;
  int clear() override;

 private:
  cfghelper_speechproc* configuration() override;
  const char* listed_names(const cfghelper_speechproc& cfg) override;
  // 17 with the line when reset emptied the links and no init followed.
  int refuse_emptied(const char* step);

  bool emptied_ = false;
};

}  // namespace speechproc

#pragma once
// The syllable-error sub-module "syll_error": init makes the strategy of
// syll_error\strategy\detectcalc_stg_name (sed_strategies.h); first_run hands it the paper and looks
// its resources up; final_run marks the whole recognised paper; clear, reset and fini drop the
// strategy (a later first_run then fails with 0x80000000 "FAIL" until the next init). It must run
// before "syll_stress", which adds its bit to the "serr_msg" this one writes whole.
#include <memory>

#include "engine/checks/detectcalc/sed_strategies.h"
#include "engine/checks/detectcalc/sub_module_base.h"

namespace detectcalc {

class syll_error : public sub_module_base {
 public:
  syll_error() : sub_module_base("syll_error") {}

  int init() override;
  int fini() override;
  int reset() override;
  int clear() override;
  int first_run(int pass) override;
  int final_run(int pass) override;

  sed_strategy* holder() const { return holder_.get(); }

 private:
  std::unique_ptr<sed_strategy> holder_;
  strategy_context context_;
};

}  // namespace detectcalc

/*
 * Owns one detection strategy and walks it through init, first_run and final_run. The context is a
 * member, so it outlives the first_run call that hands over its address, and it is filled before
 * the strategy's own init runs.
 */
#include "engine/checks/detectcalc/syll_error.h"

#include <new>

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"
#include "engine/checks/detectcalc/paper_access.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace detectcalc {

int syll_error::init() {
  const std::string name = data() && data()->cfg ? data()->cfg->syll_error.detectcalc_stg_name : std::string();
  // A holder whose strategy() is null still passes here; first_run catches that case.
  holder_.reset(new (std::nothrow) sed_strategy(make_strategy(name)));
  return holder_ ? 0 : scom::ret_code(scom::ec::alloc_failed);
}

// fini comes before the holder is dropped, and the null check lets a second call pass, as when
// fini follows reset.
int syll_error::clear() {
  if (holder_) holder_->fini();
  holder_.reset();
  return 0;
}

int syll_error::fini() {
  clear();
  return sub_module_base::fini();
}

int syll_error::reset() { return clear(); }

int syll_error::first_run(int) {
  step_scope s("detectcalc::syll_error::first_run");
  const submod_data* d = data();
  context_ = strategy_context{d ? d->cfg : nullptr, d ? d->data_mgr : nullptr, d ? d->attr_pools : nullptr, rec_inst(),
                              paper_inst()};
  if (!holder_ || !holder_->strategy()) {
    log_error("sed_strategy init new detectcalc strategy failed!");
    log_error("detectcalc::syll_error::first_run detectcalc_strategy init failed!");
    return scom::ret_code(scom::ec::fail);
  }
  holder_->strategy()->set_context(&context_);
  if (const int rc = holder_->init()) {
    log_error("detectcalc::syll_error::first_run detectcalc_strategy init failed!");
    return rc;
  }
  return 0;
}

int syll_error::final_run(int) {
  step_scope s("detectcalc::syll_error::final_run");
  // Without a holder the step reports failure instead of dereferencing null.
  const int rc = holder_ ? holder_->process() : scom::ret_code(scom::ec::fail);
  if (rc != 0) log_error("detectcalc::syll_error::final_run detectcalc_strategy process failed!");
  return rc;
}

}  // namespace detectcalc

#include "engine/speech/module/speech_processing.h"

#include "engine/control/module/module_log.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"

namespace speechproc {

speech_processing::speech_processing() : speech_processing(std::make_unique<module_proxy>()) {}

speech_processing::speech_processing(std::unique_ptr<module_proxy> proxy) : proxy_(std::move(proxy)) {
  set_name("speechproc");
  pexa::open_own_module_log("speechproc");
}

speech_processing::~speech_processing() {
  proxy_.reset();  // finishes and deletes the sub-modules while the configuration still exists
}

int speech_processing::init() {
  module_base::init();  // time, amount and flags; the owned objects go
  pools_.release();
  if (auto* holder = static_cast<cfg_holder*>(*pexa::get_cfg_holder())) global_unit_ = holder->find(name_);
  if (const int rc = config_.load_cfg_vars(global_unit_, module_unit_, common_unit_)) return rc;
  submod_data* record = proxy_->record();
  record->cfg = &config_;
  record->data_mgr = static_cast<eva_data_mgr_i*>(data_);
  record->callback = callback_;
  record->callback_context = context_;
  record->pools = &pools_;
  return proxy_->init();
}

int speech_processing::fini() {
  proxy_->fini();  // its answer is not the module's
  module_base::fini();
  pools_.release();
  return 0;
}

int speech_processing::reset() { return proxy_->reset(); }

int speech_processing::ready() {
  ready_ = proxy_->ready() == 0;
  return 0;
}

int speech_processing::run(int pass) {
  has_run_ = true;
  return proxy_->run(pass);
}

int speech_processing::first_run(int pass) { return proxy_->first_run(pass); }
int speech_processing::final_run(int pass) { return proxy_->final_run(pass); }
int speech_processing::clear() { return proxy_->clear(); }

int speech_processing::set_data(void* data_mgr) {
  data_ = data_mgr;
  proxy_->record()->data_mgr = static_cast<eva_data_mgr_i*>(data_mgr);
  return 0;
}

void speech_processing::set_callback(void* callback) {
  callback_ = callback;
  proxy_->record()->callback = callback;
}

void speech_processing::set_callback_context(void* context) {
  context_ = context;
  proxy_->record()->callback_context = context;
}

}  // namespace speechproc

#include "engine/scoring/scorecalc/scoring_computing.h"

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"

namespace scorecalc {

scoring_computing::scoring_computing() : scoring_computing(std::make_unique<module_proxy>()) {}

scoring_computing::scoring_computing(std::unique_ptr<module_proxy> proxy) : proxy_(std::move(proxy)) {
  set_name("scorecalc");
}

scoring_computing::~scoring_computing() {
  proxy_.reset();  // finishes and deletes the sub-modules while the configuration still exists
  attr_pools_.release();
}

int scoring_computing::init() {
  module_base::init();
  attr_pools_.release();
  if (auto* holder = static_cast<cfg_holder*>(*pexa::get_cfg_holder())) global_unit_ = holder->find(name_);
  if (const int rc = cfg_.load_cfg_vars(global_unit_, module_unit_, common_unit_)) return rc;
  submod_data& d = *proxy_->data();
  d.cfg = &cfg_;
  d.data_mgr = static_cast<eva_data_mgr_i*>(data_);
  d.proc_ctx_a = callback_;
  d.proc_ctx_b = context_;
  d.attr_pools = &attr_pools_;
  return proxy_->init();
}

int scoring_computing::fini() {
  proxy_->fini();  // its answer is not the module's
  module_base::fini();
  attr_pools_.release();
  return 0;
}

int scoring_computing::reset() { return proxy_->reset(); }

int scoring_computing::ready() {
  ready_ = proxy_->ready() == 0;
  return 0;
}

int scoring_computing::run(int pass) {
  has_run_ = true;
  return proxy_->run(pass);
}

int scoring_computing::first_run(int pass) { return proxy_->first_run(pass); }
int scoring_computing::final_run(int pass) { return proxy_->final_run(pass); }
int scoring_computing::clear() { return proxy_->clear(); }

int scoring_computing::set_data(void* data_mgr) {
  data_ = data_mgr;
  proxy_->data()->data_mgr = static_cast<eva_data_mgr_i*>(data_mgr);
  return 0;
}

void scoring_computing::set_callback(void* callback) {
  callback_ = callback;
  proxy_->data()->proc_ctx_a = callback;
}

void scoring_computing::set_callback_context(void* context) {
  context_ = context;
  proxy_->data()->proc_ctx_b = context;
}

}  // namespace scorecalc

#include "engine/features/featextract/feature_extracting.h"

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"

namespace featextract {

feature_extracting::feature_extracting() : feature_extracting(std::make_unique<module_proxy>()) {}

feature_extracting::feature_extracting(std::unique_ptr<module_proxy> proxy) : proxy_(std::move(proxy)) {
  set_name("featextract");
}

feature_extracting::~feature_extracting() {
  proxy_.reset();  // finishes and deletes the sub-modules while the configuration still exists
  attr_map_.release();
}

int feature_extracting::init() {
  module_base::init();
  attr_map_.release();
  if (auto* holder = static_cast<cfg_holder*>(*pexa::get_cfg_holder())) global_unit_ = holder->find(name_);
  if (const int rc = cfg_.load_cfg_vars(global_unit_, module_unit_, common_unit_)) return rc;
  submod_data& d = *proxy_->data();
  d.cfg = &cfg_;
  d.data_mgr = static_cast<eva_data_mgr_i*>(data_);
  d.callback = callback_;
  d.instance = context_;
  d.attr_map = &attr_map_;
  return proxy_->init();
}

int feature_extracting::fini() {
  proxy_->fini();  // its answer is not the module's
  module_base::fini();
  attr_map_.release();
  return 0;
}

int feature_extracting::reset() { return proxy_->reset(); }

int feature_extracting::ready() {
  ready_ = proxy_->ready() == 0;
  return 0;
}

int feature_extracting::run(int pass) {
  has_run_ = true;
  return proxy_->run(pass);
}

int feature_extracting::first_run(int pass) { return proxy_->first_run(pass); }
int feature_extracting::final_run(int pass) { return proxy_->final_run(pass); }
int feature_extracting::clear() { return proxy_->clear(); }

int feature_extracting::set_data(void* data_mgr) {
  data_ = data_mgr;
  proxy_->data()->data_mgr = static_cast<eva_data_mgr_i*>(data_mgr);
  return 0;
}

void feature_extracting::set_callback(void* callback) {
  callback_ = callback;
  proxy_->data()->callback = callback;
}

void feature_extracting::set_callback_context(void* instance) {
  context_ = instance;
  proxy_->data()->instance = instance;
}

}  // namespace featextract

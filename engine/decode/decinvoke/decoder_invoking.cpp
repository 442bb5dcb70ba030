#include "engine/decode/decinvoke/decoder_invoking.h"

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"

namespace decinvoke {

decoder_invoking::decoder_invoking() : decoder_invoking(std::make_unique<decinvoke_business>()) {}

decoder_invoking::decoder_invoking(std::unique_ptr<decinvoke_business> flow) : flow_(std::move(flow)) {
  set_name("decinvoke");
}

decoder_invoking::~decoder_invoking() {
  flow_.reset();  // finishes and deletes the sub-modules while the configuration still exists
}

int decoder_invoking::init() {
  module_base::init();
  value_heap_.release();
  if (auto* holder = static_cast<cfg_holder*>(*pexa::get_cfg_holder())) global_unit_ = holder->find(name_);
  if (const int rc = config_.load_cfg_vars(global_unit_, module_unit_, common_unit_)) return rc;
  submod_refs refs;
  refs.params = &config_;
  refs.this_eva_data = static_cast<eva_data_mgr_i*>(data_);
  refs.module_unit = global_unit_;
  refs.proc_unit = module_unit_;
  refs.callback = callback_;
  refs.owner = context_;
  refs.value_heap = &value_heap_;
  flow_->copy_refs(refs);
  return flow_->init();
}

int decoder_invoking::fini() {
  flow_->fini();  // its answer is not the module's
  module_base::fini();
  value_heap_.release();
  return 0;
}

int decoder_invoking::reset() { return flow_->reset(); }

int decoder_invoking::ready() {
  ready_ = flow_->ready() == 0;
  return 0;
}

int decoder_invoking::run(int pass) {
  has_run_ = true;
  return flow_->run(pass);
}

int decoder_invoking::first_run(int pass) {
  has_run_ = true;
  return flow_->first_run(pass);
}

int decoder_invoking::final_run(int pass) { return flow_->final_run(pass); }
int decoder_invoking::clear() { return flow_->clear(); }

int decoder_invoking::set_data(void* data_mgr) {
  data_ = data_mgr;
  submod_refs refs = flow_->data()->refs();
  refs.this_eva_data = static_cast<eva_data_mgr_i*>(data_mgr);
  return flow_->copy_refs(refs);
}

void decoder_invoking::set_callback(void* callback) {
  callback_ = callback;
  submod_refs refs = flow_->data()->refs();
  refs.callback = callback;
  flow_->copy_refs(refs);
}

void decoder_invoking::set_callback_context(void* owner) {
  context_ = owner;
  submod_refs refs = flow_->data()->refs();
  refs.owner = owner;
  flow_->copy_refs(refs);
}

}  // namespace decinvoke

#include "engine/scoring/scorecalc/module_proxy.h"

#include "engine/framework/log.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"

namespace scorecalc {

module_proxy::module_proxy() : module_proxy(std::make_unique<scorecalc_submod_factory>()) {}

module_proxy::module_proxy(std::unique_ptr<scorecalc_submod_factory> factory) : factory_(std::move(factory)) {}

module_proxy::~module_proxy() {
  for (auto& [name, product] : *factory_) product->fini();
  factory_.reset();  // the sub-modules go before the record they point to
  data_.reset();
}

submod_data* module_proxy::data() {
  if (!data_) data_ = std::make_unique<submod_data>();
  return data_.get();
}

template <class Step>
int module_proxy::walk(const char* step_name, Step step) {
  for (auto& [name, product] : *factory_) {
    if (const int rc = step(product)) {
      log_error("scorecalc::module_proxy::%s %s execute failed!", step_name, product->name());
      return rc;
    }
  }
  return 0;
}

int module_proxy::submod_register() {
  cfghelper_scorecalc* cfg = data()->cfg;
  factory_->set_cfg(cfg);
  const char* list = cfg ? cfg->sub_module.c_str() : "";
  const int rc = factory_->produce(list);
  if (rc != 0) log_error("scorecalc::module_proxy::submod_register produce sub module(%s) failed", list);
  return rc;
}

int module_proxy::init() {
  const int produced = submod_register();
  factory_->set_submod_data(data());
  factory_->attach_submod_data();
  if (const int rc = walk("init", [](sub_module_i* m) { return m->init(); })) return rc;
  return produced;
}

int module_proxy::fini() {
  if (const int rc = walk("fini", [](sub_module_i* m) { return m->fini(); })) return rc;
  data()->empty();
  factory_->clear();
  return 0;
}

int module_proxy::reset() {
  data()->empty();
  return walk("reset", [](sub_module_i* m) { return m->reset(); });
}

int module_proxy::ready() {
  return walk("ready", [](sub_module_i* m) { return m->ready(); });
}

int module_proxy::first_run(int pass) {
  return walk("first_run", [pass](sub_module_i* m) { return m->first_run(pass); });
}

int module_proxy::run(int pass) {
  return walk("run", [pass](sub_module_i* m) { return m->run(pass); });
}

int module_proxy::final_run(int pass) {
  return walk("final_run", [pass](sub_module_i* m) { return m->final_run(pass); });
}

int module_proxy::clear() {
  return walk("clear", [](sub_module_i* m) { return m->clear(); });
}

}  // namespace scorecalc

#include "engine/speech/submodules/module_proxy.h"

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/module/cfghelper_speechproc.h"

namespace speechproc {

module_proxy::module_proxy() : module_proxy(std::make_unique<speechproc_submod_factory>()) {}

module_proxy::module_proxy(std::unique_ptr<speechproc_submod_factory> factory)
    : record_(std::make_unique<submod_data>()), factory_(std::move(factory)) {}

module_proxy::~module_proxy() {
  if (!emptied_) fini();  // after a reset the links are empty: the factory deletes them unfinished
  record_.reset();
  factory_.reset();
}

submod_data* module_proxy::record() {
  if (!record_) record_ = std::make_unique<submod_data>();
  return record_.get();
}

template <class Step>
int module_proxy::fan_out(const char* step, bool warn, Step call) {
  for (auto it = factory_->begin(); it != factory_->end(); ++it) {
    if (const int rc = call(it->second)) {
      if (warn) log_warning("speechproc::module_proxy::%s %s execute failed!", step, it->first.c_str());
      else log_error("speechproc::module_proxy::%s %s execute failed!", step, it->first.c_str());
      return rc;
    }
  }
  return 0;
}

int module_proxy::refuse_emptied(const char* step) {
  if (!emptied_) return 0;
  log_error("speechproc::module_proxy::%s the sub-module links were emptied by reset, init first!", step);
  return scom::ret_code(scom::ec::not_initialised);
}

int module_proxy::submod_register() {
  const cfghelper_speechproc* cfg = record()->cfg;
  const char* list = cfg ? cfg->sub_module.value.c_str() : "";
  const int rc = factory_->produce(list);
  if (rc != 0) log_error("speechproc::module_proxy::submod_register produce sub module(%s) failed", list);
  return rc;
}

int module_proxy::init() {
  emptied_ = false;
  const int produced = submod_register();
  factory_->set_submod_data(record());
  factory_->assign_submod_data();
  if (const int rc = fan_out("init", false, [](sub_module_i* m) { return m->init(); })) return rc;
  return produced;
}

int module_proxy::fini() {
  if (const int rc = refuse_emptied("fini")) return rc;
  if (const int rc = fan_out("fini", false, [](sub_module_i* m) { return m->fini(); })) return rc;
  factory_->clear();
  if (record_) record_->clear();
  return 0;
}

int module_proxy::reset() {
  if (const int rc = refuse_emptied("reset")) return rc;
  if (record_) record_->clear();
  emptied_ = true;
  return fan_out("reset", false, [](sub_module_i* m) { return m->reset(); });
}

int module_proxy::ready() {
  if (const int rc = refuse_emptied("ready")) return rc;
  return fan_out("ready", true, [](sub_module_i* m) { return m->ready(); });
}

int module_proxy::run(int pass) {
  if (const int rc = refuse_emptied("run")) return rc;
  return fan_out("run", false, [pass](sub_module_i* m) { return m->run(pass); });
}

int module_proxy::first_run(int pass) {
  if (const int rc = refuse_emptied("first_run")) return rc;
  return fan_out("first_run", false, [pass](sub_module_i* m) { return m->first_run(pass); });
}

int module_proxy::final_run(int pass) {
  if (const int rc = refuse_emptied("final_run")) return rc;
  return fan_out("final_run", false, [pass](sub_module_i* m) { return m->final_run(pass); });
}

int module_proxy::clear() {
  if (const int rc = refuse_emptied("clear")) return rc;
  return fan_out("clear", false, [](sub_module_i* m) { return m->clear(); });
}

}  // namespace speechproc

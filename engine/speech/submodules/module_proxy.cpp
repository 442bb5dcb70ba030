/*
 * Guards the generic sub-module proxy against use after its links were emptied. One flag,
 * emptied_, carries the state: reset sets it, init clears it, and the other steps check it through
 * refuse_emptied before they forward to the base class.
 */
#include "engine/speech/submodules/module_proxy.h"

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/module/cfghelper_speechproc.h"

namespace speechproc {

namespace {
constexpr pexa::submod_proxy_lines k_lines{"speechproc::module_proxy", true, true, "speechproc::module_proxy", true};
}  // namespace

module_proxy::module_proxy() : module_proxy(std::make_unique<speechproc_submod_factory>()) {}

module_proxy::module_proxy(std::unique_ptr<speechproc_submod_factory> factory)
    : submod_proxy(k_lines, std::move(factory)) {}

// Calls this class's own fini, since virtual dispatch in a destructor goes no further down. The
// flag is tested first to avoid the error line that fini would log.
module_proxy::~module_proxy() {
  if (!emptied_) fini();  // after a reset the links are empty: the factory deletes them unfinished
}

cfghelper_speechproc* module_proxy::configuration() { return data()->cfg; }
const char* module_proxy::listed_names(const cfghelper_speechproc& cfg) { return cfg.sub_module.value.c_str(); }

int module_proxy::refuse_emptied(const char* step) {
  if (!emptied_) return 0;
  log_error("speechproc::module_proxy::%s the sub-module links were emptied by reset, init first!", step);
  return scom::ret_code(scom::ec::not_initialised);
}

int module_proxy::init() {
  // Cleared before the base init runs, so the steps are let through again even if that init fails.
  emptied_ = false;
  return submod_proxy::init();
}

int module_proxy::fini() {
  if (const int rc = refuse_emptied("fini")) return rc;
  return submod_proxy::fini();
}

int module_proxy::reset() {
  if (const int rc = refuse_emptied("reset")) return rc;
  // Set before the base reset, so its failure still leaves the proxy closed. A second reset in a
  // row is refused.
  emptied_ = true;
  return submod_proxy::reset();
}

int module_proxy::ready() {
  if (const int rc = refuse_emptied("ready")) return rc;
  return submod_proxy::ready();
}

int module_proxy::run(int pass) {
  if (const int rc = refuse_emptied("run")) return rc;
  return submod_proxy::run(pass);
}

int module_proxy::first_run(int pass) {
  if (const int rc = refuse_emptied("first_run")) return rc;
  return submod_proxy::first_run(pass);
}

int module_proxy::final_run(int pass) {
  if (const int rc = refuse_emptied("final_run")) return rc;
  return submod_proxy::final_run(pass);
}

int module_proxy::clear() {
  if (const int rc = refuse_emptied("clear")) return rc;
  return submod_proxy::clear();
}

}  // namespace speechproc

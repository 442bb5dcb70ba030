/*
 * Steps the configured sub-modules through the factory's list: ready stops after the first entry,
 * reset reaches the whole list once the shared record has forgotten the evaluation.
 */
#include "engine/checks/exceptcheck/module_proxy.h"

#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"

namespace exceptcheck {

namespace {
constexpr pexa::submod_proxy_lines k_lines{"exceptcheck::module_proxy", false, false, "exceptcheck::module_proxy",
                                           false};
}  // namespace

module_proxy::module_proxy() : module_proxy(std::make_unique<exceptcheck_submod_factory>()) {}

module_proxy::module_proxy(std::unique_ptr<exceptcheck_submod_factory> factory)
    : submod_proxy(k_lines, std::move(factory)) {}

// Finishing is started here because virtual calls still reach this class's overrides; from the
// base destructor they would not.
module_proxy::~module_proxy() { finish_each(); }

int module_proxy::ready() {
  auto it = factory().begin();
  if (it == factory().end()) return -1;
  // A nonzero code counts as a failure and is handed back unchanged after logging.
  if (const int rc = it->second->ready()) {
    pexa::log_submod_failure(k_lines, "ready", it->second->name());
    return rc;
  }
  return 0;
}

int module_proxy::reset() {
  data()->forget_evaluation();
  return walk("reset", [](product_type* m) { return m->reset(); });
}

cfghelper_exceptcheck* module_proxy::configuration() { return data()->cfg; }
const char* module_proxy::listed_names(const cfghelper_exceptcheck& cfg) { return cfg.sub_module.c_str(); }

}  // namespace exceptcheck

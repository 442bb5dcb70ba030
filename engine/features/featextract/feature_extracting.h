#pragma once
// The feature-extraction module ("featextract", pexa::submod_module): init reads
// cfghelper_featextract and has the proxy produce and initialise the configured sub-modules;
// every later step is handed to the proxy. The record's links are cfg, data_mgr, callback,
// instance (the callback's context) and attr_map (the module's pools, from which the sub-modules
// take the values they write as node attributes).
#include <memory>

#include "engine/control/module/module_mngr_base.h"
#include "engine/control/module/submodule/submod_module.h"
#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/features/featextract/module_proxy.h"

namespace featextract {

class feature_extracting : public pexa::submod_module<module_proxy> {
 public:
  feature_extracting();
  // A module over another proxy (tests script the sub-modules through its factory).
  explicit feature_extracting(std::unique_ptr<module_proxy> proxy);
};

class featextract_mngr final : public pexa::module_mngr_base<feature_extracting> {
 public:
  featextract_mngr() { init(1024); }
};

}  // namespace featextract

#pragma once
// The feature-extraction module ("featextract"): it computes nothing itself. init reads the
// configuration (cfghelper_featextract, from the holder's unit "featextract" as the own unit and
// the category's module and common sections) and has the proxy produce and initialise the
// configured sub-modules; every later step is handed to the proxy.
//
// ready always answers 0 and sets the ready flag when every sub-module is ready. run sets the
// run mark first, so the step procedure books its fixed time for it. fini always answers 0. The
// setters of the data manager, the callback and the instance also put the value into the shared
// record.
//
// The module's pool map (attr_map) holds the values the sub-modules write as node attributes; it
// is emptied by init, fini and destruction. One instance is driven by one thread at a time.
#include <memory>

#include "engine/control/heap/heap_mgr.h"
#include "engine/control/module/module_base.h"
#include "engine/control/module/module_mngr_base.h"
#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/features/featextract/module_proxy.h"

namespace featextract {

class feature_extracting : public pexa::module_base {
 public:
  feature_extracting();
  // A module over another proxy (tests script the sub-modules through its factory).
  explicit feature_extracting(std::unique_ptr<module_proxy> proxy);
  ~feature_extracting() override;

  int init() override;
  int fini() override;
  int reset() override;
  int ready() override;
  int run(int pass) override;
  int first_run(int pass) override;
  int final_run(int pass) override;
  int clear() override;
  int set_data(void* data_mgr) override;
  void set_callback(void* callback) override;
  void set_callback_context(void* instance) override;

  cfghelper_featextract& config() { return cfg_; }
  module_proxy& proxy() { return *proxy_; }
  heap_mgr& attr_map() { return attr_map_; }
  cfgunit* own_unit() const { return global_unit_; }

 private:
  heap_mgr attr_map_;
  cfghelper_featextract cfg_;
  std::unique_ptr<module_proxy> proxy_;
};

class featextract_mngr final : public pexa::module_mngr_base<feature_extracting> {
 public:
  featextract_mngr() { init(1024); }
};

}  // namespace featextract

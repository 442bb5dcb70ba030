#pragma once
// The empty module ("empty"): a step module that does no work. A category's chain names it where
// a module must stand but nothing is computed; it becomes ready at once and every step succeeds.
#include "engine/control/module/module_base.h"
#include "engine/control/module/module_mngr_base.h"
#include "engine/framework/cfghelper.h"

namespace ept {

// The module's configuration reader: no keys of its own; the module never asks it to read.
class cfghelper_empty : public cfghelper_global {
 public:
  cfghelper_empty() { module_name = "empty"; }
};

class empty : public pexa::module_base {
 public:
  empty();
  ~empty() override;
  // The holder's unit "empty" (when a holder exists) as the global unit, then the default init.
  // Never fails for missing configuration.
  int init() override;

  cfghelper_empty& config() { return config_; }

 private:
  cfghelper_empty config_;
};

class empty_mngr final : public pexa::module_mngr_base<empty> {};

}  // namespace ept

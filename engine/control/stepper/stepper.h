#pragma once
// The step procedure: the module chain of one evaluation category. load_modules creates one
// instance of every module the category's list names (through each module library's
// "module_mngr"), gives it its configuration units and orders the chain by the modules'
// configured priorities ("pri" of the unit "module\<name>", 1000 without one; equal priorities
// keep the list's order). process drives the chain once within a time budget: ready and first run
// while modules become ready, run while a module's estimated cost fits the budget left (every
// ready module on the final call), final run on the final call, and clear after the final call or
// a failure.
//
// A procedure takes no lock: one evaluation thread drives it at a time.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/ifaces/module_if.h"
#include "engine/control/stepper/pcd_base.h"

namespace pcd {

class stepper : public stepper_i {
 public:
  stepper();
  ~stepper() override;

  // Forgets data, configuration and chain (without destroying module instances) and starts anew.
  int open() override;
  // Warns when the chain did not finish, then unloads the modules.
  int close() override;
  // Forgets data and configuration and unloads the modules; the stored list stays.
  int reset() override;
  int load_modules(const pcd_set* flow) override;
  int module_count() override { return static_cast<int>(run_order_.size()); }
  int unload_modules() override;
  void set_config(cfgunit* unit) override { config_ = unit; }
  void set_data(void* data) override { data_ = data; }
  // left_time: the budget of this call in milliseconds and the amount charged to each run.
  int process(int left_time, int is_final) override;

  // The chain in run order, with priorities (observation for tests).
  const std::vector<std::pair<pexa::module_i*, std::int32_t>>& run_order() const { return run_order_; }

 private:
  struct loaded_module {
    std::uint32_t handle = 0;
    pexa::module_mngr_i* mngr = nullptr;
    std::string name;
  };
  int load_mod_unit(const std::string& name);
  // ready, then first run when the module became ready: 0 or the failing call's code (logged).
  int prepare(pexa::module_i* m);
  void unload_all();

  void* data_ = nullptr;
  cfgunit* config_ = nullptr;
  pcd_set request_;
  bool counter_ = false;
  std::int64_t frequency_ = 0;
  std::int64_t run_start_ = 0, run_end_ = 0;
  bool first_ = true;
  bool stopped_ = false;
  std::vector<std::pair<pexa::module_i*, std::int32_t>> run_order_;
  std::vector<loaded_module> loaded_;
};

}  // namespace pcd

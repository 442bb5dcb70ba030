#pragma once
// Tests only: a step-module library inside a test program: a module object of the given name
// joined to the ring right after the main module, whose foundry serves "module_mngr" (the
// manager singleton of Mngr) as a module library's does. It leaves the ring when it goes.
#include "engine/control/ifaces/module_if.h"
#include "engine/framework/module.h"

namespace module_test {

template <class Mngr>
class in_process_step_module {
 public:
  explicit in_process_step_module(const char* name) {
    module_.init(nullptr, name, "sr", scom::main_module());
    module_.add_if(scom::k_foundry_name, static_cast<scom::if_foundry*>(&foundry_), 1);
  }
  ~in_process_step_module() { module_.detach(); }
  in_process_step_module(const in_process_step_module&) = delete;
  in_process_step_module& operator=(const in_process_step_module&) = delete;

 private:
  scom::if_foundry_impl<scom::if_singleton<pexa::module_mngr_i, Mngr>> foundry_;
  scom::shdll_mod<scom::module_of_unknown> module_;
};

}  // namespace module_test

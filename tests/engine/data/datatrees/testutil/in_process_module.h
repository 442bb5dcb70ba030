#pragma once
// Tests only: the data-manager module "data_mngr" inside a test program, without loading its
// library: a module object joined into the ring right after host (the main module when null)
// that publishes the module's foundry; it leaves the ring when it goes.
#include "engine/data/datatrees/datatrees_foundry.h"
#include "engine/framework/module.h"

namespace datatrees_test {

class in_process_module {
 public:
  explicit in_process_module(scom::i_shdll_mod* host = nullptr) {
    module_.init(nullptr, "data_mngr", "sr", host ? host : scom::main_module());
    module_.add_if(scom::k_foundry_name, static_cast<scom::data_mngr_foundry_i*>(&foundry_), 1);
  }
  ~in_process_module() { module_.detach(); }
  in_process_module(const in_process_module&) = delete;
  in_process_module& operator=(const in_process_module&) = delete;

  datatrees::foundry& objects() { return foundry_; }

 private:
  datatrees::foundry foundry_;
  scom::shdll_mod<scom::module_of_unknown> module_;
};

}  // namespace datatrees_test

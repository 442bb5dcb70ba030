#pragma once
// Tests only: this test program as the engine interface's module "main", on which the test
// publishes what the interface would publish ("LTS_helper", "tts_front_helper", ...).
#include "engine/framework/module.h"

namespace paper_test {

inline scom::shdll_mod_base* main_module() {
  return scom::get_module<scom::module_of_main>(nullptr, "main", nullptr, "sr");
}

inline void publish(const char* name, void* object) { main_module()->add_if(name, object, 1); }

}  // namespace paper_test

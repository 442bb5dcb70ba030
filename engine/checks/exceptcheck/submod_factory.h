#pragma once
// The factory of exception-checking sub-modules (pexa::submod_factory over the name table in
// submod_factory.cpp): "exceptcheck_sub_module" makes a plain sub_module_base,
// "abnormal_reading" the abnormal-reading check. Any other name makes nothing (the module's init
// then fails with -1).
//
// A name listed twice is made once: the repeat is skipped with a warning line, so the name map
// and the list always hold the same products.
#include "engine/control/module/submodule/submod_factory.h"
#include "engine/checks/exceptcheck/submod_data.h"

class cfghelper_exceptcheck;

namespace exceptcheck {

pexa::submod_table<submod_data> submod_rows();

class exceptcheck_submod_factory
    : public pexa::submod_factory<submod_data, cfghelper_exceptcheck, submod_rows> {
 public:
  int produce(const char* names) override;
};

}  // namespace exceptcheck

#pragma once
// The factory of sub-modules: one new sub-module per name of the configured list, made from the
// name table (names compared exactly), kept in list order and by name; the factory owns them.
// "speechproc_sub_module" makes a bare sub_module_base; the other names of the table make their
// sub-module class once that class exists, and nothing until then (the proxy's init then fails
// with -1 and the factory's log line), as does a name outside the table.
#include "engine/speech/submodules/sub_module_i.h"
#include "engine/text/paper/factory_base.h"

class cfghelper_speechproc;

namespace speechproc {

class speechproc_submod_factory : public factory_mod_base<sub_module_i, cfghelper_speechproc> {
 public:
  // Keeps the shared record for assign_submod_data: 0.
  virtual int set_submod_data(submod_data* data) {
    data_ = data;
    return 0;
  }
  // Hands the kept record to every product in list order; the first non-zero answer stops the
  // walk and is returned.
  virtual int assign_submod_data();
  // The product of the name table, or null.
  sub_module_i* create(const char* name) override;

  submod_data* kept_data() const { return data_; }

 private:
  submod_data* data_ = nullptr;
};

}  // namespace speechproc

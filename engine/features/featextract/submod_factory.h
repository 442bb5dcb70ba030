#pragma once
// The factory of feature-extraction sub-modules: one new sub-module per name of the configured
// list, made from the name table (names compared exactly, case included) and kept in list order
// and by name; the factory owns them. A name listed twice makes two objects (the map keeps the
// later one). "featextract_sub_module" makes a plain sub_module_base named "sub_module_base". A row
// makes nothing until its sub-module class exists (the module's init then fails with -1 after the
// factory's line), as does a name outside the table. A library may install a maker into a row
// that has none (install_maker), once, before any module instance is made.
#include <cstdint>

#include "engine/features/featextract/sub_module_i.h"
#include "engine/text/paper/factory_base.h"

class cfghelper_featextract;

namespace featextract {

using submod_maker = sub_module_i* (*)(const char* name);

class featextract_submod_factory : public factory_mod_base<sub_module_i, cfghelper_featextract> {
 public:
  featextract_submod_factory();
  // Keeps the shared record for spread_submod_data: 0.
  virtual int set_submod_data(submod_data* data) {
    data_ = data;
    return 0;
  }
  // Hands the kept record to every product in list order; the first non-zero answer stops the
  // walk and is returned.
  virtual int spread_submod_data();
  // The product of the name table, or null.
  sub_module_i* create(const char* name) override;
  // A word kept for the caller; nothing reads it.
  virtual void set_word(std::uintptr_t word) { word_ = word; }

  submod_data* kept_data() const { return data_; }

  // Gives the row of name its maker: true when the row exists and had none.
  static bool install_maker(const char* name, submod_maker make);

 private:
  submod_data* data_ = nullptr;
  std::uintptr_t word_ = 0;
};

}  // namespace featextract

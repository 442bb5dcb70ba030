#pragma once
// The factory of a module's sub-modules: one new sub-module per name of the configured list, made
// from the module's name table (names compared exactly, case included) and kept in list order and
// by name; the factory owns them. A name listed twice makes two objects (the map keeps the later
// one) unless the module's factory says otherwise. A row makes nothing until its sub-module class
// exists (the module's init then fails with -1 after the factory's line), as does a name outside
// the table. A library may install a maker into a row that has none (install_maker), once, before
// any module instance is made.
//
// The name table is the module's: Rows() answers it, defined in the module's submod_factory.cpp,
// one row per sub-module:
//   submod_row k_submods[] = {
//       {"mfcc_off_cmn", pexa::make_sub_module<mfcc_off_cmn>},
//       {"rnn_ac_ftr", nullptr},  // not built yet
//   };
//   pexa::submod_table<submod_data> submod_rows() { return {"", k_submods}; }
#include <atomic>
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "engine/control/module/submodule/sub_module.h"
#include "engine/framework/factory_base.h"

namespace pexa {

// Makes one sub-module for the row's name (null when out of memory).
template <class Data>
using submod_maker = sub_module_i<Data>* (*)(const char* name);

template <class Data>
struct submod_row {
  const char* name;
  std::atomic<submod_maker<Data>> make;  // null: the class is not built yet
};

// A module's name table, with the name its factory answers.
template <class Data>
struct submod_table {
  const char* factory_name;
  std::span<submod_row<Data>> rows;
};

// Makers for a row: a T made without arguments, or made with the row's name.
template <class T>
sub_module_i<typename T::data_type>* make_sub_module(const char*) {
  return new (std::nothrow) T();
}
template <class T>
sub_module_i<typename T::data_type>* make_named_sub_module(const char* name) {
  return new (std::nothrow) T(name);
}

// A '|' list of sub-module names with each name kept once, split and trimmed as the factory
// base splits them; a repeat is left out with a warning naming the factory. For factories that
// make a name listed twice only once.
std::string names_listed_once(const char* names, const char* factory_name);

template <class Data, class Cfg, submod_table<Data> (*Rows)()>
class submod_factory : public factory_mod_base<sub_module_i<Data>, Cfg> {
 public:
  using data_type = Data;
  using cfg_type = Cfg;
  using product_type = sub_module_i<Data>;
  using maker = submod_maker<Data>;

  submod_factory() { std::strncpy(this->name_, Rows().factory_name, sizeof this->name_ - 1); }

  // Keeps the shared record for bind_submod_data: 0.
  virtual int set_submod_data(Data* data) {
    data_ = data;
    return 0;
  }
  // Hands the kept record to every product in list order; the first non-zero answer stops the
  // walk and is returned.
  virtual int bind_submod_data() {
    for (auto& [name, product] : this->list_)
      if (const int rc = product->set_submod_data(data_)) return rc;
    return 0;
  }
  // The product of the name table, or null.
  product_type* create(const char* name) override {
    submod_row<Data>* row = row_of(name);
    maker make = row ? row->make.load() : nullptr;
    return make ? make(row->name) : nullptr;
  }

  Data* kept_data() const { return data_; }

  // Gives the row of name its maker: true when the row exists and had none.
  static bool install_maker(const char* name, maker make) {
    submod_row<Data>* row = row_of(name);
    maker none = nullptr;
    return row && make && row->make.compare_exchange_strong(none, make);
  }

 private:
  static submod_row<Data>* row_of(const char* name) {
    if (!name) return nullptr;
    for (submod_row<Data>& row : Rows().rows)
      if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
  }

  Data* data_ = nullptr;
};

}  // namespace pexa

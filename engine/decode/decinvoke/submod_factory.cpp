#include "engine/decode/decinvoke/submod_factory.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/decode/decinvoke/sub_module_base.h"

namespace decinvoke {

namespace {

sub_module_i* make_bare(const char*) { return new (std::nothrow) sub_module_base(); }

struct submod_row {
  const char* name;
  std::atomic<submod_maker> make;  // null: the class is not built yet
};

// The name table in its order of testing. Rows without a maker belong to sub-modules still to
// come; "fa_rec_paper" is the recognition-paper stand-in's row (installed by the library).
submod_row k_submods[] = {
    {"decinvoke_sub_module", make_bare},
    {"on_1st_fa", nullptr},
    {"on_2nd_fa", nullptr},
    {"on_1st_rec", nullptr},
    {"on_2nd_rec", nullptr},
    {"off_1stfa_before_adp", nullptr},
    {"off_1stfa_after_adp", nullptr},
    {"off_2ndfa_after_adp", nullptr},
    {"off_1strec_before_adp", nullptr},
    {"off_1strec_after_adp", nullptr},
    {"off_2ndrec_after_adp", nullptr},
    {"tone_evaluate", nullptr},
    {"adp", nullptr},
    {"rej", nullptr},
    {"trc", nullptr},
    {"sfr", nullptr},
    {"slt_map_data", nullptr},
    {"auto_track", nullptr},
    {"search", nullptr},
    {"fa_rec_paper", nullptr},
};

submod_row* row_of(const char* name) {
  if (!name) return nullptr;
  for (submod_row& row : k_submods)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

}  // namespace

sub_module_i* decinvoke_submod_factory::create(const char* name) {
  submod_row* row = row_of(name);
  submod_maker make = row ? row->make.load() : nullptr;
  return make ? make(row->name) : nullptr;
}

int decinvoke_submod_factory::bind_submod_data() {
  for (auto& [name, product] : list_)
    if (const int rc = product->set_submod_data(data_)) return rc;
  return 0;
}

bool decinvoke_submod_factory::install_maker(const char* name, submod_maker make) {
  submod_row* row = row_of(name);
  submod_maker none = nullptr;
  return row && make && row->make.compare_exchange_strong(none, make);
}

}  // namespace decinvoke

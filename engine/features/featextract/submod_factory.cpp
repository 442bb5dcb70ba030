#include "engine/features/featextract/submod_factory.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/features/featextract/feature_extract.h"
#include "engine/features/featextract/sub_module_base.h"

namespace featextract {

namespace {

sub_module_i* make_plain(const char*) { return new (std::nothrow) sub_module_base("sub_module_base"); }
sub_module_i* make_feature(const char*) { return new (std::nothrow) feature_extract(); }

struct submod_row {
  const char* name;
  std::atomic<submod_maker> make;  // null: the class is not built yet
};

// The name table. The pitch-smoothing sub-module has no class yet.
submod_row k_submods[] = {
    {"feature_extract", make_feature},
    {"pitch_smooth", nullptr},
    {"featextract_sub_module", make_plain},
};

submod_row* row_of(const char* name) {
  if (!name) return nullptr;
  for (submod_row& row : k_submods)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

}  // namespace

featextract_submod_factory::featextract_submod_factory() {
  std::strncpy(name_, "featextract_submod_factory", sizeof name_ - 1);
}

sub_module_i* featextract_submod_factory::create(const char* name) {
  submod_row* row = row_of(name);
  submod_maker make = row ? row->make.load() : nullptr;
  return make ? make(row->name) : nullptr;
}

int featextract_submod_factory::spread_submod_data() {
  for (auto& [name, product] : list_)
    if (const int rc = product->set_submod_data(data_)) return rc;
  return 0;
}

bool featextract_submod_factory::install_maker(const char* name, submod_maker make) {
  submod_row* row = row_of(name);
  submod_maker none = nullptr;
  return row && make && row->make.compare_exchange_strong(none, make);
}

}  // namespace featextract

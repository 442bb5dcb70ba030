#pragma once
// Tests only: the feature-extraction module's configuration over in-memory units (the shipped
// read_sentence category's "module\featextract" as the category section, its "module\common" as
// the common section, an empty own unit), and the shared scripted sub-modules and evaluation tree
// over its types.
#include <string>

#include "tests/engine/control/module/submodule/testutil/item_world.h"
#include "tests/engine/control/module/submodule/testutil/scripted_submods.h"
#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/features/featextract/sub_module_base.h"
#include "engine/features/featextract/submod_data.h"
#include "engine/features/featextract/submod_factory.h"

namespace featextract_test {

using submod_test::tree_world;
using submod_test::unit_at;
using script = submod_test::script<featextract::submod_data>;
using scripted_submod = submod_test::scripted_submod<featextract::sub_module_base>;
using scripted_factory = submod_test::scripted_factory<featextract::sub_module_base, featextract::featextract_submod_factory>;

inline std::string shipped_category_text() { return submod_test::shipped_cfg_text("category/read_sentence.cfu"); }

struct units {
  units() {
    cfgunit_ini::parse_text(&root, shipped_category_text(), 0, "read_sentence", "read_sentence.cfu");
    cfgunit* category = root.find_child("read_sentence");
    section.copy_to("", category->find_child("module\\featextract"));
    common.copy_to("", category->find_child("module\\common"));
  }
  units(const units&) = delete;
  units& operator=(const units&) = delete;

  int load() { return cfg.load_cfg_vars(&own, &section, &common); }

  cfgunit_ini_root root;
  cfgunit_ini own{"featextract", nullptr};
  cfgunit_ini section{"featextract", nullptr};
  cfgunit_ini common{"common", nullptr};
  cfghelper_featextract cfg;
};

// The module for the shared tests of the paper item binding (paper_item_suite.h).
struct paper_module {
  using units = featextract_test::units;
  using data = featextract::submod_data;
  using base = featextract::sub_module_base;
  static constexpr const char* label = "featextract::sub_module_base::ready";
};

}  // namespace featextract_test

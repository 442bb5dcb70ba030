#pragma once
// Tests only: the score-computation module's configuration over in-memory units (the shipped
// unit "scorecalc" as the own unit, an empty module section, the shipped read_sentence category's
// "module\common" as the category section), the shared scripted sub-modules over its types, and
// an evaluation tree whose current item gets nodes, flags and rec paper trees (roots named "rec")
// on request.
#include <map>
#include <string>

#include "tests/engine/control/module/submodule/testutil/item_world.h"
#include "tests/engine/control/module/submodule/testutil/scripted_submods.h"
#include "engine/control/named/named_data.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/sub_module_base.h"
#include "engine/scoring/scorecalc/submod_data.h"
#include "engine/scoring/scorecalc/submod_factory.h"

namespace scorecalc_test {

using submod_test::unit_at;
using script = submod_test::script<scorecalc::submod_data>;
using scripted_submod = submod_test::scripted_submod<scorecalc::sub_module_base>;
using scripted_factory = submod_test::scripted_factory<scorecalc::sub_module_base, scorecalc::scorecalc_submod_factory>;

inline std::string shipped_text(const std::string& relative) { return submod_test::shipped_cfg_text(relative); }

struct units {
  units() {
    cfgunit_ini::parse_text(&root, shipped_text("scorecalc.cfu"), 0, "scorecalc", "scorecalc.cfu");
    cfgunit_ini::parse_text(&root, shipped_text("category/read_sentence.cfu"), 1, "read_sentence", "read_sentence.cfu");
    own.copy_to("", root.find_child("scorecalc"));
    category.copy_to("", root.find_child("read_sentence\\module\\common"));
  }
  units(const units&) = delete;
  units& operator=(const units&) = delete;

  int load() { return cfg.load_cfg_vars(&own, &module, &category); }
  static void put(cfgunit_ini& unit, const std::string& path, const std::string& key, const std::string& value) {
    unit_at(&unit, path)->put_item(key, value, 0);
  }
  static void drop(cfgunit_ini& unit, const std::string& path, const std::string& key) {
    unit_at(&unit, path)->remove_item(key.c_str());
  }

  cfgunit_ini_root root;
  cfgunit_ini own{"scorecalc", nullptr};
  cfgunit_ini module{"scorecalc", nullptr};
  cfgunit_ini category{"common", nullptr};
  cfghelper_scorecalc cfg;
};

// The module for the shared tests of the paper item binding (paper_item_suite.h).
struct paper_module {
  using units = scorecalc_test::units;
  using data = scorecalc::submod_data;
  using base = scorecalc::sub_module_base;
  static constexpr const char* label = "scorecalc::sub_module_base::ready";
};

// The shared evaluation tree, its paper trees rooted "rec", with the flow flag and rec papers
// that hold values.
class tree_world : public submod_test::tree_world {
 public:
  tree_world() : submod_test::tree_world("rec") {}

  // A rec paper tree at path whose root holds these floats.
  paper_info_mgr* rec_paper(const char* path, const std::map<std::string, float>& values) {
    paper_info_mgr* t = hang_tree(path);
    for (const auto& [name, value] : values) set_ref_attr(t->get_root(), name.c_str(), value, k_attr_kind_output, &heap);
    return t;
  }
  void set_flag(DOMElement* node, bool value) { set_ref_attr(node, "ATTR_FLOW_FLAG", value, k_attr_kind_output, &heap); }
  // 1 / 0 for a stored flag, -1 for none.
  int flag(DOMElement* node) {
    bool value = false;
    return get_ref_attr("ATTR_FLOW_FLAG", node, &tree, &value) == 0 ? int(value) : -1;
  }
};

}  // namespace scorecalc_test

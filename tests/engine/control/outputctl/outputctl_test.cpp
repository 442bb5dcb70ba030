// The output-control module: the strategy's grammar, its configuration in the three units and the
// rules handed to the data manager at the final run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/control/outputctl/outputctl.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// A rule as "element; attributes separated by ','; scope".
std::vector<std::string> rules_of(const output_rule_list& rules) {
  std::vector<std::string> out;
  for (const output_rule& r : rules) {
    std::string attributes;
    for (const std::string& a : r.attributes) attributes += (attributes.empty() ? "" : ",") + a;
    out.push_back(r.element + ";" + attributes + ";" + r.scope);
  }
  return out;
}

std::vector<std::string> parsed(const std::string& strategy) {
  output_rule_list rules;
  outputctl::parse_strategy(strategy, &rules);
  return rules_of(rules);
}

TEST(Strategy, GroupsItemsAndFieldsMakeRules) {
  struct row {
    const char* text;
    std::vector<std::string> rules;
  } rows[] = {
      {"result<sentence,score,begin<word,score&word<syll,score>phone",
       {"result;;result", "sentence;score,begin;sentence", "word;score;sentence", "word;;word", "syll;score;word",
        "phone;;word"}},
      {"a", {"a;;a"}},
      {"a<b", {"a;;a", "b;;b"}},
      {"a&b<c", {"a;;a", "b;;b", "c;;b"}},
      {"a , x < b", {"a;x;a", "b;;b"}},
      {"a&&b<c", {"a;;a", "b;;b", "c;;b"}},
      {"", {}},
      // An item naming no element is skipped; the rules around it stay.
      {"a< , <b", {"a;;a", "b;;"}},
  };
  for (const row& r : rows) EXPECT_EQ(parsed(r.text), r.rules) << r.text;
  // A piece longer than 5119 bytes keeps its first 5119.
  const std::string long_name(6000, 'n');
  const std::vector<std::string> cut = parsed(long_name);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0], std::string(5119, 'n') + ";;" + std::string(5119, 'n'));
}

// The category's units: "module\outputctl" and "module\common" with the common variables.
struct units {
  cfgunit_ini category{"cat", nullptr};
  cfgunit_ini* common = category.add_child_unit("module", 0)->add_child_unit("common", 0);
  cfgunit_ini* own = category.add_child_unit("module", 0)->add_child_unit("outputctl", 0);
  units() {
    cfgunit_ini* res = common->add_child_unit("res", 0);
    for (const char* key : {"package", "hmm_res", "hmm_res_study_part", "is_calc_edit_dist", "hmm_dict"})
      res->put_item(key, "x", 0);
    cfgunit_ini* flow = common->add_child_unit("flow_msg", 0);
    for (const char* key : {"ac_ftr_name", "rec_paper_name", "user_model_name", "resplit_rec_paper_name", "is_output_str"})
      flow->put_item(key, "x", 0);
  }
  void strategy(cfgunit_ini* unit, const char* text) { unit->add_child_unit("strategy", 0)->put_item("xml_result_type", text, 0); }
};

TEST(OutputCtl, TheStrategyComesFromTheFirstUnitThatHasIt) {
  units u;
  outputctl::outputctl m;
  m.set_cfg_units(u.own, u.common);
  u.strategy(u.own, "a<b");
  ASSERT_EQ(m.init(), 0);
  EXPECT_EQ(m.strategy(), "a<b");
  // An empty strategy in the common unit wins over the module's.
  u.strategy(u.common, "");
  ASSERT_EQ(m.init(), 0);
  EXPECT_EQ(m.strategy(), "");
}

TEST(OutputCtl, InitFailsWithoutAStrategy) {
  testutil::ScratchDir dir("/tmp/vek-outputctl-XXXXXX");
  const std::string settings = dir / "log.ini", file = dir / "outputctl.log";
  std::ofstream(settings) << "[logger]\nfile = " << file << "\nlevel = 255\nflush = 1\n";
  Log_Cfg_T base(file.c_str(), "Logging");
  ASSERT_EQ(log_cfg_read_section(&base, settings.c_str(), "logger"), 0);
  units u;
  outputctl::outputctl m;
  m.set_cfg_units(u.own, u.common);
  EXPECT_EQ(m.init(), 23);
  log_release();
  EXPECT_NE(testutil::ReadText(file).find("outputctl::cfghelper::reg_cfg_var1 cannot find cfg \"strategy\" - \"xml_result_type\""),
            std::string::npos);
  // A strategy but no common variables: their reader's code.
  outputctl::outputctl bare;
  cfgunit_ini own("outputctl", nullptr);
  u.strategy(&own, "a");
  bare.set_cfg_units(&own, nullptr);
  EXPECT_EQ(bare.init(), 23);
}

TEST(OutputCtl, TheFinalRunHandsItsRulesToTheDataManager) {
  units u;
  u.strategy(u.own, "read_sentence,version<rec_paper");
  outputctl::outputctl m;
  m.set_cfg_units(u.own, u.common);
  ASSERT_EQ(m.init(), 0);
  EXPECT_EQ(m.final_run(0), 6);  // no data manager
  EXPECT_TRUE(m.rules().empty());
  eva_data_mgr data;
  m.set_data(static_cast<eva_data_mgr_i*>(&data));
  ASSERT_EQ(m.final_run(0), 0);
  EXPECT_EQ(data.output_rules(), &m.rules());
  EXPECT_EQ(rules_of(m.rules()), (std::vector<std::string>{"read_sentence;version;read_sentence", "rec_paper;;rec_paper"}));
  ASSERT_EQ(m.final_run(0), 0);  // a second final run appends again
  EXPECT_EQ(m.rules().size(), 4u);
  ASSERT_EQ(m.reset(), 0);
  EXPECT_TRUE(m.rules().empty());
  ASSERT_EQ(m.final_run(0), 0);
  ASSERT_EQ(m.init(), 0);
  EXPECT_TRUE(m.rules().empty());
}

}  // namespace

// The module's configuration: the shipped category's sections read whole, where a key is found
// first, the missing-key lines and what a failed read leaves, and how bools are read.
#include "engine/features/featextract/cfghelper_featextract.h"

#include <gtest/gtest.h>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"

namespace {

using featextract_test::unit_at;
using featextract_test::units;

// The tests load the configuration, mostly from units altered beforehand, then compare the return
// code, the fields and the captured log text. A complete read answers 0, while the first missing
// key ends it with 23 and a log line naming section and key. Fields that must be told apart from
// untouched ones get a value before the load. The log search looks for a substring, so whatever
// surrounds the expected line does not matter.
bool has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

TEST(FeatextractConfig, TheShippedSectionsHoldEveryKey) {
  units u;
  ASSERT_EQ(u.load(), 0);
  EXPECT_EQ(u.cfg.sub_module, "feature_extract|pitch_smooth");
  EXPECT_EQ(u.cfg.time_gauss, "time_gauss");
  EXPECT_EQ(u.cfg.hmm_res_rej, "");
  EXPECT_EQ(u.cfg.crf_sent_boundary, "crf_sent_boundary");
  EXPECT_TRUE(u.cfg.calc_sent_eftr);
  EXPECT_TRUE(u.cfg.calc_word_eftr);
  EXPECT_FALSE(u.cfg.calc_syll_eftr);
  EXPECT_EQ(u.cfg.flow.rec_paper_name, "rec_paper");
  EXPECT_EQ(u.cfg.flow.resplit_rec_paper_name, "resplit_rec_paper");
  EXPECT_EQ(u.cfg.module_name, "featextract");
}

TEST(FeatextractConfig, LookupOrderAndMissingKeys) {
  struct row {
    const char* what;
    std::function<void(units&)> change;
    int rc;
    const char* line;  // expected in the log (null: no line)
    std::function<void(const cfghelper_featextract&)> check;
  } rows[] = {
      {"common beats own",
       [](units& u) {
         // The shipped category still holds its own sub_module value here, so reading from_common
         // shows the common unit winning over the category as well as over the module's own unit.
         unit_at(&u.own, "sub_module")->put_item("value", "from_own", 0);
         unit_at(&u.common, "sub_module")->put_item("value", "from_common", 0);
       },
       0, nullptr, [](const cfghelper_featextract& c) { EXPECT_EQ(c.sub_module, "from_common"); }},
      {"category beats own",
       [](units& u) { unit_at(&u.own, "sub_module")->put_item("value", "from_own", 0); }, 0, nullptr,
       [](const cfghelper_featextract& c) { EXPECT_EQ(c.sub_module, "feature_extract|pitch_smooth"); }},
      {"own only is found",
       [](units& u) {
         // The category's key has to go first, since the category is searched before the own unit
         // and its value would hide svm_node.
         u.section.find_child("feature_extract")->remove_item("svm_ppr_type");
         unit_at(&u.own, "feature_extract")->put_item("svm_ppr_type", "svm_node", 0);
       },
       0, nullptr, [](const cfghelper_featextract& c) { EXPECT_EQ(c.svm_ppr_type, "svm_node"); }},
      {"sub_module without value",
       [](units& u) { u.section.find_child("sub_module")->remove_item("value"); }, 23,
       "featextract::cfghelper::reg_cfg_var1 cannot find cfg \"sub_module\" - \"value\"", nullptr},
      {"crf_sent_boundary missing",
       [](units& u) { u.section.find_child("sub_module\\res")->remove_item("crf_sent_boundary"); }, 23,
       "featextract::cfghelper::reg_cfg_var2 cannot find cfg \"sub_module\\res\" - \"crf_sent_boundary\"",
       [](const cfghelper_featextract& c) {
         EXPECT_EQ(c.crf_pos, "crf_pos");          // read before it
         EXPECT_EQ(c.eftr_factory, "earlier");     // never reached
         EXPECT_TRUE(c.calc_syll_eftr);
       }},
      {"flow_msg without is_output_str",
       [](units& u) { u.common.find_child("flow_msg")->remove_item("is_output_str"); }, 23,
       "featextract::cfghelper::reg_cfg_var1 cannot find cfg \"flow_msg\" - \"is_output_str\"", nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pexapi_test::test_log log;
    units u;
    // Both fields are seeded before the load to show where a failed read stops. The shipped
    // calc_syll_eftr is false, so finding it still true means the read never got that far.
    u.cfg.eftr_factory = "earlier";
    u.cfg.calc_syll_eftr = true;
    r.change(u);
    EXPECT_EQ(u.load(), r.rc);
    if (r.line) {
      EXPECT_TRUE(has(log.text(), r.line)) << log.text();
    } else {
      // A row without an expected line also asserts that no key at all was reported missing.
      EXPECT_FALSE(has(log.text(), "cannot find cfg")) << log.text();
    }
    // An empty std::function throws when called, so rows with a null check are skipped here.
    if (r.check) r.check(u.cfg);
  }
}

TEST(FeatextractConfig, NoUnitsMissTheFirstKey) {
  pexapi_test::test_log log;
  cfghelper_featextract cfg;
  // Null units count as units without the key: the read stops at sub_module's value with the usual
  // code and line.
  EXPECT_EQ(cfg.load_cfg_vars(nullptr, nullptr, nullptr), 23);
  EXPECT_TRUE(has(log.text(), "reg_cfg_var1 cannot find cfg \"sub_module\" - \"value\"")) << log.text();
}

TEST(FeatextractConfig, BoolsReadAsTheFrameworkReadsThem) {
  const std::pair<const char*, bool> rows[] = {{"TRUE", true}, {"1", true},  {"0x10", true},
                                               {"false", false}, {"0", false}, {"abc", false}};
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    units u;
    // Starting from the opposite value makes a load that leaves the field alone fail the row.
    u.cfg.calc_syll_eftr = !expected;
    u.section.find_child("feature_extract")->set_value("calc_syll_eftr", text);
    // Text that is no bool, such as abc, still loads with 0 and reads as false.
    ASSERT_EQ(u.load(), 0);
    EXPECT_EQ(u.cfg.calc_syll_eftr, expected);
  }
}

}  // namespace

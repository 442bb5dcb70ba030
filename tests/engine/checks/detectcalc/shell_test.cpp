// The module shell: configuration reader, sub-module factory and the module object over the proxy
// (production, initialisation, readiness, failing steps).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/checks/detectcalc/detected_computing.h"
#include "engine/checks/detectcalc/syll_error.h"
#include "tests/engine/checks/detectcalc/testutil/detectcalc_world.h"
#include "tests/engine/control/module/submodule/testutil/scripted_submods.h"

namespace {

using detectcalc_test::unit_at;
using detectcalc_test::units;
using detectcalc_test::world;

// Names come out in the factory's own iteration order. The list with word_stress before
// syll_stress expects that order back, so a factory sorted by name would fail.
std::vector<std::string> names_of(detectcalc::detectcalc_submod_factory& f) {
  std::vector<std::string> out;
  for (auto& [name, product] : f) out.push_back(name);
  return out;
}

TEST(DetectcalcConfig, ReadsEveryKeyRequiresEachAndPrefersTheLaterUnits) {
  units u;
  ASSERT_EQ(u.load(), 0);  // the shipped file carries every key
  EXPECT_EQ(u.cfg.sub_module, "syll_error|syll_stress|word_stress");
  EXPECT_EQ(u.cfg.syll_error.detectcalc_stg_name, "sed_sent_en");
  EXPECT_EQ(u.cfg.syll_error.sent_error_list_rule_res, "syll_error_list");
  EXPECT_FLOAT_EQ(u.cfg.conti_read.time_max_threshold, 34.0f);
  EXPECT_FLOAT_EQ(u.cfg.improper_pause_rate, 1.4f);
  EXPECT_EQ(u.cfg.flow.rec_paper_name, "rec_paper");  // the common keys come last

  // The category unit (handed second) beats the module unit, which beats the own unit.
  units o;
  // Two keys prove the two steps of the precedence separately: the strategy name is settled
  // between the own and the module unit, the model name between the module and the category unit.
  o.put("syll_error\\strategy", "detectcalc_stg_name", "sed_word_en");
  unit_at(&o.module, "syll_error\\strategy")->put_item("detectcalc_stg_name", "err_detectcalc_base", 0);
  unit_at(&o.module, "rising_tone")->put_item("svm_res_name", "from_module", 0);
  unit_at(&o.category, "rising_tone")->put_item("svm_res_name", "from_category", 0);
  ASSERT_EQ(o.load(), 0);
  EXPECT_EQ(o.cfg.syll_error.detectcalc_stg_name, "err_detectcalc_base");
  EXPECT_EQ(o.cfg.rising_tone_svm_res_name, "from_category");

  struct row {
    // The rows cover both lookups: a plain section is reported by reg_cfg_var1, a nested one
    // written with a backslash by reg_cfg_var2.
    const char* section;
    const char* key;
    const char* line;
  } rows[] = {
      {"sub_module", "value", "detectcalc::cfghelper::reg_cfg_var1 cannot find cfg \"sub_module\" - \"value\""},
      {"rising_tone", "svm_res_name", "detectcalc::cfghelper::reg_cfg_var1 cannot find cfg \"rising_tone\" - \"svm_res_name\""},
      // Required although no unit lists the linking check.
      {"conti_read\\strategy", "like_diff_threshold",
       "detectcalc::cfghelper::reg_cfg_var2 cannot find cfg \"conti_read\\strategy\" - \"like_diff_threshold\""},
      {"syll_error\\sed_word_en", "phone_threshold_res",
       "detectcalc::cfghelper::reg_cfg_var2 cannot find cfg \"syll_error\\sed_word_en\" - \"phone_threshold_res\""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.key);
    pexapi_test::test_log log;
    // A fresh set of units per row leaves exactly one key missing, so the logged line must name
    // that key. The code is 23 whichever one it is.
    units v;
    v.drop(r.section, r.key);
    EXPECT_EQ(v.load(), 23);
    EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
  }
}

// The module object over the real factory; its configuration from the test's units handed as the
// category's module section.
struct module_world : world {
  // The base class is built before m and destroyed after it, so the units and the tree, handed
  // over by address, stay valid for the module's whole life. A test can still change the units
  // after construction, as long as it does so before init.
  module_world() {
    m.set_cfg_units(&u.own, &u.category);
    m.set_data(&t.tree);
  }
  detectcalc::detected_computing m;
};

TEST(DetectcalcModule, ProducesTheListedSubModules) {
  struct row {
    const char* list;
    // A list with an unknown name fails with -1, but the products made before that name stay in
    // the factory. Blanks around names, empty entries and the two 0xA1 bytes after word_stress are
    // skipped.
    int rc;
    std::vector<std::string> made;
    std::vector<const char*> lines;
  } rows[] = {
      {"", 0, {}, {}},
      {" syll_error | word_stress\xA1\xA1|| syll_stress ", 0, {"syll_error", "word_stress", "syll_stress"}, {}},
      {"syll_error|no_such_check",
       -1,
       {"syll_error"},
       {"factory_base::produce cannot produce \"no_such_check\"!",
        "detectcalc::module_proxy::submod_register produce sub module(syll_error|no_such_check) failed"}},
      // The prosody checks; rising_tone answers the base's name.
      {"sense_group_pause|conti_read|rising_tone", 0, {"sense_group_pause", "conti_read", "rising_tone"}, {}},
      // Listed twice: made once.
      {"syll_error|syll_error", 0, {"syll_error"}, {"\"syll_error\" is listed again, made once"}},
      {"detectcalc_sub_module", 0, {"detectcalc_sub_module"}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    pexapi_test::test_log log;
    module_world w;
    w.u.put("sub_module", "value", r.list);
    EXPECT_EQ(w.m.init(), r.rc);
    EXPECT_EQ(names_of(w.m.proxy().factory()), r.made);
    for (const char* line : r.lines) EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
    // syll_error is initialised even when a later name fails.
    if (auto* se = dynamic_cast<detectcalc::syll_error*>(w.m.proxy().factory().find("syll_error"))) {
      EXPECT_NE(se->holder(), nullptr);
    }
    if (r.rc == 0) {
      // With nothing that fails every step succeeds.
      EXPECT_EQ(w.m.ready(), 0);
      // An empty list is a valid configuration: the module counts as ready and each later step
      // returns 0 with nothing to call.
      if (r.made.empty()) {
        EXPECT_TRUE(w.m.is_ready());
        EXPECT_EQ(w.m.first_run(0), 0);
        EXPECT_EQ(w.m.run(0), 0);
        EXPECT_EQ(w.m.final_run(0), 0);
        EXPECT_EQ(w.m.clear(), 0);
      }
    }
    EXPECT_STREQ(w.m.name(), "detectcalc");
    // Shutting down returns 0 even after an init that failed halfway.
    EXPECT_EQ(w.m.fini(), 0);
  }
  detectcalc::detectcalc_submod_factory f;
  // Products are found by the name they were listed under, which need not be what name() answers:
  // detectcalc_sub_module and rising_tone both answer "sub_module_base".
  ASSERT_EQ(f.produce("syll_error|detectcalc_sub_module"), 0);
  EXPECT_STREQ(f.find("syll_error")->name(), "syll_error");
  EXPECT_STREQ(f.find("detectcalc_sub_module")->name(), "sub_module_base");
  ASSERT_EQ(f.produce("rising_tone|conti_read|sense_group_pause"), 0);
  EXPECT_STREQ(f.find("rising_tone")->name(), "sub_module_base");
  EXPECT_STREQ(f.find("conti_read")->name(), "conti_read");
  EXPECT_STREQ(f.find("sense_group_pause")->name(), "sense_group_pause");
}

using scripted = submod_test::scripted_factory<detectcalc::sub_module_base, detectcalc::detectcalc_submod_factory>;

TEST(DetectcalcModule, AFailingStepStopsTheChain) {
  // The scripted factory gets the address of this object, so it is declared outside the loop and
  // outlives each row's module.
  submod_test::script<detectcalc::submod_data> s;
  struct row {
    const char* answer;
    std::function<int(detectcalc::detected_computing&)> step;
    // ready hides the failure behind a return of 0 and reports it through is_ready, whereas
    // first_run and final_run pass on the sub-module's 7.
    int rc;
    const char* line;
  } rows[] = {
      {"a:ready", [](auto& m) { return m.ready(); }, 0, "detectcalc::module_proxy::ready a execute failed!"},
      {"a:first_run", [](auto& m) { return m.first_run(0); }, 7, "detectcalc::module_proxy::first_run a execute failed!"},
      {"a:final_run", [](auto& m) { return m.final_run(0); }, 7, "detectcalc::module_proxy::final_run a execute failed!"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.answer);
    pexapi_test::test_log log;
    world w;
    // Answers and journal carry over between rows unless reset; an old "a:ready" answer would
    // otherwise remain in the script.
    s = {};
    s.answers[r.answer] = 7;
    auto factory = std::make_unique<scripted>(&s);
    detectcalc::detected_computing m(std::make_unique<detectcalc::module_proxy>(std::move(factory)));
    // The sub-module b exists to show the stop: if the chain went on after a failed, a "b:" entry
    // would appear in the journal.
    w.u.put("sub_module", "value", "a|b");
    m.set_cfg_units(&w.u.own, &w.u.category);
    m.set_data(&w.t.tree);
    ASSERT_EQ(m.init(), 0);
    // Cleared after init so that the comparison below sees just the step under test. The rows for
    // first_run and final_run call their step without ready, and it still reaches a.
    s.journal.clear();
    EXPECT_EQ(r.step(m), r.rc);
    if (std::string(r.answer) == "a:ready") {
      EXPECT_FALSE(m.is_ready());
    }
    // The later sub-module is not called for that step.
    EXPECT_EQ(s.journal, std::vector<std::string>{r.answer});
    EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
  }
}

TEST(DetectcalcModule, ReadyBindsTheItemsPapers) {
  pexapi_test::test_log log;
  module_world w;
  w.u.put("sub_module", "value", "detectcalc_sub_module");
  ASSERT_EQ(w.m.init(), 0);
  ASSERT_EQ(w.m.ready(), 0);
  EXPECT_TRUE(w.m.is_ready());
  auto* b = dynamic_cast<detectcalc::sub_module_base*>(w.m.proxy().factory().find("detectcalc_sub_module"));
  ASSERT_NE(b, nullptr);
  // The sub-module has to hold the very nodes of the test's paper, so pointers are compared, not
  // contents.
  EXPECT_EQ(b->rec_inst(), w.t.rec);
  EXPECT_EQ(b->paper_inst(), w.t.task);
  // A second ready looks the papers up again: with the recognised paper gone, the earlier ready
  // state does not survive. The return value stays 0, so a caller has to ask is_ready.
  w.t.drop_node("rec_paper");
  ASSERT_EQ(w.m.ready(), 0);
  EXPECT_FALSE(w.m.is_ready());
  EXPECT_NE(log.text().find("detectcalc::sub_module_base::ready rec_inst is NULL!"), std::string::npos);
}

}  // namespace

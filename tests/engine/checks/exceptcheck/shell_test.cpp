// The module shell: the sub-module factory, the configuration reader and the module object over
// the proxy (production, readiness, the setters that start an evaluation, reset).
#include <gtest/gtest.h>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/checks/exceptcheck/abnormal_reading.h"
#include "engine/checks/exceptcheck/exception_checking.h"
#include "tests/engine/checks/exceptcheck/testutil/exceptcheck_world.h"

namespace {

using exceptcheck_test::units;
using exceptcheck_test::world;

// Names come out in the factory's own iteration order, so comparing the result with an expected
// vector checks order as well as content.
std::vector<std::string> names_of(exceptcheck::exceptcheck_submod_factory& f) {
  std::vector<std::string> out;
  for (auto& [name, product] : f) out.push_back(name);
  return out;
}

TEST(ExceptcheckFactory, ProducesTheListedSubModules) {
  // One log spans all rows, so each row's expected line is searched in text that may also hold the
  // messages of earlier rows. The expected lines differ from each other, which keeps the searches
  // distinct.
  pexapi_test::test_log log;
  // The made names are compared even when rc is -1: a name that cannot be produced fails the call
  // but leaves the products made before it in the factory. A null line means the log is not looked
  // at.
  struct row {
    const char* list;
    int rc;
    std::vector<std::string> made;
    const char* line;
  } rows[] = {
      {" abnormal_reading \xA1\xA1|", 0, {"abnormal_reading"}, nullptr},
      {"abnormal_reading|exceptcheck_sub_module", 0, {"abnormal_reading", "exceptcheck_sub_module"}, nullptr},
      {"abnormal_reading| abnormal_reading", 0, {"abnormal_reading"},
       "exceptcheck_submod_factory::produce \"abnormal_reading\" is listed again, made once"},
      {"abnormal_reading|Abnormal_reading", -1, {"abnormal_reading"},
       "factory_base::produce cannot produce \"Abnormal_reading\"!"},
      {"", 0, {}, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    // A fresh factory per row is needed because products stay in it: a second produce on the same
    // one would meet names that are already made.
    exceptcheck::exceptcheck_submod_factory f;
    EXPECT_EQ(f.produce(r.list), r.rc);
    EXPECT_EQ(names_of(f), r.made);
    if (r.line) EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
  }
  exceptcheck::exceptcheck_submod_factory f;
  ASSERT_EQ(f.produce("abnormal_reading"), 0);
  // The cast checks the concrete class behind the name, which the comparison of names above cannot
  // show.
  EXPECT_NE(dynamic_cast<exceptcheck::abnormal_reading*>(f.find("abnormal_reading")), nullptr);
}

TEST(ExceptcheckConfig, ReadsEveryKeyAndRequiresEach) {
  units u;
  ASSERT_EQ(u.load(), 0);
  EXPECT_EQ(u.cfg.sub_module, "abnormal_reading");
  EXPECT_EQ(u.cfg.nonsense_2_svm.svm_res_2, "rej_svm_2");
  EXPECT_FLOAT_EQ(u.cfg.decline_base.min_cutrate, 2.0f);
  EXPECT_FLOAT_EQ(u.cfg.nonsense_antikeywords.antikeywords_hit_threshold, 0.9f);
  EXPECT_FLOAT_EQ(u.cfg.distance.distance_thr, 0.9f);
  EXPECT_EQ(u.cfg.distance.rec_paper_name, "dist_paper");
  EXPECT_EQ(u.cfg.res.package, "en");  // the common keys come last
  EXPECT_EQ(u.cfg.flow.rec_paper_name, "rec_paper");

  // Each row removes one key from an otherwise complete configuration. The expected text names the
  // reader function as well as the section and key, so moving a key to the other reader changes
  // the message.
  struct row {
    const char* section;
    const char* key;
    const char* line;
  } rows[] = {
      {"sub_module", "value", "exceptcheck::cfghelper::reg_cfg_var1 cannot find cfg \"sub_module\" - \"value\""},
      {"abnormal_reading", "strategy",
       "exceptcheck::cfghelper::reg_cfg_var1 cannot find cfg \"abnormal_reading\" - \"strategy\""},
      // Required although no nonsense strategy is listed.
      {"abnormal_reading\\stra_distance", "distance_thr",
       "exceptcheck::cfghelper::reg_cfg_var2 cannot find cfg \"abnormal_reading\\stra_distance\" - \"distance_thr\""},
      {"abnormal_reading\\stra_decline_base", "min_energy",
       "exceptcheck::cfghelper::reg_cfg_var2 cannot find cfg \"abnormal_reading\\stra_decline_base\" - \"min_energy\""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.key);
    pexapi_test::test_log log;
    // New units for each row leave exactly one key absent. With shared units the key dropped by an
    // earlier row would still be absent and could fail the load first.
    units v;
    v.drop(r.section, r.key);
    EXPECT_EQ(v.load(), 23);
    EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
  }
}

// The module object over the real factory; its configuration from the test's units handed as the
// category's module section.
struct module_world : world {
  // Only the links are set here, and init is left to the tests because they still have to put
  // their sub-module and strategy lists into the units it reads.
  module_world() {
    m.set_cfg_units(&u.own, &u.category);
    m.set_data(&t.tree);
  }
  // This member hides the world's own m, which holds the models, so w.m is the module in these
  // tests. As a member of the derived struct it is destroyed before the units and the tree it
  // points to.
  exceptcheck::exception_checking m;
};

TEST(ExceptcheckModule, InitProducesAndInitialisesTheListedSubModules) {
  // The code of a failed production and the code of a failed init are told apart here: an unknown
  // name gives -1, while a strategy list of blanks and bars gives the sub-module's 23.
  struct row {
    const char* list;
    const char* strategies;
    int rc;
    std::size_t made;
    const char* line;
  } rows[] = {
      {" abnormal_reading |", "stra_decline_base", 0, 1, nullptr},
      {"abnormal_reading|no_such_step", "stra_decline_base", -1, 1,
       "exceptcheck::module_proxy::submod_register produce sub module failed"},
      // The products made before a failing init stay; the init's code is the module's.
      {"abnormal_reading", " | ", 23, 1, "abnormal_reading::init | abnormal_reading().strategy() is not config"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    // The log is set up before the world so that it is in place for everything the module reports
    // during init.
    pexapi_test::test_log log;
    module_world w;
    w.u.put("sub_module", "value", r.list);
    w.u.put("abnormal_reading", "strategy", r.strategies);
    EXPECT_EQ(w.m.init(), r.rc);
    EXPECT_EQ(w.m.proxy().factory().count(), r.made);
    auto* ar = dynamic_cast<exceptcheck::abnormal_reading*>(w.m.proxy().factory().find("abnormal_reading"));
    ASSERT_NE(ar, nullptr);
    EXPECT_EQ(ar->strategies().size(), r.rc == 23 ? 0u : 1u);  // initialised even when a later name fails
    if (r.line) EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
    EXPECT_STREQ(w.m.name(), "exceptcheck");
  }
}

TEST(ExceptcheckModule, ReadyFlagFollowsTheFirstSubModule) {
  module_world w;
  w.u.put("abnormal_reading", "strategy", "stra_decline_base");
  ASSERT_EQ(w.m.init(), 0);
  // No audio-quality result: the decline strategy's ready fails, the module answers 0 unready.
  EXPECT_EQ(w.m.ready(), 0);
  // The return value of ready does not tell whether the module can run. A caller has to ask
  // is_ready before going on to first_run.
  EXPECT_FALSE(w.m.is_ready());
  // The last figure is in hundredths: 1500 is an snr of 15, above the minimum of 10, so this item
  // is a usable result that raises nothing.
  w.t.audio({{8, 0, 0, 1500}});
  EXPECT_EQ(w.m.ready(), 0);
  EXPECT_TRUE(w.m.is_ready());
  // The ready found (or made) this evaluation's exception object.
  TException* ex = w.m.proxy().data()->exception;
  ASSERT_NE(ex, nullptr);
  // Each setter that starts an evaluation forgets it, also when called twice.
  w.m.set_data(&w.t.tree);
  EXPECT_EQ(w.m.proxy().data()->exception, nullptr);
  // Running ready again puts an exception object back into the data. Without it the pointer would
  // already be null and the next setter's check would prove nothing.
  ASSERT_EQ(w.m.ready(), 0);
  w.m.set_data(&w.t.tree);
  w.m.set_data(&w.t.tree);
  EXPECT_EQ(w.m.proxy().data()->exception, nullptr);
  ASSERT_EQ(w.m.ready(), 0);
  w.m.set_callback(nullptr);
  EXPECT_EQ(w.m.proxy().data()->exception, nullptr);
  ASSERT_EQ(w.m.ready(), 0);
  w.m.set_callback_context(nullptr);
  EXPECT_EQ(w.m.proxy().data()->exception, nullptr);
}

// An empty list is a valid configuration: init succeeds with nothing made. With no first
// sub-module to follow, the flag stays false although ready answers 0.
TEST(ExceptcheckModule, WithoutSubModulesTheModuleIsNotReady) {
  module_world w;
  w.u.put("sub_module", "value", "");
  ASSERT_EQ(w.m.init(), 0);
  EXPECT_EQ(w.m.ready(), 0);
  EXPECT_FALSE(w.m.is_ready());
}

TEST(ExceptcheckModule, AnEvaluationAfterResetRuns) {
  module_world w;
  w.u.put("abnormal_reading", "strategy", "stra_decline_base");
  ASSERT_EQ(w.m.init(), 0);
  // The audio result is placed in the test's tree before the reset and is still used after it,
  // because reset drops the module's link to the tree and not the tree's content.
  w.t.audio({{8, 0, 0, 500}});
  ASSERT_EQ(w.m.reset(), 0);
  EXPECT_EQ(w.m.proxy().data()->data_mgr, nullptr);  // the evaluation's links go
  EXPECT_NE(w.m.proxy().data()->cfg, nullptr);       // the configuration stays
  // The link has to be set again before ready, since reset left data_mgr null and the sub-modules
  // find their nodes through it.
  w.m.set_data(&w.t.tree);
  ASSERT_EQ(w.m.ready(), 0);
  ASSERT_TRUE(w.m.is_ready());
  ASSERT_EQ(w.m.first_run(0), 0);
  ASSERT_EQ(w.m.final_run(0), 0);
  TException* ex = w.t.exception_on(w.t.node("NODE_RESULT"));
  ASSERT_NE(ex, nullptr);
  // 500 is an snr of 5, not above the minimum of 10, so the decline strategy raises 0x7008, and
  // the code reaches the result node only if the whole sequence ran.
  EXPECT_EQ(ex->code(), 0x7008);
  EXPECT_EQ(w.m.fini(), 0);
}

}  // namespace

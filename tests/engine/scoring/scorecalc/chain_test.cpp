// The sub-module chain: the factory's products, the proxy's steps, the base's ready and the
// module object over them.
#include <gtest/gtest.h>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/control/module/submodule/testutil/paper_item_suite.h"
#include "engine/scoring/scorecalc/flow_decision.h"
#include "engine/scoring/scorecalc/scoring_computing.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"

namespace {

using scorecalc_test::script;
using scorecalc_test::scripted_factory;
using scorecalc_test::tree_world;
using scorecalc_test::units;

std::vector<std::string> names_of(scorecalc::scorecalc_submod_factory& f) {
  std::vector<std::string> out;
  for (auto& [name, product] : f) out.push_back(name + "=" + product->name());
  return out;
}

TEST(ScorecalcFactory, ProducesTheListedSubModules) {
  pexapi_test::test_log log;
  scorecalc::scorecalc_submod_factory f;
  // Blanks, full-width blanks (GBK) and empty pieces around the names.
  ASSERT_EQ(f.produce(" flow_decision \xA1\xA1| scorecalc_sub_module||"), 0);
  EXPECT_EQ(names_of(f), (std::vector<std::string>{"flow_decision=flow_decision", "scorecalc_sub_module=sub_module_base"}));
  EXPECT_NE(dynamic_cast<scorecalc::flow_decision*>(f.find("flow_decision")), nullptr);

  // A name listed twice is made once.
  ASSERT_EQ(f.produce("flow_decision|flow_decision"), 0);
  EXPECT_EQ(f.count(), 1u);
  EXPECT_EQ(f.find("flow_decision"), f.begin()->second);
  EXPECT_NE(log.text().find("scorecalc_submod_factory::produce \"flow_decision\" is listed again, made once"),
            std::string::npos);

  // Names are matched whole and with their case.
  for (const char* name : {"Flow_decision", "flow_decisionx", "Score_sum", "score_fusionx", "x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(f.produce((std::string("scorecalc_sub_module|") + name).c_str()), -1);
    EXPECT_EQ(f.count(), 1u);  // the product before it stays
    EXPECT_NE(log.text().find(std::string("factory_base::produce cannot produce \"") + name + "\"!"),
              std::string::npos);
  }
  // The score mapping, score sum and score fusion rows make their sub-modules.
  scorecalc::scorecalc_submod_factory g;
  ASSERT_EQ(g.produce("score_mapping|score_sum|score_fusion"), 0);
  EXPECT_EQ(names_of(g), (std::vector<std::string>{"score_mapping=score_mapping", "score_sum=score_sum",
                                                   "score_fusion=score_fusion"}));
}

// A module over scripted sub-modules, its configuration loaded from the shipped unit.
struct scripted_module {
  explicit scripted_module(const char* list) {
    auto factory = std::make_unique<scripted_factory>(&s);
    m = std::make_unique<scorecalc::scoring_computing>(std::make_unique<scorecalc::module_proxy>(std::move(factory)));
    m->set_cfg_units(&u.module, &u.category);
    scorecalc_test::units::put(u.own, "sub_module", "value", list);
  }
  int init() {
    // The own unit comes from the holder in the engine; here it is the test's unit.
    const int rc = m->config().load_cfg_vars(&u.own, &u.module, &u.category);
    if (rc != 0) return rc;
    scorecalc::submod_data& d = *m->proxy().data();
    d.cfg = &m->config();
    d.attr_pools = &m->pools();
    return m->proxy().init();
  }
  units u;
  script s;
  std::unique_ptr<scorecalc::scoring_computing> m;
};

TEST(ScorecalcChain, StepsRunInListOrderAndStopAtTheFirstFailure) {
  pexapi_test::test_log log;
  scripted_module sm("a|b|c");
  ASSERT_EQ(sm.init(), 0);
  EXPECT_EQ(sm.s.journal, (std::vector<std::string>{"a:init", "b:init", "c:init"}));
  sm.s.journal.clear();
  sm.s.answers["b:final_run"] = 1290;
  EXPECT_EQ(sm.m->run(3), 0);
  EXPECT_TRUE(sm.m->has_run());
  EXPECT_EQ(sm.m->first_run(4), 0);
  EXPECT_EQ(sm.m->final_run(5), 1290);
  EXPECT_EQ(sm.s.journal, (std::vector<std::string>{"a:run", "b:run", "c:run", "a:first_run", "b:first_run",
                                                    "c:first_run", "a:final_run", "b:final_run"}));
  EXPECT_EQ(sm.s.passes, (std::vector<int>{3, 3, 3, 4, 4, 4, 5, 5}));
  EXPECT_NE(log.text().find("scorecalc::module_proxy::final_run b execute failed!"), std::string::npos);

  // A failing ready: the module answers 0 and is not ready.
  sm.s.answers["a:ready"] = -1;
  EXPECT_EQ(sm.m->ready(), 0);
  EXPECT_FALSE(sm.m->is_ready());
  sm.s.answers.erase("a:ready");
  EXPECT_EQ(sm.m->ready(), 0);
  EXPECT_TRUE(sm.m->is_ready());

  // A failing fini keeps the chain; the module's fini answers 0 all the same.
  sm.s.answers["c:fini"] = 7;
  EXPECT_EQ(sm.m->fini(), 0);
  EXPECT_EQ(sm.m->proxy().factory().count(), 3u);
  sm.s.answers.erase("c:fini");
  EXPECT_EQ(sm.m->fini(), 0);
  EXPECT_EQ(sm.m->proxy().factory().count(), 0u);
  EXPECT_EQ(sm.s.alive, 0);
}

TEST(ScorecalcChain, InitFailures) {
  {
    // A refused name: the products before it are initialised, then -1 with both lines.
    pexapi_test::test_log log;
    scripted_module sm("a|x|c");
    sm.s.unknown.insert("x");
    EXPECT_EQ(sm.init(), -1);
    EXPECT_EQ(sm.s.journal, std::vector<std::string>{"a:init"});
    const std::string text = log.text();
    EXPECT_NE(text.find("factory_base::produce cannot produce \"x\"!"), std::string::npos);
    EXPECT_NE(text.find("scorecalc::module_proxy::submod_register produce sub module(a|x|c) failed"), std::string::npos);
  }
  {
    // A failing init: its code, the later ones not called.
    scripted_module sm("a|b|c");
    sm.s.answers["b:init"] = 513;
    EXPECT_EQ(sm.init(), 513);
    EXPECT_EQ(sm.s.journal, (std::vector<std::string>{"a:init", "b:init"}));
  }
}

TEST(ScorecalcModule, InitWithAnUnloadableUnitMakesNoSubModule) {
  scripted_module sm("a|b");
  units::drop(sm.u.own, "score_sum", "pw_res_default");
  EXPECT_EQ(sm.init(), 23);
  EXPECT_EQ(sm.m->proxy().factory().count(), 0u);
  EXPECT_TRUE(sm.s.journal.empty());
}

TEST(ScorecalcModule, SettersWriteTheRecordAndInitFillsIt) {
  scorecalc::scoring_computing m;
  EXPECT_STREQ(m.name(), "scorecalc");
  int a = 0, b = 0;
  tree_world t;
  m.set_data(&t.tree);
  m.set_callback(&a);
  m.set_callback_context(&b);
  scorecalc::submod_data* d = m.proxy().data();
  EXPECT_EQ(d->data_mgr, &t.tree);
  EXPECT_EQ(d->proc_ctx_a, &a);
  EXPECT_EQ(d->proc_ctx_b, &b);
  // Without the holder's unit and the category's sections nothing loads: 23 and no product.
  EXPECT_EQ(m.init(), 23);
  EXPECT_EQ(m.proxy().factory().count(), 0u);
  units u;
  m.set_cfg_units(&u.own, &u.category);  // the shipped unit as the module section
  ASSERT_EQ(m.init(), 0);
  EXPECT_EQ(d->cfg, &m.config());
  EXPECT_EQ(d->data_mgr, &t.tree);
  EXPECT_EQ(d->proc_ctx_a, &a);
  EXPECT_EQ(d->attr_pools, &m.pools());
  ASSERT_EQ(m.proxy().factory().count(), 1u);
  EXPECT_STREQ(m.proxy().factory().begin()->second->name(), "flow_decision");
  // reset empties the record; fini clears the module's context.
  EXPECT_EQ(m.reset(), 0);
  EXPECT_EQ(d->cfg, nullptr);
  EXPECT_EQ(m.fini(), 0);
  EXPECT_EQ(m.data(), nullptr);
  EXPECT_EQ(m.proxy().factory().count(), 0u);
}

TEST(ScorecalcModule, TheManagerReusesAFreedSlot) {
  scorecalc::scorecalc_mngr mngr;
  std::uint32_t h1 = 0, h2 = 0;
  ASSERT_EQ(mngr.create(&h1, nullptr), 0);
  pexa::module_i* first = mngr.get(h1);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name(), "scorecalc");
  ASSERT_EQ(mngr.destroy(h1, nullptr), 0);
  ASSERT_EQ(mngr.create(&h2, nullptr), 0);
  EXPECT_EQ(mngr.get(h2), first);
  EXPECT_EQ(mngr.destroy(h2, nullptr), 0);
}

// ---- the base: the paper binding's shared suite and the module's own steps -------------------------

TEST(ScorecalcSubModuleBase, TheModulesOwnStepsDoNothing) {
  scorecalc::sub_module_base m;
  EXPECT_EQ(m.output_to_tree(), 0);
  EXPECT_EQ(m.update_worked_data(), 0);
}

}  // namespace

namespace submod_test {
INSTANTIATE_TYPED_TEST_SUITE_P(Scorecalc, PaperItemBinding, scorecalc_test::paper_module);
}  // namespace submod_test

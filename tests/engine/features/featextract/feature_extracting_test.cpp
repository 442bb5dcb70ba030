// The module object over scripted sub-modules: the configured order in every step, a name that
// makes nothing, readiness, the pass argument, fini keeping failed sub-modules, the shared record
// in step with the setters, and the manager.
#include "engine/features/featextract/feature_extracting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"

namespace {

using featextract_test::script;
using strings = std::vector<std::string>;

// Sets up a module whose configured sub-module list is the given text and whose sub-modules write
// each call to the script's journal. The script is declared before the module because the module's
// initialiser takes its address, and so it also outlives the module.
struct module_world {
  explicit module_world(const std::string& list) {
    // The list is only stored here. init splits it and makes the sub-modules, so a test can still
    // change the script or the configuration before calling init.
    featextract_test::unit_at(&u.section, "sub_module")->put_item("value", list, 0);
    m.set_cfg_units(&u.section, &u.common);
  }
  featextract_test::units u;
  script s;
  featextract::feature_extracting m{std::make_unique<featextract::module_proxy>(
      std::make_unique<featextract_test::scripted_factory>(&s))};
};

bool has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

// With no sub-module to refuse, ready counts as successful and each step has nothing to do.
TEST(FeatextractModule, AnEmptyListAnswersZeroEverywhereAndIsReady) {
  module_world c("");
  EXPECT_STREQ(c.m.name(), "featextract");
  EXPECT_EQ(c.m.init(), 0);
  EXPECT_EQ(c.m.ready(), 0);
  EXPECT_TRUE(c.m.is_ready());
  EXPECT_EQ(c.m.first_run(0), 0);
  EXPECT_EQ(c.m.run(0), 0);
  EXPECT_EQ(c.m.final_run(0), 0);
  EXPECT_EQ(c.m.clear(), 0);
  EXPECT_EQ(c.m.fini(), 0);
  EXPECT_TRUE(c.s.journal.empty());
}

TEST(FeatextractModule, EveryStepVisitsTheSubModulesInListOrder) {
  // Names are trimmed and blank pieces dropped, so this text gives two sub-modules, not three.
  module_world c(" a | | b ");
  ASSERT_EQ(c.m.init(), 0);
  EXPECT_EQ(c.m.proxy().factory().count(), 2u);
  EXPECT_EQ(c.m.ready(), 0);
  EXPECT_TRUE(c.m.is_ready());
  // The mark is cleared first so that the check after run cannot pass on a value left from before.
  c.m.set_has_run(false);
  EXPECT_EQ(c.m.first_run(3), 0);
  EXPECT_EQ(c.m.run(7), 0);
  EXPECT_TRUE(c.m.has_run());  // run sets the run mark
  EXPECT_EQ(c.m.final_run(5), 0);
  EXPECT_EQ(c.m.clear(), 0);
  EXPECT_EQ(c.m.reset(), 0);
  EXPECT_EQ(c.s.journal, (strings{"a:init", "b:init", "a:ready", "b:ready", "a:first_run", "b:first_run", "a:run",
                                  "b:run", "a:final_run", "b:final_run", "a:clear", "b:clear", "a:reset", "b:reset"}));
  // Three steps take a pass number and two sub-modules record it, which gives six entries. ready,
  // clear and reset take none.
  EXPECT_EQ(c.s.passes, (std::vector<int>{3, 3, 7, 7, 5, 5}));
  // reset empties the shared record before the sub-modules reset.
  EXPECT_EQ(c.m.proxy().data()->cfg, nullptr);
}

// Names are made and initialised one at a time, so a is already initialised when the second name
// fails. b is never reached, and a stays in the factory.
TEST(FeatextractModule, AnUnknownNameStopsProductionAfterInitialisingTheEarlierOnes) {
  pexapi_test::test_log log;
  module_world c("a|unknown|b");
  c.s.unknown.insert("unknown");
  EXPECT_EQ(c.m.init(), -1);
  EXPECT_EQ(c.s.journal, (strings{"a:init"}));
  EXPECT_EQ(c.m.proxy().factory().count(), 1u);
  const std::string text = log.text();
  EXPECT_TRUE(has(text, "factory_base::produce cannot produce \"unknown\"!")) << text;
  // This message quotes the whole configured list; the failing name is in the factory's own
  // message.
  EXPECT_TRUE(has(text, "scorecalc::module_proxy::submod_register produce sub module(a|unknown|b) failed")) << text;
}

TEST(FeatextractModule, ASecondInitRemakesTheSubModules) {
  module_world c("a|b");
  ASSERT_EQ(c.m.init(), 0);
  // There is no fini in between. init drops the old sub-modules itself, otherwise four would be
  // alive.
  ASSERT_EQ(c.m.init(), 0);
  EXPECT_EQ(c.s.alive, 2);  // the first two are gone
  EXPECT_EQ(c.s.journal, (strings{"a:init", "b:init", "a:init", "b:init"}));
}

TEST(FeatextractModule, AFailingReadyLeavesTheModuleNotReady) {
  pexapi_test::test_log log;
  module_world c("a|b");
  c.s.answers["a:ready"] = -1;
  ASSERT_EQ(c.m.init(), 0);
  // The failure does not show in the return code. Callers have to ask is_ready, and b is not asked
  // once a has failed.
  EXPECT_EQ(c.m.ready(), 0);
  EXPECT_FALSE(c.m.is_ready());
  EXPECT_EQ(c.s.journal, (strings{"a:init", "b:init", "a:ready"}));
  EXPECT_TRUE(has(log.text(), "featextract::module_proxy::ready a execute failed!")) << log.text();
}

TEST(FeatextractModule, AFailingStepStopsAtItsSubModuleWithItsCode) {
  const char* steps[] = {"init", "first_run", "run", "final_run", "clear", "reset"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    pexapi_test::test_log log;
    module_world c("a|b");
    // The script looks up answers by "<sub-module>:<step>", so just one step of a fails in each
    // round.
    c.s.answers[std::string("a:") + step] = 2055;
    // When the step is init, this is the code under test and rc keeps it. For the other steps init
    // succeeds and rc is overwritten below.
    const int init_rc = c.m.init();
    int rc = init_rc;
    // Made a std::string so that == compares the text. With two char pointers it would compare
    // addresses.
    const std::string name = step;
    if (name == "first_run") rc = c.m.first_run(0);
    if (name == "run") rc = c.m.run(0);
    if (name == "final_run") rc = c.m.final_run(0);
    if (name == "clear") rc = c.m.clear();
    if (name == "reset") rc = c.m.reset();
    EXPECT_EQ(rc, 2055);
    EXPECT_EQ(std::count(c.s.journal.begin(), c.s.journal.end(), "b:" + name), 0);  // never asked
    EXPECT_TRUE(has(log.text(), "featextract::module_proxy::" + name + " a execute failed!")) << log.text();
  }
}

TEST(FeatextractModule, AFailingFiniKeepsTheSubModules) {
  pexapi_test::test_log log;
  module_world c("a|b");
  ASSERT_EQ(c.m.init(), 0);
  c.s.answers["a:fini"] = 6;
  // The sub-modules are released only after each of them has finished well. One failure keeps
  // both, so that fini can be called again.
  EXPECT_EQ(c.m.fini(), 0);  // the module's fini always succeeds
  EXPECT_EQ(c.s.alive, 2);
  EXPECT_EQ(c.m.proxy().factory().count(), 2u);
  EXPECT_TRUE(has(log.text(), "featextract::module_proxy::fini a execute failed!")) << log.text();
  // Without the scripted code a finishes well, and the second fini frees both.
  c.s.answers.erase("a:fini");
  EXPECT_EQ(c.m.fini(), 0);
  EXPECT_EQ(c.s.alive, 0);
}

TEST(FeatextractModule, AMissingKeyFailsInitBeforeAnySubModule) {
  pexapi_test::test_log log;
  module_world c("a");
  // init reads the configuration keys before it makes sub-modules, so a missing key leaves the
  // journal empty.
  c.u.section.find_child("feature_extract")->remove_item("calc_word_eftr");
  EXPECT_EQ(c.m.init(), 23);
  EXPECT_TRUE(c.s.journal.empty());
  EXPECT_TRUE(has(log.text(), "reg_cfg_var1 cannot find cfg \"feature_extract\" - \"calc_word_eftr\"")) << log.text();
}

TEST(FeatextractModule, TheSharedRecordFollowsInitAndTheSetters) {
  module_world c("a");
  int callback = 0, instance = 0;
  featextract_test::tree_world t;
  // Setters before init make the record.
  c.m.set_callback(&callback);
  EXPECT_EQ(c.m.proxy().data()->callback, &callback);
  c.m.set_callback_context(&instance);
  EXPECT_EQ(c.m.set_data(static_cast<eva_data_mgr_i*>(&t.tree)), 0);
  ASSERT_EQ(c.m.init(), 0);
  // Taken after init: the callback, the instance and the data manager set earlier are still in the
  // record, and init has added the configuration and the pools.
  featextract::submod_data* d = c.m.proxy().data();
  EXPECT_EQ(d->cfg, &c.m.config());
  EXPECT_EQ(d->data_mgr, static_cast<eva_data_mgr_i*>(&t.tree));
  EXPECT_EQ(d->callback, &callback);
  EXPECT_EQ(d->instance, &instance);
  EXPECT_EQ(d->attr_map, &c.m.pools());
  // find answers with a more general type. The downcast is unchecked and relies on the scripted
  // sub-modules deriving from sub_module_base.
  auto* sub = static_cast<featextract::sub_module_base*>(c.m.proxy().factory().find("a"));
  // The sub-module holds the same record, not a copy, which is why a later setter needs no second
  // init.
  EXPECT_EQ(sub->data(), d);
  // A later data manager reaches the sub-module through the one record.
  featextract_test::tree_world other;
  c.m.set_data(static_cast<eva_data_mgr_i*>(&other.tree));
  EXPECT_EQ(sub->data()->data_mgr, static_cast<eva_data_mgr_i*>(&other.tree));
  EXPECT_EQ(c.m.fini(), 0);
  // fini empties the record but does not destroy it, so d can still be read. The sub pointer is
  // not used again, since fini releases the sub-modules.
  EXPECT_EQ(d->cfg, nullptr);
  EXPECT_EQ(c.m.data(), nullptr);
}

TEST(FeatextractModule, TheFactoryMakesThePlainFeatureAndPitchSubModules) {
  featextract::featextract_submod_factory f;
  EXPECT_EQ(f.produce("featextract_sub_module|feature_extract|pitch_smooth"), 0);
  ASSERT_EQ(f.count(), 3u);
  // The factory's name for the plain sub-module differs from what its name() returns.
  EXPECT_STREQ(f.begin()->second->name(), "sub_module_base");
  EXPECT_STREQ(f.find("feature_extract")->name(), "feature_extract");
  EXPECT_STREQ(f.find("pitch_smooth")->name(), "pitch_smooth");
  // Names are matched with their case: a capital F finds nothing, and the answer is null.
  EXPECT_EQ(f.create("Featextract_sub_module"), nullptr);
}

TEST(FeatextractModule, TheManagerMakesAndReusesInstances) {
  featextract::featextract_mngr mngr;
  std::uint32_t h1 = 0;
  ASSERT_EQ(mngr.create(&h1, nullptr), 0);
  pexa::module_i* first = mngr.get(h1);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name(), "featextract");
  EXPECT_EQ(mngr.destroy(h1, nullptr), 0);
  std::uint32_t h2 = 0;
  ASSERT_EQ(mngr.create(&h2, nullptr), 0);
  EXPECT_NE(h1, h2);
  // destroy gives the instance back for reuse instead of deleting it. The next create returns the
  // same object under a new handle, so the two handles differ while the pointers agree.
  EXPECT_EQ(mngr.get(h2), first);
  EXPECT_EQ(mngr.destroy(h2, nullptr), 0);
}

}  // namespace

// The speech-processing module: its steps driven by the step procedure in this program (ready until
// the item's audio is there, then one first run, runs always time-exempt), and its own operations
// (configuration failures, setters, fini, reset).
#include "engine/speech/module/speech_processing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/control/module/testutil/in_process_step_module.h"
#include "engine/control/stepper/stepper.h"
#include "tests/engine/speech/module/testutil/speech_world.h"

namespace {

using strings = std::vector<std::string>;
using speech_test::journal;
using speech_test::journal_speech;

// Entries are compared whole, so counting "a:run" leaves out "a:first_run".
int count_of(const strings& journal, const std::string& entry) {
  return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
}

// A one-module chain of the journal module over the world's units and tree.
struct chain_world {
  explicit chain_world(const std::string& list) {
    // The journal is shared by all tests, so each world starts by emptying it; a test that plants
    // answers must do so after building the world.
    journal() = {};
    journal().base_ready = true;
    w.set_common("sub_module", "value", list);
    chain.open();
    chain.set_config(&w.category);
  }
  ~chain_world() { chain.close(); }
  int load() {
    // The module name here matches the one the library member is built with.
    const pcd_set flow{{"speechproc"}, "cat\\module"};
    const int rc = chain.load_modules(&flow);
    // The data arrives only after loading, so init has already run without it. The load result is
    // kept in rc, so the tree is handed over even when loading failed.
    chain.set_data(static_cast<eva_data_mgr_i*>(&w.tree));
    return rc;
  }
  // Declared first and therefore destroyed last, because the chain holds pointers to the category
  // and tree inside it.
  speech_test::world w;
  module_test::in_process_step_module<speech_test::journal_mngr> library{"speechproc"};
  pcd::stepper chain;
};

TEST(SpeechprocModule, WaitsForTheAudioAndFirstRunsOnceInThatPass) {
  chain_world c("a|b");
  ASSERT_EQ(c.load(), 0);
  EXPECT_EQ(journal().journal, (strings{"a:init", "b:init"}));
  journal_speech* m = journal_speech::made();
  ASSERT_NE(m, nullptr);
  // Waiting is not a failure: process answers 0 on each pass while the module stays not ready.
  for (int pass = 1; pass <= 2; ++pass) {
    ASSERT_EQ(c.chain.process(1000, 0), 0);
    EXPECT_FALSE(m->is_ready());
  }
  EXPECT_EQ(count_of(journal().journal, "a:first_run"), 0);
  EXPECT_EQ(count_of(journal().journal, "a:run"), 0);
  EXPECT_EQ(count_of(journal().journal, "b:ready"), 0);  // a is not ready: b is never asked
  c.w.put_item_audio();
  journal().journal.clear();
  ASSERT_EQ(c.chain.process(1000, 0), 0);
  EXPECT_TRUE(m->is_ready());
  // Each step goes through all sub-modules before the next step begins, and the pass that finds
  // the module ready goes straight on to first_run and run.
  EXPECT_EQ(journal().journal, (strings{"a:ready", "b:ready", "a:first_run", "b:first_run", "a:run", "b:run"}));
  journal().journal.clear();
  ASSERT_EQ(c.chain.process(1000, 0), 0);
  EXPECT_EQ(journal().journal, (strings{"a:run", "b:run"}));
  // Each run set the time-exempt flag, although the procedure clears it before every run.
  EXPECT_TRUE(m->has_run());
  EXPECT_DOUBLE_EQ(m->total_time(), -600000.0);
  journal().journal.clear();
  // With 1 as the second argument, the pass still does a normal run, then final_run and clear.
  ASSERT_EQ(c.chain.process(1000, 1), 0);
  EXPECT_EQ(journal().journal, (strings{"a:run", "b:run", "a:final_run", "b:final_run", "a:clear", "b:clear"}));
}

TEST(SpeechprocModule, AChainWithoutSubModulesSucceedsThroughout) {
  chain_world c("");
  ASSERT_EQ(c.load(), 0);
  ASSERT_EQ(c.chain.process(1000, 0), 0);
  // No audio was put in the item: with an empty list there is no sub-module to wait for it.
  EXPECT_TRUE(journal_speech::made()->is_ready());
  ASSERT_EQ(c.chain.process(1000, 1), 0);
  EXPECT_TRUE(journal().journal.empty());
}

TEST(SpeechprocModule, AFailingSubModuleStopsTheChain) {
  chain_world c("a|b");
  journal().answers["b:run"] = 28673;
  ASSERT_EQ(c.load(), 0);
  c.w.put_item_audio();
  // The sub-module's own code comes out of process unchanged, and the chain finishes although this
  // was not a closing pass. Sub-module a is still cleared, once.
  EXPECT_EQ(c.chain.process(1000, 0), 28673);
  EXPECT_TRUE(c.chain.is_finished());
  EXPECT_EQ(count_of(journal().journal, "a:clear"), 1);
}

TEST(SpeechprocModule, AMissingKeyFailsInitWithoutSubModules) {
  pexapi_test::test_log log;
  chain_world c("a");
  // The key must go before load, since init reads the configuration there.
  c.w.section->remove_child("pitch_base");
  EXPECT_NE(c.load(), 0);
  // The configuration is read before any sub-module is initialised, so not even "a:init" is
  // recorded.
  EXPECT_TRUE(journal().journal.empty());
  const std::string text = log.text();
  EXPECT_NE(text.find("speechproc::cfghelper::reg_cfg_var1 cannot find cfg \"pitch_base\" - \"save_pitch\""),
            std::string::npos);
  EXPECT_NE(text.find("stepper::load_mod_unit module [speechproc]->init have failed!"), std::string::npos);
}

TEST(SpeechprocModule, InitFillsTheSharedRecordAndTheSettersRefreshIt) {
  speech_test::world w;
  w.set_common("sub_module", "value", "speechproc_sub_module");
  auto m = w.make_module();
  int callback = 0, context = 0;
  m->set_callback(&callback);
  ASSERT_EQ(m->init(), 0);
  EXPECT_EQ(m->proxy().factory().count(), 1u);
  // The pointer is taken once and read again after the later setters, so they must update this
  // same record in place.
  speechproc::submod_data* record = m->proxy().data();
  EXPECT_EQ(record->cfg, &m->config());
  EXPECT_EQ(record->data_mgr, static_cast<eva_data_mgr_i*>(&w.tree));
  EXPECT_EQ(record->callback, &callback);
  EXPECT_EQ(record->pools, &m->pools());
  m->set_callback_context(&context);
  m->set_data(nullptr);
  EXPECT_EQ(record->callback_context, &context);
  EXPECT_EQ(record->data_mgr, nullptr);
  // Changing the context and the data leaves the callback set before init untouched.
  EXPECT_EQ(record->callback, &callback);
  EXPECT_EQ(m->callback_context(), &context);
  EXPECT_EQ(m->data(), nullptr);
  // The bare sub-module stays not ready without audio; ready answers 0 all the same.
  m->set_data(static_cast<eva_data_mgr_i*>(&w.tree));
  EXPECT_EQ(m->ready(), 0);
  EXPECT_FALSE(m->is_ready());
  w.put_item_audio();
  EXPECT_EQ(m->ready(), 0);
  EXPECT_TRUE(m->is_ready());
  EXPECT_EQ(m->fini(), 0);
  EXPECT_EQ(m->proxy().factory().count(), 0u);
  EXPECT_EQ(m->data(), nullptr);
}

TEST(SpeechprocModule, FiniAnswersZeroEvenWhenASubModuleFails) {
  speech_test::world w;
  journal() = {};
  journal().base_ready = true;
  journal().answers["a:fini"] = 5;
  w.set_common("sub_module", "value", "a|b");
  journal_speech m;
  m.set_cfg_units(w.section, w.common);
  ASSERT_EQ(m.init(), 0);
  journal().journal.clear();
  EXPECT_EQ(m.fini(), 0);
  // The walk stops at the first failure: a answers 5, so b gets no fini, yet the module still
  // answers 0.
  EXPECT_EQ(journal().journal, strings{"a:fini"});
  EXPECT_EQ(journal().alive, 2);  // kept until the module goes
}

TEST(SpeechprocModule, AfterResetStepsRefuseUntilInit) {
  speech_test::world w;
  journal() = {};
  journal().base_ready = true;
  w.set_common("sub_module", "value", "a");
  // With the audio present, the refusals below can come only from the reset.
  w.put_item_audio();
  journal_speech m;
  m.set_cfg_units(w.section, w.common);
  m.set_data(static_cast<eva_data_mgr_i*>(&w.tree));
  ASSERT_EQ(m.init(), 0);
  ASSERT_EQ(m.reset(), 0);
  // ready answers 0 even now, so callers must look at is_ready; run and first_run refuse with 17
  // instead.
  EXPECT_EQ(m.ready(), 0);
  EXPECT_FALSE(m.is_ready());
  EXPECT_EQ(m.run(0), 17);
  EXPECT_EQ(m.first_run(0), 17);
  // Units and data are not set again, so reset has to keep both, whereas fini drops the data
  // pointer.
  ASSERT_EQ(m.init(), 0);
  EXPECT_EQ(m.ready(), 0);
  EXPECT_TRUE(m.is_ready());
}

}  // namespace

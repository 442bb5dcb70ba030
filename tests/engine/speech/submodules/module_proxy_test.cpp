// The module proxy over scripted sub-modules: production from the configured list, the fan-out of
// every step in list order with its failure line, fini that keeps everything when one sub-module
// fails, and reset, after which no step but init runs.
#include "engine/speech/submodules/module_proxy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "tests/engine/speech/submodules/testutil/scripted_submods.h"

namespace {

using speech_test::script;
using strings = std::vector<std::string>;

struct proxy_world {
  explicit proxy_world(const std::string& list) : proxy(speech_test::scripted_proxy(&s)) {
    cfg.sub_module.value = list;
    proxy->data()->cfg = &cfg;
  }
  script s;
  cfghelper_speechproc cfg;
  std::unique_ptr<speechproc::module_proxy> proxy;
};

TEST(ModuleProxy, ListsProduceTheirNamesInOrder) {
  struct row {
    const char* list;
    strings inits;
  } rows[] = {
      {"", {}},
      {" \t| |  \xA1\xA1 |", {}},  // blanks, bars and a full-width blank only
      {"  a |\tb  ", {"a:init", "b:init"}},
      {"a|b|a", {"a:init", "b:init", "a:init"}},  // a name twice makes two sub-modules
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    proxy_world w(r.list);
    ASSERT_EQ(w.proxy->init(), 0);
    EXPECT_EQ(w.s.journal, r.inits);
    EXPECT_EQ(w.proxy->factory().count(), r.inits.size());
    for (speechproc::submod_data* record : w.s.records) EXPECT_EQ(record, w.proxy->data());
    w.s.journal.clear();
    EXPECT_EQ(w.proxy->ready(), 0);
    EXPECT_EQ(w.proxy->run(0), 0);
    EXPECT_EQ(w.proxy->clear(), 0);
    EXPECT_EQ(w.s.journal.size(), 3 * r.inits.size());
    EXPECT_EQ(w.proxy->fini(), 0);
    EXPECT_EQ(w.s.alive, 0);
  }
}

TEST(ModuleProxy, AnUnknownNameStopsTheProductionAfterTheNamesBeforeIt) {
  pexapi_test::test_log log;
  proxy_world w("mfcc_off_cmn | nosuch | tonal_invoking");
  w.s.unknown = {"nosuch"};
  EXPECT_EQ(w.proxy->init(), -1);
  EXPECT_EQ(w.s.journal, strings{"mfcc_off_cmn:init"});
  EXPECT_EQ(w.proxy->factory().count(), 1u);
  const std::string text = log.text();
  EXPECT_NE(text.find("factory_base::produce cannot produce \"nosuch\"!"), std::string::npos);
  EXPECT_NE(text.find("speechproc::module_proxy::submod_register produce sub module(mfcc_off_cmn | nosuch | "
                      "tonal_invoking) failed"),
            std::string::npos);
  w.proxy.reset();
  EXPECT_EQ(w.s.alive, 0);
}

TEST(ModuleProxy, AFailingStepStopsTheFanOutWithItsLine) {
  struct row {
    const char* step;
    int (*call)(speechproc::module_proxy&);
  } rows[] = {
      {"init", [](speechproc::module_proxy& p) { return p.init(); }},
      {"ready", [](speechproc::module_proxy& p) { return p.ready(); }},
      {"run", [](speechproc::module_proxy& p) { return p.run(3); }},
      {"first_run", [](speechproc::module_proxy& p) { return p.first_run(0); }},
      {"final_run", [](speechproc::module_proxy& p) { return p.final_run(0); }},
      {"clear", [](speechproc::module_proxy& p) { return p.clear(); }},
      {"reset", [](speechproc::module_proxy& p) { return p.reset(); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.step);
    // Only the error level is written: the ready line, a warning, must not appear.
    testutil::ScratchDir dir("/tmp/vek-speech-proxy-XXXXXX");
    testutil::WriteText(dir / "log.ini", "[logger]\nfile = " + dir / "e.log" + "\nlevel = 0x02\nstyle = 16\n");
    log_cfg_read_section(nullptr, (dir / "log.ini").c_str(), "logger");
    proxy_world w("a|b|c");
    w.s.answers[std::string("b:") + r.step] = 28673;
    if (std::string(r.step) != "init") ASSERT_EQ(w.proxy->init(), 0);
    w.s.journal.clear();
    EXPECT_EQ(r.call(*w.proxy), 28673);
    EXPECT_EQ(w.s.journal, (strings{std::string("a:") + r.step, std::string("b:") + r.step}));
    const std::string line = std::string("speechproc::module_proxy::") + r.step + " b execute failed!";
    log_release();
    const std::string text = testutil::ReadText(dir / "e.log");
    EXPECT_EQ(text.find(line) != std::string::npos, std::string(r.step) != "ready") << text;
  }
  // At the warning level the ready line is there.
  pexapi_test::test_log log;
  proxy_world w("a|b");
  w.s.answers["b:ready"] = 5;
  ASSERT_EQ(w.proxy->init(), 0);
  EXPECT_EQ(w.proxy->ready(), 5);
  EXPECT_NE(log.text().find("speechproc::module_proxy::ready b execute failed!"), std::string::npos);
}

TEST(ModuleProxy, AFailedReadyIsRepeatedWholeOnTheNextPass) {
  proxy_world w("a|b|c");
  w.s.answers["b:ready"] = -1;
  ASSERT_EQ(w.proxy->init(), 0);
  w.s.journal.clear();
  EXPECT_EQ(w.proxy->ready(), -1);
  w.s.answers.erase("b:ready");
  EXPECT_EQ(w.proxy->ready(), 0);
  EXPECT_EQ(w.s.journal, (strings{"a:ready", "b:ready", "a:ready", "b:ready", "c:ready"}));
}

TEST(ModuleProxy, FiniEmptiesOnlyWhenEverySubModuleFinished) {
  proxy_world w("a|b|c");
  ASSERT_EQ(w.proxy->init(), 0);
  int dummy = 0;
  speechproc::submod_data* record = w.proxy->data();
  record->callback = &dummy;
  w.s.answers["a:fini"] = 7;
  w.s.journal.clear();
  EXPECT_EQ(w.proxy->fini(), 7);
  EXPECT_EQ(w.s.journal, strings{"a:fini"});
  EXPECT_EQ(w.s.alive, 3);
  EXPECT_EQ(record->cfg, &w.cfg);
  EXPECT_EQ(record->callback, &dummy);
  w.s.answers.clear();
  EXPECT_EQ(w.proxy->fini(), 0);
  EXPECT_EQ(w.s.alive, 0);
  EXPECT_EQ(record->cfg, nullptr);
  EXPECT_EQ(record->callback, nullptr);
  EXPECT_EQ(w.proxy->data(), record);  // the record is never reallocated
}

TEST(ModuleProxy, DestructionDeletesWhatAFailedFiniKept) {
  proxy_world w("a|b");
  ASSERT_EQ(w.proxy->init(), 0);
  w.s.answers["a:fini"] = 7;
  EXPECT_EQ(w.proxy->fini(), 7);
  w.proxy.reset();  // fini again (fails again), then the factory deletes them
  EXPECT_EQ(w.s.alive, 0);
}

TEST(ModuleProxy, AfterResetOnlyInitRuns) {
  pexapi_test::test_log log;
  proxy_world w("a|b");
  ASSERT_EQ(w.proxy->init(), 0);
  heap_mgr pools;
  speechproc::submod_data* record = w.proxy->data();
  record->pools = &pools;
  w.s.journal.clear();
  ASSERT_EQ(w.proxy->reset(), 0);
  EXPECT_EQ(w.s.journal, (strings{"a:reset", "b:reset"}));
  EXPECT_EQ(record->cfg, nullptr);
  EXPECT_EQ(record->pools, nullptr);
  w.s.journal.clear();
  EXPECT_EQ(w.proxy->ready(), 17);
  EXPECT_EQ(w.proxy->run(0), 17);
  EXPECT_EQ(w.proxy->first_run(0), 17);
  EXPECT_EQ(w.proxy->final_run(0), 17);
  EXPECT_EQ(w.proxy->clear(), 17);
  EXPECT_EQ(w.proxy->reset(), 17);
  EXPECT_EQ(w.proxy->fini(), 17);
  EXPECT_TRUE(w.s.journal.empty());
  EXPECT_NE(log.text().find("speechproc::module_proxy::ready"), std::string::npos);
  record->cfg = &w.cfg;
  ASSERT_EQ(w.proxy->init(), 0);
  EXPECT_EQ(w.proxy->ready(), 0);
  EXPECT_EQ(w.s.journal, (strings{"a:init", "b:init", "a:ready", "b:ready"}));
}

}  // namespace

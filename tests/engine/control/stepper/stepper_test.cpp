// The step procedure over scripted modules of this program's ring: loading the chain in priority
// order, the passes of process within a time budget (on the manual clock), the final and failed
// calls, and the maker and the library's foundry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/control/module/module_base.h"
#include "engine/control/module/module_mngr_base.h"
#include "tests/engine/control/module/testutil/in_process_step_module.h"
#include "engine/control/stepper/stepper.h"
#include "engine/control/stepper/stepper_foundry.h"
#include "engine/control/stepper/stepper_mngr.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "platform/win/clock.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// What each module does, by module name.
struct script {
  int init = 0, ready = 0, first_run = 0, run = 0, final_run = 0, clear = 0;
  bool becomes_ready = true;
  int cost_ms = 0;  // time one run takes on the manual clock
  bool has_run = false;
};
std::map<std::string, script> g_scripts;
std::vector<std::string> g_calls;  // "<module>.<operation>"
win::ManualClock* g_clock = nullptr;

template <int N>
struct probe final : pexa::module_base {
  static const char* id() {
    static const char* names[] = {"a", "b", "c", "adp"};
    return names[N];
  }
  probe() { set_name(id()); }
  script& s() { return g_scripts[id()]; }
  void note(const char* op) { g_calls.push_back(std::string(id()) + "." + op); }
  int init() override {
    note("init");
    module_base::init();
    return s().init;
  }
  int ready() override {
    note("ready");
    if (s().ready) return s().ready;
    if (s().becomes_ready) ready_ = true;
    return 0;
  }
  int first_run(int) override {
    note("first_run");
    return s().first_run;
  }
  int run(int) override {
    note("run");
    if (g_clock && s().cost_ms) g_clock->Advance(static_cast<std::uint64_t>(s().cost_ms));
    if (s().has_run) set_has_run(true);
    return s().run;
  }
  int final_run(int) override {
    note("final_run");
    return s().final_run;
  }
  int clear() override {
    note("clear");
    return s().clear;
  }
  void set_last(bool last) override {
    note(last ? "last" : "not_last");
    module_base::set_last(last);
  }
};
template <int N>
using probe_mngr = pexa::module_mngr_base<probe<N>>;

pcd_set flow(std::vector<std::string> names) { return pcd_set{std::move(names), "cat\\module"}; }

// The calls of one operation, in order, as "<module>".
std::vector<std::string> calls_of(const std::string& op) {
  std::vector<std::string> out;
  for (const std::string& c : g_calls)
    if (c.substr(c.find('.') + 1) == op) out.push_back(c.substr(0, c.find('.')));
  return out;
}

class Stepper : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scom::main_module();
    a_ = new module_test::in_process_step_module<probe_mngr<0>>("a");
    b_ = new module_test::in_process_step_module<probe_mngr<1>>("b");
    c_ = new module_test::in_process_step_module<probe_mngr<2>>("c");
    adp_ = new module_test::in_process_step_module<probe_mngr<3>>("adp");
  }
  static void TearDownTestSuite() {
    delete a_;
    delete b_;
    delete c_;
    delete adp_;
  }
  void SetUp() override {
    g_scripts.clear();
    g_calls.clear();
    pcd.open();
    pcd.set_config(&config);
  }
  void TearDown() override { pcd.close(); }
  // The item "pri" of the unit "module\<name>" of the category's configuration.
  void priority(const char* name, const char* value) {
    config.add_child_unit("module", 0)->add_child_unit(name, 0)->put_item("pri", value, 0);
  }
  std::vector<std::string> order() {
    std::vector<std::string> out;
    for (auto& [m, pri] : pcd.run_order()) out.push_back(m->name());
    return out;
  }

  cfgunit_ini config{"cat", nullptr};
  pcd::stepper pcd;
  static inline module_test::in_process_step_module<probe_mngr<0>>* a_ = nullptr;
  static inline module_test::in_process_step_module<probe_mngr<1>>* b_ = nullptr;
  static inline module_test::in_process_step_module<probe_mngr<2>>* c_ = nullptr;
  static inline module_test::in_process_step_module<probe_mngr<3>>* adp_ = nullptr;
};

TEST_F(Stepper, TheSameChainIsNotLoadedTwiceButAgainAfterReset) {
  const pcd_set f = flow({"a", "b"});
  ASSERT_EQ(pcd.load_modules(&f), 0);
  EXPECT_EQ(pcd.module_count(), 2);
  EXPECT_EQ(calls_of("init"), (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(pcd.load_modules(&f), 0);
  EXPECT_EQ(calls_of("init").size(), 2u);  // nothing happened
  ASSERT_EQ(pcd.reset(), 0);
  EXPECT_EQ(pcd.module_count(), 0);
  EXPECT_EQ(probe_mngr<0>::table().count(), 0);  // the instances went back
  pcd.set_config(&config);
  ASSERT_EQ(pcd.load_modules(&f), 0);
  EXPECT_EQ(calls_of("init").size(), 4u);
  EXPECT_EQ(pcd.load_modules(nullptr), 6);
}

TEST_F(Stepper, PrioritiesOrderTheChain) {
  priority("a", "1001");
  priority("c", "999");
  const pcd_set f = flow({"a", "b", "c"});
  ASSERT_EQ(pcd.load_modules(&f), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(pcd.run_order()[1].second, 1000);  // no "pri": 1000
  // Automatic base and an empty value; equal priorities keep the list's order.
  ASSERT_EQ(pcd.reset(), 0);
  priority("a", "0x10");
  priority("b", "");
  priority("c", "16");
  pcd.set_config(&config);
  ASSERT_EQ(pcd.load_modules(&f), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(pcd.run_order()[0].second, 0);
  EXPECT_EQ(pcd.run_order()[1].second, 16);
}

TEST_F(Stepper, AModuleThatCannotBeHadOrStartedLeavesNothingLoaded) {
  const pcd_set unknown = flow({"a", "zz", "b"});
  EXPECT_EQ(pcd.load_modules(&unknown), 39);
  EXPECT_EQ(pcd.module_count(), 0);
  EXPECT_EQ(probe_mngr<0>::table().count(), 0);
  EXPECT_EQ(probe_mngr<1>::table().count(), 0);
  g_scripts["b"].init = 0x1234;
  const pcd_set failing = flow({"a", "b"});
  EXPECT_EQ(pcd.load_modules(&failing), 0x1234);
  EXPECT_EQ(pcd.module_count(), 0);
  EXPECT_EQ(probe_mngr<1>::table().count(), 0);
}

TEST_F(Stepper, AFirstCallWithoutTimePreparesOnly) {
  testutil::ScratchDir dir("/tmp/vek-stepper-XXXXXX");
  const std::string settings = dir / "log.ini", file = dir / "stepper.log";
  std::ofstream(settings) << "[logger]\nfile = " << file << "\nlevel = 255\nflush = 1\n";
  Log_Cfg_T base(file.c_str(), "Logging");
  ASSERT_EQ(log_cfg_read_section(&base, settings.c_str(), "logger"), 0);

  const pcd_set f = flow({"a", "b"});
  ASSERT_EQ(pcd.load_modules(&f), 0);
  ASSERT_EQ(pcd.process(0, 0), 0);
  EXPECT_EQ(calls_of("ready"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(calls_of("first_run"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(calls_of("not_last"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(calls_of("run").empty());
  EXPECT_FALSE(pcd.is_finished());
  log_release();
  const std::string text = testutil::ReadText(file);
  EXPECT_NE(text.find("stepper::process mod::a is out of time, left_time is 0, mod estimate time is 10000000."),
            std::string::npos)
      << text;
}

TEST_F(Stepper, TheFinalCallRunsEverythingThenClears) {
  const pcd_set f = flow({"a", "b"});
  ASSERT_EQ(pcd.load_modules(&f), 0);
  ASSERT_EQ(pcd.process(0, 0), 0);
  g_calls.clear();
  ASSERT_EQ(pcd.process(0, 1), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.last", "b.last", "a.run", "a.final_run", "b.run", "b.final_run",
                                               "a.clear", "b.clear"}));
  EXPECT_TRUE(pcd.is_finished());
  // After it a non-final call touches no module; a final one marks and clears again.
  g_calls.clear();
  ASSERT_EQ(pcd.process(100, 0), 0);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(pcd.is_finished());
  ASSERT_EQ(pcd.process(0, 1), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.last", "b.last", "a.clear", "b.clear"}));
  EXPECT_TRUE(pcd.is_finished());
}

TEST_F(Stepper, OnlyTheAdaptationModuleMayFailItsFinalRun) {
  struct row {
    const char* failing;
    int code;
    std::vector<std::string> final_runs;
  } rows[] = {
      {"adp", 0, {"adp", "b"}},
      {"a", 0x77, {"a"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.failing);
    g_scripts.clear();
    g_scripts[r.failing].final_run = 0x77;
    pcd.reset();
    pcd.set_config(&config);
    const pcd_set f = flow({std::string(r.failing) == "adp" ? "adp" : "a", "b"});
    ASSERT_EQ(pcd.load_modules(&f), 0);
    g_calls.clear();
    EXPECT_EQ(pcd.process(0, 1), r.code);
    EXPECT_EQ(calls_of("final_run"), r.final_runs);
    EXPECT_EQ(calls_of("clear").size(), 2u);  // every module is cleared
    EXPECT_TRUE(pcd.is_finished());
  }
}

TEST_F(Stepper, AFailingFirstReadyClearsTheChain) {
  g_scripts["a"].ready = 0x55;
  const pcd_set f = flow({"a", "b"});
  ASSERT_EQ(pcd.load_modules(&f), 0);
  EXPECT_EQ(pcd.process(100, 0), 0x55);
  EXPECT_EQ(calls_of("ready"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(calls_of("run").empty());
  EXPECT_EQ(calls_of("clear"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(pcd.is_finished());
  // Stopped: a later call runs nothing until the procedure is reset.
  g_scripts["a"].ready = 0;
  g_calls.clear();
  EXPECT_EQ(pcd.process(100, 0), 0);
  EXPECT_TRUE(calls_of("run").empty());
}

TEST_F(Stepper, AnEmptyChainOnlySetsFinished) {
  EXPECT_EQ(pcd.process(0, 0), 0);
  EXPECT_FALSE(pcd.is_finished());
  EXPECT_EQ(pcd.process(0, 1), 0);
  EXPECT_TRUE(pcd.is_finished());
  EXPECT_EQ(pcd.process(5, 0), 0);
  EXPECT_FALSE(pcd.is_finished());
  EXPECT_EQ(pcd.reserved_14(1, 2, 3), 0);
}

TEST_F(Stepper, AModuleRunsOnlyWhenItsEstimateFitsTheTimeLeft) {
  win::ManualClock clock(1000);
  win::SetClock(&clock);
  g_clock = &clock;
  g_scripts["a"].cost_ms = 100;
  g_scripts["b"].cost_ms = 100;
  g_scripts["c"].cost_ms = 400;
  g_scripts["c"].has_run = true;  // its runs are never charged
  const pcd_set f = flow({"a", "b", "c"});
  ASSERT_EQ(pcd.load_modules(&f), 0);
  ASSERT_EQ(pcd.process(0, 0), 0);
  // Nothing charged yet: a and b fit (estimate 0) and run; the budget is then below zero, so
  // even c's estimate of 0 does not fit.
  g_calls.clear();
  ASSERT_EQ(pcd.process(150, 0), 0);
  EXPECT_EQ(calls_of("run"), (std::vector<std::string>{"a", "b"}));
  // a and b now cost 100 ms per 150: a fits (150 left), b does not (50 left); c's estimate of 0
  // fits, and its run, which reports has_run, makes every later estimate negative.
  g_calls.clear();
  ASSERT_EQ(pcd.process(150, 0), 0);
  EXPECT_EQ(calls_of("run"), (std::vector<std::string>{"a", "c"}));
  g_calls.clear();
  ASSERT_EQ(pcd.process(90, 0), 0);  // a: 60 of 90 fits; b: 60 does not fit the -10 left
  EXPECT_EQ(calls_of("run"), (std::vector<std::string>{"a", "c"}));
  // The final call runs every ready module whatever its estimate.
  g_calls.clear();
  ASSERT_EQ(pcd.process(10, 1), 0);
  EXPECT_EQ(calls_of("run"), (std::vector<std::string>{"a", "b", "c"}));
  g_clock = nullptr;
  win::SetClock(nullptr);
}

// Every call writes, at the timing level, each module's time in it (ready and first run, run,
// final run) in run order; a module the call left alone (out of time) gets no line.
TEST_F(Stepper, EachModuleThatWorkedInACallGetsATimingLine) {
  testutil::ScratchDir dir("/tmp/vek-stepper-XXXXXX");
  const std::string settings = dir / "log.ini", file = dir / "stepper.log";
  std::ofstream(settings) << "[logger]\nfile = " << file << "\nlevel = 255\nflush = 1\n";
  Log_Cfg_T base(file.c_str(), "Logging");
  ASSERT_EQ(log_cfg_read_section(&base, settings.c_str(), "logger"), 0);
  win::ManualClock clock(1000);
  win::SetClock(&clock);
  g_clock = &clock;
  g_scripts["a"].cost_ms = 100;
  g_scripts["b"].cost_ms = 40;
  const pcd_set f = flow({"a", "b", "c"});
  ASSERT_EQ(pcd.load_modules(&f), 0);
  ASSERT_EQ(pcd.process(0, 0), 0);    // each is prepared: no time passes
  ASSERT_EQ(pcd.process(130, 0), 0);  // a and b run; then c does not fit
  ASSERT_EQ(pcd.process(0, 1), 0);    // the final call runs and final-runs all three
  g_clock = nullptr;
  win::SetClock(nullptr);
  log_release();
  const std::string text = testutil::ReadText(file);
  std::vector<std::string> lines;
  const std::string head = "stepper::module::";
  for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1))
    lines.push_back(text.substr(at + head.size(), text.find('\n', at) - at - head.size()));
  EXPECT_EQ(lines, (std::vector<std::string>{"a  0.000 msec.", "b  0.000 msec.", "c  0.000 msec.",
                                             "a  100.000 msec.", "b  40.000 msec.",
                                             "a  100.000 msec.", "b  40.000 msec.", "c  0.000 msec."}))
      << text;
}

TEST_F(Stepper, TheMakerOpensAndClosesItsProcedures) {
  pcd::stepper_mngr maker;
  ASSERT_EQ(maker.init(2), 0);
  std::uint32_t h1 = 0, h2 = 0, h3 = 0;
  ASSERT_EQ(maker.create(&h1, nullptr), 0);
  pcd::procedure_i* p = maker.get(h1);
  ASSERT_NE(p, nullptr);
  p->set_config(&config);
  const pcd_set f = flow({"a"});
  ASSERT_EQ(p->load_modules(&f), 0);
  ASSERT_EQ(maker.create(&h2, nullptr), 0);
  EXPECT_EQ(maker.create(&h3, nullptr), 2309);
  // Destroying closes the procedure: its modules go back.
  ASSERT_EQ(maker.destroy(h1, nullptr), 0);
  EXPECT_EQ(probe_mngr<0>::table().count(), 0);
  EXPECT_EQ(maker.destroy(h1, nullptr), 259);
  ASSERT_EQ(maker.create(&h3, nullptr), 0);
  EXPECT_EQ(maker.get(h3), p);  // the slot's procedure, opened again
  EXPECT_EQ(maker.get(h3)->module_count(), 0);
  ASSERT_EQ(maker.fini(), 0);
  EXPECT_EQ(maker.get(h2), nullptr);

  pcd::stepper_foundry foundry;
  void* made = nullptr;
  ASSERT_EQ(foundry.create("procedure", &made), 0);
  void* second = nullptr;
  ASSERT_EQ(foundry.create("procedure", &second), 0);
  EXPECT_NE(made, second);
  EXPECT_EQ(foundry.release("procedure", second), 0);
  void* other = nullptr;
  void* shared = nullptr;
  ASSERT_EQ(foundry.create("pcd_maker", &shared), 0);
  ASSERT_EQ(foundry.create("pcd_maker", &other), 0);
  EXPECT_EQ(shared, other);
  EXPECT_EQ(foundry.create("pcdmgmt", &other), -1);
  EXPECT_EQ(foundry.release("procedure", shared), -1);  // not one it made as a procedure
  EXPECT_EQ(foundry.release("procedure", made), 0);
  EXPECT_EQ(foundry.release("pcd_maker", shared), 0);
  EXPECT_EQ(foundry.release("bogus", shared), -1);
}

}  // namespace

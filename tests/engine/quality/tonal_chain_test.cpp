// The module chain: building from the name list, the run/final interleaving, reset and destroy,
// over scripted modules.
#include "engine/quality/tonal_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/quality/testutil/scripted_modules.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"

namespace tonal_chain_test {

using tonal_testutil::install_scripted;
using tonal_testutil::script_log;
using Log = std::vector<std::string>;

// Each test gets a fresh pool and three installed scripts: 0 is SegA, 1 is Dec and 2 is Extra, the
// indexes the tests use with scripts(). Tests must destroy their chain themselves, as TearDown
// does not.
class TonalChain : public ::testing::Test {
 protected:
  void SetUp() override {
    desc_ = tonal_testutil::chunk_desc(&user_);
    ASSERT_EQ(tonal::pool_create(&pool_, &desc_, 0), 0);
    tonal::params_defaults(&params_);
    ctx_.owner = pool_;
    ctx_.parameters = &params_;
    install_scripted(0, "SegA");
    install_scripted(1, "Dec");
    install_scripted(2, "Extra");
  }
  void TearDown() override {
    tonal_testutil::uninstall_scripted();
    tonal::pool_destroy(pool_);
    // The pool must hand back every chunk it drew through the descriptor, so this can be checked
    // only after pool_destroy.
    EXPECT_TRUE(user_.chunks.empty());
  }
  // Overwrites chain_ with an empty one, so a chain that still holds modules must be destroyed
  // first or they are dropped without fini and release.
  int32_t build(const char* list) {
    params_.modules = list;
    chain_ = tonal::tonal_chain{};
    return chain_.build(&ctx_, nullptr, 0);
  }
  // Empties the log as it reads it, so each expectation covers only the calls since the previous
  // take.
  Log take_log() {
    Log l = script_log();
    script_log().clear();
    return l;
  }

  tonal_testutil::PoolUser user_;
  TonalPoolDesc desc_{};
  tonal::pool* pool_ = nullptr;
  tonal::params params_{};
  tonal::context ctx_{};
  tonal::tonal_chain chain_{};
};

TEST_F(TonalChain, BuildFromNameLists) {
  struct Case {
    const char* list;
    int32_t code;
    Log log;  // slot calls while building
  };
  // The limit lies between the seven-name list, which builds, and the eight-name list, which gives
  // 332. The 332 cases expect an empty log even where SegA comes first, so a bad list is refused
  // before any init runs.
  const Case cases[] = {
      {"SegA#NoSuchMod#Dec", 0, {"SegA.init", "Dec.init"}},  // an unknown name between two is skipped
      {"SegA#SegA", 0, {"SegA.init", "SegA.init"}},          // a name twice: two modules
      {"SegA#Dec#", 0, {"SegA.init", "Dec.init"}},           // a trailing "#" adds no name
      {"SegA##Dec", 0, {"SegA.init", "Dec.init"}},           // an empty name matches nothing
      {"", 0, {}},
      {nullptr, 0, {}},                                      // never set: an empty chain
      {"SegA#Dec#Extra#SegA#Dec#Extra#SegA#Dec", 332, {}},    // eight names
      {"SegA#Dec#Extra#SegA#Dec#Extra#SegA", 0,
       {"SegA.init", "Dec.init", "Extra.init", "SegA.init", "Dec.init", "Extra.init", "SegA.init"}},
      {"a#b#c#d#e#f#g#h#i#j#k#l", 332, {}},                   // more than ten names
      {"SegA#ThisModuleNameIsLongerThan31Chars", 332, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build(c.list), c.code) << (c.list ? c.list : "(null)");
    Log expected = c.log;
    // Each module built logs exactly one init, so the length of the expected log is also the
    // expected count.
    const int32_t built = static_cast<int32_t>(expected.size());
    EXPECT_EQ(chain_.count, c.code == 0 ? built : 0) << (c.list ? c.list : "(null)");
    EXPECT_EQ(take_log(), expected) << (c.list ? c.list : "(null)");
    EXPECT_EQ(chain_.destroy(), 0);
    // Drops the fini and release entries of destroy, which would otherwise appear in the next
    // case's log.
    take_log();
  }
}

TEST_F(TonalChain, FailuresWhileBuildingLeaveNothingBuilt) {
  tonal_testutil::scripts()[1].fail_init = 42;
  EXPECT_EQ(build("SegA#Dec#Extra"), 42);
  // Dec is released without fini because its init failed, while SegA, already initialised, gets
  // both. Extra is never reached.
  EXPECT_EQ(take_log(), (Log{"SegA.init", "Dec.init", "Dec.release", "SegA.fini", "SegA.release"}));
  EXPECT_EQ(chain_.count, 0);
  EXPECT_EQ(chain_.table, nullptr);

  tonal_testutil::scripts()[1].fail_init = 0;
  tonal_testutil::scripts()[1].null_create = true;
  EXPECT_EQ(build("SegA#Dec"), 7);
  // With no Dec record there is nothing of Dec to release; only SegA is undone.
  EXPECT_EQ(take_log(), (Log{"SegA.init", "SegA.fini", "SegA.release"}));

  tonal_testutil::scripts()[1].null_create = false;
  EXPECT_EQ(build("SegA#Dec"), 0);  // the next try builds
  EXPECT_EQ(chain_.count, 2);
  EXPECT_EQ(chain_.destroy(), 0);
}

TEST_F(TonalChain, FinalStepRunsEachModuleThenItsFinal) {
  ASSERT_EQ(build("SegA#Dec"), 0);
  take_log();
  EXPECT_EQ(chain_.run(false), 0);
  EXPECT_EQ(take_log(), (Log{"SegA.run", "Dec.run"}));
  EXPECT_EQ(chain_.run(true), 0);
  // The final slot follows its own module's run directly, rather than waiting until all modules
  // have run.
  EXPECT_EQ(take_log(), (Log{"SegA.run", "SegA.final", "Dec.run", "Dec.final"}));
  EXPECT_EQ(chain_.reset(), 0);
  EXPECT_EQ(take_log(), (Log{"SegA.reset", "Dec.reset"}));
  tonal_testutil::scripts()[0].fail_run = 9;
  EXPECT_EQ(chain_.run(true), 9);
  // A failing run ends the step at once: neither SegA's own final nor anything of Dec follows, and
  // the code comes back unchanged.
  EXPECT_EQ(take_log(), Log{"SegA.run"});
  tonal_testutil::scripts()[0].fail_run = 0;
  tonal_testutil::scripts()[0].fail_final = 8;
  EXPECT_EQ(chain_.run(true), 8);
  EXPECT_EQ(take_log(), (Log{"SegA.run", "SegA.final"}));
  tonal_testutil::scripts()[0].fail_final = 0;
  tonal_testutil::scripts()[0].fail_reset = 5;
  EXPECT_EQ(chain_.reset(), 5);
  EXPECT_EQ(take_log(), Log{"SegA.reset"});
  EXPECT_EQ(chain_.destroy(), 0);
  // Teardown goes in list order, and the earlier run, final and reset failures do not hinder it.
  EXPECT_EQ(take_log(), (Log{"SegA.fini", "SegA.release", "Dec.fini", "Dec.release"}));
}

// A module's final sees only the work of modules listed before it in the same step. SegA's run
// counts up and Dec's final notes the count, so the list order shows in the numbers.
TEST_F(TonalChain, DecisionBeforeSegmentationSeesThePreviousWriteOnly) {
  int segmented = 0;
  std::vector<int> seen;
  tonal_testutil::scripts()[0].on_run = [&](tonal::context*) { ++segmented; return 0; };
  tonal_testutil::scripts()[1].on_final = [&](tonal::context*) { seen.push_back(segmented); return 0; };
  ASSERT_EQ(build("Dec#SegA"), 0);
  for (int write = 1; write <= 3; ++write) ASSERT_EQ(chain_.run(true), 0);
  // In the first step Dec's final comes before SegA's run and notes 0; SegA then makes it 1, which
  // Dec notes in the second step, and so on, always one behind.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  segmented = 0;
  seen.clear();
  // The hooks belong to the scripts, not the modules, so they stay in force for the chain rebuilt
  // in the other order.
  ASSERT_EQ(chain_.destroy(), 0);
  ASSERT_EQ(build("SegA#Dec"), 0);
  for (int write = 1; write <= 3; ++write) ASSERT_EQ(chain_.run(true), 0);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(chain_.destroy(), 0);
}

TEST_F(TonalChain, FailingFiniStopsDestroyAndKeepsTheRest) {
  ASSERT_EQ(build("SegA#Dec#Extra"), 0);
  take_log();
  tonal_testutil::scripts()[1].fail_fini = 11;
  EXPECT_EQ(chain_.destroy(), 11);
  // Dec's fini fails, so Dec is not released and Extra is not touched.
  EXPECT_EQ(take_log(), (Log{"SegA.fini", "SegA.release", "Dec.fini"}));
  // SegA has left the chain, while Dec, whose fini failed, still counts along with Extra.
  EXPECT_EQ(chain_.count, 2);
  tonal_testutil::scripts()[1].fail_fini = 0;
  EXPECT_EQ(chain_.destroy(), 0);
  // The second destroy takes up again at Dec, calling its fini once more, and does not repeat
  // SegA.
  EXPECT_EQ(take_log(), (Log{"Dec.fini", "Dec.release", "Extra.fini", "Extra.release"}));
}

}  // namespace tonal_chain_test

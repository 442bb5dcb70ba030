// The empty module: its init needs no configuration, every step succeeds, and a chain of it alone
// leaves the evaluation data as it was.
#include <gtest/gtest.h>

#include <vector>

#include "engine/control/empty/empty.h"
#include "tests/engine/control/module/testutil/in_process_step_module.h"
#include "engine/control/stepper/stepper.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "tests/engine/data/datatrees/testutil/trees.h"
#include "engine/framework/cfgunit.h"

namespace {

// No configuration, data tree or registry is handed over before init, so a module that came to
// need one would fail here.
TEST(Empty, InitNeedsNoConfigurationAndEveryStepSucceeds) {
  ept::empty m;
  EXPECT_STREQ(m.name(), "empty");
  ASSERT_EQ(m.init(), 0);
  EXPECT_EQ(m.ready(), 0);
  EXPECT_TRUE(m.is_ready());
  for (int rc : {m.first_run(0), m.run(10), m.final_run(0), m.clear()}) EXPECT_EQ(rc, 0);
}

TEST(Empty, AChainOfOnlyTheEmptyModuleLeavesTheTreeAlone) {
  scom::main_module();
  module_test::in_process_step_module<ept::empty_mngr> library("empty");
  eva_data_mgr data;
  DOMElement* root = nullptr;
  ASSERT_EQ(data.create_root("read_sentence", &root, nullptr), 0);
  // The tree gets a small path under the root so that there is content a stray write could alter.
  datatrees_test::child(datatrees_test::child(root, "rec_paper"), "sentence");
  std::int32_t size = 0;
  ASSERT_EQ(data.get_serialize_size(&size), 0);
  std::vector<char> before(static_cast<std::size_t>(size));
  ASSERT_EQ(data.serialize(before.data(), &size), 0);

  cfgunit_ini category("cat", nullptr);
  pcd::stepper chain;
  chain.open();
  chain.set_config(&category);
  const pcd_set flow{{"empty"}, "cat\\module"};
  ASSERT_EQ(chain.load_modules(&flow), 0);
  chain.set_data(static_cast<eva_data_mgr_i*>(&data));
  // The second argument is 1 in the last call alone, and the chain must report itself finished
  // after that call.
  ASSERT_EQ(chain.process(0, 0), 0);
  ASSERT_EQ(chain.process(50, 0), 0);
  ASSERT_EQ(chain.process(0, 1), 0);
  EXPECT_TRUE(chain.is_finished());
  std::vector<char> after(before.size());
  std::int32_t again = size;
  ASSERT_EQ(data.get_serialize_size(&again), 0);
  // The size is compared before the second serialize because `after` was allocated with the first
  // size. If the tree had grown, the test stops here and does not write into a buffer that is too
  // small.
  ASSERT_EQ(again, size);
  ASSERT_EQ(data.serialize(after.data(), &again), 0);
  EXPECT_EQ(after, before);
  EXPECT_EQ(data.output_rules(), nullptr);
  chain.close();
}

}  // namespace

// The sub-module base: the shared paper item binding with the module's lines, the module's own
// steps; the factory's produce.
#include "engine/features/featextract/sub_module_base.h"

#include <gtest/gtest.h>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/control/module/submodule/testutil/paper_item_suite.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"

namespace submod_test {
INSTANTIATE_TYPED_TEST_SUITE_P(Featextract, PaperItemBinding, featextract_test::paper_module);
}  // namespace submod_test

namespace {

TEST(FeatextractSubModuleBase, TheModulesOwnStepsDoNothing) {
  featextract::sub_module_base m;
  EXPECT_EQ(m.extra_tree(), nullptr);
  EXPECT_EQ(m.update_data(), 0);
  EXPECT_EQ(m.bind_user_model(), 0);
}

TEST(FeatextractSubModuleFactory, Produce) {
  featextract_test::script s;
  featextract_test::scripted_factory f(&s);
  ASSERT_EQ(f.produce("a|b"), 0);
  EXPECT_EQ(f.produce(""), 0);  // an empty list deletes everything
  EXPECT_EQ(f.count(), 0u);
  EXPECT_EQ(s.alive, 0);

  pexapi_test::test_log log;
  s.unknown.insert("x");
  EXPECT_EQ(f.produce("a|x|c"), -1);
  EXPECT_NE(f.find("a"), nullptr);
  EXPECT_EQ(f.find("c"), nullptr);
  EXPECT_EQ(s.alive, 1);  // c was never made
  EXPECT_NE(log.text().find("factory_base::produce cannot produce \"x\"!"), std::string::npos);

  // A name listed twice makes two sub-modules; the map keeps the later one.
  s.unknown.clear();
  ASSERT_EQ(f.produce("a|a"), 0);
  EXPECT_EQ(f.count(), 2u);
  EXPECT_EQ(f.find("a"), (f.begin() + 1)->second);
}

}  // namespace

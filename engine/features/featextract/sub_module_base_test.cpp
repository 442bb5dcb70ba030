// The sub-module base: what ready binds from the current item, its failures and lines, and that
// it never keeps an earlier item's trees; the factory's produce.
#include "engine/features/featextract/sub_module_base.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/api/testutil/test_log.h"
#include "engine/features/featextract/testutil/featextract_world.h"

namespace {

using featextract_test::tree_world;

struct bound {
  bound() {
    EXPECT_EQ(u.load(), 0);
    d.cfg = &u.cfg;
    d.data_mgr = &t.tree;
    m.set_submod_data(&d);
  }
  // The nodes every ready needs: paper, recognition paper and result.
  void complete() {
    t.hang_tree("NODE_PAPER");
    t.hang_tree("rec_paper");
    t.make_node("NODE_RESULT");
  }
  featextract_test::units u;
  tree_world t;
  featextract::submod_data d;
  featextract::sub_module_base m;
};

TEST(FeatextractSubModuleBase, ReadyBindsTheItemsTrees) {
  bound b;
  b.complete();
  paper_info_mgr* resplit = b.t.hang_tree("resplit_rec_paper");
  int32_list* amplitude = b.t.put_list("NODE_WAV_AMPLITUDE");
  ASSERT_EQ(b.m.ready(), 0);
  EXPECT_EQ(b.m.paper_inst(), b.t.trees[0].get());
  EXPECT_EQ(b.m.rec_inst(), b.t.trees[1].get());
  EXPECT_EQ(b.m.resplit_inst(), resplit);
  EXPECT_EQ(b.m.amplitude(), amplitude);
  EXPECT_EQ(b.m.result_node(), b.t.node("NODE_RESULT"));
  EXPECT_EQ(b.m.extra_tree(), nullptr);
  EXPECT_STREQ(b.m.name(), "sub_module_base");

  // The next item lacks the re-split tree: nothing of the earlier one stays.
  b.t.drop_node("resplit_rec_paper");
  b.t.drop_node("NODE_WAV_AMPLITUDE");
  ASSERT_EQ(b.m.ready(), 0);
  EXPECT_EQ(b.m.resplit_inst(), nullptr);
  EXPECT_EQ(b.m.amplitude(), nullptr);
}

TEST(FeatextractSubModuleBase, ReadyFailures) {
  using setup = std::function<void(bound&)>;
  struct row {
    const char* what;
    setup nodes;
    int rc;
    const char* line;  // the debug line (null: none of the three)
    bool paper_set;
  } rows[] = {
      {"no paper node", [](bound& b) { b.t.hang_tree("rec_paper"), b.t.make_node("NODE_RESULT"); }, -1,
       "featextract::sub_module_base::ready paper_inst is NULL!", false},
      {"recognition node without data",
       [](bound& b) { b.t.hang_tree("NODE_PAPER"), b.t.make_node("rec_paper"), b.t.make_node("NODE_RESULT"); }, -1,
       nullptr, true},
      {"unknown recognition node name",
       [](bound& b) {
         b.complete();
         b.u.cfg.flow.rec_paper_name = "other_paper";
       },
       -1, "featextract::sub_module_base::ready rec_inst is NULL!", true},
      {"no result node", [](bound& b) { b.t.hang_tree("NODE_PAPER"), b.t.hang_tree("rec_paper"); }, -1, nullptr, true},
      {"amplitude node without content",
       [](bound& b) {
         b.complete();
         b.t.make_node("NODE_WAV_AMPLITUDE");
       },
       2055, nullptr, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pexapi_test::test_log log;
    bound b;
    r.nodes(b);
    EXPECT_EQ(b.m.ready(), r.rc);
    EXPECT_EQ(b.m.paper_inst() != nullptr, r.paper_set);
    EXPECT_EQ(b.m.result_node(), nullptr);
    const std::string text = log.text();
    if (r.line)
      EXPECT_NE(text.find(r.line), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("is NULL!"), std::string::npos) << text;
    EXPECT_NE(text.find("featextract::sub_module_base::ready | enter."), std::string::npos) << text;
  }
}

TEST(FeatextractSubModuleBase, ReadyWithoutAnItemOrRecord) {
  pexapi_test::test_log log;
  featextract::sub_module_base m;
  EXPECT_EQ(m.ready(), -1);  // no record at all
  featextract::submod_data d;
  m.set_submod_data(&d);
  EXPECT_EQ(m.ready(), -1);
  EXPECT_NE(log.text().find("featextract::sub_module_base::ready current eval item is NULL!"), std::string::npos);
  for (int rc : {m.init(), m.fini(), m.reset(), m.clear(), m.run(0), m.first_run(0), m.final_run(0), m.update_data(),
                 m.bind_user_model()})
    EXPECT_EQ(rc, 0);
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

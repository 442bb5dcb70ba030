#pragma once
// Tests only: the tests of the paper item binding (pexa::paper_item), run for every module whose
// sub-module base binds it: what ready binds from the current item, its failures and lines, and
// that it never keeps an earlier item's trees. A module instantiates the suite with a type that
// names its units (with load() and cfg), its record, its sub_module_base and the label of its
// ready lines:
//   struct featextract_paper {
//     using units = featextract_test::units;
//     using data = featextract::submod_data;
//     using base = featextract::sub_module_base;
//     static constexpr const char* label = "featextract::sub_module_base::ready";
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Featextract, PaperItemBinding, featextract_paper);
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/control/module/submodule/testutil/item_world.h"

namespace submod_test {

template <class Module>
struct paper_bound {
  paper_bound() {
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
  typename Module::units u;
  tree_world t;
  typename Module::data d;
  typename Module::base m;
};

template <class Module>
class PaperItemBinding : public testing::Test {};
TYPED_TEST_SUITE_P(PaperItemBinding);

TYPED_TEST_P(PaperItemBinding, ReadyBindsTheItemsTrees) {
  paper_bound<TypeParam> b;
  b.complete();
  paper_info_mgr* resplit = b.t.hang_tree("resplit_rec_paper");
  int32_list* amplitude = b.t.put_list("NODE_WAV_AMPLITUDE");
  ASSERT_EQ(b.m.ready(), 0);
  EXPECT_EQ(b.m.paper_inst(), b.t.trees[0].get());
  EXPECT_EQ(b.m.rec_inst(), b.t.trees[1].get());
  EXPECT_EQ(b.m.resplit_inst(), resplit);
  EXPECT_EQ(b.m.amplitude(), amplitude);
  EXPECT_EQ(b.m.result_node(), b.t.node("NODE_RESULT"));
  EXPECT_STREQ(b.m.name(), "sub_module_base");

  // The next item lacks the re-split tree and the amplitude: it is ready all the same, and
  // nothing of the earlier one stays.
  b.t.drop_node("resplit_rec_paper");
  b.t.drop_node("NODE_WAV_AMPLITUDE");
  ASSERT_EQ(b.m.ready(), 0);
  EXPECT_EQ(b.m.resplit_inst(), nullptr);
  EXPECT_EQ(b.m.amplitude(), nullptr);
  for (int rc : {b.m.init(), b.m.fini(), b.m.reset(), b.m.clear(), b.m.run(0), b.m.first_run(0), b.m.final_run(0)})
    EXPECT_EQ(rc, 0);
}

TYPED_TEST_P(PaperItemBinding, ReadyFailures) {
  using bound = paper_bound<TypeParam>;
  using setup = std::function<void(bound&)>;
  struct row {
    const char* what;
    setup nodes;
    int rc;
    const char* line;  // the line after the label (null: none of the "is NULL!" lines)
    bool paper_set;
  } rows[] = {
      {"no paper node", [](bound& b) { b.t.hang_tree("rec_paper"), b.t.make_node("NODE_RESULT"); }, -1,
       "paper_inst is NULL!", false},
      {"no recognition node", [](bound& b) { b.t.hang_tree("NODE_PAPER"), b.t.make_node("NODE_RESULT"); }, -1,
       "rec_inst is NULL!", true},
      {"recognition node without data",
       [](bound& b) { b.t.hang_tree("NODE_PAPER"), b.t.make_node("rec_paper"), b.t.make_node("NODE_RESULT"); }, -1,
       nullptr, true},
      {"unknown recognition node name",
       [](bound& b) {
         b.complete();
         b.u.cfg.flow.rec_paper_name = "other_paper";
       },
       -1, "rec_inst is NULL!", true},
      {"no result node", [](bound& b) { b.t.hang_tree("NODE_PAPER"), b.t.hang_tree("rec_paper"); }, -1, nullptr, true},
      {"amplitude node without content",
       [](bound& b) {
         b.complete();
         b.t.make_node("NODE_WAV_AMPLITUDE");
       },
       2055, nullptr, true},
  };
  const std::string label = TypeParam::label;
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
      EXPECT_NE(text.find(label + " " + r.line), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("is NULL!"), std::string::npos) << text;
    EXPECT_NE(text.find(label + " | enter."), std::string::npos) << text;
  }
}

TYPED_TEST_P(PaperItemBinding, ReadyWithoutAnItemOrRecord) {
  pexapi_test::test_log log;
  typename TypeParam::base m;
  EXPECT_EQ(m.ready(), -1);  // no record at all
  typename TypeParam::data d;
  m.set_submod_data(&d);
  EXPECT_EQ(m.ready(), -1);
  EXPECT_NE(log.text().find(std::string(TypeParam::label) + " current eval item is NULL!"), std::string::npos);
}

REGISTER_TYPED_TEST_SUITE_P(PaperItemBinding, ReadyBindsTheItemsTrees, ReadyFailures, ReadyWithoutAnItemOrRecord);

}  // namespace submod_test

// The score sum on real evaluation trees: the average of the flagged children, the piecewise
// remapping with the children rescaled, the paper's own table, and what first_run makes.
#include "engine/scoring/scorecalc/score_sum.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <xercesc/dom/DOMElement.hpp>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/datatrees/node_records.h"
#include "engine/data/inner/tree_values.h"
#include "engine/res/models/pw_res.h"
#include "engine/scoring/mapping/mapping_strategies.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

// A passage item whose flagged children "c1", "c2", "c3" have rec papers with these totals (none:
// no rec paper); "x" has a rec paper but no flag. The item's own rec paper tree is hung unless
// told otherwise (the data-manager foundry that first_run would make one from is not loaded here).
struct sum_world {
  explicit sum_world(std::vector<std::optional<float>> totals, bool own_paper = true) {
    if (own_paper) t.hang_tree("rec_paper");
    EXPECT_EQ(u.load(), 0);
    u.cfg.res.package = "en";
    mngr.packages = {&en};
    en.make = [] { return std::unique_ptr<sres::SRes_Resource>(new sres::pw_res()); };
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
    d.cfg = &u.cfg;
    d.data_mgr = &t.tree;
    d.attr_pools = &t.heap;
    s.set_submod_data(&d);
    for (std::size_t i = 0; i < totals.size(); ++i) {
      const std::string c = "c" + std::to_string(i + 1);
      t.set_flag(t.make_node(c.c_str()), true);
      if (!totals[i]) continue;
      tagPXEScoreResult rec;
      rec.words[0] = *totals[i];
      rec.words[4] = 1.5f;  // a further field the rescaling keeps
      paper_info_mgr* p = t.rec_paper((c + "\\rec_paper").c_str(), {{"total_score", *totals[i]}});
      put_score_result(&t.heap, p->get_root(), "score_struct", rec, 1);
    }
    t.rec_paper("x\\rec_paper", {{"total_score", 5.0f}});
  }
  ~sum_world() {
    s.fini();
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr);
  }
  score_sum_cfg& cfg() { return u.cfg.score_sum; }
  void pw(const std::string& name, const char* text) {
    auto r = std::make_unique<sres::pw_res>();
    EXPECT_EQ(r->load_from_text_content(text), 0);
    r->set_name(name.c_str());
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  int evaluate() {
    EXPECT_EQ(s.init(), 0);
    EXPECT_EQ(s.ready(), 0);
    if (const int r = s.first_run(0)) return r;
    return s.final_run(0);
  }
  // The total of the rec paper at path below the item ("" the item's own), -1 when none.
  float total(const std::string& path) {
    DOMElement* n = t.node((path.empty() ? "rec_paper" : path + "\\rec_paper").c_str());
    paper_info_mgr_i* p = n ? t.tree.get_paper_info(n) : nullptr;
    float v = -1.0f;
    if (p && p->get_root()) get_ref_attr("total_score", p->get_root(), &t.tree, &v);
    return v;
  }
  float record_field(const std::string& path, int field) {
    tagPXEScoreResult rec;
    paper_info_mgr_i* p = t.tree.get_paper_info(t.node((path + "\\rec_paper").c_str()));
    return get_score_result("score_struct", p->get_root(), &t.tree, &rec) == 0 ? rec.words[field] : -1.0f;
  }

  pexapi_test::test_log log;
  scorecalc_test::units u;
  scorecalc_test::tree_world t;
  scorecalc::submod_data d;
  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
  scorecalc::score_sum s;
};

TEST(ScoreSum, AveragesTheFlaggedChildren) {
  sum_world w({4.0f, 3.0f, std::nullopt});
  ASSERT_EQ(w.evaluate(), 0);
  EXPECT_NEAR(w.total(""), 7.0f / 3.0f, 1e-5);  // the paperless child counts 0; "x" is not a child item
  EXPECT_NEAR(w.record_field("c1", 0), 4.0f, 1e-6);  // untouched
  EXPECT_FLOAT_EQ(w.total("c1"), 4.0f);
  EXPECT_NE(w.t.node("NODE_RESULT"), nullptr);  // made by first_run
}

TEST(ScoreSum, NoPaperManagerForTheParent) {
  sum_world w({4.0f}, false);
  EXPECT_EQ(w.evaluate(), 1570);
  EXPECT_NE(w.log.text().find("acquire_if module_of_data_mngr failed!"), std::string::npos);
  ASSERT_NE(w.t.node("rec_paper"), nullptr);  // the node is made, the tree cannot be
  // Marked for output, as the decoding module marks its papers: the parent's total reaches the
  // result XML.
  EXPECT_TRUE(datatrees::mark_is_set(w.t.node("rec_paper"), u"output"));
}

TEST(ScoreSum, RemapsAndRescales) {
  struct row {
    const char* what;
    std::vector<std::optional<float>> totals;
    const char* table;
    int rc;
    float parent, c1, c2, c3;
  } rows[] = {
      {"2.333 -> 3.5: ratio 1.5, children 5 (6 clamped), 4.5, and the paperless 0 unwritten",
       {4.0f, 3.0f, std::nullopt}, "~s score\n1.5 0 0 5\n", 0, 9.5f / 3.0f, 5.0f, 4.5f, -1.0f},
      {"all zero: ratio 0, every score 0", {0.0f, 0.0f}, "~s score\n1.5 0 0 5\n", 0, 0.0f, 0.0f, 0.0f, -1.0f},
      {"the table does not cover the average: 1290, nothing written", {4.0f, 3.0f}, "~s score\n1 0 0 1\n1 0 4 5\n", 1290,
       -1.0f, 4.0f, 3.0f, -1.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sum_world w(r.totals);
    w.pw("pw_sum", r.table);
    w.cfg().do_score_pw = true;
    w.cfg().pw_res_default = "pw_sum";
    EXPECT_EQ(w.evaluate(), r.rc);
    EXPECT_NEAR(w.total(""), r.parent, 1e-5);
    EXPECT_NEAR(w.total("c1"), r.c1, 1e-5);
    EXPECT_NEAR(w.total("c2"), r.c2, 1e-5);
    EXPECT_NEAR(w.total("c3"), r.c3, 1e-5);
    if (r.rc == 0) {
      EXPECT_NEAR(w.record_field("c1", 0), r.c1, 1e-5);
      EXPECT_FLOAT_EQ(w.record_field("c1", 4), 1.5f);  // the record's other fields stay
    }
  }
}

TEST(ScoreSum, NothingToAverage) {
  struct row {
    const char* what;
    std::vector<std::optional<float>> totals;
  } rows[] = {{"no flagged child", {}}, {"no flagged child with a paper", {std::nullopt, std::nullopt}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sum_world w(r.totals);
    EXPECT_EQ(w.evaluate(), 0);
    EXPECT_NE(w.log.text().find("All the child-items is NULL!"), std::string::npos);
    EXPECT_FLOAT_EQ(w.total(""), -1.0f);
  }
}

TEST(ScoreSum, TheTablesItUses) {
  {
    sum_world w({2.0f});  // no default table
    w.cfg().do_score_pw = true;
    w.cfg().pw_res_default = "pw_none";
    EXPECT_EQ(w.evaluate(), 1282);
  }
  sum_world w({2.0f, 2.0f});
  w.pw("pw_sum", "~s score\n1 0 0 5\n");
  w.cfg().do_score_pw = true;
  w.cfg().pw_res_default = "pw_sum";
  w.cfg().pw_ppr_res_name = "pw_ppr";
  // The second child's standard paper carries the item's own table: 2.0 -> 4.0.
  paper_info_mgr* paper = w.t.hang_tree("c2\\NODE_PAPER");
  DOMElement* n = paper->create_child(paper->get_root(), -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
  put_private_attr_text(&w.t.heap, n, "node_name", "pw_ppr");
  put_private_attr_text(&w.t.heap, n, "content", " ~s score\n2 0 0 5\n ");
  ASSERT_EQ(w.evaluate(), 0);
  EXPECT_TRUE(w.s.owns_pw_res());
  EXPECT_FLOAT_EQ(w.total(""), 4.0f);
  EXPECT_FLOAT_EQ(w.total("c1"), 4.0f);
  ASSERT_EQ(w.en.held.size(), 1u);
  // reset releases what the item made; the next item without a table of its own uses the default.
  w.s.reset();
  EXPECT_FALSE(w.s.owns_pw_res());
  EXPECT_EQ(w.en.held.size(), 0u);
}

}  // namespace

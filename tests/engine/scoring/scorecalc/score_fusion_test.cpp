// The score fusion on real evaluation trees: the integration of the systems' totals with the
// disagreement flag and carried exceptions, the child items, a one-item tree's copying, and the
// final piecewise and scatter adjustment.
#include "engine/scoring/scorecalc/score_fusion.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/exception.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/inner/tree_values.h"
#include "engine/res/models/pw_res.h"
#include "engine/scoring/mapping/mapping_strategies.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using scorecalc_test::units;

// 28705 marks totals further apart than the threshold. A system without a score still counts as 0
// if it carries 28689.
constexpr int k_untrusted = 28705, k_no_input = 28689, k_no_speech = 28673;

// Two systems "sa" and "sb" below a sentence item "s" (with result node) and its word item
// "s\w"; the tree has two evaluation items, so the fusion integrates.
struct fusion_world {
  // Every pointer handed to d and to the mapping control refers to a member of this world. The
  // package is named "en" in both the configuration and the pack, which is how the resources
  // registered by pw() are found.
  fusion_world() {
    EXPECT_EQ(u.load(), 0);
    u.cfg.res.package = "en";
    score_fusion_cfg& c = cfg();
    c.rec_papers = "sa|sb";
    c.score_fusion_strategy = "fusion_item_stg";
    c.score_fusion_type = "score_itg_max";
    c.score_diff_threshold = 1.0f;
    mngr.packages = {&en};
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
    // The number of evaluation items picks the path: with two the systems are integrated, with one
    // the first system's results are copied instead.
    const char* items[] = {"eval\\item", "eval\\item2"};
    t.tree.set_items(items, 2);
    t.tree.select_item(0);
    d.cfg = &u.cfg;
    d.data_mgr = &t.tree;
    d.attr_pools = &t.heap;
    f.set_submod_data(&d);
    for (const char* n : {"s", "s\\w"}) {
      t.set_flag(t.make_node(n), true);
      t.make_node((std::string(n) + "\\NODE_RESULT").c_str());
    }
  }
  // The pack manager is set globally, so it is taken back before the member mngr is destroyed;
  // otherwise the next user would follow a dangling pointer.
  ~fusion_world() { map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr); }
  score_fusion_cfg& cfg() { return u.cfg.score_fusion; }

  // System sys's paper below item at path, with a total (none: no score record) and an exception.
  void system(const std::string& path, const char* sys, const float* total, int exception = 0) {
    // total is a pointer so that a system without a score record can be told from one that scored
    // 0; the two are treated differently.
    paper_info_mgr* p = t.hang_tree((path + "\\" + sys).c_str());
    if (total) {
      tagPXEScoreResult rec;
      rec.words[0] = *total;
      put_score_result(&t.heap, p->get_root(), "score_struct", rec, 1);
    }
    if (exception) hang_exception(p->get_root(), exception);
  }
  void scores(const std::string& path, float a, float b) {
    system(path, "sa", &a);
    system(path, "sb", &b);
  }
  void hang_exception(DOMElement* node, int code) {
    // The node is given a raw pointer, so the vector owns the exception for the life of the world.
    // Holding it by unique_ptr keeps its address fixed when the vector grows.
    exceptions.push_back(std::make_unique<TException>());
    exceptions.back()->set_code(code, true);
    put_exception_attr(&t.heap, node, exceptions.back().get());
  }
  DOMElement* result(const char* path) { return t.node((std::string(path) + "\\NODE_RESULT").c_str()); }
  // The result's stored total, or -1 when none.
  float total(const char* path) {
    tagPXEScoreResult rec;
    return get_score_result("score_struct", result(path), &t.tree, &rec) == 0 ? rec.words[0] : -1.0f;
  }
  int exception(const char* path) {
    TException* ex = nullptr;
    // -1 means that no exception is attached, while 0 means that one is attached and carries no
    // error. The rows use this to tell an item that was fused without fault from one that was
    // never written.
    return get_exception_attr(result(path), &ex) == 0 && ex ? ex->code() : -1;
  }
  void set_total(const char* path, float v) {
    // This writes straight into the result node, as if an integration had already run, so the
    // final adjustment can be tested without any system papers.
    tagPXEScoreResult rec;
    rec.words[0] = v;
    put_score_result(&t.heap, result(path), "score_struct", rec, 257);
  }
  void pw(const std::string& name, const char* text) {
    auto r = std::make_unique<sres::pw_res>();
    EXPECT_EQ(r->load_from_text_content(text), 0);
    r->set_name(name.c_str());
    // The pack keeps only a raw pointer under the name; owned holds the resource itself.
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  void ask(const char* path, const char* what, const char* res) {
    DOMElement* n = t.node(path);
    // A request takes two attributes on the item: a switch and the resource name. With what "PW"
    // they are ATTR_DO_FINAL_PW and ATTR_FINAL_PW_RES_NAME.
    put_private_value(&t.heap, n, (std::string("ATTR_DO_FINAL_") + what).c_str(), true, 257);
    put_heap_string(&t.heap, res, n, (std::string("ATTR_FINAL_") + what + "_RES_NAME").c_str(), 257);
  }
  int evaluate() {
    // An init failure is returned at once, without a pass. After the final run clear is called
    // whatever the code was; the results stay readable because they live in the tree.
    if (const int r = f.init()) return r;
    EXPECT_EQ(f.ready(), 0);
    const int rc = f.final_run(0);
    f.clear();
    return rc;
  }

  pexapi_test::test_log log;
  units u;
  scorecalc_test::tree_world t;
  scorecalc::submod_data d;
  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
  std::vector<std::unique_ptr<TException>> exceptions;
  scorecalc::score_fusion f;
};

TEST(ScoreFusion, IntegratesTheSystemsOfEveryItem) {
  using setup = std::function<void(fusion_world&)>;
  struct row {
    // sentence and word are the totals stored for "s" and "s\w", -1 for none. exception is checked
    // for "s" only.
    const char* what;
    setup prepare;
    float sentence, word;
    int exception;
  } rows[] = {
      {"max over 3.0 and 4.5, more apart than 1.0: untrusted; the word follows the kept system",
       [](fusion_world& w) {
         // The maximum 4.5 comes from "sb", so the word takes the 2.0 of "sb" although "sa" gave
         // it 4.0. The difference 1.5 exceeds 1.0 and marks the sentence.
         w.scores("s", 3.0f, 4.5f);
         w.scores("s\\w", 4.0f, 2.0f);
       },
       4.5f, 2.0f, k_untrusted},
      {"threshold 1.5: a difference equal to it is trusted",
       [](fusion_world& w) {
         w.cfg().score_diff_threshold = 1.5f;
         w.scores("s", 3.0f, 4.5f);
         w.scores("s\\w", 4.0f, 2.0f);
       },
       4.5f, 2.0f, 0},
      {"do_lt_item_itg_score: the word integrates over both systems again",
       [](fusion_world& w) {
         // With the option set the word gets its own maximum of 4.0 and 2.0, which is 4.0, instead
         // of following "sb".
         w.cfg().do_lt_item_itg_score = true;
         w.scores("s", 3.0f, 4.5f);
         w.scores("s\\w", 4.0f, 2.0f);
       },
       4.5f, 4.0f, k_untrusted},
      {"a system without score but with 28689 counts 0: avg with 4.0 is 2.0",
       [](fusion_world& w) {
         // (0 + 4.0) / 2 = 2.0. The threshold 5.0 keeps the difference of 4.0 from raising 28705,
         // so the code carried from "sa" is what shows.
         w.cfg().score_fusion_type = "score_itg_avg";
         w.cfg().score_diff_threshold = 5.0f;
         const float four = 4.0f;
         w.system("s", "sa", nullptr, k_no_input);
         w.system("s", "sb", &four);
       },
       2.0f, -1.0f, k_no_input},
      {"a system without score or silence code is left out",
       [](fusion_world& w) {
         // 28674 is not one of the codes that make a missing score count 0, so the average is 4.0
         // over "sb" alone. The threshold is still 1.0: had "sa" counted as 0, the result would be
         // marked.
         w.cfg().score_fusion_type = "score_itg_avg";
         const float four = 4.0f;
         w.system("s", "sa", nullptr, k_no_speech + 1);
         w.system("s", "sb", &four);
       },
       4.0f, -1.0f, 0},
      {"the kept system's higher-ranked exception stays over 28705",
       [](fusion_world& w) {
         // 5.0 - 3.0 = 2.0 is over the threshold 1.0 and would give 28705, but the exception of
         // the kept "sb" takes precedence.
         const float three = 3.0f, five = 5.0f;
         w.system("s", "sa", &three);
         w.system("s", "sb", &five, k_no_speech);
       },
       5.0f, -1.0f, k_no_speech},
      {"no system counts: nothing is written, below neither",
       [](fusion_world& w) { w.scores("s\\w", 4.0f, 2.0f); }, -1.0f, -1.0f, -1},
      {"near_max keeps no system: the item is left as the systems wrote it",
       [](fusion_world& w) {
         w.cfg().score_fusion_type = "score_itg_near_max";
         w.scores("s", 3.0f, 4.5f);
       },
       -1.0f, -1.0f, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fusion_world w;
    r.prepare(w);
    EXPECT_EQ(w.evaluate(), 0);
    EXPECT_FLOAT_EQ(w.total("s"), r.sentence);
    EXPECT_FLOAT_EQ(w.total("s\\w"), r.word);
    EXPECT_EQ(w.exception("s"), r.exception);
  }
}

TEST(ScoreFusion, ConfigurationFaults) {
  {
    fusion_world w;  // an integration the factory does not know
    // The integration type is checked by init, whereas the strategy name in the next block only
    // matters once the run starts.
    w.cfg().score_fusion_type = "score_itg_mean";
    EXPECT_EQ(w.f.init(), 23);
  }
  {
    fusion_world w;  // an unknown strategy: init succeeds, the run fails
    w.cfg().score_fusion_strategy = "fusion_item";
    // Both systems have scores, so the missing result can only be due to the strategy.
    w.scores("s", 3.0f, 4.5f);
    EXPECT_EQ(w.evaluate(), 513);
    EXPECT_NE(w.log.text().find("new score fusion strategy failed!"), std::string::npos);
    EXPECT_FLOAT_EQ(w.total("s"), -1.0f);
  }
  {
    fusion_world w;  // no current item
    w.t.tree.set_items(nullptr, 0);
    const char* none[] = {""};
    w.t.tree.set_items(none, 0);
    EXPECT_EQ(w.f.ready(), -1);
  }
}

TEST(ScoreFusion, OneItemCopiesTheFirstSystemsResults) {
  fusion_world w;
  const char* one[] = {"eval\\item"};
  w.t.tree.set_items(one, 1);
  w.t.make_node("NODE_RESULT");
  // The names are separated by "|". The empty entry and the name that the source lacks are both
  // passed over, and the run still returns 0.
  w.cfg().ref_result_list = "grade||missing";
  w.cfg().ptr_result_list = "words";
  w.t.hang_tree("sb");  // "sa" has no paper: the second system is the first with one
  DOMElement* root = w.t.tree.get_paper_info(w.t.node("sb"))->get_root();
  put_heap_string(&w.t.heap, "A", root, "grade", 257);
  int words = 7;
  put_private_object(&w.t.heap, root, "words", &words);
  // "sa" comes first in rec_papers but has only a bare node, so the search has to go on to "sb".
  w.t.make_node("sa");
  EXPECT_EQ(w.evaluate(), 0);
  std::string grade;
  EXPECT_EQ(read_node_text("grade", &grade, w.t.node("NODE_RESULT")), 0);
  EXPECT_EQ(grade, "A");
  int* shared = nullptr;
  EXPECT_EQ(get_private_attr_data("words", w.t.node("NODE_RESULT"), &shared), 0);
  EXPECT_EQ(shared, &words);  // shared, not copied
  EXPECT_NE(get_private_attr_data("missing", w.t.node("NODE_RESULT"), &shared), 0);
}

TEST(ScoreFusion, FinalAdjustment) {
  // Each line after the heading is one segment: factor, offset, lower and upper bound. For a total
  // of 2.0 the first gives 2 x 2.0 + 0 = 4.0.
  const char* two_segments = "~s score\n2 0 0 2\n1 2 2 5\n";
  using setup = std::function<void(fusion_world&)>;
  struct row {
    const char* what;
    setup prepare;
    int rc;
    float sentence, word;
  } rows[] = {
      {"pw 2.0 -> 4.0 (first segment), ratio 2: the word 3.0 -> 5.0 and the total 3.0",
       [&](fusion_world& w) {
         // The ratio is 4.0 / 2.0 = 2; the word would become 3.0 x 2 = 6.0 and is limited to 5.0.
         w.pw("fpw", two_segments);
         w.ask("s", "PW", "fpw");
         w.set_total("s", 2.0f);
         w.set_total("s\\w", 3.0f);
       },
       0, 3.0f, 5.0f},
      {"total 0: nothing is mapped, every child becomes 0",
       [&](fusion_world& w) {
         // A total of 0 gives no ratio to scale by, so the word's 3.0 is set to 0 instead of being
         // rescaled.
         w.pw("fpw", two_segments);
         w.ask("s", "PW", "fpw");
         w.set_total("s", 0.0f);
         w.set_total("s\\w", 3.0f);
       },
       0, 0.0f, 0.0f},
      {"a mapped 6.2 is clamped to 5.0",
       [](fusion_world& w) {
         // 1 x 3.0 + 3.2 = 6.2. The children's ratio uses the clamped value, 5.0 / 3.0, so the
         // word becomes about 1.67 and not 2.07.
         w.pw("fpw", "~s score\n1 3.2 0 5\n");
         w.ask("s", "PW", "fpw");
         w.set_total("s", 3.0f);
         w.set_total("s\\w", 1.0f);
       },
       0, 5.0f, 1.0f * (5.0f / 3.0f)},
      {"pw and scatter: the children by pw, the total the scatter of the total read first",
       [&](fusion_world& w) {
         // The word follows pw: 1.0 x (4.0 / 2.0) = 2.0. Scatter works on the original total, 0.5
         // x 2.0 = 1.0; applied to the mapped 4.0 it would have given 2.0.
         w.pw("fpw", two_segments);
         w.pw("fsc", "~s score\n0.5 0 0 5\n");
         w.ask("s", "PW", "fpw");
         w.ask("s", "SCATTER", "fsc");
         w.set_total("s", 2.0f);
         w.set_total("s\\w", 1.0f);
       },
       0, 1.0f, 2.0f},
      {"a resource the package lacks: 1294",
       [](fusion_world& w) {
         w.ask("s", "PW", "nothing");
         w.set_total("s", 2.0f);
       },
       1294, 2.0f, -1.0f},
      {"no segment covers the total: 1290",
       [](fusion_world& w) {
         // The segments cover 0 to 1 and 3 to 5, so 2.0 falls into the gap. The stored total is
         // left as it was.
         w.pw("fpw", "~s score\n1 0 0 1\n1 0 3 5\n");
         w.ask("s", "PW", "fpw");
         w.set_total("s", 2.0f);
       },
       1290, 2.0f, -1.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fusion_world w;
    r.prepare(w);
    EXPECT_EQ(w.evaluate(), r.rc);
    EXPECT_FLOAT_EQ(w.total("s"), r.sentence);
    EXPECT_FLOAT_EQ(w.total("s\\w"), r.word);
  }
}

// One sub-module scores item after item: each final run starts from the configured systems, so
// the systems' list, the work of a pass and its result stay those of the first pass (the list
// grew by the configured names at every run, and each pass compared every pair of the grown list).
TEST(ScoreFusion, EveryPassFusesTheConfiguredSystemsOnly) {
  fusion_world w;
  w.cfg().score_fusion_type = "score_itg_avg";
  w.cfg().score_diff_threshold = 5.0f;
  w.scores("s", 3.0f, 4.5f);
  w.scores("s\\w", 4.0f, 2.0f);
  // evaluate() is not used here because it calls init and clear around each pass, while this test
  // needs one init followed by several passes.
  ASSERT_EQ(w.f.init(), 0);
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(w.f.ready(), 0);
    ASSERT_EQ(w.f.final_run(0), 0);
    const auto* item = dynamic_cast<const scorecalc::fusion_item*>(w.f.strategy());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->rec_papers(), (std::vector<std::string>{"sa", "sb"}));
    // (3.0 + 4.5) / 2 = 3.75 and (4.0 + 2.0) / 2 = 3.0. Both differences, 1.5 and 2.0, are under
    // the threshold 5.0, so the exception code stays 0.
    EXPECT_FLOAT_EQ(w.total("s"), 3.75f);
    EXPECT_FLOAT_EQ(w.total("s\\w"), 3.0f);
    EXPECT_EQ(w.exception("s"), 0);
  }
  w.f.clear();
}

TEST(ScoreFusion, ResultNodeMissing) {
  fusion_world w;
  w.scores("s", 3.0f, 4.5f);
  // The systems' papers remain, so the integration has valid input and only storing its total can
  // fail.
  w.t.drop_node("s\\NODE_RESULT");
  // The fused total cannot be stored: the run fails and says so.
  EXPECT_NE(w.evaluate(), 0);
  EXPECT_NE(w.log.text().find("do_score_fusion is failed!"), std::string::npos);
}

}  // namespace

// Benchmark: the two steps that combine scores, per item, on evaluation trees in memory with the
// shipped unit's settings: the score sum of a passage of four flagged sentences (ready, first and
// final run: the children's totals read, their average written with its score record) and the
// score fusion of a sentence item and its word item scored by two systems (ready and final run:
// the totals integrated by their maximum, the disagreement mark, the child item over the kept
// system). Prints the median of five runs in microseconds per item (the fusion's items on fresh
// trees, the fusion's passes alone timed).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/inner/tree_values.h"
#include "engine/scoring/mapping/mapping_strategies.h"
#include "engine/scoring/scorecalc/score_fusion.h"
#include "engine/scoring/scorecalc/score_sum.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

template <class Step>
double median_us(int items, Step step) {
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < items; ++i)
      if (step() != 0) {
        std::fprintf(stderr, "item %d of a run failed\n", i);
        std::exit(1);
      }
    runs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / items);
  }
  std::sort(runs.begin(), runs.end());
  return runs[2];
}

void put_total(scorecalc_test::tree_world& t, paper_info_mgr* p, float total) {
  tagPXEScoreResult rec;
  rec.words[0] = total;
  put_score_result(&t.heap, p->get_root(), "score_struct", rec, 1);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int items = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  mngr.packages = {&en};
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);

  scorecalc_test::units su;
  scorecalc_test::tree_world st;
  if (su.load() != 0) return 1;
  su.cfg.res.package = "en";
  scorecalc::submod_data sd;
  sd.cfg = &su.cfg;
  sd.data_mgr = &st.tree;
  sd.attr_pools = &st.heap;
  st.hang_tree("rec_paper");
  const float totals[] = {4.0f, 3.0f, 3.5f, 4.5f};
  for (int i = 0; i < 4; ++i) {
    const std::string c = "c" + std::to_string(i + 1);
    st.set_flag(st.make_node(c.c_str()), true);
    put_total(st, st.rec_paper((c + "\\rec_paper").c_str(), {{"total_score", totals[i]}}), totals[i]);
  }
  scorecalc::score_sum sum;
  sum.set_submod_data(&sd);
  if (sum.init() != 0) return 1;
  const double sum_us =
      median_us(items, [&] { return sum.ready() | sum.first_run(0) | sum.final_run(0) | sum.reset(); });

  scorecalc_test::units fu;
  scorecalc_test::tree_world ft;
  if (fu.load() != 0) return 1;
  fu.cfg.res.package = "en";
  fu.cfg.score_fusion.rec_papers = "sa|sb";
  fu.cfg.score_fusion.score_fusion_strategy = "fusion_item_stg";
  fu.cfg.score_fusion.score_fusion_type = "score_itg_max";
  fu.cfg.score_fusion.score_diff_threshold = 1.0f;
  // Every item on a fresh tree, as every evaluation has one; only the fusion's passes are timed.
  std::vector<double> runs;
  const int fusion_items = std::max(1, items / 10);
  for (int run = 0; run < 5; ++run) {
    double spent = 0;
    for (int i = 0; i < fusion_items; ++i) {
      scorecalc_test::tree_world ft;
      const char* paths[] = {"eval\\item", "eval\\item2"};
      ft.tree.set_items(paths, 2);
      ft.tree.select_item(0);
      scorecalc::submod_data fd;
      fd.cfg = &fu.cfg;
      fd.data_mgr = &ft.tree;
      fd.attr_pools = &ft.heap;
      for (const char* n : {"s", "s\\w"}) {
        ft.set_flag(ft.make_node(n), true);
        ft.make_node((std::string(n) + "\\NODE_RESULT").c_str());
      }
      put_total(ft, ft.hang_tree("s\\sa"), 3.0f);
      put_total(ft, ft.hang_tree("s\\sb"), 4.5f);
      put_total(ft, ft.hang_tree("s\\w\\sa"), 4.0f);
      put_total(ft, ft.hang_tree("s\\w\\sb"), 2.0f);
      scorecalc::score_fusion fusion;
      fusion.set_submod_data(&fd);
      if (fusion.init() != 0) return 1;
      const auto start = std::chrono::steady_clock::now();
      if ((fusion.ready() | fusion.final_run(0)) != 0) {
        std::fprintf(stderr, "fusion item %d failed\n", i);
        return 1;
      }
      spent += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      fusion.fini();
    }
    runs.push_back(spent / fusion_items);
  }
  std::sort(runs.begin(), runs.end());
  const double fusion_us = runs[2];
  std::printf("score sum (4 sentences): %.2f us, score fusion (2 systems, 2 items): %.2f us, together %.2f us per item "
              "(median of 5 runs of %d and %d)\n",
              sum_us, fusion_us, sum_us + fusion_us, items, fusion_items);
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr);
  return 0;
}

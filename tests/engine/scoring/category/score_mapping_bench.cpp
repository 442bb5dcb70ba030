// Benchmark: the score mapping's work for one answer of the shipped read_sentence category (the
// sub-module's ready and final run: the chapter regression over the 18 score features through
// the package's models, the final map, the score record), on an evaluation tree in memory with the
// shipped units and the models of data/engine/data/en loaded from their files.
// Prints the median of five runs in microseconds per answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named_data.h"
#include "engine/data/params/param_set.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/score_list.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/pw_res.h"
#include "engine/scoring/category/score_mapping.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

// Everything up to init is set up once outside the clock; only ready and final_run are timed. The
// resources, tree and data are locals that the mapping reaches through pointers, so they are
// declared before it and destroyed after it.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest removes its own flags first, so argv[1] is the answer count. Text that is no
  // number reads as 0 and is raised to 1, which also keeps the later division valid.
  const int answers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
  scorecalc_test::units u;
  // Has to precede load, so that the configuration load builds is the read_sentence one.
  u.module.copy_to("", u.root.find_child("read_sentence\\module\\scorecalc"));
  if (u.load() != 0) {
    std::fprintf(stderr, "the shipped units do not load\n");
    return 1;
  }
  const std::string en_dir = std::string(VEK_SOURCE_DIR) + "/data/engine/data/en/";
  sres::cost_weight_res lr;
  sres::pw_res pw;
  if (lr.LoadFromTextFile((en_dir + "score_lr.txt").c_str(), true) != 0 ||
      pw.LoadFromTextFile((en_dir + "score_final_pw.txt").c_str(), true) != 0) {
    std::fprintf(stderr, "the package's models do not load\n");
    return 1;
  }
  lr.set_name("score_lr");
  pw.set_name("score_final_pw");
  fake_res::pack en{"en"};
  // The keys are the names under which the categories ask for the models. cfg.res.package is not
  // set here, so the value load leaves there must match "en".
  en.resources["score_lr"] = &lr;
  en.resources["score_final_pw"] = &pw;
  fake_res::pack_mngr mngr;
  mngr.packages = {&en};
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);

  scorecalc_test::tree_world t;
  scorecalc::submod_data data;
  data.cfg = &u.cfg;
  data.data_mgr = &t.tree;
  data.attr_pools = &t.heap;
  t.hang_tree("NODE_PAPER");
  t.make_node("NODE_RESULT");
  paper_info_mgr* rec = t.rec_paper(u.cfg.flow.rec_paper_name.c_str(), {});
  // All features are marked valid, since an invalid one that the total reads would hold the total
  // at 0.
  eftr::score_list features;
  for (const char* n : {"time_len", "time_len_con_fil", "rsp_time_len", "time_len_dp_right", "speech_frm_ratio", "ros",
                        "likelihood", "nlikelihood", "short_phone_rate", "std_paper_word_cnt", "filler_ratio",
                        "insert_ratio", "delete_ratio", "delete_ratio_word", "integrity", "right_ratio", "realback",
                        "all_phone_err"})
    features.push_back({n, {0.5f, true}});
  put_private_record(&t.heap, rec->get_root(), "score_eftr", &features, 0, 0x101, 4, false);
  param_set params;
  // final_run returns 35 without a region. "none" is not "ielts", so the total is not replaced by
  // the mean of the four parts.
  params.add_param("region", "string", "none|[!,~~~~]");
  params.set_param("region", "none");
  put_param_set("ATTR_PARAMETERS", &t.heap, 257, params, t.tree.get_root());

  scorecalc::score_mapping m;
  m.set_submod_data(&data);
  if (m.init() != 0) {
    std::fprintf(stderr, "init failed\n");
    return 1;
  }
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < answers; ++i) {
      // Each answer works on the same tree and features, so the runs differ in time only. A
      // failure ends the benchmark rather than being averaged in.
      if (m.ready() != 0 || m.final_run(0) != 0) {
        std::fprintf(stderr, "answer %d failed\n", i);
        return 1;
      }
    }
    runs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                   answers);
  }
  // Sorting puts the median of the five runs at index 2; a different run count needs a different
  // index there.
  std::sort(runs.begin(), runs.end());
  float total = 0;
  // The total left by the last answer is printed as well, so a change in the result shows next to
  // the time.
  get_ref_attr("total_score", rec->get_root(), &t.tree, &total);
  std::printf("score mapping, read_sentence: %.2f us per answer (median of 5 runs of %d; total %.3f)\n", runs[2],
              answers, total);
  // Clears the static pointer while mngr still exists, as it is a local of main.
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr);
  return 0;
}

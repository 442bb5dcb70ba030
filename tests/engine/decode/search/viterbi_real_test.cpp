// The search on real inputs: the text module's paper "cat", a lattice network of the network
// manager over the staged English CI model, and the engine's MFCC of espeak-ng saying "cat".
// The end node's best score per frame is checked against an independent double-precision Viterbi
// over the same network expanded to states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/search_score.h"
#include "engine/decode/search/viterbi_decode.h"
#include "engine/res/acoustic/hmm_res.h"
#include "tests/engine/text/textproc/module/testutil/paper_reader.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"
#include "engine/text/textproc/module/tree_values.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "tools/acmodel/refalign/features.h"

namespace {


// ---- the independent Viterbi ------------------------------------------------------------------

double log_add_d(double a, double b) {
  // The difference is cut down to tenths before the exponential, so the result moves in steps like
  // a table of step 0.1: d = 0.57 uses exp(-0.5). Past 10 the smaller term is dropped.
  const double m = std::max(a, b), d = m - std::min(a, b);
  if (d > 10.0) return m;
  return m + std::log1p(std::exp(-static_cast<int>(10.0 * d) / 10.0));
}

// The sum starts at -1e10, which lies more than 10 below a usual mixture score, so the first
// mixture comes back from log_add_d unchanged and the others are added to it.
double emit(const sres::hmm_state* s, const std::vector<float>& x) {
  double total = -1e10;
  for (std::uint32_t c = 0; c < s->mix_count; ++c) {
    const sres::hmm_mix* m = s->mixes[c];
    double d = 0;
    for (int i = 0; i < 39; ++i) d += (double(x[i]) - m->mean[i]) * (double(x[i]) - m->mean[i]) * m->ivar[i];
    total = log_add_d(total, (m->gconst + d) * -0.5 + m->term);
  }
  return total;
}

// Best end-node score after each frame; penalties of arcs (positive weights) and none at node
// entry (the test network has none).
std::vector<double> reference(const net_head* h, const std::vector<std::vector<float>>& frames) {
  // Here -1e10 stands for "no path"; the tests below compare against it with >, so a state without
  // a path is not extended.
  const double lz = -1e10;
  const int n = h->node_count;
  std::vector<std::vector<double>> st(n);
  for (int i = 0; i < n; ++i)
    if (h->nodes[i].type == k_node_hmm) st[i].assign(h->nodes[i].hmm->state_count, lz);
  std::vector<double> entry(n, lz), value(n, lz);
  // Passes value from a node to its successors; non-emitting targets pass it on at once.
  auto spread = [&](auto&& self, int from, double v) -> void {
    // An HMM node stores the best score that reaches it for the next frame. A non-emitting node
    // passes a score on just when it beats what it already holds; as an arc can't raise a score,
    // this strict test also ends the recursion on a cycle.
    for (const net_arc* a = h->nodes[from].first_out; a; a = a->next_out) {
      const int to = static_cast<int>(a->to - h->nodes);
      // A weight of 2 costs 2, while a weight of -5 costs nothing.
      const double c = v - (a->score > 0 ? a->score : 0.0f);
      if (h->nodes[to].type == k_node_hmm) {
        entry[to] = std::max(entry[to], c);
      } else if (c > value[to]) {
        value[to] = c;
        self(self, to, c);
      }
    }
  };
  // Node 0 is taken as the start node, and its successors are open with score 0 for the first
  // frame.
  spread(spread, 0, 0.0);
  std::vector<double> out;
  for (const auto& x : frames) {
    std::vector<double> exits(n, lz);
    for (int i = 0; i < n; ++i) {
      const net_node& node = h->nodes[i];
      if (node.type != k_node_hmm) continue;
      const sres::hmm_def* m = node.hmm;
      const int N = m->state_count;
      const float* a = m->transp;
      std::vector<double> prev = st[i];
      // State 0 emits nothing: its slot carries the score that entered the node after the previous
      // frame.
      prev[0] = entry[i];
      std::vector<double> next(N, lz);
      for (int j = 1; j <= N - 2; ++j) {
        double best = lz;
        // Predecessors are state j itself and j - 1, so the reference fits left-to-right models
        // without skips. Entry k * N + j of the matrix is the move from k to j.
        for (int k = j - 1; k <= j; ++k)
          if (prev[k] > lz && a[k * N + j] > lz) best = std::max(best, prev[k] + a[k * N + j]);
        if (best > lz) next[j] = best + emit(m->states[j - 1], x);
      }
      // N - 2 is the last emitting state and N - 1 the exit, so leaving the node adds that one
      // transition.
      if (next[N - 2] > lz) exits[i] = next[N - 2] + a[(N - 2) * N + N - 1];
      st[i] = next;
    }
    // Entries are cleared after every node has read its own, and the exits are spread after that.
    // A path leaving a node in this frame can thus enter the next one at the following frame at
    // the earliest, whatever the node order.
    std::fill(entry.begin(), entry.end(), lz);
    std::fill(value.begin(), value.end(), lz);
    for (int i = 0; i < n; ++i)
      if (exits[i] > lz) spread(spread, i, exits[i]);
    out.push_back(value[n - 1]);
  }
  return out;
}

// The constructor stops at the first step that fails and leaves ready false, which the tests
// assert on. The model is declared before the manager that holds its raw pointer, so it is
// destroyed after it.
struct real_world {
  std::unique_ptr<sres::hmm_res> model;
  network_mngr mngr;
  std::unique_ptr<search_test::parsed_paper> paper;
  std::vector<std::vector<float>> frames;
  bool ready = false;

  real_world() {
    model = search_test::staged_model();
    if (!model) return;
    mngr.set_resources(model.get(), nullptr);
    paper = std::make_unique<search_test::parsed_paper>("[content]cat.");
    if (!paper->tree || !paper->give_readings()) return;
    if (mngr.build_network(4, paper->tree, nullptr, nullptr) != 0) return;
    std::string error;
    if (!refalign::engine_features(search_test::speak("search", "cat"), &frames, &error)) return;
    ready = !frames.empty() && mngr.get_network();
  }
};

std::vector<float> run_search(const net_head* h, const std::vector<std::vector<float>>& frames, bool cached) {
  viterbi_decode v;
  EXPECT_EQ(v.init(), 0);
  // A beam this wide prunes nothing; with pruning, the score could fall below that of the
  // exhaustive reference.
  v.set_param(82, 100000);
  score_cache cache;
  if (cached) {
    score_cache_init(&cache, 1, 10000);
    v.set_score_cache(&cache);
  }
  EXPECT_EQ(v.start(-1, h, nullptr), 0);
  std::vector<float> out;
  for (const auto& f : frames) {
    EXPECT_EQ(v.process_frame(f.data(), 39), 0);
    // The end node has no search record until a path reaches it, which counts as log zero.
    TSearchNode* s = search_node_of(v.network()->end);
    out.push_back(s ? s->best : k_search_log_zero);
  }
  v.fini();
  return out;
}

TEST(ViterbiReal, CatAgainstAnIndependentViterbi) {
  real_world w;
  ASSERT_TRUE(w.ready);
  const net_head* h = w.mngr.get_network();
  int hmm_nodes = 0;
  for (int i = 0; i < h->node_count; ++i) {
    if (h->nodes[i].type == k_node_hmm) ++hmm_nodes;
    // The comparison leaves node-entry penalties out: the network has none.
    if (h->nodes[i].label_info) {
      ASSERT_EQ(h->nodes[i].label_info->penalty, 0.0f) << h->nodes[i].label;
    }
  }
  // These two lower bounds keep the comparison from passing on a trivial network or a nearly empty
  // recording.
  ASSERT_GT(hmm_nodes, 2);
  ASSERT_GT(w.frames.size(), 20u);
  const auto ref = reference(h, w.frames);
  const auto plain = run_search(h, w.frames, false);
  const auto cached = run_search(h, w.frames, true);
  // Exact equality is meant: the cache may save work but must give back the very same floats.
  EXPECT_EQ(plain, cached);
  int reached = 0;
  double worst = 0;
  for (std::size_t f = 0; f < ref.size(); ++f) {
    // The reference leaves unreached frames at -1e10, the search at its own constant, so they are
    // matched by case and not by value.
    if (ref[f] <= -1e9) {
      EXPECT_EQ(plain[f], k_search_log_zero) << f;
      continue;
    }
    ++reached;
    worst = std::max(worst, std::fabs(plain[f] - ref[f]) / static_cast<double>(f + 1));
    // The tolerance grows with the frame count because single-precision rounding adds up along the
    // path: 0.001 at frame 0, 0.1 at frame 99.
    EXPECT_NEAR(plain[f], ref[f], 1e-3 * static_cast<double>(f + 1)) << "frame " << f;
  }
  EXPECT_GT(reached, 0);
  RecordProperty("frames", static_cast<int>(ref.size()));
  RecordProperty("frames_reaching_end", reached);
  RecordProperty("worst_difference_per_frame", std::to_string(worst));
}

TEST(ViterbiReal, TwoThreadsOnOneSetAgree) {
  real_world w;
  ASSERT_TRUE(w.ready);
  const net_head* h = w.mngr.get_network();
  std::vector<float> out[2];
  // Both threads read one network and one model, but each run_search has its own decoder. One uses
  // a cache and the other doesn't, and the floats must still be equal.
  std::thread t0([&] { out[0] = run_search(h, w.frames, true); });
  std::thread t1([&] { out[1] = run_search(h, w.frames, false); });
  t0.join();
  t1.join();
  EXPECT_EQ(out[0], out[1]);
}

}  // namespace

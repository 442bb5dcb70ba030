// The search's primitives, its record managers and the Viterbi search on small hand-made models
// and networks, checked against an independent double-precision Viterbi.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/decode/search/net_records.h"
#include "engine/decode/search/search_records.h"
#include "engine/decode/search/search_score.h"
#include "engine/decode/search/viterbi_decode.h"
#include "tests/engine/decode/search/testutil/small_search.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/acoustic/hmm_set.h"

namespace {
constexpr float LZ = k_search_log_zero;
using namespace small_search;

// ---- primitives ------------------------------------------------------------------------------

TEST(SearchPrimitives, LogAddCases) {
  // The table index is ten times the difference, cut down. A difference of 10 still reads entry
  // 100, 10.5 is past the table and adds nothing, and 0.05 reads entry 0. The last two lines swap
  // the arguments to show that their order doesn't matter.
  EXPECT_FLOAT_EQ(log_add(-5.0f, -5.0f), -5.0f + std::log(2.0f));
  EXPECT_EQ(log_add(0.0f, -10.0f), 0.0f + log_add_table(100));
  EXPECT_EQ(log_add(0.0f, -10.5f), 0.0f);
  EXPECT_EQ(log_add(-3.0f, -3.05f), -3.0f + log_add_table(0));
  EXPECT_EQ(log_add(-3.05f, -3.0f), -3.0f + log_add_table(0));
}

TEST(SearchPrimitives, GaussDistEdgesAndLanes) {
  // The kernel works on 40 values in 16-byte lanes, one more than the 39 of a feature frame, hence
  // the alignment and the extra element.
  alignas(16) float m[40], x[40], w[40];
  for (int i = 0; i < 40; ++i) m[i] = x[i] = 0.5f * i, w[i] = 1.0f;
  // Starting from -1 shows that the kernel writes its result even when the distance is 0.
  float r = -1;
  gauss_dist40(m, x, &r, w);
  EXPECT_EQ(r, 0.0f);
  // Every value is now off by 1 with weight 1, so the sum is 40 just when no lane is left out, the
  // last one included.
  for (int i = 0; i < 40; ++i) x[i] = m[i] + 1.0f;
  gauss_dist40(m, x, &r, w);
  EXPECT_EQ(r, 40.0f);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-30.0f, 30.0f), pw(0.001f, 9.0f);
  for (int k = 0; k < 200; ++k) {
    for (int i = 0; i < 40; ++i) m[i] = u(rng), x[i] = u(rng), w[i] = pw(rng);
    float a = 0, b = 0;
    gauss_dist40(m, x, &a, w);
    gauss_dist40_scalar(m, x, &b, w);
    // The bytes are compared and not the values: the vector kernel and the scalar one must round
    // alike, so their order of additions has to stay the same.
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << k;
  }
}

TEST(SearchPrimitives, DotInt16AndOutputUnit) {
  alignas(16) std::int16_t a[16], b[16];
  for (int i = 0; i < 16; ++i) a[i] = static_cast<std::int16_t>(i + 1), b[i] = 2;
  // The product runs over whole groups of eight: a length of 12 sums the first 8 elements, 2 * 36
  // = 72, and a length of 7 has no whole group and gives 0.
  EXPECT_EQ(dot_int16(a, b, 12), 2 * (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8));
  EXPECT_EQ(dot_int16(a, b, 7), 0);
  // The dot product of 72 is multiplied by 3, the bias 4 is added and the sum is scaled: 220 * 0.5
  // = 110. A multiplier of 0 counts as 1 and gives 76 * 0.5 = 38.
  EXPECT_FLOAT_EQ(output_unit_score(a, 8, b, 4, 3, 0.5f), (3 * 72 + 4) * 0.5f);
  EXPECT_FLOAT_EQ(output_unit_score(a, 8, b, 4, 0, 0.5f), (72 + 4) * 0.5f);
}

TEST(SearchPrimitives, ScoreCacheKeepsNonNegativeScoresAndListsOnce) {
  score_cache c;
  float v = 0;
  EXPECT_EQ(score_cache_lookup(&c, 0, 1, &v), -1);  // no rows
  // Without rows there is nothing to reset, which is reported as an error; after init the same
  // call returns 0.
  EXPECT_EQ(score_cache_reset(&c), static_cast<int>(0x80000000u));
  ASSERT_EQ(score_cache_init(&c, 1, 8), 0);
  EXPECT_EQ(score_cache_lookup(&c, 0, 3, &v), -1);
  score_cache_store(&c, 0, 3, 0.0f);
  // Storing the same cell again replaces its value but must not list the cell twice, as the two
  // counts below check.
  score_cache_store(&c, 0, 3, 2.5f);
  ASSERT_EQ(score_cache_lookup(&c, 0, 3, &v), 0);
  EXPECT_EQ(v, 2.5f);
  EXPECT_EQ(c.filled_count[0], 1);
  EXPECT_EQ(c.filled[0].size(), 1u);
  score_cache_store(&c, 0, 99, 1.0f);  // outside the width: not cached
  EXPECT_EQ(score_cache_lookup(&c, 0, 99, &v), -1);
  // A lookup in row 2 of a one-row cache still misses, but it makes room for rows 0 to 2, hence
  // the capacity of 3.
  EXPECT_EQ(score_cache_lookup(&c, 2, 3, &v), -1);  // grows
  EXPECT_EQ(c.capacity, 3);
  // A reset empties the cells and their lists; the lookup after it must miss where 2.5 was found
  // before.
  EXPECT_EQ(score_cache_reset(&c), 0);
  EXPECT_EQ(score_cache_lookup(&c, 0, 3, &v), -1);
  EXPECT_EQ(c.filled_count[0], 0);
}

TEST(SearchPrimitives, KnownChineseStatesAndRealPhones) {
  // The known ids don't form one range: both ends of the upper group are probed from inside and
  // outside (6822 and 6823, 6827 and 6828), as is the lower edge at 70 and 71.
  for (int id : {71, 72, 75, 6823, 6827}) EXPECT_TRUE(is_known_cn_state(id)) << id;
  for (int id : {70, 6828, 6822, -1}) EXPECT_FALSE(is_known_cn_state(id)) << id;
  net_node n;
  init_empty_net_node(&n);
  // Labels are compared whole, so "sil0" is a real phone although it begins with "sil".
  struct { const char* label; bool real; } cases[] = {
      {"sil", false}, {"fil", false}, {"sp", false}, {"chfiller", false}, {"sil0", true}, {"ae", true}};
  for (auto& c : cases) {
    copy_field(n.label, c.label);
    EXPECT_EQ(is_real_phone(&n), c.real) << c.label;
  }
}

TEST(SearchPrimitives, FillerAfterLastWordOfSentence) {
  // word node (sentence 1, word 2) -> fil of the next sentence (sentence 2, word 0).
  net_node nodes[3];
  net_arc arcs[2];
  node_label_info info[3];
  for (int i = 0; i < 3; ++i) {
    init_empty_net_node(&nodes[i]);
    init_label_info(&info[i]);
    nodes[i].label_info = &info[i];
  }
  copy_field(nodes[0].label, "t");
  add_level_entry(&info[0], "sentence", 1, 1, 0);
  add_level_entry(&info[0], "word", 2, 2, 0);
  copy_field(nodes[1].label, "fil");
  add_level_entry(&info[1], "sentence", 1, 1, 0);
  add_level_entry(&info[1], "word", 5, 5, 0);  // not adjacent
  copy_field(nodes[2].label, "fil");
  add_level_entry(&info[2], "sentence", 2, 2, 0);
  add_level_entry(&info[2], "word", 0, 0, 0);
  // Both arcs leave node 0 and are chained in this order, so the filler that doesn't fit is met
  // first and has to be passed over for the one that opens the next sentence.
  arcs[0] = net_arc{&nodes[1], &nodes[0], 0, nullptr, &arcs[1]};
  arcs[1] = net_arc{&nodes[2], &nodes[0], 0, nullptr, nullptr};
  nodes[0].first_out = &arcs[0];
  EXPECT_EQ(find_filler_after_word(&nodes[0]), &nodes[2]);
}

// ---- records ---------------------------------------------------------------------------------

struct plain_nodes {
  // The vector gets its full size at once and isn't grown later, as the search records keep
  // pointers to its elements.
  std::vector<net_node> n;
  explicit plain_nodes(int count) : n(count) {
    for (auto& x : n) init_empty_net_node(&x);
  }
};

std::vector<net_node*> active_nets(CSearchInst& inst) {
  // The active list is a ring whose head is a sentinel without a network node, so the walk starts
  // after the head and ends on coming back to it.
  std::vector<net_node*> v;
  for (TSearchNode* s = inst.head()->next; s != inst.head(); s = s->next) v.push_back(s->net);
  return v;
}

TEST(SearchRecords, AttachDetachAndCursor) {
  plain_nodes p(5);
  CSearchInst inst;
  int err = 0;
  for (auto& n : p.n) ASSERT_NE(inst.attach(&n, &err), nullptr);
  TSearchNode* first = search_node_of(&p.n[0]);
  EXPECT_EQ(inst.attach(&p.n[0], &err), nullptr);  // twice: refused, the first stays
  EXPECT_EQ(search_node_of(&p.n[0]), first);
  EXPECT_EQ(inst.count(), 5);

  // A node of a foreign array, with no search record, must leave both the order and the count as
  // they were.
  plain_nodes other(1);
  const auto before = active_nets(inst);
  inst.detach(&other.n[0]);  // inactive: nothing changes
  EXPECT_EQ(active_nets(inst), before);
  EXPECT_EQ(inst.count(), 5);

  // Detaching the node under the cursor mid-walk visits every other node once.
  std::vector<net_node*> seen;
  // The loop is steered by the instance's own cursor. Detaching the current node gives its record
  // back, so s isn't read after that and advance has to find the following node without it.
  for (TSearchNode* s = inst.first(); !inst.at_end(); s = inst.advance()) {
    seen.push_back(s->net);
    if (s->net == &p.n[2]) inst.detach(s->net);
  }
  EXPECT_EQ(seen, (std::vector<net_node*>{&p.n[0], &p.n[1], &p.n[2], &p.n[3], &p.n[4]}));
  EXPECT_EQ(active_nets(inst), (std::vector<net_node*>{&p.n[0], &p.n[1], &p.n[3], &p.n[4]}));
  EXPECT_EQ(search_node_of(&p.n[2]), nullptr);

  // A freed node is reused before the pool is asked.
  ASSERT_NE(inst.attach(&p.n[2], &err), nullptr);
  inst.detach_all();
  EXPECT_EQ(inst.count(), 0);
  for (auto& n : p.n) EXPECT_EQ(search_node_of(&n), nullptr);

  // Detaching gives the records back for reuse but keeps the pools; reset gives up the pools too.
  // A single attach after the reset makes two pools again, so they come as a pair and not by the
  // number of nodes.
  EXPECT_EQ(inst.pool_count(), 2u);
  inst.reset();
  EXPECT_EQ(inst.pool_count(), 0u);
  ASSERT_NE(inst.attach(&p.n[0], &err), nullptr);
  EXPECT_EQ(inst.pool_count(), 2u);  // new pools
}

TEST(SearchRecords, LinkCollectionKeepsExactlyTheReachableLinks) {
  CSearchPath path;
  int err = 0;
  // The links form a tree grown backwards: b follows a, c follows b, d also follows a, and e
  // stands alone. The shared link a shows whether one that two paths reach is counted once.
  TPathLinkList* a = path.take_link(nullptr, 0, -1, nullptr, 0, &err);
  TPathLinkList* b = path.take_link(nullptr, 1, -2, a, 0, &err);
  TPathLinkList* c = path.take_link(nullptr, 2, -3, b, 0, &err);
  TPathLinkList* d = path.take_link(nullptr, 2, -3, a, 0, &err);
  TPathLinkList* e = path.take_link(nullptr, 3, -4, nullptr, 0, &err);
  (void)e;
  EXPECT_EQ(path.pool_links(), 5);
  // Collection has two steps: free_all puts every link on the free side, then keep takes back
  // those that are still reached.
  path.free_all();
  EXPECT_EQ(path.used_count(), 0);
  EXPECT_EQ(path.free_count(), 5);
  // A walk may stop at the first kept link, because whatever lies before it was kept by an earlier
  // walk. From c it keeps c, b and a; from d it keeps d and stops at a.
  for (TPathLinkList* live : {c, d})
    for (TPathLinkList* l = live; l && !path.kept(l); l = l->prev) path.keep(l);
  EXPECT_EQ(path.used_count(), 4);  // a, b, c, d; e unreachable
  EXPECT_EQ(path.free_count(), 1);
  // The free link is reused before the pool grows.
  path.take_link(nullptr, 4, -5, nullptr, 0, &err);
  // Five links were made and one of them was free, so the sixth request must not raise this count.
  EXPECT_EQ(path.pool_links(), 5);
  path.clear();
  EXPECT_EQ(path.pool_links(), 0);
  EXPECT_EQ(path.used_count(), 0);
  EXPECT_EQ(path.free_count(), 0);
  // A cleared path takes its links from new pools, never from the freed ones.
  ASSERT_NE(path.take_link(nullptr, 5, -6, nullptr, 0, &err), nullptr);
  EXPECT_EQ(path.pool_links(), 1);
  EXPECT_EQ(path.used_count(), 1);
}

TEST(SearchRecords, CollectionsPastTheStampsWrapKeepOnlyTheReachableLinks) {
  // A link left unreachable, and one kept every time, over more collections than the marks have
  // stamps: the stale link never reads as kept again, the reachable chain always does.
  CSearchPath path;
  int err = 0;
  TPathLinkList* a = path.take_link(nullptr, 0, -1, nullptr, 0, &err);
  TPathLinkList* b = path.take_link(nullptr, 1, -2, a, 0, &err);
  TPathLinkList* stale = path.take_link(nullptr, 2, -3, nullptr, 0, &err);
  for (int round = 0; round < 600; ++round) {
    // Right after free_all no link may read as kept, whatever mark it still carries from an
    // earlier round.
    path.free_all();
    ASSERT_FALSE(path.kept(a) || path.kept(b) || path.kept(stale)) << round;
    // From b the walk keeps b and then a, so two links are in use each round while the third stays
    // free.
    for (TPathLinkList* l = b; l && !path.kept(l); l = l->prev) path.keep(l);
    ASSERT_EQ(path.used_count(), 2) << round;
    ASSERT_TRUE(path.kept(a) && path.kept(b)) << round;
    ASSERT_FALSE(path.kept(stale)) << round;
  }
  // The stale link is the free one reused, and reads as kept once taken.
  EXPECT_EQ(path.take_link(nullptr, 3, -4, nullptr, 0, &err), stale);
  EXPECT_TRUE(path.kept(stale));
  EXPECT_EQ(path.pool_links(), 3);
}

// ---- models and networks ---------------------------------------------------------------------

constexpr int k_dim = 13;


// Independent Viterbi over the expanded states of a chain of HMMs between start and end, in
// double precision with the same table log-add: the best end score after each frame.
std::vector<double> reference_chain(const std::vector<const sres::hmm_def*>& chain,
                                    const std::vector<std::vector<float>>& frames) {
  // One entry stands for one emitting state: the HMM it belongs to and its index j, from 1 to N -
  // 2. Two HMMs of 5 states give six entries in a row.
  struct st {
    const sres::hmm_def* h;
    int j;
  };
  std::vector<st> states;
  for (auto* h : chain)
    for (int j = 1; j <= static_cast<int>(h->state_count) - 2; ++j) states.push_back({h, j});
  const double lz = -1e10;
  std::vector<double> score(states.size(), lz);
  std::vector<double> out;
  auto emit = [](const sres::hmm_state* s, const std::vector<float>& x) {
    // Just the first mixture is scored, so this reference fits models with one mixture per state.
    const sres::hmm_mix* m = s->mixes[0];
    double d = 0;
    for (int i = 0; i < 39; ++i) d += double(x[i] - m->mean[i]) * (x[i] - m->mean[i]) * m->ivar[i];
    return (m->gconst + d) * -0.5 + m->term;
  };
  for (std::size_t f = 0; f < frames.size(); ++f) {
    std::vector<double> next(states.size(), lz);
    for (std::size_t k = 0; k < states.size(); ++k) {
      const auto [h, j] = states[k];
      const int N = h->state_count;
      double best = lz;
      // from the previous state (inside the HMM or the previous HMM's exit)
      if (k == 0) {
        // The chain can be entered at the first frame alone, with score 0. After that its first
        // state lives on by its self-loop.
        if (f == 0) best = 0.0;
      } else if (j == 1) {
        // The first state of a later HMM is reached through the exit transition of the HMM before
        // it. Neither an arc weight nor the move from state 0 to 1 is added here, so the reference
        // holds where both are 0.
        const auto [ph, pj] = states[k - 1];
        const int pN = ph->state_count;
        if (score[k - 1] > lz) best = score[k - 1] + ph->transp[pj * pN + pN - 1];
      } else if (score[k - 1] > lz) {
        best = score[k - 1] + h->transp[(j - 1) * N + j];
      }
      if (score[k] > lz) best = std::max(best, score[k] + h->transp[j * N + j]);
      if (best > lz) next[k] = best + emit(h->states[j - 1], frames[f]);
    }
    // The scores are replaced after all states are done, so each predecessor above was read as it
    // stood after the previous frame.
    score = next;
    const auto [lh, lj] = states.back();
    const int lN = lh->state_count;
    // Reaching the end adds the last state's exit transition. With six emitting states and no
    // skips, the first real score comes at frame 5; frames 0 to 4 stay at lz.
    out.push_back(score.back() > lz ? score.back() + lh->transp[lj * lN + lN - 1] : lz);
  }
  return out;
}

float end_best(viterbi_decode& v) {
  TSearchNode* s = search_node_of(v.network()->end);
  return s ? s->best : LZ;
}

// The network points to the HMMs of the set, so the set is declared first and is destroyed last.
struct chain_fixture {
  model_set set;
  const sres::hmm_def* a;
  const sres::hmm_def* b;
  std::unique_ptr<net_block> net;
  std::vector<std::vector<float>> frames;
  chain_fixture() {
    a = set.add("a", 5, {frame_of(0.0f), frame_of(0.2f), frame_of(0.4f)}, std::log(0.6f), std::log(0.4f));
    b = set.add("b", 5, {frame_of(1.0f), frame_of(1.2f), frame_of(1.4f)}, std::log(0.7f), std::log(0.3f));
    // A node is given as type, HMM and label, where type 3 is the start, 1 an HMM and 4 the end;
    // an arc is given as from, to and weight.
    net = make_net({{{3, nullptr, "start"}, {1, a, "a"}, {1, b, "b"}, {4, nullptr, "end"}},
                    {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}}});
    // The fixed seeds give every test that builds this fixture the same frames.
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int f = 0; f < 24; ++f) {
      // The integer divisions make steps that follow the state means: frames 0 to 2 lie around 0,
      // 3 to 5 around 0.2, 6 to 8 around 0.4, and from frame 10 on each step of 0.2 lasts five
      // frames, starting at 1.0.
      const float base = f < 10 ? 0.2f * (f / 3) : 1.0f + 0.2f * ((f - 10) / 5);
      std::vector<float> x(39);
      for (auto& v : x) v = base + noise(rng);
      frames.push_back(x);
    }
  }
};

TEST(ViterbiSearch, EndScoreMatchesIndependentViterbiWithAndWithoutCache) {
  chain_fixture fx;
  const auto ref = reference_chain({fx.a, fx.b}, fx.frames);
  for (bool cached : {false, true}) {
    viterbi_decode v;
    ASSERT_EQ(v.init(), 0);
    v.set_param(82, 100000);  // nothing pruned
    score_cache cache;
    if (cached) {
      score_cache_init(&cache, 1, 16);
      v.set_score_cache(&cache);
    }
    // The first argument of start sets how time windows are used: -1 searches without them, a
    // positive value such as 2 is the slack around them, and 0 just buffers the frames for the end
    // call. The tests below use all three.
    ASSERT_EQ(v.start(-1, fx.net->head, nullptr), 0);
    for (std::size_t f = 0; f < fx.frames.size(); ++f) {
      ASSERT_EQ(v.process_frame(fx.frames[f].data(), 39), 0);
      const float got = end_best(v);
      // Six emitting states need six frames, so during the first five the end node has no record
      // and the search must give exactly log zero.
      if (ref[f] <= -1e9) EXPECT_EQ(got, LZ) << f;
      else EXPECT_NEAR(got, ref[f], 1e-3 * std::max(1.0, std::fabs(ref[f]))) << "frame " << f << " cache " << cached;
    }
    EXPECT_EQ(v.searched_frames(), 24);
    v.fini();
  }
}

TEST(ViterbiSearch, TwoThreadsOnOneSetAgree) {
  chain_fixture fx;
  std::vector<float> out[2];
  // Each thread has its own decoder and writes to its own slot of out, so no lock is needed; the
  // network and the models are shared for reading.
  auto run = [&](int k) {
    viterbi_decode v;
    v.init();
    v.set_param(82, 100000);
    v.start(-1, fx.net->head, nullptr);
    for (auto& fr : fx.frames) {
      v.process_frame(fr.data(), 39);
      out[k].push_back(end_best(v));
    }
  };
  std::thread t0(run, 0), t1(run, 1);
  t0.join();
  t1.join();
  EXPECT_EQ(out[0], out[1]);
}

TEST(ViterbiSearch, NetworkCases) {
  model_set set;
  const auto* a = set.add("a", 5, {frame_of(0.0f)}, std::log(0.5f), std::log(0.5f));
  // This model has six emitting states plus entry and exit, one state more than the default limit
  // of 7 tokens per node.
  const auto* big = set.add("big", 8, {frame_of(0.0f)}, std::log(0.5f), std::log(0.5f));
  const auto x = frame_of(0.0f);
  {  // start node without arcs: no active node, LOG_ZERO every frame
    // The HMM node exists but no arc leads to it, so nothing is ever attached, and frames are
    // still accepted with 0.
    auto net = make_net({{{3, nullptr, "start"}, {1, a, "a"}, {4, nullptr, "end"}}, {}});
    viterbi_decode v;
    v.init();
    ASSERT_EQ(v.start(-1, net->head, nullptr), 0);
    for (int f = 0; f < 3; ++f) {
      EXPECT_EQ(v.process_frame(x.data(), 39), 0);
      EXPECT_EQ(v.best_score(), LZ);
      EXPECT_EQ(v.inst().count(), 0);
    }
  }
  {  // an 8-state HMM is refused with 6
    auto net = make_net({{{3, nullptr, "start"}, {1, big, "big"}, {4, nullptr, "end"}}, {{0, 1, 0}, {1, 2, 0}}});
    viterbi_decode v;
    v.init();
    EXPECT_EQ(v.start(-1, net->head, nullptr), 6);
    EXPECT_EQ(v.inst().count(), 0);
    // ... and searched once the options give a node 8 tokens; fewer than 2 are refused.
    search_options o = v.options();
    // Here o is a copy, so a change takes effect through set_options alone. A refused set must
    // leave the old limit of 7 in place.
    o.max_states = 1;
    EXPECT_EQ(v.set_options(o), 6);
    EXPECT_EQ(v.options().max_states, 7);
    // The same decoder can be started again after the refusal, on the same network, once the limit
    // fits its longest HMM.
    o.max_states = 8;
    o.beam_width = 40.0f;
    ASSERT_EQ(v.set_options(o), 0);
    EXPECT_EQ(v.options().beam_width, 40.0f);
    ASSERT_EQ(v.start(-1, net->head, nullptr), 0);
    for (int f = 0; f < 6; ++f) ASSERT_EQ(v.process_frame(x.data(), 39), 0);
    EXPECT_GT(v.best_score(), LZ);
  }
  {  // a negative arc weight adds nothing; a positive one is subtracted
    for (float w : {-5.0f, 0.0f, 2.0f}) {
      auto net = make_net({{{3, nullptr, "start"}, {1, a, "a"}, {4, nullptr, "end"}}, {{0, 1, w}, {1, 2, 0}}});
      viterbi_decode v;
      v.init();
      v.start(-1, net->head, nullptr);
      // The search records belong to the decoder's own copy of the network, so the node is looked
      // up through v.network() and not through net.
      TSearchNode* s = search_node_of(v.network()->nodes + 1);
      ASSERT_NE(s, nullptr);
      // For a weight of 2 the entry token has score -2 and carries penalty 2, so that tracing can
      // add the penalty back later; for -5 both are 0.
      EXPECT_EQ(s->tokens[0].score, w > 0 ? -w : 0.0f) << w;
      EXPECT_EQ(s->tokens[0].penalty, w > 0 ? w : 0.0f);
    }
  }
  {  // first node wins equal bests
    // Both branches use the same HMM and free arcs, so their scores are equal to the last bit and
    // the choice rests on the active order alone.
    auto net = make_net({{{3, nullptr, "start"}, {1, a, "a1"}, {1, a, "a2"}, {4, nullptr, "end"}},
                         {{0, 1, 0}, {0, 2, 0}, {1, 3, 0}, {2, 3, 0}}});
    viterbi_decode v;
    v.init();
    v.start(-1, net->head, nullptr);
    v.process_frame(x.data(), 39);
    ASSERT_NE(v.best_node(), nullptr);
    EXPECT_EQ(v.best_node()->net, v.network()->nodes + 1);
  }
  {  // every node under the beam (a negative width puts even the best below): all detached, for good
    auto net = make_net({{{3, nullptr, "start"}, {1, a, "a"}, {4, nullptr, "end"}}, {{0, 1, 0}, {1, 2, 0}}});
    viterbi_decode v;
    v.init();
    v.start(-1, net->head, nullptr);
    EXPECT_EQ(v.inst().count(), 1);
    // With a width of -1 the limit lies 1 above the best score, so the best node falls below it as
    // well.
    v.set_param(82, -1);
    v.process_frame(x.data(), 39);
    EXPECT_EQ(v.inst().count(), 0);
    // Widening the beam again brings nothing back: the start node hands out its score in start,
    // and no token is left to spread from.
    v.set_param(82, 1000);
    for (int f = 0; f < 3; ++f) {
      EXPECT_EQ(v.process_frame(x.data(), 39), 0);
      EXPECT_EQ(v.best_score(), LZ);
    }
    EXPECT_EQ(v.inst().count(), 0);
    // Frames are counted as received even while no node is active: one before and three after the
    // change.
    EXPECT_EQ(v.received_frames(), 4);
  }
  {  // window slack 2: a node with frames [5, 6] is attached only inside [3, 8]
    auto net = make_net({{{3, nullptr, "start"}, {1, a, "a", 5, 6}, {4, nullptr, "end"}}, {{0, 1, 0}, {1, 2, 0}}});
    viterbi_decode v;
    v.init();
    // Start attaches the node although its window isn't open yet; the window is checked when a
    // frame comes in.
    v.start(2, net->head, nullptr);
    EXPECT_EQ(v.inst().count(), 1);
    v.process_frame(x.data(), 39);  // frame 0 < 5 - 2: detached
    EXPECT_EQ(search_node_of(v.network()->nodes + 1), nullptr);
  }
}

TEST(ViterbiSearch, TieRulesWithAndWithoutNeuralScores) {
  // start -> A (one emitting state, exits every frame with a new link) -> B (two states) -> end.
  // All transitions log 1; state scores A 0, B1 -1, B2 0 (mixtures: the constant; neural: the row).
  // On frame 3 B2's two predecessors tie at -1: B1 carries A's exit of frame 1, B2 itself that of
  // frame 0. Without neural scores j-1 wins, with them the self-loop.
  model_set set;
  // The last argument holds the constants of the emitting states, which count with -0.5: the 2.0
  // of B's first state gives -1. The row below gives the same scores by column: 0 for A, -1 and 0
  // for B.
  const auto* a = set.add("A", 3, {frame_of(0.0f)}, 0.0f, 0.0f, {0.0f});
  const auto* b = set.add("B", 4, {frame_of(0.0f)}, 0.0f, 0.0f, {2.0f, 0.0f});
  auto net = make_net({{{3, nullptr, "start"}, {1, a, "A"}, {1, b, "B"}, {4, nullptr, "end"}},
                       {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}}});
  std::vector<float> row{0.0f, -1.0f, 0.0f};
  std::vector<const float*> rows(8, row.data());
  const auto x = frame_of(0.0f);
  for (bool neural : {false, true}) {
    viterbi_decode v;
    v.init();
    v.set_param(82, 1000);
    if (neural) v.set_score_vector(&rows);
    v.start(-1, net->head, nullptr);
    // At frame 1, B1 takes A's exit of frame 0 and scores -1. At frame 2, B2 takes that path over
    // at -1 while B1 starts afresh from A's exit of frame 1, again at -1, since its self-loop
    // would give -2. So at frame 3 B2 chooses between two paths of -1.
    for (int f = 0; f < 4; ++f) ASSERT_EQ(v.process_frame(x.data(), 39), 0);
    TSearchNode* s = search_node_of(v.network()->nodes + 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tokens[2].score, -1.0f) << neural;
    ASSERT_NE(s->tokens[2].link, nullptr);
    const int frame = s->tokens[2].link->frame;  // a packed field: read by value
    // The link's frame tells the two equal paths apart, which the score can't.
    EXPECT_EQ(frame, neural ? 0 : 1) << neural;
  }
}

TEST(ViterbiSearch, BucketPruningKeepsTheCrossingBucketWhole) {
  // Parallel one-state HMMs entered with penalties; beam 10, so bucket = trunc(10 - penalty).
  model_set set;
  const auto* h = set.add("h", 3, {frame_of(0.0f)}, 0.0f, 0.0f, {0.0f});
  const std::vector<float> pens{3.0f, 0.5f, 0.0f, 10.0f, 0.7f, 12.0f};  // buckets 7, 9, 10, 0, 9, <0
  net_plan plan;
  plan.nodes.push_back({3, nullptr, "start"});
  for (std::size_t i = 0; i < pens.size(); ++i) plan.nodes.push_back({1, h, "h"});
  plan.nodes.push_back({4, nullptr, "end"});
  // Node 0 is the start and the HMMs take 1 to 6, so the end node has index 7 and penalty i
  // belongs to node i + 1.
  const int end = static_cast<int>(pens.size()) + 1;
  for (std::size_t i = 0; i < pens.size(); ++i) {
    plan.arcs.push_back({0, static_cast<int>(i) + 1, pens[i]});
    plan.arcs.push_back({static_cast<int>(i) + 1, end, 0.0f});
  }
  auto net = make_net(plan);
  viterbi_decode v;
  v.init();
  v.set_param(82, 10);
  // The limit is one active node, and the next line turns on pruning by buckets.
  v.set_param(81, 1);
  v.set_param(101, 1);
  ASSERT_EQ(v.start(-1, net->head, nullptr), 0);
  // Start attaches all six nodes, the one with penalty 12 included, although it lies outside the
  // beam of 10.
  EXPECT_EQ(v.inst().count(), 6);
  const auto x = frame_of(0.0f);
  ASSERT_EQ(v.process_frame(x.data(), 39), 0);
  std::vector<int> kept;
  for (TSearchNode* s = v.inst().head()->next; s != v.inst().head(); s = s->next)
    if (s->net->type == 1) kept.push_back(s->net->index);
  // Best bucket first; inside a bucket the reverse of the active order.
  EXPECT_EQ(kept, (std::vector<int>{3, 5, 2}));
}

TEST(ViterbiSearch, LinkCollectionKeepsExactlyTheReachableLinks) {
  chain_fixture fx;
  viterbi_decode v;
  v.init();
  v.set_param(82, 100000);
  v.start(-1, fx.net->head, nullptr);
  // The 24 frames are used in a circle, so f = 50 reads frame 2. The comparison below needs a
  // collection in the last frame: a link dropped after it would still be listed as in use.
  for (int f = 0; f <= 50; ++f) ASSERT_EQ(v.process_frame(fx.frames[f % fx.frames.size()].data(), 39), 0);
  // Reachable is found from outside, by walking back from every token of every active node; used
  // is what the path manager itself lists. The two sets must be the same.
  std::set<TPathLinkList*> reachable, used;
  for (TSearchNode* s = v.inst().head()->next; s != v.inst().head(); s = s->next)
    for (int i = 0; i < s->state_count; ++i)
      for (TPathLinkList* l = s->tokens[i].link; l; l = l->prev) reachable.insert(l);
  for (TPathLinkList* l = v.paths().used_head()->list_next; l != v.paths().used_head(); l = l->list_next) {
    used.insert(l);
    EXPECT_TRUE(v.paths().kept(l));
  }
  EXPECT_EQ(used, reachable);
  EXPECT_GT(v.paths().free_count(), 0);
  // Each link of the pools is either free or in use, so none may get lost between the two lists.
  EXPECT_EQ(v.paths().free_count() + v.paths().used_count(), v.paths().pool_links());
}

TEST(ViterbiSearch, ScoreVectorRowsAndMissingRow) {
  viterbi_decode v;
  std::vector<float> r(4, 0.0f);
  std::vector<const float*> rows(5, r.data());
  v.set_score_vector(&rows);
  // Code 96 lets two frames share one row and code 103 picks which of the pair: with 0 frames 2
  // and 3 read row 2, with 1 they read row 3.
  v.set_param(96, 1);
  v.set_param(103, 0);
  std::vector<int> got;
  for (int f = 0; f < 5; ++f) got.push_back(v.score_vec_row(f, 0));
  EXPECT_EQ(got, (std::vector<int>{0, 0, 2, 2, 4}));
  EXPECT_EQ(v.score_vec_row(5, 0), 4);
  // Frame 6 would read row 6, but the last row is 4. Going back by two keeps to the even rows.
  EXPECT_EQ(v.score_vec_row(6, 0), 4);  // past the end: two rows back
  v.set_param(103, 1);
  got.clear();
  for (int f = 0; f < 4; ++f) got.push_back(v.score_vec_row(f, 0));
  EXPECT_EQ(got, (std::vector<int>{1, 1, 3, 3}));
  EXPECT_EQ(v.score_vec_row(5, 0), 4);  // 5 past the end: one back
  v.set_param(96, 0);
  // Without row sharing, code 104 shifts the row by its value: frame 1 reads row 1 + 2 = 3.
  v.set_param(104, 2);
  EXPECT_EQ(v.score_vec_row(1, 0), 3);

  model_set set;
  const auto* h = set.add("h", 5, {frame_of(0.0f)}, std::log(0.5f), std::log(0.5f));
  auto net = make_net({{{3, nullptr, "start"}, {1, h, "h"}, {4, nullptr, "end"}}, {{0, 1, 0}, {1, 2, 0}}});
  std::vector<const float*> two{r.data(), r.data()};
  viterbi_decode s;
  s.init();
  s.set_score_vector(&two);
  s.start(-1, net->head, nullptr);
  const auto x = frame_of(0.0f);
  EXPECT_EQ(s.process_frame(x.data(), 39), 0);
  EXPECT_EQ(s.process_frame(x.data(), 39), 0);
  // A frame without a score row is refused and isn't counted, so both counters below stay at 2.
  EXPECT_EQ(s.process_frame(x.data(), 39), 0x807);  // no row 2
  EXPECT_EQ(s.received_frames(), 2);
  EXPECT_EQ(s.searched_frames(), 2);

  // A row the producer released (a null entry, as the list form leaves in silence gaps) scores
  // every state 0: the frame is searched and the path's score is the other frames'.
  std::vector<float> low(4, -1.0f);
  std::vector<const float*> gap{low.data(), nullptr, low.data()};
  viterbi_decode g;
  g.init();
  g.set_score_vector(&gap);
  g.start(-1, net->head, nullptr);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(g.process_frame(x.data(), 39), 0) << f;
  EXPECT_EQ(g.searched_frames(), 3);
  // Frame 0 gives -1, the released row 0 and frame 2 again -1. The expected -2 holds no share of
  // the log 0.5 transitions.
  EXPECT_FLOAT_EQ(g.best_score(), -2.0f);
}

TEST(ViterbiSearch, BufferOnlySearchGroupsNodesByUnit) {
  model_set set;
  const auto* a = set.add("a", 5, {frame_of(0.0f)}, std::log(0.5f), std::log(0.5f));
  const auto* b = set.add("b", 5, {frame_of(1.0f)}, std::log(0.5f), std::log(0.5f));
  auto frames_of = [](int n) {
    std::vector<std::vector<float>> f;
    // Frames 0 to 2 match model a and frames 3 to 5 match model b.
    for (int i = 0; i < n; ++i) f.push_back(frame_of(i < 3 ? 0.0f : 1.0f));
    return f;
  };
  // Each case varies the unit count carried by the end node and the first frame of b. The other
  // two members are the expected return code and the expected names, one list per unit.
  struct case_t {
    const char* what;
    int end_units;
    int b_begin;
    int rc;
    std::vector<std::vector<std::string>> lists;
  } cases[] = {
      {"grouped", 2, 3, 0, {{"a"}, {"b", "b2"}}},
      {"unit index 0", 0, 3, 0, {}},
      {"first of unit unscorable", 2, 6, static_cast<int>(0x80000000u), {{"a"}, {"b2"}}},
  };
  for (const auto& c : cases) {
    // b2 comes first in the network but b is the unit's first node: b goes to the front.
    auto net = make_net({{{3, nullptr, "start"},
                          {1, a, "a", 0, 3, 0, 1},
                          {1, b, "b2", 3, 6, 1, 0},
                          {1, b, "b", c.b_begin, 6, 1, 1},
                          {4, nullptr, "end", 0, 0, c.end_units, 0}},
                         {{0, 1, 0}, {1, 2, 0}, {1, 3, 0}, {2, 4, 0}, {3, 4, 0}}});
    viterbi_decode v;
    v.init();
    ASSERT_EQ(v.start(0, net->head, nullptr), 0) << c.what;
    EXPECT_EQ(v.inst().count(), 0);  // nothing searched
    for (const auto& f : frames_of(6)) ASSERT_EQ(v.process_frame(f.data(), 39), 0);
    // All six frames wait in the buffer and none is searched; the scoring happens in the end call.
    EXPECT_EQ(v.buffered_frames(), 6);
    EXPECT_EQ(v.searched_frames(), 0);
    std::vector<std::vector<TPathLabel>> out;
    EXPECT_EQ(v.end_search_ex(&out, nullptr, 100), c.rc) << c.what;
    ASSERT_EQ(out.size(), c.lists.size()) << c.what;
    for (std::size_t u = 0; u < out.size(); ++u) {
      std::vector<std::string> names;
      for (const auto& r : out[u]) names.push_back(r.triphone_name);
      EXPECT_EQ(names, c.lists[u]) << c.what << " unit " << u;
    }
    if (c.rc == 0 && !out.empty()) {
      const TPathLabel& r = out[0][0];
      // The last argument of the end call is added to the frames: the window 0 to 3 becomes 100 to
      // 103, with the end exclusive.
      EXPECT_EQ(r.start, 100);
      EXPECT_EQ(r.end, 103);
      // Three frames on three states give three emissions of -0.5 and three transitions of log
      // 0.5, exit included: about -3.58.
      EXPECT_NEAR(r.total_likelihood, 3 * -0.5f + 3 * std::log(0.5f), 1e-4);
    }
    EXPECT_EQ(v.network(), nullptr);  // the copy is freed
  }
}

TEST(ViterbiSearch, ScoreHmmRange) {
  model_set set;
  const auto* h = set.add("h", 5, {frame_of(0.0f)}, std::log(0.5f), std::log(0.5f));
  viterbi_decode v;
  const auto x = frame_of(0.0f);
  // The scorer asks for its frames by index through this function; each index gets the same vector
  // here.
  auto frame = [&](int) { return x.data(); };
  // An empty range (3 to 3) and a reversed one (4 to 3) give log zero instead of an error.
  EXPECT_EQ(v.score_hmm_range(3, h, 3, frame), LZ);
  EXPECT_EQ(v.score_hmm_range(4, h, 3, frame), LZ);
  EXPECT_EQ(v.score_hmm_range(0, h, 2, frame), LZ);  // three states need three frames
  const float s3 = v.score_hmm_range(0, h, 3, frame);
  // three emissions of -0.5 (gconst 1, distance 0), two forward moves and the exit
  EXPECT_NEAR(s3, 3 * -0.5f + 3 * std::log(0.5f), 1e-5);
}

TEST(ViterbiSearch, UnknownChineseStatesReadTheirColumnOnlyInTheSingleHmmScorer) {
  model_set set;
  const auto* cn = set.add("a-cn+b", 3, {frame_of(0.0f)}, 0.0f, 0.0f);
  // The state is changed in place, so the one model serves both cases with different ids.
  auto* state = cn->states[0];
  // The map leads from a state id to a column of the score row: id 5 reads column 3 and id 71
  // column 4, and the other ids read column 0.
  std::vector<std::int16_t> map(7000, 0);
  map[5] = 3;
  map[71] = 4;
  // The filler of -100 would stand out if a wrong column were read.
  std::vector<float> row(6559, -100.0f);
  row[3] = -1.0f;     // the mapped column of id 5
  row[4] = -2.0f;     // the mapped column of id 71
  row[6558] = -7.0f;  // the column of unknown "cn+" states
  std::vector<const float*> rows(4, row.data());
  const auto x = frame_of(0.0f);
  struct { int id; float single; } cases[] = {{5, -7.0f}, {71, -2.0f}};
  for (const auto& c : cases) {
    state->id = c.id;
    viterbi_decode v;
    v.init();
    v.set_hmm_set(nullptr, map.data(), static_cast<int>(map.size()));
    v.set_score_vector(&rows);
    // Id 5 isn't among the known states, so this scorer reads the last column, -7; id 71 is known
    // and reads its mapped -2. No frame function is needed, since the scores come from the rows.
    EXPECT_EQ(v.score_hmm_range(0, cn, 1, nullptr), c.single) << c.id;
    auto net = make_net({{{3, nullptr, "start"}, {1, cn, "cn"}, {4, nullptr, "end"}}, {{0, 1, 0}, {1, 2, 0}}});
    v.start(-1, net->head, nullptr);
    // The transitions are log 1 and there is one frame, so the best score is the value of a single
    // column.
    ASSERT_EQ(v.process_frame(x.data(), 39), 0);
    EXPECT_EQ(v.best_score(), row[map[c.id]]) << c.id;  // the frame scoring reads the mapped column
  }
}

TEST(ViterbiSearch, IteratorRowsScoreLikeTheVectorAndAreReleased) {
  model_set set;
  const auto* a = set.add("a", 5, {frame_of(0.0f)}, std::log(0.5f), std::log(0.5f));
  const auto* b = set.add("b", 5, {frame_of(0.0f)}, std::log(0.5f), std::log(0.5f));
  auto net = make_net({{{3, nullptr, "start"}, {1, a, "a"}, {1, b, "b"}, {4, nullptr, "end"}},
                       {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}}});
  // Two HMMs with three emitting states each need six columns.
  constexpr int width = 6, frames = 12;
  std::vector<std::vector<float>> rows(frames, std::vector<float>(width));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-8.0f, 0.0f);
  for (auto& r : rows)
    for (auto& v : r) v = u(rng);
  // The pointers go into rows, which isn't changed after this, and the buffer gets the same
  // values. Both ways of feeding the search must therefore give equal floats.
  std::vector<const float*> vec;
  for (auto& r : rows) vec.push_back(r.data());
  feature_buffer<float> scores;
  ASSERT_GT(scores.set_dims(width, 1, 100), 0);
  for (auto& r : rows) ASSERT_EQ(scores.write(r.data(), width * sizeof(float)), 0);

  const auto x = frame_of(0.0f);
  auto run = [&](bool iterator, bool release) {
    viterbi_decode v;
    v.init();
    v.set_param(82, 1000);
    if (iterator) {
      EXPECT_EQ(v.set_dbn_res(&scores), 0);
      // Code 102 decides whether the reader moves on as the frames are searched, which lets go of
      // the rows behind it.
      v.set_param(102, release ? 1 : 0);
    } else {
      v.set_score_vector(&vec);
    }
    v.start(-1, net->head, nullptr);
    std::vector<float> best;
    for (int f = 0; f < frames; ++f) {
      EXPECT_EQ(v.process_frame(x.data(), 39), 0);
      best.push_back(v.best_score());
    }
    // Twelve rows were given, so a thirteenth frame is refused and the searched count stays at 12.
    EXPECT_EQ(v.process_frame(x.data(), 39), 0x807);  // no row 12
    EXPECT_EQ(v.searched_frames(), frames);
    return best;
  };
  const auto by_vector = run(false, false);
  // The run that releases nothing has to come first: the reader is shared between runs, and the
  // next run can read from row 0 only while no row has been released.
  EXPECT_EQ(run(true, false), by_vector);
  auto* reader = scores.find_reader("dbn_score");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->frames_advanced(), 0u);
  EXPECT_EQ(run(true, true), by_vector);  // the same reader: rows before the current one released
  // The row in use stays held, so twelve frames release eleven rows.
  EXPECT_EQ(reader->frames_advanced(), static_cast<unsigned>(frames - 1));

  viterbi_decode none;
  EXPECT_EQ(none.set_dbn_res(nullptr), static_cast<int>(0x80000000u));
}

TEST(ViterbiSearch, HiddenDataScoresFromSyntheticLayerRecords) {
  // 8 hidden values; 6 output units: unit u's weights are all u + 1; frame f's hidden values all
  // f + 1. Ring length 4 (half 2), 2 blocks of 4 units per 2 blocks: unit = 2 block + column.
  std::vector<std::int16_t> weights(6 * 8);
  for (int u = 0; u < 6; ++u)
    for (int i = 0; i < 8; ++i) weights[u * 8 + i] = static_cast<std::int16_t>(u + 1);
  std::vector<std::int32_t> bias(6, 0);
  // With all weights of a unit equal, the scaled sum is 8 * (f + 1) * (u + 1) / 64, that is (f +
  // 1) * (u + 1) / 8. Each expected value below starts from it, for instance 2 * 2 / 8 = 0.5 for
  // row 1 and unit 1.
  hid_layer_record layer{8, 4, 4, 2, 0, 1.0f / 64, weights.data(), bias.data(), 6};
  // The last three numbers are subtracted by column: 0 from column 0, 0.5 from column 1 and 1 from
  // column 2. The 2 and the 3 before them are the extra penalties of columns 0 and 1.
  hid_param_record params{0, 1, -5, 0, 1.0f, 0.0f, 1.0f, 2.0f, 3.0f, {0}, {0.0f, 0.5f, 1.0f}};
  hid_output out{&params, &layer};
  feature_buffer<float> hidden;
  // The buffer counts in floats, so 4 of them, 16 bytes, hold one row of 8 values of 16 bits.
  ASSERT_GT(hidden.set_dims(4, 1, 100), 0);  // 8 int16 values a row
  for (int f = 0; f < 6; ++f) {
    std::vector<std::int16_t> row(8, static_cast<std::int16_t>(f + 1));
    ASSERT_EQ(hidden.write(row.data(), 16), 0);
  }
  model_set set;
  const auto* h = set.add("h", 3, {frame_of(0.0f)}, 0.0f, 0.0f);
  struct { int frame, column; bool skip; float expected; } cases[] = {
      {0, 0, false, 0.125f - 2.0f},  // silence column: first penalty
      {1, 1, false, 0.5f - 0.5f - 3.0f},  // special column: second penalty
      {2, 2, false, 1.125f - 1.0f},  // t = half: block 0
      {3, 1, false, 2.0f - 0.5f - 3.0f},  // block 1: unit 3
      {4, 0, false, 0.625f - 2.0f},  // block 0 again
      {3, 2, true, 0.75f - 1.0f},  // skip: row 1, block (3 - 2 - 1) mod 2 = 0
  };
  for (const auto& c : cases) {
    // The state id chooses the column that the scorer reads, so one HMM with a single emitting
    // state covers all cases, each over a range of one frame.
    h->states[0]->id = c.column;
    std::map<int, std::map<int, float>> aux;
    viterbi_decode v;
    v.set_hid_weights(&out);
    ASSERT_EQ(v.set_hidden_data_buf(&hidden), 0);
    v.set_hid_aux(&aux);
    v.set_param(96, c.skip ? 1 : 0);
    EXPECT_FLOAT_EQ(v.score_hmm_range(c.frame, h, c.frame + 1, nullptr), c.expected) << c.frame << "," << c.column;
    // With skipping, frames 2 and 3 share row 1, and the cached scores are filed under the row and
    // not under the frame.
    const int row = c.skip ? c.frame / 2 : c.frame;
    ASSERT_EQ(aux.count(row), 1u);
    EXPECT_FLOAT_EQ(aux[row][c.column], c.expected);
    aux[row][c.column] = 42.0f;  // a cached column is not computed again
    EXPECT_EQ(v.score_hmm_range(c.frame, h, c.frame + 1, nullptr), 42.0f);
  }
  // The frame scoring of the search reads the same scores.
  h->states[0]->id = 2;
  auto net = make_net({{{3, nullptr, "start"}, {1, h, "h"}, {4, nullptr, "end"}}, {{0, 1, 0}, {1, 2, 0}}});
  viterbi_decode v;
  v.init();
  v.set_hid_weights(&out);
  ASSERT_EQ(v.set_hidden_data_buf(&hidden), 0);
  v.start(-1, net->head, nullptr);
  const auto x = frame_of(0.0f);
  ASSERT_EQ(v.process_frame(x.data(), 39), 0);
  // Row 0 and unit 2 give 3 / 8, less the 1 of column 2: -0.625.
  EXPECT_FLOAT_EQ(v.best_score(), 3 * 1 / 8.0f - 1.0f);  // frame 0, column 2: unit 2
  viterbi_decode none;
  EXPECT_EQ(none.set_hidden_data_buf(nullptr), static_cast<int>(0x80000000u));
}

// The search's scorer follows what it is given: a list of score rows first, then the output
// layer with its hidden rows, then a reader of score rows, else the mixtures.
TEST(ViterbiSearch, TheFrameScorerIsChosenByWhatIsGiven) {
  feature_buffer<float> buf;
  ASSERT_GT(buf.set_dims(2, 1, 10), 0);
  ring_reader<float>* reader = buf.reader_by_kind(feature_buffer<float>::k_frame_reader, "rows");
  ASSERT_NE(reader, nullptr);
  // The list is empty and the layer has no data: the choice depends on which sources are set, and
  // nothing is scored here.
  const std::vector<const float*> rows;
  hid_output layer{};
  enum kind { mixtures, score_rows, hidden_rows };
  const struct {
    const char* what;
    bool list, score_reader, weights, hidden_reader;
    kind want;
  } cases[] = {
      {"nothing", false, false, false, false, mixtures},
      {"a list of rows", true, false, false, false, score_rows},
      {"a reader of rows", false, true, false, false, score_rows},
      {"the output layer and its hidden rows", false, false, true, true, hidden_rows},
      {"the output layer alone", false, false, true, false, mixtures},
      {"a list before the hidden rows", true, false, true, true, score_rows},
      {"the hidden rows before a reader of rows", false, true, true, true, hidden_rows},
  };
  for (const auto& c : cases) {
    viterbi_decode v;
    if (c.list) v.set_score_vector(&rows);
    if (c.score_reader) v.set_dbn_iter(reader);
    if (c.weights) v.set_hid_weights(&layer);
    if (c.hidden_reader) v.set_hid_iter(reader);
    const frame_scorer* s = &v.scorer();
    // A cast to the wrong scorer type gives null, so the first that holds names the kind, and what
    // fits neither is taken as the mixtures.
    const kind got = dynamic_cast<const net_row_scorer*>(s)      ? score_rows
                     : dynamic_cast<const hidden_frame_scorer*>(s) ? hidden_rows
                                                                  : mixtures;
    EXPECT_EQ(got, c.want) << c.what;
    // Both kinds fed from a network report it through this flag, the mixtures don't.
    EXPECT_EQ(s->network_scores(), c.want != mixtures) << c.what;
  }
}

// The single-HMM scorer reads a buffered frame as the search reads its own, for each dimension
// the mixtures know (1 and 15 by parts, 13 in the 40-value lanes): a frame of 15 is 45 values.
TEST(ViterbiSearch, TheMixturesScoreABufferedFrameAsTheSearchsFrame) {
  for (int dim : {1, 13, 15}) {
    const int values = 3 * dim;
    auto aligned = [](std::vector<float> v) {
      // 48 floats hold the largest frame, 45 values, and their 192 bytes are a multiple of 16, as
      // aligned_alloc requires. The zeros behind the values matter for 13: the lanes read 40
      // values, and the last one adds nothing.
      auto* p = static_cast<float*>(std::aligned_alloc(16, 48 * sizeof(float)));
      std::fill(p, p + 48, 0.0f);
      std::copy(v.begin(), v.end(), p);
      // Memory from aligned_alloc has to go back through free, so the pointer carries it as its
      // deleter.
      return std::unique_ptr<float, decltype(&std::free)>(p, &std::free);
    };
    std::vector<float> x(values), mean(values), ivar(values);
    for (int i = 0; i < values; ++i) {
      x[i] = 0.1f * static_cast<float>(i % 7) - 0.2f;
      mean[i] = 0.05f * static_cast<float>(i % 5);
      ivar[i] = 1.0f + 0.01f * static_cast<float>(i);
    }
    auto frame = aligned(x), m = aligned(mean), w = aligned(ivar);
    sres::hmm_mix mix{};
    mix.gconst = 2.0f;
    mix.term = -0.5f;
    mix.mean = m.get();
    mix.ivar = w.get();
    sres::hmm_mix* mixes[] = {&mix};
    sres::hmm_state state{};
    state.mix_count = 1;
    state.mixes = mixes;
    frame_source source;
    source.feature_dim = dim;
    source.score_scale = 0.5f;
    gmm_frame_scorer scorer(&source);
    ASSERT_EQ(scorer.search_frame(0, frame.get()), 0);
    const float searched = scorer.state_score(&state);
    // The search gets the padded and aligned copy, while this call gets the plain vector of just 3
    // * dim values. Both must lead to the same float.
    ASSERT_TRUE(scorer.range_frame(0, 0, x.data()));
    EXPECT_EQ(scorer.range_state_score(&state, nullptr), searched) << dim;
    EXPECT_GT(searched, LZ) << dim;
    // A frame that the source can't supply is reported as false, before any state is scored.
    EXPECT_FALSE(scorer.range_frame(0, 0, nullptr));
  }
}

TEST(ViterbiSearch, SetParamCodes) {
  viterbi_decode v;
  struct { int code; int value; int rc; } cases[] = {{81, 10, 0}, {82, 30, 0}, {84, 0, 0}, {85, 1, 0}, {86, 13, 0},
                                                     {87, 1, 0},  {88, 50, 0}, {89, 30, 0}, {96, 1, 0}, {100, 1, 0},
                                                     {101, 1, 0}, {102, 1, 0}, {103, 1, 0}, {104, 3, 0}, {90, 1, 3}};
  // Code 90 isn't known and returns 3. The other codes are all set on one decoder and their
  // effects are read together afterwards.
  for (auto& c : cases) EXPECT_EQ(v.set_param(c.code, c.value), c.rc) << c.code;
  EXPECT_EQ(v.options().max_active, 10);
  EXPECT_EQ(v.options().beam_width, 30.0f);
  EXPECT_FALSE(v.options().prune);
  EXPECT_FLOAT_EQ(v.options().short_ratio, 0.5f);
  EXPECT_EQ(v.options().min_avg_score, -30.0f);
  EXPECT_TRUE(v.source.is_dbn_skip && v.modes.cut_exp_phone && v.modes.bucket_prune && v.source.is_update_dbn_ite);
  EXPECT_EQ(v.source.row_shift, 3);
}

// ---- best path ---------------------------------------------------------------------------------

struct event_log {
  struct entry {
    int event, flag;
    std::vector<std::string> names;
  };
  std::vector<entry> entries;
  // A static function can serve as a plain callback, so the log itself travels in the user
  // pointer. The list may be null; its labels are copied at once, so an entry doesn't depend on it
  // after the call.
  static void record(int event, std::vector<TPathLabel>* list, void* user, int flag) {
    auto* self = static_cast<event_log*>(user);
    entry e{event, flag, {}};
    if (list)
      for (const auto& r : *list) e.names.push_back(r.label);
    self->entries.push_back(e);
  }
};

void expect_contiguous(const std::vector<TPathLabel>& path) {
  // The end of a record is exclusive, so the next one starts at the same number, with neither a
  // gap nor an overlap.
  for (std::size_t i = 1; i < path.size(); ++i) EXPECT_EQ(path[i].start, path[i - 1].end) << i;
}

TEST(BestPath, EndNodePathIsTheWholeChainContiguousAndUntrimmed) {
  chain_fixture fx;
  viterbi_decode v;
  ASSERT_EQ(v.init(), 0);
  v.set_param(82, 100000);
  v.modes.cut_exp_phone = true;  // ignored on the end node's path
  ASSERT_EQ(v.start(-1, fx.net->head, nullptr), 0);
  for (auto& fr : fx.frames) ASSERT_EQ(v.process_frame(fr.data(), 39), 0);
  // The total is read before the end call, which frees the network copy that leads to the end
  // node.
  const float total = end_best(v);
  std::vector<TPathLabel> path;
  ASSERT_EQ(v.end_search(&path, true), 0);
  ASSERT_EQ(path.size(), 2u);
  EXPECT_STREQ(path[0].label, "a");
  EXPECT_STREQ(path[1].label, "b");
  EXPECT_EQ(path[0].start, 0);
  EXPECT_EQ(path[1].end, 24);
  expect_contiguous(path);
  // Each record holds its own share of the score, so the shares must add up to the end node's
  // total.
  EXPECT_NEAR(path[0].total_likelihood + path[1].total_likelihood, total, 1e-3 * std::fabs(total));
  // The network copy dies with the end: a second request fails and returns nothing.
  std::vector<TPathLabel> again;
  EXPECT_NE(v.end_search(&again, true), 0);
  EXPECT_TRUE(again.empty());
}

TEST(BestPath, UnfinishedNodeRecordNeedsOneFramePerEmittingState) {
  chain_fixture fx;  // b has N = 5: three emitting states
  viterbi_decode v;
  ASSERT_EQ(v.init(), 0);
  ASSERT_EQ(v.start(-1, fx.net->head, nullptr), 0);
  for (int f = 0; f < 12; ++f) ASSERT_EQ(v.process_frame(fx.frames[f].data(), 39), 0);
  net_node* a = &v.network()->nodes[1];
  net_node* b = &v.network()->nodes[2];
  // Twelve frames were searched, so this is 12 and a traced record that reaches the present ends
  // at 13.
  const int now = v.searched_frames();  // the current frame index
  struct row {
    int exit_frame;  // frame of a's exit
    int best_state;
    bool record;
  };
  // After an exit at frame 9 node b has frames 10, 11 and 12, enough for its three emitting
  // states; after 10 it has two and gets no record. The third row has time enough, but its best
  // state is 4, the exit, and gives none either.
  const row rows[] = {{now - 3, 2, true}, {now - 2, 2, false}, {now - 10, 4, false}, {now - 10, 1, true}};
  for (const auto& r : rows) {
    // The link, the tokens and the search node are built by hand, so the exit frame and the best
    // state can be set freely, apart from what the frames above led to.
    TPathLinkList link{};
    link.net = a;
    link.frame = r.exit_frame;
    link.score = -50.0f;
    TToken tokens[7] = {};
    for (auto& t : tokens) t = TToken{LZ, nullptr, 0.0f};
    tokens[r.best_state] = TToken{-80.0f, &link, 1.5f};
    // The exit token gets other values than the best one, so the record's score shows which of the
    // two was used. For the row with best state 4 it replaces the token set just above.
    tokens[4] = TToken{-90.0f, &link, 0.5f};
    TSearchNode node{};
    node.net = b;
    node.best = -80.0f;
    node.state_count = 5;
    node.tokens = tokens;
    node.best_state = r.best_state;
    std::vector<TPathLabel> out(3);  // emptied first
    v.trace_node(&node, &out, 0, true, false);
    ASSERT_EQ(out.size(), r.record ? 2u : 1u) << r.exit_frame << " " << r.best_state;
    EXPECT_STREQ(out[0].label, "a");
    EXPECT_EQ(out[0].end, r.exit_frame + 1);
    if (r.record) {
      EXPECT_STREQ(out[1].label, "b");
      EXPECT_EQ(out[1].start, r.exit_frame + 1);
      EXPECT_EQ(out[1].end, now + 1);
      // The node's share is its score less that of the link it came from, plus the carried
      // penalty: -80 + 50 + 1.5 = -28.5. From the exit token it is -90 + 50 + 0.5 = -39.5.
      EXPECT_FLOAT_EQ(out[1].total_likelihood, -80.0f + 50.0f + 1.5f);
      v.trace_node(&node, &out, 0, true, true);  // scored from the exit token
      ASSERT_EQ(out.size(), 2u);
      EXPECT_FLOAT_EQ(out[1].total_likelihood, -90.0f + 50.0f + 0.5f);
    }
    // Without the flag only the chain; a limit above the chain's first frame leaves nothing.
    v.trace_node(&node, &out, 0, false, false);
    EXPECT_EQ(out.size(), 1u);
    // The chain's record starts at frame 0, below the limit of 1. It is dropped, and the
    // unfinished node is not reported without it.
    v.trace_node(&node, &out, 1, true, false);
    EXPECT_TRUE(out.empty());
  }
  v.fini();
}

TEST(BestPath, ChainScoresAddCarriedPenaltiesBack) {
  net_node n1{}, n2{};
  init_empty_net_node(&n1);
  init_empty_net_node(&n2);
  copy_field(n1.name, "x");
  copy_field(n2.name, "y");
  TPathLinkList l1{}, l2{};
  l1.net = &n1;
  l1.frame = 4;
  l1.score = -10.0f;
  l1.penalty = 1.0f;
  l2.net = &n2;
  l2.frame = 9;
  l2.score = -25.0f;
  l2.penalty = 2.0f;
  // The links point backwards in time; the trace starts at the last one and must return the
  // records in forward order.
  l2.prev = &l1;
  viterbi_decode v;
  std::vector<TPathLabel> out;
  v.trace_links(&l2, &out, 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].start, 0);
  EXPECT_EQ(out[0].end, 5);
  // The first record has no predecessor: -10 + 1 = -9. The second takes off the first link's
  // score: -25 + 10 + 2 = -13.
  EXPECT_FLOAT_EQ(out[0].total_likelihood, -9.0f);
  EXPECT_EQ(out[1].start, 5);
  EXPECT_EQ(out[1].end, 10);
  EXPECT_FLOAT_EQ(out[1].total_likelihood, -13.0f);
  out.clear();
  v.trace_links(&l2, &out, 5);  // only records starting at frame 5 or later
  ASSERT_EQ(out.size(), 1u);
  EXPECT_STREQ(out[0].label, "y");
}

TEST(BestPath, CutPathEndCases) {
  // This builds a record with just what the cut looks at: the code in mark[1] and, if asked for, a
  // word item whose last number says how many units of the word still follow.
  auto unit = [](int centre, int remaining, bool word) {
    TPathLabel r;
    r.mark[1] = static_cast<std::uint8_t>(centre);
    if (word) r.set_item("word", 0, 0, remaining);
    return r;
  };
  struct row {
    std::vector<TPathLabel> in;
    std::size_t left;
  };
  // The cut works from the end. Units with others still to follow belong to an unfinished word and
  // are dropped until one with 0 is met; if none is met, the path ends up empty. Without word
  // items the code decides, and at most one record goes.
  const row rows[] = {
      {{unit(40, 0, true), unit(40, 2, true), unit(40, 1, true)}, 1},  // followers dropped
      {{unit(40, 2, true), unit(40, 1, true)}, 0},                     // all followers: empty
      {{unit(40, 1, true), unit(40, 0, true)}, 2},                     // last word unit kept
      {{unit(40, 0, false), unit(18, 0, false)}, 1},                   // a listed code: dropped once
      {{unit(18, 0, false), unit(18, 0, false)}, 1},
      {{unit(40, 0, false), unit(132, 0, false)}, 2},                  // no phone: kept
  };
  viterbi_decode v;
  for (const auto& r : rows) {
    // The path is copied because the cut shortens it in place.
    auto path = r.in;
    v.cut_path_end(&path);
    EXPECT_EQ(path.size(), r.left);
  }
}

TEST(BestPath, PathLabelEquality) {
  TPathLabel a, b;
  a.start = b.start = 3;
  a.end = b.end = 9;
  a.set_label("x");
  b.set_label("y");
  a.total_likelihood = -1.0f;
  EXPECT_TRUE(path_label_equal(a, b));  // names and scores not compared
  EXPECT_TRUE(path_label_equal(a, a));
  // Each check starts from a fresh copy of a and changes one field, so a failure points to the
  // field that isn't compared.
  TPathLabel c = a;
  c.tail_index[0] = 7;
  EXPECT_FALSE(path_label_equal(a, c));
  c = a;
  c.mark[2] = 5;
  EXPECT_FALSE(path_label_equal(a, c));
  c = a;
  c.end = 10;
  EXPECT_FALSE(path_label_equal(a, c));
}

TEST(BestPath, FinalCommitReportsAndSecondItemTracesPastTheCommit) {
  chain_fixture fx;
  viterbi_decode v;
  ASSERT_EQ(v.init(), 0);
  v.set_param(82, 100000);
  event_log log;
  v.set_callback(1, &event_log::record, &log);
  // The modes are set before each start. As nothing is cleared in here, the second run meets the
  // path committed by the first. ASSERT needs a function without a result, and its failure leaves
  // just this lambda.
  auto run = [&](std::vector<TPathLabel>* path) {
    v.modes.realtime_decision = true;
    v.modes.realtime_give_path = true;
    ASSERT_EQ(v.start(-1, fx.net->head, nullptr), 0);
    for (auto& fr : fx.frames) ASSERT_EQ(v.process_frame(fr.data(), 39), 0);
    ASSERT_EQ(v.end_search(path, false), 0);
  };
  std::vector<TPathLabel> path;
  run(&path);
  // Without a kind-2 callback no event 2; the partial path came every 10 frames and at the end.
  ASSERT_FALSE(log.entries.empty());
  for (const auto& e : log.entries) EXPECT_EQ(e.event, 1);
  EXPECT_EQ(log.entries.back().flag, 1);
  // For 24 frames that makes reports after 10, after 20 and at the end, and the last one carries
  // flag 1.
  EXPECT_EQ(log.entries.size(), 3u);
  // This is a copy, so the later runs can be compared with it after the decoder's own path has
  // changed.
  const auto committed = v.committed_path();
  ASSERT_FALSE(committed.empty());
  expect_contiguous(committed);
  EXPECT_EQ(committed.front().start, 0);

  v.set_callback(2, &event_log::record, &log);
  log.entries.clear();
  run(&path);  // no clear: only what lies past the last committed record
  std::vector<event_log::entry> finals;
  for (const auto& e : log.entries)
    if (e.event == 2) finals.push_back(e);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].names, std::vector<std::string>{"end"});
  // The second run covers the same frames as the path already committed, so it adds no record to
  // it.
  EXPECT_EQ(v.committed_path().size(), committed.size());

  // Clearing drops the committed path, so the third run reports it in full again: one final event
  // with all its records, then the one with "end".
  v.clear();
  log.entries.clear();
  run(&path);
  finals.clear();
  for (const auto& e : log.entries)
    if (e.event == 2) finals.push_back(e);
  ASSERT_EQ(finals.size(), 2u);
  EXPECT_EQ(finals[0].names.size(), committed.size());
  EXPECT_EQ(finals[1].names, std::vector<std::string>{"end"});
  v.fini();
}


// A set whose phone codes are indexes into its own name table (as decoder-model sets have).
struct indexed_names_set : sres::hmm_res {
  // An id outside the ten names gives "err" instead of reading past the table.
  const char* GetPhoneName(std::int32_t id) override {
    static const char* names[] = {"aa", "ae", "ah", "ao", "aw", "ay", "b", "ch", "d", "dh"};
    return id >= 0 && id < 10 ? names[id] : "err";
  }
};

TEST(BestPath, CutPathEndComparesTheSetsPhoneNames) {
  auto path_ending = [](int centre) {
    // Two records are used so that a cut shows as 1 and no cut as 2; the code is set on the last
    // one, where the cut looks.
    std::vector<TPathLabel> p(2);
    p[1].mark[1] = static_cast<std::uint8_t>(centre);
    return p;
  };
  struct row {
    bool indexed;
    int centre;
    std::size_t left;
  };
  const row rows[] = {
      {true, 6, 1},     // "b": trimmed
      {true, 0, 2},     // "aa": kept, though code 0 names "_a" in the built-in table
      {true, 9, 2},     // "dh": kept
      {false, 0, 1},    // built-in codes
      {false, 18, 1},
      {false, 132, 2},
  };
  for (const auto& r : rows) {
    indexed_names_set indexed;
    sres::hmm_res builtin;
    viterbi_decode v;
    // The names come from whichever set the decoder was given, so the same code 0 is kept with one
    // set and trimmed with the other. Both sets are declared before the decoder and outlive it.
    v.set_hmm_set(r.indexed ? static_cast<sres::hmm_res_i*>(&indexed) : static_cast<sres::hmm_res_i*>(&builtin));
    auto p = path_ending(r.centre);
    v.cut_path_end(&p);
    EXPECT_EQ(p.size(), r.left) << r.indexed << " " << r.centre;
  }
}

}  // namespace

// The confusion-network builder on hand-made lattices: posterior pruning, deletion entries, merges,
// the five-entry cut, the bin chosen for an arc spanning several bins, long words, long lattices,
// lattices that refer outside their arrays, and the pool's reuse.
#include "engine/decode/trellis_dec/cn_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/decode/trellis_dec/testutil/hand_lattice.h"

namespace cn_builder_test {

using hand_lattice::arc_spec;
using hand_lattice::lattice;

// A bin as "word:posterior" items (posteriors to two places).
std::vector<std::vector<std::string>> shown(const std::vector<trvd_cn_bin>& bins) {
  std::vector<std::vector<std::string>> out;
  for (const trvd_cn_bin& b : bins) {
    // Each bin adds its own list even when it has no entries, so an expected {} matches only a
    // result with no bins at all, not one empty bin.
    out.emplace_back();
    for (const trvd_cn_entry* e : b) {
      char text[64];
      // Two places hide the float error of merged sums: 0.5f + 0.45f shows as 0.95 and 0.7f + 0.3f
      // as 1.00.
      std::snprintf(text, sizeof text, "%s:%.2f", e->word, e->posterior);
      out.back().push_back(text);
    }
  }
  return out;
}

using shape = std::vector<std::vector<std::string>>;

TEST(TrvdCnBuilder, BinsOfSmallLattices) {
  struct {
    const char* what;
    std::vector<std::int32_t> frames;
    // An arc is from node, to node, word number, posterior, text, and a node's number is its place
    // in frames: {0, 2, 8, 0.3f, "cap"} over {0, 20, 22, 40} runs from frame 0 to frame 22.
    std::vector<arc_spec> arcs;
    // Entries are expected from the highest posterior down. The seven words of the cut case sum to
    // 1.05, which leaves nothing for a deletion, and the cut drops f (0.12) and a (0.10).
    shape expected;
  } cases[] = {
      {"every posterior below 1e-5: no bins", {0, 10}, {{0, 1, 7, 0.000009f, "cat"}, {0, 1, 8, 0.0f, "cap"}}, {}},
      {"0.95 stays alone", {0, 10}, {{0, 1, 7, 0.95f, "cat"}}, {{"cat:0.95"}}},
      {"0.6 gets a deletion of 0.4 after it", {0, 10}, {{0, 1, 7, 0.6f, "cat"}}, {{"cat:0.60", "-:0.40"}}},
      {"0.3: the deletion leads and the bin goes", {0, 10}, {{0, 1, 7, 0.3f, "cat"}}, {}},
      {"one word number merges", {0, 10}, {{0, 1, 7, 0.5f, "cat"}, {0, 1, 7, 0.45f, "cat"}}, {{"cat:0.95"}}},
      {"two words compete", {0, 10}, {{0, 1, 7, 0.45f, "cat"}, {0, 1, 8, 0.5f, "cap"}}, {{"cap:0.50", "cat:0.45"}}},
      {"five entries kept",
       {0, 10},
       {{0, 1, 1, 0.10f, "a"}, {0, 1, 2, 0.20f, "b"}, {0, 1, 3, 0.15f, "c"}, {0, 1, 4, 0.18f, "d"},
        {0, 1, 5, 0.16f, "e"}, {0, 1, 6, 0.12f, "f"}, {0, 1, 9, 0.14f, "g"}},
       {{"b:0.20", "d:0.18", "e:0.16", "c:0.15", "g:0.14"}}},
      {"two competing words, then a shared one",
       {0, 20, 22, 40},
       {{0, 1, 7, 0.7f, "cat"}, {0, 2, 8, 0.3f, "cap"}, {1, 3, 9, 0.7f, "sat"}, {2, 3, 9, 0.3f, "sat"}},
       {{"cat:0.70", "cap:0.30"}, {"sat:1.00"}}},
      // An arc over three bins: equal overlaps, so the first bin; its own word counts double. (0.9
  // is not below the deletion bound.)
      {"spanning arc, other word: first bin",
       {0, 10, 20, 30},
       {{0, 1, 1, 0.9f, "a"}, {1, 2, 2, 0.9f, "b"}, {2, 3, 3, 0.9f, "c"}, {0, 3, 4, 0.05f, "x"}},
       {{"a:0.90", "x:0.05"}, {"b:0.90"}, {"c:0.90"}}},
      {"spanning arc of the third bin's word",
       {0, 10, 20, 30},
       {{0, 1, 1, 0.9f, "a"}, {1, 2, 2, 0.9f, "b"}, {2, 3, 3, 0.9f, "c"}, {0, 3, 3, 0.05f, "c"}},
       {{"a:0.90"}, {"b:0.90"}, {"c:0.95"}}},
      {"a 27-character word is cut at 25",
       {0, 10},
       {{0, 1, 7, 1.0f, "abcdefghijklmnopqrstuvwxyz0"}},
       {{"abcdefghijklmnopqrstuvwxy:1.00"}}},
  };
  trvd_cn_builder builder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lattice l(c.frames, c.arcs);
    builder.clear();
    const auto* bins = builder.build(l.node_count(), 0, l.nodes.data(), l.arc_count(), l.arcs.data());
    // A lattice whose arcs are all pruned still gives a non-null, empty bin list; null means the
    // lattice was refused.
    ASSERT_NE(bins, nullptr);
    EXPECT_EQ(shown(*bins), c.expected);
  }
}

TEST(TrvdCnBuilder, NodesCarryTheirBin) {
  lattice l({0, 20, 22, 40},
            {{0, 1, 7, 0.7f, "cat"}, {0, 2, 8, 0.3f, "cap"}, {1, 3, 9, 0.7f, "sat"}, {2, 3, 9, 0.3f, "sat"}});
  trvd_cn_builder builder;
  ASSERT_NE(builder.build(l.node_count(), 0, l.nodes.data(), l.arc_count(), l.arcs.data()), nullptr);
  std::vector<std::int32_t> work;
  for (const auto& n : l.nodes) work.push_back(n.work);
  // build writes into the caller's nodes: those at frames 20 and 22 both get 1, because cat and
  // cap share the first bin and both sat arcs start the next one.
  EXPECT_EQ(work, (std::vector<std::int32_t>{0, 1, 1, 2}));
  // Entry 0 is cat, as 0.70 beats 0.30. Its times are those of its own arc, 0 to 20, not stretched
  // to cap's end at 22.
  const trvd_cn_entry& cat = *builder.bins()[0][0];
  EXPECT_EQ(cat.word_number, 7);
  EXPECT_EQ(cat.start_time, 0);
  EXPECT_EQ(cat.end_time, 20);
  EXPECT_EQ(cat.arc.index, 0);
}

TEST(TrvdCnBuilder, RefusesWhatItCannotRead) {
  lattice l({0, 10}, {{0, 1, 7, 1.0f, "cat"}});
  trvd_cn_builder builder;
  EXPECT_EQ(builder.build(0, 0, l.nodes.data(), l.arc_count(), l.arcs.data()), nullptr);
  EXPECT_EQ(builder.build(l.node_count(), 0, nullptr, l.arc_count(), l.arcs.data()), nullptr);
  EXPECT_EQ(builder.build(l.node_count(), 0, l.nodes.data(), l.arc_count(), nullptr), nullptr);
  // Two nodes have indexes 0 and 1, so 2 is the first value out of range.
  EXPECT_EQ(builder.build(l.node_count(), 2, l.nodes.data(), l.arc_count(), l.arcs.data()), nullptr);
  l.nodes[1].id = 5;  // an id outside the array
  EXPECT_EQ(builder.build(l.node_count(), 0, l.nodes.data(), l.arc_count(), l.arcs.data()), nullptr);
  l.nodes[1].id = 1;
  // An arc index outside the array in a node's list, an arc from a node outside it: passed over.
  lattice bad({0, 10, 20}, {{0, 1, 7, 1.0f, "cat"}, {9, 2, 8, 1.0f, "dog"}, {1, 2, 8, 1.0f, "sat"}});
  // The lattice constructor links an arc's end node first, so the front link is cat's entry in
  // node 1's incoming list; 40 is past the three arcs. Cat stays in node 0's outgoing list, yet
  // only sat reaches a bin.
  bad.links.front().arc = 40;
  const auto* bins = builder.build(bad.node_count(), 0, bad.nodes.data(), bad.arc_count(), bad.arcs.data());
  ASSERT_NE(bins, nullptr);
  EXPECT_EQ(shown(*bins), (shape{{"sat:1.00"}}));
}

TEST(TrvdCnBuilder, LongLatticesGrowTheBinsAndReuseThePool) {
  // 700 words in a row: more bins than the first 600 time slots.
  std::vector<std::int32_t> frames{0};
  std::vector<arc_spec> arcs;
  for (int i = 1; i <= 700; ++i) {
    frames.push_back(i * 3);
    // Word numbers differ from arc to arc, and a posterior of 1.0 leaves no room for a deletion,
    // so each arc gives one bin with one entry.
    arcs.push_back({i - 1, i, i, 1.0f, "w" + std::to_string(i)});
  }
  lattice l(frames, arcs);
  trvd_cn_builder builder;
  const auto* bins = builder.build(l.node_count(), 0, l.nodes.data(), l.arc_count(), l.arcs.data());
  ASSERT_NE(bins, nullptr);
  ASSERT_EQ(bins->size(), 700u);
  EXPECT_STREQ((*bins)[699][0]->word, "w700");
  const std::int64_t grown = builder.pool_capacity();
  EXPECT_GE(grown, 700);
  // There is no clear() between rounds, so build itself has to reuse the earlier entries: four
  // builds that each kept their own would need 2800, against 700 for one.
  for (int round = 0; round < 3; ++round) builder.build(l.node_count(), 0, l.nodes.data(), l.arc_count(), l.arcs.data());
  EXPECT_EQ(builder.pool_capacity(), grown);
}

}  // namespace cn_builder_test

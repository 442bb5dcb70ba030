// The search's window over the paper on a hand-made network of two sentences of two words: the
// places it reads from the nodes' entries, the span it keeps and what lies outside, its reach
// over a path, and the networks it leaves without a window.
#include "engine/decode/search/paper_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Entries of a node: sentence index (-1 none), word index and global id (word -1: none).
struct entries {
  int sentence, word, id;
};

struct small_net {
  std::vector<net_node> nodes;
  std::vector<node_label_info> infos;
  net_head head{};

  explicit small_net(const std::vector<entries>& list) : nodes(list.size()), infos(list.size()) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      init_empty_net_node(&nodes[i]);
      init_label_info(&infos[i]);
      if (list[i].word >= 0) add_level_entry(&infos[i], "word", list[i].word, list[i].id, 0);
      if (list[i].sentence >= 0) add_level_entry(&infos[i], "sentence", list[i].sentence, 0, 0);
      nodes[i].label_info = &infos[i];
      nodes[i].index = static_cast<int>(i);
    }
    head.node_count = static_cast<int>(nodes.size());
    head.nodes = nodes.data();
  }
  const net_node* at(int i) const { return &nodes[static_cast<std::size_t>(i)]; }
};

// start; the head filler; "w0" "w1" with the filler between them; the filler after the first
// sentence; "w2" "w3"; the filler after the last sentence; end.
const std::vector<entries> kTwoSentences = {
    {-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, -1, 0}, {1, 0, 2}, {1, 1, 3}, {2, -1, 0}, {-1, -1, 0}};

decinvoke::decoded_unit unit_at(int sentence, int word, int first, int end) {
  decinvoke::decoded_unit u;
  u.items[0].level = "sentence";
  u.items[0].v[0] = sentence;
  u.items[1].level = "word";
  u.items[1].v[0] = word;
  u.item_count = 2;
  u.start = first;
  u.end = end;
  return u;
}

TEST(PaperWindow, PlacesSpanAndOutside) {
  const small_net n(kTwoSentences);
  paper_window w;
  w.build(&n.head, 1);
  ASSERT_TRUE(w.enabled());
  const int places[] = {-1, 0, 0, 1, 1, 2, 2, 3, -1, -1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(w.place(n.at(i)), places[i]) << i;
  // Before the first frame nothing is outside.
  EXPECT_FALSE(w.outside(n.at(7)));
  w.centre_on(n.at(2), 0);  // "w0"
  EXPECT_TRUE(w.outside(n.at(7)));    // 3 words on
  EXPECT_TRUE(w.outside(n.at(5)));    // the next sentence's filler, at its first word
  EXPECT_FALSE(w.outside(n.at(4)));   // the filler before "w1"
  EXPECT_FALSE(w.outside(n.at(8)));   // no place: never outside
  EXPECT_FALSE(w.outside(n.at(9)));
  // A filler between sentences does not move the span; a word's node widens it.
  w.centre_on(n.at(5), 1);
  EXPECT_TRUE(w.outside(n.at(7)));
  w.centre_on(n.at(7), 2);
  EXPECT_FALSE(w.outside(n.at(7)));
  EXPECT_FALSE(w.outside(n.at(2)));
  // Once "w0" is a second behind, its nodes fall out.
  for (int f = 3; f < 3 + paper_window::k_recent; ++f) w.centre_on(n.at(7), f);
  EXPECT_TRUE(w.outside(n.at(2)));
  EXPECT_FALSE(w.outside(n.at(6)));
  // Reach: a path on "w0" over frames 0-1 lay inside the span, at frame 60 too (the span then
  // still holds frame 0's "w0"); at the last frame it lay 3 words from the span, "w3" alone.
  const int last = 2 + paper_window::k_recent;
  EXPECT_EQ(w.reach({unit_at(0, 0, 0, 2), unit_at(0, 0, 60, 61)}), 0);
  EXPECT_EQ(w.reach({unit_at(0, 0, 0, 2), unit_at(0, 0, last, last + 1)}), 3);
  EXPECT_EQ(w.reach({unit_at(1, 1, last, last + 5)}), 0);  // frames past the search's are not read
  EXPECT_EQ(w.reach({}), -1);
}

TEST(PaperWindow, NetworksWithoutAWindow) {
  struct net_case {
    const char* what;
    std::vector<entries> list;
    int width;
  };
  std::vector<entries> alternatives = kTwoSentences;
  alternatives.push_back({0, 0, 4});  // another text's sentence 0, numbered on from the first's words
  const net_case cases[] = {
      {"width 0", kTwoSentences, 0},
      {"two numberings of one sentence", alternatives, 3},
      {"a word numbering that starts again in each sentence", {{0, 0, 0}, {0, 1, 1}, {1, 0, 0}, {1, 1, 1}}, 3},
      {"no word entries", {{-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {-1, -1, 0}}, 3},
      {"no entries", {{-1, -1, 0}, {-1, -1, 0}}, 3},
  };
  for (const net_case& c : cases) {
    SCOPED_TRACE(c.what);
    const small_net n(c.list);
    paper_window w;
    w.build(&n.head, c.width);
    EXPECT_FALSE(w.enabled());
    w.centre_on(n.at(1), 0);
    for (int i = 0; i < n.head.node_count; ++i) EXPECT_FALSE(w.outside(n.at(i))) << i;
    EXPECT_EQ(w.reach({unit_at(0, 0, 0, 1)}), -1);
  }
  paper_window w;
  w.build(nullptr, 3);
  EXPECT_FALSE(w.enabled());
}

}  // namespace

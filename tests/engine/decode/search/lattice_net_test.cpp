// The lattice builder: word windows and their jumps, filler pairs, sentence jumps through null
// nodes, recent fillers, and the paths its bound networks accept.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/decode/search/build_lattice_net.h"
#include "engine/decode/search/network_mngr.h"
#include "tests/engine/decode/search/testutil/net_fixture.h"
#include "tests/engine/decode/search/testutil/net_walk.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"

namespace {

using net_test::paper;
using net_test::sentence_text;
using jump_set = std::set<std::pair<int, int>>;

std::string model_desc() {
  const std::vector<std::string> phones = {"ae", "ah", "d", "fil", "iy", "k", "m", "n", "s", "sil", "sp", "t"};
  std::string s = "dims 39\n";
  int state = 0;
  for (const std::string& p : phones) {
    s += "phone " + p;
    for (int i = 0; i < 3; ++i) s += " " + std::to_string(state + i) + " 0.5";
    s += "\n";
    state += 3;
  }
  for (int id = 0; id < state; ++id) s += "state " + std::to_string(id) + " " + acoustic_test::gauss(39, id) + "\n";
  return s;
}

const sentence_text k_four = {{"cat", {"k ae t"}}, {"sat", {"s ae t"}}, {"mad", {"m ae d"}}, {"tin", {"t ih n"}}};
const sentence_text k_words4 = {{"cat", {"k ae t"}}, {"sat", {"s ae t"}}, {"mad", {"m ae d"}}, {"nit", {"n iy t"}}};

struct built_lattice {
  explicit built_lattice(const std::vector<sentence_text>& text, const CBuildLatticeNet::TLatticeParam& params) {
    p.text(text);
    b.SetPaper(&p.tree);
    EXPECT_EQ(b.SetParam(&params), 0);
    rc = CNetworkManager::BuildNetworkNode(&b);
  }
  TSentenceEntry& sentence(int i) { return b.alternatives()[0][i]; }
  paper p;
  CBuildLatticeNet b;
  int rc = -1;
};

TEST(LatticeNet, WordWindowsGiveJumpPairs) {
  struct window_case {
    int lost, repeat;
    jump_set jumps;
  };
  const std::vector<window_case> cases = {
      {0, 0, {}},
      // Word 2 may follow 0 (one skipped) and itself; word 0 the start and itself.
      {1, 1, {{-1, 1}, {0, 0}, {0, 2}, {1, 1}, {1, 3}, {2, 2}, {3, 3}}},
      {-1, 0, {{-1, 1}, {-1, 2}, {-1, 3}, {0, 2}, {0, 3}, {1, 3}}},
      {0, -1, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}, {3, 3}}},
  };
  for (const window_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lost) + "," + std::to_string(c.repeat));
    CBuildLatticeNet::TLatticeParam params;
    params.word_lost_max = c.lost;
    params.word_repeat_max = c.repeat;
    built_lattice l({k_words4}, params);
    ASSERT_EQ(l.rc, 0);
    net_test::expect_complete(l.b);
    EXPECT_EQ(l.sentence(0).jumps, c.jumps);
  }
}

TEST(LatticeNet, FillerPairsAndNullNodes) {
  CBuildLatticeNet::TLatticeParam params;
  params.filin_head_tail_penalty = 1.0f;
  params.filin_sent_penalty = 2.0f;
  params.filin_word_penalty = 3.0f;
  built_lattice l({{{"cat", {"k ae t"}}, {"sat", {"s ae t"}}}}, params);
  ASSERT_EQ(l.rc, 0);
  net_test::expect_complete(l.b);
  const build_node* n = l.b.nodes();
  // Head pair, the paragraph's sentence pair, the null node, the word pair, the words, the last null.
  EXPECT_EQ(net_test::name_of(&n[0]), "sil");
  EXPECT_EQ(net_test::name_of(&n[1]), "fil");
  EXPECT_STREQ(n[1].label, "fil");
  EXPECT_FLOAT_EQ(n[1].label_info->penalty, 1.0f);
  EXPECT_EQ(net_test::pred_names(&n[0]), (std::vector<std::string>{"start", "sil", "fil"}));
  EXPECT_EQ(net_test::pred_names(&n[1]), (std::vector<std::string>{"start", "sil", "fil"}));
  EXPECT_FLOAT_EQ(n[3].label_info->penalty, 2.0f);
  EXPECT_EQ(net_test::name_of(&n[4]), "null");
  EXPECT_EQ(n[4].type, k_node_null);
  EXPECT_EQ(net_test::pred_names(&n[4]), (std::vector<std::string>{"sil", "fil"}));
  EXPECT_EQ(l.sentence(0).entry_node, &n[4]);
  EXPECT_EQ(net_test::name_of(&n[5]), "sil");
  EXPECT_FLOAT_EQ(n[6].label_info->penalty, 3.0f);
  // Between the words: "cat" ends before silence (C) or before "s" (D, straight on).
  EXPECT_EQ(net_test::named(l.b, "ae-t+s").size(), 1u);    // "cat" before "sat"
  EXPECT_EQ(net_test::named(l.b, "ae-t+sil").size(), 2u);  // both words before silence
  const std::vector<std::string> word_sil = net_test::pred_names(&n[5]);
  EXPECT_EQ(word_sil, (std::vector<std::string>{"ae-t+sil", "sil", "fil"}));
  // After the sentence: the last word's silence end, then as sentence-end jumps the first word's
  // silence end and the word pair.
  EXPECT_EQ(net_test::pred_names(&n[2]), (std::vector<std::string>{"ae-t+sil", "sil", "fil", "ae-t+sil", "sil", "fil"}));
  EXPECT_EQ(n[2].preds[4], &n[5]);
  const std::vector<float> scores(n[2].weights, n[2].weights + 6);
  EXPECT_EQ(scores, (std::vector<float>{0, 0, 0, 80, 80, 80}));
  EXPECT_EQ(net_test::pred_names(&n[3]), net_test::pred_names(&n[2]));
  ASSERT_EQ(l.sentence(0).words[1].exit_count, 1);
  EXPECT_EQ(n[2].preds[0], l.sentence(0).words[1].exit_list[0]);
  EXPECT_EQ(net_test::pred_names(l.b.end_node()), (std::vector<std::string>{"null"}));
}

TEST(LatticeNet, SentenceJumpCosts) {
  CBuildLatticeNet::TLatticeParam params;
  params.jump_next_sent = 3;
  params.jump_next_sent_penalty = 60.0f;
  params.word_lost_penalty = 25.0f;  // two sentences of 2 + 3 words: 125 > 120
  params.jump_prev_sent = 1;
  params.jump_prev_sent_penalty = 7.0f;
  built_lattice l({{{"cat", {"k ae t"}}, {"sat", {"s ae t"}}},
                   {{"mad", {"m ae d"}}, {"cat", {"k ae t"}}, {"sat", {"s ae t"}}},
                   {{"tan", {"t ae n"}}}},
                  params);
  ASSERT_EQ(l.rc, 0);
  net_test::expect_complete(l.b);
  const build_node* null2 = l.sentence(2).entry_node;
  ASSERT_NE(null2, nullptr);
  const build_node* n = l.b.nodes();
  // Before sentence 2: the frontier (pair after sentence 1), the head (skip 0 and 1), the pair
  // after sentence 0 (skip 1); the last sentence is repeated only with end_jump_prev.
  std::vector<std::pair<const build_node*, float>> want = {
      {&n[4], 0.0f}, {&n[5], 0.0f}, {&n[0], 120.0f}, {&n[1], 120.0f}, {&n[2], 60.0f}, {&n[3], 60.0f}};
  ASSERT_EQ(null2->pred_count, static_cast<int>(want.size()));
  for (int i = 0; i < null2->pred_count; ++i) {
    EXPECT_EQ(null2->preds[i], want[i].first) << i;
    EXPECT_FLOAT_EQ(null2->weights[i], want[i].second) << i;
  }
  // Before sentence 1: skipping sentence 0 from the head, repeating sentence 1.
  const build_node* null1 = l.sentence(1).entry_node;
  want = {{&n[2], 0.0f}, {&n[3], 0.0f}, {&n[0], 50.0f}, {&n[1], 50.0f}, {&n[4], 7.0f}, {&n[5], 7.0f}};
  ASSERT_EQ(null1->pred_count, static_cast<int>(want.size()));
  for (int i = 0; i < null1->pred_count; ++i) {
    EXPECT_EQ(null1->preds[i], want[i].first) << i;
    EXPECT_FLOAT_EQ(null1->weights[i], want[i].second) << i;
  }
  // The cheaper word cost wins when it is lower.
  params.word_lost_penalty = 10.0f;
  built_lattice cheap(
      {{{"cat", {"k ae t"}}, {"sat", {"s ae t"}}}, {{"mad", {"m ae d"}}, {"cat", {"k ae t"}}}, {{"tan", {"t ae n"}}}},
      params);
  ASSERT_EQ(cheap.rc, 0);
  const build_node* c2 = cheap.sentence(2).entry_node;
  EXPECT_EQ(c2->preds[2], &cheap.b.nodes()[0]);
  EXPECT_FLOAT_EQ(c2->weights[2], 40.0f);
}

TEST(LatticeNet, RecentFillers) {
  struct lst_case {
    int sentences_words;  // one sentence of this many words: head, gaps and the sentence filler
    int count;
    std::vector<int> marked;  // fillers in making order (0 = head) that carry the penalty
    int position;
  };
  // Five fillers: head, three word gaps, the sentence. Two: head and the sentence.
  const std::vector<lst_case> cases = {{4, 2, {4}, 1}, {1, 2, {0, 1}, 2}, {4, 0, {}, 0}};
  for (const lst_case& c : cases) {
    SCOPED_TRACE(c.sentences_words);
    CBuildLatticeNet::TLatticeParam params;
    params.lst_oper = true;
    params.lst_node_cnt = c.count;
    params.lst_filin_word_penalty = 9.0f;
    params.filin_word_penalty = 1.0f;
    params.filin_sent_penalty = 1.0f;
    params.filin_head_tail_penalty = 1.0f;
    sentence_text words(k_words4.begin(), k_words4.begin() + c.sentences_words);
    built_lattice l({words}, params);
    ASSERT_EQ(l.rc, 0);
    EXPECT_EQ(l.b.recent_position(), c.position);
    // Fillers in making order: the head, the word gaps, the sentence.
    std::vector<const build_node*> fillers = {&l.b.nodes()[1]};
    const int gaps = c.sentences_words - 1;
    const int word_block = 2 + 2 + 1;
    for (int g = 0; g < gaps; ++g) fillers.push_back(&l.b.nodes()[word_block + 2 * g + 1]);
    fillers.push_back(&l.b.nodes()[3]);
    for (int i = 0; i < static_cast<int>(fillers.size()); ++i) {
      EXPECT_STREQ(fillers[i]->name, "fil") << i;
      const bool marked = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
      EXPECT_FLOAT_EQ(fillers[i]->label_info->penalty, marked ? 9.0f : 1.0f) << i;
    }
  }
}

TEST(LatticeNet, ReplaceFilNamesEveryFillerSil) {
  CBuildLatticeNet::TLatticeParam params;
  params.replace_fil = true;
  built_lattice l({k_words4, {{"cat", {"k ae t"}}}}, params);
  ASSERT_EQ(l.rc, 0);
  EXPECT_TRUE(net_test::named(l.b, "fil").empty());
  int fillers = 0;
  for (int i = 0; i < l.b.node_count(); ++i)
    if (std::string(l.b.nodes()[i].label) == "fil") {
      ++fillers;
      EXPECT_STREQ(l.b.nodes()[i].name, "sil");
    }
  EXPECT_EQ(fillers, 1 + 2 + 3);
}

TEST(LatticeNet, KeepFrontierByRightContext) {
  CBuildLatticeNet::TLatticeParam params;
  built_lattice l({{{"cat", {"k ae t"}}, {"sat", {"s ae t"}}}}, params);
  ASSERT_EQ(l.rc, 0);
  node_list f = {net_test::named(l.b, "ae-t+s")[0] == nullptr ? nullptr : const_cast<build_node*>(net_test::named(l.b, "ae-t+s")[0]),
                 const_cast<build_node*>(net_test::named(l.b, "ae-t+sil")[0]), &l.b.nodes()[0]};
  l.b.KeepFrontierByRightContext(f, "sil");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_STREQ(f[0]->name, "ae-t+sil");
  EXPECT_STREQ(f[1]->name, "sil");
}

class LatticePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acoustic_test::load_image(hmms_, acoustic_test::form3_file(model_desc())), 0);
    mngr_.set_resources(&hmms_, nullptr);
  }
  sres::hmm_res hmms_;
  network_mngr mngr_;
};

TEST_F(LatticePaths, SkipsAndRepeatsWithinTheWindows) {
  CBuildLatticeNet::TLatticeParam params;
  params.word_lost_max = 1;
  params.jump_prev_sent = 1;
  params.jump_next_sent = 0;
  paper p;
  p.text({{{"cat", {"k ae t"}}, {"sat", {"s ae t"}}, {"mad", {"m ae d"}}, {"nit", {"n iy t"}}},
          {{"tan", {"t ae n"}}, {"dim", {"d iy m"}}}});
  ASSERT_EQ(mngr_.build_network(4, &p.tree, &params, nullptr), 0);
  const net_head* h = mngr_.get_network();
  const std::vector<std::pair<std::string, bool>> cases = {
      {"k ae t s ae t m ae d n iy t t ae n d iy m", true},
      {"k ae t m ae d n iy t t ae n d iy m", true},                              // one word skipped
      {"k ae t n iy t t ae n d iy m", false},                                    // two skipped
      {"s ae t m ae d n iy t t ae n d iy m", true},                              // the first word skipped
      {"k ae t s ae t m ae d n iy t k ae t s ae t m ae d n iy t t ae n d iy m", true},  // sentence repeated
      {"k ae t s ae t m ae d n iy t t ae n d iy m t ae n d iy m", false},        // the last: no end_jump_prev
      {"t ae n d iy m", false},                                                  // no sentence jumps forward
      {"k ae t s ae t m ae d m ae d n iy t t ae n d iy m", false},               // no word repeats
      {"k ae t s ae t m ae d n iy t t ae n d iy", false},
      {"", false},
  };
  for (const auto& [phones, ok] : cases) EXPECT_EQ(net_test::accepts(h, phones), ok) << phones;
  for (int i = 0; i < h->node_count; ++i)
    if (h->nodes[i].type == k_node_hmm) {
      EXPECT_NE(h->nodes[i].hmm, nullptr) << h->nodes[i].label;
    }
}

TEST_F(LatticePaths, RepeatsAndSentenceSkips) {
  CBuildLatticeNet::TLatticeParam params;
  params.word_repeat_max = 1;
  params.jump_next_sent = 1;
  params.end_jump_prev = true;
  params.jump_prev_sent = 0;
  paper p;
  p.text({{{"cat", {"k ae t"}}, {"sat", {"s ae t"}}}, {{"tan", {"t ae n"}}}, {{"dim", {"d iy m"}}}});
  ASSERT_EQ(mngr_.build_network(4, &p.tree, &params, nullptr), 0);
  const net_head* h = mngr_.get_network();
  const std::vector<std::pair<std::string, bool>> cases = {
      {"k ae t s ae t t ae n d iy m", true},
      {"k ae t k ae t s ae t s ae t t ae n d iy m", true},  // each word said again
      {"k ae t s ae t d iy m", true},                      // one sentence skipped
      {"t ae n d iy m", true},
      {"d iy m", false},                                   // two skipped
      {"k ae t s ae t t ae n d iy m d iy m", true},        // the last repeated (end_jump_prev)
      {"k ae t s ae t t ae n k ae t s ae t d iy m", false},  // jump_prev_sent 0
  };
  for (const auto& [phones, ok] : cases) EXPECT_EQ(net_test::accepts(h, phones), ok) << phones;
}

// ---- word loop ------------------------------------------------------------------------------------

TEST(WordLoopNet, CountsMatchTheFillAndLoopsReturnToTheWord) {
  paper p;
  p.text({{{"cat", {"k ae t"}}, {"sat", {"s ae t", "s ae"}}, {"tin", {"t ih n"}}}, {{"tan", {"t ae n"}}}});
  CBuildWordLoopNet b;
  b.SetPaper(&p.tree);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  net_test::expect_complete(b);
  // "cat" loops: its end before "k" leads back to the "k" that follows "t".
  const auto back = net_test::named(b, "t-k+ae");
  ASSERT_EQ(back.size(), 1u);
  const auto end = net_test::named(b, "ae-t+k");
  ASSERT_EQ(end.size(), 1u);
  const std::vector<std::string> preds = net_test::pred_names(back[0]);
  EXPECT_EQ(preds.back(), "ae-t+k");
  EXPECT_EQ(back[0]->preds[back[0]->pred_count - 1], end[0]);
}

TEST_F(LatticePaths, WordLoop) {
  paper p;
  p.text({{{"cat", {"k ae t"}}, {"sat", {"s ae t"}}, {"mad", {"m ae d"}}}});
  ASSERT_EQ(mngr_.build_network(9, &p.tree, nullptr, nullptr), 0);
  const net_head* h = mngr_.get_network();
  const std::vector<std::pair<std::string, bool>> cases = {
      {"k ae t s ae t m ae d", true},
      {"m ae d", true},                  // from the start
      {"k ae t m ae d", true},           // after the first
      {"s ae t m ae d", true},           // after the second
      {"k ae t k ae t s ae t", true},    // a word again
      {"m ae d m ae d", true},
      {"", true},
      {"s ae t k ae t", false},          // no way back to an earlier word
      {"k ae t m ae d s ae t", false},
      {"k ae t s ae", false},
  };
  for (const auto& [phones, ok] : cases) EXPECT_EQ(net_test::accepts(h, phones), ok) << phones;
}

}  // namespace

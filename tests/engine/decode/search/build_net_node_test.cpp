// The builder base: reading words of the paper tree, filling build nodes, the optional
// silence/filler pair, the jump arcs, allocation failures and the build sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/decode/search/build_lattice_net.h"
#include "tests/engine/decode/search/testutil/net_fixture.h"
#include "engine/decode/search/build_test_net.h"

namespace {

using net_test::paper;
using net_test::pred_names;
using net_test::sentence_text;

constexpr int k_fail = static_cast<int>(0x80000000u);
constexpr int k_paper_wrong = 28682;

TEST(BuildNetNode, WordReadingsContentLimitAndMissingSymbols) {
  struct read_case {
    const char* label;
    net_test::word_text word;
    int code;
    std::vector<std::vector<std::string>> prons;
    const char* log;
  };
  const std::string c31(31, 'a'), c32(32, 'a');
  const std::vector<read_case> cases = {
      {"split and replacement", {"bad", {"ae b", "ae-p"}, {"eh b"}}, 0, {{"ae", "b"}, {"ae", "p"}, {"eh0", "b"}}, nullptr},
      {"apostrophe and comma", {"it's", {"ih,t's"}}, 0, {{"ih", "t", "s"}}, nullptr},
      {"31 bytes", {c31, {"k"}}, 0, {{"k"}}, nullptr},
      {"32 bytes", {c32, {"k"}}, k_paper_wrong, {}, "is longer than 31 bytes!"},
      {"no symbol", {"cat", {}}, k_paper_wrong, {}, "CBuildNetNode::GetPhoneArrFromWord word \"cat\" has no symbol"},
      {"only separators", {"cat", {" - "}}, k_paper_wrong, {}, "has no symbol"},
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.label);
    net_test::module_log log;
    paper p;
    p.text({{c.word}});
    CBuildTriphoneNet b;
    b.SetPaper(&p.tree);
    EXPECT_EQ(b.CalcNodeCnt(), c.code);
    if (c.log) {
      EXPECT_NE(log.text().find(c.log), std::string::npos);
    }
    if (c.code != 0) continue;
    ASSERT_EQ(b.alternatives().size(), 1u);
    ASSERT_EQ(b.alternatives()[0].size(), 1u);
    ASSERT_EQ(b.alternatives()[0][0].words.size(), 1u);
    EXPECT_EQ(b.alternatives()[0][0].words[0].prons, c.prons);
    EXPECT_EQ(b.alternatives()[0][0].words[0].content, c.word.content);
  }
}

struct bare_builder : CBuildTriphoneNet {
  void count(int n) { node_count_ = n; }
};

TEST(BuildNetNode, SetNodeDefaultsWeightsAndArcCount) {
  bare_builder b;
  b.count(4);
  ASSERT_EQ(b.AllocNodeInfo(), 0);
  b.set_default_arc_score(-1.0f);
  build_node* n = b.nodes();
  build_node* preds[3] = {&n[0], &n[1], b.start_node()};
  ASSERT_EQ(b.SetNode("k-ae+t", k_node_hmm, 2, preds, 3, nullptr, nullptr, 0, "ae"), 0);
  EXPECT_STREQ(n[2].name, "k-ae+t");
  EXPECT_STREQ(n[2].label, "ae");
  EXPECT_EQ(n[2].index, 2);
  EXPECT_EQ(n[2].link, &n[2]);
  EXPECT_EQ(n[2].link_flag, 1);
  EXPECT_EQ(n[2].preds, preds);  // no pool: the caller's list is kept
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(n[2].weights[i], -1.0f);
  EXPECT_EQ(b.arc_count(), 3);
  const float scores[1] = {2.5f};
  ASSERT_EQ(b.SetNode("sil", k_node_hmm, 2, preds, 1, scores, &n[0], 4, nullptr), 0);
  EXPECT_EQ(b.arc_count(), 1);  // re-set with fewer predecessors
  EXPECT_FLOAT_EQ(n[2].weights[0], 1.5f);
  EXPECT_STREQ(n[2].label, "sil");  // the name when no label is given
  EXPECT_EQ(n[2].link, &n[0]);
  EXPECT_EQ(n[2].link_flag, 4);
  ASSERT_EQ(b.SetNode("start", k_node_start, 0, nullptr, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(b.start_node()->aux[0], -1);
  EXPECT_EQ(b.start_node()->aux[1], 110);
  EXPECT_EQ(b.nodes()[0].label_info->start_word, -1);  // attribute blocks start initialised
  EXPECT_EQ(b.nodes()[0].label_info->segments_left, -1);
}

TEST(BuildNetNode, SetNodeRefusesLongNamesAndIndexesBeyondTheCount) {
  net_test::module_log log;
  bare_builder b;
  b.count(2);
  ASSERT_EQ(b.AllocNodeInfo(), 0);
  const std::string n31(31, 'x'), n32(32, 'x');
  EXPECT_EQ(b.SetNode(n31.c_str(), k_node_hmm, 0, nullptr, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(b.SetNode(n32.c_str(), k_node_hmm, 1, nullptr, 0, nullptr, nullptr, 0, nullptr), k_paper_wrong);
  EXPECT_EQ(b.SetNode("sil", k_node_hmm, 1, nullptr, 0, nullptr, nullptr, 0, n32.c_str()), k_paper_wrong);
  EXPECT_STREQ(b.nodes()[1].name, "");
  EXPECT_EQ(b.SetNode("sil", k_node_hmm, 2, nullptr, 0, nullptr, nullptr, 0, nullptr), k_fail);
  EXPECT_EQ(b.SetNode("sil", k_node_hmm, -1, nullptr, 0, nullptr, nullptr, 0, nullptr), k_fail);
  const std::string text = log.text();
  EXPECT_NE(text.find("CBuildNetNode::SetNode name \"" + n32 + "\""), std::string::npos);
  EXPECT_NE(text.find("CBuildTriphoneNet::SetNodeInfo node index 2 beyond the 2 counted."), std::string::npos);
}

TEST(BuildNetNode, AddSilFilMakesAnOptionalSilenceWithARepeatableFiller) {
  bare_builder b;
  b.count(3);
  ASSERT_EQ(b.AllocNodeInfo(), 0);
  ASSERT_EQ(b.SetNode("start", k_node_start, 0, nullptr, 0, nullptr, nullptr, 0, nullptr), 0);
  node_list frontier{b.start_node(), &b.nodes()[0]};
  ASSERT_EQ(b.AddSilFil(frontier), 0);
  const build_node* sil = &b.nodes()[0];
  const build_node* fil = &b.nodes()[1];
  EXPECT_STREQ(sil->name, "sil");
  EXPECT_STREQ(fil->name, "fil");
  EXPECT_EQ(pred_names(sil), (std::vector<std::string>{"start", "sil", "fil"}));  // all n given, then k + 1
  EXPECT_EQ(pred_names(fil), (std::vector<std::string>{"fil", "sil"}));
  EXPECT_EQ(sil->label_info->kind, 1);
  EXPECT_EQ(frontier, (node_list{&b.nodes()[0]}));
  EXPECT_EQ(b.cursor(), 2);
  EXPECT_EQ(b.AddSilFil(frontier), k_fail);  // only one counted node is left
}

TEST(BuildNetNode, MallocDataFailsWithItsCodeAndLine) {
  net_test::module_log log;
  build_node* nodes = nullptr;
  EXPECT_EQ(malloc_data(&nodes, k_malloc_data_limit), 520);
  EXPECT_EQ(nodes, nullptr);
  EXPECT_NE(log.text().find("::malloc_data malloc failed."), std::string::npos);
  EXPECT_EQ(malloc_data(&nodes, 3), 0);
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(nodes[2].pred_count, 0);
  std::free(nodes);
}

TEST(BuildNetNode, JumpArcsScoreSkipsAndRepeats) {
  paper p;
  p.text({{{"the", {"dh ah"}}, {"cat", {"k ae t"}}, {"sat", {"s ae t"}}, {"down", {"d aw n"}}}});
  CBuildTestNet b;
  CBuildLatticeNet::TLatticeParam param;
  param.word_lost_penalty = 2.0f;
  param.word_repeat_penalty = 1.5f;
  ASSERT_EQ(b.SetParam(&param), 0);
  b.SetPaper(&p.tree);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  TSentenceEntry& s = b.alternatives()[0][0];
  s.jumps = {{0, 3}, {2, 1}};
  const std::vector<jump_arc> arcs = b.GetJumpArcs();
  ASSERT_FALSE(arcs.empty());
  int skips = 0, repeats = 0;
  for (const jump_arc& a : arcs) {
    // Only silence ends reach the next word's first nodes, which all follow a silence.
    EXPECT_STREQ(a.from->name, "sil");
    EXPECT_EQ(std::string(a.to->name).rfind("sil-", 0), 0u) << a.to->name;
    if (s.words[3].first_nodes.count(a.to)) {
      EXPECT_FLOAT_EQ(a.score, 4.0f);
      ++skips;
    } else {
      EXPECT_TRUE(s.words[1].first_nodes.count(a.to));
      EXPECT_FLOAT_EQ(a.score, 3.0f);
      ++repeats;
    }
  }
  EXPECT_EQ(skips, 1);
  EXPECT_EQ(repeats, 1);

  // A plain triphone set has no skip or repeat scores.
  CBuildTriphoneNet plain;
  plain.SetPaper(&p.tree);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&plain), 0);
  plain.alternatives()[0][0].jumps = {{0, 1}};
  for (const jump_arc& a : plain.GetJumpArcs()) EXPECT_FLOAT_EQ(a.score, 0.0f);
}

TEST(BuildNetNode, TheBuildSequenceLogsTheStepThatFailed) {
  net_test::module_log log;
  CBuildTriphoneNet b;  // no paper
  EXPECT_EQ(CNetworkManager::BuildNetworkNode(&b), k_fail);
  EXPECT_EQ(CNetworkManager::BuildNetworkNode(nullptr), k_fail);
  const std::string text = log.text();
  EXPECT_NE(text.find("CBuildTriphoneNet::CalcNodeCnt no data input."), std::string::npos);
  EXPECT_NE(text.find("CNetworkManager::BuildNetworkNode calc node failed."), std::string::npos);
}

TEST(BuildNetNode, APhoneTooLongForANameStopsTheFill) {
  net_test::module_log log;
  paper p;
  p.text({{{"cat", {std::string(40, 'k') + " ae t"}}}});
  CBuildTriphoneNet b;
  b.SetPaper(&p.tree);
  EXPECT_EQ(CNetworkManager::BuildNetworkNode(&b), k_paper_wrong);
  EXPECT_NE(log.text().find("CNetworkManager::BuildNetworkNode set node info failed."), std::string::npos);
}

TEST(BuildNetNode, ReleaseGraphEmptiesTheBuilderForAnotherBuild) {
  paper p;
  p.text({{{"cat", {"k ae t"}}}});
  CBuildTestNet b;
  b.SetPaper(&p.tree);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  const int total = b.node_count();
  b.ReleaseGraph();
  EXPECT_EQ(b.node_count(), 0);
  EXPECT_EQ(b.nodes(), nullptr);
  EXPECT_TRUE(b.alternatives().empty());
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  EXPECT_EQ(b.node_count(), total);
  net_test::expect_complete(b);

  // Driven again on a longer paper without releasing first.
  paper longer;
  longer.text({{{"the", {"dh ah", "dh iy"}}, {"cat", {"k ae t"}}, {"sat", {"s ae t"}}}});
  b.SetPaper(&longer.tree);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  EXPECT_GT(b.node_count(), total);
  net_test::expect_complete(b);
  int arcs = b.end_node()->pred_count;
  for (int i = 0; i < b.node_count(); ++i) arcs += b.nodes()[i].pred_count;
  EXPECT_EQ(b.arc_count(), arcs);
}

}  // namespace

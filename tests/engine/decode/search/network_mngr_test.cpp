// The decoding network manager: binding build nodes to the HMM set, the block's arcs and links,
// the builders by type code, the writers, the filler network and copies of a block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/decode/search/build_complex_net.h"
#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/build_lattice_net.h"
#include "engine/decode/search/build_test_net.h"
#include "engine/decode/search/network_mngr.h"
#include "tests/engine/decode/search/testutil/net_fixture.h"
#include "tests/engine/decode/search/testutil/net_walk.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"

namespace {

using net_test::paper;
using net_test::sentence_text;

// The manager's general refusal: a type code with no builder to run, a paper that lacks what the
// builder needs, or parameters of the wrong kind.
constexpr int k_fail = static_cast<int>(0x80000000u);
// The build's answer when a node's name has no HMM in the model set. The builder is then kept for
// another try.
constexpr int k_res_missing = 1294;
// The keyword builder's answer to a word without any reading of its own.
constexpr int k_paper_wrong = 28682;

// A model over a handful of English phones with three states each ("t" one), "sil" and "fil".
std::string model_desc() {
  // Tests below count on phones that are not in this list, such as ih and zz, to make a build
  // fail. Adding one of them would turn those failures into good builds.
  const std::vector<std::string> phones = {"ae", "ah", "d", "fil", "iy", "k", "s", "sil", "sp", "t"};
  std::string s = "dims 39\n";
  int state = 0;
  for (const std::string& p : phones) {
    s += "phone " + p;
    const int states = p == "t" ? 1 : 3;
    for (int i = 0; i < states; ++i) s += " " + std::to_string(state + i) + " 0.5";
    s += "\n";
    // Each phone starts where the last one stopped. Nine phones of three states and "t" with one
    // use the ids 0 to 27, so the triphone below gets 28, 29 and 30.
    state += states;
  }
  s += "tri k ah t " + std::to_string(state) + " " + std::to_string(state + 1) + " " + std::to_string(state + 2) + "\n";
  // The bound takes in the three states of the triphone, so each id named above gets its own
  // Gaussian, 31 in all.
  for (int id = 0; id < state + 3; ++id) s += "state " + std::to_string(id) + " " + acoustic_test::gauss(39, id) + "\n";
  return s;
}

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a model
    // that did not load.
    ASSERT_EQ(acoustic_test::load_image(hmms_, acoustic_test::form3_file(model_desc())), 0);
    mngr_.set_resources(&hmms_, nullptr);
  }
  int id(const char* phone) { return hmms_.GetPhoneId(phone); }

  // The manager is given a pointer to this set. Declared before it, the set is also destroyed
  // after it.
  sres::hmm_res hmms_;
  network_mngr mngr_;
};

// A builder whose graph a test writes by hand.
struct hand_graph : CBuildTriphoneNet {
  int inner = 0;
  std::function<void(hand_graph&)> fill;
  int CalcNodeCnt() override {
    node_count_ = inner;
    return 0;
  }
  int SetNodeInfo() override {
    // Start is set before fill runs, so the test's function can name start_node() as a
    // predecessor. End is left to the test, which calls end() when its inner nodes are in place.
    if (int rc = SetNode("start", k_node_start, 0, nullptr, 0, nullptr, nullptr, 0, "start")) return rc;
    if (fill) fill(*this);
    // The functions given as fill drop the codes that SetNode returns, so the error recorded in
    // the builder is the answer here.
    return fill_error_;
  }
  build_node* at(int i) { return &nodes_[i]; }
  node_detail* detail(int i, const char* label) {
    node_detail* d = &details_[i];
    copy_field(d->label, label);
    // The values depend on i or differ from what a node without detail gets, so a mix-up shows:
    // inner node 0 has frames 10 and 20, expected 0 and value 7, against -1, -1, 1 and -1.
    d->begin_frame = 10 + i;
    d->end_frame = 20 + i;
    d->expected = 0;
    d->value = 7;
    nodes_[i].detail = d;
    return d;
  }
  // The list in braces lives only until the end of the caller's statement. The builder needs the
  // pointers until the network is made, so they are stored in its arena.
  build_node** list(std::initializer_list<build_node*> l) { return arena().store(node_list(l)); }
  void end(std::initializer_list<build_node*> l, const float* scores = nullptr) {
    SetNode("end", k_node_end, 0, list(l), static_cast<int>(l.size()), scores, nullptr, 0, "end");
  }
};

// The labels are copied as strings, so the result can still be compared after the block has been
// freed.
std::vector<std::string> node_labels(const net_head* h) {
  std::vector<std::string> out;
  for (int i = 0; i < h->node_count; ++i) out.push_back(h->nodes[i].label);
  return out;
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so a writer that produced nothing fails
  // the text comparison and does not crash the test.
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ManagerTest, BindsTriphonesPhonesAndSpecialNodes) {
  // The builder is made with new because the manager takes it over through set_builder and
  // releases it after a good build. The pointer g must not be used after that.
  auto* g = new hand_graph;
  g->inner = 4;
  g->fill = [](hand_graph& b) {
    const float half[1] = {0.5f};
    b.SetNode("k0-ah+t0", k_node_hmm, 0, b.list({b.start_node()}), 1, half, nullptr, 0, "ah");
    b.detail(0, "k0-ah+t0");
    // The same name as inner node 0, but without a detail record and with a link to that node
    // under flag 2. The pair shows which fields come from the detail and which from the build
    // node.
    b.SetNode("k0-ah+t0", k_node_hmm, 1, b.list({b.at(0)}), 1, nullptr, b.at(0), 2, "ah");
    // The later node is named first among the predecessors. Arcs are made in the order of this
    // list, so 2 to 3 comes before 1 to 3 in the block.
    b.SetNode("sil", k_node_hmm, 2, b.list({b.at(1), b.at(0)}), 2, nullptr, nullptr, 0, "sil");
    b.at(2)->label_info->penalty = -3.7f;
    b.SetNode("null", k_node_null, 3, b.list({b.at(2)}), 1, nullptr, nullptr, 0, "null");
    b.detail(3, "null")->value = 42;
    b.at(3)->label_info = nullptr;  // no label record
    b.end({b.at(3)});
  };
  mngr_.set_builder(g);
  ASSERT_EQ(mngr_.BuildNetworkNode(), 0);
  EXPECT_EQ(mngr_.builder(), nullptr);  // released after a good build
  const net_head* h = mngr_.get_network();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->version, k_net_version);
  EXPECT_EQ(h->node_count, 6);
  EXPECT_EQ(h->inner_count, 4);
  // One arc per predecessor entry: one into each of the first two nodes, two into sil, one into
  // null and one into end.
  EXPECT_EQ(h->arc_count, 6);
  EXPECT_EQ(h->start, &h->nodes[0]);
  EXPECT_EQ(h->end, &h->nodes[5]);
  // The arcs follow the nodes directly in the same block of memory, so the block can be sized by
  // total_size and copied as one piece.
  EXPECT_EQ(reinterpret_cast<const char*>(h->arcs), reinterpret_cast<const char*>(h->nodes + 6));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h) % 16, 0u);
  EXPECT_GE(h->total_size, sizeof(net_head) + 6 * sizeof(net_node) + 6 * sizeof(net_arc));
  EXPECT_EQ(mngr_.end_index(), 5);
  EXPECT_EQ(node_labels(h), (std::vector<std::string>{"start", "k0-ah+t0", "k0-ah+t0", "sil", "null", "end"}));

  const net_node& with_detail = h->nodes[1];
  EXPECT_STREQ(with_detail.name, "k0-ah+t");  // the detail's label, one trailing "0" removed
  // The model is looked up by the three phones of the name without their digits, so k0-ah+t0 binds
  // to k-ah+t.
  EXPECT_EQ(with_detail.hmm, hmms_.GetHMMByPhoneIds(id("k"), id("ah"), id("t")));
  EXPECT_STREQ(with_detail.hmm->name, "k-ah+t");
  EXPECT_EQ(std::make_tuple(with_detail.left_phone, with_detail.centre_phone, with_detail.right_phone),
            std::make_tuple(id("k"), id("ah"), id("t")));
  EXPECT_EQ(std::make_tuple(with_detail.begin_frame, with_detail.end_frame, with_detail.expected, with_detail.value),
            std::make_tuple(10, 20, std::uint8_t{0}, 7));
  EXPECT_STREQ(with_detail.base_label, "ah");
  EXPECT_EQ(with_detail.index, 1);
  // The position is the inner index over the number of nodes, start and end included: 0/6 for this
  // node and 1/6 for the next one.
  EXPECT_FLOAT_EQ(with_detail.position, 0.0f / 6);
  ASSERT_NE(with_detail.label_info, nullptr);
  // Label records lie in an array indexed like the nodes, with a place for start as well, so node
  // 1 has record 1 and not record 0.
  EXPECT_EQ(with_detail.label_info, &mngr_.label_array()[1]);
  EXPECT_EQ(with_detail.label_info->num_states, static_cast<int>(with_detail.hmm->state_count));
  EXPECT_EQ(with_detail.search_node, nullptr);

  const net_node& bare = h->nodes[2];
  EXPECT_STREQ(bare.name, "k0-ah+t0");  // no detail: the build node's name
  EXPECT_EQ(std::make_tuple(bare.begin_frame, bare.end_frame, bare.expected, bare.value),
            std::make_tuple(-1, -1, std::uint8_t{1}, -1));
  EXPECT_FLOAT_EQ(bare.position, 1.0f / 6);
  EXPECT_EQ(bare.link, &h->nodes[1]);
  EXPECT_EQ(bare.link_flag, 2);

  const net_node& sil = h->nodes[3];
  EXPECT_EQ(sil.hmm, hmms_.GetHMMByName("sil"));
  EXPECT_EQ(sil.centre_phone, id("sil"));
  // A node whose name is a single phone has just the centre phone; the neighbour is marked as none
  // and not left at an id that could be a real phone.
  EXPECT_EQ(sil.left_phone, k_no_phone);

  const net_node& null = h->nodes[4];
  EXPECT_EQ(null.type, k_node_null);
  EXPECT_STREQ(null.name, "null");
  EXPECT_EQ(null.hmm, nullptr);
  EXPECT_EQ(null.value, 42);
  EXPECT_EQ(null.label_info, nullptr);
  EXPECT_STREQ(h->nodes[0].name, "start");
  EXPECT_STREQ(h->nodes[5].name, "end");
  EXPECT_EQ(h->nodes[5].index, 5);

  // Arcs in the order of the predecessor lists, at the tails of both lists.
  struct arc_row {
    int from, to;
    float score;
  };
  // The rows follow the nodes and, within a node, its predecessor list. The first carries the 0.5
  // given with inner node 0; a null score list means 0.
  const std::vector<arc_row> want = {{0, 1, 0.5f}, {1, 2, 0.0f}, {2, 3, 0.0f}, {1, 3, 0.0f}, {3, 4, 0.0f}, {4, 5, 0.0f}};
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(h->arcs[j].from->index, want[j].from) << j;
    EXPECT_EQ(h->arcs[j].to->index, want[j].to) << j;
    EXPECT_FLOAT_EQ(h->arcs[j].score, want[j].score) << j;
  }
  // Each arc sits in two chains, by its target and by its source. The chain into node 3 is arc 2
  // then arc 3; the chain out of node 1 is arc 1 then arc 3.
  EXPECT_EQ(h->nodes[3].first_in, &h->arcs[2]);
  EXPECT_EQ(h->arcs[2].next_in, &h->arcs[3]);
  EXPECT_EQ(h->arcs[3].next_in, nullptr);
  EXPECT_EQ(h->nodes[1].first_out, &h->arcs[1]);
  EXPECT_EQ(h->arcs[1].next_out, &h->arcs[3]);
}

TEST_F(ManagerTest, UnknownAndTwoPieceNamesAreMissingResources) {
  // Three ways to miss: a triphone with an unknown centre, an unknown single phone, and a name
  // with a right neighbour but no left one, although k and ah are both in the model.
  for (const char* name : {"k-zz+t", "zz", "k+ah"}) {
    SCOPED_TRACE(name);
    net_test::module_log log;
    auto* g = new hand_graph;
    g->inner = 1;
    g->fill = [name](hand_graph& b) {
      b.SetNode(name, k_node_hmm, 0, b.list({b.start_node()}), 1, nullptr, nullptr, 0, "x");
      b.end({b.at(0)});
    };
    mngr_.set_builder(g);
    EXPECT_EQ(mngr_.BuildNetworkNode(), k_res_missing);
    // Unlike after a good build, the manager still holds the builder, so the pointer remains
    // usable here and a later build could run it again.
    EXPECT_EQ(mngr_.builder(), g);  // held for another try
    const std::string text = log.text();
    EXPECT_NE(text.find(std::string("network_mngr::BuildNode ") + name + " is not a hmm name"), std::string::npos);
    EXPECT_NE(text.find("network_mngr::BuildNetworkNode Build Network failed."), std::string::npos);
  }
}

TEST_F(ManagerTest, AFillerUnderAnotherNameTakesTheFillerModel) {
  auto* g = new hand_graph;
  g->inner = 1;
  g->fill = [](hand_graph& b) {
    // "filler1" is no name in the model, yet the build does not fail as it does for other unknown
    // names. The node binds to the "fil" model and keeps its own name in the block.
    b.SetNode("filler1", k_node_hmm, 0, b.list({b.start_node()}), 1, nullptr, nullptr, 0, "fil");
    b.end({b.at(0)});
  };
  mngr_.set_builder(g);
  ASSERT_EQ(mngr_.BuildNetworkNode(), 0);
  EXPECT_EQ(mngr_.get_network()->nodes[1].hmm, hmms_.GetHMMByName("fil"));
  EXPECT_STREQ(mngr_.get_network()->nodes[1].name, "filler1");
}

TEST_F(ManagerTest, NoInnerNodesAndUnfilledReservedNodes) {
  auto* empty = new hand_graph;
  // With no inner nodes, end follows start directly. This is the smallest network: two nodes and
  // one arc.
  empty->fill = [](hand_graph& b) { b.end({b.start_node()}); };
  mngr_.set_builder(empty);
  ASSERT_EQ(mngr_.BuildNetworkNode(), 0);
  const net_head* h = mngr_.get_network();
  EXPECT_EQ(h->node_count, 2);
  EXPECT_EQ(h->arc_count, 1);
  EXPECT_EQ(h->arcs[0].from, h->start);
  EXPECT_EQ(h->arcs[0].to, h->end);

  // A reserved node no hook filled: an unreachable null node.
  auto* gap = new hand_graph;
  // Two places are reserved but only index 1 is filled. Index 0 still takes up node 1 of the
  // block, so the numbers of the other nodes do not shift.
  gap->inner = 2;
  gap->fill = [](hand_graph& b) {
    b.SetNode("sil", k_node_hmm, 1, b.list({b.start_node()}), 1, nullptr, nullptr, 0, "sil");
    b.end({b.at(1)});
  };
  mngr_.set_builder(gap);
  ASSERT_EQ(mngr_.BuildNetworkNode(), 0);
  h = mngr_.get_network();
  EXPECT_EQ(h->nodes[1].type, k_node_null);
  EXPECT_STREQ(h->nodes[1].name, "null");
  EXPECT_EQ(h->nodes[1].first_in, nullptr);
  EXPECT_EQ(h->nodes[1].first_out, nullptr);
  // The way through is start, sil, end, and the path check lets silence pass without a phone, so
  // the empty text is accepted.
  EXPECT_TRUE(net_test::accepts(h, ""));
}

TEST_F(ManagerTest, BuildNetworkByTypeCode) {
  paper p;
  p.text({{{"cat", {"k ae t"}}, {"sat", {"s ae t"}}}});
  CBuildLatticeNet::TLatticeParam params;
  // Codes without a builder and none held: FAIL, and the network stays.
  for (int type : {6, 2, 12, 0, -1}) EXPECT_EQ(mngr_.build_network(type, &p.tree, &params, nullptr), k_fail) << type;
  ASSERT_EQ(mngr_.build_network(8, &p.tree, &params, nullptr), 0);
  const net_head* built = mngr_.get_network();
  ASSERT_NE(built, nullptr);
  // The good build above released its builder, so code 6, which brings none of its own, again has
  // nothing to run and the network stays.
  EXPECT_EQ(mngr_.build_network(6, &p.tree, &params, nullptr), k_fail);
  EXPECT_EQ(mngr_.get_network(), built);

  // A build that fails keeps its builder; another code then runs it again with the new paper.
  paper unknown;
  unknown.text({{{"cat", {"k zz t"}}}});
  // zz is not in the model, so binding fails after the graph is built, and the test builder stays
  // in the manager.
  EXPECT_EQ(mngr_.build_network(8, &unknown.tree, &params, nullptr), k_res_missing);
  ASSERT_NE(dynamic_cast<CBuildTestNet*>(mngr_.builder()), nullptr);
  // Code 6 selects no builder and so drives the one still held, with the paper given now. Success
  // releases it, as after any good build.
  EXPECT_EQ(mngr_.build_network(6, &p.tree, &params, nullptr), 0);
  EXPECT_EQ(mngr_.builder(), nullptr);
  EXPECT_TRUE(net_test::accepts(mngr_.get_network(), "k ae t s ae t"));

  // Every word builder's network holds the plain text; the phone builders need phones.
  for (int type : {4, 7, 8, 9, 10}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(mngr_.build_network(type, &p.tree, nullptr, nullptr), 0);
    EXPECT_TRUE(net_test::accepts(mngr_.get_network(), "k ae t s ae t"));
    EXPECT_EQ(mngr_.builder(), nullptr);
  }
  // These codes want phones from the paper and this one holds words with readings, so they are
  // refused.
  for (int type : {3, 5, 11}) EXPECT_EQ(mngr_.build_network(type, &p.tree, nullptr, nullptr), k_fail) << type;
  // Parameters of a kind the builder does not take: the builder's refusal.
  CBuildNetNode::TNetNodeParam* wrong = new CBuildComplexNet::TComplexParam;
  EXPECT_EQ(mngr_.build_network(4, &p.tree, wrong, nullptr), k_fail);
  delete wrong;
}

TEST_F(ManagerTest, TestNetworkPaths) {
  paper p;
  p.text({{{"cat", {"k ae t"}}, {"sat", {"s ae t"}}, {"tea", {"t iy"}}}, {{"kid", {"k ih d"}}}});
  // The failed build leaves its builder in the manager. The next call with the same code still has
  // to give a network of the new paper alone.
  ASSERT_EQ(mngr_.build_network(8, &p.tree, nullptr, nullptr), k_res_missing);  // "ih" is not in the set
  paper q;
  q.text({{{"cat", {"k ae t"}}, {"sat", {"s ae t"}}, {"tea", {"t iy"}}}, {{"dad", {"d ae d"}}}});
  ASSERT_EQ(mngr_.build_network(8, &q.tree, nullptr, nullptr), 0);
  const net_head* h = mngr_.get_network();
  // The test network is strict: it takes the whole text in order. A missing sentence, a skipped
  // word, a late start, silence alone and one extra phone are each refused.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"k ae t s ae t t iy d ae d", true}, {"k ae t s ae t t iy", false}, {"k ae t t iy d ae d", false},
      {"s ae t t iy d ae d", false},       {"", false},                   {"k ae t s ae t t iy d ae d d", false},
  };
  for (const auto& [phones, ok] : cases) EXPECT_EQ(net_test::accepts(h, phones), ok) << phones;
  // Every HMM node is bound.
  for (int i = 0; i < h->node_count; ++i)
    if (h->nodes[i].type == k_node_hmm) {
      EXPECT_NE(h->nodes[i].hmm, nullptr) << h->nodes[i].label;
    }
}

TEST_F(ManagerTest, TestOutListsEachNodeWithItsNeighbours) {
  auto* g = new hand_graph;
  g->inner = 3;
  g->fill = [](hand_graph& b) {
    const float s[1] = {1.5f};
    b.SetNode("sil", k_node_hmm, 0, b.list({b.start_node()}), 1, s, nullptr, 0, "sil");
    // These two entries are what the node's label shows: sil_2_3_4 has the 2 of the sentence
    // entry, then the 3 and 4 of the word entry. A node without such entries, or without a label
    // record, shows zeros.
    add_level_entry(b.at(0)->label_info, "sentence", 2, 0, 0);
    add_level_entry(b.at(0)->label_info, "word", 3, 0, 4);
    // The node is its own predecessor, which makes a self-loop that must turn up among both its
    // successors and its predecessors.
    b.SetNode("ah", k_node_hmm, 1, b.list({b.at(0), b.at(1)}), 2, nullptr, nullptr, 0, "ah");
    b.at(1)->label_info = nullptr;
    b.SetNode("sil", k_node_hmm, 2, nullptr, 0, nullptr, nullptr, 0, "sil");  // isolated
    b.end({b.at(1)});
  };
  mngr_.set_builder(g);
  ASSERT_EQ(mngr_.BuildNetworkNode(), 0);
  testutil::ScratchDir dir("/tmp/vek-netmngr-XXXXXX");
  const std::string path = dir / "net.lat";
  // Each inner node gets a small lattice of its own: begin, end, the node, then its neighbours.
  // Each neighbour gives two arcs, one to or from the node and one to end or from begin. So sil
  // with one on each side has L=4, and ah, whose loop counts on both sides, has L=8. An isolated
  // node is tied straight to begin and end, L=2.
  mngr_.Test_Out(path.c_str(), 0);
  const std::string text = read_file(path);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // text begins with the version line.
  EXPECT_EQ(text.rfind("VERSION=1.0\n", 0), 0u);
  // Node 1 ("sil"): one successor, one predecessor.
  EXPECT_NE(text.find("N=5\tL=4\n"
                      "I=0\tW=begin_0_0_0\nI=1\tW=end_0_0_0\nI=2\tW=sil_2_3_4\nI=3\tW=ah_0_0_0\nI=4\tW=start_0_0_0\n"
                      "J=0\tS=2\tE=3\ta=0.000\tl=0.000000\n"
                      "J=1\tS=3\tE=1\ta=0.000\tl=0.000000\n"
                      "J=2\tS=4\tE=2\ta=0.000\tl=1.500000\n"
                      "J=3\tS=0\tE=4\ta=0.000\tl=0.000000\n\n"),
            std::string::npos)
      << text;
  // Node 2 ("ah"): its self-loop numbers no node of its own.
  EXPECT_NE(text.find("N=5\tL=8\nI=0\tW=begin_0_0_0\nI=1\tW=end_0_0_0\nI=2\tW=ah_0_0_0\nI=3\tW=end_0_0_0\n"
                      "I=4\tW=sil_2_3_4\n"
                      "J=0\tS=2\tE=2\ta=0.000\tl=0.000000\n"
                      "J=1\tS=2\tE=1\ta=0.000\tl=0.000000\n"
                      "J=2\tS=2\tE=3\ta=0.000\tl=0.000000\n"
                      "J=3\tS=3\tE=1\ta=0.000\tl=0.000000\n"
                      "J=4\tS=4\tE=2\ta=0.000\tl=0.000000\n"
                      "J=5\tS=0\tE=4\ta=0.000\tl=0.000000\n"
                      "J=6\tS=2\tE=2\ta=0.000\tl=0.000000\n"
                      "J=7\tS=0\tE=2\ta=0.000\tl=0.000000\n\n"),
            std::string::npos)
      << text;
  // Node 3: isolated.
  EXPECT_NE(text.find("N=3\tL=2\nI=0\tW=begin_0_0_0\nI=1\tW=end_0_0_0\nI=2\tW=sil_0_0_0\n"
                      "J=0\tS=2\tE=1\ta=0.000\tl=0.000000\n"
                      "J=1\tS=0\tE=2\ta=0.000\tl=0.000000\n\n"),
            std::string::npos)
      << text;
  // No path, or a folder that cannot be written: nothing happens.
  mngr_.Test_Out(nullptr, 0);
  mngr_.Test_Out((dir / "missing/x.lat").c_str(), 0);
}

TEST_F(ManagerTest, WriteGraphListsTheArcsOfTheBlock) {
  auto* g = new hand_graph;
  g->inner = 2;
  g->fill = [](hand_graph& b) {
    // 2.25 has an exact binary form and lies halfway between two decimals; printed with one digit
    // it becomes 2.2, not 2.3.
    const float s[1] = {2.25f};
    b.SetNode("sil", k_node_hmm, 0, b.list({b.start_node()}), 1, s, nullptr, 0, "sil");
    // A graph node is written as label, penalty and index. The penalty loses its fraction and a
    // minus sign becomes the letter m, so -3.7 gives sil_m3_1 and 12.9 gives ah_12_2.
    b.at(0)->label_info->penalty = -3.7f;
    // The same predecessor is named twice, and both entries become arcs of their own, ids 1 and 2,
    // with the same two ends.
    b.SetNode("k-ah+t", k_node_hmm, 1, b.list({b.at(0), b.at(0)}), 2, nullptr, nullptr, 0, "ah");
    b.at(1)->label_info->penalty = 12.9f;
    b.end({b.at(1), b.at(0)});
  };
  mngr_.set_builder(g);
  ASSERT_EQ(mngr_.BuildNetworkNode(), 0);
  testutil::ScratchDir dir("/tmp/vek-netmngr-XXXXXX");
  const std::string path = dir / "net.dot";
  mngr_.write_graph(path.c_str());
  const std::string text = read_file(path);
  EXPECT_EQ(text,
            "digraph G {\n"
            "start_0_0 -> sil_m3_1[label=\"id_0_pel_2.2\"];\n"
            "sil_m3_1 -> ah_12_2[label=\"id_1_pel_0.0\"];\n"
            "sil_m3_1 -> ah_12_2[label=\"id_2_pel_0.0\"];\n"
            "ah_12_2 -> end_0_3[label=\"id_3_pel_0.0\"];\n"
            "sil_m3_1 -> end_0_3[label=\"id_4_pel_0.0\"];\n"
            "}\n");
  // Read back: one line per arc of the block.
  const std::regex line("([a-z]+)_m?[0-9]+_([0-9]+) -> ([a-z]+)_m?[0-9]+_([0-9]+)\\[label=\"id_([0-9]+)_pel_");
  int count = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), line), e; it != e; ++it, ++count) {
    // The id in each line is the arc's place in the block, so it leads back to the arc, whose ends
    // must have the indexes at the end of the two node names.
    const net_arc& a = mngr_.get_network()->arcs[std::stoi((*it)[5])];
    EXPECT_EQ(a.from->index, std::stoi((*it)[2]));
    EXPECT_EQ(a.to->index, std::stoi((*it)[4]));
  }
  // A line that the pattern did not match would be skipped without a word; the equal count rules
  // that out.
  EXPECT_EQ(count, mngr_.get_network()->arc_count);
}

TEST_F(ManagerTest, FillerNetworkAndFree) {
  // This network needs no builder and no paper: start, the "fil" model and end in a row. Its calls
  // answer true for success, unlike the builds that return 0.
  EXPECT_TRUE(mngr_.build_filler_network(&hmms_));
  const net_head* h = mngr_.get_network();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->node_count, 3);
  EXPECT_EQ(h->arc_count, 2);
  EXPECT_STREQ(h->nodes[0].name, "start");
  EXPECT_EQ(h->nodes[0].type, k_node_start);
  EXPECT_EQ(h->nodes[0].begin_frame, -1);
  EXPECT_STREQ(h->nodes[1].name, "fil");
  EXPECT_EQ(h->nodes[1].hmm, hmms_.GetHMMByName("fil"));
  EXPECT_STREQ(h->nodes[2].name, "end");
  EXPECT_EQ(h->nodes[2].end_frame, -1);
  EXPECT_EQ(h->nodes[0].first_out->to, &h->nodes[1]);
  EXPECT_EQ(h->nodes[1].first_out->to, &h->nodes[2]);
  EXPECT_EQ(h->nodes[2].first_in->from, &h->nodes[1]);
  // Freeing drops the label records along with the block, so pointers to nodes or labels taken
  // earlier must not be used after it.
  EXPECT_TRUE(mngr_.free_network());
  EXPECT_EQ(mngr_.get_network(), nullptr);
  EXPECT_EQ(mngr_.label_array(), nullptr);
}

// The expected-text manager's builds are not the common manager's: each answers 3 and leaves the
// network it holds as it was.
TEST_F(ManagerTest, ExpectedTextBuildsAreNotSupported) {
  ASSERT_TRUE(mngr_.build_filler_network(&hmms_));
  const net_head* held = mngr_.get_network();
  // A plain int stands where the calls expect records of their own kinds, so they have to answer
  // without reading through the pointers.
  int dummy = 0;
  EXPECT_EQ(mngr_.BuildParalPhoneNetwork(&dummy, &dummy), 3);
  EXPECT_EQ(mngr_.build_phone_chain(), 3);
  EXPECT_EQ(mngr_.build_syllable_loop(), 3);
  EXPECT_EQ(mngr_.build_complex_phone_net(&dummy, &dummy, &dummy), 3);
  EXPECT_EQ(mngr_.penalise_edge_phones(&dummy, &dummy), 3);
  EXPECT_EQ(mngr_.penalise_inner_edge_phones(&dummy, &dummy), 3);
  EXPECT_EQ(mngr_.get_network(), held);
}

TEST_F(ManagerTest, ACopyOutlivesItsSource) {
  paper p;
  p.text({{{"cat", {"k ae t"}}, {"sat", {"s ae t", "s ah t"}}}});
  ASSERT_EQ(mngr_.build_network(8, &p.tree, nullptr, nullptr), 0);
  const net_head* source = mngr_.get_network();
  // The caller supplies the memory for the copy, total_size bytes at the 16-byte alignment that
  // the manager's own blocks have, and gives it back with free.
  auto* copy = static_cast<net_head*>(std::aligned_alloc(16, source->total_size));
  ASSERT_TRUE(network_mngr::copy_network(copy, source));
  // What is needed from the source is saved now, because the source is freed before the copy is
  // checked.
  const int nodes = source->node_count;
  const std::vector<std::string> labels = node_labels(source);
  mngr_.free_network();  // the copy must not lead back into freed memory
  EXPECT_EQ(node_labels(copy), labels);
  EXPECT_EQ(copy->nodes, reinterpret_cast<net_node*>(copy + 1));
  EXPECT_EQ(copy->start, &copy->nodes[0]);
  EXPECT_EQ(copy->end, &copy->nodes[nodes - 1]);
  EXPECT_TRUE(net_test::accepts(copy, "k ae t s ae t"));
  EXPECT_TRUE(net_test::accepts(copy, "k ae t s ah t"));
  for (int i = 0; i < nodes; ++i) {
    const net_node& n = copy->nodes[i];
    if (n.link) {
      // The index stored in the linked node gives the place it should have. A pointer left on the
      // old block would differ from that address in the copy.
      EXPECT_EQ(n.link, &copy->nodes[n.link->index]);
    }
    // Walking both chains proves that the arcs and their next pointers were moved to the copy as
    // well, since each arc met must name this very node as its end.
    for (const net_arc* a = n.first_out; a; a = a->next_out) EXPECT_EQ(a->from, &n);
    for (const net_arc* a = n.first_in; a; a = a->next_in) EXPECT_EQ(a->to, &n);
  }
  std::free(copy);
}

// ---- the keywords builder ---------------------------------------------------------------------------

TEST_F(ManagerTest, KeywordsPronunciationsAndMissingSymbols) {
  paper p;
  // The readings are written in two ways, with spaces and with hyphens, and both must be split
  // into the same kind of phone list.
  p.text({{{"cat", {"k ae t", "k-ah-t"}}}});
  CBuildKeywordsNet b;
  b.SetPaper(&p.tree);
  // The step is called on its own, without a manager: counting the nodes already reads the paper,
  // so the alternatives can be checked before any graph exists. After the word's own readings come
  // sil and fil as further ones.
  ASSERT_EQ(b.CalcNodeCnt(), 0);
  EXPECT_EQ(b.alternatives()[0][0].words[0].prons,
            (pron_list{{"k", "ae", "t"}, {"k", "ah", "t"}, {"sil"}, {"fil"}}));

  net_test::module_log log;
  paper none;
  none.text({{{"cat", {}, {"k ae t"}}}});  // a replacement reading alone is not a keyword reading
  CBuildKeywordsNet k;
  k.SetPaper(&none.tree);
  EXPECT_EQ(k.CalcNodeCnt(), k_paper_wrong);
  EXPECT_NE(log.text().find("CBuildNetNode::GetPhoneArrFromWord word \"cat\" has no symbol"), std::string::npos);
}

TEST_F(ManagerTest, KeywordsOneSentence) {
  paper p;
  p.text({{{"cat", {"k ae t"}}}});
  auto* b = new CBuildKeywordsNet;
  CBuildErrorListNet::TErrorParam params;
  params.insert_penalty = 4.0f;
  mngr_.set_builder(b);
  b->SetPaper(&p.tree);
  ASSERT_EQ(b->SetParam(&params), 0);
  // This static call makes only the builder's graph, so its nodes can be looked at before any
  // model is bound. The manager's own build further down runs the builder again and then releases
  // it, so b, n and end are not to be used after that.
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(b), 0);
  // Head pair 0-1, sentence pair 2-3, then the word.
  const build_node* n = b->nodes();
  EXPECT_EQ(net_test::name_of(&n[0]), "sil");
  EXPECT_EQ(net_test::name_of(&n[1]), "fil");
  EXPECT_FLOAT_EQ(n[1].label_info->penalty, 4.0f);
  // The silence can be entered from start and again from the filler beside it, so the pair before
  // the sentence can repeat.
  EXPECT_EQ(net_test::pred_names(&n[0]), (std::vector<std::string>{"start", "fil"}));
  EXPECT_EQ(net_test::name_of(&n[2]), "sil");
  EXPECT_EQ(n[2].label_info->kind, 1);
  EXPECT_FLOAT_EQ(n[3].label_info->penalty, 4.0f);
  const build_node* end = b->end_node();
  ASSERT_EQ(end->pred_count, 2);
  EXPECT_EQ(end->preds[0], &n[2]);  // the sentence's silence
  EXPECT_EQ(end->preds[1], &n[0]);  // the head silence
  net_test::expect_complete(*b);

  ASSERT_EQ(mngr_.BuildNetworkNode(), 0);
  const net_head* h = mngr_.get_network();
  // The text is optional as a whole but not in parts: silence alone passes, while a word broken
  // off after two phones or said twice does not.
  for (const auto& [phones, ok] : std::vector<std::pair<std::string, bool>>{
           {"k ae t", true}, {"", true}, {"k ae", false}, {"k ae t k ae t", false}})
    EXPECT_EQ(net_test::accepts(h, phones), ok) << phones;
}

TEST_F(ManagerTest, KeywordsSentencesAreAlternatives) {
  paper p;
  p.text({{{"cat", {"k ae t"}}, {"sat", {"s ae t"}}}, {{"tea", {"t iy"}}}, {{"dad", {"d ae d"}}}});
  // Code 7 runs the keyword builder. A path goes through one sentence at most, so the words of two
  // sentences cannot be joined, and half a word such as iy is no path.
  ASSERT_EQ(mngr_.build_network(7, &p.tree, nullptr, nullptr), 0);
  const net_head* h = mngr_.get_network();
  const std::vector<std::pair<std::string, bool>> cases = {
      {"k ae t s ae t", true}, {"t iy", true},   {"d ae d", true},      {"", true},
      {"k ae t", true},        {"s ae t", true},  // words may be read as silence or filler
      {"t iy d ae d", false},  {"k ae t t iy", false}, {"iy", false},
  };
  for (const auto& [phones, ok] : cases) EXPECT_EQ(net_test::accepts(h, phones), ok) << phones;
}

// A builder held after a failed build is driven again: every builder starts afresh.
TEST(Builders, DrivenTwiceBuildTheSameGraph) {
  paper words;
  // n is not in the model of the tests above, which does no harm here: only the graphs are built
  // and no name is looked up in a model set.
  words.text({{{"cat", {"k ae t"}}, {"sat", {"s ae t", "s ah t"}}}, {{"tan", {"t ae n"}}}});
  // No manager takes these builders over, so the test owns them and they are deleted with the
  // vector.
  std::vector<std::unique_ptr<CBuildNetNode>> builders;
  builders.emplace_back(new CBuildTestNet);
  builders.emplace_back(new CBuildKeywordsNet);
  builders.emplace_back(new CBuildLatticeNet);
  builders.emplace_back(new CBuildWordLoopNet);
  builders.emplace_back(new CBuildComplexNet);
  for (auto& b : builders) {
    b->SetPaper(&words.tree);
    ASSERT_EQ(CNetworkManager::BuildNetworkNode(b.get()), 0);
    net_test::expect_complete(*b);
    const int nodes = b->node_count(), arcs = b->arc_count();
    // The paper is not set again, so the second run starts from what the builder kept. Nodes or
    // arcs left over from the first run would raise the counts compared below.
    ASSERT_EQ(CNetworkManager::BuildNetworkNode(b.get()), 0);
    net_test::expect_complete(*b);
    EXPECT_EQ(b->node_count(), nodes);
    EXPECT_EQ(b->arc_count(), arcs);
  }
}

}  // namespace

// The complex network builder: contexts over the word list, stand-ins for later word ends and
// their resolution, skips within the jump window, and the paths of its bound networks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/decode/search/build_complex_net.h"
#include "engine/decode/search/network_mngr.h"
#include "tests/engine/decode/search/testutil/net_fixture.h"
#include "tests/engine/decode/search/testutil/net_walk.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"

namespace {

using net_test::paper;
using net_test::sentence_text;

const sentence_text k_text = {{"cat", {"k ae t"}}, {"sat", {"s ae t"}}, {"mad", {"m ae d"}}, {"nit", {"n iy t"}}};

struct built_complex {
  built_complex(const std::vector<sentence_text>& text, int window, float jump = 5.0f, float skip = 100.0f) {
    p.text(text);
    CBuildComplexNet::TComplexParam params;
    params.jump_window = window;
    params.jump_penalty = jump;
    params.skip_penalty = skip;
    b.SetPaper(&p.tree);
    EXPECT_EQ(b.SetParam(&params), 0);
    rc = CNetworkManager::BuildNetworkNode(&b);
  }
  // The arc scores of the graph (the start excluded).
  std::vector<float> scores() {
    std::vector<float> out;
    for (int i = 0; i < b.node_count(); ++i)
      for (int j = 0; j < b.nodes()[i].pred_count; ++j) out.push_back(b.nodes()[i].weights[j]);
    return out;
  }
  int count_score(float s) {
    int n = 0;
    for (float x : scores()) n += std::fabs(x - s) < 1e-3f;
    return n;
  }
  paper p;
  CBuildComplexNet b;
  int rc = -1;
};

TEST(ComplexNet, EveryStandInIsResolved) {
  for (int window : {-1, 0, 1, 2}) {
    SCOPED_TRACE(window);
    built_complex c({k_text, {{"tan", {"t ae n"}}}}, window);
    ASSERT_EQ(c.rc, 0);
    net_test::expect_complete(c.b);  // every predecessor is a node of the graph: no stand-in left
    EXPECT_EQ(c.b.word_list().size(), 5u);
    for (int i = 0; i < c.b.node_count(); ++i) EXPECT_NE(c.b.nodes()[i].type, 6);
  }
}

TEST(ComplexNet, ContextsReachOverTheWindow) {
  built_complex c({k_text}, 1);
  ASSERT_EQ(c.rc, 0);
  string_set left, right;
  TWordEntry& mad = *c.b.word_list()[2];
  c.b.GetWordContexts(mad, &left, &right);
  EXPECT_EQ(left, (string_set{"d", "sil", "t"}));             // words 0..3: t t d t
  EXPECT_EQ(right, (string_set{"m", "n", "s", "sil"}));       // words 1..3
  for (const TWordEntry* w : c.b.word_list()) {
    EXPECT_TRUE(w->first_phones.count("sil"));
    EXPECT_TRUE(w->last_phones.count("sil"));
  }
}

TEST(ComplexNet, TheWindowLimitsSkips) {
  // Skip arcs carry the skip penalty once per word passed.
  built_complex none({k_text}, 0);
  built_complex one({k_text}, 1);
  built_complex all({k_text}, -1);
  ASSERT_EQ(none.rc, 0);
  ASSERT_EQ(one.rc, 0);
  ASSERT_EQ(all.rc, 0);
  EXPECT_EQ(none.count_score(100.0f), 0);
  EXPECT_GT(one.count_score(100.0f), 0);
  EXPECT_EQ(one.count_score(200.0f), 0);
  EXPECT_GT(all.count_score(200.0f), 0);
  EXPECT_GT(all.count_score(300.0f), 0);
  // Jumps back into a word's end carry the jump penalty.
  EXPECT_GT(none.count_score(5.0f), 0);
}

TEST(ComplexNet, HeadAndFinalSilence) {
  built_complex c({{{"cat", {"k ae t"}}}}, -1);
  ASSERT_EQ(c.rc, 0);
  const build_node* n = c.b.nodes();
  EXPECT_EQ(net_test::pred_names(&n[0]), (std::vector<std::string>{"start"}));
  EXPECT_STREQ(n[3].name, "filler2");
  EXPECT_STREQ(n[3].label, "fil");
  EXPECT_EQ(net_test::pred_names(c.b.end_node()), (std::vector<std::string>{"sil"}));
  EXPECT_EQ(c.b.end_node()->preds[0], &n[1]);  // the final silence
  EXPECT_GT(n[1].pred_count, 0);
  EXPECT_FALSE(net_test::named(c.b, "filler1").empty());
}

std::string model_desc() {
  const std::vector<std::string> phones = {"ae", "d", "fil", "iy", "k", "m", "n", "s", "sil", "sp", "t"};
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

TEST(ComplexNet, Paths) {
  sres::hmm_res hmms;
  ASSERT_EQ(acoustic_test::load_image(hmms, acoustic_test::form3_file(model_desc())), 0);
  network_mngr mngr;
  mngr.set_resources(&hmms, nullptr);
  for (int window : {-1, 0, 1}) {
    SCOPED_TRACE(window);
    paper p;
    p.text({k_text});
    CBuildComplexNet::TComplexParam params;
    params.jump_window = window;
    ASSERT_EQ(mngr.build_network(10, &p.tree, &params, nullptr), 0);
    const net_head* h = mngr.get_network();
    const std::vector<std::pair<std::string, bool>> cases = {
        {"k ae t s ae t m ae d n iy t", true},
        {"k ae t k ae t s ae t m ae d n iy t", true},          // the word again
        {"k ae t s ae t k ae t s ae t m ae d n iy t", true},   // back from the next word
        // Further back through words said as silence: "sat" after "mad", then "cat" after "sat".
        {"k ae t s ae t m ae d k ae t s ae t m ae d n iy t", true},
        {"k ae t m ae d n iy t", true},                        // a word as silence or skipped
        {"", true},
        {"k ae t s ae t m ae d n iy", false},
        {"s ae t k ae t", true},                               // "cat" after the next word
        {"ae t s ae t", false},                                // part of a word
        {"k ae t s ae t n iy", false},
    };
    for (const auto& [phones, ok] : cases) EXPECT_EQ(net_test::accepts(h, phones), ok) << phones;
  }
}

TEST(ComplexNet, OneWordWithAnUnlimitedWindow) {
  sres::hmm_res hmms;
  ASSERT_EQ(acoustic_test::load_image(hmms, acoustic_test::form3_file(model_desc())), 0);
  network_mngr mngr;
  mngr.set_resources(&hmms, nullptr);
  paper p;
  p.text({{{"cat", {"k ae t"}}}});
  CBuildComplexNet::TComplexParam params;
  params.jump_window = -1;
  params.jump_penalty = 5.0f;
  params.skip_penalty = 100.0f;
  ASSERT_EQ(mngr.build_network(10, &p.tree, &params, nullptr), 0);
  const net_head* h = mngr.get_network();
  for (const auto& [phones, ok] : std::vector<std::pair<std::string, bool>>{
           {"k ae t", true}, {"k ae t k ae t k ae t", true}, {"", true}, {"k ae", false}, {"ae t", false}})
    EXPECT_EQ(net_test::accepts(h, phones), ok) << phones;
  // The repeat: the word's end leads back to its first phone with the jump penalty.
  bool repeat = false, skip = false;
  for (int i = 0; i < h->arc_count; ++i) {
    const net_arc& a = h->arcs[i];
    repeat |= std::string(a.from->label).rfind("ae-t+", 0) == 0 && std::string(a.to->label).find("-k+ae") != std::string::npos &&
              a.score == 5.0f;
    skip |= a.score == 100.0f;
  }
  EXPECT_TRUE(repeat);
  EXPECT_TRUE(skip);  // the final silence follows the head loop past the word
}

}  // namespace

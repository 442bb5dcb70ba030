// The error-list family: phone spans read from the paper, listed substitutions and deletions,
// skippable silences and insertion loops, and the paths their bound networks accept.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/network_mngr.h"
#include "tests/engine/decode/search/testutil/net_fixture.h"
#include "tests/engine/decode/search/testutil/net_walk.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/res_cfg.h"

namespace {

constexpr int k_fail = static_cast<int>(0x80000000u);
constexpr int k_data_conflict = 1290;

struct phone_text {
  std::string content;
  int begin, end;
};

// A paper whose one word holds the phones with their frames.
struct phone_paper {
  explicit phone_paper(const std::vector<phone_text>& phones) {
    DOMElement* part = p.part(p.node());
    DOMElement* s = p.tree.create_child(part, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    DOMElement* w = p.tree.create_child(s, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
    put_private_attr_text(&p.heap, w, "content", "word");
    for (const phone_text& ph : phones) {
      DOMElement* e = p.tree.create_child(w, -1, "phone", paper_info_mgr_i::kind_paper, 1, 1);
      put_private_attr_text(&p.heap, e, "content", ph.content.c_str());
      put_private_value(&p.heap, e, "beg_pos", std::int32_t{ph.begin}, 1);
      put_private_value(&p.heap, e, "end_pos", std::int32_t{ph.end}, 1);
    }
  }
  net_test::paper p;
};

// An error list written as text and loaded.
struct error_list {
  explicit error_list(const std::string& lines) : dir("/tmp/vek-errlist-XXXXXX") {
    const std::string path = dir / "errors.txt";
    testutil::WriteText(path, "[head]\nname = err\n[data]\n" + lines);
    sres::sr_res_cfg cfg;
    cfg.set_file(path.c_str());
    cfg.set_mode(sres::res_mode_text);
    rc = res.load(&cfg);
  }
  testutil::ScratchDir dir;
  sres::err_list_res res;
  int rc = -1;
};

template <class B, class P>
int build(B& b, phone_paper& paper, const P& params) {
  b.SetPaper(&paper.p.tree);
  if (int rc = b.SetParam(&params)) return rc;
  return CNetworkManager::BuildNetworkNode(&b);
}

TEST(ErrorListNet, SpansAreWidenedWithinTheRange) {
  phone_paper paper({{"sil", 0, 0}, {"k", 10, 10}, {"ae", 11, 40}, {"t", 100, 100}});
  CBuildErrorListNet b;
  ASSERT_EQ(build(b, paper, CBuildErrorListNet::TErrorParam{}), 0);
  const std::vector<phone_span>& s = b.spans();
  ASSERT_EQ(s.size(), 4u);
  const std::vector<std::pair<int, int>> want = {{0, 3}, {8, 12}, {11, 40}, {97, 100}};
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(std::make_pair(s[i].begin, s[i].end), want[i]) << i;
    EXPECT_EQ(s[i].kind, 1);
  }
  EXPECT_STREQ(s[1].name, "k");
  net_test::expect_complete(b);
  // One node per phone, named by the phones around it; prev_name and next_name at the edges.
  std::vector<std::string> names;
  for (int i = 0; i < b.node_count(); ++i) names.push_back(b.nodes()[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"sil", "sil-k+ae", "k-ae+t", "ae-t+sil"}));
  const node_detail* d = b.nodes()[1].detail;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::make_tuple(std::string(d->left), std::string(d->label), std::string(d->right), d->begin_frame,
                            d->end_frame, d->value, d->expected),
            std::make_tuple(std::string("sil"), std::string("k"), std::string("ae"), 8, 12, 1, std::uint8_t{1}));
  // The detail after the last node carries the phone count to the end node.
  ASSERT_NE(b.end_node()->detail, nullptr);
  EXPECT_EQ(b.end_node()->detail->value, 4);
}

TEST(ErrorListNet, NoPhoneInTheRangeFails) {
  net_test::paper p;
  p.text({{{"cat", {"k ae t"}}}});
  CBuildErrorListNet b;
  b.SetPaper(&p.tree);
  EXPECT_EQ(CNetworkManager::BuildNetworkNode(&b), k_fail);
}

TEST(ErrorListNet, SubstitutionsAndDeletions) {
  error_list errors("ae|ae|eh|null\naa|aacn|aa\n");
  ASSERT_EQ(errors.rc, 0);
  CBuildErrorListNet::TErrorParam params;
  params.err_list = &errors.res;
  params.error_penalty = 5.0f;
  params.miss_penalty = 7.0f;
  phone_paper paper({{"sil", 0, 5}, {"k", 6, 9}, {"ae", 10, 20}, {"t", 21, 30}});
  CBuildErrorListNet b;
  ASSERT_EQ(build(b, paper, params), 0);
  net_test::expect_complete(b);
  ASSERT_EQ(b.node_count(), 6);  // ae has three variants: itself, eh and a deletion
  const build_node* n = b.nodes();
  std::vector<std::string> names;
  for (int i = 0; i < b.node_count(); ++i) names.push_back(n[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"sil", "sil-k+ae", "k-ae+t", "k-eh+t", "null", "ae-t+sil"}));
  EXPECT_EQ(n[3].label_info->kind, 3);
  EXPECT_STREQ(n[3].label_info->name, "ae");
  EXPECT_EQ(n[3].detail->expected, 0);
  EXPECT_STREQ(n[3].detail->label, "eh");
  EXPECT_EQ(n[3].detail->value, 2);
  EXPECT_EQ(net_test::pred_names(&n[3]), (std::vector<std::string>{"sil-k+ae"}));
  EXPECT_FLOAT_EQ(n[3].weights[0], 5.0f);
  EXPECT_EQ(n[4].type, k_node_null);
  EXPECT_EQ(n[4].label_info->kind, 4);
  EXPECT_FLOAT_EQ(n[4].weights[0], 7.0f);
  EXPECT_FLOAT_EQ(n[2].weights[0], 0.0f);
  EXPECT_EQ(net_test::pred_names(&n[5]), (std::vector<std::string>{"k-ae+t", "k-eh+t", "null"}));

  // A tagged alternative takes its language on the phone context, not on "sil".
  phone_paper tagged({{"k", 0, 5}, {"aa", 6, 9}});
  CBuildErrorListNet t;
  ASSERT_EQ(build(t, tagged, params), 0);
  ASSERT_EQ(t.node_count(), 3);  // aa lists itself: two variants
  EXPECT_STREQ(t.nodes()[2].name, "kcn-aacn+sil");
  EXPECT_STREQ(t.nodes()[2].detail->left, "kcn");
  EXPECT_STREQ(t.nodes()[2].detail->right, "sil");
  EXPECT_STREQ(t.nodes()[1].name, "k-aa+sil");
}

TEST(ErrorListNet, FillersAndPausesWithoutEntries) {
  // Without an error list a silence is passed, never skipped; a word filler reads "sil".
  phone_paper paper({{"k", 0, 5}, {"sp", 6, 7}, {"word_filler", 8, 9}, {"t", 10, 12}});
  CBuildErrorListNet b;
  ASSERT_EQ(build(b, paper, CBuildErrorListNet::TErrorParam{}), 0);
  std::vector<std::string> names;
  for (int i = 0; i < b.node_count(); ++i) names.push_back(b.nodes()[i].name);
  // Contexts skip "sp"; a word filler context reads "sil".
  EXPECT_EQ(names, (std::vector<std::string>{"sil-k+sil", "sp", "sil", "sil-t+sil"}));
  EXPECT_STREQ(b.nodes()[2].label, "sil");
  EXPECT_EQ(net_test::pred_names(&b.nodes()[3]), (std::vector<std::string>{"sil"}));
}

TEST(PhoneLoopNet, SkippableSilenceAndInsertionLoop) {
  error_list errors("null|ah|sil\n");
  ASSERT_EQ(errors.rc, 0);
  CBuildPhoneLoopNet::TPhoneLoopParam params;
  params.err_list = &errors.res;
  params.miss_penalty = 7.0f;
  params.insert_penalty = 3.0f;
  phone_paper paper({{"k", 0, 5}, {"sil", 6, 9}, {"word_filler", 10, 12}, {"t", 13, 20}});
  CBuildPhoneLoopNet b;
  ASSERT_EQ(build(b, paper, params), 0);
  net_test::expect_complete(b);
  const build_node* n = b.nodes();
  // Head: "sil" and a skip; then k, sil with its skip, the word filler with its skip and the loop.
  std::vector<std::string> names;
  for (int i = 0; i < b.node_count(); ++i) names.push_back(n[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"sil", "null", "sil-k+sil", "sil", "null", "sil", "null", "null",
                                             "sil-ah+t", "sil", "sil-t+sil"}));
  EXPECT_EQ(n[1].label_info->kind, 4);
  EXPECT_EQ(net_test::pred_names(&n[4]), (std::vector<std::string>{"sil-k+sil"}));  // skips the silence
  EXPECT_FLOAT_EQ(n[4].label_info->penalty, 7.0f);
  EXPECT_FLOAT_EQ(n[6].label_info->penalty, 0.0f);  // a word filler's skip is free
  EXPECT_EQ(net_test::pred_names(&n[7]), (std::vector<std::string>{"sil", "null", "sil-ah+t", "sil"}));
  EXPECT_EQ(n[8].label_info->kind, 2);
  EXPECT_STREQ(n[8].label_info->name, "sil");
  EXPECT_EQ(net_test::pred_names(&n[8]), (std::vector<std::string>{"null"}));
  EXPECT_FLOAT_EQ(n[8].weights[0], 3.0f);
  EXPECT_EQ(net_test::pred_names(&n[10]), (std::vector<std::string>{"null"}));

  // A mandatory leading silence: one head node.
  params.mandatory_sil = 1;
  CBuildPhoneLoopNet m;
  ASSERT_EQ(build(m, paper, params), 0);
  EXPECT_EQ(m.node_count(), b.node_count() - 1);
  EXPECT_EQ(net_test::pred_names(&m.nodes()[1]), (std::vector<std::string>{"sil"}));
}

TEST(PhoneLoopNet, AWordFillerNeedsTheNullEntry) {
  error_list errors("ae|eh\n");
  ASSERT_EQ(errors.rc, 0);
  net_test::module_log log;
  CBuildPhoneLoopNet::TPhoneLoopParam params;
  params.err_list = &errors.res;
  phone_paper paper({{"k", 0, 5}, {"word_filler", 6, 9}});
  CBuildPhoneLoopNet b;
  EXPECT_EQ(build(b, paper, params), k_data_conflict);
  EXPECT_NE(log.text().find("CBuildErrorListNet::CalcExtendCnt null node has no error list"), std::string::npos);
  // Without an error list at all the word filler is only skippable.
  CBuildPhoneLoopNet bare;
  ASSERT_EQ(build(bare, paper, CBuildPhoneLoopNet::TPhoneLoopParam{}), 0);
  net_test::expect_complete(bare);
}

TEST(ComplexPhoneNet, OneAlternativePerDeletableConsonant) {
  error_list errors("null|ah|sil\n");
  ASSERT_EQ(errors.rc, 0);
  CBuildComplexPhoneNet::TCplxPhoneParam params;
  params.err_list = &errors.res;
  params.consonant_delete_penalty = 6.0f;
  phone_paper paper({{"s", 0, 9}, {"iy", 10, 19}, {"t", 20, 29}});
  CBuildComplexPhoneNet b;
  ASSERT_EQ(build(b, paper, params), 0);
  net_test::expect_complete(b);
  EXPECT_EQ(b.phone_count(), 3);
  ASSERT_EQ(b.alternatives().size(), 1u);
  std::vector<pron> seqs;
  for (const TSentenceEntry& s : b.alternatives()[0]) seqs.push_back(s.words[0].prons[0]);
  EXPECT_EQ(seqs, (std::vector<pron>{{"s", "iy", "t"}, {"iy", "t"}, {"s", "iy"}}));
  // Frames follow the phones kept: "t" of "iy t" is still frames 20-29 (widened: 20-29).
  for (const build_node* n : net_test::named(b, "iy-t+sil")) EXPECT_EQ(n->detail->begin_frame, 20);
  // The end follows the three alternatives; the deletion variants cost the deletion penalty.
  const build_node* end = b.end_node();
  ASSERT_EQ(end->pred_count, 3);
  EXPECT_FLOAT_EQ(end->weights[0], 0.0f);
  EXPECT_FLOAT_EQ(end->weights[1], 6.0f);
  EXPECT_FLOAT_EQ(end->weights[2], 6.0f);

  // Without a "null" entry every loop is a lone null node; the build goes on.
  net_test::module_log log;
  error_list none("ae|eh\n");
  params.err_list = &none.res;
  CBuildComplexPhoneNet bare;
  ASSERT_EQ(build(bare, paper, params), 0);
  net_test::expect_complete(bare);
  EXPECT_NE(log.text().find("CBuildErrorListNet::CalcExtendCnt null node has no error list"), std::string::npos);

  // One phone: no variants.
  phone_paper one({{"s", 0, 9}});
  CBuildComplexPhoneNet single;
  ASSERT_EQ(build(single, one, params), 0);
  EXPECT_EQ(single.alternatives()[0].size(), 1u);
  net_test::expect_complete(single);
}

TEST(ComplexPhoneNet, InsertPenalties) {
  CBuildComplexPhoneNet b;
  CBuildComplexPhoneNet::TCplxPhoneParam params;
  params.vowel_insert_penalty = 1.0f;
  params.insert_penalty = 2.0f;
  params.boundary_insert_penalty = 3.0f;
  params.consonant_insert_penalty = 4.0f;
  ASSERT_EQ(b.SetParam(&params), 0);
  const std::vector<std::pair<std::string, float>> cases = {
      {"ah", 1.0f}, {"iy", 1.0f}, {"sil", 2.0f}, {"silv", 2.0f}, {"sp", 2.0f}, {"null", 2.0f},
      {"word_filler", 2.0f}, {"k", 4.0f}, {"b", 4.0f},  // not at a boundary
  };
  for (const auto& [x, want] : cases) EXPECT_FLOAT_EQ(b.GetInsertPenalty(x), want) << x;
  // A boundary consonant costs its own penalty at the head and after an alternative only.
  error_list errors("null|b\n");
  ASSERT_EQ(errors.rc, 0);
  params.err_list = &errors.res;
  phone_paper paper({{"s", 0, 9}, {"iy", 10, 19}});
  ASSERT_EQ(build(b, paper, params), 0);
  auto weights = [&](const char* name) {
    std::vector<float> out;
    for (const build_node* n : net_test::named(b, name)) out.push_back(n->weights[0]);
    return out;
  };
  EXPECT_EQ(weights("sil-b+s"), (std::vector<float>{3.0f}));         // the head
  EXPECT_EQ(weights("s-b+iy"), (std::vector<float>{4.0f}));          // between two phones
  EXPECT_EQ(weights("iy-b+sil"), (std::vector<float>{3.0f, 3.0f}));  // after each alternative
  EXPECT_EQ(weights("sil-b+iy"), (std::vector<float>{3.0f}));        // before the variant "iy"
  CBuildPhoneLoopNet loop;
  CBuildPhoneLoopNet::TPhoneLoopParam lp;
  lp.insert_penalty = 2.5f;
  ASSERT_EQ(loop.SetParam(&lp), 0);
  EXPECT_FLOAT_EQ(loop.GetInsertPenalty("ah"), 2.5f);
}

// ---- paths of bound networks ----------------------------------------------------------------------

std::string model_desc() {
  const std::vector<std::string> phones = {"ae", "ah", "eh", "fil", "iy", "k", "s", "sil", "sp", "t"};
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

class PhonePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acoustic_test::load_image(hmms_, acoustic_test::form3_file(model_desc())), 0);
    mngr_.set_resources(&hmms_, nullptr);
  }
  void expect_paths(const std::vector<std::pair<std::string, bool>>& cases) {
    const net_head* h = mngr_.get_network();
    ASSERT_NE(h, nullptr);
    for (const auto& [phones, ok] : cases) EXPECT_EQ(net_test::accepts(h, phones), ok) << phones;
    for (int i = 0; i < h->node_count; ++i)
      if (h->nodes[i].type == k_node_hmm) {
        EXPECT_NE(h->nodes[i].hmm, nullptr) << h->nodes[i].label;
      }
  }
  sres::hmm_res hmms_;
  network_mngr mngr_;
};

TEST_F(PhonePaths, ErrorListAndPhoneLoop) {
  error_list errors("ae|eh|null\nnull|ah|s\n");
  ASSERT_EQ(errors.rc, 0);
  phone_paper paper({{"k", 0, 5}, {"ae", 6, 9}, {"word_filler", 10, 12}, {"t", 13, 20}});
  CBuildPhoneLoopNet::TPhoneLoopParam params;
  params.err_list = &errors.res;
  ASSERT_EQ(mngr_.build_network(3, &paper.p.tree, &params, nullptr), 0);
  expect_paths({
      {"k ae t", true},
      {"k eh t", true},   // listed substitution
      {"k t", true},      // listed deletion
      {"k ah t", false},  // unlisted phone
      {"k ae ah t", false},
      {"ae t", false},
  });
  ASSERT_EQ(mngr_.build_network(5, &paper.p.tree, &params, nullptr), 0);
  expect_paths({
      {"k ae t", true},
      {"k eh t", true},
      {"k t", true},
      {"k ae ah t", true},      // inserted after the word filler
      {"k ae ah s ah t", true}, // any number of them
      {"k ae eh t", false},     // not in the "null" entry
      {"ah k ae t", false},     // only after the word filler
  });
  const net_head* h = mngr_.get_network();
  EXPECT_EQ(h->end->value, 4);  // the phone count
}

TEST_F(PhonePaths, ComplexPhone) {
  error_list errors("null|ah|k\niy|eh\n");
  ASSERT_EQ(errors.rc, 0);
  phone_paper paper({{"s", 0, 9}, {"iy", 10, 19}, {"t", 20, 29}});
  CBuildComplexPhoneNet::TCplxPhoneParam params;
  params.err_list = &errors.res;
  ASSERT_EQ(mngr_.build_network(11, &paper.p.tree, &params, nullptr), 0);
  expect_paths({
      {"s iy t", true},
      {"iy t", true},          // "s" deleted
      {"s iy", true},          // "t" deleted
      {"s eh t", true},        // listed substitution
      {"ah s iy k t ah", true},  // insertions before, between and after
      {"s t", false},          // a vowel is not deletable
      {"t", false},            // one deletion at a time
      {"s iy t eh", false},
  });
}

}  // namespace

/*
 * Builds pronunciation trees over small dictionaries and checks their nodes, look-ahead nodes,
 * silence networks, blobs and error codes. The fixture writes a text to disk, loads it into an
 * LmDict and builds a LexNet from it and an acoustic model. Tree and dictionary then refer to each
 * other: a leaf holds its pronunciation's index, and the pronunciation holds its leaf and
 * look-ahead node. The first five pronunciations are built in, so a text's first word is number 5.
 * The append and damage tests compare whole saved blobs, which makes any changed field count.
 */
#include "engine/trellis/lex_net.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/trellis/lm_dict.h"
#include "tests/engine/trellis/testutil/cmu_model_test.h"

namespace trellisres {
namespace {

using trellis_fixture::AcFixture;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Costs of the fixture's models: state j has self-loop probability 0.5 + 0.1 j.
int16_t self_cost(int j) { return static_cast<int16_t>(std::lround(-256 * std::log(0.5 + 0.1 * j))); }
// Leaving a state has the rest of the probability, 1 - (0.5 + 0.1 j). Costs are -256 times the
// natural logarithm, rounded: state 0 gives 177 for both, state 2 gives 91 for staying and 308 for
// leaving.
int16_t exit_cost(int j) { return static_cast<int16_t>(std::lround(-256 * std::log(0.5 - 0.1 * j))); }

class LexNetTest : public trellis_fixture::CmuModelTest {
 protected:
  // A dictionary read from `text` and a tree built over it.
  int32_t build(const std::string& text, LmDict& d, LexNet& t, const AcFixture* m = nullptr) {
    // Without a model of its own a test uses the fixture's shared one. The caller owns d and t,
    // and d has to outlive any appending to t, which adds to that same dictionary.
    if (!m) m = model_;
    testutil::WriteText(dir_ / "d.txt", text);
    EXPECT_EQ(d.LoadFromTextFile((dir_ / "d.txt").c_str()), 0);
    // Capturing starts after the dictionary is loaded, so printed_ holds the output of Build
    // alone.
    CaptureStdout();
    const int32_t rc = t.Build(&m->ac, &m->phones, &d);
    printed_ = GetCapturedStdout();
    return rc;
  }
  // Asks for the size first and then saves into a buffer of exactly that size; saving takes the
  // size by pointer.
  static std::vector<uint8_t> tree_blob(const LexNet& t) {
    int32_t size = 0;
    EXPECT_EQ(t.GetMemorySize(&size), 0);
    std::vector<uint8_t> b(size);
    EXPECT_EQ(t.SaveToMemory(b.data(), &size), 0);
    return b;
  }
  static std::vector<uint8_t> dict_blob(const LmDict& d) {
    int32_t size = 0;
    EXPECT_EQ(d.GetMemorySize(0, &size), 0);
    std::vector<uint8_t> b(size);
    // Saving a dictionary is not a const method, hence the cast; the tests use the result to
    // compare dictionaries.
    EXPECT_EQ(const_cast<LmDict&>(d).SaveToMemory(b.data(), size, 0), 0);
    return b;
  }
  std::string printed_;
};

TEST_F(LexNetTest, OnePhoneWordTakesTheSilContextModel) {
  LmDict d(&model_->phones);
  LexNet t;
  ASSERT_EQ(build("a AH\n", d, t), 0);
  const auto& n = t.nodes();
  // The root and the three states of AH. With one successor at each step, the nodes form the chain
  // 0, 1, 2, 3.
  ASSERT_EQ(n.size(), 4u);
  EXPECT_EQ(n[0].index, 0);
  EXPECT_EQ(n[0].state, -1);
  EXPECT_EQ(n[0].parent, -1);
  EXPECT_EQ(n[0].succ_count, 1);
  EXPECT_EQ(n[0].first_succ, 1);
  EXPECT_EQ(n[0].look_ahead, 0);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(n[k].type, trvd::LEX_SINGLE);
    // In a one-phone word both state fields hold the position 0, 1 or 2. An inner phone differs:
    // its state holds model state ids and its state2 is -1, as the next test shows.
    EXPECT_EQ(n[k].state, k - 1);
    EXPECT_EQ(n[k].state2, k - 1);
    EXPECT_EQ(n[k].centre, ph("AH"));
    EXPECT_EQ(n[k].context, 0);
    EXPECT_EQ(n[k].self_cost, self_cost(k - 1));
    EXPECT_EQ(n[k].exit_cost, exit_cost(k - 1));
    EXPECT_EQ(n[k].parent, k - 1);
    EXPECT_EQ(n[k].look_ahead, -1);  // below a single successor
  }
  // With no successors, first_succ is free to carry the pronunciation index, so succ_count must be
  // checked before first_succ is followed.
  EXPECT_EQ(n[3].succ_count, 0);
  EXPECT_EQ(n[3].first_succ, 5);  // the leaf names its pronunciation
  EXPECT_EQ(d.prn(5)->leaf, 3);
  // Nothing branches in this tree, so the pronunciation falls back to the root's look-ahead node,
  // the only one there is.
  EXPECT_EQ(d.prn(5)->look_ahead, 0);
  ASSERT_EQ(t.la_nodes().size(), 1u);
  EXPECT_EQ(t.la_nodes()[0].score, trvd::NO_SCORE);
  EXPECT_EQ(t.la_nodes()[0].parent, -1);
}

TEST_F(LexNetTest, SamePhonesShareAllButTheWordEnd) {
  LmDict d(&model_->phones);
  LexNet t;
  ASSERT_EQ(build("x K AE T\ny K AE T\n", d, t), 0);
  const auto& n = t.nodes();
  ASSERT_EQ(n.size(), 11u);  // root, 3 phones of 3 states, one extra leaf
  // The first phone has no left context, the inner one takes its state ids, the last phone
  // has no right context.
  EXPECT_EQ(n[1].type, trvd::LEX_FIRST);
  EXPECT_EQ(n[1].context, ph("AE"));
  EXPECT_EQ(n[4].type, trvd::LEX_INNER);
  EXPECT_EQ(n[4].state, 3 * ph("AE"));  // the context-independent states of AE
  EXPECT_EQ(n[4].state2, -1);
  EXPECT_EQ(n[4].context, ph("T"));
  EXPECT_EQ(n[7].type, trvd::LEX_LAST);
  EXPECT_EQ(n[7].context, ph("AE"));
  // Nodes 1 to 3 are K, 4 to 6 AE, and 7 and 8 the first two states of T. The words part at 8,
  // each with its own copy of T's last state: 9 for x and 10 for y.
  EXPECT_EQ(n[8].succ_count, 2);
  EXPECT_EQ(n[9].first_succ, 5);
  EXPECT_EQ(n[10].first_succ, 6);
  EXPECT_EQ(n[9].parent, 8);
  EXPECT_EQ(n[10].parent, 8);
  // The two leaves are successors of a branching node, so each owns a look-ahead node, numbered
  // after the root's 0.
  EXPECT_EQ(n[9].look_ahead, 1);
  EXPECT_EQ(n[10].look_ahead, 2);
  EXPECT_EQ(d.prn(5)->look_ahead, 1);
  EXPECT_EQ(d.prn(6)->look_ahead, 2);
}

TEST_F(LexNetTest, DifferentSecondPhonesShareNoFirstPhoneState) {
  LmDict d(&model_->phones);
  LexNet t;
  ASSERT_EQ(build("x K AE T\ny K IH T\nz D AO G\n", d, t), 0);
  const auto& n = t.nodes();
  // The K of x and the K of y stay apart because a first phone's nodes depend on the phone that
  // follows, here AE or IH.
  ASSERT_EQ(n[0].succ_count, 3);
  // Three words of three phones with three states are 27 nodes, and the root makes 28.
  ASSERT_EQ(n.size(), 28u);
  // The root's successors own LaNodes 1, 2, 3 in successor order; the chains below own none.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(n[k].type, trvd::LEX_FIRST);
    EXPECT_EQ(n[k].look_ahead, k);
    EXPECT_EQ(t.la_nodes()[k].parent, 0);
  }
  EXPECT_EQ(n[1].context, ph("AE"));
  EXPECT_EQ(n[2].context, ph("IH"));
  for (std::size_t k = 4; k < n.size(); ++k) EXPECT_EQ(n[k].look_ahead, -1) << k;
  EXPECT_EQ(t.la_nodes().size(), 4u);
  EXPECT_EQ(d.prn(5)->look_ahead, 1);
  EXPECT_EQ(d.prn(6)->look_ahead, 2);
  EXPECT_EQ(d.prn(7)->look_ahead, 3);
}

TEST_F(LexNetTest, BreadthFirstTreeOfADictionary) {
  LmDict d(&model_->phones);
  LexNet t;
  ASSERT_EQ(build(trellis_fixture::dict50(), d, t), 0);
  const auto& n = t.nodes();
  const auto& la = t.la_nodes();
  int leaves = 0;
  for (std::size_t i = 0; i < n.size(); ++i) {
    ASSERT_EQ(n[i].index, static_cast<int32_t>(i));
    // Parents come before their successors, so one pass in index order always meets a parent
    // first.
    if (i > 0) EXPECT_LT(n[i].parent, static_cast<int32_t>(i));
    if (n[i].succ_count == 0) {
      ++leaves;
      EXPECT_EQ(d.prn(n[i].first_succ)->leaf, static_cast<int32_t>(i));
      continue;
    }
    for (int32_t c = n[i].first_succ; c < n[i].first_succ + n[i].succ_count; ++c) {
      EXPECT_EQ(n[c].parent, static_cast<int32_t>(i));
      // Successors of a branching node own a LaNode whose parent is the nearest owner above.
      if (n[i].succ_count > 1) {
        ASSERT_GE(n[c].look_ahead, 1);
        // Climbs from the branching node itself to the nearest one that owns a look-ahead node.
        // The root owns number 0, which ends the climb at the latest.
        int32_t up = static_cast<int32_t>(i);
        while (n[up].look_ahead == -1) up = n[up].parent;
        EXPECT_EQ(la[n[c].look_ahead].parent, n[up].look_ahead);
      } else {
        EXPECT_EQ(n[c].look_ahead, -1);
      }
    }
  }
  // Each pronunciation has a leaf of its own except the five built-in ones, which have none in the
  // tree.
  EXPECT_EQ(leaves + 5, d.prn_count());
  for (std::size_t k = 1; k < la.size(); ++k) EXPECT_LT(la[k].parent, static_cast<int32_t>(k));
  for (int32_t p = 5; p < d.prn_count(); ++p) {
    // A pronunciation takes the look-ahead node of its leaf or, when the leaf owns none, of the
    // nearest ancestor that does.
    int32_t node = d.prn(p)->leaf;
    while (n[node].look_ahead == -1) node = n[node].parent;
    EXPECT_EQ(d.prn(p)->look_ahead, n[node].look_ahead);
  }
}

TEST_F(LexNetTest, SilenceNetworks) {
  LmDict d(&model_->phones);
  LexNet t;
  ASSERT_EQ(build("a AH\n", d, t), 0);
  const int sil = ph("sil");
  const SilNet& f = t.forward_silence();
  const SilNet& b = t.backward_silence();
  // An entry node, three states and an exit node. One entry arc and two arcs per state make seven.
  ASSERT_EQ(f.nodes.size(), 5u);
  ASSERT_EQ(f.targets.size(), 7u);
  // Arc 0 enters state node 1. Node k then has arc 2k - 1 back to itself and arc 2k on to node k +
  // 1; for node 2 these are arcs 3 and 4, with targets 2 and 3.
  const std::vector<int32_t> targets = {1, 1, 2, 2, 3, 3, 4};
  EXPECT_EQ(f.targets, targets);
  EXPECT_EQ(b.targets, targets);
  const std::vector<int16_t> fcost = {0, self_cost(0), exit_cost(0), self_cost(1), exit_cost(1), self_cost(2), exit_cost(2)};
  // The backward costs are the forward ones in reverse, so a path costs the same from either end.
  // Passing each state once without looping costs 177 + 235 + 308 = 720 both ways.
  const std::vector<int16_t> bcost = {exit_cost(2), self_cost(2), exit_cost(1), self_cost(1), exit_cost(0), self_cost(0), 0};
  EXPECT_EQ(f.costs, fcost);
  EXPECT_EQ(b.costs, bcost);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(f.nodes[k].state, 3 * sil + k - 1);  // state ids of sil-sil+sil
    EXPECT_EQ(f.nodes[k].state2, 3 * sil + k - 1);  // its transition ids: sil's cost slots
    // The backward network visits the states last to first: node 1 has the third state, 3 * sil +
    // 2.
    EXPECT_EQ(b.nodes[k].state, 3 * sil + 3 - k);
    EXPECT_EQ(f.nodes[k].parent, k - 1);
    EXPECT_EQ(b.nodes[k].parent, -1);
    EXPECT_EQ(f.nodes[k].first_succ, 2 * k - 1);
    EXPECT_EQ(f.nodes[k].succ_count, 2);
  }
  for (const SilNet* net : {&f, &b}) {
    EXPECT_EQ(net->nodes[0].state, -1);
    EXPECT_EQ(net->nodes[0].succ_count, 1);
    EXPECT_EQ(net->nodes[4].index, 4);
    EXPECT_EQ(net->nodes[4].state, -1);
    EXPECT_EQ(net->nodes[4].state2, -1);
    EXPECT_EQ(net->nodes[4].succ_count, 0);
  }
  // A one-state silence: S = 3, A = 3.
  AcFixture one(trellis_fixture::ci_desc({"AH", "sil"}, 1));
  ASSERT_TRUE(one.ok()) << one.error;
  LmDict d1(&one.phones);
  LexNet t1;
  ASSERT_EQ(build("a AH\n", d1, t1, &one), 0);
  EXPECT_EQ(t1.forward_silence().nodes.size(), 3u);
  // Arc 0 enters the single state, arc 1 loops on it and arc 2 goes to the exit node.
  EXPECT_EQ(t1.backward_silence().targets, (std::vector<int32_t>{1, 1, 2}));
}

TEST_F(LexNetTest, BlobWriteAndLoad) {
  LmDict d(&model_->phones);
  LexNet t;
  int32_t size = 0;
  uint8_t byte = 0;
  CaptureStdout();
  EXPECT_EQ(t.SaveToMemory(&byte, &size), -1);  // nothing built yet
  EXPECT_NE(GetCapturedStdout().find("LexNet::SaveToMemory final tree is read? failed!"), std::string::npos);
  ASSERT_EQ(build(trellis_fixture::dict50(), d, t), 0);
  ASSERT_EQ(t.GetMemorySize(&size), 0);
  // The 5 and 7 are the node and arc counts of a silence network for a three-state silence.
  EXPECT_EQ(static_cast<int64_t>(size), trvd::lex_blob_size(t.nodes().size(), t.la_nodes().size(), 5, 7));
  std::vector<uint8_t> b(size);
  int32_t in = size;
  EXPECT_EQ(t.SaveToMemory(b.data(), &in), 0);
  EXPECT_EQ(in, size);  // exactly the size: succeeds, size unchanged
  // The header is twelve int32 values, 48 bytes, and h[0] is where the nodes start. Nodes take 32
  // bytes and look-ahead nodes 8, each array beginning where the one before it ends; h[5] is the
  // silence arc count.
  const int32_t* h = reinterpret_cast<const int32_t*>(b.data());
  EXPECT_EQ(h[0], 48);
  EXPECT_EQ(h[2], 48 + 32 * h[1]);
  EXPECT_EQ(h[6], h[2] + 8 * h[3]);
  EXPECT_EQ(h[11], h[10] + 4 * h[5]);
  in = size - 1;
  CaptureStdout();
  EXPECT_EQ(t.SaveToMemory(b.data(), &in), 517);
  EXPECT_NE(GetCapturedStdout().find("require " + std::to_string(size) + " byte!"), std::string::npos);
  CaptureStdout();
  EXPECT_EQ(t.SaveToMemory(nullptr, &in), 515);
  GetCapturedStdout();

  LexNet back;
  ASSERT_EQ(back.LoadFromMemory(b.data(), size, &model_->phones, &model_->ac, &d), 0);
  // Loading and saving again must reproduce each byte, so nothing in the blob is lost on the way
  // in.
  EXPECT_EQ(tree_blob(back), b);
  EXPECT_EQ(back.LoadFromMemory(nullptr, size, &model_->phones, &model_->ac, &d), 515);
  EXPECT_EQ(back.LoadFromMemory(b.data(), size, &model_->phones, nullptr, &d), 515);
  // One byte short of the 48-byte header, so the size has to be refused before any header field
  // can be relied on.
  EXPECT_EQ(back.LoadFromMemory(b.data(), 47, &model_->phones, &model_->ac, &d), 517);
}

TEST_F(LexNetTest, AppendThenFinishEqualsTheExtendedText) {
  const std::string base = trellis_fixture::dict50();
  const std::string extended = base + trellis_fixture::new_words_text();
  LmDict want_d(&model_->phones);
  LexNet want_t;
  ASSERT_EQ(build(extended, want_d, want_t), 0);

  // Grown after a build, and grown after loading the blobs of that build.
  for (bool reload : {false, true}) {
    LmDict d(&model_->phones);
    LexNet t;
    ASSERT_EQ(build(base, d, t), 0);
    LmDict d2(&model_->phones);
    LexNet t2;
    if (reload) {
      // These buffers are gone when the block ends, before any word is appended, so the loaded
      // dictionary and tree must hold copies of what they need.
      const std::vector<uint8_t> db = dict_blob(d), tb = tree_blob(t);
      ASSERT_EQ(d2.LoadFromMemory(db.data(), static_cast<int32_t>(db.size())), 0);
      ASSERT_EQ(t2.LoadFromMemory(tb.data(), static_cast<int32_t>(tb.size()), &model_->phones, &model_->ac, &d2), 0);
    }
    LmDict& dd = reload ? d2 : d;
    LexNet& tt = reload ? t2 : t;
    const std::vector<uint8_t> before = tree_blob(tt);
    for (const auto& w : trellis_fixture::new_words()) {
      const std::vector<char> slots = trellis_fixture::slots_of(w);
      bool added = false;
      ASSERT_EQ(tt.AppendWord(w.word, slots.data(), static_cast<int32_t>(w.prns.size()), &added), 0) << w.word;
      EXPECT_TRUE(added);
      EXPECT_TRUE(tt.appending());
    }
    EXPECT_EQ(tree_blob(tt), before);  // the final arrays wait for the finish
    ASSERT_EQ(tt.FinishAppending(), 0);
    EXPECT_FALSE(tt.appending());
    EXPECT_EQ(dict_blob(dd), dict_blob(want_d)) << reload;
    // Equal blobs mean that growing gives the same node order and numbering as building from the
    // longer text in one go.
    EXPECT_EQ(tree_blob(tt), tree_blob(want_t)) << reload;

    // A word already present changes nothing; finishing then renumbers nothing.
    const std::vector<uint8_t> grown = tree_blob(tt);
    const std::vector<char> slots = trellis_fixture::slots_of(trellis_fixture::new_words()[0]);
    // Starts as true so that the check below proves the call itself wrote false.
    bool added = true;
    EXPECT_EQ(tt.AppendWord("cats", slots.data(), 1, &added), 0);
    EXPECT_FALSE(added);
    EXPECT_FALSE(tt.appending());
    EXPECT_EQ(tt.FinishAppending(), 0);
    EXPECT_EQ(tree_blob(tt), grown);
  }
}

TEST_F(LexNetTest, ModelFaults) {
  LmDict d(&model_->phones);
  LexNet t;
  CaptureStdout();
  // The code 515 is the 0x203 in the printed message. The failed build leaves the tree without a
  // dictionary, which is why the append below is refused with 1028.
  EXPECT_EQ(t.Build(&model_->ac, &model_->phones, nullptr), 515);
  EXPECT_NE(GetCapturedStdout().find("LexNet::Build (!pAcRes || !pDictRes || !pAcPhRes) failed! ERR[0x203]"),
            std::string::npos);
  bool added = false;
  CaptureStdout();
  EXPECT_EQ(t.AppendWord("cat", "K AE T", 1, &added), 1028);
  EXPECT_NE(GetCapturedStdout().find("LexNet::AppendWord cannot find dict res!"), std::string::npos);

  // No "sil" phone: the word-boundary models cannot be found.
  AcFixture nosil(trellis_fixture::ci_desc({"AE", "K", "T"}));
  ASSERT_TRUE(nosil.ok()) << nosil.error;
  LmDict d1(&nosil.phones);
  LexNet t1;
  // The model loads without sil; it is the build that fails, at pronunciation 5, the text's first
  // word. The 0xffffffff in the message is the same -1 printed as unsigned.
  EXPECT_EQ(build("cat K AE T\n", d1, t1, &nosil), -1);
  EXPECT_NE(printed_.find("LexNet::CreateHMMStateChain failed!"), std::string::npos);
  EXPECT_NE(printed_.find("LexNet::BuildTempTree BuildOnePrnToTree(5) failed! ERR[0xffffffff]"), std::string::npos);
  EXPECT_FALSE(t1.final_valid());

  // A triphone-map entry, a state base and an HMM index that lead outside the blob.
  struct Case {
    const char* what;
    std::function<void(AcFixture&)> damage;
  } cases[] = {
      {"map entry", [](AcFixture& m) {
         // The view's pointer leads into the blob, so its distance from the start gives the place
         // to overwrite. The damage comes after the model was loaded, which leaves Build to notice
         // it.
         const std::size_t at = reinterpret_cast<const uint8_t*>(m.phones.tri_map) - m.blob.data();
         const int c = m.phone("AE"), l = m.phone("K"), r = m.phone("T");
         trvd::wr(m.blob.data() + at, trvd::map_index(l, c, r), int32_t{1 << 24});
       }},
      {"state base", [](AcFixture& m) {
         const std::size_t at = reinterpret_cast<const uint8_t*>(m.ac.triphone) - m.blob.data();
         trvd::wr(m.blob.data() + at, 3 * m.phone("AE"), int32_t{1 << 28});
       }},
      {"HMM index", [](AcFixture& m) {
         // Each phone has three int32 entries here: the first is the state base damaged above, and
         // the third is the HMM index.
         const std::size_t at = reinterpret_cast<const uint8_t*>(m.ac.triphone) - m.blob.data();
         trvd::wr(m.blob.data() + at, 3 * m.phone("K") + 2, int32_t{1 << 28});
       }},
  };
  for (const Case& c : cases) {
    // A fresh model for each case, since the damage is written into the model's own blob and would
    // carry over.
    AcFixture m(trellis_fixture::cmu_desc());
    c.damage(m);
    LmDict dm(&m.phones);
    LexNet tm;
    EXPECT_EQ(build("cat K AE T\n", dm, tm, &m), -1) << c.what;
    EXPECT_NE(printed_.find("LexNet::CreateHMMStateChain failed!"), std::string::npos) << c.what;
  }
}

TEST_F(LexNetTest, DamagedBlobsAreRefused) {
  LmDict d(&model_->phones);
  LexNet src;
  ASSERT_EQ(build(trellis_fixture::dict50(), d, src), 0);
  const std::vector<uint8_t> good = tree_blob(src);
  const int32_t* h = reinterpret_cast<const int32_t*>(good.data());
  const int32_t N = h[1], L = h[3];
  // Nodes are 32 bytes long. The cases write at byte 0 for the index, 4 the state, 12 the type, 16
  // the centre phone, 20 the first successor, 24 the parent and 28 the look-ahead node.
  auto node = [&](std::vector<uint8_t>& b, int32_t i) { return b.data() + h[0] + 32 * i; };
  auto set32 = [](uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); };
  auto set16 = [](uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); };
  // A leaf and an inner (type 0) node of the built tree.
  int32_t leaf = -1, inner = -1;
  // The root is left out because it has rules of its own, such as having no parent.
  for (int32_t i = 1; i < N; ++i) {
    const auto& n = src.nodes()[i];
    if (n.succ_count == 0 && leaf < 0) leaf = i;
    if (n.type == trvd::LEX_INNER && n.succ_count > 0 && inner < 0) inner = i;
  }
  ASSERT_GT(leaf, 0);
  ASSERT_GT(inner, 0);
  // Sizes, counts and offsets that do not fit the blob give 517; bad contents in a blob of the
  // right layout give -1. Several cases sit just past a limit: silence nodes run from 0 to 4, so
  // target 5 is refused, and a node with two arcs starting at 6 would need arc 7 when the last one
  // is 6.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int32_t rc;
  } cases[] = {
      {"cut", [](auto& b) { b.pop_back(); }, 517},
      {"no nodes", [&](auto& b) { set32(b.data() + 4, 0); }, 517},
      {"node count -1", [&](auto& b) { set32(b.data() + 4, -1); }, 517},
      {"LaNode offset", [&](auto& b) { set32(b.data() + 8, h[2] + 8); }, 517},
      {"arc count past the size", [&](auto& b) { set32(b.data() + 20, 1 << 26); }, 517},
      {"node numbered wrongly", [&](auto& b) { set32(node(b, 5), 6); }, -1},
      {"parent not before", [&](auto& b) { set32(node(b, 5) + 24, 5); }, -1},
      {"root with a parent", [&](auto& b) { set32(node(b, 0) + 24, 0); }, -1},
      {"successors past N", [&](auto& b) { set32(node(b, inner) + 20, N); }, -1},
      {"successor before the node", [&](auto& b) { set32(node(b, inner) + 20, inner); }, -1},
      {"leaf past P", [&](auto& b) { set32(node(b, leaf) + 20, d.prn_count()); }, -1},
      {"leaf on a built-in pronunciation", [&](auto& b) { set32(node(b, leaf) + 20, 1); }, -1},
      {"look-ahead past L", [&](auto& b) { set32(node(b, 1) + 28, L); }, -1},
      {"LaNode parent not before", [&](auto& b) { set32(b.data() + h[2] + 8 * 1 + 4, 1); }, -1},
      {"type 5", [&](auto& b) { set16(node(b, 1) + 12, 5); }, -1},
      {"centre phone 40", [&](auto& b) { set16(node(b, 1) + 16, 40); }, -1},
      {"state id past the model", [&](auto& b) { set16(node(b, inner) + 4, static_cast<int16_t>(model_->ac.state_count)); }, -1},
      {"silence arc target", [&](auto& b) { set32(b.data() + h[7], 5); }, -1},
      {"silence arcs past A", [&](auto& b) { set32(b.data() + h[9] + 32 * 3 + 20, 6); }, -1},
  };
  // Loads the intact blob first, so that each refused load has a tree it could spoil.
  LexNet t;
  ASSERT_EQ(t.LoadFromMemory(good.data(), static_cast<int32_t>(good.size()), &model_->phones, &model_->ac, &d), 0);
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.damage(b);
    EXPECT_EQ(t.LoadFromMemory(b.data(), static_cast<int32_t>(b.size()), &model_->phones, &model_->ac, &d), c.rc)
        << c.what;
    EXPECT_EQ(tree_blob(t), good) << c.what;  // the loaded tree stays
  }
}

}  // namespace
}  // namespace trellisres

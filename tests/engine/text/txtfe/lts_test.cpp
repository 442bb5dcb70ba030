#include "engine/text/txtfe/lts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/text/txtfe/testutil/recording.h"

namespace lts_test {

using namespace txtfe;
using txtfe_testutil::recording_world;
using txtfe_testutil::section;

// A tree section: the has-value word, the value counts, then the body bytes.
std::vector<std::uint8_t> tree_bytes(bool values, const std::vector<std::uint32_t>& counts,
                                     const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> b;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  u32(values ? 1 : 0);
  u32(static_cast<std::uint32_t>(counts.size()));
  for (std::uint32_t c : counts) u32(c);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A world whose resource holds the given sections, and a tree loaded from the first of them.
struct tree_world {
  recording_world w;
  fe_tree tree{};
  explicit tree_world(const std::vector<section>& sections)
      : w(txtfe_testutil::front_resource_bytes(false, sections), true) {}
  ~tree_world() {
    if (tree.stream != nullptr) fe_tree_free(&tree, w.context());
  }
  int eval(const std::vector<std::uint8_t>& features, std::uint8_t* output = nullptr) {
    std::uint8_t f[32] = {};
    for (std::size_t i = 0; i < features.size(); ++i) f[i] = features[i];
    std::uint8_t out = 0;
    const int cls = fe_tree_eval(&out, w.context(), &tree, f);
    if (output != nullptr) *output = out;
    return cls;
  }
};

const fe_id tree_id = {0x11112222, 0x3333, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(TxtfeLts, TreeNodesOfEveryForm) {
  // Body offsets: the body starts at 8 + 4n.
  struct row {
    const char* what;
    bool values;
    std::vector<std::uint32_t> counts;
    std::vector<std::uint8_t> body;
    std::vector<std::vector<std::uint8_t>> features;
    std::vector<int> classes;
  };
  // Two features of 10 and 2 values: the body starts at 16.
  const std::vector<row> rows = {
      {"a leaf at the body's start", false, {10, 2}, {0xE5}, {{0}, {9}}, {5, 5}},
      {"a value set with a leaf target, else the next node", false, {10, 2},
       {0x80, 0x06, 0x00, 0xC3, 0xE1},  // values 1 and 2 -> class 3; others fall through to class 1
       {{1}, {2}, {0}, {9}}, {3, 3, 1, 1}},
      {"a value set with a jump", false, {10, 2},
       {0x80, 0x01, 0x00, 0x00, 0x16, 0xE1, 0xE7},  // value 0 jumps to 22 (class 7)
       {{0}, {4}}, {7, 1}},
      {"branches: the first holding the value", false, {10, 2},
       {0xC0, 0x02, 0x03, 0x00, 0xC4, 0x00, 0x06, 0x00, 0xC5, 0xE2},  // {0,1} -> 4, {1,2} -> 5, else 2
       {{0}, {1}, {2}, {3}}, {4, 4, 5, 2}},
      {"a value table", false, {3, 2},
       {0xA0, 0xC4, 0x00, 0xC6, 0xE1},  // value 1 -> 4, 2 -> 6, 0 falls through -> 1
       {{0}, {1}, {2}}, {1, 4, 6}},
      {"a two-valued feature's one leaf is taken for 0", false, {10, 2},
       {0xA1, 0xE3, 0xE2},  // feature 1: value 0 -> 3, value 1 falls through -> 2
       {{0, 0}, {0, 1}}, {3, 2}},
      {"listed values, a leaf on a match", false, {10, 2},
       {0x40, 0x02, 0x05, 0xC6, 0xE1},  // values 2 and 5 -> 6
       {{2}, {5}, {3}}, {6, 6, 1}},
      {"listed values, a leaf on a mismatch", false, {10, 2},
       {0x20, 0x04, 0xE6, 0xE1},  // value 4 falls through (1), others 6
       {{4}, {3}}, {1, 6}},
      {"listed values, a jump on a match", false, {10, 2},
       {0x20, 0x04, 0x00, 0x15, 0xE1, 0xE2},  // value 4 -> 21 (class 2)
       {{4}, {3}}, {2, 1}},
      {"a numeric feature: above the listed byte", false, {0, 2},
       {0x20, 0x07, 0xC3, 0xE1},  // value above 7 -> 3
       {{8}, {7}, {0}}, {3, 1, 1}},
      {"a value beyond the set is in none", false, {10, 2}, {0x80, 0xFF, 0x03, 0xC3, 0xE1}, {{200}}, {1}},
  };
  for (const row& r : rows) {
    tree_world t({section{tree_id, tree_bytes(r.values, r.counts, r.body)}});
    ASSERT_EQ(t.w.created, fe_ok);
    fe_tree_load(&tree_id, t.w.instance->streams, &t.tree, t.w.context());
    ASSERT_NE(t.tree.stream, nullptr) << r.what;
    for (std::size_t i = 0; i < r.features.size(); ++i)
      EXPECT_EQ(t.eval(r.features[i]), r.classes[i]) << r.what << " case " << i;
    EXPECT_EQ(t.w.context()->status, 1) << r.what;
  }
}

TEST(TxtfeLts, ValuesAndDamagedTrees) {
  // With values every leaf carries its output byte, in place targets too.
  tree_world t({section{tree_id, tree_bytes(true, {4}, {0x80, 0x02, 0xC3, 0x2A, 0xE1, 0x07})}});
  ASSERT_EQ(t.w.created, fe_ok);
  fe_tree_load(&tree_id, t.w.instance->streams, &t.tree, t.w.context());
  std::uint8_t out = 0;
  EXPECT_EQ(t.eval({1}, &out), 3);
  EXPECT_EQ(out, 0x2A);
  EXPECT_EQ(t.eval({2}, &out), 1);
  EXPECT_EQ(out, 7);
  fe_tree_free(&t.tree, t.w.context());

  // A jump back to itself ends with class 0 and a sound status; a node past the section's end
  // drops the status; more than 32 features leave the tree empty.
  tree_world loop({section{tree_id, tree_bytes(false, {2}, {0x80, 0x01, 0x00, 0x0C})}});
  fe_tree_load(&tree_id, loop.w.instance->streams, &loop.tree, loop.w.context());
  EXPECT_EQ(loop.eval({0}), 0);
  EXPECT_EQ(loop.w.context()->status, 1);
  tree_world past({section{tree_id, tree_bytes(false, {2}, {0x80, 0x01, 0x7F, 0x00})}});
  fe_tree_load(&tree_id, past.w.instance->streams, &past.tree, past.w.context());
  EXPECT_EQ(past.eval({0}), 0);
  EXPECT_EQ(past.w.context()->status, 0);
  past.w.context()->status = 1;
  tree_world wide({section{tree_id, tree_bytes(false, std::vector<std::uint32_t>(33, 2), {0xE1})}});
  fe_tree_load(&tree_id, wide.w.instance->streams, &wide.tree, wide.w.context());
  EXPECT_EQ(wide.tree.stream, nullptr);
  EXPECT_EQ(wide.eval({0}), 0);
}

// Letter-to-sound resources from the given letter trees (all else absent).
struct lts_world {
  recording_world w;
  fe_lts_res res{};
  explicit lts_world(const std::vector<section>& sections)
      : w(txtfe_testutil::front_resource_bytes(false, sections), true) {
    fe_lts_load(w.context(), &res, w.instance->streams);
  }
  ~lts_world() { fe_lts_free(w.context(), &res); }
  std::vector<int> phones(const std::string& letters) {
    std::uint8_t out[64];
    const std::uint32_t n =
        fe_lts(w.context(), &res, out, reinterpret_cast<const std::uint8_t*>(letters.data()),
               static_cast<std::uint32_t>(letters.size()));
    return std::vector<int>(out, out + n);
  }
};

// A letter tree answering one class for everything.
section letter_leaf(char letter, int cls) {
  return section{fe_letter_tree_ids[letter - 'a'],
                 tree_bytes(false, {27, 27, 27, 27, 27, 27, 27, 27, 49, 49, 49, 49}, {static_cast<std::uint8_t>(0xE0 | cls)})};
}

TEST(TxtfeLts, LettersToPhones) {
  // b is silent (class 0) unless the letter before it is a (feature 3 = 0): then class 1 (b).
  std::vector<std::uint8_t> b_body = {0x23, 0x00, 0xC1, 0xE0};
  lts_world l({section{fe_letter_tree_ids[1], tree_bytes(false, {27, 27, 27, 27, 27, 27, 27, 27, 49, 49, 49, 49}, b_body)},
               letter_leaf('c', 0), letter_leaf('x', 2), letter_leaf('o', 9)});
  ASSERT_EQ(l.w.created, fe_ok);
  EXPECT_EQ(l.phones("j"), std::vector<int>({16}));  // one output, no tree
  EXPECT_EQ(l.phones("V"), std::vector<int>({17}));
  EXPECT_EQ(l.phones("ab"), std::vector<int>({42, 18}));  // a has no tree: its first audible output
  EXPECT_EQ(l.phones("cb"), std::vector<int>({8, 18}));  // both silent: each letter's first audible output
  EXPECT_EQ(l.phones("x"), std::vector<int>({20, 15}));  // two phones
  EXPECT_EQ(l.phones("o"), std::vector<int>({26, 29}));
  // All silent: the collapsed spelling is tried, then each letter's first audible output.
  EXPECT_EQ(l.phones("bbb"), std::vector<int>({18}));
  EXPECT_EQ(l.phones("bcb"), std::vector<int>({18, 8, 18}));
  EXPECT_EQ(l.phones("cc"), std::vector<int>({8}));
  EXPECT_EQ(l.w.context()->status, 1);
  // A long word: at most 32 letters are converted.
  EXPECT_EQ(l.phones(std::string(40, 'j')).size(), 32u);
}

TEST(TxtfeLts, StressOfRuleWords) {
  // The stress tree: a syllable whose vowel is ih (feature 0 = 42 - 27) is primary, others none.
  const section stress{fe_stress_tree_id, tree_bytes(false, std::vector<std::uint32_t>(32, 64),
                                                   {0x20, 15, 0xC1, 0xE0})};
  lts_world l({stress});
  ASSERT_EQ(l.w.created, fe_ok);
  const std::uint8_t phones[] = {7, 42, 1, 39, 22, 7};  // t ih s ax n t
  fe_en_syll s[3] = {{0, 1, 0, nullptr}, {0, 1, 2, nullptr}, {0, 1, 5, nullptr}};
  fe_en_stress(&l.res, s, 6, phones, l.w.context(), 3);
  EXPECT_EQ(s[0].stress, 10);
  EXPECT_EQ(s[1].stress, 0);
  EXPECT_EQ(s[2].stress, 0);  // no vowel up to the word's end: class 3
  fe_unit_syll u[3] = {{0, 0, 0}, {2, 0, 0}, {5, 0, 0}};
  fe_en_stress_units(&l.res, u, 6, phones, l.w.context(), 3);
  EXPECT_EQ(u[0].stress, 2);
  EXPECT_EQ(u[1].stress, 1);
  EXPECT_EQ(u[2].stress, 0);
  EXPECT_EQ(u[2].cls, 3);
  // One syllable: 1 in the transcription, 2 in mixed text.
  fe_en_syll one{0, 1, 0, nullptr};
  fe_en_stress(&l.res, &one, 2, phones, l.w.context(), 1);
  EXPECT_EQ(one.stress, 1);
  fe_unit_syll one_unit{0, 0, 0};
  fe_en_stress_units(&l.res, &one_unit, 2, phones, l.w.context(), 1);
  EXPECT_EQ(one_unit.stress, 2);
  // The features: the word's edges, the vowel's neighbours, the classes before, the counts.
  std::uint8_t f[32];
  fe_stress_features(phones, 6, 3, 1, 3, 2, f);
  const std::uint8_t expected[23] = {12, 7, 42, 1, 39, 1, 39, 22, 7, 0, 0, 7, 42, 1, 22, 7, 0, 0, 0, 1, 3, 2, 6};
  for (int k = 0; k < 23; ++k) EXPECT_EQ(f[k], expected[k]) << "feature " << k;
  for (int k = 23; k < 32; ++k) EXPECT_EQ(f[k], 0) << "feature " << k;
}

}  // namespace lts_test

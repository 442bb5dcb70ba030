#include "engine/text/normalise/en_lts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/text/normalise/en_tree.h"
#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tools/feres/enlts.h"
#include "vek_paths.h"

namespace {

const std::string staged = std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_CE+PE_Front.16K.irf";

std::vector<std::uint8_t> section_of(std::vector<std::uint32_t> descriptors, std::vector<std::uint8_t> nodes) {
  std::vector<std::uint8_t> out;
  auto put32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  put32(0);
  put32(static_cast<std::uint32_t>(descriptors.size()));
  for (auto d : descriptors) put32(d);
  out.insert(out.end(), nodes.begin(), nodes.end());
  return out;
}

std::string names(const std::uint8_t* phones, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(i != 0 ? " " : "") + phone_name(phones[i]);
  return out;
}

// A tree from its s-expression form (letter trees when letter is given, else a stress tree).
std::vector<std::uint8_t> tree_bytes(const std::string& text, char letter = 0) {
  feres::source_tree src;
  std::size_t pos = 0;
  std::string error;
  EXPECT_TRUE(feres::parse_source_tree(text, pos, src, error)) << error;
  feres::tree_node root;
  if (letter != 0) {
    EXPECT_TRUE(feres::convert_letter_tree(letter, src, root, nullptr, error)) << error;
  } else {
    EXPECT_TRUE(feres::convert_stress_tree(src, root, error)) << error;
  }
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(feres::tree_section_bytes(root,
                                        letter != 0 ? feres::letter_tree_descriptors()
                                                    : feres::stress_tree_descriptors(),
                                        bytes, error))
      << error;
  return bytes;
}

struct lts_env_fixture : ::testing::Test {
  tfe_env env_record{};
  tfe_env* env = &env_record;
  void SetUp() override { env->status = 1; }
};

// Every node kind, an in-place leaf, a leaf with a second byte and the fall-through to a sibling.
TEST_F(lts_env_fixture, TreeWalkNodeKinds) {
  // Questions: 0 (4 values), 1 (10 values).
  std::vector<std::uint8_t> nodes = {
      // 0: value list on q0 {1, 2} -> in-place leaf 5; else next node
      0x00, 2, 1, 2, 0xC5, 0x00,
      // 6: bit map on q1 (2 bytes): values 3 and 9 -> node 16; else next node
      0xA1, 0x08, 0x02, 0, 16,
      // 11: multi-way on q0: {3} -> leaf 7 in place; then leaf 1 after it
      0xC0, 1, 1, 3, 0xC7, 0x00,
      // 17 is the fall-through leaf; node 16 is asked for below by offset
  };
  nodes.insert(nodes.begin() + 17, 0xE1);
  // Point the bit-map target at a leaf 9 placed at the end.
  nodes[9] = 0;
  nodes[10] = static_cast<std::uint8_t>(nodes.size());
  nodes.push_back(0xE9);
  std::vector<std::uint8_t> bytes = section_of({4, 10}, nodes);
  en_tree t{};
  ASSERT_TRUE(en_tree_from_bytes(&t, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  struct {
    std::uint8_t f0, f1;
    int answer;
  } cases[] = {{1, 0, 5}, {2, 9, 5}, {0, 3, 9}, {0, 9, 9}, {3, 0, 7}, {0, 4, 1}, {0, 0, 1}};
  for (const auto& c : cases) {
    std::uint8_t f[2] = {c.f0, c.f1};
    EXPECT_EQ(en_tree_walk(env, &t, f, nullptr), c.answer) << int(c.f0) << "," << int(c.f1);
    EXPECT_NE(env->status, 0);
  }
  // With the flag set, a leaf node carries its second byte.
  std::vector<std::uint8_t> flagged = section_of({4}, {0xE3, 42});
  flagged[0] = 1;
  ASSERT_TRUE(en_tree_from_bytes(&t, flagged.data(), static_cast<std::uint32_t>(flagged.size())));
  std::uint8_t second = 0;
  std::uint8_t f[1] = {0};
  EXPECT_EQ(en_tree_walk(env, &t, f, &second), 3);
  EXPECT_EQ(second, 42);
}

// Malformed trees clear the status instead of reading outside or looping.
TEST_F(lts_env_fixture, TreeWalkFaultsClearTheStatus) {
  const std::vector<std::vector<std::uint8_t>> bad = {
      {0x00, 1, 0, 0x00, 0x00},        // a node whose target is itself: a loop
      {0x00, 1, 0, 0x01, 0x00},        // target past the end
      {0x05, 1, 0, 0xC1, 0x00},        // question 5 of 1
      {0x00, 1, 1, 0xC1, 0x00},        // no match and nothing after
      {0x00, 9, 0, 0, 0, 0, 0, 0, 0},  // value count over seven
  };
  for (const auto& nodes : bad) {
    std::vector<std::uint8_t> bytes = section_of({4}, nodes);
    en_tree t{};
    ASSERT_TRUE(en_tree_from_bytes(&t, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    std::uint8_t f[1] = {0};
    env->status = 1;
    EXPECT_EQ(en_tree_walk(env, &t, f, nullptr), 0);
    EXPECT_EQ(env->status, 0);
  }
  en_tree t{};
  const std::vector<std::uint8_t> short_head = {0, 0, 0, 0, 40, 0, 0, 0};
  EXPECT_FALSE(en_tree_from_bytes(&t, short_head.data(), static_cast<std::uint32_t>(short_head.size())));
}

TEST(en_lts_classes_test, ListsParse) {
  en_lts_model m{};
  en_lts_classes(&m);
  EXPECT_EQ(m.class_count['a' - 'a'], 12);
  EXPECT_EQ(m.class_count['v' - 'a'], 1);
  EXPECT_EQ(m.class_count['e' - 'a'], 15);
  EXPECT_EQ(names(m.classes['x' - 'a'][1], 2), "g z");
  EXPECT_EQ(m.classes['a' - 'a'][5][0], en_lts_silent);
  EXPECT_EQ(m.classes['a' - 'a'][5][1], 0);
  for (int l = 0; l < 26; ++l)
    for (int c = 0; c < m.class_count[l]; ++c) EXPECT_NE(m.classes[l][c][0], 0) << char('a' + l) << c;
}

struct lts_fixture : lts_env_fixture {
  en_lts_model m{};
  std::map<char, std::vector<std::uint8_t>> held;
  void SetUp() override {
    lts_env_fixture::SetUp();
    en_lts_classes(&m);
  }
  void tree(char letter, const std::string& text) {
    held[letter] = tree_bytes(text, letter);
    ASSERT_TRUE(en_tree_from_bytes(&m.trees[letter - 'a' + 1], held[letter].data(),
                                   static_cast<std::uint32_t>(held[letter].size())));
  }
  std::string lts(const char* word) {
    std::uint8_t phones[64];
    int n = en_lts(env, &m, phones, word, static_cast<int>(std::strlen(word)));
    return names(phones, n);
  }
};

TEST_F(lts_fixture, LettersTreesAndSilentRetry) {
  // e is silent at the end of a word (n.name is '#'), else iy; h and w are always silent.
  tree('e', "((n.name is #) ((_epsilon_)) ((iy1)))");
  tree('h', "((_epsilon_))");
  tree('w', "((_epsilon_))");
  struct {
    const char* word;
    const char* phones;
  } cases[] = {
      {"be", "b"},          // silent final e removed; b has no tree: its first audible class
      {"bEd", "b iy d"},    // upper case read as lower
      {"vex", "v iy k s"},  // one-class v; x's two-phone first class
      {"hh", "hh"},         // all silent: collapsed "h" silent too, then first audible classes
      {"wh", "w hh"},       // all silent and nothing to collapse: first audible classes
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lts(c.word), c.phones) << c.word;
  EXPECT_NE(env->status, 0);
}

TEST_F(lts_fixture, FeaturesSeeContextAndPhonesWritten) {
  // c before e is s, else k; a after c (previous letter at feature 3 is c) is ey, else ae.
  tree('c', "((n.name is e) ((s)) ((k)))");
  tree('a', "((p.name is c) ((ey1)) ((ae1)))");
  tree('e', "((p.p.p.name is #) ((eh1)) ((iy1)))");
  EXPECT_EQ(lts("cab"), "k ey b");
  EXPECT_EQ(lts("ace"), "ae s eh");
  EXPECT_EQ(lts("bace"), "b ae s iy");
}

TEST_F(lts_env_fixture, StressOneSyllableWithoutTreeAndFirstPrimary) {
  en_lts_model m{};
  en_lts_classes(&m);
  utt_syllable one[1] = {};
  const std::uint8_t cat[3] = {8, 35, 7};  // k ae t
  en_stress(env, &m, cat, 3, one, 1);
  EXPECT_EQ(one[0].stress, 1);
  EXPECT_NE(env->status, 0);

  std::ifstream f(std::string(VEK_SOURCE_DIR) + "/data/engine/tts/en_stress_tree.txt");
  ASSERT_TRUE(f);
  std::vector<std::uint8_t> bytes = tree_bytes(std::string(std::istreambuf_iterator<char>(f), {}));
  ASSERT_TRUE(en_tree_from_bytes(&m.trees[0], bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  // b l ao r f ax n: syllables at phones 0 and 4.
  const std::uint8_t word[7] = {18, 23, 34, 10, 5, 39, 22};
  utt_syllable three[3] = {};
  three[0].first_phone = 0;
  three[1].first_phone = 4;
  three[2].first_phone = 6;
  en_stress(env, &m, word, 7, three, 3);
  EXPECT_EQ(three[0].stress, 10);
  EXPECT_EQ(three[1].stress, 0);
  EXPECT_EQ(three[2].stress, 0);
}

// The shipped trees: every letter's tree loads from the staged file, and for words of the lexicon
// the converted tree answers what the source tree answers, mapped to the letter's classes.
TEST(en_lts_shipped, ConvertedTreesMatchTheSource) {
  ASSERT_TRUE(std::filesystem::exists(staged)) << staged;
  fe_test::memory_file file;
  ASSERT_TRUE(fe_test::read_file(staged, &file.bytes)) << staged;
  fe_test::work_area work{6000000};
  resource_desc d = file.desc();
  tfe_instance* handle = nullptr;
  ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
  tfe_env* env = handle->env;
  auto* m = new en_lts_model{};
  ASSERT_TRUE(en_lts_load(env, m, handle->sections));
  EXPECT_TRUE(m->loaded[0]);
  EXPECT_FALSE(m->loaded['v' - 'a' + 1]);

  std::ifstream rules("/usr/share/festival/dicts/cmu/cmu_lts_rules.scm");
  ASSERT_TRUE(rules);
  std::string text(std::istreambuf_iterator<char>(rules), {});
  std::map<char, feres::source_tree> trees;
  std::string error;
  ASSERT_TRUE(feres::read_lts_rules(text, trees, error)) << error;

  // 1,000 words of the dictionary, evenly spread.
  std::ifstream dict("/usr/share/festival/dicts/cmu/cmudict-0.4.out");
  ASSERT_TRUE(dict);
  std::vector<std::string> words;
  std::string line;
  while (std::getline(dict, line)) {
    if (line.size() < 3 || line[0] != '(' || line[1] != '"') continue;
    const std::size_t e = line.find('"', 2);
    std::string w = line.substr(2, e - 2);
    bool letters = !w.empty() && w.size() < 20;
    for (char c : w) letters = letters && c >= 'a' && c <= 'z';
    if (letters) words.push_back(w);
  }
  ASSERT_GT(words.size(), 1000u);
  int checked = 0;
  int differ = 0;
  for (std::size_t k = 0; k < 1000; ++k) {
    const std::string& w = words[k * (words.size() / 1000)];
    for (int i = 0; i < static_cast<int>(w.size()); ++i) {
      const int l = w[i] - 'a';
      if (m->class_count[l] < 2) continue;
      std::uint8_t f[12] = {};
      for (int j = 0; j < 4; ++j) {
        const int a = i - 4 + j;
        const int b = i + 1 + j;
        f[j] = static_cast<std::uint8_t>(a >= 0 ? w[a] - 'a' : 26);
        f[4 + j] = static_cast<std::uint8_t>(b < static_cast<int>(w.size()) ? w[b] - 'a' : 26);
      }
      const int got = en_tree_walk(env, &m->trees[l + 1], f, nullptr);
      ASSERT_NE(env->status, 0);
      const int want = feres::lts_leaf_class(w[i], feres::walk_source_tree(trees.at(w[i]), w, i), nullptr);
      ++checked;
      if (got != want) ++differ;
    }
  }
  EXPECT_GT(checked, 5000);
  EXPECT_EQ(differ, 0);

  // A word missing from the lexicon gets phones; its first syllable is primary.
  std::uint8_t phones[64];
  const int n = en_lts(env, m, phones, "blorfen", 7);
  EXPECT_GE(n, 5);
  EXPECT_EQ(phones[0], 18);  // b
  en_lts_unload(env, m);
  delete m;
  tfe_destroy(handle);
}

}  // namespace

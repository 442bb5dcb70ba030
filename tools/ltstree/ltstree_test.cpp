// The trainer's parts on small fixtures (readings, alignment, tree growth and pruning, the byte
// code against the library's reader) and the trained models as the build ships them: figures on
// held-out cmudict words, a known word, and conversions from many threads at once.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "tools/ltstree/ltstree.h"
#include "tools/ltstree/phone_map.h"
#include "tools/ltstree/txtfe_trees.h"

namespace ltstree_test {

std::vector<std::string> tokens(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

std::string names(const std::vector<std::uint8_t>& ids) {
  std::string out;
  for (std::uint8_t id : ids) out += std::string(out.empty() ? "" : " ") + lts::phone_name(id);
  return out;
}

TEST(LtstreeReadings, AmericanAndRuleMadeBritish) {
  struct reading_case {
    const char* dict;
    const char* us;
    const char* uk;
  };
  const std::vector<reading_case> cases = {
      {"k ae1 t", "k ae t", "k ae t"},
      {"b ah1 t ah0 n", "b ah t ax n", "b ah t ax n"},
      {"k aa1 r", "k aa r", "k ar"},                          // r at the end: dropped, aa r -> ar
      {"k aa1 r t", "k aa r t", "k ar t"},                    // before a consonant
      {"k ae1 r ih0", "k ae r ih", "k ae r ih"},              // before a vowel: kept
      {"b er1 d", "b er d", "b er d"},                        // stressed er
      {"b ah1 t er0", "b ah t er", "b ah t ax"},              // unstressed er -> ax
      {"hh aa1 t", "hh aa t", "hh oo t"},                     // other aa -> oo
      {"b iy1 r", "b iy r", "b ir"},
      {"p uh1 r", "p uh r", "p ur"},
      {"f ao1 r", "f ao r", "f ao"},
  };
  for (const reading_case& c : cases) {
    ltstree::reading us, uk;
    ASSERT_TRUE(ltstree::us_reading(tokens(c.dict), us)) << c.dict;
    ASSERT_TRUE(ltstree::uk_reading(tokens(c.dict), uk)) << c.dict;
    EXPECT_EQ(names(us.phones), c.us) << c.dict;
    EXPECT_EQ(names(uk.phones), c.uk) << c.dict;
  }
  ltstree::reading r;
  EXPECT_FALSE(ltstree::us_reading(tokens("k q t"), r));  // a phone outside the inventory
  ASSERT_TRUE(ltstree::us_reading(tokens("ah0 b ah1 v"), r));
  EXPECT_EQ(r.stress, (std::vector<int>{0, 1}));
}

TEST(LtstreeAlignment, LettersTakeTheirChoicesOrTheWordIsLeftOut) {
  struct align_case {
    const char* word;
    const char* phones;
    std::vector<int> classes;  // empty: no alignment
  };
  // US lists: c "s|k|0|ch|sh", a "aa|ah|ae|...", t "t|sh|th|0|dh|ch", x "k s|g z|k sh", e "ax|...|0"
  const std::vector<align_case> cases = {
      {"cat", "k ae1 t", {1, 2, 0}},
      {"box", "b aa1 k s", {0, 2, 0}},  // o "ah|ao|aa", x "k s": a two-phone choice
      {"cake", "k ey1 k", {1, 3, 0, 8}},  // final e silent
      {"cat", "k ae1 t s", {}},           // a phone no letter gives
      {"cat", "k ae1", {1, 2, 3}},        // t silent
      {"zzz", "b", {}},
  };
  for (const align_case& c : cases) {
    ltstree::reading r;
    ASSERT_TRUE(ltstree::us_reading(tokens(c.phones), r));
    std::vector<int> classes;
    EXPECT_EQ(ltstree::align(c.word, r, lts::accent_us, nullptr, classes), !c.classes.empty()) << c.word;
    if (!c.classes.empty()) {
      EXPECT_EQ(classes, c.classes) << c.word;
    }
  }
  // With counts the likelier of two alignments wins: the second c of "cack" as k and the k
  // silent, or the c silent and the k as k.
  ltstree::reading r;
  ASSERT_TRUE(ltstree::us_reading(tokens("k ae1 k"), r));
  for (const bool c_as_k : {true, false}) {
    ltstree::choice_counts counts(26);
    for (int l = 0; l < 26; ++l) counts[l].assign(lts::letter_choices(lts::accent_us, l).size(), 1.0);
    if (c_as_k) {
      counts['c' - 'a'][1] = 100;
    } else {
      counts['k' - 'a'][0] = 100;
    }
    std::vector<int> classes;
    ASSERT_TRUE(ltstree::align("cack", r, lts::accent_us, &counts, classes));
    EXPECT_EQ(classes, c_as_k ? (std::vector<int>{1, 2, 1, 1}) : (std::vector<int>{1, 2, 2, 0}));
  }
}

// Samples over two attributes with 4 values each; class = attribute 0 is 2 or 3 (1) else 0, and
// attribute 1 is noise.
std::vector<ltstree::sample> rule_samples(int noisy) {
  std::vector<ltstree::sample> out;
  for (int rep = 0; rep < 20; ++rep)
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) {
        ltstree::sample s;
        s.values[0] = static_cast<std::uint8_t>(a);
        s.values[1] = static_cast<std::uint8_t>(b);
        s.cls = a >= 2 ? 1 : 0;
        if (rep < noisy && a == 0 && b == 1) s.cls = 1;
        out.push_back(s);
      }
  return out;
}

TEST(LtstreeTraining, LearnsTheRulePrunesNoiseAndWritesWhatTheReaderWalks) {
  const std::vector<std::uint32_t> counts = {4, 4};
  const std::vector<ltstree::sample> clean = rule_samples(0);
  std::unique_ptr<ltstree::node> root = ltstree::train_tree(clean, counts, {});
  EXPECT_EQ(ltstree::leaf_count(*root), 2u);
  // A few noisy cases do not earn a branch of their own.
  root = ltstree::train_tree(rule_samples(1), counts, {});
  EXPECT_EQ(ltstree::leaf_count(*root), 2u);
  // A consistent exception seen often enough does.
  root = ltstree::train_tree(rule_samples(20), counts, {});
  EXPECT_GE(ltstree::leaf_count(*root), 3u);
  for (const ltstree::sample& s : rule_samples(20)) EXPECT_EQ(ltstree::predict(*root, s.values), s.cls);
  // Too few cases for two leaves of 3: one leaf.
  std::vector<ltstree::sample> few(clean.begin(), clean.begin() + 5);
  EXPECT_EQ(ltstree::leaf_count(*ltstree::train_tree(few, counts, {})), 1u);
}

TEST(LtstreeTraining, TheByteCodeOfEveryNodeFormReachesTheTreesDecisions) {
  // A hand-made tree over a letter attribute (27 values) and a phone attribute (49): a list node
  // with a leaf on match, an inverted list, a mask, a complement mask and a jump.
  using ltstree::node;
  auto leaf = [](int c) {
    auto n = std::make_unique<node>();
    n->cls = c;
    return n;
  };
  auto split = [](int attr, std::vector<std::uint8_t> values, std::unique_ptr<node> yes, std::unique_ptr<node> no) {
    auto n = std::make_unique<node>();
    n->attr = attr;
    n->yes_values = std::move(values);
    n->yes = std::move(yes);
    n->no = std::move(no);
    return n;
  };
  std::unique_ptr<node> root = split(
      0, {1, 2},
      split(1, {3, 4, 5, 6, 7, 40}, split(0, {2}, leaf(4), leaf(5)), leaf(6)),  // mask; "no" leaf: complement
      split(1, {9}, leaf(1), split(0, {0, 3, 4, 5, 26}, split(1, {48}, leaf(7), leaf(8)), leaf(2))));
  const std::vector<std::uint32_t> counts = {27, 49};
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ltstree::tree_bytes(*root, counts, bytes, error)) << error;
  std::vector<std::vector<std::uint8_t>> trees(lts::tree_count, bytes);
  const std::vector<std::uint8_t> file = ltstree::model_file(trees);
  lts::model m;
  ASSERT_TRUE(lts::load_model(file.data(), file.size(), m, &error)) << error;
  for (int a = 0; a < 27; ++a)
    for (int b = 0; b < 49; ++b) {
      const std::uint8_t values[2] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
      const lts::walk_result r = lts::walk_tree(m, 5, values, 2);
      ASSERT_FALSE(r.fault) << a << " " << b;
      ASSERT_EQ(r.cls, ltstree::predict(*root, values)) << a << " " << b;
    }
}

TEST(LtstreeLexicon, StressComesFromTheSyllabifiedLexiconWhereThePhonesAgree) {
  const std::string path = ::testing::TempDir() + "ltstree_lexicon.out";
  std::ofstream(path) << "MNCL\n"
                         "(\"about\" nil (((ax) 0) ((b aw t) 1)))\n"
                         "(\"about\" j (((ae) 1) ((b aw t) 1)))\n"
                         "(\"cat\" nil (((k ae t) 1)))\n"
                         "(\"dog\" nil (((d ao g) 1)))\n"
                         "(\"broken\" nil (((b r ow\n";
  std::map<std::string, std::vector<std::string>> lexicon;
  std::string error;
  ASSERT_TRUE(ltstree::read_stress_lexicon(path, lexicon, error));
  EXPECT_EQ(lexicon.size(), 3u);
  EXPECT_EQ(lexicon["about"], tokens("ah0 b aw1 t"));  // the first entry; ax is ah with stress 0
  std::vector<ltstree::dict_word> words = {
      {"about", tokens("ah b aw t")}, {"cat", tokens("k ae t")}, {"dog", tokens("d aa g")}, {"emu", tokens("iy m uw")}};
  EXPECT_EQ(ltstree::attach_stress(words, lexicon), 2u);  // dog's phones differ, emu is missing
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].phones, tokens("ah0 b aw1 t"));
  EXPECT_EQ(words[1].phones, tokens("k ae1 t"));
  EXPECT_FALSE(ltstree::read_stress_lexicon("/nowhere/lexicon", lexicon, error));
  std::remove(path.c_str());
}

TEST(LtstreeTraining, SameWordsGiveTheSameBytes) {
  std::vector<ltstree::dict_word> words;
  const char* const list[][2] = {{"cat", "k ae1 t"}, {"cats", "k ae1 t s"}, {"bat", "b ae1 t"},
                                 {"bats", "b ae1 t s"}, {"mat", "m ae1 t"}, {"city", "s ih1 t iy0"},
                                 {"cider", "s ay1 d er0"}, {"cedar", "s iy1 d er0"}, {"mats", "m ae1 t s"}};
  for (int rep = 0; rep < 3; ++rep)
    for (const auto& w : list) words.push_back({w[0], tokens(w[1])});
  ltstree::model_result a, b;
  std::string error;
  ASSERT_TRUE(ltstree::train_model(words, lts::accent_us, a, error)) << error;
  ASSERT_TRUE(ltstree::train_model(words, lts::accent_us, b, error)) << error;
  EXPECT_EQ(a.file, b.file);
  EXPECT_GT(a.words, 0u);
}

// The shipped models (built by tools/ltstree into the engine home).
struct shipped {
  lts::model us, uk;
  std::vector<ltstree::dict_word> held;
  shipped() {
    std::string error;
    EXPECT_TRUE(lts::load_model_file(LTS_MODEL_DIR "/lts.us", us, &error)) << error;
    EXPECT_TRUE(lts::load_model_file(LTS_MODEL_DIR "/lts.uk", uk, &error)) << error;
    std::vector<ltstree::dict_word> words;
    EXPECT_TRUE(ltstree::read_cmudict(LTS_DICT, words, error)) << error;
    std::map<std::string, std::vector<std::string>> lexicon;
    EXPECT_TRUE(ltstree::read_stress_lexicon(LTS_STRESS, lexicon, error)) << error;
    ltstree::attach_stress(words, lexicon);
    for (ltstree::dict_word& w : words)
      if (ltstree::held_out(w.word)) held.push_back(std::move(w));
  }
};

const shipped& shipped_models() {
  static const shipped s;
  return s;
}

TEST(LtstreeShipped, HeldOutFiguresStayAtTheLevelsReached) {
  const shipped& s = shipped_models();
  EXPECT_GT(s.held.size(), 9000u);
  struct level {
    int accent;
    double phones, words, stress;  // reached when the models were first trained (docs/models.md)
  };
  for (const level& l : {level{lts::accent_us, 0.90, 0.62, 0.89}, level{lts::accent_uk, 0.88, 0.58, 0.89}}) {
    const ltstree::figures f = ltstree::evaluate(l.accent == lts::accent_us ? s.us : s.uk, l.accent, s.held);
    EXPECT_EQ(f.words, s.held.size());
    EXPECT_GE(f.phone_rate(), l.phones) << l.accent;
    EXPECT_GE(f.word_rate(), l.words) << l.accent;
    EXPECT_GE(f.stress_rate(), l.stress) << l.accent;
  }
}

TEST(LtstreeShipped, TheLibraryReadsKnownWordsAndAgreesAcrossThreads) {
  const shipped& s = shipped_models();
  void* lib = dlopen(SPELLSOUND_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using init_fn = int (*)(const char*, const char*);
  using fini_fn = int (*)();
  using get_fn = char* (*)(const char*, char*, const char*);
  auto init = reinterpret_cast<init_fn>(dlsym(lib, "lts_init"));
  auto fini = reinterpret_cast<fini_fn>(dlsym(lib, "lts_fini"));
  auto get = reinterpret_cast<get_fn>(dlsym(lib, "lts_get"));
  ASSERT_TRUE(init && fini && get);
  ASSERT_EQ(init(LTS_MODEL_DIR "/lts.us", LTS_MODEL_DIR "/lts.uk"), 0);
  char out[1024];
  EXPECT_STREQ(get("cat", out, "EN-US"), "((k ae t)0)");
  EXPECT_STREQ(get("cat", out, "en-us"), "((k ae t)0)");
  EXPECT_STRNE(get("glimbering", out, "EN-UK"), "");
  EXPECT_STREQ(get("glimbering", out, "EN-AU"), "");

  // 8 threads, 10,000 conversions each over the held-out words and both accents, against one thread.
  const std::size_t per_thread = 10000;
  auto run = [&](std::size_t first, std::vector<std::string>& results) {
    char buffer[1024];
    for (std::size_t i = 0; i < per_thread; ++i) {
      const std::size_t k = (first + i) % s.held.size();
      results.push_back(get(s.held[k].word.c_str(), buffer, (k & 1) ? "EN-UK" : "EN-US"));
    }
  };
  std::vector<std::vector<std::string>> alone(8), together(8);
  for (std::size_t t = 0; t < 8; ++t) run(t * 1000, alone[t]);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 8; ++t) threads.emplace_back([&, t] { run(t * 1000, together[t]); });
  for (std::thread& t : threads) t.join();
  for (std::size_t t = 0; t < 8; ++t) EXPECT_EQ(together[t], alone[t]) << t;
  EXPECT_EQ(fini(), 0);
  dlclose(lib);
}

// The paper-text front end's phone map gives the British readings the British trees were trained
// on, for every word of the syllabified lexicon; a map's mistakes name their line.
TEST(LtstreePhoneMap, TheFrontEndsMapIsTheRuleMadeBritishReading) {
  ltstree::phone_map map;
  std::string error;
  ASSERT_TRUE(ltstree::read_phone_map(VEK_SOURCE_DIR "/data/engine/tts/txtfe_phone_map.txt", map, error)) << error;
  std::map<std::string, std::vector<std::string>> lexicon;
  ASSERT_TRUE(ltstree::read_stress_lexicon(LTS_STRESS, lexicon, error)) << error;
  ASSERT_GT(lexicon.size(), 100000u);
  int differ = 0;
  for (const auto& [word, phones] : lexicon) {
    ltstree::reading mapped, uk;
    const bool a = ltstree::map_reading(map, phones, mapped);
    const bool b = ltstree::uk_reading(phones, uk);
    if ((a != b || mapped.phones != uk.phones || mapped.stress != uk.stress) && ++differ <= 5)
      ADD_FAILURE() << word << ": " << names(mapped.phones) << " / " << names(uk.phones);
  }
  EXPECT_EQ(differ, 0);
  struct bad {
    const char* text;
    const char* error;
  };
  for (const bad& b : {bad{"r * - \n", "line 1: expected FROM STRESS CONTEXT TO"}, bad{"aa 3 - oo\n", "line 1: a stress is 0, 1, 2 or *: 3"},
                       bad{"\naa * later oo\n", "line 2: unknown context: later"},
                       bad{"aa * - qq\n", "line 1: not a phone of the front end: qq"}}) {
    EXPECT_FALSE(ltstree::parse_phone_map(b.text, map, error)) << b.text;
    EXPECT_EQ(error, b.error);
  }
}

// The front end's stress cases and tree: one case a vowel of a word of two or more syllables, the
// classes before it from the dictionary; the tree learns a rule and reproduces it.
TEST(LtstreeTxtfe, StressCasesAndTheTreeOfAFewWords) {
  ltstree::reading r;
  ASSERT_TRUE(ltstree::uk_reading(tokens("b ah1 t ah0 n"), r));  // b ah t ax n
  std::vector<ltstree::sample> cases;
  ltstree::txtfe_stress_samples(r, cases);
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0].values[0], 29 - 27);  // ah
  EXPECT_EQ(cases[0].values[19], 3);       // no syllable before
  EXPECT_EQ(cases[1].values[19], 1);       // the first was primary
  EXPECT_EQ(cases[1].values[21], 2);       // syllables
  EXPECT_EQ(cases[1].values[22], 5);       // phones
  EXPECT_EQ(cases[0].cls, 1);
  EXPECT_EQ(cases[1].cls, 0);
  ASSERT_TRUE(ltstree::uk_reading(tokens("k ae1 t"), r));
  cases.clear();
  ltstree::txtfe_stress_samples(r, cases);
  EXPECT_TRUE(cases.empty());  // one syllable: stressed by rule, no case

  std::map<std::string, std::vector<std::string>> lexicon;
  for (const char* w : {"button", "mutton", "cotton", "kitten", "mitten", "bitten", "rotten", "sitting", "getting",
                        "hitting", "potter", "butter", "litter", "matter", "batter", "hatter"})
    lexicon[w] = tokens(std::string(w).size() == 6 && w[5] == 'n' ? "b ah1 t ah0 n" : "b ae1 t er0");
  ltstree::phone_map map;
  std::string error;
  ASSERT_TRUE(ltstree::read_phone_map(VEK_SOURCE_DIR "/data/engine/tts/txtfe_phone_map.txt", map, error)) << error;
  ltstree::txtfe_stress_result trained;
  ASSERT_TRUE(ltstree::train_txtfe_stress(lexicon, map, trained, error)) << error;
  EXPECT_GT(trained.samples, 0u);
  EXPECT_GE(trained.leaves, 1u);
  // A section: the flag word 0, 32 features, their value counts.
  ASSERT_GT(trained.section.size(), 8u + 4 * 32);
  EXPECT_EQ(trained.section[0], 0);
  EXPECT_EQ(trained.section[4], 32);
}

TEST(LtstreeTxtfe, ModelTreesAsSections) {
  std::vector<std::uint8_t> file;
  {
    std::ifstream in(LTS_MODEL_DIR "/lts.uk", std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(file.empty());
  lts::model m;
  std::string error;
  ASSERT_TRUE(lts::load_model(file.data(), file.size(), m, &error)) << error;
  std::size_t total = 0;
  for (int t = 0; t < lts::tree_count; ++t) {
    std::vector<std::uint8_t> section;
    ASSERT_TRUE(ltstree::model_tree_section(file, t, section, error)) << error;
    // The section starts with the tree's head and walks as the model's tree does.
    ASSERT_EQ(section.size() >= 8 ? section[4] : 0, m.trees[t].attributes) << t;
    total += section.size();
  }
  EXPECT_EQ(total, file.size() - lts::model_head_size);
  std::vector<std::uint8_t> section;
  EXPECT_FALSE(ltstree::model_tree_section(file, 27, section, error));
  EXPECT_FALSE(ltstree::model_tree_section(std::vector<std::uint8_t>(10, 0), 0, section, error));
}

}  // namespace ltstree_test

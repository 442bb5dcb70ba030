// The letter-to-sound library on small hand-made models: the tree walk of every node kind, model
// loading and its refusals, the conversion (accents, silent words, syllables, stress, bounds) and
// the exports' state.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/spellsound/lts_convert.h"
#include "engine/spellsound/lts_model.h"
#include "engine/spellsound/spellsound.h"

namespace spellsound_test {

// One tree as the file holds it: flag, value counts, node code.
struct fixture_tree {
  std::uint32_t flag = 0;
  std::vector<std::uint32_t> counts;
  std::vector<std::uint8_t> code;
};

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A model file of 27 trees (a missing tree is a leaf of class 0 over the right attributes).
std::vector<std::uint8_t> model_bytes(std::vector<fixture_tree> trees) {
  trees.resize(lts::tree_count);
  std::vector<std::uint8_t> file(lts::model_head_size, 0);
  for (int i = 0; i < lts::tree_count; ++i) {
    fixture_tree& t = trees[i];
    if (t.code.empty()) {
      t.counts.assign(i == lts::stress_tree ? lts::stress_attributes : lts::letter_attributes, 49);
      t.code = {0xE0};
    }
    const std::uint32_t offset = static_cast<std::uint32_t>(file.size());
    for (int k = 0; k < 4; ++k) file[lts::model_offsets_at + 4 * i + k] = static_cast<std::uint8_t>(offset >> (8 * k));
    put32(file, t.flag);
    put32(file, static_cast<std::uint32_t>(t.counts.size()));
    for (std::uint32_t c : t.counts) put32(file, c);
    file.insert(file.end(), t.code.begin(), t.code.end());
  }
  return file;
}

lts::model load_fixture(const std::vector<std::uint8_t>& bytes) {
  lts::model m;
  std::string error;
  EXPECT_TRUE(lts::load_model(bytes.data(), bytes.size(), m, &error)) << error;
  return m;
}

// The root of a tree with counts.size() attributes is at 8 + 4N; jumps count from the tree start.
std::uint8_t root_of(const fixture_tree& t, std::size_t node_index) {
  return static_cast<std::uint8_t>(8 + 4 * t.counts.size() + node_index);
}

TEST(SpellsoundWalk, EveryNodeKindDecidesAsItsLayoutSays) {
  struct walk_case {
    const char* name;
    std::uint32_t flag;
    std::vector<std::uint32_t> counts;  // attribute 0 is the tested one
    std::vector<std::uint8_t> code;
    std::uint8_t value;
    int cls;
    int extra;
  };
  // Offsets: 2 attributes -> node code from 16.
  const std::vector<walk_case> cases = {
      {"leaf 0xE5, value 0", 0, {3, 3}, {0xE5}, 0, 5, 255},
      {"leaf 0xE5, value 2", 0, {3, 3}, {0xE5}, 2, 5, 255},
      {"leaf with its extra byte", 1, {3, 3}, {0xE7, 0x42}, 1, 7, 0x42},
      // 0x80 over 9 values: two mask bytes (value 8 is bit 0 of the second), target, next node.
      {"mask of 9 values, 8 in it", 0, {9, 3}, {0x80, 0x00, 0x01, 0xC3, 0xE4}, 8, 3, 255},
      {"mask of 9 values, 3 not in it", 0, {9, 3}, {0x80, 0x00, 0x01, 0xC3, 0xE4}, 3, 4, 255},
      {"mask with a jump", 0, {9, 3}, {0x80, 0x08, 0x00, 0x00, 22, 0xE1, 0xE6}, 3, 6, 255},
      // 0xC0: two entries; the first entry's t2 is always there, the last's is absent for a leaf.
      {"mask list, second entry", 0, {3, 3}, {0xC0, 2, 0x01, 0xC1, 0x00, 0x04, 0xC2, 0xE7}, 2, 2, 255},
      {"mask list, first entry", 0, {3, 3}, {0xC0, 2, 0x01, 0xC1, 0x00, 0x04, 0xC2, 0xE7}, 0, 1, 255},
      {"mask list, no entry", 0, {3, 3}, {0xC0, 2, 0x01, 0xC1, 0x00, 0x04, 0xC2, 0xE7}, 1, 7, 255},
      // 0xA0 with K = 2 and a first byte of 0xE0 or more: value 0 is a leaf, others the next node.
      {"value table K=2 leaf rule, 0", 1, {2, 3}, {0xA0, 0xE3, 0x09, 0x00, 0xE5, 0x00}, 0, 3, 0x09},
      {"value table K=2 leaf rule, 1", 1, {2, 3}, {0xA0, 0xE3, 0x09, 0x00, 0xE5, 0x00}, 1, 5, 0},
      // 0xA0, K = 3: value 1 takes the target at 0-1, value 2 the one at 2-3; value 0 the next node.
      {"value table, value 2", 0, {3, 3}, {0xA0, 0xC1, 0x00, 0xC2, 0xE6}, 2, 2, 255},
      {"value table, value 1", 0, {3, 3}, {0xA0, 0xC1, 0x00, 0xC2, 0xE6}, 1, 1, 255},
      {"value table, value 0", 0, {3, 3}, {0xA0, 0xC1, 0x00, 0xC2, 0xE6}, 0, 6, 255},
      // Value lists (h >> 5 values): leaf on match (t1 0xC0-0xDF), leaf on no match (t1 >= 0xE0).
      {"list of two, match takes the leaf", 0, {5, 3}, {0x40, 1, 4, 0xC2, 0xE3}, 4, 2, 255},
      {"list of two, no match the next", 0, {5, 3}, {0x40, 1, 4, 0xC2, 0xE3}, 2, 3, 255},
      {"inverted list, no match takes the leaf", 0, {5, 3}, {0x20, 1, 0xE2, 0xE3}, 0, 2, 255},
      {"inverted list, match the next", 0, {5, 3}, {0x20, 1, 0xE2, 0xE3}, 1, 3, 255},
      {"list with a jump", 0, {5, 3}, {0x20, 1, 0x00, 21, 0xE1, 0xE4}, 1, 4, 255},
      // Ordered attribute (count 0): a match when the threshold is below the value.
      {"threshold below the value", 0, {0, 3}, {0x20, 5, 0xC2, 0xE3}, 6, 2, 255},
      {"threshold not below the value", 0, {0, 3}, {0x20, 5, 0xC2, 0xE3}, 5, 3, 255},
  };
  for (const walk_case& c : cases) {
    fixture_tree t{c.flag, c.counts, c.code};
    const lts::model m = load_fixture(model_bytes({t}));
    const std::uint8_t values[2] = {c.value, 0};
    const lts::walk_result r = lts::walk_tree(m, 0, values, 2);
    EXPECT_EQ(r.cls, c.cls) << c.name;
    EXPECT_EQ(r.extra, c.extra) << c.name;
    EXPECT_FALSE(r.fault) << c.name;
  }
}

TEST(SpellsoundWalk, FaultsAreReported) {
  for (const std::vector<std::uint8_t>& code : std::vector<std::vector<std::uint8_t>>{
           {0x20, 1, 0x7F, 0x00, 0xE1}, {0x20, 1, 0x00, 16, 0xE1}, {0x25, 1, 0xC1, 0xE2}, {0x80, 0x01}}) {
    const lts::model m = load_fixture(model_bytes({fixture_tree{0, {200, 3}, code}}));
    const std::uint8_t values[2] = {1, 0};
    const lts::walk_result r = lts::walk_tree(m, 0, values, 2);
    EXPECT_TRUE(r.fault);
    EXPECT_EQ(r.cls, 0);
  }
}

TEST(SpellsoundModel, RefusesFilesWhoseHeadOrOffsetsLeaveThem) {
  const std::vector<std::uint8_t> good = model_bytes({});
  struct bad_case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<bad_case> cases;
  cases.push_back({"shorter than the head", std::vector<std::uint8_t>(good.begin(), good.begin() + 551)});
  std::vector<std::uint8_t> b = good;
  b[lts::model_offsets_at + 4 * 3 + 2] = 0x10;  // tree 3 far past the end
  cases.push_back({"offset past the end", b});
  b = good;
  b[lts::model_offsets_at] = 0x10;
  b[lts::model_offsets_at + 1] = 0;  // tree 0 inside the head
  cases.push_back({"offset inside the head", b});
  b = good;
  b[lts::model_head_size + 4] = 33;  // tree 0 with 33 attributes
  cases.push_back({"33 attributes", b});
  cases.push_back({"cut inside the last tree", std::vector<std::uint8_t>(good.begin(), good.end() - 2)});
  for (const bad_case& c : cases) {
    lts::model m;
    std::string error;
    EXPECT_FALSE(lts::load_model(c.bytes.data(), c.bytes.size(), m, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_FALSE(m.loaded) << c.name;
    EXPECT_TRUE(m.block.empty()) << c.name;
  }
}

// A US model whose letter trees give each letter a fixed class, and 'b' silent next to another
// 'b'; its stress tree gives class 1 to the first syllable and 0 (or 2 when asked) to others.
std::vector<std::uint8_t> fixed_us_model(int e_class = 0) {
  std::vector<fixture_tree> trees(lts::tree_count);
  std::vector<std::uint32_t> letter_counts = {27, 27, 27, 27, 27, 27, 27, 27, 49, 49, 49, 49};
  auto leaf = [&](int c) { return fixture_tree{0, letter_counts, {static_cast<std::uint8_t>(0xE0 | c)}}; };
  trees['a' - 'a'] = leaf(2);  // ae
  trees['c' - 'a'] = leaf(1);  // k
  trees['t' - 'a'] = leaf(0);  // t
  trees['l' - 'a'] = leaf(1);  // ax l
  trees['h' - 'a'] = leaf(1);  // 0
  trees['w' - 'a'] = leaf(1);  // 0
  trees['e' - 'a'] = leaf(e_class);
  // b: silent when the letter before (attribute 3) or after (attribute 4) is 'b' (1), else b.
  trees['b' - 'a'] = fixture_tree{0, letter_counts, {0x23, 1, 0xC1, 0x24, 1, 0xC1, 0xE0}};
  // stress: attribute 19 (class of the syllable before) is 3 for the first syllable -> class 1.
  std::vector<std::uint32_t> stress_counts(21, 49);
  stress_counts[19] = 4;
  stress_counts[20] = 4;
  trees[lts::stress_tree] = fixture_tree{0, stress_counts, {0x33, 3, 0xC1, 0xE0}};
  return model_bytes(trees);
}

std::string convert_with(const lts::model& us, const lts::model& uk, const char* word, const char* accent,
                         std::size_t capacity = lts::caller_output) {
  std::vector<char> out(capacity + 1, 'X');
  const int a = lts::accent_index(accent);
  lts::CLts converter(&us, &uk);
  if (a >= 0) {
    converter.convert(word, out.data(), capacity, a);
  } else {
    out[0] = '\0';
  }
  EXPECT_EQ(out[capacity], 'X');  // nothing written past the caller's buffer
  return std::string(out.data());
}

TEST(SpellsoundConvert, WordsAccentsAndStress) {
  const lts::model us = load_fixture(fixed_us_model());
  const lts::model none;
  struct convert_case {
    const char* word;
    const char* accent;
    const char* expected;
  };
  const std::vector<convert_case> cases = {
      {"cat", "EN-US", "((k ae t)0)"},  // one syllable: digit 0
      {"cat", "en-us", "((k ae t)0)"},
      {"CaT", "En-Us", "((k ae t)0)"},
      {"catl", "EN-US", "((k ae t)1) ((ax l)0)"},
      {"cat", "EN-AU", ""},
      {"cat", "", ""},
      {"cat", "EN-UK", ""},  // the British model did not load
      {"", "EN-US", ""},
      {"abcdefghijklmnopq", "EN-US", ""},  // 17 letters
      {"ca1t", "EN-US", ""},
      {"cat's", "EN-US", ""},
      {"caté", "EN-US", ""},
      // Every letter silent: a doubled letter is collapsed and the word converted again...
      {"bb", "EN-US", "((b)0)"},
      // ...without one each letter takes its first choice that is not "0".
      {"hw", "EN-US", "((hh w)0)"},
  };
  for (const convert_case& c : cases) EXPECT_EQ(convert_with(us, none, c.word, c.accent), c.expected) << c.word;
}

TEST(SpellsoundConvert, TheLongestReadingFitsAndATooSmallBufferStaysEmpty) {
  // e as "uw ax" (class 11): 16 letters give 32 phones, each a vowel opening a syllable.
  const lts::model us = load_fixture(fixed_us_model(11));
  const lts::model none;
  const std::string longest = convert_with(us, none, "eeeeeeeeeeeeeeee", "EN-US");
  EXPECT_EQ(longest.substr(0, 22), "((uw)1) ((ax)0) ((uw)0");
  EXPECT_LT(longest.size(), lts::max_output);
  EXPECT_EQ(convert_with(us, none, "eeeeeeeeeeeeeeee", "EN-US", longest.size() + 1), longest);
  EXPECT_EQ(convert_with(us, none, "eeeeeeeeeeeeeeee", "EN-US", longest.size()), "");
}

TEST(SpellsoundExports, InitLoadsOnceReportsMissingFilesAndFiniUnloads) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vek-spellsound-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<std::uint8_t> bytes = fixed_us_model();
  std::ofstream((dir / "lts.us").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::string us = (dir / "lts.us").string(), missing = (dir / "none").string();
  char out[lts::caller_output];

  EXPECT_EQ(lts::init(us.c_str(), missing.c_str()), -1);  // the British model did not open
  EXPECT_STREQ(lts::get("cat", out, sizeof out, "EN-US"), "((k ae t)0)");
  EXPECT_STREQ(lts::get("cat", out, sizeof out, "EN-UK"), "");
  EXPECT_EQ(lts::init(missing.c_str(), missing.c_str()), 0);  // the American model is loaded: at once
  EXPECT_EQ(lts::fini(), 0);
  EXPECT_STREQ(lts::get("cat", out, sizeof out, "EN-US"), "");
  EXPECT_EQ(lts::init(missing.c_str(), us.c_str()), -1);  // the American model did not open
  EXPECT_STREQ(lts::get("cat", out, sizeof out, "EN-US"), "");
  lts::fini();
  EXPECT_EQ(lts::init(us.c_str(), nullptr), 0);  // no British path: only the American model
  EXPECT_STREQ(lts::get("catl", out, sizeof out, "en-us"), "((k ae t)1) ((ax l)0)");
  EXPECT_STREQ(lts::get("cat", out, sizeof out, "en-uk"), "");
  lts::fini();
  std::string windows_form = us;  // as the engine names its files
  for (char& c : windows_form)
    if (c == '/') c = '\\';
  EXPECT_EQ(lts::init(windows_form.c_str(), windows_form.c_str()), 0);
  EXPECT_STREQ(lts::get("cat", out, sizeof out, "EN-US"), "((k ae t)0)");
  lts::fini();
  fs::remove_all(dir);
}

}  // namespace spellsound_test

// The Chinese analysis passes that read model sections: phrase prediction, name patterns,
// polyphone programs and the split dictionary, each over small hand-made sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/normalise/cn_analysis.h"
#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/cn_prosody.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/resource.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tests/engine/text/normalise/testutil/text_fixture.h"
#include "tools/feres/cnlex.h"

namespace {

using fe_test::gbk;
using bytes = std::vector<std::uint8_t>;

// Writes the low byte first and drops everything above 16 bits, so callers must keep counts and
// lengths below 65,536.
void put16(bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(bytes& b, std::uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}
// Overwrites four bytes that are already there. The section builders reserve space for an offset
// and fill it in here once the target's place is known.
void set32(bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void append(bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// An instance over a resource file with the front end's heads, speaker 3 and the given sections.
struct model_file {
  fe_test::memory_file file;
  fe_test::work_area work{300000};
  tfe_instance* handle = nullptr;
  tfe_env* env = nullptr;

  // The given sections come after the fixed ones. Creation is checked with EXPECT because a
  // constructor cannot use ASSERT; env is null if it failed.
  explicit model_file(std::vector<feres::section> extra) {
    std::vector<feres::section> sections = {
        fe_test::data_section(fe_test::mode0_rules, fe_test::empty_rules()),
        fe_test::data_section(fe_test::english_rules, fe_test::empty_rules()),
        fe_test::container_section(fe_test::speaker3, {fe_test::data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}",
                                                                             {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})})};
    for (auto& s : extra) sections.push_back(std::move(s));
    file.bytes = feres::container(std::move(sections));
    resource_desc d = file.desc();
    EXPECT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
    env = handle != nullptr ? handle->env : nullptr;
  }
  // The destructor's body runs before the members go, so the instance is released while its file
  // bytes and work area still exist.
  ~model_file() {
    if (handle != nullptr) tfe_destroy(handle);
  }
  section_set* sections() const { return handle->sections; }
};

// A chunk over GBK text, one syllable per character, words of the given lengths (default one
// character each); every syllable Chinese, every word boundary at level 2.
struct chunk_case {
  // Must stay declared before c, whose initialiser takes an address inside this object.
  std::unique_ptr<cn_work> work = std::make_unique<cn_work>();
  cn_chunk* c = &work->chunk;

  explicit chunk_case(const std::string& utf8, const std::vector<int>& words = {}) {
    const std::string text = gbk(utf8);
    cn_stage_reset(c, &work->sentence);
    std::memcpy(c->text, text.data(), text.size());
    c->text_length = static_cast<int>(text.size());
    const int n = c->text_length / 2;
    // Syllables count from 1, two GBK bytes each, so syllable 3 has text offset 4. syllable_count
    // is one more than the last index, which is why the loops here run while k < syllable_count.
    for (int k = 1; k <= n; ++k) {
      cn_syllable& y = c->syllables[k];
      y.kind = 1;
      y.text_offset = static_cast<std::uint16_t>(2 * (k - 1));
      y.tone = 5;
      y.level = 2;
      c->word_length[k] = 1;
      c->prosodic[k] = 1;
    }
    c->syllable_count = n + 1;
    c->flushed = c->text_length;
    int k = 1;
    for (int len : words) {
      for (int j = 0; j < len; ++j) {
        // The first syllable of a word holds its length and the others their negative distance
        // from it: lengths 2, 1, 2 are stored as 2, -1, 1, 2, -1.
        c->word_length[k + j] = static_cast<std::int8_t>(j == 0 ? len : -j);
        c->prosodic[k + j] = c->word_length[k + j];
        // A level belongs to the boundary after its syllable. Those inside a word go to 0, and the
        // word's last syllable keeps level 2.
        if (j + 1 < len) c->syllables[k + j].level = 0;
      }
      k += len;
    }
  }
  std::vector<int> words() const {
    std::vector<int> out;
    for (int k = 1; k < c->syllable_count; ++k)
      if (c->word_length[k] > 0) out.push_back(c->word_length[k]);
    return out;
  }
  // An entry can also carry its inner division in the high bits, such as 0x13 for 1 + 2, so these
  // values are not always plain lengths.
  std::vector<int> groups() const {
    std::vector<int> out;
    for (int k = 1; k < c->syllable_count; ++k)
      if (c->prosodic[k] > 0) out.push_back(c->prosodic[k]);
    return out;
  }
  // Syllables (1-based) after which a phrase break (level 4) falls.
  std::vector<int> phrase_ends() const {
    std::vector<int> out;
    for (int k = 1; k < c->syllable_count; ++k)
      if (c->syllables[k].level >= 4) out.push_back(k);
    return out;
  }
  std::string pinyin(int k) const {
    char text[16];
    const int n = cn_syllable_text(c->syllables[k].code, c->syllables[k].tone, 1, text, sizeof text);
    return std::string(text, static_cast<std::size_t>(n));
  }
  // Sets code and tone together, because pinyin() builds its text from both and would show a mix
  // if only the code changed.
  void read(int k, const char* py) {
    c->syllables[k].code = feres::pinyin_code(py);
    c->syllables[k].tone = pinyin_tone_byte(c->syllables[k].code & 0xf);
  }
};

// Phrase model.

struct feature_table {
  // Bytes per key. Width 0 with no keys and one value makes a table without a condition, used
  // below as the bias.
  int width;
  std::vector<std::uint32_t> keys;  // sorted
  std::vector<int> values;          // raw 16-bit values
};

// A feature table's bytes: end offset, keys, values high byte first.
bytes table_bytes(const feature_table& t) {
  bytes b;
  // The end offset is where the keys stop and the values begin, counted from the table's start.
  // One 1-byte key gives 5, and the table is 7 bytes long.
  put32(b, static_cast<std::uint32_t>(4 + t.keys.size() * t.width));
  for (std::uint32_t k : t.keys)
    for (int i = 0; i < t.width; ++i) b.push_back(static_cast<std::uint8_t>(k >> (8 * i)));
  for (int v : t.values) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  }
  return b;
}

// The phrase section: descriptors for the word lists, the word area, then the tables by number.
bytes phrase_section(const std::vector<std::pair<int, feature_table>>& tables, const std::uint32_t lists[4] = nullptr,
                     const std::string& words = "") {
  // The 20-byte head is the directory's offset followed by four list descriptors. The word area
  // follows directly, so the directory's place depends on the length of the words.
  bytes b(20, 0);
  append(b, words);
  const std::uint32_t t = static_cast<std::uint32_t>(b.size());
  set32(b, 0, t);
  // A descriptor has a list's start within the word area in its low half and its first feature
  // number in the high half. A list ends where the next begins, so four equal starts mean that all
  // lists are empty.
  for (int i = 0; i < 4; ++i) set32(b, 4 + 4 * i, lists != nullptr ? lists[i] : static_cast<std::uint32_t>(words.size()));
  b.resize(b.size() + 4 * prosody_table_count, 0);
  for (const auto& [number, table] : tables) {
    // Noted before the table is appended, so the entry points at the table's first byte. Entries
    // left at 0 mean that the model has no such table.
    set32(b, t + 4 * number, static_cast<std::uint32_t>(b.size()));
    const bytes tb = table_bytes(table);
    b.insert(b.end(), tb.begin(), tb.end());
  }
  return b;
}

feres::section phrases(bytes b) { return fe_test::data_section("{dcf706f0-77ba-4632-a3dd-797924db941a}", std::move(b)); }

TEST(ChinesePhrases, TablesAddToTheScoresByTheirFlags) {
  // Bias 100 (no-break only); POS 5 of the word before the boundary: 50 to both scores (so the
  // break score falls); POS 7 after it: -30 to the no-break score.
  model_file f({phrases(phrase_section({{0, {0, {}, {100}}},
                                        {14, {1, {5}, {0x8000 | 50}}},
                                        {15, {1, {7}, {0x4000 | 30}}},
                                        {63, {2, {2}, {0x8000 | 0x4000 | 7}}}}))});
  cn_models m{};
  cn_pph_load(f.env, &m, f.sections());
  ASSERT_NE(m.phrases, nullptr);
  // Words start at item 2; the items around them are padding with feature 1. The two words here
  // have POS 5 and 7, two syllables and one.
  std::vector<prosody_item> items(7);
  for (auto& it : items) it.feature = 1;
  items[2] = {0, 2, 5, 2, 0, 0};
  items[3] = {0, 1, 7, 3, 0, 0};
  std::uint32_t offsets[prosody_table_count];
  // The offsets are read from the stream's current position, so it has to be moved to the
  // directory first.
  m.phrases->pos = m.phrases->base + m.phrase_directory;
  ASSERT_NE(stream_read_u32s(f.env, m.phrases, offsets, prosody_table_count), 0);
  prosody_cart_apply(f.env, m.phrases, 3, offsets, items.data(), 7);
  ASSERT_NE(f.env->status, 0);
  // Bit 0x4000 makes a value negative, and bit 0x8000 also applies it to b with the opposite sign.
  // 0xc007 is thus -7 for n and +7 for b, which brings the totals to 113 and -43.
  EXPECT_EQ(items[2].n, 100 + 50 - 30 - 7);  // two syllables before it: -7 to both
  EXPECT_EQ(items[2].b, -50 + 7);
  // The second word meets none of the conditions: its POS is 7, not 5, the item after it has POS
  // 0, and it has one syllable. Only the bias is left.
  EXPECT_EQ(items[3].n, 100);
  EXPECT_EQ(items[3].b, 0);
  EXPECT_EQ(prosody_find_u32(offsets, 0, 1), -1);
  const std::uint32_t sorted[] = {3, 9, 40};
  EXPECT_EQ(prosody_find_u32(sorted, 3, 40), 2);
  EXPECT_EQ(prosody_find_u32(sorted, 3, 4), -1);
  cn_pph_unload(f.env, &m);
}

TEST(ChinesePhrases, FeaturesFromTheWordArea) {
  // Two-character list 三百 甲乙 with first feature 10; no one-character words.
  const std::uint32_t lists[4] = {0, 0 | 10u << 16, 8, 8};
  model_file f({phrases(phrase_section({}, lists, gbk("三百甲乙")))});
  cn_models m{};
  cn_pph_load(f.env, &m, f.sections());
  ASSERT_NE(m.phrases, nullptr);
  chunk_case k("甲乙丙三百", {2, 1, 2});
  // A word's POS is read from its first syllable, here 1 for 甲乙 and 4 for 三百.
  k.c->syllables[1].pos = 6;
  k.c->syllables[4].pos = 9;
  prosody_item items[16];
  int count = 0;
  prosody_features(f.env, &m, k.c, items, &count);
  // Three words plus five padding items: two before the words and three after them.
  ASSERT_EQ(count, 8);
  EXPECT_EQ(items[0].feature, 1);
  EXPECT_EQ(items[2].feature, 13);  // 甲乙: 2 + 10 + rank 1
  EXPECT_EQ(items[3].feature, 0);   // 丙: unknown
  // 三百 has rank 0 in its list: 2 + 10 + 0. The numbers follow the order of the word area, so
  // moving a word there changes its feature.
  EXPECT_EQ(items[4].feature, 12);
  EXPECT_EQ(items[2].syllables, 2);
  EXPECT_EQ(items[2].pos, 6);
  // The number of the word's last syllable in the chunk, counted from 1, and not the syllable's
  // place in the word.
  EXPECT_EQ(items[4].last, 5);
  EXPECT_EQ(items[7].feature, 1);
  cn_pph_unload(f.env, &m);
}

// A model that scores every boundary as a likely break (bias -1000 to both scores), or as no break.
bytes strong(bool breaks) { return phrase_section({{0, {0, {}, {0x8000 | (breaks ? 0x4000 : 0) | 1000}}}}); }

TEST(ChinesePhrases, ConstraintsAndNumbers) {
  model_file f({phrases(strong(true))});
  cn_models m{};
  cn_pph_load(f.env, &m, f.sections());
  ASSERT_NE(m.phrases, nullptr);
  const struct {
    const char* text;
    std::vector<int> words;
    int user_start;  // syllable with flag 0x08, 0 none
    std::vector<int> ends;
  } cases[] = {
      {"三百五十六", {2, 3}, 0, {}},     // never after 百 before a digit
      {"三万五千", {2, 2}, 0, {2}},      // 万 allows it
      {"甲乙丙丁", {2, 2}, 0, {2}},
      {"甲乙丙丁", {2, 2}, 3, {}},       // a user group start is never a break
  };
  for (const auto& tc : cases) {
    chunk_case k(tc.text, tc.words);
    // Set after the chunk is built and before prediction, which reads the flags to find boundaries
    // it must not break.
    if (tc.user_start != 0) k.c->syllables[tc.user_start].flags |= cn_flag_user_word;
    cn_predict_phrases(f.env, &m, k.c);
    ASSERT_NE(f.env->status, 0);
    std::vector<int> inner = k.phrase_ends();
    // A break after the final syllable is the end of the text, not a choice of the model, so it is
    // removed before comparing.
    if (!inner.empty() && inner.back() == k.c->syllable_count - 1) inner.pop_back();
    EXPECT_EQ(inner, tc.ends) << tc.text;
  }
  // A 0x40 mark forces a break where the level is 0, and fixes it.
  chunk_case marked("甲乙丙丁", {2, 2});
  marked.c->syllables[2].level = 0;
  marked.c->syllables[2].flags |= cn_flag_mark_40;
  cn_predict_phrases(f.env, &m, marked.c);
  // The mark wins over level 0, which otherwise keeps a boundary closed, as syllable 1 of the next
  // case shows.
  EXPECT_EQ(marked.c->syllables[2].level, 4);
  EXPECT_NE(marked.c->syllables[2].flags & cn_flag_fixed, 0);
  // A fixed level below 4 stays unbroken; a level inside a word (0) is never raised.
  chunk_case fixed("甲乙丙丁", {2, 2});
  fixed.c->syllables[2].flags |= cn_flag_fixed;
  cn_predict_phrases(f.env, &m, fixed.c);
  EXPECT_EQ(fixed.c->syllables[2].level, 2);
  EXPECT_EQ(fixed.c->syllables[1].level, 0);
  cn_pph_unload(f.env, &m);
}

TEST(ChinesePhrases, ShortSentencesWithoutLikelyBreaksStayWhole) {
  // Each boundary gets +1000 for no break and -1000 for a break, so no division is likely by
  // score. The two texts differ in what their length allows: 15 syllables against 17.
  model_file f({phrases(strong(false))});
  cn_models m{};
  cn_pph_load(f.env, &m, f.sections());
  ASSERT_NE(m.phrases, nullptr);
  chunk_case fifteen("甲乙丙甲乙丙甲乙丙甲乙丙甲乙丙", {2, 2, 2, 2, 2, 2, 3});
  cn_predict_phrases(f.env, &m, fifteen.c);
  EXPECT_TRUE(fifteen.phrase_ends().empty());
  // Past fifteen syllables the best of the unlikely breaks is taken.
  chunk_case seventeen("甲乙甲乙甲乙甲乙甲乙甲乙甲乙甲乙丙", {2, 2, 2, 2, 2, 2, 2, 2, 1});
  cn_predict_phrases(f.env, &m, seventeen.c);
  EXPECT_FALSE(seventeen.phrase_ends().empty());
  cn_pph_unload(f.env, &m);
}

TEST(ChinesePhrases, AModelThatDoesNotFitStaysOff) {
  bytes b = strong(true);
  // Leaves the 20-byte head and room for five directory entries, although the directory must reach
  // at least table 63.
  b.resize(40);  // the table directory cut off
  model_file f({phrases(b)});
  cn_models m{};
  cn_pph_load(f.env, &m, f.sections());
  EXPECT_EQ(m.phrases, nullptr);
  // A model that cannot be used is left out without an error, and prediction then leaves the
  // levels as they were: not even the last syllable gets a phrase end.
  EXPECT_NE(f.env->status, 0);
  chunk_case k("甲乙丙丁", {2, 2});
  cn_predict_phrases(f.env, &m, k.c);
  EXPECT_EQ(k.phrase_ends().size(), 0u);
}

// Name patterns.

struct trie_node {
  char letter;
  std::vector<trie_node> children;
  bool terminal = false;
  // Written only for a terminal node, which therefore takes eight bytes instead of four.
  std::uint32_t value = 0;
};

// Packs the threshold in bits 0-15, the POS in 16-23, before in 24-27 and the word count in 28-31,
// so the last two must stay below 16. pattern(0, 16, 2, 7) is 0x72100000.
std::uint32_t pattern(int threshold, int pos, int before, int words) {
  return static_cast<std::uint32_t>(threshold) | static_cast<std::uint32_t>(pos) << 16 |
         static_cast<std::uint32_t>(before) << 24 | static_cast<std::uint32_t>(words) << 28;
}

// Writes all nodes of one list side by side, then each node's children. A parent can name its
// children by a single offset and a count only because siblings are adjacent.
void lay_out(const std::vector<trie_node>& list, bytes& out) {
  std::vector<std::size_t> at;
  for (const auto& n : list) {
    at.push_back(out.size());
    // A placeholder: the offset of the children isn't known until the whole list has been written.
    put32(out, 0);
    if (n.terminal) put32(out, n.value);
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::uint32_t child = 0;
    if (!list[i].children.empty()) {
      child = static_cast<std::uint32_t>(out.size());
      lay_out(list[i].children, out);
    }
    // The node word holds the letter in bits 0-7, the child count in 8-14, the terminal mark in
    // bit 15 and the child offset in 16-31. A list is thus limited to 127 nodes, and child offsets
    // to 65,535.
    set32(out, at[i],
          static_cast<std::uint8_t>(list[i].letter) | static_cast<std::uint32_t>(list[i].children.size()) << 8 |
              (list[i].terminal ? 0x8000u : 0u) | child << 16);
  }
}

// A chain of letters from the root; the last node is terminal with the value.
trie_node chain(const std::string& letters, std::uint32_t value) {
  // Built from the last letter backwards, since each node holds its child by value. The string
  // must not be empty.
  trie_node last{letters.back(), {}, true, value};
  for (int i = static_cast<int>(letters.size()) - 2; i >= 0; --i) last = trie_node{letters[i], {last}};
  return last;
}

feres::section names(const std::vector<trie_node>& root) {
  bytes b;
  // The root list starts at byte 4, after a zero field and the root count. Child offsets count
  // from the section's start because these four bytes are already in the buffer when the nodes are
  // laid out.
  put16(b, 0);
  put16(b, static_cast<std::uint32_t>(root.size()));
  lay_out(root, b);
  return fe_test::data_section("{41005f49-a9e2-4d7f-83e6-b916278a1114}", std::move(b));
}

// Every word a lexicon word with the given cost.
void lexicon_words(chunk_case& k, int cost) {
  // Id and cost go on the first syllable of each word. The same id serves every word, whatever its
  // length, since only its being non-zero matters to these cases.
  for (int j = 1; j < k.c->syllable_count; ++j)
    if (k.c->word_length[j] > 0) k.c->word_id[j] = 0x1000001, k.c->cost[j] = static_cast<std::uint8_t>(cost);
}

TEST(ChineseNames, TransliterationsGroupByTheirFifthSyllable) {
  // Start record, seven one-syllable words, end record.
  model_file f({names({chain("qdddddddk", pattern(0, 16, 2, 7))})});
  cn_models m{};
  cn_names_load(f.env, &m, f.sections());
  ASSERT_NE(m.names, nullptr);
  ASSERT_EQ(m.name_root_children, 1);
  const struct {
    // With 尔 as the fifth syllable the name divides as 亚历, 山大, 尔克斯; with 贝 it divides as 亚历, 山大贝,
    // 克斯.
    const char* text;
    std::vector<int> groups;
  } cases[] = {{"亚历山大尔克斯", {2, 2, 3}}, {"亚历山大贝克斯", {2, 3, 2}}};
  for (const auto& tc : cases) {
    chunk_case k(tc.text);
    lexicon_words(k, 231);
    // Gives each syllable a word number of its own, so the equal numbers of syllables 1 and 7
    // checked below can come only from joining the name.
    for (int j = 1; j < k.c->syllable_count; ++j) k.c->syllables[j].word = static_cast<std::uint8_t>(j - 1);
    cn_find_names(f.env, &m, k.c, 1);
    ASSERT_NE(f.env->status, 0);
    EXPECT_EQ(k.words(), std::vector<int>{7}) << tc.text;
    // The joined name is not a lexicon word, so its id is cleared, and its POS comes from the
    // pattern.
    EXPECT_EQ(k.c->word_id[1], 0u);
    EXPECT_EQ(k.groups(), tc.groups) << tc.text;
    EXPECT_EQ(k.c->syllables[1].pos, 16);
    EXPECT_EQ(k.c->syllables[3].pos, 16);
    EXPECT_EQ(k.c->syllables[7].word, k.c->syllables[1].word);
  }
  cn_names_unload(f.env, &m);
}

TEST(ChineseNames, RepeatedWordsAndThresholds) {
  // q 5, d on a dear word 48, then n: free on a repeated word, else -90 on a cheap one.
  model_file f({names({chain("qdn", pattern(200, 16, 2, 2)), chain("qd", pattern(231, 17, 2, 1))})});
  cn_models m{};
  cn_names_load(f.env, &m, f.sections());
  ASSERT_NE(m.names, nullptr);
  chunk_case same("天天");
  lexicon_words(same, 231);
  // Set after lexicon_words, which would overwrite it. The low cost would bring the n step's -90,
  // but 天 repeats the word before it, so the score stays at 231 and passes the threshold of 200.
  same.c->cost[2] = 10;
  cn_find_names(f.env, &m, same.c, 1);
  EXPECT_EQ(same.words(), std::vector<int>{2});
  EXPECT_EQ(same.groups(), std::vector<int>{2});
  chunk_case other("天地");
  lexicon_words(other, 231);
  other.c->cost[2] = 10;
  // 天地 repeats nothing and loses the 90. The shorter pattern stops at 231, which equals its
  // threshold, and a score has to be above it.
  cn_find_names(f.env, &m, other.c, 1);
  EXPECT_EQ(other.words(), (std::vector<int>{1, 1}));  // 141 not above 200; 231 not below 231
  EXPECT_EQ(other.c->syllables[1].pos, 0);
  cn_names_unload(f.env, &m);
}

TEST(ChineseNames, ShortNamesAndExtendedWords) {
  // One plus two syllables: 0x13. Five words 1 1 1 2 1: the two-syllable word takes the last one.
  model_file f({names({chain("qdok", pattern(0, 16, 2, 2)), chain("qdddodk", pattern(0, 18, 2, 5))})});
  cn_models m{};
  cn_names_load(f.env, &m, f.sections());
  chunk_case short_name("王小明", {1, 2});
  lexicon_words(short_name, 231);
  cn_find_names(f.env, &m, short_name.c, 1);
  EXPECT_EQ(short_name.words(), std::vector<int>{3});
  EXPECT_EQ(short_name.groups(), std::vector<int>{0x13});
  // In both patterns o stands where the two-syllable word is: 小明 above, and 丁戊 here. Six syllables
  // become two groups of three, 甲乙丙 and 丁戊己.
  chunk_case long_name("甲乙丙丁戊己", {1, 1, 1, 2, 1});
  lexicon_words(long_name, 231);
  cn_find_names(f.env, &m, long_name.c, 1);
  EXPECT_EQ(long_name.words(), std::vector<int>{6});
  EXPECT_EQ(long_name.groups(), (std::vector<int>{3, 3}));
  EXPECT_EQ(long_name.c->syllables[4].pos, 18);
  cn_names_unload(f.env, &m);
}

TEST(ChineseNames, ChildrenOutsideTheSectionClearTheStatus) {
  bytes b;
  put16(b, 0);
  put16(b, 1);
  // Claims three children at offset 0x7000 in a section of eight bytes. Loading does not follow
  // child offsets, so the fault shows only when names are searched.
  put32(b, 'q' | 3u << 8 | 0x7000u << 16);
  model_file f({fe_test::data_section("{41005f49-a9e2-4d7f-83e6-b916278a1114}", b)});
  cn_models m{};
  cn_names_load(f.env, &m, f.sections());
  ASSERT_NE(m.names, nullptr);
  chunk_case k("甲乙");
  cn_find_names(f.env, &m, k.c, 1);
  EXPECT_EQ(f.env->status, 0);
  EXPECT_EQ(k.words(), (std::vector<int>{1, 1}));
  // The search left the status at 0; it is set again before the names are unloaded and the
  // instance is destroyed.
  f.env->status = 1;
  cn_names_unload(f.env, &m);
}

TEST(ChineseNames, ATrieLeadingBackToItselfStops) {
  // Two q nodes whose children are the same two nodes: every word doubles the paths.
  bytes b;
  put16(b, 0);
  put16(b, 2);
  // Offset 4 is the root list itself, so the walk never reaches a leaf.
  put32(b, 'q' | 2u << 8 | 4u << 16);
  put32(b, 'q' | 2u << 8 | 4u << 16);
  model_file f({fe_test::data_section("{41005f49-a9e2-4d7f-83e6-b916278a1114}", b)});
  cn_models m{};
  cn_names_load(f.env, &m, f.sections());
  ASSERT_NE(m.names, nullptr);
  // Forty one-syllable words, which would mean about two to the power of 40 paths if the walk had
  // no bound. The search must end with the status set and the words unchanged.
  chunk_case k("甲乙丙丁甲乙丙丁甲乙丙丁甲乙丙丁甲乙丙丁甲乙丙丁甲乙丙丁甲乙丙丁甲乙丙丁甲乙丙丁");
  cn_find_names(f.env, &m, k.c, 1);
  EXPECT_NE(f.env->status, 0);
  EXPECT_EQ(k.words().size(), 40u);
  cn_names_unload(f.env, &m);
}

// Polyphone programs.

struct poly_item {
  int op;
  // Counted in words from the one being read: 1 is the next word and -1 the one before. Values
  // around 50 count from where the rule's first item matched.
  int position;
  int span;
  bytes operand;  // with its uint16 length for ops 2-7
};

bytes item_bytes(const poly_item& i) {
  // The position goes through a signed byte, so -1 is stored as 0xff.
  bytes b = {static_cast<std::uint8_t>(i.op), static_cast<std::uint8_t>(static_cast<std::int8_t>(i.position)),
             static_cast<std::uint8_t>(i.span)};
  b.insert(b.end(), i.operand.begin(), i.operand.end());
  return b;
}

bytes texts(const std::vector<std::string>& words) {
  bytes body;
  for (const auto& w : words) {
    const std::string g = gbk(w);
    // Each text has its own length byte, and the 16-bit length in front covers those bytes too: 业
    // alone gives a length of 3, then 2, then its two bytes.
    body.push_back(static_cast<std::uint8_t>(g.size()));
    append(body, g);
  }
  bytes b;
  put16(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// The length in front does not count its own two bytes: two items without operands, the score, the
// index and a zero byte give 10, for 12 bytes in all.
bytes rule(const poly_item& first, const poly_item& second, int score, int index) {
  bytes body = item_bytes(first);
  const bytes s = item_bytes(second);
  body.insert(body.end(), s.begin(), s.end());
  // Goes through a signed 16-bit value so that a negative score keeps its bit pattern instead of
  // spilling into the bytes that follow.
  put16(body, static_cast<std::uint16_t>(static_cast<std::int16_t>(score)));
  body.push_back(static_cast<std::uint8_t>(index));
  body.push_back(0);
  bytes b;
  put16(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

struct poly_program {
  std::string key;  // UTF-8, one or two characters
  // Added to the score of the reading the syllable already has, so that reading stays unless a
  // rule gives another one more.
  int bonus;
  std::vector<const char*> first, second;  // candidate readings
  std::vector<bytes> rules;
};

feres::section poly_section(std::vector<poly_program> programs, const std::string& pos_letters = "") {
  // Ordered by the GBK bytes, the form in which the keys are written; the order of the UTF-8
  // source strings can differ.
  std::sort(programs.begin(), programs.end(), [](const poly_program& a, const poly_program& b) { return gbk(a.key) < gbk(b.key); });
  std::vector<const poly_program*> by_len[2];
  // Index 0 takes keys of one character and index 1 those of two. Any other key length would index
  // outside the array.
  for (const auto& p : programs) by_len[gbk(p.key).size() / 2 - 1].push_back(&p);
  // Room for the head: ten bytes for each key length, one for the letter count and four for the
  // letters' offset. It is filled last, when all offsets are known.
  bytes b(25, 0);
  std::uint32_t keys[2], offsets[2];
  std::vector<std::size_t> slots[2];
  for (int l = 0; l < 2; ++l) {
    keys[l] = static_cast<std::uint32_t>(b.size());
    for (const auto* p : by_len[l]) append(b, gbk(p->key));
    offsets[l] = static_cast<std::uint32_t>(b.size());
    // Notes where each program's offset goes and reserves its four bytes, in the same order as the
    // keys, since a key and its offset are matched by rank.
    for (std::size_t i = 0; i < by_len[l].size(); ++i) slots[l].push_back(b.size()), put32(b, 0);
  }
  const std::uint32_t letters = static_cast<std::uint32_t>(b.size());
  append(b, pos_letters);
  for (int l = 0; l < 2; ++l)
    for (std::size_t i = 0; i < by_len[l].size(); ++i) {
      const poly_program& p = *by_len[l][i];
      set32(b, slots[l][i], static_cast<std::uint32_t>(b.size()));
      put16(b, static_cast<std::uint32_t>(p.bonus));
      // Both candidate counts share a byte, so each can be at most 15. 重新, with two readings for
      // its first character and one for its second, gives 0x12.
      b.push_back(static_cast<std::uint8_t>(p.first.size() | p.second.size() << 4));
      for (const char* r : p.first) put16(b, feres::pinyin_code(r));
      for (const char* r : p.second) put16(b, feres::pinyin_code(r));
      for (const auto& r : p.rules) b.insert(b.end(), r.begin(), r.end());
    }
  bytes head;
  for (int l = 0; l < 2; ++l) {
    put16(head, static_cast<std::uint32_t>(by_len[l].size()));
    put32(head, keys[l]);
    put32(head, offsets[l]);
  }
  head.push_back(static_cast<std::uint8_t>(pos_letters.size()));
  put32(head, letters);
  std::copy(head.begin(), head.end(), b.begin());
  return fe_test::data_section("{c7e90eec-5500-45ed-8df5-186c33183903}", std::move(b));
}

// Op 9 takes no operand and holds at any place; it fills the half of a rule that sets no
// condition.
const poly_item always{9, 0, 0, {}};

TEST(ChinesePolyphones, RulesScoreTheCandidates) {
  // 行 starts as xing2, which gets the bonus of 10. 业 as the next word gives 50 to candidate 1, so
  // hang2 wins; without 业 the 10 decides, whichever reading is current.
  const poly_program hang{"行", 10, {"xing2", "hang2"}, {}, {rule({4, 1, 0, texts({"业"})}, always, 50, 1)}};
  const poly_program chong{"重新", 10, {"chong2", "zhong4"}, {"xin1"}, {rule(always, always, 50, 0)}};
  model_file f({poly_section({hang, chong})});
  cn_models m{};
  // No lexicon is loaded in these tests, so the mode that loading one leaves at 1 is set by hand.
  m.mode = 1;
  cn_poly_load(f.env, &m, f.sections());
  ASSERT_NE(m.poly, nullptr);
  const struct {
    const char* text;
    std::vector<int> words;
    std::vector<const char*> before;
    std::vector<const char*> after;
  } cases[] = {
      {"行业", {1, 1}, {"xing2", "ye4"}, {"hang2", "ye4"}},
      {"行走", {1, 1}, {"xing2", "zou3"}, {"xing2", "zou3"}},   // no rule: the current reading wins by the bonus
      {"行走", {1, 1}, {"hang2", "zou3"}, {"hang2", "zou3"}},
      {"重新", {2}, {"zhong4", "xin1"}, {"chong2", "xin1"}},
  };
  for (const auto& tc : cases) {
    chunk_case k(tc.text, tc.words);
    for (std::size_t i = 0; i < tc.before.size(); ++i) k.read(static_cast<int>(i + 1), tc.before[i]);
    cn_pick_readings(f.env, &m, k.c, false);
    ASSERT_NE(f.env->status, 0);
    for (std::size_t i = 0; i < tc.after.size(); ++i) EXPECT_EQ(k.pinyin(static_cast<int>(i + 1)), tc.after[i]) << tc.text << i;
  }
  // A user reading keeps its syllable; with the user form it takes the tone of a matching winner.
  chunk_case user("行业", {1, 1});
  user.read(1, "xing2");
  user.c->syllables[1].flags = cn_flag_user_reading;
  cn_pick_readings(f.env, &m, user.c, false);
  // The rule for 业 would have given hang2 here, as in the first case above.
  EXPECT_EQ(user.pinyin(1), "xing2");
  cn_poly_unload(f.env, &m);
}

TEST(ChinesePolyphones, PositionsAndChaining) {
  // Op 0 before the first word; a chain from where the first item matched (position 51: the
  // word after it).
  const poly_program hang{"行", 10, {"xing2", "hang2"}, {},
                          {rule({0, -1, 0, {}}, always, 50, 1),
                           rule({4, 1, 3, texts({"业"})}, {4, 51, 0, texts({"乙"})}, 100, 0)}};
  model_file f({poly_section({hang})});
  cn_models m{};
  m.mode = 1;
  cn_poly_load(f.env, &m, f.sections());
  ASSERT_NE(m.poly, nullptr);
  // In 走行甲业乙 the first item starts at 甲, one word after 行, and its span of 3 lets it find 业 one
  // further on. Position 51 is then 乙. If 乙 is missing or another word stands there, the whole
  // rule fails and the bonus keeps hang2.
  const struct {
    const char* text;
    int syllable;  // of 行
    const char* before;
    const char* expected;
  } cases[] = {
      {"行走", 1, "xing2", "hang2"},       // nothing before the first word: 50 to hang2
      {"走行", 2, "hang2", "hang2"},       // no rule: the current reading by the bonus
      {"走行甲业乙", 2, "hang2", "xing2"},  // 业, then 乙 right after it: 100 to xing2
      {"走行甲业", 2, "hang2", "hang2"},
      {"走行甲业丙", 2, "hang2", "hang2"},
  };
  for (const auto& tc : cases) {
    chunk_case k(tc.text);
    k.read(tc.syllable, tc.before);
    cn_pick_readings(f.env, &m, k.c, false);
    EXPECT_EQ(k.pinyin(tc.syllable), tc.expected) << tc.text;
  }
  cn_poly_unload(f.env, &m);
}

TEST(ChinesePolyphones, BrokenProgramsAndScoreIndices) {
  // The length's low byte is 10; changed to 0xff, it claims 255 bytes where 10 follow.
  bytes past = rule(always, always, 50, 1);
  past[0] = 0xff;  // a rule longer than its program
  const poly_program hang{"行", 10, {"xing2", "hang2"}, {}, {rule(always, always, 500, 25), past}};
  // An operand running past the program ends it: the rule after it is not read.
  const poly_program yue{"乐", 0, {"le4", "yue4"}, {}, {rule({4, 0, 0, {0xff, 0x7f}}, always, 50, 1), rule(always, always, 50, 1)}};
  model_file f({poly_section({hang, yue})});
  cn_models m{};
  m.mode = 1;
  cn_poly_load(f.env, &m, f.sections());
  ASSERT_NE(m.poly, nullptr);
  chunk_case k("行乐");
  k.read(1, "xing2");
  k.read(2, "le4");
  cn_pick_readings(f.env, &m, k.c, false);
  ASSERT_NE(f.env->status, 0);
  EXPECT_EQ(k.pinyin(1), "xing2");  // index 25 is no score
  // This program has a bonus of 0, so 50 points from the rule after the bad operand would be
  // enough to turn the reading into yue4.
  EXPECT_EQ(k.pinyin(2), "le4");
  cn_poly_unload(f.env, &m);
}

TEST(ChinesePolyphones, FiredRulesScorePosLetters) {
  // Candidates 0 and 1, POS letters n and v at scores 2 and 3.
  const poly_program hang{"行", 10, {"xing2", "hang2"}, {}, {rule(always, always, 300, 3)}};
  model_file f({poly_section({hang}, "nv")});
  cn_models m{};
  m.mode = 1;
  cn_poly_load(f.env, &m, f.sections());
  ASSERT_NE(m.poly, nullptr);
  chunk_case k("行");
  k.read(1, "xing2");
  k.c->syllables[1].pos = pos_from_letter('n');
  cn_pick_readings(f.env, &m, k.c, false);
  // The score indices run on from the candidate readings into the POS letters, so the 300 at index
  // 3 changes the POS from n to v and gives no reading any points.
  EXPECT_EQ(k.c->syllables[1].pos, pos_from_letter('v'));
  cn_poly_unload(f.env, &m);
}

// Long-word splitting over a small lexicon: 甲乙 and 乙丙 cost the same, so segmentation takes
// 甲乙 | 丙; the split dictionary may prefer 甲 | 乙丙.
struct split_fixture : ::testing::Test {
  static inline const std::string jia = "\xbc\xd7", yi = "\xd2\xd2", bing = "\xb1\xfb", ding = "\xb6\xa1";
  std::unique_ptr<model_file> file;
  cn_models models{};
  std::unique_ptr<cn_work> records = std::make_unique<cn_work>();
  cn_chunk* c = &records->chunk;

  // The layout fits one key only, because the offsets are fixed: count (2 bytes), key (4) and
  // block offset (4) put the block at 10; its count (2), length (1) and text offset (4) put the
  // text at 17.
  static bytes split_section(std::uint8_t mask, const std::string& further) {
    bytes b;
    put16(b, 1);
    append(b, jia + yi);
    put32(b, 10);
    put16(b, 1);  // the block at 10
    b.push_back(static_cast<std::uint8_t>(further.size() / 2));
    put32(b, 17);
    append(b, further);
    // Bit 0 stands for the key's second character and bit 1 for the one after it; a set bit starts
    // a word there. 0x01 divides 甲乙丙 as 甲 | 乙丙, and 0x02 as 甲乙 | 丙.
    b.push_back(mask);
    return b;
  }
  void open(std::uint8_t mask, const std::string& further) {
    using feres::pinyin_code;
    std::vector<feres::cn_char_entry> chars = {
        {jia, {pinyin_code("jia3")}, 0, "n", 40, false},
        {yi, {pinyin_code("yi3")}, 0, "n", 40, false},
        {bing, {pinyin_code("bing3"), pinyin_code("bing1")}, 0, "n", 40, false},
        {ding, {pinyin_code("ding1")}, 0, "n", 40, false},
    };
    // Both divisions cost 20 + 40 = 60, so cost alone cannot decide. 乙丙 uses reading index 1 of 丙,
    // bing1, which makes it visible whether the word's readings were applied after a new division.
    std::vector<feres::cn_word_entry> words = {
        {jia + yi, {0, 0}, "n", 20, 0},
        {yi + bing, {0, 1}, "n", 20, 0},
    };
    bytes lexicon;
    std::string error;
    ASSERT_TRUE(feres::cn_lexicon_bytes(chars, words, lexicon, error)) << error;
    file = std::make_unique<model_file>(std::vector<feres::section>{
        fe_test::data_section("{1dae236a-73c2-45d3-bb04-a780116bcdad}", std::move(lexicon)),
        fe_test::data_section("{dd4a748b-f760-4879-af47-feb176ff359d}", split_section(mask, further))});
    ASSERT_NE(file->env, nullptr);
    cn_lex_load(file->env, &models, file->sections(), nullptr);
    cn_rules_load(file->env, &models, file->sections());
    ASSERT_NE(models.split, nullptr);
    cn_stage_reset(c, &records->sentence);
  }
  void TearDown() override {
    if (file != nullptr && file->env != nullptr) {
      // Both models are released here while the instance still exists; the file member that owns
      // it is destroyed after TearDown.
      file->env->status = 1;
      cn_rules_unload(file->env, &models);
      cn_lex_unload(file->env, &models);
    }
  }
  // Appends to the text already in the chunk, so a new sentence needs cn_stage_reset first.
  void segment(const std::string& text) {
    std::memcpy(c->text + c->text_length, text.data(), text.size());
    c->text_length += static_cast<int>(text.size());
    cn_segment(file->env, &models, c);
  }
  std::vector<int> words() const {
    std::vector<int> out;
    for (int k = 1; k < c->syllable_count; ++k)
      if (c->word_length[k] > 0) out.push_back(c->word_length[k]);
    return out;
  }
};

TEST_F(split_fixture, ASpanIsDividedByItsMask) {
  open(0x01, bing);  // 乙 starts a word, 丙 does not
  // The result is the block's offset in the section. 0 means no entry, and the order of the
  // characters counts.
  EXPECT_EQ(cn_split_lookup(file->env, &models, (jia + yi).data()), 10u);
  EXPECT_EQ(cn_split_lookup(file->env, &models, (yi + jia).data()), 0u);
  segment(jia + yi + bing);
  ASSERT_NE(file->env->status, 0);
  EXPECT_EQ(words(), (std::vector<int>{1, 2}));
  // The new word 乙丙 is looked up again and has its own lexicon id, not one left over from the
  // first segmentation.
  EXPECT_NE(c->word_id[2], 0u);
  char text[16];
  const int n = cn_syllable_text(c->syllables[3].code, c->syllables[3].tone, 1, text, sizeof text);
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), "bing1");  // the word's own reading index
  EXPECT_EQ(c->syllables[2].word, c->syllables[3].word);
}

TEST_F(split_fixture, AgreeingOrUnmatchedSpansStay) {
  open(0x02, bing);  // 丙 starts a word: as segmented
  segment(jia + yi + bing);
  EXPECT_EQ(words(), (std::vector<int>{2, 1}));
  int end = 0;
  std::uint8_t mask[2] = {};
  EXPECT_EQ(cn_split_check(file->env, &models, c, 1, 10, &end, mask), 0);
  // The span ends at syllable 3: the two characters of the key and the one that follows it.
  EXPECT_EQ(end, 3);
  // Other characters after the key: no candidate.
  cn_stage_reset(c, &records->sentence);
  segment(jia + yi + ding);
  EXPECT_EQ(words(), (std::vector<int>{2, 1}));
  // 丁 does not match the text stored after the key, so 255 reports that nothing fits, although the
  // key itself is found.
  EXPECT_EQ(cn_split_check(file->env, &models, c, 1, 10, &end, mask), 255);
}

TEST(ChineseModels, TheStageOpensEveryModelSectionAndFreesThem) {
  const poly_program hang{"行", 10, {"xing2", "hang2"}, {}, {}};
  bytes split;
  // A split dictionary with no keys is still valid and has to open.
  put16(split, 0);
  model_file f({names({chain("qd", pattern(0, 16, 2, 1))}), poly_section({hang}), phrases(strong(true)),
                fe_test::data_section("{dd4a748b-f760-4879-af47-feb176ff359d}", split),
                fe_test::data_section("{6197f7cb-34b5-43ce-bbf5-1ddc996a93c7}", {0, 0, 0, 0})});
  cn_models m{};
  ASSERT_TRUE(cn_stage_init(f.env, &m, f.sections(), nullptr, 0, false));
  EXPECT_NE(m.names, nullptr);
  EXPECT_NE(m.poly, nullptr);
  EXPECT_NE(m.phrases, nullptr);
  EXPECT_NE(m.phrases2, nullptr);
  EXPECT_NE(m.split, nullptr);
  cn_stage_fini(f.env, &m);
  // The pointers are cleared as well as released, so a later call finds the model absent instead
  // of using freed memory.
  EXPECT_EQ(m.names, nullptr);
  EXPECT_EQ(m.poly, nullptr);
  EXPECT_EQ(m.phrases, nullptr);
  EXPECT_EQ(m.split, nullptr);
}

}  // namespace

/*
 * Checks the lexicon reader on sections that the resource writer builds from small word lists, so
 * both have to agree on the format. lexicon_world turns the lists into sections, puts them into a
 * resource and opens the lexicon on the streams of a created instance. The tests then work in two
 * steps: fe_lex_lookup gives matches with a ref, and fe_lex_entry, fe_lex_class and fe_lex_weight
 * turn a ref into the word's data. Damage shows in the context's status word, which drops to 0 and
 * is set back to 1 by hand after each expected drop.
 */
#include "engine/text/txtfe/lexicon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/txtfe/phones.h"
#include "tests/engine/text/txtfe/testutil/recording.h"
#include "tools/feres/txtlex.h"

namespace lexicon_test {

using namespace txtfe;
using txtfe_testutil::recording_world;
using txtfe_testutil::section;

// An entry of phone names and a stress string.
feres::lex_entry entry(const std::string& word, const std::string& phones, const char* stresses, int cls = 1,
                       int weight = 0) {
  // Names the word whose stress string has no exact pattern, before a later stress check fails for
  // a reason that is harder to see.
  bool exact = false;
  feres::txtfe_pattern_of(stresses, &exact);
  EXPECT_TRUE(exact) << word;
  return feres::txtfe_entry_of(word, phones, stresses, cls, weight);
}

// The phone code is the index into the table, so 8, 35, 7 gives "k ae t". A code above 50 prints
// as "?" instead of reading past the end.
std::string names(const fe_pron& p) {
  static const char* const by_code[51] = {"",   "s",  "ch", "sh", "th", "f",  "p",  "t",  "k",  "hh", "r",  "dr", "tr",
                                          "zh", "dh", "z",  "jh", "v",  "b",  "d",  "g",  "m",  "n",  "l",  "ng", "y",
                                          "w",  "el", "aa", "ah", "aw", "ay", "oo", "oy", "ao", "ae", "eh", "ey", "ar",
                                          "ax", "ow", "er", "ih", "ir", "iy", "uh", "ur", "uw", "0",  "ts", "dz"};
  std::string out;
  for (int i = 0; i < p.count; ++i) out += std::string(i ? " " : "") + (p.phones[i] <= 50 ? by_code[p.phones[i]] : "?");
  return out;
}

// lex works on the context and streams of w, so w is built first. The lexicon is closed in the
// destructor's body, while w still exists.
struct lexicon_world {
  recording_world w;
  fe_lexicon lex{};
  bool opened = false;
  lexicon_world(const std::vector<feres::lex_entry>& words, const std::vector<feres::lex_entry>& extra)
      : w(txtfe_testutil::front_resource_bytes(false, sections(words, extra)), true) {
    opened = fe_lex_open(w.context(), &lex, w.instance->streams);
  }
  ~lexicon_world() {
    if (opened) fe_lex_close(w.context(), &lex);
  }
  // Static because it runs while w is being initialised, before the other members exist. An empty
  // extra list adds no section at all, which gives some tests a resource without one.
  static std::vector<section> sections(const std::vector<feres::lex_entry>& words,
                                       const std::vector<feres::lex_entry>& extra) {
    std::vector<std::uint8_t> main, more;
    std::string error;
    EXPECT_TRUE(feres::txtfe_lexicon_bytes(words, main, error)) << error;
    std::vector<section> out{section{fe_lexicon_id, main}};
    if (!extra.empty()) {
      EXPECT_TRUE(feres::txtfe_extra_bytes(extra, more, error)) << error;
      out.push_back(section{fe_lexicon_extra_id, more});
    }
    return out;
  }
  // "word:length:kind" per match.
  std::string lookup(const std::string& text) {
    fe_lex_match m[fe_lex_max_matches];
    // The part before the first colon in the result is the phones from names(), not the spelling;
    // the length counts letters of the text.
    const int n = fe_lex_lookup(w.context(), &lex, reinterpret_cast<const std::uint8_t*>(text.c_str()), m);
    std::string out;
    for (int i = 0; i < n; ++i) {
      fe_pron p{};
      // No letters and no letter-to-sound data are passed, which is enough as long as the record
      // has stored phones.
      fe_lex_entry(&lex, w.context(), m[i].ref, &p, nullptr, 0, nullptr);
      out += (out.empty() ? "" : " ") + names(p) + ":" + std::to_string(m[i].length) + ":" + std::to_string(m[i].kind);
    }
    return out;
  }
};

// cat, cats and catalog share a beginning, so one text can match several of them. bake, city, leaf
// and knife each have an ending that changes before a suffix.
const std::vector<feres::lex_entry> small_words = {
    entry("cat", "k ae t", "y"),          entry("cats", "k ae t s", "y"),       entry("catalog", "k ae t ax l oo g", "yaa"),
    entry("bake", "b ey k", "y"),         entry("city", "s ih t iy", "ya"),     entry("leaf", "l iy f", "y"),
    entry("knife", "n ay f", "y"),        entry("happy", "hh ae p iy", "ya"),   entry("a", "ax", "a"),
    entry("the", "dh ax", "a"),           entry("run", "r ah n", "y"),           entry("box", "b oo k s", "y"),
};

TEST(TxtfeLexicon, LookupFindsPrefixesAndStemSpellings) {
  lexicon_world l(small_words, {});
  ASSERT_EQ(l.w.created, fe_ok);
  ASSERT_TRUE(l.opened);
  struct row {
    const char* text;
    const char* matches;
  };
  // Kind 1 is a word spelled out in full, and the length is then the whole word. For the changed
  // stems it covers only the letters before the change: "cities" shares "cit" with city, so 3, and
  // "baked" gives bake once with 4 and once as "bak" with 3.
  const row rows[] = {
      {"cats", "k ae t:3:1 k ae t s:4:1"},  // every lexicon word that is a prefix, with its letters
      {"Cat!", "k ae t:3:1"},               // case ignored; the run ends at a non-letter
      {"catalogue", "k ae t:3:1 k ae t ax l oo g:7:1"},
      {"baked", "b ey k:4:1 b ey k:3:2"},  // bake, and bake with a dropped e
      {"cities", "s ih t iy:3:4"}, // city, y to i
      {"leaves", "l iy f:3:8"},    // leaf, f to v
      {"knives", "n ay f:3:16"},   // knife, fe to v
      {"dog", ""},
      {"", ""},
      {"9cat", ""},
  };
  for (const row& r : rows) EXPECT_EQ(l.lookup(r.text), r.matches) << r.text;
  // Finding nothing is an ordinary result, for an empty text too, so the status word is still 1.
  EXPECT_EQ(l.w.context()->status, 1);
}

TEST(TxtfeLexicon, TheExtraListHidesTheTrie) {
  // cats is in both lists with a different last phone, s in the trie and z here, so the phones
  // tell which list answered.
  lexicon_world l(small_words, {entry("cats", "k ae t z", "y"), entry("blog", "b l oo g", "y", 3, 77)});
  ASSERT_TRUE(l.opened);
  EXPECT_EQ(l.lookup("cats"), "k ae t z:4:1");
  EXPECT_EQ(l.lookup("CATS."), "k ae t z:4:1");
  EXPECT_EQ(l.lookup("cat"), "k ae t:3:1");  // not the whole run of an extra word: the trie
  fe_lex_match m[fe_lex_max_matches];
  ASSERT_EQ(fe_lex_lookup(l.w.context(), &l.lex, reinterpret_cast<const std::uint8_t*>("blog"), m), 1);
  // The flag travels inside the ref, so the calls below find the right section without being told
  // which list the word came from.
  EXPECT_NE(m[0].ref & fe_lex_in_extra, 0u);
  EXPECT_EQ(fe_lex_class(l.w.context(), &l.lex, m[0].ref), 3);
  EXPECT_EQ(fe_lex_weight(l.w.context(), &l.lex, m[0].ref), 77);
}

TEST(TxtfeLexicon, EntriesGivePhonesStressClassAndWeight) {
  std::vector<feres::lex_entry> words = small_words;
  words.push_back(entry("banana", "b ax n aa n ax", "aya", 25, 200));  // class 15 with escape 10
  words.push_back(entry("eleventh", "ih l eh v ax n th", "azaya", 142, 9));
  words.push_back(entry("abcdefghijklmnop", "s ch sh th f p t k hh r dr tr zh dh z jh", "y", 14, 1));  // 16 phones
  lexicon_world l(words, {entry("extra", "eh k s tr ax ts dz b d g m n l", "zy", 40, 5)});
  ASSERT_TRUE(l.opened);
  auto read = [&](const char* word, fe_pron* p) {
    fe_lex_match m[fe_lex_max_matches];
    const int n = fe_lex_lookup(l.w.context(), &l.lex, reinterpret_cast<const std::uint8_t*>(word), m);
    EXPECT_GE(n, 1) << word;
    // Takes the last match, which is the longest here. This matters for "abcdefghijklmnop": the
    // word "a" from small_words matches as well and comes first.
    return fe_lex_entry(&l.lex, l.w.context(), m[n - 1].ref, p, nullptr, 0, nullptr);
  };
  fe_pron p{};
  // The result is the number of syllables, one per letter of the stress string. Positions count
  // from 0, so "aya" gives 3 with its primary stress at 1.
  EXPECT_EQ(read("banana", &p), 3);
  EXPECT_EQ(names(p), "b ax n aa n ax");
  EXPECT_EQ(p.cls, 25);
  EXPECT_EQ(p.weight, 200);
  EXPECT_EQ(p.primary, 1);
  EXPECT_EQ(read("eleventh", &p), 5);  // pattern 21 "azaya": primary 3, secondary 1
  EXPECT_EQ(p.primary, 3);
  EXPECT_EQ(p.secondary, 1);
  // 255 means that there is no such syllable; 0 could not serve, since it is the first one.
  EXPECT_EQ(p.second_primary, 255);
  EXPECT_EQ(p.cls, 142);
  EXPECT_EQ(read("abcdefghijklmnop", &p), 1);
  EXPECT_EQ(p.count, 16);
  EXPECT_EQ(names(p), "s ch sh th f p t k hh r dr tr zh dh z jh");
  EXPECT_EQ(p.cls, 14);
  EXPECT_EQ(read("extra", &p), 2);
  EXPECT_EQ(names(p), "eh k s tr ax ts dz b d g m n l");
  EXPECT_EQ(p.cls, 40);
  EXPECT_EQ(p.weight, 5);
  EXPECT_EQ(p.secondary, 0);
  EXPECT_EQ(p.primary, 1);
  // The stress table.
  fe_pron q{};
  EXPECT_EQ(fe_stress_pattern(21, &q), 5);
  EXPECT_EQ(q.primary, 3);
  EXPECT_EQ(q.secondary, 1);
  EXPECT_EQ(fe_stress_pattern(7, &q), 2);  // "yy"
  EXPECT_EQ(q.primary, 0);
  EXPECT_EQ(q.second_primary, 1);
  EXPECT_EQ(fe_stress_pattern(64, &q), 0);
  EXPECT_EQ(l.w.context()->status, 1);
}

TEST(TxtfeLexicon, EntriesWithoutPhonesAndDamagedSections) {
  // A record without stored phones takes letter-to-sound on the word's letters (j: 16).
  std::vector<std::uint8_t> main;
  std::string error;
  ASSERT_TRUE(feres::txtfe_lexicon_bytes({entry("jj", "jh", "y")}, main, error));
  // Its record: the data area after the slots; word r + 2 of the root's j child.
  lexicon_world l({entry("jj", "jh", "y")}, {});
  ASSERT_TRUE(l.opened);
  fe_lex_match m[fe_lex_max_matches];
  ASSERT_EQ(fe_lex_lookup(l.w.context(), &l.lex, reinterpret_cast<const std::uint8_t*>("jj"), m), 1);
  fe_lts_res lts{};
  fe_lts_load(l.w.context(), &lts, l.w.instance->streams);
  // Set bit 14 of w0 in the section by hand (the writer stores phones for every word).
  const std::uint32_t section_at = [&] {
    // The directory starts at byte 16 and has entries of 24 bytes, each with the id first and the
    // section's offset at byte 16, low byte first. Three bytes of the offset are enough for a
    // resource this small: 40 01 00 would be 0x140, or 320.
    const auto& f = l.w.f.bytes;
    for (std::uint32_t k = 0; k < 8; ++k) {
      const std::uint8_t* e = f.data() + 16 + 24 * k;
      if (std::memcmp(e, &fe_lexicon_id.d1, 4) == 0) return static_cast<std::uint32_t>(e[16] | e[17] << 8 | e[18] << 16);
    }
    return 0u;
  }();
  // The file's header lies at 0, so no section can start there and 0 can stand for not found.
  ASSERT_NE(section_at, 0u);
  // ref is the record's byte offset in the section. w0 is stored low byte first, so its bit 14 is
  // 0x40 in the second byte: 0x40 << 8 is 0x4000.
  l.w.f.bytes[section_at + m[0].ref + 1] |= 0x40;
  fe_pron p{};
  // The stored record has a single jh, so the two phones below must come from the two letters. The
  // syllable count still follows the stress string "y" and stays 1.
  EXPECT_EQ(fe_lex_entry(&l.lex, l.w.context(), m[0].ref, &p, reinterpret_cast<const std::uint8_t*>("jj"), 2, &lts), 1);
  EXPECT_EQ(names(p), "jh jh");
  fe_lts_free(l.w.context(), &lts);
  // References outside the sections drop the status word.
  EXPECT_EQ(fe_lex_entry(&l.lex, l.w.context(), 0x3fffffff, &p, nullptr, 0, nullptr), 0);
  EXPECT_EQ(l.w.context()->status, 0);
  // Set back by hand, or the next check for 0 would pass even if its own call had left the status
  // alone.
  l.w.context()->status = 1;
  EXPECT_EQ(fe_lex_class(l.w.context(), &l.lex, fe_lex_in_extra | 4), 0);  // no extra section
  EXPECT_EQ(l.w.context()->status, 0);
  l.w.context()->status = 1;
  // A slot count larger than the section: the lexicon does not open.
  std::vector<std::uint8_t> bad = {0xff, 0xff, 0, 0};
  // The section is only the count, 65535 when read low byte first, with no slot behind it.
  recording_world b(txtfe_testutil::front_resource_bytes(false, {section{fe_lexicon_id, bad}}), true);
  fe_lexicon lex{};
  // A failed open is not followed by fe_lex_close, just as lexicon_world closes only what it
  // opened.
  EXPECT_FALSE(fe_lex_open(b.context(), &lex, b.instance->streams));
  EXPECT_EQ(b.context()->status, 0);
  b.context()->status = 1;
}

}  // namespace lexicon_test

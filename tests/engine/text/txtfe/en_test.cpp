// The English side of the paper-text front end on a small lexicon of feres's writer: the lookup
// with prefixes and suffixes, syllable splitting, the sentence transcription, the English
// processor and the punctuation processor (units through the real text processor).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/text/txtfe/affix.h"
#include "engine/text/txtfe/en_processor.h"
#include "engine/text/txtfe/en_transcribe.h"
#include "engine/text/txtfe/names.h"
#include "engine/text/txtfe/phones.h"
#include "engine/text/txtfe/punct.h"
#include "engine/text/txtfe/syllables.h"
#include "tests/engine/text/txtfe/testutil/recording.h"
#include "tools/feres/txtlex.h"

namespace en_test {

using namespace txtfe;
using txtfe_testutil::recording_world;
using txtfe_testutil::section;

feres::lex_entry word(const std::string& letters, const std::string& phones, const char* stresses, int cls = 1,
                      int weight = 100) {
  return feres::txtfe_entry_of(letters, phones, stresses, cls, weight);
}

// Classes: 1 NN, 2 JJ, 5 VB, 13 NN+VB, 46 DT.
const std::vector<feres::lex_entry> small_lexicon = {
    word("a", "ax", "a", 46, 250),      word("the", "dh ax", "a", 46, 250),   word("book", "b uh k", "y", 1, 150),
    word("apple", "ae p el", "ya", 1, 120), word("run", "r ah n", "y", 13, 160), word("bake", "b ey k", "y", 5, 90),
    word("box", "b oo k s", "y", 13, 110), word("happy", "hh ae p iy", "ya", 2, 140), word("cat", "k ae t", "y", 1, 130),
    word("plan", "p l ae n", "y", 13, 120), word("hello", "hh ax l ow", "ay", 25, 150), word("sun", "s ah n", "y", 1, 250),
    word("flower", "f l aw ax", "ya", 1, 250), word("car", "k ar", "y", 1, 130),  word("very", "v eh r iy", "ya", 7, 200),
    word("stop", "s t oo p", "y", 13, 120), word("it", "ih t", "y", 29, 240)};

std::vector<std::uint8_t> english_file() {
  std::vector<std::uint8_t> main;
  std::string error;
  EXPECT_TRUE(feres::txtfe_lexicon_bytes(small_lexicon, main, error)) << error;
  return txtfe_testutil::front_resource_bytes(true, {section{fe_lexicon_id, main}});
}

// A world with the real processors over the small lexicon (no trees: rule words take each
// letter's first audible output, their stress the stress tree's class 0).
struct english_world {
  recording_world w{english_file(), true, 60000, true};
  fe_lexicon lex{};
  fe_lts_res lts{};
  english_world() {
    fe_lex_open(w.context(), &lex, w.instance->streams);
    fe_lts_load(w.context(), &lts, w.instance->streams);
  }
  ~english_world() {
    fe_lts_free(w.context(), &lts);
    fe_lex_close(w.context(), &lex);
  }
  fe_context* context() { return w.context(); }
  std::vector<fe_en_piece> lookup(const char* text) {
    fe_en_piece p[fe_en_max_pieces];
    const int n = fe_en_lookup(context(), &lex, reinterpret_cast<const std::uint8_t*>(text), p);
    return std::vector<fe_en_piece>(p, p + n);
  }
};

std::string piece_text(const fe_en_piece& p) {
  return std::to_string(p.prefix) + "/" + std::to_string(p.suffix) + " " + std::to_string(p.prefix_length) + "+" +
         std::to_string(p.stem_length) + "+" + std::to_string(p.suffix_length) + "=" + std::to_string(p.length);
}

TEST(TxtfeAffix, PrefixesSuffixesAndTheirCosts) {
  english_world e;
  ASSERT_EQ(e.w.created, fe_ok);
  struct row {
    const char* text;
    const char* first;  // prefix/suffix prefix+stem+suffix=length of the first candidate
    std::size_t count;
  };
  const row rows[] = {
      {"running", "0/46 0+3+4=7", 1},  // run and a doubled n
      {"baked", "0/24 0+4+1=5", 1},    // bake and only the d
      {"boxes", "0/3 0+3+2=5", 1},     // es after x
      {"cats", "0/1 0+3+1=4", 1},
      {"cat's", "0/2 0+3+2=5", 1},     // the possessive
      {"unhappy", "2/0 2+5+0=7", 1},   // un and happy
      {"un-happy", "2/0 3+5+0=8", 1},  // the hyphen belongs to the prefix
  };
  for (const row& r : rows) {
    const auto p = e.lookup(r.text);
    ASSERT_EQ(p.size(), r.count) << r.text;
    EXPECT_EQ(piece_text(p[0]), r.first) << r.text;
  }
  // Costs: a direct hit base - weight + 255; unhappy's base 80, un-happy's 1.
  EXPECT_EQ(e.lookup("cat")[0].cost, 1 - 130 + 255);
  EXPECT_EQ(e.lookup("unhappy")[0].cost, 80 - 140 + 255);
  EXPECT_EQ(e.lookup("un-happy")[0].cost, 1 - 140 + 255);
  // "boxs" takes no suffix 1 (its endings forbid x): box as a prefix word, and the rule pieces.
  const auto boxs = e.lookup("boxs");
  ASSERT_FALSE(boxs.empty());
  for (const fe_en_piece& p : boxs) EXPECT_NE(p.suffix, 1);
  // A one-letter word before more letters: base + 200, and the cost of a short piece.
  const auto acat = e.lookup("acat");
  ASSERT_GE(acat.size(), 2u);
  EXPECT_EQ(acat[0].length, 1);
  EXPECT_EQ(acat[0].cost, 1 + 200 + (24 - (4 / 4 + 1)) * 4);
  EXPECT_EQ(acat.back().ref, 0u);  // the rule candidate of the whole run
  EXPECT_EQ(acat.back().length, 4);
  // A run of more than 24 letters is looked up on its first 24.
  const auto long_run = e.lookup("catcatcatcatcatcatcatcatcatcat");
  ASSERT_FALSE(long_run.empty());
  for (const fe_en_piece& p : long_run) EXPECT_LE(p.length, 24);
  // Prefix order: in before inter, un before under; "..." is found as ".".
  int length = 0;
  EXPECT_EQ(fe_prefix_match(reinterpret_cast<const std::uint8_t*>("international"), &length), 6);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(fe_prefix_match(reinterpret_cast<const std::uint8_t*>("understand"), &length), 2);
  EXPECT_EQ(fe_sent_punct(reinterpret_cast<const std::uint8_t*>("...")), 1);
  EXPECT_EQ(fe_sent_punct(reinterpret_cast<const std::uint8_t*>("\xa1\xad\xa1\xad")), 4);
  EXPECT_EQ(e.context()->status, 1);
}

TEST(TxtfeAffix, EndingsClassListsAndAffixPhones) {
  auto u = [](const char* s) { return reinterpret_cast<const std::uint8_t*>(s); };
  EXPECT_FALSE(fe_ending_allowed(u("box"), 3, ";!s;!x;!ch;!sh;"));
  EXPECT_TRUE(fe_ending_allowed(u("cat"), 3, ";!s;!x;!ch;!sh;"));
  EXPECT_TRUE(fe_ending_allowed(u("church"), 6, ";s;x;ch;sh;"));
  EXPECT_FALSE(fe_ending_allowed(u("cat"), 3, ";s;x;ch;sh;"));
  EXPECT_TRUE(fe_ending_allowed(u("cat"), 3, nullptr));
  EXPECT_EQ(fe_affix_match("+ing", u("ning"), 'n'), 4);
  EXPECT_EQ(fe_affix_match("+ing", u("ing"), 'n'), 3);
  EXPECT_EQ(fe_affix_match("#ed", u("d"), 'e'), 1);
  EXPECT_EQ(fe_affix_match("#ed", u("ded"), 'd'), 3);
  EXPECT_EQ(fe_affix_match("#ed", u("ed"), 'k'), 2);
  EXPECT_EQ(fe_affix_match("ful", u("fu"), 'k'), 0);
  // Suffix phones: the plural after s-like stems, the past after t, the linking r.
  struct row {
    const char* stem;
    int suffix;
    std::vector<std::uint8_t> stem_phones;
    std::vector<std::uint8_t> added;
    int count_after;
  };
  const row rows[] = {
      {"box", 3, {18, 32, 8, 1}, {42, 15}, 4},  // es
      {"cat", 1, {8, 35, 7}, {1}, 3},           // s after t
      {"dog", 1, {19, 32, 20}, {15}, 3},        // z after g
      {"bus", 1, {18, 29, 1}, {42, 15}, 3},     // the plural rule after s
      {"stop", 24, {1, 7, 32, 6}, {7}, 4},      // t after p
      {"want", 24, {26, 32, 22, 7}, {42, 19}, 4},
      {"car", 34, {8, 38}, {10, 39}, 2},        // er after r: a linking r
      {"leaf", 5, {23, 44, 5}, {17, 15}, 2},    // ves: the f goes
      {"act", 44, {35, 8, 7}, {39, 22}, 3},     // ion: t becomes sh
  };
  for (const row& r : rows) {
    fe_pron p{};
    p.count = static_cast<std::uint8_t>(r.stem_phones.size());
    for (std::size_t i = 0; i < r.stem_phones.size(); ++i) p.phones[i] = r.stem_phones[i];
    std::uint8_t out[8];
    const int n = fe_suffix_phones(u(r.stem), static_cast<int>(std::strlen(r.stem)), r.suffix, &p, out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + n), r.added) << r.stem << " " << r.suffix;
    EXPECT_EQ(p.count, r.count_after) << r.stem;
  }
  fe_pron act{};
  act.count = 3;
  act.phones[0] = 35, act.phones[1] = 8, act.phones[2] = 7;
  std::uint8_t out[8];
  fe_suffix_phones(u("act"), 3, 44, &act, out);
  EXPECT_EQ(act.phones[2], 3);  // t before ion: sh
  // Prefix phones: fore before a vowel takes r; en maps the class.
  fe_pron stem{};
  stem.count = 2;
  stem.phones[0] = 35;
  stem.phones[1] = 7;
  stem.cls = 1;
  EXPECT_EQ(fe_prefix_phones(10, &stem, out), 3);
  EXPECT_EQ(out[2], 10);
  EXPECT_EQ(fe_prefix_phones(3, &stem, out), 2);
  EXPECT_EQ(stem.cls, 5);  // en + a noun: a verb
}

TEST(TxtfeSyllables, TheSplitRules) {
  struct row {
    const char* what;
    std::vector<std::uint8_t> phones;
    std::vector<int> starts;
  };
  const row rows[] = {
      {"two vowels in a row", {31, 39}, {0, 1}},
      {"a nasal coda", {8, 35, 22, 19, 44}, {0, 3}},          // k ae n | d iy
      {"tr starts the next syllable", {6, 35, 7, 10, 39, 22}, {0, 2}},  // p ae | t r ax n
      {"dw and kw too", {35, 19, 26, 31, 8, 26, 44}, {0, 1, 4}},
      {"a cluster ending in l", {10, 44, 6, 23, 37}, {0, 2}},  // r iy | p l ey
      {"one vowel", {8, 35, 7}, {0}},
  };
  for (const row& r : rows) {
    fe_en_syll s[16];
    const std::uint32_t n = fe_syllabify(s, r.phones.data(), static_cast<std::uint32_t>(r.phones.size()), nullptr);
    std::vector<int> starts;
    for (std::uint32_t k = 0; k < n; ++k) starts.push_back(s[k].first_phone);
    EXPECT_EQ(starts, r.starts) << r.what;
    EXPECT_EQ(s[n - 1].boundary, 2) << r.what;
  }
  // One phone: one syllable of stress 1, the stress bytes unread; stress bytes go to the vowels.
  fe_en_syll s[4];
  const std::uint8_t one = 39, stress_one = 10;
  EXPECT_EQ(fe_syllabify(s, &one, 1, &stress_one), 1u);
  EXPECT_EQ(s[0].stress, 1);
  const std::uint8_t two[] = {8, 35, 22, 19, 44}, stresses[] = {0, 10, 0, 0, 9};
  ASSERT_EQ(fe_syllabify(s, two, 5, stresses), 2u);
  EXPECT_EQ(s[0].stress, 10);
  EXPECT_EQ(s[1].stress, 9);
  EXPECT_EQ(fe_syllabify(s, two, 0, nullptr), 0u);
}

// Transcriptions of a buffer: "word:class:syllables" per word and the phones.
struct transcription {
  english_world e;
  std::unique_ptr<fe_en_work> w = std::make_unique<fe_en_work>();
  std::string buffer;
  fe_en_res res{};
  transcription() { res = fe_en_res{&e.lex, &e.lts, fe_en_phone_tag}; }
  // The next sentence, or "" when none.
  std::string next(int* result = nullptr) {
    const int r = fe_en_transcribe(w.get(), e.context(), &res);
    if (result != nullptr) *result = r;
    if (r != -1) return "";
    std::string out;
    for (std::uint32_t k = 0; k < w->word_count; ++k) {
      const fe_en_word& x = w->words[k];
      if (x.text == nullptr) {
        out += " ,";
        continue;
      }
      out += (out.empty() ? "" : " ") + std::string(reinterpret_cast<const char*>(x.text), x.letters) + ":" +
             std::to_string(x.cls) + ":" + std::to_string(x.syllables);
    }
    return out;
  }
  std::string run(const std::string& text, std::uint8_t mode = 0) {
    buffer = text;
    fe_memzero(sizeof(fe_en_work), w.get());
    w->spell_mode = mode;
    w->resume = reinterpret_cast<const std::uint8_t*>(buffer.c_str());
    return next();
  }
  // The first phone of word k.
  std::uint8_t first_phone(std::uint32_t k) const { return w->phones[w->syllables[w->words[k].first_syllable].first_phone]; }
};

TEST(TxtfeTranscribe, WordsOfASentence) {
  transcription t;
  ASSERT_EQ(t.e.w.created, fe_ok);
  int r = 0;
  t.run(" , . ;");
  EXPECT_EQ(t.next(&r), "");
  t.buffer = " , . ";
  t.w->resume = reinterpret_cast<const std::uint8_t*>(t.buffer.c_str());
  t.next(&r);
  EXPECT_EQ(r, 0);  // punctuation only
  // The article: alone, last and before a one-letter word it is the letter's name.
  struct row {
    const char* text;
    std::uint32_t word;
    std::uint8_t phone;
  };
  for (const row& a : {row{" a", 0, 37}, row{" plan a", 1, 37}, row{" a b", 0, 37}, row{" a book", 0, 39}}) {
    t.run(a.text);
    EXPECT_EQ(t.first_phone(a.word), a.phone) << a.text;
  }
  // Spelled (class 3) and pronounced by rule (class 1).
  EXPECT_EQ(t.run(" USA xyz abc brrr ok"), "USA:3:3 xyz:3:3 abc:3:3 brrr:3:4 ok:1:1");
  // The possessive of an unknown word: s after a consonant, z after a vowel; two more letters.
  EXPECT_EQ(t.run(" zorp's"), "zorp's:1:1");
  EXPECT_EQ(t.w->phones[t.w->phone_count - 3], 1);  // before the sentence end's two phones
  t.run(" zoo's");
  EXPECT_EQ(t.w->phones[t.w->phone_count - 3], 15);
  // A comma leaves a pause inside a sentence, none at its end.
  EXPECT_EQ(t.run(" hello, cat"), "hello:25:3 , , cat:1:1");
  EXPECT_EQ(t.run(" hello,"), "hello:25:2");
  EXPECT_NE(t.w->phones[t.w->phone_count - 3], fe_phone_pause);
  // More than 16 letters the lexicon does not know: one joined rule word.
  EXPECT_EQ(t.run(" bobobobobobobobobo"), "bobobobobobobobobo:1:9");
  // Spell mode 1: every letter a word, w of two syllables.
  EXPECT_EQ(t.run(" we", 1), "w:3:2 e:3:1");
  // A compound of frequent lexicon words is cheaper than a rule word of the whole run.
  EXPECT_EQ(t.run(" sunflower"), "sun:1:1 flower:1:2");
  EXPECT_EQ(t.run(" catcar"), "catcar:1:2");  // rarer words: the rule word costs less
  EXPECT_EQ(t.e.context()->status, 1);
}

TEST(TxtfeTranscribe, TheNinetyFifthWordEndsTheSentence) {
  transcription t;
  std::string text;
  for (int i = 0; i < 100; ++i) text += " cat";
  t.run(text);
  EXPECT_EQ(t.w->word_count, 95u);
  EXPECT_EQ(t.next().substr(0, 11), "cat:1:1 cat");
  EXPECT_EQ(t.w->word_count, 5u);
  int r = 0;
  t.next(&r);
  EXPECT_EQ(r, 0);
}

// The processor of the world: its English processor attached to a buffer of our own.
struct processor_world {
  english_world e;
  fe_en_processor* p = nullptr;
  std::vector<std::uint64_t> buffer = std::vector<std::uint64_t>(sizeof(fe_en_work) / 8 + 1);
  pexa::fe_unit unit{};
  processor_world() {
    fe_factory* f = e.w.instance->factories[3];
    p = reinterpret_cast<fe_en_processor*>(f->ops->create(e.context(), f));
    if (p != nullptr) p->base.ops->attach(e.context(), &p->base, reinterpret_cast<std::uint8_t*>(buffer.data()), sizeof(fe_en_work));
    e.w.instance->unit = &unit;
    unit.boundary_count = 1;
    unit.boundary_codes[0] = 254;
    e.context()->window_language = 1;
  }
  ~processor_world() {
    e.w.instance->unit = nullptr;
    if (p != nullptr) p->base.ops->release(e.context(), &p->base);
  }
  int item(std::uint8_t kind, const std::string& text) {
    return fe_en_item(e.context(), &p->base, kind, reinterpret_cast<const std::uint8_t*>(text.data()),
                      static_cast<std::uint32_t>(text.size()));
  }
  std::string buffered() const { return std::string(reinterpret_cast<const char*>(p->buffer), p->length); }
  std::string codes() const {
    std::string out;
    for (int i = 0; i < unit.boundary_count; ++i) out += (out.empty() ? "" : " ") + std::to_string(unit.boundary_codes[i]);
    return out;
  }
};

TEST(TxtfeEnProcessor, TheSentenceBuffer) {
  processor_world pw;
  ASSERT_NE(pw.p, nullptr);
  EXPECT_EQ(pw.item(fe_item_word, "first"), 1);
  EXPECT_EQ(pw.item(fe_item_word, "second"), 1);
  EXPECT_EQ(pw.buffered(), " first second");
  EXPECT_EQ(pw.item(fe_item_symbol, "\xa3\xaa"), 1);  // a full-width asterisk: "*" without a space
  EXPECT_EQ(pw.buffered(), " first second*");
  EXPECT_EQ(pw.item(fe_item_digits, "12"), 0);        // digits are not this processor's
  EXPECT_EQ(pw.item(fe_item_symbol, "\xa3\xac"), 0);  // nor other symbols
  // A word starting a phrase converts the words before it.
  EXPECT_EQ(pw.item(fe_item_phrase_word, "third"), 1);
  EXPECT_EQ(pw.buffered(), " third");
  EXPECT_EQ(pw.unit.word_count, 2);
  // An annotation as the first item of a sentence is not taken; after a word it is.
  pw.p->base.ops->flush(pw.e.context(), &pw.p->base);
  const std::string tag = txtfe_testutil::utf8_to_gbk("［＝（（hh ax）1）］");
  EXPECT_EQ(pw.item(fe_item_tag, tag), 0);
  EXPECT_EQ(pw.item(fe_item_word, "cat"), 1);
  EXPECT_EQ(pw.item(fe_item_tag, tag), 1);
  EXPECT_EQ(pw.buffered().substr(0, 7), " cat [=");
  // A 300-byte word: 255 bytes converted on their own, 45 left in the buffer.
  pw.p->base.ops->flush(pw.e.context(), &pw.p->base);
  EXPECT_EQ(pw.item(fe_item_word, std::string(255, 'b') + std::string(45, 'c')), 1);
  EXPECT_EQ(pw.buffered(), " " + std::string(45, 'c'));  // the space and the rest
  EXPECT_EQ(pw.e.context()->status, 1);
}

TEST(TxtfeEnProcessor, WordsIntoTheUnit) {
  processor_world pw;
  ASSERT_NE(pw.p, nullptr);
  // "the" before a vowel: iy (44, written 24); before a consonant the schwa (39, written 8).
  pw.item(fe_item_word, "the");
  pw.item(fe_item_word, "apple");
  pw.p->base.ops->flush(pw.e.context(), &pw.p->base);
  EXPECT_EQ(std::string(pw.unit.output_text, pw.unit.output_length), "the apple");
  // the: dh iy; apple: ae p ax l (el written as ax l).
  EXPECT_EQ(pw.codes(), "254 13 24 254 255 3 34 8 27 254 255");
  EXPECT_EQ(pw.unit.word_count, 2);
  EXPECT_EQ(pw.unit.syllable_count, 3);
  EXPECT_EQ(pw.unit.word_attribute[1], 2);
  EXPECT_EQ(pw.unit.syllable_tone[1], 10);  // ap-
  processor_world book;
  book.item(fe_item_word, "the");
  book.item(fe_item_word, "book");
  book.p->base.ops->flush(book.e.context(), &book.p->base);
  EXPECT_EQ(book.codes(), "254 13 8 254 255 10 42 26 254 255");
  // Phone rules: r after eh becomes ar, linking before a vowel; t r becomes tr; p after s in a
  // stressed syllable becomes 201.
  processor_world rules;
  rules.item(fe_item_word, "very");
  rules.item(fe_item_word, "stop");
  rules.p->base.ops->flush(rules.e.context(), &rules.p->base);
  // very: v ar (eh r) iy with the r kept before the vowel iy; stop: s t-unaspirated oo p.
  EXPECT_EQ(rules.codes(), "254 45 6 35 24 254 255 36 202 31 34 254 255");
}

TEST(TxtfeEnProcessor, UnitLimits) {
  processor_world pw;
  ASSERT_NE(pw.p, nullptr);
  // A unit with 127 words takes no sentence of two.
  pw.unit.word_count = 127;
  pw.item(fe_item_word, "cat");
  pw.item(fe_item_word, "cat");
  pw.p->base.ops->flush(pw.e.context(), &pw.p->base);
  EXPECT_EQ(pw.unit.word_count, 127);
  EXPECT_NE(pw.e.w.instance->unit_flags & fe_unit_cut, 0);
  // A unit whose boundary codes are nearly full: flag 0x10.
  pw.e.w.instance->unit_flags = 0;
  pw.unit.word_count = 0;
  pw.unit.boundary_count = 314;  // cat's 3 phones and its 2 markers pass 318
  pw.unit.boundary_codes[313] = 255;
  pw.item(fe_item_word, "cat");
  pw.p->base.ops->flush(pw.e.context(), &pw.p->base);
  EXPECT_NE(pw.e.w.instance->unit_flags & 0x10, 0);
  EXPECT_EQ(pw.unit.boundary_count, 314);
  pw.e.w.instance->unit_flags = 0;
  pw.unit.boundary_count = 313;  // 313 + 3 + 2 fit after a marker
  pw.unit.boundary_codes[312] = 255;
  pw.item(fe_item_word, "cat");
  pw.p->base.ops->flush(pw.e.context(), &pw.p->base);
  EXPECT_EQ(pw.e.w.instance->unit_flags, 0);
  EXPECT_EQ(pw.unit.boundary_count, 318);
}

// Units of a text through the front end with the real processors.
struct unit_world {
  recording_world w{english_file(), true, 60000, true};
  std::vector<std::string> run(const std::string& text) {
    w.units.clear();
    w.run_units(text);
    std::vector<std::string> out;
    for (const pexa::fe_unit& u : w.units) {
      std::string line = std::string(u.output_text, u.output_length) + " |";
      for (int i = 0; i < u.boundary_count; ++i) line += " " + std::to_string(u.boundary_codes[i]);
      out.push_back(line + (u.clause_end != 0 ? " | clause" : ""));
    }
    return out;
  }
};

TEST(TxtfePunctuation, UnitEndsAndTheirCodes) {
  unit_world u;
  ASSERT_EQ(u.w.created, fe_ok);
  // A full stop ends the English unit and is written as "."; a comma ends a clause and removes the
  // word's 255.
  EXPECT_EQ(u.run("cat. it"), (std::vector<std::string>{"cat. | 0 26 3 38 0", " it | 0 22 38 0"}));
  const auto clause = u.run("cat, it");
  ASSERT_EQ(clause.size(), 2u);
  EXPECT_EQ(clause[0], "cat, | 0 26 3 38 0 | clause");
  // An em dash closes the boundary codes without ending the unit; a line feed changes nothing.
  const auto dash = u.run("cat\xe2\x80\x94it");
  ASSERT_EQ(dash.size(), 1u);
  EXPECT_EQ(dash[0], "cat it | 0 26 3 38 0 22 38 0");
  const auto line = u.run("cat\nit");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0], "cat it | 0 26 3 38 0 1 22 38 0");
  // Quotes: an opening one after output writes " /" before it; the state lasts across units.
  const auto quotes = u.run("cat \"it\" cat. \"it");
  ASSERT_EQ(quotes.size(), 2u);
  EXPECT_EQ(quotes[0].substr(0, quotes[0].find(" |")), "cat /\"it\" cat.");
  EXPECT_EQ(quotes[1].substr(0, quotes[1].find(" |")), "  /\"it");
}

TEST(TxtfePunctuation, TheProcessorOnItsOwn) {
  english_world e;
  fe_factory* f = e.w.instance->factories[1];
  auto* p = f->ops->create(e.context(), f);
  ASSERT_NE(p, nullptr);
  pexa::fe_unit unit{};
  unit.boundary_count = 2;
  unit.boundary_codes[0] = 254;
  unit.boundary_codes[1] = 255;
  e.w.instance->unit = &unit;
  auto item = [&](const char* gbk) {
    return fe_punct_item(e.context(), p, fe_item_symbol, reinterpret_cast<const std::uint8_t*>(gbk), 2);
  };
  // Chinese window: the symbol as it is, a full stop closes the codes (the 255 goes).
  e.context()->window_language = 0;
  EXPECT_EQ(item("\xa1\xa3"), 1);
  EXPECT_EQ(std::string(unit.output_text, unit.output_length), "\xa1\xa3");
  EXPECT_EQ(unit.boundary_count, 1);
  EXPECT_EQ(item("\xdc\x87"), 1);  // a line feed: nothing
  EXPECT_EQ(unit.output_length, 2);
  // English window: 512 bytes of output take no more.
  e.context()->window_language = 1;
  unit.output_length = 512;
  EXPECT_EQ(item("\xa3\xae"), 0);
  EXPECT_NE(e.w.instance->unit_flags & fe_unit_cut, 0);
  unit.output_length = 0;
  EXPECT_EQ(item("\xa1\xaa"), 1);  // an em dash: written as nothing ASCII, flagged
  EXPECT_NE(e.w.instance->unit_flags & fe_unit_skipped, 0);
  EXPECT_EQ(fe_punct_item(e.context(), p, fe_item_word, reinterpret_cast<const std::uint8_t*>("ab"), 2), 0);
  e.w.instance->unit = nullptr;
  p->ops->release(e.context(), p);
}

}  // namespace en_test

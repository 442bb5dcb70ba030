// The Chinese half of the paper-text front end on hand-written sections (written by tools/feres's
// writers): the pinyin table, the lexicon lookup and segmentation, the phrase buffer, the tagger,
// the polyphone rules and tone sandhi.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/txtfe/cn_english.h"
#include "engine/text/txtfe/cn_grammar.h"
#include "engine/text/txtfe/cn_lexicon.h"
#include "engine/text/txtfe/cn_phrase.h"
#include "engine/text/txtfe/cn_poly.h"
#include "engine/text/txtfe/cn_pos.h"
#include "engine/text/txtfe/cn_sandhi.h"
#include "engine/text/txtfe/pinyin.h"
#include "tests/engine/text/txtfe/testutil/cn_phrase_run.h"
#include "tests/engine/text/txtfe/testutil/recording.h"
#include "tools/feres/txtcngram.h"
#include "tools/feres/txtcnlex.h"
#include "tools/feres/txtcnpoly.h"

namespace cn_test {

using namespace txtfe;
using txtfe_testutil::cn_run;
using txtfe_testutil::recording_world;
using txtfe_testutil::section;
using txtfe_testutil::utf8_to_gbk;

std::uint16_t py(const char* text) { return fe_pinyin_parse(text, static_cast<int>(std::strlen(text))); }

// A character with readings ("hang2 xing2"), its cost and part-of-speech string.
feres::txtcn_char ch(const char* utf8, const char* readings, int cost = 10, const char* pos = "n", int own = 0) {
  feres::txtcn_char c;
  c.gbk = utf8_to_gbk(utf8);
  std::istringstream in(readings);
  std::string p;
  while (in >> p) c.readings.push_back(py(p.c_str()));
  c.cost = cost;
  c.pos = pos;
  c.own = own;
  return c;
}

feres::txtcn_word wd(const char* utf8, std::vector<int> tones, int cost = 10, const char* pos = "n") {
  feres::txtcn_word w;
  w.gbk = utf8_to_gbk(utf8);
  w.tones = std::move(tones);
  w.cost = cost;
  w.pos = pos;
  return w;
}

std::vector<std::uint8_t> lexicon_bytes(const std::vector<feres::txtcn_char>& chars,
                                        const std::vector<feres::txtcn_word>& words) {
  std::vector<std::uint8_t> out;
  std::string error;
  EXPECT_TRUE(feres::txtcn_lexicon_bytes(chars, words, out, error)) << error;
  return out;
}

// An instance over the given Chinese sections and a phrase runner on its streams.
struct cn_world {
  recording_world w;
  cn_run run;
  explicit cn_world(const std::vector<section>& sections)
      : w(txtfe_testutil::front_resource_bytes(false, sections), true), run(w.context(), w.instance->streams) {}
  fe_context* context() { return w.context(); }
};

// Transitions with every cost 100 except the listed (previous class, class, cost); tag code c has
// class c - 1 (codes 1-13), the boundary class 13.
std::vector<std::uint8_t> transitions(const std::vector<std::array<int, 3>>& costs) {
  std::vector<std::uint8_t> b{13, 13};
  for (int tag = 1; tag <= 13; ++tag) {
    b.push_back(static_cast<std::uint8_t>(tag));
    b.push_back(static_cast<std::uint8_t>(tag - 1));
  }
  std::vector<std::uint16_t> m(14 * 14, 100);
  for (const auto& c : costs) m[static_cast<std::size_t>(c[0] * 14 + c[1])] = static_cast<std::uint16_t>(c[2]);
  for (auto v : m) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return b;
}

std::vector<std::uint8_t> poly_bytes(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::string error;
  EXPECT_TRUE(feres::txtcn_poly_bytes(text, out, error)) << error;
  return out;
}

TEST(CnPinyin, CodesDecodeToTheirRowAndTone) {
  const struct {
    std::uint16_t code;
    const char* text;
    int initial, final_, tone;
  } cases[] = {
      {0x0011, "a", 0, 22, 5},                          // syllable 1, tone 1
      {fe_pinyin_code(695, 4), "ong", 0, 51, 8},        // the 696th row
      {fe_pinyin_code(fe_pinyin_find("zhang", 5), 3), "zhang", 7, 46, 7},
      {fe_pinyin_code(fe_pinyin_find("ju", 2), 5), "ju", 4, 28, 9},      // neutral
      {fe_pinyin_code(fe_pinyin_find("wei", 3), 9), "wei", 0, 31, 13},   // tone field 9: marked tone 4
      {fe_pinyin_code(fe_pinyin_find("yuan", 4), 2), "yuan", 0, 41, 6},
      {fe_pinyin_code(fe_pinyin_find("zhi", 3), 1), "zhi", 7, 55, 5},
      {fe_pinyin_code(fe_pinyin_find("si", 2), 4), "si", 3, 54, 8},
      {fe_pinyin_code(fe_pinyin_find("m", 1), 1), "m", 19, 23, 5},       // a bare initial
      {fe_pinyin_code(0, 0), "a", 0, 22, 0},            // tone field 0
      {fe_pinyin_code(0, 10), "a", 0, 22, 0},           // fields 10-15 give no tone
      {fe_pinyin_code(0, 15), "a", 0, 22, 0},
  };
  for (const auto& c : cases) {
    fe_cn_syll s{};
    std::uint8_t i = 99, f = 99;
    EXPECT_EQ(fe_pinyin_decode(&s, c.code, &i, &f), c.tone) << c.text;
    EXPECT_EQ(s.tone, c.tone) << c.text;
    EXPECT_EQ(i, c.initial) << c.text;
    EXPECT_EQ(f, c.final_) << c.text;
    EXPECT_STREQ(fe_pinyin_table[((c.code >> 4) & 0x7ff) - 1].text, c.text);
  }
  // A syllable number outside the table gives no initial or final.
  std::uint8_t i = 9, f = 9;
  fe_pinyin_decode(nullptr, 697 << 4 | 1, &i, &f);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(f, 0);
}

TEST(CnPinyin, FindAndPhoneClasses) {
  EXPECT_EQ(fe_pinyin_find("a", 1), 0);
  EXPECT_EQ(fe_pinyin_find("ong", 3), 695);
  EXPECT_STREQ(fe_pinyin_table[fe_pinyin_find("zhuangx", 6)].text, "zhuang");  // the length counts
  EXPECT_EQ(fe_pinyin_find("zh", 2), fe_pinyin_find("zhuang", 2));
  EXPECT_STREQ(fe_pinyin_table[fe_pinyin_find("zh", 2)].text, "zh");
  EXPECT_EQ(fe_pinyin_find("xyz", 3), 0xffff);
  EXPECT_EQ(fe_pinyin_find("", 0), 0xffff);
  for (int code : {22, 51, 80, 107, 127}) EXPECT_TRUE(fe_phone_is_vowel(code)) << code;
  for (int code : {1, 21, 81, 106}) EXPECT_TRUE(fe_phone_is_consonant(code)) << code;
  for (int code : {0, 128, 255}) {
    EXPECT_FALSE(fe_phone_is_vowel(code)) << code;
    EXPECT_FALSE(fe_phone_is_consonant(code)) << code;
  }
}

// 银 行 长 and their words, with an old reading order (行 xing2 first).
std::vector<feres::txtcn_char> bank_chars() {
  return {ch("银", "yin2"), ch("行", "xing2 hang2", 20), ch("长", "chang2 zhang3", 20), ch("很", "hen3"),
          ch("三", "san1"), ch("百", "bai3"), ch("五", "wu3"), ch("十", "shi2")};
}

TEST(CnLexicon, SegmentationTakesTheLeastCostAndTheLongerWordOnTies) {
  // 银行 costs its cost + 142 - 32, 银 + 行 cost (10 + 142) + (20 + 142): a tie at 204.
  const struct {
    int word_cost;
    const char* words;
    const char* readings;
  } cases[] = {
      {204, "2", "yin2 hang2"},        // equal costs: the longer word
      {205, "1 1", "yin2 xing2"},      // one more: the single characters
      {10, "2", "yin2 hang2"},
  };
  for (const auto& c : cases) {
    cn_world w({section{fe_cn_lexicon_id, lexicon_bytes(bank_chars(), {wd("银行", {0, 1}, c.word_cost)})}});
    EXPECT_EQ(w.run.run("银行", false), c.readings) << c.word_cost;
    EXPECT_EQ(txtfe_testutil::words_of(w.run.phrase), c.words) << c.word_cost;
  }
}

TEST(CnLexicon, NumbersKeepTheirUnitsAsSingleCharacters) {
  // 百五 is a word, yet inside 三百五十 the unit stays alone.
  cn_world w({section{fe_cn_lexicon_id, lexicon_bytes(bank_chars(), {wd("百五", {0, 0}, 1)})}});
  w.run.run("三百五十", false);
  EXPECT_EQ(txtfe_testutil::words_of(w.run.phrase), "1 1 1 1");
  w.run.run("百五", false);
  EXPECT_EQ(txtfe_testutil::words_of(w.run.phrase), "2");
}

TEST(CnLexicon, CharactersWithoutEntriesAndModeFourGetNoLexiconReading) {
  cn_world w({section{fe_cn_lexicon_id, lexicon_bytes(bank_chars(), {})}});
  EXPECT_EQ(w.run.run("我们", false), "- -");  // not in the lexicon
  EXPECT_EQ(txtfe_testutil::words_of(w.run.phrase), "1 1");
  w.run.res.mode = 4;
  EXPECT_EQ(w.run.run("银长", false), "- -");
  w.run.res.mode = 1;
  EXPECT_EQ(w.run.run("银长", false), "yin2 chang2");
  // No lexicon section: nothing is read, the syllables are made.
  cn_world none({});
  EXPECT_EQ(none.run.run("银行", false), "- -");
  EXPECT_NE(none.context()->status, 0);
}

TEST(CnLexicon, TopBitIndexWordsAndEveryListLayout) {
  // 丁 starts no longer words: its index word holds its only reading.
  std::vector<feres::txtcn_char> chars = bank_chars();
  feres::txtcn_char ding = ch("丁", "ding1");
  ding.one_only = true;
  chars.push_back(ding);
  // Partners: the GB2312 hanzi from 0xB1A1 on.
  std::vector<std::string> partners;
  for (int i = 0; i < 300; ++i) {
    std::string g{static_cast<char>(0xb1 + i / 94), static_cast<char>(0xa1 + i % 94)};
    partners.push_back(g);
    feres::txtcn_char c;
    c.gbk = g;
    c.readings = {py("a1")};
    chars.push_back(c);
  }
  // 银: 300 two-character words (layout 2); 行: 70 (layout 1) and a three-character word; 长: 3
  // (layout 0); 很: none (layout 3).
  std::vector<feres::txtcn_word> words;
  auto add = [&](const char* first, int count, int length) {
    for (int i = 0; i < count; ++i) {
      feres::txtcn_word w;
      w.gbk = utf8_to_gbk(first) + partners[static_cast<std::size_t>(i)] +
              (length == 3 ? partners[static_cast<std::size_t>(i + 1)] : std::string());
      w.tones.assign(static_cast<std::size_t>(length), 0);
      w.cost = 5;
      words.push_back(w);
    }
  };
  add("银", 300, 2);
  add("行", 70, 2);
  add("行", 1, 3);
  add("长", 3, 2);
  cn_world w({section{fe_cn_lexicon_id, lexicon_bytes(chars, words)}});
  const struct {
    const char* first;
    int partner;  // -1: the character alone
    int length;
    bool found;
  } cases[] = {{"银", 0, 2, true},   {"银", 149, 2, true}, {"银", 299, 2, true}, {"行", 0, 2, true},
               {"行", 69, 2, true},  {"行", 70, 2, false}, {"行", 0, 3, true},   {"长", 2, 2, true},
               {"长", 3, 2, false},  {"很", 0, 2, false},  {"很", -1, 1, true},  {"丁", 0, 2, false}};
  for (const auto& c : cases) {
    std::string text = utf8_to_gbk(c.first);
    if (c.partner >= 0) text += partners[static_cast<std::size_t>(c.partner)];
    if (c.length == 3) text += partners[static_cast<std::size_t>(c.partner + 1)];
    fe_cn_match m;
    fe_cn_lookup(&w.run.res, w.context(), reinterpret_cast<const std::uint8_t*>(text.data()), c.length, &m);
    EXPECT_EQ(m.entry[c.length - 1] != 0, c.found) << c.first << " " << c.partner << " " << c.length;
    if (c.found) EXPECT_EQ(m.entry[c.length - 1] >> 24, static_cast<std::uint32_t>(c.length));
    EXPECT_NE(m.entry[0], 0u) << c.first;
  }
  EXPECT_NE(w.context()->status, 0);
  fe_cn_match m;
  const std::string d = utf8_to_gbk("丁");
  fe_cn_lookup(&w.run.res, w.context(), reinterpret_cast<const std::uint8_t*>(d.data()), 2, &m);
  EXPECT_EQ(m.cost[0], 1);
  EXPECT_EQ(m.kind[0], 1);
  EXPECT_EQ(m.k, 1);
  EXPECT_EQ(w.run.run("丁", false), "ding1");
}

TEST(CnLexicon, TaiwanReadingsAreFixed) {
  cn_world w({section{fe_cn_lexicon_id, lexicon_bytes(bank_chars(), {})}});
  EXPECT_EQ(w.run.run("行长", false), "xing2 chang2");
  w.run.res.taiwan = 1;
  EXPECT_EQ(w.run.run("行长", false), "xing2 chang2");
  EXPECT_NE(w.run.phrase.a.flags[0] & fe_cn_fixed, 0);
  w.run.run("银", false);
  EXPECT_EQ(w.run.phrase.a.flags[0] & fe_cn_fixed, 0);  // not in the table
  // The table's 95 rows: 着 zhe5, 一 yi4, 荳 dou4 (a GBK-only character).
  EXPECT_EQ(fe_cn_taiwan_reading(reinterpret_cast<const std::uint8_t*>(utf8_to_gbk("着").data())), py("zhe5"));
  EXPECT_EQ(fe_cn_taiwan_reading(reinterpret_cast<const std::uint8_t*>(utf8_to_gbk("一").data())), py("yi4"));
  EXPECT_EQ(fe_cn_taiwan_reading(reinterpret_cast<const std::uint8_t*>(utf8_to_gbk("荳").data())), py("dou4"));
}

TEST(CnLexicon, ATruncatedSectionDropsTheStatusWordWithoutReadingOutside) {
  std::vector<std::uint8_t> bytes = lexicon_bytes(bank_chars(), {wd("银行", {0, 1})});
  for (std::size_t keep : {std::size_t{6}, std::size_t{8 + 4 * 6840}, bytes.size() - 3}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    cn_world w({section{fe_cn_lexicon_id, cut}});
    w.run.run("银行长", false);
    EXPECT_EQ(w.context()->status, 0) << keep;
  }
}

// English runs are analysed in pieces of at most 15 bytes.
std::vector<int> pieces;
void record_piece(fe_context*, fe_cn_res*, fe_cn_phrase* p) { pieces.push_back(p->t.length - p->t.run_start); }

TEST(CnPhrase, RunsOfOneKindAndTheLimitOfThePhrase) {
  cn_world w({section{fe_cn_lexicon_id, lexicon_bytes(bank_chars(), {})}});
  fe_cn_phrase& p = w.run.phrase;
  fe_cn_res& res = w.run.res;
  res.english_run = record_piece;
  fe_cn_phrase_reset(&p);
  EXPECT_EQ(p.a.text, &p.t);
  const std::string bank = utf8_to_gbk("银行");
  auto u8 = [](const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); };
  EXPECT_EQ(fe_cn_append(4, &p, w.context(), &res, 1, u8(bank)), 4);
  EXPECT_EQ(p.a.count, 0);  // pending
  const std::string letters(40, 'a');
  pieces.clear();
  EXPECT_EQ(fe_cn_append(40, &p, w.context(), &res, 2, u8(letters)), 40);
  EXPECT_EQ(p.a.count, 2);  // the change of kind analysed the Chinese run
  fe_cn_close_run(&res, w.context(), &p);
  EXPECT_EQ(pieces, (std::vector<int>{15, 15, 10}));
  EXPECT_EQ(p.t.run_kind, 0);
  // Full: a phrase with text takes nothing that passes 126 bytes; an empty one takes 126.
  const std::string long_text(90, 'b');
  EXPECT_EQ(fe_cn_append(90, &p, w.context(), &res, 2, u8(long_text)), 0);
  EXPECT_EQ(p.t.length, 44);
  EXPECT_EQ(fe_cn_append(82, &p, w.context(), &res, 2, u8(long_text)), 82);
  EXPECT_EQ(fe_cn_append(1, &p, w.context(), &res, 2, u8(long_text)), 0);
  fe_cn_phrase_reset(&p);
  const std::string too_long(130, 'c');
  EXPECT_EQ(fe_cn_append(130, &p, w.context(), &res, 2, u8(too_long)), 126);
  EXPECT_NE(w.context()->status, 0);
}

TEST(CnPos, ViterbiTiesGoToTheFirstCandidateAndAVerbMakesDeAuxiliary) {
  // 银行 "nv" (penalties 0 and 0: its string index and flags are 0), 得 "vu", 长 "v".
  std::vector<feres::txtcn_char> chars = bank_chars();
  for (auto& c : chars) c.pos = "nv";
  chars.push_back(ch("得", "de2", 10, "vu"));  // its penalties: 0 and p = 0x10 | 1 (one reading)
  chars[2].pos = "v";  // 长
  const std::vector<feres::txtcn_word> words = {wd("银行", {0, 1}, 10, "nv")};
  const struct {
    std::vector<std::array<int, 3>> costs;
    const char* text;
    std::vector<int> tags;  // per word
  } cases[] = {
      {{}, "银行", {6}},                               // all equal: the first candidate
      // The second tag of a listed word pays p x 307 with p its info word's high byte (0x80 and
      // more): only transitions dearer than that choose it.
      {{{13, 5, 60000}, {5, 13, 60000}}, "银行", {13}},
      {{{13, 5, 30000}}, "银行", {6}},
      {{}, "长得", {13, 12}},                          // after a verb 得 is the auxiliary
      {{}, "银行得", {6, 13}},                          // after a noun it keeps its first tag
  };
  for (const auto& c : cases) {
    cn_world w({section{fe_cn_lexicon_id, lexicon_bytes(chars, words)}, section{fe_cn_pos_id, transitions(c.costs)}});
    w.run.run(c.text);
    std::vector<int> got;
    for (int s = 0; s < w.run.phrase.a.count; ++s)
      if (w.run.phrase.a.word[s] > 0) got.push_back(w.run.phrase.a.syll[s].pos);
    EXPECT_EQ(got, c.tags) << c.text;
  }
}

TEST(CnPoly, RulesScoreCandidatesAndTheSurnameReadsAtANameStart) {
  std::vector<feres::txtcn_char> chars = bank_chars();
  chars.push_back(ch("单", "dan1 shan4 chan2"));
  chars.push_back(ch("得", "de2 de5 dei3"));
  chars.push_back(ch("我", "wo3"));
  chars.push_back(ch("走", "zou3"));
  const std::string rules =
      "key 长 chang2 zhang3\n"
      "rule 200 zhang3 : empty -1 0\n"  // at the sentence start
      "rule 200 chang2 : any -1 0 ; word @0 0 很\n"
      "key 得 de2 de5 dei3\n"
      "rule 300 dei3 : word -1 0 我 ; word 1 0 走\n"
      "rule 50 de5 : word -1 0 我\n"
      "key 银行 yin2 xing2|hang2\n"
      "rule 300 yin2/hang2 : any 1 0\n";
  cn_world w({section{fe_cn_lexicon_id, lexicon_bytes(chars, {wd("银行", {0, 0})})},
              section{fe_cn_poly_id, poly_bytes(rules)}});
  const struct {
    const char* text;
    bool surname;
    const char* readings;
  } cases[] = {
      {"长", false, "zhang3"},                 // the window before the first word is empty
      {"很长", false, "hen3 chang2"},          // not empty; the second condition from the base
      {"银长", false, "yin2 chang2"},          // no rule: the lexicon reading (100) stays
      {"我得走", false, "wo3 dei3 zou3"},
      {"我得", false, "wo3 de2"},              // 50 does not beat the lexicon's 100
      {"银行", false, "yin2 xing2"},           // no word follows: the two-character rule is out
      {"银行长", false, "yin2 hang2 chang2"},
      {"单", true, "shan4"},                   // the surname, and nothing else
      {"银单", true, "yin2 dan1"},             // not a surname at the start: nothing at all
      {"单", false, "dan1"},
  };
  for (const auto& c : cases) EXPECT_EQ(w.run.run(c.text, true, c.surname), c.readings) << c.text;
  EXPECT_EQ(fe_surname_pinyin(fe_surname_code(reinterpret_cast<const std::uint8_t*>(utf8_to_gbk("长").data()))),
            py("zhang3"));
  EXPECT_EQ(fe_surname_pinyin(fe_surname_code(reinterpret_cast<const std::uint8_t*>(utf8_to_gbk("朴").data()))),
            py("piao2"));
  EXPECT_EQ(fe_surname_code(reinterpret_cast<const std::uint8_t*>(utf8_to_gbk("银").data())), 0xffff);
  EXPECT_NE(w.context()->status, 0);
}

TEST(CnPoly, DamagedRulesStopTheStepAndIndexesOutsideAreIgnored) {
  std::vector<std::uint8_t> bytes = poly_bytes("key 长 chang2 zhang3\nrule 200 zhang3 : empty -1 0\n");
  // The action's candidate byte is the rule's last byte: a candidate past the table is ignored.
  std::vector<std::uint8_t> outside = bytes;
  outside.back() = 0xf9;
  cn_world a({section{fe_cn_lexicon_id, lexicon_bytes(bank_chars(), {})}, section{fe_cn_poly_id, outside}});
  EXPECT_EQ(a.run.run("长"), "chang2");
  EXPECT_NE(a.context()->status, 0);
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 2);
  cn_world b({section{fe_cn_lexicon_id, lexicon_bytes(bank_chars(), {})}, section{fe_cn_poly_id, cut}});
  b.run.run("长");
  EXPECT_EQ(b.context()->status, 0);
}

// Sandhi over a lexicon with the characters' citation tones.
std::vector<feres::txtcn_char> tone_chars() {
  return {ch("一", "yi1"),  ch("不", "bu4"),  ch("样", "yang4"), ch("天", "tian1"), ch("第", "di4"),
          ch("月", "yue4"), ch("号", "hao4"), ch("十", "shi2"),  ch("是", "shi4"),  ch("你", "ni3"),
          ch("好", "hao3"), ch("老", "lao3"), ch("虎", "hu3"),   ch("纸", "zhi3"),  ch("展", "zhan3"),
          ch("览", "lan3"), ch("馆", "guan3"), ch("啊", "a1"),   ch("点", "dian3"), ch("五", "wu3"),
          ch("百", "bai3"), ch("个", "ge4"),  ch("日", "ri4"),   ch("的", "de5")};
}

TEST(CnSandhi, YiBuThirdTonesAndParticles) {
  const std::vector<feres::txtcn_word> words = {wd("你好", {0, 0}), wd("老虎", {0, 0}), wd("纸老虎", {0, 0, 0}),
                                                wd("展览", {0, 0}), wd("展览馆", {0, 0, 0}), wd("第一", {0, 0}),
                                                wd("一百", {0, 0}, 1)};
  cn_world w({section{fe_cn_lexicon_id, lexicon_bytes(tone_chars(), words)}});
  const struct {
    const char* text;
    const char* readings;
  } cases[] = {
      {"一样", "yi2 yang4"},          {"一天", "yi4 tian1"},          {"一月", "yi1 yue4"},
      {"一号", "yi1 hao4"},           {"第一", "di4 yi1"},            {"第一天", "di4 yi1 tian1"},
      {"十一天", "shi2 yi1 tian1"},   {"一的", "yi1 de5"},            {"一日", "yi2 ri4"},
      {"一日一", "yi1 ri4 yi1"},      {"一百", "yi4 bai3"},           {"一五", "yi1 wu3"},
      {"不是", "bu2 shi4"},           {"不好", "bu4 hao3"},           {"你好", "ni2 hao3"},
      {"纸老虎", "zhi3 lao2 hu3"},    {"展览馆", "zhan2 lan2 guan3"}, {"好啊", "hao3 a5"},
      {"啊", "a1"},                   {"一点五", "yi4 dian3 wu3"},
  };
  for (const auto& c : cases) EXPECT_EQ(w.run.run(c.text), c.readings) << c.text;
  // 一 before a phrase-final 点 that a digit follows in the text: tone 1.
  fe_cn_phrase& p = w.run.phrase;
  fe_cn_phrase_reset(&p);
  const std::string yd = utf8_to_gbk("一点"), five = utf8_to_gbk("五");
  fe_cn_append(4, &p, w.context(), &w.run.res, 1, reinterpret_cast<const std::uint8_t*>(yd.data()));
  fe_cn_append(2, &p, w.context(), &w.run.res, 0, reinterpret_cast<const std::uint8_t*>(five.data()));
  fe_cn_finish(w.context(), &w.run.res, &p, false);
  EXPECT_EQ(txtfe_testutil::readings(p), "yi1 dian3");
  // Fixed syllables stay; a lone marked tone loses its mark; only reading mode 1 changes tones.
  w.run.run("一样", false);
  p.a.flags[0] |= fe_cn_fixed;
  fe_cn_tone_sandhi(w.context(), &w.run.res, &p);
  EXPECT_EQ(txtfe_testutil::readings(p), "yi1 yang4");
  w.run.run("好", false);
  p.a.syll[0].tone = 12;
  fe_cn_tone_sandhi(w.context(), &w.run.res, &p);
  EXPECT_EQ(p.a.syll[0].tone, 7);
  w.run.res.mode = 4;
  w.run.run("你好", false);
  fe_cn_tone_sandhi(w.context(), &w.run.res, &p);
  EXPECT_EQ(txtfe_testutil::readings(p), "- -");
}


TEST(CnGrammar, RulesGroupWordsAndLongSingleRunsAreCut) {
  std::vector<feres::txtcn_char> chars = bank_chars();
  for (const char* c : {"甲", "乙", "丙", "丁", "斯", "戊", "己", "看", "谢", "单"}) chars.push_back(ch(c, "a1", 150));
  // n counts only for a repeated character: its score byte is 0.
  for (auto& c : chars) {
    c.letters = "n";
    c.scores = {0};
  }
  const std::vector<feres::txtcn_word> words = {wd("谢谢", {0, 0}), wd("银行", {0, 1})};
  std::vector<std::uint8_t> grammar;
  std::string error;
  // k matches only the end record: the seven words are the whole run.
  ASSERT_TRUE(feres::txtcn_grammar_bytes("s s s s s s s k -> - 1 7 200\n"
                                         "s n -> - 1 2 180\n"
                                         "o -> v 1 1 170\n",
                                         grammar, error))
      << error;
  cn_world w({section{fe_cn_lexicon_id, lexicon_bytes(chars, words)}, section{fe_cn_grammar_id, grammar}});
  const struct {
    const char* text;
    const char* prosodic;
  } cases[] = {
      {"甲乙丙丁斯戊己", "2 2 3"},  // the third of the last five is 斯: 2 + 3
      {"甲乙丙丁戊斯己", "2 3 2"},
      {"看看", "2"},                // a repeated character
      {"银看", "1 1"},              // n does not count for another one
  };
  for (const auto& c : cases) {
    w.run.run(c.text, false);
    EXPECT_EQ(txtfe_testutil::words_of(w.run.phrase, true), c.prosodic) << c.text;
  }
  // A reduplicated two-character word matches "o" with 0 and takes the rule's tag; another
  // two-character word scores -27 and stays.
  w.run.run("谢谢", false);
  EXPECT_EQ(w.run.phrase.a.syll[0].pos, 13);
  w.run.run("银行", false);
  EXPECT_NE(w.run.phrase.a.syll[0].pos, 13);
  EXPECT_NE(w.context()->status, 0);
  // A name group (tag 20) gives a surname at its name position the surname reading.
  std::vector<std::uint8_t> names;
  ASSERT_TRUE(feres::txtcn_grammar_bytes("x s k -> } 1 2 180\n", names, error)) << error;
  cn_world n({section{fe_cn_lexicon_id, lexicon_bytes(chars, words)}, section{fe_cn_grammar_id, names}});
  n.run.run("单长", false);
  EXPECT_EQ(n.run.phrase.a.syll[0].pos, 20);
  EXPECT_EQ(txtfe_testutil::reading_of(n.run.phrase, 0), "shan4");
  n.run.run("银长", false);
  EXPECT_EQ(txtfe_testutil::reading_of(n.run.phrase, 0), "yin2");  // no surname
  EXPECT_NE(n.context()->status, 0);
  // A group of nine words over a run of three reaches only as far as the run: the syllables
  // after the phrase are left as they were.
  std::vector<std::uint8_t> wide;
  ASSERT_TRUE(feres::txtcn_grammar_bytes("s s s k -> - 1 9 200\n", wide, error)) << error;
  cn_world g({section{fe_cn_lexicon_id, lexicon_bytes(chars, words)}, section{fe_cn_grammar_id, wide}});
  w.run.run("甲乙丙", false);
  EXPECT_EQ(txtfe_testutil::words_of(w.run.phrase, true), "1 1 1");  // no rule matches there
  fe_cn_phrase& p = g.run.phrase;
  g.run.run("甲乙丙", false);
  EXPECT_EQ(txtfe_testutil::words_of(p, true), "3");
  EXPECT_EQ(p.a.count, 3);
  EXPECT_EQ(p.a.pword[3], 0);
  EXPECT_NE(g.context()->status, 0);
}

TEST(CnGrammar, AOneCharacterWordAfterALongerOneJoinsIt) {
  const struct {
    std::vector<std::int8_t> before;
    int index;
    std::vector<std::int8_t> after;
  } cases[] = {
      {{2, -1, 1}, 0, {3, -1, -2}},
      {{3, -1, -2, 1}, 0, {0x24, -1, -2, -3}},
      {{0x24, -1, -2, -3, 1}, 0, {2, -1, 3, -1, -2}},
      {{4, -1, -2, -3, 1}, 0, {3, -1, -2, 2, -1}},
  };
  for (const auto& c : cases) {
    std::vector<std::int8_t> s = c.before;
    fe_cn_prosodic_split(s.data(), c.index);
    EXPECT_EQ(s, c.after);
  }
}

// The names of the letters spelled inside Chinese text, in shared codes (W two syllables, the
// second unstressed; every other letter one of stress 2).
TEST(CnEnglish, SpelledLettersTakeTheirNames) {
  using codes = std::vector<std::uint8_t>;
  const codes names[26] = {{117},          {92, 124},  {81, 124},  {94, 124},      {124},
                           {116, 90},      {85, 124},  {117, 87},  {111},          {85, 117},
                           {97, 117},      {116, 103}, {116, 101}, {116, 102},     {120},
                           {93, 124},      {97, 105, 127},         {108, 89},      {116, 81},
                           {95, 124},      {105, 127}, {91, 124},  {94, 109, 92, 103, 105, 127},
                           {116, 97, 81},  {106, 111}, {84, 124}};
  for (int l = 0; l < 26; ++l) {
    for (const char letter : {static_cast<char>('a' + l), static_cast<char>('A' + l)}) {
      std::uint8_t out[6] = {};
      std::uint16_t first[2] = {};
      std::uint8_t stress[2] = {};
      int phones = 0;
      const auto* text = reinterpret_cast<const std::uint8_t*>(&letter);
      const int syllables = fe_letter_phones_mixed(out, 1, text, first, stress, &phones);
      EXPECT_EQ(codes(out, out + phones), names[l]) << letter;
      EXPECT_EQ(syllables, letter == 'w' || letter == 'W' ? 2 : 1) << letter;
      EXPECT_EQ(stress[0], 2) << letter;
      if (syllables == 2) {
        EXPECT_EQ(first[1], 3) << letter;
        EXPECT_EQ(stress[1], 1) << letter;
      }
    }
  }
}

TEST(CnPhrase, TraditionalCharactersGoToTheOutputCopyOnly) {
  // A conversion table of 75 rows of 94 entries: 银 (0xD2F8) becomes 0xBBC8 (its Big5 bytes
  // 0xBB 0xC8, stored low byte first), the ideographic comma (0xA1A2) 0xA141.
  std::vector<std::uint8_t> table(75 * 94 * 2, 0);
  auto set = [&](int lead, int trail, std::uint16_t v) {
    const int row = lead <= 0xa3 ? lead - 0xa1 : lead - 0xad;
    const std::size_t at = 2 * static_cast<std::size_t>(row * 94 + trail - 0xa1);
    table[at] = static_cast<std::uint8_t>(v);
    table[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  set(0xd2, 0xf8, 0xc8bb);
  set(0xa1, 0xa2, 0x41a1);
  const fe_id table_id = {0x5e1f0a11, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
  std::vector<std::uint8_t> short_table(table.begin(), table.end() - 2);
  const fe_id short_id = {0x5e1f0a11, 0x0001, 0x0003, {1, 2, 3, 4, 5, 6, 7, 8}};
  cn_world w({section{fe_cn_lexicon_id, lexicon_bytes(bank_chars(), {})}, section{table_id, table},
              section{short_id, short_table}});
  fe_stream* kept = w.w.instance->trad_table;
  fe_stream* whole = fe_find_section(w.w.instance->streams, w.context(), &table_id);
  fe_stream* cut = fe_find_section(w.w.instance->streams, w.context(), &short_id);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(cut, nullptr);
  const std::string text = utf8_to_gbk("银、行") + "ab";
  const struct {
    fe_stream* table;
    std::uint16_t code_page;
    std::string copy;  // empty: nothing copied
  } cases[] = {
      {whole, 936, ""},  // only for a Big5 output
      // 行 has no entry in the table: it stays; ASCII stays.
      {whole, 950, "\xbb\xc8\xa1\x41" + utf8_to_gbk("行") + "ab"},
      // A table one entry short converts nothing and reads nothing past its end.
      {cut, 950, text},
      {nullptr, 950, text},
  };
  for (const auto& c : cases) {
    std::uint8_t copy[256] = {};
    std::uint16_t copy_length = 0;
    fe_cn_phrase& p = w.run.phrase;
    fe_cn_phrase_reset(&p);
    w.w.instance->trad_table = c.table;
    w.w.instance->output_code_page = c.code_page;
    fe_cn_append(static_cast<int>(text.size()), &p, w.context(), &w.run.res, 1,
                 reinterpret_cast<const std::uint8_t*>(text.data()), copy, &copy_length, sizeof copy);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy), copy_length), c.copy) << c.code_page;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.t.text), p.t.length), text);  // the phrase keeps its text
    EXPECT_NE(w.context()->status, 0);
  }
  w.w.instance->trad_table = kept;
  fe_stream_release(whole, w.context());
  fe_stream_release(cut, w.context());
}

}  // namespace cn_test

// Mixed Chinese text through the whole front end over the staged file (the holder's 60000 bytes):
// the Chinese processor's units, numbers read out in hanzi and English words inside Chinese text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/txtfe/cn_english.h"
#include "engine/text/txtfe/cn_processor.h"
#include "engine/text/txtfe/front_api.h"
#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/lts.h"
#include "engine/text/txtfe/names.h"
#include "engine/text/txtfe/pinyin.h"
#include "engine/text/txtfe/syllables.h"
#include "tests/engine/text/txtfe/testutil/cn_phrase_run.h"
#include "tests/engine/text/txtfe/testutil/front_resource.h"
#include "tests/engine/text/txtfe/testutil/staged_front.h"

namespace txtfe_road_mixed_test {

using namespace txtfe;

// The pinyin of a Chinese syllable's two renumbered codes ("wo3"), "?" when they are no row.
std::string mixed_pinyin(std::uint16_t first, std::uint16_t second, std::uint16_t tone) {
  static const std::uint8_t initials[21] = {122, 123, 124, 119, 120, 121, 125, 126, 127, 128, 108,
                                            109, 111, 112, 113, 116, 117, 118, 110, 114, 115};
  static const std::uint8_t finals[][2] = {
      {22, 129}, {29, 130}, {38, 131}, {46, 132}, {32, 133}, {25, 134}, {30, 135}, {42, 136}, {49, 137},
      {37, 138}, {26, 139}, {56, 140}, {39, 141}, {47, 142}, {57, 143}, {35, 144}, {54, 145}, {55, 146},
      {43, 147}, {50, 148}, {52, 149}, {34, 150}, {23, 151}, {51, 152}, {33, 153}, {27, 154}, {58, 155},
      {59, 156}, {40, 157}, {48, 158}, {31, 159}, {44, 160}, {24, 161}, {28, 162}, {41, 163}, {36, 164},
      {45, 165}, {53, 166}, {60, 167}, {61, 168}, {62, 169}, {63, 170}, {80, 171}, {64, 172}};
  int initial = first >= 102 && first <= 107 ? 0 : -1;
  for (int i = 0; i < 21; ++i)
    if (initials[i] == first) initial = i + 1;
  int final_ = -1;
  for (const auto& f : finals)
    if (f[1] == second) final_ = f[0];
  for (const auto& row : fe_pinyin_table)
    if (row.initial == initial && row.final_ == final_)
      return std::string(row.text) + std::string(1, static_cast<char>(tone));
  return "?";
}

// One syllable of a unit: "wo3" for Chinese, "E2:3" for an English one (stress code, phones).
struct mixed_syllable {
  std::string text;  // UTF-8
  std::string reading;
  std::vector<std::uint16_t> codes;
};

struct mixed_unit {
  std::uint16_t status = 0;
  std::string output;  // UTF-8
  std::vector<mixed_syllable> syllables;
  std::vector<std::uint16_t> boundary;
  std::vector<std::uint16_t> words;  // first syllables
  std::string readings() const {
    std::string out;
    for (const auto& s : syllables) out += (out.empty() ? "" : " ") + s.reading;
    return out;
  }
};

struct mixed_world : txtfe_testutil::staged_front {
  mixed_world() : staged_front(TXTFE_RESOURCE) {}
  // The units of a UTF-8 text read in the given language (0 automatic: the text starts with the
  // tag [g0] after English was applied, as a paper's text does; 1 Chinese, 2 English).
  std::vector<mixed_unit> run(const std::string& utf8, int language = 0) {
    std::vector<mixed_unit> out;
    if (fe_set_codepage(language == 0 ? 2u : static_cast<std::uint32_t>(language), instance, 0x2003) != fe_ok)
      return out;
    const std::string gbk = txtfe_testutil::utf8_to_gbk(language == 0 ? "[g0]" + utf8 : utf8);
    pexa::fe_text_desc desc;
    desc.codepage = 0;
    desc.text = gbk.data();
    desc.length = static_cast<std::uint16_t>(gbk.size());
    if (fe_put_text(&desc, instance) != fe_ok) return out;
    for (int guard = 0; guard < 32; ++guard) {
      auto unit = std::make_unique<pexa::fe_unit>();
      const std::uint16_t r = fe_get_unit(instance, unit.get());
      if (r == fe_no_more_units) break;
      out.push_back(describe(*unit, r));
      if ((r & 0xFF) != 0) break;
    }
    return out;
  }
  static mixed_unit describe(const pexa::fe_unit& u, std::uint16_t status) {
    mixed_unit m;
    m.status = status;
    m.output = txtfe_testutil::gbk_to_utf8(std::string(u.output_text, u.output_length));
    for (int i = 0; i < u.boundary_count; ++i) m.boundary.push_back(u.boundary_codes[i]);
    for (int w = 0; w < u.word_count; ++w) m.words.push_back(u.word_first_syllable[w]);
    for (int s = 0; s < u.syllable_count; ++s) {
      mixed_syllable y;
      y.text = txtfe_testutil::gbk_to_utf8(std::string(u.output_text + u.syllable_offset[s], u.syllable_length[s]));
      for (int k = 0; k < u.syllable_phones[s]; ++k) y.codes.push_back(u.boundary_codes[u.syllable_boundary[s] + k]);
      const bool chinese = y.codes.size() == 2 && y.codes[1] >= 129;
      if (chinese) y.reading = mixed_pinyin(y.codes[0], y.codes[1], u.syllable_tone[s]);
      else y.reading = "E" + std::string(1, static_cast<char>(u.syllable_tone[s])) + ":" + std::to_string(y.codes.size());
      m.syllables.push_back(y);
    }
    return m;
  }
};

std::string all_readings(const std::vector<mixed_unit>& units) {
  std::string out;
  for (const auto& u : units) out += (out.empty() ? "" : " | ") + u.readings();
  return out;
}

// Parameters heard while a text runs.
struct heard_param {
  const char* name;
  std::intptr_t value;
};
std::vector<heard_param> mixed_heard;
std::intptr_t mixed_listen(fe_context*, void*, const char* name, std::intptr_t value) {
  if (name == fe_name_no_l3 || name == fe_name_prosody) mixed_heard.push_back({name, value});
  return 0;
}

// The syllables that open a phrase after the first (their codes follow the phrase start 100 101).
std::vector<int> phrase_starts(const mixed_unit& u, const std::vector<std::uint16_t>& first_codes) {
  std::vector<int> out;
  for (std::size_t s = 1; s < first_codes.size(); ++s) {
    const std::uint16_t at = first_codes[s];
    if (at >= 2 && u.boundary[at - 2] == 100 && u.boundary[at - 1] == 101) out.push_back(static_cast<int>(s));
  }
  return out;
}

TEST(TxtfeRoadMixed, ChinesePhrasesIntoOneUnit) {
  mixed_world w;
  ASSERT_NE(w.instance, nullptr) << TXTFE_RESOURCE;
  const struct {
    const char* text;
    const char* output;
    const char* readings;
  } cases[] = {
      {"银行行长。", "银行行长。", "yin2 hang2 hang2 zhang3"},
      // The tags w and z are the Chinese processor's: consumed, not written.
      {"[w]你好[z1]他。", "你好他。", "ni2 hao3 ta1"},
      // A pinyin annotation fixes the reading of the hanzi before it; one that names no syllable
      // changes nothing.
      {"银行[=xing2]。", "银行。", "yin2 xing2"},
      {"银行[=zzz2]。", "银行。", "yin2 hang2"},
      // Quotation marks inside a phrase are dropped; the full stop goes to the punctuation.
      {"他说“你好”。", "他说你好。", "ta1 shuo1 ni2 hao3"},
      {"我有3个apple。", "我有三个apple。", "wo3 you3 san1 ge4 E2:1 E1:3"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(fe_set_param(0x0304, w.instance, 0), fe_ok);  // [z1] lasts past its text
    const auto units = w.run(c.text);
    ASSERT_EQ(units.size(), 1u) << c.text;
    const mixed_unit& u = units[0];
    EXPECT_EQ(u.status, 0) << c.text;
    EXPECT_EQ(u.output, c.output) << c.text;
    EXPECT_EQ(u.readings(), c.readings) << c.text;
    // Chinese boundary codes: the unit's start and end 100, breaks 101.
    ASSERT_GE(u.boundary.size(), 2u);
    EXPECT_EQ(u.boundary.front(), 100) << c.text;
    EXPECT_EQ(u.boundary.back(), 100) << c.text;
    for (std::uint16_t code : u.boundary) EXPECT_GT(code, 1) << c.text;
  }
  // A word of two syllables is one word entry; the enumeration comma breaks between its items
  // and is not written.
  ASSERT_EQ(fe_set_param(0x0304, w.instance, 0), fe_ok);
  const auto apple = w.run("我有3个apple。");
  const auto& starts = apple[0].words;
  EXPECT_NE(std::find(starts.begin(), starts.end(), 4), starts.end());
  EXPECT_EQ(std::find(starts.begin(), starts.end(), 5), starts.end());
  const auto listed = w.run("一、二、三。");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].output, "一二三。");
  EXPECT_EQ(listed[0].words, (std::vector<std::uint16_t>{0, 1, 2}));
}

TEST(TxtfeRoadMixed, TagsNotifyTheirParameters) {
  mixed_world w;
  ASSERT_NE(w.instance, nullptr);
  ASSERT_TRUE(fe_listen(w.instance->context, &w.instance->listeners, mixed_listen, nullptr));
  mixed_heard.clear();
  w.run("你好[w]他[z1]们。");
  // "TTS 禁用 L3" 0 from [w] without a switch of processor; "TTS 指定韵律" 1 from [z1].
  bool w_seen = false, z_seen = false;
  for (const auto& h : mixed_heard) {
    w_seen = w_seen || (h.name == fe_name_no_l3 && h.value == 0);
    z_seen = z_seen || (h.name == fe_name_prosody && h.value == 1);
  }
  EXPECT_TRUE(w_seen);
  EXPECT_TRUE(z_seen);
  EXPECT_EQ(w.instance->context->prosody, 1);
}

TEST(TxtfeRoadMixed, HanziUnderEnglishAreDropped) {
  mixed_world w;
  ASSERT_NE(w.instance, nullptr);
  const auto units = w.run("你好。", 2);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_NE(units[0].status & fe_unit_skipped, 0);
  EXPECT_TRUE(units[0].syllables.empty());
  // Under Chinese the same text is read.
  const auto chinese = w.run("你好。", 1);
  ASSERT_EQ(chinese.size(), 1u);
  EXPECT_EQ(chinese[0].readings(), "ni2 hao3");
  EXPECT_EQ(chinese[0].status, 0);
}

// The tag j announces "TTS 台湾文本规则": the Chinese processor takes it when it is next attached and
// the fixed Taiwan readings apply (企 qi4, 亚 ya3); j0 turns them off again.
TEST(TxtfeRoadMixed, TaiwanReadingsFollowTheTaiwanTextRules) {
  mixed_world w;
  ASSERT_NE(w.instance, nullptr);
  const struct {
    const char* text;
    const char* readings;
  } cases[] = {
      {"企业在亚洲。", "qi3 ye4 zai4 ya4 zhou1"},
      {"[j1]企业在亚洲。", "qi4 ye4 zai4 ya3 zhou1"},
      {"[j0]企业在亚洲。", "qi3 ye4 zai4 ya4 zhou1"},
  };
  for (const auto& c : cases) EXPECT_EQ(all_readings(w.run(c.text)), c.readings) << c.text;
}

// A Big5 unit: the hanzi of a Big5 text keep the caller's bytes, those of a GBK text take their
// traditional forms through the shipped traditional-character table, and the punctuation takes its
// Big5 form through the same table, so the units give back the text in Big5.
TEST(TxtfeRoadMixed, Big5UnitsWriteTheirHanziAndPunctuationInBig5) {
  mixed_world w;
  ASSERT_NE(w.instance, nullptr);
  ASSERT_NE(w.instance->trad_table, nullptr);
  const struct {
    std::uint16_t input;  // code-page index: 0 GBK, 4 Big5
    const char* text;
    const char* big5;
    std::size_t units;
  } cases[] = {
      // 銀行，你好。 / 銀行：你好！ / 他好？ in Big5
      {4, "\xBB\xC8\xA6\xE6\xA1\x41\xA7\x41\xA6\x6E\xA1\x43", "\xBB\xC8\xA6\xE6\xA1\x41\xA7\x41\xA6\x6E\xA1\x43", 2},
      {4, "\xBB\xC8\xA6\xE6\xA1\x47\xA7\x41\xA6\x6E\xA1\x49", "\xBB\xC8\xA6\xE6\xA1\x47\xA7\x41\xA6\x6E\xA1\x49", 2},
      {4, "\xA5\x4C\xA6\x6E\xA1\x48", "\xA5\x4C\xA6\x6E\xA1\x48", 1},
      // 银行，你好。 / 他好？ in GBK
      {0, "\xD2\xF8\xD0\xD0\xA3\xAC\xC4\xE3\xBA\xC3\xA1\xA3", "\xBB\xC8\xA6\xE6\xA1\x41\xA7\x41\xA6\x6E\xA1\x43", 2},
      {0, "\xCB\xFB\xBA\xC3\xA3\xBF", "\xA5\x4C\xA6\x6E\xA1\x48", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ASSERT_EQ(fe_set_codepage(1, w.instance, 0x2003), fe_ok);
    ASSERT_EQ(fe_set_codepage(4, w.instance, 0x2002), fe_ok);  // Big5 output
    pexa::fe_text_desc desc;
    desc.codepage = c.input;
    desc.text = c.text;
    desc.length = static_cast<std::uint16_t>(std::strlen(c.text));
    ASSERT_EQ(fe_put_text(&desc, w.instance), fe_ok);
    std::string out;
    std::size_t units = 0;
    for (int guard = 0; guard < 8; ++guard) {
      auto unit = std::make_unique<pexa::fe_unit>();
      const std::uint16_t r = fe_get_unit(w.instance, unit.get());
      if (r == fe_no_more_units) break;
      EXPECT_EQ(r & 0xFF, 0) << c.text;
      out.append(unit->output_text, unit->output_length);
      ++units;
    }
    EXPECT_EQ(out, c.big5);
    EXPECT_EQ(units, c.units);
  }
  ASSERT_EQ(fe_set_codepage(0, w.instance, 0x2002), fe_ok);
}

TEST(TxtfeRoadMixed, NumbersReadInHanzi) {
  mixed_world w;
  ASSERT_NE(w.instance, nullptr);
  const struct {
    const char* text;
    std::intptr_t one;       // "TTS 汉语号码1读法" (0: 幺)
    std::intptr_t strategy;  // "TTS 数字处理策略"
    const char* output;
    std::vector<int> phrases;  // syllables that open a reading group's phrase
  } cases[] = {
      {"13812345678", 0, 0, "幺三八幺二三四五六七八", {3, 7}},
      {"13812345678", 1, 0, "一三八一二三四五六七八", {3, 7}},
      {"2024年", 0, 0, "二零二四年", {}},  // a year: digit by digit, 一 never 幺
      {"3.5", 0, 0, "三点五", {}},
      {"10086", 0, 0, "一万零八十六", {}},
      {"10086", 0, 1, "幺零零八六", {2}},
      {"100000000", 0, 2, "一亿", {}},
      {"20个", 0, 0, "二十个", {}},
      {"200个", 0, 0, "两百个", {}},
      {"12345678901234567890", 0, 2, "一二三四五六七八九零一二三四五六七八九零", {}},  // past the 亿 scales
  };
  for (const auto& c : cases) {
    ASSERT_EQ(fe_set_param(0x0303, w.instance, c.one), fe_ok);
    ASSERT_EQ(fe_set_param(0x0302, w.instance, c.strategy), fe_ok);
    const auto units = w.run(c.text);
    ASSERT_EQ(units.size(), 1u) << c.text;
    EXPECT_EQ(units[0].status, 0) << c.text;
    EXPECT_EQ(units[0].output, c.output) << c.text << " strategy " << c.strategy;
    std::vector<std::uint16_t> first;
    int at = 0;
    for (const auto& s : units[0].syllables) {
      // The syllable's first code: found again by its codes' position in the unit.
      for (std::size_t k = at; k + 1 < units[0].boundary.size(); ++k)
        if (units[0].boundary[k] == s.codes[0] && units[0].boundary[k + 1] == s.codes[1]) {
          first.push_back(static_cast<std::uint16_t>(k));
          at = static_cast<int>(k) + 2;
          break;
        }
    }
    EXPECT_EQ(phrase_starts(units[0], first), c.phrases) << c.text;
  }
  ASSERT_EQ(fe_set_param(0x0303, w.instance, 0), fe_ok);
  ASSERT_EQ(fe_set_param(0x0302, w.instance, 0), fe_ok);
  // A text range of value reading (2: 65538) reads a digit string as a value.
  ASSERT_EQ(fe_set_param(0x0103, w.instance, 2), fe_ok);
  const auto ranged = w.run("10086");
  ASSERT_EQ(ranged.size(), 1u);
  EXPECT_EQ(ranged[0].output, "一万零八十六");
  ASSERT_EQ(fe_set_param(0x0103, w.instance, 1), fe_ok);  // 65537: digits
  EXPECT_EQ(w.run("10086")[0].output, "幺零零八六");
}

// The English syllables of a run: stress codes and phone codes.
struct english_syllables {
  std::string stress;
  std::vector<std::vector<std::uint16_t>> codes;
};
english_syllables english_of(const mixed_unit& u, std::size_t from, std::size_t count) {
  english_syllables e;
  for (std::size_t s = from; s < from + count && s < u.syllables.size(); ++s) {
    e.stress += u.syllables[s].reading.substr(1, 1);
    e.codes.push_back(u.syllables[s].codes);
  }
  return e;
}

TEST(TxtfeRoadMixed, EnglishWordsInChineseText) {
  mixed_world w;
  ASSERT_NE(w.instance, nullptr);
  using codes = std::vector<std::uint16_t>;
  // apple: two syllables from the lexicon, the first stressed; every phone a shared English code.
  const auto apple = w.run("我有3个apple。");
  ASSERT_EQ(apple.size(), 1u);
  ASSERT_EQ(apple[0].syllables.size(), 6u);
  const english_syllables a = english_of(apple[0], 4, 2);
  EXPECT_EQ(a.stress, "21");
  for (const auto& syllable : a.codes)
    for (std::uint16_t c : syllable) {
      EXPECT_GE(c, 81);
      EXPECT_LE(c, 127);
    }
  EXPECT_EQ(apple[0].syllables[5].text, "apple");
  // NBA spelled by its letters' names; US always spelled, us looked up; cat and a word by rule
  // one syllable of stress 2.
  const auto words = w.run("NBA和US和us和cat和blick。");
  ASSERT_EQ(words.size(), 1u);
  const mixed_unit& u = words[0];
  EXPECT_EQ(u.readings(), "E2:2 E2:2 E2:1 he2 E2:2 E2:2 he2 E2:2 he2 E2:3 he2 E2:4");
  EXPECT_EQ(english_of(u, 0, 3).codes, (std::vector<codes>{{116, 102}, {92, 124}, {117}}));
  EXPECT_EQ(english_of(u, 4, 2).codes, (std::vector<codes>{{105, 127}, {116, 81}}));
  EXPECT_NE(english_of(u, 7, 1).codes[0], (codes{105, 127}));
  EXPECT_EQ(u.output, "NBA和US和us和cat和blick。");
  EXPECT_EQ(u.status, 0);
}

TEST(TxtfeRoadMixed, RuleWordsTakeTheStressTreesClasses) {
  mixed_world w;
  ASSERT_NE(w.instance, nullptr);
  const std::string word = "zorblatic";
  const auto units = w.run("他说" + word + "。");
  ASSERT_EQ(units.size(), 1u);
  const mixed_unit& u = units[0];
  ASSERT_GT(u.syllables.size(), 3u);
  const std::size_t n = u.syllables.size() - 2;
  // The same word through the trees directly.
  fe_lts_res lts{};
  fe_context* context = w.instance->context;
  fe_lts_load(context, &lts, w.instance->streams);
  std::uint8_t phones[64];
  const std::uint32_t count = fe_lts(context, &lts, phones, reinterpret_cast<const std::uint8_t*>(word.data()),
                                     static_cast<std::uint32_t>(word.size()));
  fe_en_syll split[64];
  const std::uint32_t syllables = fe_syllabify(split, phones, count, nullptr);
  fe_unit_syll units_of[64];
  for (std::uint32_t k = 0; k < syllables; ++k) units_of[k] = fe_unit_syll{split[k].first_phone, 0, 1};
  fe_en_stress_units(&lts, units_of, count, phones, context, syllables);
  fe_lts_free(context, &lts);
  ASSERT_EQ(n, syllables);
  std::string expected;
  bool stressed = false;
  for (std::uint32_t k = 0; k < syllables; ++k) stressed = stressed || units_of[k].stress != 1;
  for (std::uint32_t k = 0; k < syllables; ++k)
    expected += std::to_string(k == 0 && !stressed ? 2 : units_of[k].stress);
  EXPECT_EQ(english_of(u, 2, n).stress, expected);
}

TEST(TxtfeRoadMixed, WordModesAndLongSpelledWords) {
  mixed_world w;
  ASSERT_NE(w.instance, nullptr);
  // Mode 2 (read as words): a word without a vowel letter is still spelled.
  ASSERT_EQ(fe_set_param(0x0306, w.instance, 2), fe_ok);
  const auto consonants = w.run("他有bcdfg和blick。");
  ASSERT_EQ(consonants.size(), 1u);
  EXPECT_EQ(consonants[0].readings(), "ta1 you3 E2:2 E2:2 E2:2 E2:2 E2:2 he2 E2:4");
  // Mode 1 (spell): twenty letters in prosodic words of 15 and 5.
  ASSERT_EQ(fe_set_param(0x0306, w.instance, 1), fe_ok);
  const auto spelled = w.run("他有abcdefghijklmnopqrst。");
  ASSERT_EQ(spelled.size(), 1u);
  EXPECT_EQ(spelled[0].words, (std::vector<std::uint16_t>{0, 1, 2, 17}));
  EXPECT_EQ(spelled[0].syllables.size(), 2u + 20u);
  ASSERT_EQ(fe_set_param(0x0306, w.instance, 0), fe_ok);
}

// The edge mark of an English word's syllables: its first syllable and the entry after it are
// marked 2, unless the syllable's flags hold fe_cn_no_edge, which the analysis keeps.
TEST(TxtfeRoadMixed, AnEnglishWordLeavesTheEdgeMarkOfAFlaggedSyllable) {
  mixed_world w;
  ASSERT_NE(w.instance, nullptr);
  txtfe_testutil::cn_run run(w.instance->context, w.instance->streams);
  ASSERT_TRUE(run.res.english_open);
  run.res.english_run = fe_en_mixed_run;
  const std::string word = "cat";
  for (const bool flagged : {false, true}) {
    SCOPED_TRACE(flagged);
    fe_cn_phrase& p = run.phrase;
    fe_cn_phrase_reset(&p);
    if (flagged) {
      p.a.flags[0] = fe_cn_no_edge;
      p.a.flags[1] = fe_cn_no_edge;
    }
    ASSERT_EQ(fe_cn_append(static_cast<int>(word.size()), &p, w.instance->context, &run.res, 2,
                           reinterpret_cast<const std::uint8_t*>(word.data())),
              static_cast<int>(word.size()));
    fe_cn_close_run(&run.res, w.instance->context, &p);
    ASSERT_EQ(p.a.count, 1);
    EXPECT_EQ(p.a.syll[0].kind, 2);
    EXPECT_EQ(p.a.syll[0].edge, flagged ? 0 : 2);
    EXPECT_EQ(p.a.syll[1].edge, flagged ? 0 : 2);
    EXPECT_EQ(p.a.flags[0] & fe_cn_no_edge, flagged ? fe_cn_no_edge : 0);
  }
}

}  // namespace txtfe_road_mixed_test

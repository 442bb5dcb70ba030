#include "engine/text/normalise/cn_analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/resource.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tests/engine/text/normalise/testutil/text_fixture.h"
#include "tools/feres/cnlex.h"

namespace {

using fe_test::gbk;

// A chunk over GBK text, one syllable per character, with words of the given lengths (default one
// character each) and tone bytes; no lexicon.
struct chunk_case {
  std::unique_ptr<cn_work> work = std::make_unique<cn_work>();
  cn_chunk* c = &work->chunk;
  tfe_env env{};
  cn_models models{};

  explicit chunk_case(const std::string& utf8, const std::vector<int>& words = {}) {
    env.status = 1;
    models.mode = 1;
    const std::string text = gbk(utf8);
    cn_stage_reset(c, &work->sentence);
    std::memcpy(c->text, text.data(), text.size());
    c->text_length = static_cast<int>(text.size());
    const int n = c->text_length / 2;
    for (int k = 1; k <= n; ++k) {
      cn_syllable& y = c->syllables[k];
      y.kind = 1;
      y.text_offset = static_cast<std::uint16_t>(2 * (k - 1));
      y.tone = 5;
      c->word_length[k] = 1;
      c->prosodic[k] = 1;
    }
    c->syllable_count = n + 1;
    c->flushed = c->text_length;
    int k = 1;
    for (int len : words) {
      for (int j = 0; j < len; ++j) c->word_length[k + j] = static_cast<std::int8_t>(j == 0 ? len : -j);
      k += len;
    }
  }
  // Word lengths as written on word starts.
  std::vector<int> words() const {
    std::vector<int> out;
    for (int k = 1; k < c->syllable_count; ++k)
      if (c->word_length[k] > 0) out.push_back(c->word_length[k]);
    return out;
  }
  std::vector<int> groups() const {
    std::vector<int> out;
    for (int k = 1; k < c->syllable_count; ++k)
      if (c->prosodic[k] > 0) out.push_back(c->prosodic[k]);
    return out;
  }
  // Prosodic groups as levels: 2 after a group's last syllable, 0 inside.
  void set_groups(const std::vector<int>& sizes) {
    int k = 1;
    c->syllables[0].level = 2;
    for (int n : sizes) {
      for (int j = 0; j < n; ++j) {
        c->syllables[k + j].level = j + 1 == n ? 2 : 0;
        c->prosodic[k + j] = static_cast<std::int8_t>(j == 0 ? n : -j);
        c->grouping_copy[k + j] = c->prosodic[k + j];
      }
      k += n;
    }
  }
  void set_tones(const std::vector<int>& tones) {
    for (std::size_t i = 0; i < tones.size(); ++i) c->syllables[i + 1].tone = static_cast<std::uint8_t>(tones[i]);
  }
  std::vector<int> tones() const {
    std::vector<int> out;
    for (int k = 1; k < c->syllable_count; ++k) out.push_back(c->syllables[k].tone);
    return out;
  }
};

TEST(ChineseNumeralGrouping, RunsBecomeWordsAndGroupsOfAtMostFour) {
  const struct {
    const char* text;
    std::vector<int> words;     // before grouping (empty: one character each)
    std::vector<int> expected;  // word lengths after
    std::vector<int> group_bytes;
  } cases[] = {
      {"一三八一二三四五六七八", {}, {3, 4, 4}, {3, 4, 4}},
      {"二零二三", {}, {4}, {0x24}},
      {"三百五十", {}, {4}, {0x24}},
      {"三千五百六十七", {}, {2, 2, 3}, {2, 2, 3}},
      {"三百五十六", {}, {2, 3}, {2, 3}},
      {"十两个", {1, 2}, {3}, {3}},
      {"一二三四五六七八九零一二三四五", {}, {4, 2, 2, 4, 3}, {4, 2, 2, 4, 3}},
      {"百分之五十", {1, 2, 1, 1}, {3, 2}, {3, 2}},  // 分之 counts as one unit of two syllables
      {"我是三个", {}, {1, 1, 1, 1}, {1, 1, 1, 1}},
  };
  for (const auto& tc : cases) {
    chunk_case k(tc.text, tc.words);
    cn_group_numerals(&k.env, k.c, 1);
    EXPECT_EQ(k.words(), tc.expected) << tc.text;
    EXPECT_EQ(k.groups(), tc.group_bytes) << tc.text;
  }
}

TEST(ChineseNumeralGrouping, TenNeverJoinsTheGroupBefore) {
  // 三百 三千 then a unit starting a piece: 万 joins the last group, 十 and 拾 start their own.
  const std::int8_t wan[] = {4, 24, 4, 25, 26};
  const std::int8_t shi[] = {4, 24, 4, 25, 23};
  const std::int8_t shi_capital[] = {4, 24, 4, 25, 31};
  chunk_case a("三百三千万"), b("三百三千十"), c("三百三千拾");
  cn_group_spelled_numeral(&a.env, a.c, 1, 5, wan);
  cn_group_spelled_numeral(&b.env, b.c, 1, 5, shi);
  cn_group_spelled_numeral(&c.env, c.c, 1, 5, shi_capital);
  EXPECT_EQ(a.words(), (std::vector<int>{2, 3}));
  EXPECT_EQ(b.words(), (std::vector<int>{2, 2, 1}));
  EXPECT_EQ(c.words(), (std::vector<int>{2, 2, 1}));
}

TEST(ChineseNumeralGrouping, DigitStringPatterns) {
  const struct {
    int digits;
    std::vector<int> words;
  } cases[] = {{3, {3}}, {5, {2, 3}}, {8, {2, 2, 2, 2}}, {9, {4, 2, 3}}, {18, {4, 2, 4, 4, 4}}, {13, {4, 4, 2, 3}}};
  for (const auto& tc : cases) {
    std::string text;
    for (int i = 0; i < tc.digits; ++i) text += "五";
    chunk_case k(text);
    cn_group_digit_string(&k.env, k.c, 1, tc.digits);
    EXPECT_EQ(k.words(), tc.words) << tc.digits;
  }
}

TEST(ChineseToneRules, ParticlesThirdTonesAndBu) {
  const struct {
    const char* text;
    std::vector<int> groups;
    std::vector<int> tones;
    std::vector<int> expected;
    int structure;  // group byte of a three-syllable first group, 0 for none
  } cases[] = {
      {"你好吗", {2, 1}, {7, 7, 7}, {6, 7, 9}, 0},
      {"吗", {1}, {7}, {7}, 0},         // alone: its lexicon tone
      {"吗", {1}, {12}, {7}, 0},        // alone with a marked tone: the plain one
      {"展览馆", {3}, {7, 7, 7}, {6, 6, 7}, 0},     // 2 + 1
      {"纸老虎", {3}, {7, 7, 7}, {7, 6, 7}, 0x13},  // 1 + 2
      {"很好", {1, 1}, {7, 7}, {6, 7}, 0},          // across groups
      {"我想买", {3}, {7, 8, 7}, {7, 8, 7}, 0},     // no 3-3 pair
      {"请你给我", {4}, {7, 7, 7, 7}, {6, 7, 6, 7}, 0},
      {"不对", {2}, {8, 8}, {6, 8}, 0},
      {"不好", {2}, {8, 7}, {8, 7}, 0},
      {"统一", {2}, {7, 5}, {7, 5}, 0},             // 一 last in its group, nothing after
  };
  for (const auto& tc : cases) {
    chunk_case k(tc.text);
    k.set_groups(tc.groups);
    k.set_tones(tc.tones);
    if (tc.structure != 0) k.c->prosodic[1] = static_cast<std::int8_t>(tc.structure);
    cn_tone_rules(&k.env, &k.models, k.c);
    EXPECT_EQ(k.tones(), tc.expected) << tc.text;
  }
}

TEST(ChineseToneRules, FixedReadingsAndCantoneseAreLeftAlone) {
  chunk_case fixed("你好");
  fixed.set_groups({2});
  fixed.set_tones({7, 7});
  fixed.c->syllables[1].flags = cn_flag_user_reading;  // fixed by the user
  cn_tone_rules(&fixed.env, &fixed.models, fixed.c);
  EXPECT_EQ(fixed.tones(), (std::vector<int>{7, 7}));
  fixed.c->syllables[1].flags = cn_flag_user_reading | cn_flag_user_form;  // a user reading that may be refined
  cn_tone_rules(&fixed.env, &fixed.models, fixed.c);
  EXPECT_EQ(fixed.tones(), (std::vector<int>{6, 7}));

  chunk_case cantonese("你好");
  cantonese.models.mode = 4;
  cantonese.set_groups({2});
  cantonese.set_tones({7, 7});
  cn_tone_rules(&cantonese.env, &cantonese.models, cantonese.c);
  EXPECT_EQ(cantonese.tones(), (std::vector<int>{7, 7}));
}

TEST(ChineseToneRules, ToneChangesReachTheSyllableCode) {
  chunk_case k("你好");
  k.set_groups({2});
  k.set_tones({7, 7});
  k.c->syllables[1].code = static_cast<std::uint16_t>((100 << 4) | 3);
  cn_tone_rules(&k.env, &k.models, k.c);
  EXPECT_EQ(k.c->syllables[1].code, (100 << 4) | 2);
}

TEST(ChineseProsodicWords, LongGroupsSplitAtWordBoundaries) {
  fe_stream present{};  // the pass only asks whether the model is there
  chunk_case k("一二三四五六", {2, 2, 2});
  k.models.prosodic_words = &present;
  k.c->prosodic[1] = 6;
  for (int j = 1; j < 6; ++j) k.c->prosodic[1 + j] = static_cast<std::int8_t>(-j);
  cn_predict_prosodic_words(&k.env, &k.models, k.c, 1);
  k.models.prosodic_words = nullptr;
  EXPECT_EQ(k.groups(), (std::vector<int>{4, 2}));
  EXPECT_EQ(k.c->syllables[0].level, 2);
  EXPECT_EQ(k.c->syllables[3].level, 0);
  EXPECT_EQ(k.c->syllables[4].level, 2);

  // A group of one seven-syllable word: cut after two when no boundary lies within four.
  chunk_case w("一二三四五六七", {7});
  w.models.prosodic_words = &present;
  w.c->prosodic[1] = 7;
  for (int j = 1; j < 7; ++j) w.c->prosodic[1 + j] = static_cast<std::int8_t>(-j);
  cn_predict_prosodic_words(&w.env, &w.models, w.c, 1);
  w.models.prosodic_words = nullptr;
  EXPECT_EQ(w.groups(), (std::vector<int>{2, 2, 3}));
}

// Segmentation over a small lexicon written by the builder's writer.
struct segment_fixture : ::testing::Test {
  fe_test::memory_file file;
  fe_test::work_area work{300000};
  tfe_instance* handle = nullptr;
  tfe_env* env = nullptr;
  cn_models models{};
  std::unique_ptr<cn_work> records = std::make_unique<cn_work>();
  cn_chunk* c = &records->chunk;

  // 甲乙丙: 甲乙 and 乙丙 cost the same; 丁 is in no entry; 戊 reads wu4 or wu2 (default wu4).
  static inline const std::string jia = "\xbc\xd7", yi = "\xd2\xd2", bing = "\xb1\xfb", ding = "\xb6\xa1",
                                  wu = "\xce\xec", placeholder = "\xb1\xff";
  // The context rule section of the file, none by default.
  virtual std::vector<std::uint8_t> rules_section() { return {}; }
  // More characters and words for the lexicon.
  virtual void add_entries(std::vector<feres::cn_char_entry>&, std::vector<feres::cn_word_entry>&) {}
  void SetUp() override {
    using feres::pinyin_code;
    std::vector<feres::cn_char_entry> chars = {
        {jia, {pinyin_code("jia3")}, 0, "n", 40, false},
        {yi, {pinyin_code("yi3")}, 0, "n", 40, false},
        {bing, {pinyin_code("bing3")}, 0, "n", 40, false},
        {wu, {pinyin_code("wu4"), pinyin_code("wu2")}, 0, "n", 40, false},
        {placeholder, {pinyin_code("a1")}, 0, "n", 40, false},
    };
    std::vector<feres::cn_word_entry> words = {
        {jia + yi, {0, 0}, "n", 20, 0},
        {yi + bing, {0, 0}, "n", 20, 0},
        {yi + wu, {0, 1}, "n", 5, 0},
    };
    add_entries(chars, words);
    std::vector<std::uint8_t> section;
    std::string error;
    ASSERT_TRUE(feres::cn_lexicon_bytes(chars, words, section, error)) << error;
    std::vector<feres::section> sections = {
        fe_test::data_section(fe_test::mode0_rules, fe_test::empty_rules()),
        fe_test::data_section(fe_test::english_rules, fe_test::empty_rules()),
        fe_test::container_section(fe_test::speaker3, {fe_test::data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}",
                                                                             {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})}),
        fe_test::data_section("{1dae236a-73c2-45d3-bb04-a780116bcdad}", std::move(section))};
    std::vector<std::uint8_t> rules = rules_section();
    if (!rules.empty()) sections.push_back(fe_test::data_section("{875db0e3-c8fd-463e-ae2e-7f0ccee74eab}", rules));
    file.bytes = feres::container(std::move(sections));
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
    env = handle->env;
    cn_lex_load(env, &models, handle->sections, nullptr);
    ASSERT_NE(models.lexicon, nullptr);
    cn_rules_load(env, &models, handle->sections);
    ASSERT_NE(env->status, 0);
    cn_stage_reset(c, &records->sentence);
  }
  void TearDown() override {
    if (env != nullptr) {
      env->status = 1;
      cn_rules_unload(env, &models);
      cn_lex_unload(env, &models);
    }
    if (handle != nullptr) tfe_destroy(handle);
  }
  void segment(const std::string& text) {
    std::memcpy(c->text + c->text_length, text.data(), text.size());
    c->text_length += static_cast<int>(text.size());
    cn_segment(env, &models, c);
  }
  std::vector<int> words() const {
    std::vector<int> out;
    for (int k = 1; k < c->syllable_count; ++k)
      if (c->word_length[k] > 0) out.push_back(c->word_length[k]);
    return out;
  }
  std::string pinyin(int k) const {
    char text[16];
    const int n = cn_syllable_text(c->syllables[k].code, c->syllables[k].tone, 1, text, sizeof text);
    return std::string(text, static_cast<std::size_t>(n));
  }
};

TEST_F(segment_fixture, EqualCostsPreferTheEarlierLongerWord) {
  segment(jia + yi + bing);
  EXPECT_EQ(words(), (std::vector<int>{2, 1}));
  EXPECT_NE(c->word_id[1], 0u);
  EXPECT_EQ(c->syllables[1].word, c->syllables[2].word);
  EXPECT_NE(c->syllables[2].word, c->syllables[3].word);
}

TEST_F(segment_fixture, WordsReadTheirOwnReadingIndices) {
  segment(yi + wu + wu);
  EXPECT_EQ(words(), (std::vector<int>{2, 1}));
  EXPECT_EQ(pinyin(2), "wu2");  // the word's reading
  EXPECT_EQ(pinyin(3), "wu4");  // alone: the default
}

TEST_F(segment_fixture, UnknownCharactersSymbolsAndPlaceholders) {
  segment(ding + "\xa1\xa3" + placeholder);
  ASSERT_EQ(c->syllable_count, 4);
  EXPECT_EQ(words(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(c->word_id[1], 0u);
  EXPECT_EQ(c->syllables[1].code, 0);  // no word: no reading
  EXPECT_EQ(c->syllables[2].pos, 110);  // a symbol
  EXPECT_EQ(pinyin(3), "a1");
  // The placeholder leaves as its Cantonese character.
  EXPECT_EQ(std::string(c->text + 4, 2), "\x81\xda");
}

TEST_F(segment_fixture, UserReadingsAreKeptOrRefined) {
  // A later chunk part: syllables 1 and 2 exist; the next two arrive with user readings.
  const std::uint16_t wu3 = feres::pinyin_code("wu3");
  for (int which = 0; which < 2; ++which) {
    cn_stage_reset(c, &records->sentence);
    cn_syllable& y = c->syllables[1];
    y.code = wu3;
    y.tone = pinyin_tone_byte(3);
    y.flags = which == 0 ? cn_flag_user_reading : cn_flag_user_reading | cn_flag_user_form;
    segment(wu);
    EXPECT_EQ(pinyin(1), which == 0 ? "wu3" : "wu4") << which;  // same initial and final: the tone refined
  }
  // A user reading with another syllable is never replaced.
  cn_stage_reset(c, &records->sentence);
  c->syllables[1].code = feres::pinyin_code("ma3");
  c->syllables[1].tone = pinyin_tone_byte(3);
  c->syllables[1].flags = cn_flag_user_reading | cn_flag_user_form;
  segment(wu);
  EXPECT_EQ(pinyin(1), "ma3");
}

std::vector<std::uint8_t> pack_rules(const std::vector<std::string>& rules, int claimed) {
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(claimed), static_cast<std::uint8_t>(claimed >> 8)};
  for (const auto& r : rules) {
    out.push_back(static_cast<std::uint8_t>(r.size() & 0xff));
    out.push_back(static_cast<std::uint8_t>(r.size() >> 8));
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// A rule of 2,000 bytes that would join any two characters, then a rule for 乙 alone.
struct long_rule_fixture : segment_fixture {
  std::vector<std::uint8_t> rules_section() override {
    std::string joins = "S1(k!\"\")S2(k!\"\"):0(2)";
    joins.resize(2000, ' ');
    return pack_rules({joins, "S1(k#\"" + yi + "\"):0(1)"}, 2);
  }
};

TEST_F(long_rule_fixture, ARuleLongerThanItsBufferIsSkipped) {
  segment(jia + jia + yi);  // AA: the rules are read
  ASSERT_NE(env->status, 0);
  EXPECT_EQ(words(), (std::vector<int>{1, 2}));
}

// A rule section whose count promises more rules than it holds.
struct broken_rules_fixture : segment_fixture {
  std::vector<std::uint8_t> rules_section() override { return pack_rules({"S1(k#\"x\"):0(1)"}, 40); }
};

TEST_F(broken_rules_fixture, RulesAreReadOnlyForPatternsAndTriggers) {
  segment(jia + yi + bing);  // no reduplication, no trigger character: the rules stay unread
  EXPECT_NE(env->status, 0);
  EXPECT_EQ(cn_has_rule_trigger(c, 1), 0);
  cn_stage_reset(c, &records->sentence);
  segment(jia + jia);  // AA: the broken table is read and the status falls
  EXPECT_EQ(env->status, 0);
}

TEST(ChineseContextRules, TriggersAndReduplications) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {{"看看", -1}, {"想一想", -1}, {"我们走吧", 0}, {"他来", -1}, {"研究问题", 0}, {"好不好", -1}};
  for (const auto& tc : cases) {
    chunk_case k(tc.text);
    EXPECT_EQ(cn_has_rule_trigger(k.c, 1), tc.expected) << tc.text;
  }
}

TEST(ChineseContextRules, MatchingMergesAndActions) {
  // AA and ABA by character tests; eight syllables never merge.
  const std::string aa = "S1(k!\"\")S2(k#'-1):0(2)";
  const std::string aba = "S1(k!\"\")S0(k#\"" + gbk("一") + "\")S2(k#'-2):0(3)";
  const std::string eight = "S1(k!\"\")S0(k!\"\")S0(k!\"\")S0(k!\"\")S0(k!\"\")S0(k!\"\")S0(k!\"\")S0(k!\"\"):0(2)";
  const struct {
    const char* text;
    const std::string* rule;
    int matches;
    std::vector<int> words;
  } cases[] = {
      {"看看书", &aa, -1, {2, 1}},
      {"看书", &aa, 0, {1, 1}},
      {"想一想", &aba, -1, {3}},
      {"一二三四五六七八", &eight, -1, {1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& tc : cases) {
    chunk_case k(tc.text);
    int end = 0;
    std::string collected;
    match_state_out st{};
    const int got = cn_rule_match(&k.env, &k.models, k.c, 1, tc.rule->data(), static_cast<int>(tc.rule->size()), &end,
                                  &collected, &st);
    EXPECT_EQ(got, tc.matches) << tc.text;
    if (got == -1)
      cn_rule_apply(&k.env, &k.models, k.c, 1, end, tc.rule->data(), static_cast<int>(tc.rule->size()), collected, st);
    EXPECT_EQ(k.words(), tc.words) << tc.text;
  }
}

TEST(ChineseContextRules, ActionKinds) {
  // Kind 2 on 不 by the next tone: fourth gives second, first to third give fourth, neutral first.
  const std::string bu = "1(" + gbk("不") + ":2;)";
  for (const auto& [next, expected] : std::vector<std::pair<int, int>>{{8, 6}, {5, 8}, {6, 8}, {7, 8}, {9, 5}}) {
    chunk_case k("不对");
    k.set_tones({8, next});
    cn_rule_actions(&k.env, &k.models, k.c, 1, 2, bu.data(), static_cast<int>(bu.size()));
    EXPECT_EQ(k.c->syllables[1].tone, expected) << next;
  }
  // Kind 3: zhe0 and liao3 fix the reading; a fixed reading takes no action.
  const std::string zhe = "2(" + gbk("着") + ":3zhe0;)";
  chunk_case kz("看着");
  kz.set_tones({8, 7});
  cn_rule_actions(&kz.env, &kz.models, kz.c, 1, 2, zhe.data(), static_cast<int>(zhe.size()));
  EXPECT_EQ(kz.c->syllables[2].tone, 9);
  EXPECT_NE(kz.c->syllables[2].flags & cn_flag_user_reading, 0);
  char text[16];
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(cn_syllable_text(kz.c->syllables[2].code, 9, 1, text, 16))), "zhe5");
  const std::string liao = "2(*:3liao3;)";
  cn_rule_actions(&kz.env, &kz.models, kz.c, 1, 2, liao.data(), static_cast<int>(liao.size()));
  EXPECT_EQ(kz.c->syllables[2].tone, 9);  // already fixed
  // Grouping: 1 + 2 as one group of three with its structure.
  chunk_case kg("看一看");
  const std::string group = "0(12)";
  cn_rule_actions(&kg.env, &kg.models, kg.c, 1, 3, group.data(), static_cast<int>(group.size()));
  EXPECT_EQ(kg.c->prosodic[1], 0x13);
  // An entry without ':' ends the actions.
  chunk_case kb("不对");
  kb.set_tones({8, 8});
  const std::string broken = "1(" + gbk("不") + "2;)";
  cn_rule_actions(&kb.env, &kb.models, kb.c, 1, 2, broken.data(), static_cast<int>(broken.size()));
  EXPECT_EQ(kb.c->syllables[1].tone, 8);
}

// 认真 an adverb, 学习 and 跑 verbs, 快 an adjective, 书 a noun; 地 a noun or an auxiliary, 得 a verb
// or an auxiliary.
struct pos_fixture : segment_fixture {
  void add_entries(std::vector<feres::cn_char_entry>& chars, std::vector<feres::cn_word_entry>& words) override {
    using feres::pinyin_code;
    const std::string ren = "\xc8\xcf", zhen = "\xd5\xe6", xue = "\xd1\xa7", xi = "\xcf\xb0";
    chars.push_back({ren, {pinyin_code("ren4")}, 0, "v", 40, false});
    chars.push_back({zhen, {pinyin_code("zhen1")}, 0, "a", 40, false});
    chars.push_back({xue, {pinyin_code("xue2")}, 0, "v", 40, false});
    chars.push_back({xi, {pinyin_code("xi2")}, 0, "v", 40, false});
    chars.push_back({"\xb5\xd8", {pinyin_code("di4"), pinyin_code("de5")}, 0, "nu", 30, false});
    chars.push_back({"\xc5\xdc", {pinyin_code("pao3")}, 0, "v", 30, false});
    chars.push_back({"\xb5\xc3", {pinyin_code("de2")}, 0, "vu", 30, false});
    chars.push_back({"\xbf\xec", {pinyin_code("kuai4")}, 0, "a", 30, false});
    chars.push_back({"\xca\xe9", {pinyin_code("shu1")}, 0, "n", 30, false});
    words.push_back({ren + zhen, {0, 0}, "d", 10, 0});
    words.push_back({xue + xi, {0, 0}, "v", 10, 0});
  }
  int pos_of_word(int k) const { return c->syllables[k].pos; }
};

TEST_F(pos_fixture, AuxiliaryBonusesAndClasses) {
  EXPECT_EQ(pos_class(3), 3);
  EXPECT_EQ(pos_class(15), 6);
  EXPECT_EQ(pos_class(16), 14);
  EXPECT_EQ(pos_class(18), 7);
  EXPECT_EQ(pos_class(40), 14);
  EXPECT_EQ(pos_trigram_cost(1, nullptr, env, 0, 2, 3), 0xffff);  // no table

  segment("\xc8\xcf\xd5\xe6\xb5\xd8\xd1\xa7\xcf\xb0");  // 认真地学习
  ASSERT_EQ(words(), (std::vector<int>{2, 1, 2}));
  cn_tag_pos(env, &models, c);
  ASSERT_NE(env->status, 0);
  EXPECT_EQ(pos_of_word(1), 3);
  EXPECT_EQ(pos_of_word(3), 12);  // 地 as the auxiliary between an adverb and a verb
  EXPECT_EQ(pos_of_word(4), 13);

  cn_stage_reset(c, &records->sentence);
  segment("\xc5\xdc\xb5\xc3\xbf\xec");  // 跑得快
  cn_tag_pos(env, &models, c);
  EXPECT_EQ(pos_of_word(2), 12);  // 得 as the auxiliary after a verb

  cn_stage_reset(c, &records->sentence);
  segment("\xca\xe9\xb5\xc3\xbf\xec");  // 书得快: no verb before, the first candidate
  cn_tag_pos(env, &models, c);
  EXPECT_EQ(pos_of_word(2), 13);
}

// A trigram table that makes noun after noun cheap.
struct trigram_fixture : pos_fixture {
  static std::vector<std::uint8_t> file_with(std::vector<std::uint8_t> trigrams) {
    return feres::container(
        {fe_test::data_section(fe_test::mode0_rules, fe_test::empty_rules()),
         fe_test::data_section(fe_test::english_rules, fe_test::empty_rules()),
         fe_test::container_section(fe_test::speaker3, {fe_test::data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}",
                                                                              {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})}),
         fe_test::data_section("{26508d1f-9731-4dcb-92df-db6477553fc1}", std::move(trigrams))});
  }
  std::vector<std::uint8_t> trigram_bytes() {
    std::vector<std::uint8_t> t = {0, 1, 7, 7};
    t.resize(4 + 14 * 14 * 14 * 2, 0xff);
    return t;
  }
};

TEST_F(trigram_fixture, TrigramCostsAreReadByClass) {
  std::vector<std::uint8_t> t = trigram_bytes();
  const std::uint32_t at = 4 + 392 * 6 + 28 * 6 + 2 * 13;
  t[at] = 0x34;
  t[at + 1] = 0x12;
  fe_test::memory_file f;
  f.bytes = file_with(t);
  resource_desc d = f.desc();
  tfe_instance* h = nullptr;
  fe_test::work_area w{300000};
  ASSERT_EQ(tfe_create(&h, w.data(), w.size, &w, &d, 1), tfe_ok);
  cn_models mm{};
  cn_pos_load(h->env, &mm, h->sections);
  ASSERT_NE(mm.pos_trigrams, nullptr);
  EXPECT_EQ(pos_trigram_cost(6, mm.pos_trigrams, h->env, mm.pos_trigram_table, 6, 13), 0x1234);
  EXPECT_EQ(pos_trigram_cost(15, mm.pos_trigrams, h->env, mm.pos_trigram_table, 17, 13), 0x1234);  // classes 6
  EXPECT_EQ(pos_trigram_cost(6, mm.pos_trigrams, h->env, mm.pos_trigram_table, 16, 13), 0xffff);  // class 14
  cn_pos_unload(h->env, &mm);
  tfe_destroy(h);
  // A section too short for its table is not used.
  fe_test::memory_file g;
  g.bytes = file_with({0, 1, 7, 7, 0});
  resource_desc dg = g.desc();
  ASSERT_EQ(tfe_create(&h, w.data(), w.size, &w, &dg, 1), tfe_ok);
  cn_pos_load(h->env, &mm, h->sections);
  EXPECT_EQ(mm.pos_trigrams, nullptr);
  tfe_destroy(h);
}

TEST(ChineseReadings, SurnamesAndSpecialWords) {
  char text[16];
  auto py = [&](std::uint16_t code) {
    return code == 0xffff ? std::string("none") : std::string(text, static_cast<std::size_t>(cn_syllable_text(code, pinyin_tone_byte(code & 0xf), 1, text, 16)));
  };
  EXPECT_EQ(py(cn_surname_reading(0xb5a5)), "shan4");  // 单
  EXPECT_EQ(py(cn_surname_reading(0xd5d9)), "shao4");  // 召, the last entry
  EXPECT_EQ(py(cn_surname_reading(0xc4e3)), "none");   // 你

  // 单 first in a name read with the surname flag; 朝阳 chao2 only as a place.
  chunk_case name("单田芳");
  name.c->syllables[1].code = feres::pinyin_code("dan1");
  cn_pick_readings(&name.env, &name.models, name.c, true);
  EXPECT_EQ(py(name.c->syllables[1].code), "shan4");
  for (int pos : {10, 6}) {
    chunk_case place("朝阳", {2});
    place.c->syllables[1].code = feres::pinyin_code("zhao1");
    place.c->syllables[1].pos = static_cast<std::uint8_t>(pos);
    cn_pick_readings(&place.env, &place.models, place.c, false);
    EXPECT_EQ(py(place.c->syllables[1].code), pos == 10 ? "chao2" : "zhao1") << pos;
  }
  // A reading fixed by the user stays.
  chunk_case fixed_name("单田芳");
  fixed_name.c->syllables[1].code = feres::pinyin_code("dan1");
  fixed_name.c->syllables[1].flags = cn_flag_user_reading;
  cn_pick_readings(&fixed_name.env, &fixed_name.models, fixed_name.c, true);
  EXPECT_EQ(py(fixed_name.c->syllables[1].code), "dan1");
}

}  // namespace

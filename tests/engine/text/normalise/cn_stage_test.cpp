#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/cn_english.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "engine/text/normalise/fe_entry.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/output.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tests/engine/text/normalise/testutil/text_fixture.h"
#include "engine/text/textproc/utf8togbk.h"

namespace {

namespace x = xercesc;
using fe_test::gbk;

const std::string staged = std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_CE+PE_Front.16K.irf";

std::string utf8(const std::string& g) {
  std::string out;
  EXPECT_EQ(gbk2utf8(g.data(), g.size(), &out), 0);
  return out;
}

// A front end instance over the staged file, with one Chinese stage instance begun in a buffer.
struct stage_fixture : ::testing::Test {
  struct unit {
    int type;
    std::string text;
    std::string py;
  };
  static inline std::vector<unit> units;
  static inline std::vector<int> silences;
  fe_test::memory_file file;
  fe_test::work_area work{2000000};
  std::vector<std::uint64_t> buffer = std::vector<std::uint64_t>(sizeof(cn_work) / 8 + 16);
  tfe_instance* handle = nullptr;
  tfe_env* env = nullptr;
  cn_instance* s = nullptr;

  static int on_unit(void*, std::uint16_t type, const char* t, int length, const char* py, int py_length) {
    units.push_back({type, t == nullptr ? std::string() : std::string(t, static_cast<std::size_t>(length)),
                     py == nullptr ? std::string() : std::string(py, static_cast<std::size_t>(py_length))});
    return 0;
  }
  void SetUp() override {
    units.clear();
    ASSERT_TRUE(fe_test::read_file(staged, &file.bytes)) << staged;
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
    env = handle->env;
    ASSERT_EQ(tfe_set_param(handle, 1027, reinterpret_cast<fe_word>(&on_unit)), tfe_ok);
    ASSERT_EQ(tfe_set_param(handle, 1026, 1), tfe_ok);
    ASSERT_EQ(tfe_set_param(handle, 1296, 3), tfe_ok);
    ASSERT_NE(handle->cn_stage, nullptr);
    s = reinterpret_cast<cn_instance*>(fe_call(env, handle->cn_stage, 2));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->models.lexicon, nullptr);
    ASSERT_EQ(fe_call(env, s, 1, reinterpret_cast<fe_word>(buffer.data()), static_cast<fe_word>(buffer.size() * 8)), -1);
  }
  void TearDown() override {
    if (s != nullptr) fe_call(env, s, 0);
    if (handle != nullptr) tfe_destroy(handle);
  }
  fe_word give(int kind, const std::string& text) {
    return fe_call(env, s, 2, kind, reinterpret_cast<fe_word>(text.data()), static_cast<fe_word>(text.size()));
  }
  void end() { fe_call(env, s, 3); }
  std::string texts() const {
    std::string out;
    for (const auto& u : units) out += u.type == 2 ? u.text : u.type == 0xfffd ? "|3" : u.type == 0xffff ? "|1" : "";
    return out;
  }
  std::string syllable_texts() const {
    std::string out;
    for (const auto& u : units) out += u.type == 2 ? u.text : "";
    return out;
  }
  std::string pinyin() const {
    std::string out;
    for (const auto& u : units)
      if (u.type == 2) out += (out.empty() ? "" : " ") + u.py;
    return out;
  }
};

TEST_F(stage_fixture, CharactersGetTheirLexiconReadings) {
  EXPECT_EQ(give(3, gbk("银行")), -1);
  end();
  EXPECT_EQ(syllable_texts(), gbk("银行"));
  EXPECT_EQ(pinyin(), "yin2 hang2");  // one word: its own readings
}

TEST_F(stage_fixture, AWordIsOneProsodicWord) {
  cn_chunk* c = &s->work->chunk;
  cn_chunk_append(env, &s->models, c, 1, gbk("你好").data(), 4, &s->work->sentence);
  cn_sentence_finish(env, &s->models, c, &s->work->sentence, false, 0);
  ASSERT_EQ(c->syllable_count, 3);
  EXPECT_EQ(c->syllables[0].level, 2);  // before the word
  EXPECT_EQ(c->syllables[1].level, 0);  // inside it
  EXPECT_EQ(c->syllables[2].level, 2);  // the chunk's last syllable
  EXPECT_EQ(s->work->sentence.syllable_count, 4);  // two leading entries and two syllables
  EXPECT_EQ(s->work->sentence.unit_count, 6);
}

TEST_F(stage_fixture, ChunksHoldAtMost108Bytes) {
  cn_chunk* c = &s->work->chunk;
  const std::string sixty = gbk(std::string(30 * 3, 'x').replace(0, 90, "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"));
  ASSERT_EQ(sixty.size(), 60u);
  EXPECT_EQ(cn_chunk_append(env, &s->models, c, 1, sixty.data(), 60, &s->work->sentence), 60);
  EXPECT_EQ(cn_chunk_append(env, &s->models, c, 1, sixty.data(), 60, &s->work->sentence), 0);
  // Chinese then English: the Chinese text is analysed first.
  EXPECT_EQ(cn_chunk_append(env, &s->models, c, 2, "ab", 2, &s->work->sentence), 2);
  EXPECT_EQ(c->syllable_count - 1, 30);
  EXPECT_EQ(c->kind, 2);
}

TEST_F(stage_fixture, GroupEndsBetweenChunksFollowTheFinalBreak) {
  const struct {
    const char* symbol;
    std::string events;
  } cases[] = {{"、", "|3"}, {"·", "|1"}};
  for (const auto& c : cases) {
    units.clear();
    give(3, gbk("你好"));
    EXPECT_EQ(give(2, gbk(c.symbol)), -1);
    cn_flush(env, s, false);
    EXPECT_EQ(texts(), gbk("你好") + c.events) << c.symbol;
  }
  units.clear();
  give(3, gbk("你好"));
  cn_chunk_flush(&s->work->chunk, env, &s->models);
  cn_syllable& last = s->work->chunk.syllables[s->work->chunk.syllable_count - 1];
  last.level = 1;
  last.flags |= cn_flag_fixed;
  cn_flush(env, s, false);
  EXPECT_EQ(texts(), gbk("你好"));
}

TEST_F(stage_fixture, DigitStringsAndNumbersByTextRange) {
  give(12, std::string(60, '3'));
  // A slice of 54 digits went out as its own chunk; the last 6 wait in the chunk.
  int sent = 0;
  for (const auto& u : units) sent += u.type == 2 ? 1 : 0;
  EXPECT_EQ(sent, 54);
  EXPECT_EQ(s->work->chunk.syllable_count - 1, 6);
  end();
  EXPECT_EQ(pinyin(), [] {
    std::string p;
    for (int i = 0; i < 60; ++i) p += (i ? " " : "") + std::string("san1");
    return p;
  }());

  units.clear();
  s->factory->text_range = 65538;
  give(6, "2011");
  end();
  EXPECT_EQ(syllable_texts(), gbk("两千零一十一"));
  units.clear();
  s->factory->text_range = 65537;
  give(6, "2011");
  end();
  EXPECT_EQ(syllable_texts(), gbk("二零幺幺"));  // digit by digit, 1 as 幺 in this mode
  s->factory->text_range = 0;
}

TEST_F(stage_fixture, TelephoneGroupsArePausedAndLettersDropped) {
  static int audio_bytes = 0;
  audio_bytes = 0;
  auto on_audio = [](void*, std::uint32_t, const void*, int length) {
    audio_bytes += length;
    return 0;
  };
  ASSERT_EQ(tfe_set_param(handle, 1025, reinterpret_cast<fe_word>(+on_audio)), tfe_ok);
  give(5, "13812345678");
  end();
  EXPECT_EQ(pinyin(), "yao1 san1 ba1 yao1 er4 san1 si4 wu3 liu4 qi1 ba1");
  EXPECT_EQ(audio_bytes, 2 * 1600);  // 50 ms of 16 kHz silence between the groups 3, 4 and 4

  // Letters wait for the reader of English inside Chinese text: their chunk gives nothing and
  // the Chinese text after them still goes out.
  units.clear();
  for (int i = 0; i < 60; ++i) give(4, "abc");
  give(3, gbk("好"));
  end();
  EXPECT_EQ(syllable_texts(), gbk("好"));
}

TEST_F(stage_fixture, PinyinSyllableTokensReadAsThePlaceholder) {
  EXPECT_EQ(give(9, "hao3"), -1);
  end();
  ASSERT_EQ(syllable_texts(), "\xcc\xcc");
  EXPECT_EQ(pinyin(), "hao3");
}

TEST_F(stage_fixture, UserReadingAndKindsTakenSilently) {
  give(3, gbk("行"));
  EXPECT_EQ(give(1, gbk("＝") + "hang2" + gbk("＝＝")), -1);
  cn_chunk* c = &s->work->chunk;
  EXPECT_NE(c->syllables[1].flags & cn_flag_user_reading, 0);
  EXPECT_EQ(give(34, "x"), -1);
  end();
  EXPECT_EQ(pinyin(), "hang2");
  EXPECT_EQ(give(33, "x"), 0);  // only a Cantonese model set takes kind 33 silently
}

// English words in a chunk (as the reader of English inside Chinese text lays them out).
TEST(ChineseLetters, LoneAIsReadAsALetterBeforeEnglish) {
  const struct {
    const char* text;
    std::vector<int> offsets;
    std::vector<int> kinds;
    int marked;  // syllable marked 0x75, 0 none
  } cases[] = {
      {"a", {0}, {2}, 1},                                    // the only word
      {"a b", {0, 2}, {2, 2}, 1},                            // the next word is the last
      {"a cd e", {0, 2, 5}, {2, 2, 2}, 0},                   // the next word is longer and not last
      {"a\xd2\xbb", {0, 1}, {2, 1}, 0},                    // the next word is Chinese
      {"A x y", {0, 2, 4}, {2, 2, 2}, 1},                    // the next word has one letter
  };
  for (const auto& c : cases) {
    cn_sentence s{};
    cn_chunk chunk{};
    chunk.text = s.text;
    const std::string t = c.text;
    std::memcpy(s.text, t.data(), t.size());
    chunk.text_length = static_cast<int>(t.size());
    chunk.syllable_count = 1 + static_cast<int>(c.offsets.size());
    for (std::size_t k = 0; k < c.offsets.size(); ++k) {
      chunk.syllables[k + 1].text_offset = static_cast<std::uint16_t>(c.offsets[k]);
      chunk.syllables[k + 1].kind = static_cast<std::uint8_t>(c.kinds[k]);
    }
    cn_letter_pass(&chunk);
    for (int k = 1; k < chunk.syllable_count; ++k)
      EXPECT_EQ(chunk.unit_kind[k] == 0x75, k == c.marked) << c.text << " " << k;
  }
}

TEST(ChinesePositions, UnitsAroundASyllable) {
  // Syllables 2..7 (after the two leading entries) with the boundary levels before them.
  cn_sentence s{};
  s.syllable_count = 8;
  const int before[8] = {10, 10, 10, 0, 2, 0, 4, 0};
  for (int k = 0; k < 8; ++k) s.syllables[k].level = static_cast<std::uint8_t>(before[k]);
  s.syllables[8].level = 10;
  EXPECT_EQ(cn_unit_start(&s, 5, 2), 4);
  EXPECT_EQ(cn_unit_end(&s, 5, 2), 5);
  EXPECT_EQ(cn_unit_size(&s, 3, 2), 2);
  EXPECT_EQ(cn_units_before(&s, 5, 2, 4), 2);  // words 2-3 and 4-5 in the phrase 2-5
  EXPECT_EQ(cn_units_after(&s, 2, 2, 4), 2);
  EXPECT_EQ(cn_unit_letter(&s, 2, 2, 4), 'H');
  EXPECT_EQ(cn_unit_letter(&s, 4, 2, 4), 'T');
  EXPECT_EQ(cn_unit_letter(&s, 6, 2, 4), 'A');
  EXPECT_EQ(cn_level_before_word(&s, 5), 2);
  EXPECT_EQ(cn_level_after_word(&s, 5), 4);
}

TEST(ChinesePositions, CodesAndKindPatterns) {
  cn_sentence s{};
  s.syllable_count = 8;
  const struct {
    int b, c, kind, code;
  } cases[] = {{10, 10, 1, 3}, {10, 10, 2, 10}, {10, 2, 1, 10}, {10, 0, 1, 1}, {5, 10, 1, 2}, {0, 5, 1, 5},
               {2, 3, 1, 9},   {4, 1, 1, 4},    {0, 0, 1, 8},   {1, 2, 1, 7},  {3, 1, 1, 6}};
  for (const auto& c : cases) {
    s.syllables[2].level = static_cast<std::uint8_t>(c.b);
    s.syllables[3].level = static_cast<std::uint8_t>(c.c);
    s.syllables[2].kind = static_cast<std::uint8_t>(c.kind);
    EXPECT_EQ(cn_position_code(&s, 2), c.code) << c.b << " " << c.c;
  }
  s.syllable_count = 5;  // fewer than 4 syllables after the two leading entries
  s.syllables[2].level = 10;
  s.syllables[3].level = 0;
  EXPECT_EQ(cn_position_code(&s, 2), 4);
  EXPECT_TRUE(cn_kind_matches(6, 128));
  EXPECT_TRUE(cn_kind_matches(7, 129));
  EXPECT_FALSE(cn_kind_matches(6, 130));
  EXPECT_TRUE(cn_kind_matches(5, 131));
  EXPECT_TRUE(cn_kind_matches(9, 9));
  EXPECT_FALSE(cn_kind_matches(1, 132));
}

// End to end: the entry points on the staged file, the result read back by Xerces-C.
struct end_to_end : ::testing::Test {
  static void SetUpTestSuite() { x::XMLPlatformUtils::Initialize(); }
  static void TearDownTestSuite() { x::XMLPlatformUtils::Terminate(); }
  void TearDown() override { fe_close(); }
};

std::string narrow(const XMLCh* s) {
  char* c = x::XMLString::transcode(s);
  std::string out(c);
  x::XMLString::release(&c);
  return out;
}

struct level_nodes {
  std::vector<std::string> texts[6];
  std::vector<std::string> pys[6];
};

void collect(const x::DOMElement* e, level_nodes& out) {
  XMLCh* level_name = x::XMLString::transcode("level");
  XMLCh* py_name = x::XMLString::transcode("py");
  const int level = std::stoi(narrow(e->getAttribute(level_name)));
  const std::string py = narrow(e->getAttribute(py_name));
  x::XMLString::release(&level_name);
  x::XMLString::release(&py_name);
  std::string text;
  for (const x::DOMNode* c = e->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    if (c->getNodeType() == x::DOMNode::TEXT_NODE && text.empty()) {
      const std::string t = narrow(c->getNodeValue());
      text = t.substr(0, t.find('\n'));
    }
  }
  if (level >= 0 && level <= 5) {
    out.texts[level].push_back(text);
    out.pys[level].push_back(py);
  }
  for (const x::DOMNode* c = e->getFirstChild(); c != nullptr; c = c->getNextSibling())
    if (c->getNodeType() == x::DOMNode::ELEMENT_NODE) collect(static_cast<const x::DOMElement*>(c), out);
}

level_nodes analyse(const std::string& gbk_text) {
  level_nodes out;
  const char* doc = fe_analyse_text(gbk_text.c_str());
  EXPECT_NE(doc, nullptr);
  if (doc == nullptr) return out;
  const std::string u = utf8(doc);
  x::XercesDOMParser parser;
  x::MemBufInputSource source(reinterpret_cast<const XMLByte*>(u.data()), u.size(), "fe", false);
  parser.parse(source);
  EXPECT_EQ(parser.getErrorCount(), 0u);
  XMLCh* name = x::XMLString::transcode("stree");
  x::DOMNodeList* stree = parser.getDocument()->getElementsByTagName(name);
  x::XMLString::release(&name);
  if (stree->getLength() != 1) return out;
  for (const x::DOMNode* c = stree->item(0)->getFirstChild(); c != nullptr; c = c->getNextSibling())
    if (c->getNodeType() == x::DOMNode::ELEMENT_NODE) collect(static_cast<const x::DOMElement*>(c), out);
  return out;
}

std::string joined(const std::vector<std::string>& v, const char* separator) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : separator) + s;
  return out;
}

TEST_F(end_to_end, ChineseTextNumbersAndReadings) {
  ASSERT_EQ(fe_open(staged.c_str()), 1);
  const struct {
    const char* text;
    const char* level0;
    const char* py;  // empty: not asserted
  } cases[] = {
      {"2024年3月5日", "二零二四年三月五日", "er4 ling2 er4 si4 nian2 san1 yue4 wu3 ri4"},
      {"13812345678", "幺三八幺二三四五六七八", "yao1 san1 ba1 yao1 er4 san1 si4 wu3 liu4 qi1 ba1"},
      {"2011年", "二零一一年", ""},
      {"￥12.8", "十二点八元", "shi2 er4 dian3 ba1 yuan2"},
      {"50%", "百分之五十", ""},
      {"3km", "三公里", ""},
      {"20000", "两万", "liang3 wan4"},
      {"0.5", "零点五", "ling2 dian2 wu3"},  // 3-3 inside a group: 2-3
  };
  for (const auto& c : cases) {
    const level_nodes n = analyse(gbk(c.text));
    std::string level0;
    for (const auto& t : n.texts[0]) level0 += t;
    // The sentence's closing mark is a unit of its own.
    const std::string expected = c.level0;
    EXPECT_EQ(level0.substr(0, expected.size()), expected) << c.text;
    std::vector<std::string> pys;
    for (const auto& p : n.pys[0])
      if (!p.empty()) pys.push_back(p);
    if (*c.py != '\0') {
      EXPECT_EQ(joined(pys, " "), c.py) << c.text;
    }
    // Each level-1 pinyin is its level-0 pinyins joined.
    EXPECT_EQ(joined(n.pys[1], ""), joined(pys, "")) << c.text;
    EXPECT_EQ(n.texts[5].size(), 1u) << c.text;
  }
}

}  // namespace

namespace {

std::string level0_pinyin(const level_nodes& n) {
  std::vector<std::string> pys;
  for (const auto& p : n.pys[0])
    if (!p.empty()) pys.push_back(p);
  return joined(pys, " ");
}

TEST_F(end_to_end, WordsTonesAndPolyphonicWords) {
  ASSERT_EQ(fe_open(staged.c_str()), 1);
  const struct {
    const char* text;
    const char* py;
  } cases[] = {
      {"你好吗", "ni2 hao3 ma5"},
      {"一个", "yi2 ge4"},
      {"一天", "yi4 tian1"},
      {"第一", "di4 yi1"},
      {"一百", "yi4 bai3"},
      {"一万", "yi2 wan4"},
      {"十一", "shi2 yi1"},
      {"一点五", "yi1 dian2 wu3"},
      {"一月", "yi1 yue4"},
      {"不对", "bu2 dui4"},
      {"不好", "bu4 hao3"},
      {"银行行长", "yin2 hang2 hang2 zhang3"},
      {"重新", "chong2 xin1"},
      {"重要", "zhong4 yao4"},
      {"受不了", "shou4 bu4 liao3"},
      {"看着", "kan4 zhe5"},
      {"拿着", "na2 zhe5"},
      {"吃不了", "chi1 bu4 liao3"},
      {"2024年3月5日", "er4 ling2 er4 si4 nian2 san1 yue4 wu3 ri4"},
  };
  for (const auto& c : cases) EXPECT_EQ(level0_pinyin(analyse(gbk(c.text))), c.py) << c.text;
}

TEST_F(end_to_end, ProsodicWordsHoldAtMostFourSyllables) {
  ASSERT_EQ(fe_open(staged.c_str()), 1);
  for (const char* text : {"13812345678", "我们今天下午在学校的图书馆里认真地学习了中国古代历史和现代文学的很多重要知识",
                           "三千五百六十七"}) {
    const level_nodes n = analyse(gbk(text));
    ASSERT_FALSE(n.texts[1].empty()) << text;
    for (const auto& t : n.texts[1]) EXPECT_LE(t.size(), 4u * 3u) << utf8(gbk(text)) << ": " << t;
  }
  // The telephone number in 3-4-4 groups: no node crosses them.
  const level_nodes phone = analyse(gbk("13812345678"));
  std::string bounds;
  for (const auto& t : phone.texts[1]) bounds += t + "|";
  EXPECT_EQ(bounds.find("三八幺二"), std::string::npos) << bounds;
}

}  // namespace

namespace {

// English words inside Chinese text, through the whole front end.
TEST_F(stage_fixture, EnglishWordsInsideChineseTextAreEnglishUnits) {
  ASSERT_EQ(tfe_set_param(handle, 256, 0), tfe_ok);
  units.clear();
  const std::string text = gbk("我喜欢NBA和iPhone。");
  ASSERT_EQ(tfe_process_text(handle, text.data(), static_cast<int>(text.size())), tfe_ok);
  std::string all;
  for (const auto& u : units) all += std::to_string(u.type) + ":" + u.text + "=" + u.py + " ";
  std::vector<std::string> english, chinese;
  for (const auto& u : units) {
    if (u.type == 3) english.push_back(u.text + "=" + u.py);
    if (u.type == 2) chinese.push_back(u.text + u.py);
  }
  // The Chinese syllables keep their readings and tones: 欢 of 喜欢 is first tone, and 我 before
  // the third tone of 喜 takes the second.
  EXPECT_EQ(chinese,
            (std::vector<std::string>{gbk("我") + "wo2", gbk("喜") + "xi3", gbk("欢") + "huan1", gbk("和") + "he2"}))
      << all;
  EXPECT_EQ(english, (std::vector<std::string>{"NBA=((eh n b iy ey)1)", "iPhone=((ay f ow n)1)"})) << all;
}

}  // namespace

namespace {

// The reader of English inside Chinese text on a chunk of its own (syllable 0 the sentinel).
struct english_chunk {
  std::unique_ptr<cn_chunk> c = std::make_unique<cn_chunk>();
  std::string text;
  explicit english_chunk(const std::string& t) : text(t) {
    c->text = text.data();
    c->text_length = static_cast<int>(text.size());
    c->kind = 2;
    c->syllable_count = 1;
  }
  int syllables() const { return c->syllable_count - 1; }
  std::vector<int> tones() const {
    std::vector<int> out;
    for (int k = 1; k < c->syllable_count; ++k) out.push_back(c->syllables[k].tone);
    return out;
  }
};

TEST_F(stage_fixture, EnglishChunksAsLettersAndWords) {
  english_chunk it("IT"), word("it");
  en_chunk_words(env, &s->models, it.c.get());
  en_chunk_words(env, &s->models, word.c.get());
  ASSERT_NE(env->status, 0);
  ASSERT_EQ(it.syllables(), 2);  // a short acronym: two letters
  EXPECT_EQ(it.c->letters[1], 1);
  EXPECT_EQ(it.tones(), (std::vector<int>{2, 2}));
  EXPECT_EQ(it.c->syllables[1].kind, 2);
  ASSERT_EQ(word.syllables(), 1);  // a word
  EXPECT_EQ(word.c->letters[1], 0);
  EXPECT_NE(word.c->word_id[1], 0u);
  EXPECT_EQ(word.c->en_units[0], 122);  // ih
  EXPECT_EQ(word.c->flushed, 2);

  // Word mode 1: every letter its own group; W two syllables with tone bytes 2 and 1.
  cn_models m = s->models;
  m.en_word_mode = 1;
  english_chunk w("Wa");
  en_chunk_words(env, &m, w.c.get());
  ASSERT_EQ(w.syllables(), 3);
  EXPECT_EQ(w.tones(), (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(w.c->prosodic[1], 2);
  EXPECT_EQ(w.c->prosodic[2], -1);
  EXPECT_EQ(w.c->prosodic[3], 1);
  EXPECT_EQ(w.c->en_unit_count, 7);  // d ah b ax l y uw, then ey
  EXPECT_EQ(w.c->syllables[2].first_unit, 3);

  // A word of twenty syllables is written as groups of 15 and 5.
  english_chunk many("WWWWWWWWWW");
  en_chunk_words(env, &s->models, many.c.get());
  ASSERT_EQ(many.syllables(), 20);
  EXPECT_EQ(many.c->prosodic[1], 15);
  EXPECT_EQ(many.c->prosodic[15], -14);
  EXPECT_EQ(many.c->prosodic[16], 5);
  EXPECT_EQ(many.c->syllables[15].level, 2);  // the end of the first group
  EXPECT_EQ(many.c->word_id[1], 0u);

  // Text with anything but letters, apostrophes and hyphens is left alone.
  english_chunk other("a1");
  en_chunk_words(env, &s->models, other.c.get());
  EXPECT_EQ(other.syllables(), 0);
}

TEST_F(stage_fixture, EnglishChunkStressByLetterToSound) {
  // Without the stress tree every syllable keeps tone byte 1: the first becomes 2.
  cn_models m = s->models;
  auto english = std::make_unique<cn_english_models>(*s->models.english);
  english->lts.loaded[0] = false;
  english->lex.lts = &english->lts;
  m.english = english.get();
  english_chunk b("blorfen");
  en_chunk_words(env, &m, b.c.get());
  ASSERT_GE(b.syllables(), 2);
  EXPECT_EQ(b.c->syllables[1].tone, 2);
  for (int k = 2; k <= b.syllables(); ++k) EXPECT_EQ(b.c->syllables[k].tone, 1);
  // More than 32 units: tone byte 0 on every syllable.
  m = s->models;
  m.en_word_mode = 2;
  english_chunk x("axaxaxaxaxaxaxaxaxaxaxax");
  en_chunk_words(env, &m, x.c.get());
  ASSERT_GE(x.c->en_unit_count, 33);
  for (int t : x.tones()) EXPECT_EQ(t, 0);
}

TEST(cn_english, UnitSyllablesAndHelpers) {
  auto c = std::make_unique<cn_chunk>();
  c->syllable_count = 1;
  // ay f ow n: a break after ay; k ae t: one syllable; t r iy: the cluster stays together.
  const std::uint8_t iphone[] = {111, 90, 120, 102};
  std::memcpy(c->en_units, iphone, 4);
  ASSERT_EQ(en_unit_syllables(c.get(), 1, 0, 4, nullptr), 2);
  EXPECT_EQ(c->syllables[1].first_unit, 0);
  EXPECT_EQ(c->syllables[2].first_unit, 1);
  EXPECT_EQ(c->syllables[3].first_unit, 4);
  EXPECT_EQ(c->syllables[2].tone, 1);
  const std::uint8_t tree[] = {95, 89, 124};
  std::memcpy(c->en_units, tree, 3);
  EXPECT_EQ(en_unit_syllables(c.get(), 1, 0, 3, nullptr), 1);
  const std::uint8_t stress[] = {0, 10};
  const std::uint8_t one[] = {97};
  std::memcpy(c->en_units, one, 1);
  ASSERT_EQ(en_unit_syllables(c.get(), 1, 0, 1, stress), 1);
  EXPECT_EQ(c->syllables[1].tone, 4);
  EXPECT_EQ(en_is_short_acronym("IT", 2), -1);
  EXPECT_EQ(en_is_short_acronym("it", 2), 0);
  EXPECT_EQ(en_is_short_acronym("WAPS", 4), 0);
  const std::uint8_t set[] = {3, 5};
  EXPECT_EQ(bytes_has(2, 5, set), -1);
  EXPECT_EQ(bytes_has(2, 4, set), 0);
  std::uint8_t phones[] = {1, 27, 47, 48, 60};
  en_phones_to_units(phones, 5);
  EXPECT_EQ(phones[0], 81);
  EXPECT_EQ(phones[3], 0);
  std::uint8_t back[5];
  units_to_en_phones(phones, 5, back);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[1], 27);
  EXPECT_EQ(back[2], 47);
  EXPECT_EQ(back[3], 0);
}

}  // namespace

namespace {

TEST_F(stage_fixture, EnglishPhoneStringsBecomeOneWord) {
  units.clear();
  give(10, "k\xe6\xcdt");  // k ae (primary) t
  end();
  std::vector<std::string> english;
  for (const auto& u : units)
    if (u.type == 3) english.push_back(u.text + "=" + u.py);
  EXPECT_EQ(english, (std::vector<std::string>{"?=((k ae t)1)"}));
  // On a chunk: a nucleus starts a syllable (tone 1 unless marked), runs of at most 15 units.
  auto c = std::make_unique<cn_chunk>();
  char area[8] = {};
  c->text = area;
  c->syllable_count = 1;
  en_chunk_phone_string(c.get(), "b\xe6\xcen\xe6n\xc1", 8);  // b ae(secondary) n ae n ax
  ASSERT_EQ(c->syllable_count, 4);
  EXPECT_EQ(c->syllables[1].tone, 3);
  EXPECT_EQ(c->syllables[2].tone, 1);
  EXPECT_EQ(c->syllables[4].tone, 0);
  EXPECT_EQ(std::string(area), "?");
  EXPECT_EQ(c->prosodic[1], 3);
  EXPECT_EQ(c->syllables[4].text_offset, 1);
  EXPECT_EQ(c->en_unit_count, 6);
}

}  // namespace

namespace {

TEST_F(end_to_end, EnglishWordsInsideChineseTextStayOutOfTheDocument) {
  ASSERT_EQ(fe_open(staged.c_str()), 1);
  const level_nodes n = analyse(gbk("我喜欢NBA和iPhone。"));
  std::string level0;
  for (const auto& t : n.texts[0]) level0 += t;
  EXPECT_EQ(level0.substr(0, 12), std::string("我喜欢和"));
  EXPECT_EQ(level0.find("NBA"), std::string::npos);
  EXPECT_EQ(level0.find("iPhone"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(stage_fixture, AnEnglishChunkIsReadInWindowsThatKeepWords) {
  // 29 bytes: the first window of 21 bytes ends inside "long" and is carried to its end.
  english_chunk c("hello-world-this-is-long-text");
  cn_chunk_flush(c.c.get(), env, &s->models);
  ASSERT_NE(env->status, 0);
  EXPECT_EQ(c.c->flushed, 29);
  std::vector<int> starts;
  for (int k = 1; k < c.c->syllable_count; ++k)
    if (k == 1 || c.c->syllables[k].text_offset != c.c->syllables[k - 1].text_offset)
      starts.push_back(c.c->syllables[k].text_offset);
  EXPECT_EQ(starts, (std::vector<int>{0, 6, 12, 17, 20, 25}));
}

}  // namespace

// The front end result reader on documents written by the front end's XML writer from unit events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/normalise/fe_xml.h"
#include "engine/text/normalise/output.h"
#include "engine/text/textproc/module/smeta_parser.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"

namespace {

using textproc::smeta_parser;
using textproc_test::world;

struct event {
  std::uint16_t type;
  std::string text;
  std::string pinyin;
};
const event word_end{fe_event_level1, "", ""};
const event phrase_end{fe_event_level3, "", ""};
const event sentence_end{fe_event_level5, "", ""};

// The front end's document of an event list.
std::string document(const std::vector<event>& events) {
  EXPECT_TRUE(fe_xml_open());
  fe_xml_reset();
  fe_xml_begin();
  for (const event& e : events)
    fe_on_unit(nullptr, e.type, e.text.data(), static_cast<int>(e.text.size()), e.pinyin.data(),
               static_cast<int>(e.pinyin.size()));
  fe_xml_write_levels(5, 0, fe_xml_record_count() - 1);
  fe_xml_end();
  const char* doc = fe_xml_document();
  std::string out = doc ? doc : "";
  fe_xml_close();
  return out;
}

// 中 国 人 民 in GBK.
const std::string zhong = "\xD6\xD0", guo = "\xB9\xFA", ren = "\xC8\xCB", min = "\xC3\xF1";

TEST(SmetaParser, SentencesWordsAndSyllables) {
  world w;
  smeta_parser p;
  ASSERT_TRUE(p.has_parser());
  const std::string doc = document({{fe_unit_text, zhong, "zhong1"}, {fe_unit_text, guo, "guo2"}, word_end,
                                    {fe_unit_text, ren, "ren2"}, {fe_unit_text, min, "min2"}, sentence_end,
                                    {fe_unit_text, "A", "ei1"}, phrase_end, {fe_unit_text, "BC", "bi4"}, sentence_end});
  ASSERT_EQ(p.parse_xml(doc.c_str()), 0);
  const auto s = p.sentences();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].text, zhong + guo + ren + min);
  ASSERT_EQ(s[0].words.size(), 2u);
  EXPECT_EQ(s[0].words[0].text, zhong + guo);
  EXPECT_EQ(s[0].words[0].pinyin, "zhong1guo2");
  EXPECT_EQ(s[0].words[1].pinyin, "ren2min2");
  ASSERT_EQ(s[0].syllables.size(), 4u);
  std::vector<std::string> texts, pinyin;
  std::vector<float> scores;
  for (const auto& y : s[0].syllables) {
    texts.push_back(y.text);
    pinyin.push_back(y.pinyin);
    scores.push_back(y.score);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{zhong, guo, ren, min}));
  EXPECT_EQ(pinyin, (std::vector<std::string>{"zhong1", "guo2", "ren2", "min2"}));
  // The phrase's score goes to its first syllable only.
  EXPECT_EQ(scores, (std::vector<float>{1.0f, 0, 0, 0}));
  // Two phrases: each first syllable has the score; a longer unit text keeps its first two bytes,
  // a one-byte one only its byte.
  ASSERT_EQ(s[1].syllables.size(), 2u);
  EXPECT_EQ(s[1].syllables[0].text, "A");
  EXPECT_EQ(s[1].syllables[1].text, "BC");
  EXPECT_EQ(s[1].syllables[1].score, 1.0f);
}

TEST(SmetaParser, DocumentsWithoutSentences) {
  world w;
  smeta_parser p;
  EXPECT_EQ(p.parse_xml(document({}).c_str()), 0);
  EXPECT_TRUE(p.sentences().empty());
  EXPECT_EQ(p.parse_xml("<?xml version=\"1.0\"?>\n<smeta><sinst/></smeta>"), 0);
  EXPECT_TRUE(p.sentences().empty());
}

TEST(SmetaParser, HandWrittenLevels) {
  world w;
  smeta_parser p;
  // The sentence text is cut at its first blank; absent attributes read as empty texts and score 0;
  // an empty sentence node fails the document.
  const std::string doc =
      "<smeta><stree><snode level=\"5\">one two\n<snode level=\"4\"><snode level=\"3\">x<snode level=\"2\">"
      "<snode level=\"1\">w<snode level=\"0\">u</snode></snode></snode></snode></snode></snode></stree></smeta>";
  ASSERT_EQ(p.parse_xml(doc.c_str()), 0);
  const auto s = p.sentences();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].text, "one");
  ASSERT_EQ(s[0].syllables.size(), 1u);
  EXPECT_EQ(s[0].syllables[0].pinyin, "");
  EXPECT_EQ(s[0].syllables[0].score, 0.0f);
  EXPECT_EQ(p.parse_xml("<smeta><stree><snode level=\"5\"> </snode></stree></smeta>"), static_cast<int>(0x80000000));
  EXPECT_EQ(p.parse_xml("<smeta><stree>"), static_cast<int>(0x80000000));
  EXPECT_EQ(p.parse_xml("\x81"), static_cast<int>(0x80000000));  // not GBK
  EXPECT_EQ(p.parse_xml(nullptr), static_cast<int>(0x80000000));
}

TEST(SmetaParser, AttributesByExactName) {
  world w;
  smeta_parser p;
  const std::string doc =
      "<smeta><stree><snode level=\"5\" py=\"no\">s<snode level=\"4\"><snode level=\"3\" levelscore=\"0.25\">x"
      "<snode level=\"2\"><snode level=\"1\" pyx=\"n\" py=\"ab1\">w<snode level=\"0\" py=\"ab1\">u</snode>"
      "<snode level=\"0\" py=\"c2\">v</snode></snode></snode></snode></snode></snode></stree></smeta>";
  ASSERT_EQ(p.parse_xml(doc.c_str()), 0);
  const auto s = p.sentences();
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0].words.size(), 1u);
  EXPECT_EQ(s[0].words[0].pinyin, "ab1");
  ASSERT_EQ(s[0].syllables.size(), 2u);
  EXPECT_EQ(s[0].syllables[0].score, 0.25f);
  EXPECT_EQ(s[0].syllables[1].score, 0.0f);
}

}  // namespace

#include "engine/text/normalise/fe_xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/text/normalise/output.h"

namespace {

struct event {
  std::uint16_t type;
  std::string text;
  std::string pinyin;
};

struct xml_fixture : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(fe_xml_open()); }
  void TearDown() override { fe_xml_close(); }

  // The document of an event list, or null.
  static const char* write(const std::vector<event>& events) {
    fe_xml_reset();
    fe_xml_begin();
    for (const event& e : events)
      EXPECT_EQ(fe_on_unit(nullptr, e.type, e.text.data(), static_cast<int>(e.text.size()), e.pinyin.data(),
                           static_cast<int>(e.pinyin.size())),
                0);
    fe_xml_write_levels(5, 0, fe_xml_record_count() - 1);
    fe_xml_end();
    return fe_xml_document();
  }
};

const event word_end{fe_event_level1, "", ""};
const event phrase_end{fe_event_level3, "", ""};
const event sentence_end{fe_event_level5, "", ""};

const char head[] =
    "<?xml version=\"1.0\"?>\n"
    " <smeta outmod=\"PseudoEnd\" env=\"65536\">\n"
    "  <stree>\n";
const char tail[] =
    "  </stree>\n"
    "  <sinst vidlang=\"1\">\n"
    "  </sinst>\n"
    " </smeta>\n";

TEST_F(xml_fixture, DocumentFromAnEventList) {
  const char* doc = write({{fe_unit_text, "A", "a1"}, {fe_unit_text, "B", "b2"}, word_end, {fe_unit_text, "C", "c3"},
                           {7, "ignored", ""}, sentence_end});
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(std::string(doc), std::string(head) +
                                  "   <snode level=\"5\">ABC\n"
                                  "    <snode level=\"4\">ABC\n"
                                  "     <snode level=\"3\"  levelscore=\"1.0000\">ABC\n"
                                  "      <snode level=\"2\">ABC\n"
                                  "       <snode level=\"1\"  py=\"a1b2\"  levelscore=\"1.0000\">AB\n"
                                  "        <snode level=\"0\"  py=\"a1\">A\n"
                                  "        </snode>\n"
                                  "        <snode level=\"0\"  py=\"b2\">B\n"
                                  "        </snode>\n"
                                  "       </snode>\n"
                                  "       <snode level=\"1\"  py=\"c3\"  levelscore=\"1.0000\">C\n"
                                  "        <snode level=\"0\"  py=\"c3\">C\n"
                                  "        </snode>\n"
                                  "       </snode>\n"
                                  "      </snode>\n"
                                  "     </snode>\n"
                                  "    </snode>\n"
                                  "   </snode>\n" +
                                  tail);
}

TEST_F(xml_fixture, SentencesPhrasesAndUnclosedUnits) {
  EXPECT_EQ(std::string(write({})), std::string(head) + tail);  // no records: head and tail only

  // Two sentences, the first with two phrases; units after the last sentence end are left out.
  const char* doc = write({{fe_unit_text, "x", "x1"}, phrase_end, {fe_unit_text, "y", "y2"}, sentence_end,
                           {fe_unit_text, "z", "z3"}, sentence_end, {fe_unit_text, "w", "w4"}, word_end});
  ASSERT_NE(doc, nullptr);
  std::string s(doc);
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<snode level=\"5\""), 2u);
  EXPECT_EQ(count("<snode level=\"4\""), 2u);
  EXPECT_EQ(count("<snode level=\"3\""), 3u);
  EXPECT_EQ(count("<snode level=\"0\""), 3u);
  EXPECT_EQ(s.find(">w"), std::string::npos);
  EXPECT_NE(s.find("   <snode level=\"5\">xy\n"), std::string::npos);
  EXPECT_NE(s.find("     <snode level=\"3\"  levelscore=\"1.0000\">x\n"), std::string::npos);
  EXPECT_NE(s.find("   <snode level=\"5\">z\n"), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - std::strlen(tail)), tail);  // the empty sinst closes the document
}

TEST_F(xml_fixture, TextAndPinyinAreEscaped) {
  const char* doc = write({{fe_unit_text, "<&\">", "a\"b"}, sentence_end});
  ASSERT_NE(doc, nullptr);
  EXPECT_NE(std::string(doc).find("<snode level=\"0\"  py=\"a&quot;b\">&lt;&amp;&quot;&gt;\n"), std::string::npos);
}

TEST_F(xml_fixture, EveryLimitGivesNoDocument) {
  const std::string t127(127, 't'), t128(128, 't');
  EXPECT_NE(write({{fe_unit_text, t127, t127}, sentence_end}), nullptr);
  EXPECT_EQ(write({{fe_unit_text, t128, "p"}, sentence_end}), nullptr);
  EXPECT_EQ(write({{fe_unit_text, "t", t128}, sentence_end}), nullptr);

  // A level-5 group of 32 x 127 text bytes fits; one more unit passes the 4,096-byte accumulator.
  std::vector<event> group(32, event{fe_unit_text, t127, ""});
  group.push_back(sentence_end);
  EXPECT_NE(write(group), nullptr);
  group.insert(group.begin(), event{fe_unit_text, t127, ""});
  EXPECT_EQ(write(group), nullptr);
  // The pinyin of one level-1 group too.
  std::vector<event> pinyin(33, event{fe_unit_text, "", t127});
  EXPECT_EQ(write(pinyin), nullptr);

  // 8,192 records fit; the 8,193rd does not.
  std::vector<event> records(8192, event{fe_unit_text, "", ""});
  EXPECT_NE(write(records), nullptr);
  records.push_back(event{fe_unit_text, "", ""});
  EXPECT_EQ(write(records), nullptr);

  // A document past 32 MiB: groups of 32 units whose text and pinyin grow fivefold when escaped.
  const std::string amp(127, '&');
  std::vector<event> big;
  for (int g = 0; g < 221; ++g) {
    for (int u = 0; u < 32; ++u) big.push_back(event{fe_unit_text, amp, amp});
    big.push_back(sentence_end);
  }
  EXPECT_EQ(write(big), nullptr);
  big.resize(33 * 150);  // 150 groups fit
  EXPECT_NE(write(big), nullptr);
}

}  // namespace

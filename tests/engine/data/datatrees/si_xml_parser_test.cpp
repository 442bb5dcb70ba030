// The XML reader: texts and files into documents, broken input, and nothing outside the text read.
#include <gtest/gtest.h>

#include <string>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/datatrees/si_xml_parser.h"
#include "tests/engine/data/datatrees/testutil/trees.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using datatrees_test::name_of;

std::string text_of(const DOMNode* n) { return n ? scom::w2a(n->getTextContent()) : std::string(); }

TEST(XmlParser, ParsesATextIntoADocument) {
  si_xml_parser parser;
  const std::string text = "<?xml version=\"1.0\"?><paper id=\"7\"><sentence>the cat</sentence></paper>";
  XERCES_CPP_NAMESPACE::DOMDocument* doc = parser.parse_buffer(text.data(), text.size());
  ASSERT_NE(doc, nullptr);
  DOMElement* root = doc->getDocumentElement();
  EXPECT_EQ(name_of(root), "paper");
  char* id = parser.to_text(root->getAttribute(u"id"));
  EXPECT_STREQ(id, "7");
  parser.release_text(id);
  EXPECT_EQ(text_of(root->getFirstChild()), "the cat");
  EXPECT_EQ(parser.close_parser(), 0);
}

TEST(XmlParser, BrokenTextGivesNoDocument) {
  si_xml_parser parser;
  const char* broken[] = {"", "<a>", "<a></b>", "not xml", "<a x='1' x='2'/>", "\xff\xfe<"};
  for (const char* text : broken) EXPECT_EQ(parser.parse_buffer(text, std::strlen(text)), nullptr) << text;
  EXPECT_EQ(parser.parse_buffer(nullptr, 3), nullptr);
  // The reader stays usable.
  const std::string good = "<ok/>";
  EXPECT_NE(parser.parse_buffer(good.data(), good.size()), nullptr);
}

TEST(XmlParser, NoExternalDtdOrEntityIsRead) {
  testutil::ScratchDir dir("/tmp/vek-xmlparser-XXXXXX");
  testutil::WriteText(dir / "secret.txt", "SECRET-CONTENT");
  testutil::WriteText(dir / "grammar.dtd", "<!ENTITY leak SYSTEM \"secret.txt\">");
  const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + (dir / "secret.txt") +
                               "\">]><a>&e;</a>";
  const std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"file://" + (dir / "grammar.dtd") +
                          "\"><a>&leak;</a>";
  si_xml_parser parser;
  // A text that needs something outside itself is refused.
  for (const std::string& text : {external, dtd}) EXPECT_EQ(parser.parse_buffer(text.data(), text.size()), nullptr) << text;
  // Internal entities expand, within a bound.
  const std::string internal = "<!DOCTYPE a [<!ENTITY n \"cat\">]><a>&n;</a>";
  XERCES_CPP_NAMESPACE::DOMDocument* doc = parser.parse_buffer(internal.data(), internal.size());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(text_of(doc->getDocumentElement()), "cat");
  std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    std::string refs;
    for (int k = 0; k < 10; ++k) refs += "&l" + std::to_string(i - 1) + ";";
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + refs + "\">";
  }
  laughs += "]><a>&l9;</a>";
  EXPECT_EQ(parser.parse_buffer(laughs.data(), laughs.size()), nullptr);
}

TEST(XmlParser, FilesAreParsedWithTheBuilderOfTheLastText) {
  testutil::ScratchDir dir("/tmp/vek-xmlparser-XXXXXX");
  testutil::WriteText(dir / "Result.xml", "<result><word/></result>");
  si_xml_parser parser;
  EXPECT_EQ(parser.parse_uri((dir / "Result.xml").c_str()), nullptr);  // no builder yet
  const std::string first = "<first/>";
  ASSERT_NE(parser.parse_buffer(first.data(), first.size()), nullptr);
  XERCES_CPP_NAMESPACE::DOMDocument* doc = parser.parse_uri((dir / "result.XML").c_str());  // found in any case
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(name_of(doc->getDocumentElement()), "result");
  EXPECT_EQ(parser.parse_uri((dir / "missing.xml").c_str()), nullptr);
  parser.close();
  EXPECT_EQ(parser.parse_uri((dir / "Result.xml").c_str()), nullptr);
}

}  // namespace

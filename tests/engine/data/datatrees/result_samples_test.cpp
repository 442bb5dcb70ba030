// The result texts of the three reading categories, as the client's result reader walks them,
// and the checked-in samples (testdata/result_<category>.xml) that the reader's own tests parse:
// a changed writer shows here first. With VEK_WRITE_RESULT_SAMPLES set the samples are written
// anew instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/datatrees/si_xml_parser.h"
#include "tests/engine/data/datatrees/testutil/result_trees.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using namespace datatrees_test;

const std::string k_samples = std::string(VEK_SOURCE_DIR) + "/tests/engine/data/datatrees/testdata/";

// The first child element of n named name, or null.
DOMElement* first(DOMNode* n, const char16_t* name) {
  for (DOMNode* c = n ? n->getFirstChild() : nullptr; c; c = c->getNextSibling())
    if (c->getNodeType() == DOMNode::ELEMENT_NODE && std::u16string(name) == c->getNodeName())
      return static_cast<DOMElement*>(c);
  return nullptr;
}

std::string attr(DOMElement* e, const char16_t* name) { return e ? scom::w2a(e->getAttribute(name)) : std::string(); }

// The element of the scored paper in a result text: xml_result, the category, rec_paper, then the
// inner element (read_chapter for the sentence and chapter results). Null when the text does not
// parse or has no such element.
DOMElement* scored_paper(si_xml_parser& parser, const std::string& text, const char16_t* category,
                         const char16_t* inner) {
  XERCES_CPP_NAMESPACE::DOMDocument* doc = parser.parse_buffer(text.data(), text.size());
  return doc ? first(first(first(first(doc, u"xml_result"), category), u"rec_paper"), inner) : nullptr;
}

std::string checked_sample(const std::string& category, const std::string& text) {
  const std::string file = k_samples + "result_" + category + ".xml";
  if (std::getenv("VEK_WRITE_RESULT_SAMPLES")) testutil::WriteText(file, text);
  return testutil::ReadText(file);
}

TEST(ResultSamples, ReadSentence) {
  result_tree r;
  build_read_sentence(r);
  const std::string text = r.xml();
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_EQ(checked_sample("read_sentence", text), text);
  si_xml_parser parser;
  // The inner element of the category's name is read as read_chapter.
  DOMElement* paper = scored_paper(parser, text, u"read_sentence", u"read_chapter");
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(attr(static_cast<DOMElement*>(paper->getParentNode()->getParentNode()), u"version"), "6.5.0");
  EXPECT_EQ(attr(paper, u"accuracy_score"), "85.500000");
  EXPECT_EQ(attr(paper, u"total_score"), "87.250000");
  EXPECT_EQ(attr(paper, u"content"), "good morning everyone");
  EXPECT_EQ(attr(paper, u"is_rejected"), "false");
  DOMElement* sentence = first(paper, u"sentence");
  std::string words;
  for (DOMNode* w = sentence->getFirstChild(); w; w = w->getNextSibling()) {
    if (w->getNodeType() != DOMNode::ELEMENT_NODE) continue;
    auto* e = static_cast<DOMElement*>(w);
    words += attr(e, u"content") + "/" + attr(e, u"dp_message") + "/" + attr(first(e, u"syll"), u"syll_accent") +
             attr(first(e, u"syll"), u"serr_msg") + " ";
  }
  EXPECT_EQ(words, "sil/0/ good/0/10 morning/0/12048 uh/32/00 everyone/0/10 sil/0/ ");
}

TEST(ResultSamples, ReadChapter) {
  result_tree r;
  build_read_chapter(r);
  const std::string text = r.xml();
  EXPECT_EQ(checked_sample("read_chapter", text), text);
  si_xml_parser parser;
  DOMElement* paper = scored_paper(parser, text, u"read_chapter", u"read_chapter");
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(attr(paper, u"fluency_score"), "82.500000");
  int sentences = 0;
  for (DOMNode* s = paper->getFirstChild(); s; s = s->getNextSibling())
    sentences += s->getNodeType() == DOMNode::ELEMENT_NODE;
  EXPECT_EQ(sentences, 2);
}

TEST(ResultSamples, ReadWord) {
  result_tree r;
  build_read_word(r);
  const std::string text = r.xml();
  EXPECT_EQ(checked_sample("read_word", text), text);
  si_xml_parser parser;
  DOMElement* paper = scored_paper(parser, text, u"read_word", u"read_word");
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(attr(paper, u"accuracy_score"), "72.500000");
  DOMElement* word = first(first(paper, u"sentence"), u"word");
  std::string errors;
  for (DOMNode* y = word->getFirstChild(); y; y = y->getNextSibling())
    if (y->getNodeType() == DOMNode::ELEMENT_NODE) errors += attr(static_cast<DOMElement*>(y), u"serr_msg") + " ";
  EXPECT_EQ(errors, "0 2048 0 ");
}

}  // namespace

// The entry points end to end: the staged resource file, a scripted interpreter that sends units
// through the real gate and unit sink, and the XML result parsed back with Xerces-C.
#include "engine/text/normalise/fe_entry.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/text/normalise/fe_xml.h"
#include "engine/text/normalise/instance.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "engine/text/textproc/utf8togbk.h"

namespace {

namespace x = xercesc;

const std::string staged = std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_CE+PE_Front.16K.irf";

// Reads the text the way the interpreter is given it: each GBK character (or ASCII byte) becomes
// one unit with a made-up pinyin, every two characters close a word, and "." closes a sentence.
void script(tfe_env* env, fe_object* gate) {
  tfe_instance* inst = env->instance;
  const char* text = nullptr;
  const auto length = static_cast<int>(fe_call(env, &inst->text_source, 3, reinterpret_cast<fe_word>(&text)));
  static const std::map<std::string, std::string> readings = {
      {"\xd6\xd0", "zhong1"}, {"\xb9\xfa", "guo2"}, {"\xc8\xcb", "ren2"}, {"\xba\xc3", "hao3"}};
  int in_word = 0;
  for (int i = 0; i < length && inst->state != 0;) {
    const int n = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < length ? 2 : 1;
    const std::string ch(text + i, static_cast<std::size_t>(n));
    i += n;
    if (ch == ".") {  // the sentence end closes the open word too
      sink_end_sentence(env, &inst->units, 1);
      in_word = 0;
      continue;
    }
    auto it = readings.find(ch);
    const std::string py = it != readings.end() ? it->second : ch;
    fe_call(env, gate, 3, reinterpret_cast<fe_word>(&inst->units), fe_unit_text, reinterpret_cast<fe_word>(ch.data()),
            n, reinterpret_cast<fe_word>(py.data()), static_cast<fe_word>(py.size()));
    if (++in_word == 2) {
      sink_end_word(env, &inst->units);
      in_word = 0;
    }
  }
}

struct entry_fixture : ::testing::Test {
  static void SetUpTestSuite() { x::XMLPlatformUtils::Initialize(); }
  static void TearDownTestSuite() { x::XMLPlatformUtils::Terminate(); }
  fe_test::scripted_engine engine{&script};
  void TearDown() override { fe_close(); }
};

std::string narrow(const XMLCh* s) {
  char* c = x::XMLString::transcode(s);
  std::string out(c);
  x::XMLString::release(&c);
  return out;
}

struct node {
  int level;
  std::string py;
  std::string text;
  std::vector<node> children;
};

node read_node(const x::DOMElement* e) {
  XMLCh* level = x::XMLString::transcode("level");
  XMLCh* py = x::XMLString::transcode("py");
  node n{std::stoi(narrow(e->getAttribute(level))), narrow(e->getAttribute(py)), "", {}};
  x::XMLString::release(&level);
  x::XMLString::release(&py);
  for (const x::DOMNode* c = e->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    if (c->getNodeType() == x::DOMNode::TEXT_NODE && n.text.empty()) {
      std::string t = narrow(c->getNodeValue());
      n.text = t.substr(0, t.find('\n'));
    } else if (c->getNodeType() == x::DOMNode::ELEMENT_NODE) {
      n.children.push_back(read_node(static_cast<const x::DOMElement*>(c)));
    }
  }
  return n;
}

// The sentences (level-5 nodes) of a GBK document, parsed by Xerces-C after conversion to UTF-8.
std::vector<node> parse(const char* gbk_document) {
  std::string utf8;
  EXPECT_EQ(gbk2utf8(gbk_document, std::strlen(gbk_document), &utf8), 0);
  x::XercesDOMParser parser;
  parser.setDoNamespaces(false);
  x::MemBufInputSource source(reinterpret_cast<const XMLByte*>(utf8.data()), utf8.size(), "fe", false);
  parser.parse(source);
  EXPECT_EQ(parser.getErrorCount(), 0u);
  std::vector<node> sentences;
  x::DOMDocument* doc = parser.getDocument();
  if (doc == nullptr || doc->getDocumentElement() == nullptr) return sentences;
  XMLCh* stree_name = x::XMLString::transcode("stree");
  x::DOMNodeList* stree = doc->getElementsByTagName(stree_name);
  x::XMLString::release(&stree_name);
  EXPECT_EQ(stree->getLength(), 1u);
  for (const x::DOMNode* c = stree->item(0)->getFirstChild(); c != nullptr; c = c->getNextSibling())
    if (c->getNodeType() == x::DOMNode::ELEMENT_NODE) sentences.push_back(read_node(static_cast<const x::DOMElement*>(c)));
  return sentences;
}

TEST_F(entry_fixture, AnalysesTextOnTheStagedResourceFile) {
  ASSERT_TRUE(std::filesystem::exists(staged)) << staged;
  ASSERT_EQ(fe_open(staged.c_str()), 1);
  const char* doc = fe_analyse_text("\xd6\xd0\xb9\xfa\xc8\xcb.\xba\xc3");  // 中国人.好 (the "." ends it)
  ASSERT_NE(doc, nullptr);
  const std::string first(doc);
  std::vector<node> sentences = parse(doc);
  ASSERT_EQ(sentences.size(), 2u);
  const node& s1 = sentences[0];
  EXPECT_EQ(s1.level, 5);
  EXPECT_EQ(s1.text, "中国人");
  ASSERT_EQ(s1.children.size(), 1u);
  const node& l4 = s1.children[0];
  ASSERT_EQ(l4.children.size(), 1u);
  const node& l3 = l4.children[0];
  ASSERT_EQ(l3.children.size(), 1u);
  const node& l2 = l3.children[0];
  ASSERT_EQ(l2.children.size(), 2u);  // words 中国 and 人
  EXPECT_EQ(l2.children[0].text, "中国");
  EXPECT_EQ(l2.children[0].py, "zhong1guo2");
  ASSERT_EQ(l2.children[0].children.size(), 2u);
  EXPECT_EQ(l2.children[0].children[1].text, "国");
  EXPECT_EQ(l2.children[0].children[1].py, "guo2");
  EXPECT_EQ(l2.children[1].py, "ren2");
  EXPECT_EQ(sentences[1].text, "好");
  fe_close();

  // A second cycle gives the same bytes.
  ASSERT_EQ(fe_open(staged.c_str()), 1);
  doc = fe_analyse_text("\xd6\xd0\xb9\xfa\xc8\xcb.\xba\xc3");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(std::string(doc), first);
}

TEST_F(entry_fixture, MarkupInTheTextStaysParseable) {
  ASSERT_EQ(fe_open(staged.c_str()), 1);
  const char* doc = fe_analyse_text("a<b&\"c\">");
  ASSERT_NE(doc, nullptr);
  std::vector<node> sentences = parse(doc);
  ASSERT_EQ(sentences.size(), 1u);
  EXPECT_EQ(sentences[0].text, "a<b&\"c\">");
}

TEST_F(entry_fixture, MissingFileAndMissingInterpreter) {
  const std::string missing = (std::filesystem::temp_directory_path() / "no-such-front.irf").string();
  testing::internal::CaptureStdout();
  EXPECT_EQ(fe_open(missing.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), missing + " can not open!\n");
  EXPECT_EQ(fe_analyse_text("x"), nullptr);

  fe_makers.interpreter = nullptr;  // the instance cannot be made: fe_open answers 0
  EXPECT_EQ(fe_open(staged.c_str()), 0);
  EXPECT_EQ(fe_analyse_text("x"), nullptr);
}

TEST_F(entry_fixture, InputLimit) {
  ASSERT_EQ(fe_open(staged.c_str()), 1);
  const std::string fits(4094, 'a');
  const std::string too_long(4095, 'a');
  EXPECT_EQ(fe_analyse_text(too_long.c_str()), nullptr);
  const char* doc = fe_analyse_text(fits.c_str());
  ASSERT_NE(doc, nullptr);  // 4,094 units in one sentence: within every limit but the text
  EXPECT_EQ(fe_analyse_text(nullptr), nullptr);
}

TEST(FrontEntry, ReadCallback) {
  const auto path = std::filesystem::temp_directory_path() / "fe_read_resource.bin";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("0123456789", f);
    std::fclose(f);
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  char buf[4] = {};
  EXPECT_EQ(fe_read_resource(f, buf, 6, 4), -1);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(fe_read_resource(f, buf, 8, 4), 0);
  std::fclose(f);
  std::filesystem::remove(path);
}

}  // namespace

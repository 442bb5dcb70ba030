// The result XML of a tree: the declaration and wrapper, which nodes and values survive (marks,
// flags, "dp_message" and output rules), how values are rendered, the renaming of inner
// read_sentence elements, the cached text and the buffer rules, and the XML file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "tests/engine/data/datatrees/testutil/trees.h"
#include "engine/framework/text.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using datatrees_test::child;
using datatrees_test::plain_tree;
using datatrees_test::put;
using datatrees_test::put_text;

struct Xml : ::testing::Test {
  plain_tree tree;
  heap_mgr heap;
  DOMElement* root = nullptr;
  void SetUp() override { ASSERT_EQ(tree.create_root("result", &root, nullptr), 0); }

  std::string xml(DOMElement* node = nullptr) {
    const int size = tree.get_xml_size(0, node);
    std::vector<char> buf(static_cast<std::size_t>(size) + 1, 'x');
    EXPECT_EQ(tree.get_xml(buf.data(), size + 1, 0, node), 0);
    return std::string(buf.data());
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(Xml, TheTextIsADeclaredUtf8DocumentWithTheWrapper) {
  std::int32_t seven = 7;
  put(heap, root, "n", 1, 0x101, &seven, 4);
  const std::string text = xml();
  EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;  // no byte-order mark
  EXPECT_TRUE(has(text, "encoding=\"UTF-8\"")) << text;
  EXPECT_FALSE(has(text, "UTF-16")) << text;
  EXPECT_TRUE(has(text, "<xml_result>")) << text;
  EXPECT_TRUE(has(text, "<result n=\"7\"/>")) << text;
}

TEST_F(Xml, ValuesAreWrittenByTheirFlagsAndRenderedByTheirTypes) {
  std::int32_t seven = 7, minus = -2;
  std::uint32_t big = 3000000000u;
  float f = 2.5f;
  bool yes = true, no = false;
  char raw[3] = {1, 2, 3};
  std::string quoted = "say \"hi\"";
  std::string word = "cat";
  put(heap, root, "int", 1, 0x101, &seven, 4);
  put(heap, root, "hidden", 1, 0x001, &seven, 4);
  put(heap, root, "neg", 7, 0x100, &minus, 4);
  put(heap, root, "uns", 2, 0x100, &big, 4);
  put(heap, root, "flt", 3, 0x100, &f, 4);
  put(heap, root, "yes", 6, 0x100, &yes, 1);
  put(heap, root, "no", 6, 0x100, &no, 1);
  put(heap, root, "raw", 4, 0x100, raw, 3);
  put(heap, root, "short", 1, 0x100, raw, 2);
  put_text(heap, root, "word", word, 0x100);
  put_text(heap, root, "cont_data", quoted, 0x100);
  root->setAttribute(u"cont_data", u"");  // the text value shows only with an attribute of its name
  root->setAttribute(u"plain", u"as is");  // no record: stays as imported
  const std::string text = xml();
  const char* present[] = {"int=\"7\"", "neg=\"-2\"", "uns=\"-1294967296\"", "flt=\"2.500000\"", "yes=\"true\"",
                           "no=\"false\"", "raw=\"\"", "short=\"\"", "word=\"cat\"", "plain=\"as is\"",
                           ">say 'hi'</result>"};
  for (const char* p : present) EXPECT_TRUE(has(text, p)) << p << "\n" << text;
  EXPECT_FALSE(has(text, "hidden")) << text;
  EXPECT_EQ(quoted, "say 'hi'");  // turned in the stored text
}

TEST_F(Xml, ATextValueKeepsTheElementsChildren) {
  DOMElement* sentence = child(root, "sentence");
  std::string content = "the cat";
  put_text(heap, sentence, "cont_data", content, 0x100);
  child(sentence, "word");
  const std::string text = xml();
  EXPECT_TRUE(has(text, "<word/>")) << text;
  EXPECT_TRUE(has(text, "<word/>the cat")) << text;  // after the children
}

TEST_F(Xml, ClearingTheTreeDropsItsCachedText) {
  child(root, "old");
  tree.get_xml_size(0, nullptr);
  tree.clear();
  DOMElement* fresh = nullptr;
  ASSERT_EQ(tree.create_root("fresh", &fresh, nullptr), 0);
  std::vector<char> buf(1024, '\0');
  ASSERT_EQ(tree.get_xml(buf.data(), 1024, 0, nullptr), 0);
  EXPECT_TRUE(has(buf.data(), "<fresh/>")) << buf.data();
}

TEST_F(Xml, ATextValueWithoutItsAttributeIsNotWritten) {
  std::string content = "words";
  put_text(heap, root, "cont_data", content, 0x101, false);
  EXPECT_FALSE(has(xml(), "words"));
}

TEST_F(Xml, OnlyMarkedNodesSurviveBelowTheRequestedOne) {
  DOMElement* kept = child(root, "kept");
  child(root, "dropped", true, false);
  DOMElement* after = child(root, "after");
  child(kept, "below");
  child(after, "hidden_below", true, false);
  const std::string text = xml();
  EXPECT_TRUE(has(text, "<kept>")) << text;
  EXPECT_TRUE(has(text, "<below/>")) << text;
  EXPECT_TRUE(has(text, "<after/>")) << text;
  EXPECT_FALSE(has(text, "dropped")) << text;
  EXPECT_FALSE(has(text, "hidden_below")) << text;
  // The requested node itself stays whatever its marks.
  DOMElement* unmarked = child(root, "lonely", false, false);
  child(unmarked, "inner");
  const std::string alone = xml(unmarked);
  EXPECT_TRUE(has(alone, "<lonely>")) << alone;
  EXPECT_TRUE(has(alone, "<inner/>")) << alone;
}

TEST_F(Xml, AMessage16NodeKeepsItsValuesButNoChildren) {
  DOMElement* word = child(root, "word");
  std::int32_t sixteen = 16, score = 90;
  put(heap, word, "dp_message", 1, 0x101, &sixteen, 4);
  put(heap, word, "score", 1, 0x101, &score, 4);
  child(word, "syll");
  DOMElement* other = child(root, "other");
  std::int32_t thirty_two = 32;
  put(heap, other, "dp_message", 1, 0x101, &thirty_two, 4);
  child(other, "syll2");
  const std::string text = xml();
  EXPECT_TRUE(has(text, "<word dp_message=\"16\" score=\"90\"/>")) << text;
  EXPECT_FALSE(has(text, "<syll/>")) << text;
  EXPECT_TRUE(has(text, "<syll2/>")) << text;
}

TEST_F(Xml, InnerReadSentencesAreRenamedInResultsOnly) {
  plain_tree t;
  DOMElement* r = nullptr;
  ASSERT_EQ(t.create_root("read_sentence", &r, nullptr), 0);
  DOMElement* inner = child(r, "read_sentence");
  child(inner, "sentence");
  const int size = t.get_xml_size(0, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ASSERT_EQ(t.get_xml(text.data(), size, 0, nullptr), 0);
  EXPECT_NE(text.find("<read_sentence>"), std::string::npos) << text;
  EXPECT_NE(text.find("<read_chapter>"), std::string::npos) << text;
  EXPECT_NE(text.find("</read_chapter>"), std::string::npos) << text;
  EXPECT_NE(text.find("</read_sentence>"), std::string::npos) << text;
  EXPECT_LT(text.find("<read_sentence>"), text.find("<read_chapter>"));  // the outer one first

  testutil::ScratchDir dir("/tmp/vek-datatrees-XXXXXX");
  const std::string file = dir.path() + "/out.xml";
  t.write_xml_file(file.c_str(), nullptr);
  const std::string written = testutil::ReadText(file);
  EXPECT_EQ(written.find("read_chapter"), std::string::npos) << written;
  EXPECT_NE(written.find("<output>"), std::string::npos) << written;
  EXPECT_NE(written.find("<read_sentence>\r\n"), std::string::npos) << written;  // CR LF line ends
  for (std::size_t at = written.find('\n'); at != std::string::npos; at = written.find('\n', at + 1))
    EXPECT_EQ(written[at - 1], '\r') << at;
  t.write_xml_file(nullptr, nullptr);
  t.write_xml_file((dir.path() + "/no/such/folder/out.xml").c_str(), nullptr);  // silently not written
}

TEST_F(Xml, SentencePapersBelowAnotherElementKeepTheirNames) {
  // Two systems' sentence papers below a paper of another category: renaming all but the first
  // and last occurrence would close each with the other's name.
  plain_tree t;
  DOMElement* r = nullptr;
  ASSERT_EQ(t.create_root("read_chapter", &r, nullptr), 0);
  DOMElement* item = child(r, "item1");
  for (const char* system : {"sa", "sb"}) child(child(child(item, system), "read_sentence"), "sentence");
  const int size = t.get_xml_size(0, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ASSERT_EQ(t.get_xml(text.data(), size, 0, nullptr), 0);
  auto count_of = [&](const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count_of("<read_sentence>"), 2) << text;
  EXPECT_EQ(count_of("</read_sentence>"), 2) << text;
  EXPECT_EQ(count_of("<read_chapter>"), 1) << text;
  EXPECT_EQ(count_of("</read_chapter>"), 1) << text;
}

TEST_F(Xml, TheBufferTakesTheTextWithoutATerminatorAndIsZeroFilled) {
  child(root, "a");
  const int size = tree.get_xml_size(0, nullptr);
  ASSERT_GT(size, 0);
  std::vector<char> buf(static_cast<std::size_t>(size) + 8, 'x');
  EXPECT_EQ(tree.get_xml(buf.data(), size - 1, 0, nullptr), 36);
  EXPECT_EQ(buf[0], '\0');  // zero-filled, nothing copied
  EXPECT_EQ(buf[static_cast<std::size_t>(size) - 1], 'x');
  std::fill(buf.begin(), buf.end(), 'x');
  EXPECT_EQ(tree.get_xml(buf.data(), size, 0, nullptr), 0);
  EXPECT_EQ(buf[static_cast<std::size_t>(size) - 1], '\n');  // the text's last byte
  EXPECT_EQ(buf[static_cast<std::size_t>(size)], 'x');  // no terminator
  std::fill(buf.begin(), buf.end(), 'x');
  EXPECT_EQ(tree.get_xml(buf.data(), size + 1, 0, nullptr), 0);
  EXPECT_EQ(buf[static_cast<std::size_t>(size)], '\0');
  EXPECT_EQ(tree.get_xml(nullptr, 10, 0, nullptr), 6);

  plain_tree empty;
  EXPECT_EQ(empty.get_xml_size(0, nullptr), 0);
  EXPECT_EQ(empty.get_xml(buf.data(), 10, 0, nullptr), static_cast<int>(0x80000000));
}

TEST_F(Xml, AFilledCacheIsUsedUntilTheNextSizeRequest) {
  child(root, "first");
  const int size = tree.get_xml_size(0, nullptr);
  child(root, "second");
  std::vector<char> buf(4096, '\0');
  ASSERT_EQ(tree.get_xml(buf.data(), 4096, 0, nullptr), 0);
  EXPECT_EQ(std::strlen(buf.data()), static_cast<std::size_t>(size));
  EXPECT_FALSE(has(buf.data(), "second"));
  tree.get_xml_size(0, nullptr);
  ASSERT_EQ(tree.get_xml(buf.data(), 4096, 0, nullptr), 0);
  EXPECT_TRUE(has(buf.data(), "second"));
  // Without a size request first, the text is made on the spot.
  plain_tree fresh;
  DOMElement* r = nullptr;
  ASSERT_EQ(fresh.create_root("fresh", &r, nullptr), 0);
  ASSERT_EQ(fresh.get_xml(buf.data(), 4096, 0, nullptr), 0);
  EXPECT_TRUE(has(buf.data(), "<fresh/>"));
}

TEST_F(Xml, OutputRulesChooseElementsAndTheirValuesInScope) {
  // Rules: sentence (scope sentence, no values) and word (values "score", scope sentence).
  const output_rule_list rules = {{"sentence", {}, "sentence"}, {"word", {"score"}, "sentence"}};
  tree.set_output_rules(&rules);
  EXPECT_EQ(tree.output_rules(), &rules);
  std::int32_t score = 80, other = 1;
  put(heap, root, "score", 1, 0x101, &score, 4);
  DOMElement* sentence = child(root, "sentence");
  put(heap, sentence, "score", 1, 0x101, &score, 4);
  DOMElement* word = child(sentence, "word");
  put(heap, word, "score", 1, 0x101, &score, 4);
  put(heap, word, "other", 1, 0x101, &other, 4);
  DOMElement* hidden_score = child(sentence, "word");
  std::int32_t not_for_xml = 5;
  put(heap, hidden_score, "score", 1, 0x001, &not_for_xml, 4);
  child(sentence, "syll");  // marked, but no rule names it
  child(root, "word");      // a word outside any sentence: kept, its values out of scope
  const std::string text = xml();
  EXPECT_TRUE(has(text, "<result>")) << text;  // the requested node stays, its values do not
  EXPECT_TRUE(has(text, "<sentence>")) << text;
  EXPECT_TRUE(has(text, "<word score=\"80\"/>")) << text;
  EXPECT_TRUE(has(text, "<word/>")) << text;
  EXPECT_FALSE(has(text, "syll")) << text;
  EXPECT_FALSE(has(text, "other")) << text;
  EXPECT_FALSE(has(text, "\"5\"")) << text;
  tree.set_output_rules(nullptr);
  EXPECT_TRUE(has(xml(), "<syll/>"));
}

bool keep_secret_out(plain_tree* self, const char* name, void*, DOMElement* copy) {
  if (std::strcmp(name, "paper_info") != 0) return false;
  // A hook may hang a node of its own on the copy; the pruning passes over it.
  DOMElement* extra = copy->getOwnerDocument()->createElement(u"attached");
  copy->appendChild(extra);
  self->skip(extra);
  return true;
}

TEST_F(Xml, AValueHookKeepsValuesOutAndItsNodeIsPassedOver) {
  tree.keep_out = keep_secret_out;
  std::int32_t v = 1;
  DOMElement* item = child(root, "item");
  put(heap, item, "paper_info", 0, 0x111, &v, 200);
  put(heap, item, "shown", 1, 0x101, &v, 4);
  child(item, "next");
  const std::string text = xml();
  EXPECT_FALSE(has(text, "paper_info")) << text;
  EXPECT_TRUE(has(text, "shown=\"1\"")) << text;
  EXPECT_TRUE(has(text, "<attached/>")) << text;
  EXPECT_TRUE(has(text, "<next/>")) << text;
}

TEST_F(Xml, MarkKeysAndTheRegistryAreNeverTakenForValues) {
  heap_mgr registry;
  plain_tree t;
  DOMElement* r = nullptr;
  ASSERT_EQ(t.create_root("r", &r, &registry), 0);
  // Attributes that happen to carry the names of marks and of the registry.
  r->setAttribute(u"output", u"o");
  r->setAttribute(u"heap_mgr", u"h");
  plain_tree other;
  DOMElement* o = nullptr;
  ASSERT_EQ(other.create_root("o", &o, nullptr), 0);
  DOMElement* copy = other.import_node(r, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getUserData(u"output"), nullptr);
  const int size = t.get_xml_size(0, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ASSERT_EQ(t.get_xml(text.data(), size, 0, nullptr), 0);
  EXPECT_TRUE(has(text, "output=\"o\"")) << text;
}

}  // namespace

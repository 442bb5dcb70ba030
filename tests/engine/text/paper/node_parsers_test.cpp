// The node factory and the element parsers over scripted standard papers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/text/paper/binary_paper.h"
#include "engine/text/paper/node_factory.h"
#include "engine/text/paper/node_parsers.h"
#include "tests/engine/text/paper/testutil/paper_world.h"

namespace {

using words = std::vector<std::string>;

// Each parse call builds a new tree, paper and factory, so a test that parses twice sees only the
// results of the last run. All of them stay in the fixture afterwards, which lets a test inspect
// the paper and ask the factory's parsers for their output.
class NodeParsers : public ::testing::Test {
 protected:
  // Parses the scripted paper into paper_ (dictionaries of the world) and keeps the factory.
  int parse(const std::string& script, std::int32_t paper_type = 1) {
    tree_ = std::make_unique<paper_test::paper_tree>(script);
    // A fresh value drops the sentences and pronunciations of an earlier parse. It also drops the
    // dictionary pointers, so they have to be set again after this line.
    paper_ = isu_paper_base();
    paper_.embed_dict_res = &world_.embed;
    paper_.customer_dict_res = &world_.customer;
    paper_.word_replace_res = &world_.word_replace;
    paper_.word_replace_dict_res = &world_.replace_dict;
    factory_ = std::make_unique<tree_node_factory>();
    factory_->init();
    factory_->set_tree(&tree_->tree);
    factory_->set_paper(&paper_);
    return output_forest::parse_nodes(&tree_->tree, paper_type, factory_.get());
  }

  paper_test::paper_world world_;
  std::unique_ptr<paper_test::paper_tree> tree_;
  std::unique_ptr<tree_node_factory> factory_;
  isu_paper_base paper_;
};

// There is one "sentence" line, yet the content test gets two sentences. The split falls after the
// "cat" that carries 8, where that test's element text also has its full stop.
const char* const k_two_sentences =
    "sentence\nword\ttom\t0\nword\thas\t0\nsil\nword\tthe\t0\nword\tcat\t8\nword\tthe\t0\nword\tcat\t0\n";

TEST_F(NodeParsers, ContentCollectsSentencesSkippingSilence) {
  ASSERT_EQ(parse(std::string("node\tcontent\tTom has the cat. The cat\n") + k_two_sentences), 0);
  EXPECT_EQ(paper_.sentences, (words{"tom has the cat", "the cat"}));
  // Repeated words stay in content_words, in reading order, while word_prons has one entry per
  // word.
  EXPECT_EQ(paper_.content_words, (words{"tom", "has", "the", "cat", "the", "cat"}));
  EXPECT_EQ(paper_.word_prons["cat"], words{"k aa t"});  // the customer dictionary first
  EXPECT_EQ(factory_->count(), 1u);
  char text[256] = {};
  // out_to_text advances this position by what it writes, so the expected string is built from the
  // count and not from a terminator.
  std::int32_t at = 0;
  ASSERT_EQ(factory_->begin()->second->out_to_text(text, sizeof text, &at), 0);
  EXPECT_EQ(std::string(text, at), "[content]\r\nTom has the cat. The cat\r\n");
}

TEST_F(NodeParsers, RepeatedElementFailsTheFormatAndContentWithWordParseBoth) {
  // Two elements of the same name fail with 28693, while content followed by word passes and adds
  // the sentences of both in order.
  EXPECT_EQ(parse("node\tcontent\ta\nsentence\nword\ta\nnode\tcontent\tb\nsentence\nword\tb\n"), 28693);
  ASSERT_EQ(parse("node\tcontent\ta\nsentence\nword\ta\nnode\tword\tb\nsentence\nword\tb\n"), 0);
  EXPECT_EQ(paper_.sentences, (words{"a", "b"}));
  ASSERT_EQ(factory_->count(), 2u);
  // The parser found under "word" is a content parser, so a change to that class affects both
  // elements.
  EXPECT_NE(dynamic_cast<tree_node_parser_content*>(factory_->find("word")), nullptr);
}

TEST_F(NodeParsers, UnknownElementsWarnAndWriteNothing) {
  pexapi_test::test_log log;
  // An unregistered name is logged and passed over. The parse still returns 0 and fsm, which
  // follows the two unknown names, is still produced.
  ASSERT_EQ(parse("node\tcontent_cn\tx\nnode\trepword_vocabulary\ty\nnode\tfsm\tz\n"), 0);
  EXPECT_EQ(factory_->count(), 1u);  // only the common element
  const std::string text = log.text();
  EXPECT_NE(text.find("node_factory::produce you don't register this node: \"content_cn\"!"), std::string::npos);
  EXPECT_NE(text.find("node_factory::produce you don't register this node: \"repword_vocabulary\"!"),
            std::string::npos);
  EXPECT_EQ(factory_->max_priority(), 0);
}

TEST_F(NodeParsers, LmTextCoversAnswersAndQuestionsInEitherOrder) {
  const std::string answers = "node\tmacanswer\tx\nsent_arr\thello world\nword_arr\thello|world\n"
                              "node\tquestion\ty\nsent_arr\tgood day\nword_arr\tgood|day\n";
  // Both orders must give the same paper: the result may not depend on whether lmtext stands
  // before or after the arrays it covers.
  for (bool lm_first : {true, false}) {
    const std::string lm = "node\tlmtext\tThe cat is here. Good day.\n";
    ASSERT_EQ(parse(lm_first ? lm + answers : answers + lm), 0);
    EXPECT_EQ(paper_.sentences, words{});
    EXPECT_EQ(paper_.lm_sentences, (words{"the cat is here", "good day"})) << lm_first;
    EXPECT_EQ(paper_.lm_words, (words{"the", "cat", "is", "here", "good", "day"}));
    // "hello" occurs only in the answer, so a missing pronunciation shows that the covered arrays
    // were not looked up at all. "good day" could not show this, since the LM text holds it too.
    EXPECT_EQ(paper_.word_prons.count("hello"), 0u);
  }
  ASSERT_EQ(parse(answers), 0);  // without the LM text both arrays count
  EXPECT_EQ(paper_.sentences, (words{"hello world", "good day"}));
  EXPECT_EQ(paper_.word_prons.count("world"), 1u);
  EXPECT_EQ(parse("node\tmacanswer\tx\nsent_arr\thello\n"), 2055);  // no "word_arr"
}

TEST_F(NodeParsers, NumberReplacementLines) {
  pexapi_test::test_log log;
  // The doubled backslash puts a backslash and an n into the script, so the whole value stays on
  // one script line and the element sees three entries. "12/twelve|ten two/" has its two slashes
  // and gives key 12 with two readings; "13/thirteen" has one slash and "14//" an empty item, so
  // both are logged and left out without failing the parse.
  ASSERT_EQ(parse("node\tnumber_replace\t12/twelve|ten two/\\n13/thirteen\\n14//\\n"), 0);
  EXPECT_EQ(paper_.number_replace_map, (pron_map{{"12", {"twelve", "ten two"}}}));
  const std::string text = log.text();
  EXPECT_NE(text.find("tree_node_parser_number_replace::process There are not two '/' among \"13/thirteen\"."),
            std::string::npos);
  EXPECT_NE(text.find("tree_node_parser_number_replace::process There is an empty item \"14//\"."), std::string::npos);
  EXPECT_EQ(factory_->max_priority(), 2);
}

TEST_F(NodeParsers, PaperVocabularyBeatsTheDictionariesAndSkipsLinesWithoutASlash) {
  pexapi_test::test_log log;
  // The customer dictionary alone would give "k aa t" for cat. The paper's own entry replaces it,
  // and the bar separates its two pronunciations.
  ASSERT_EQ(parse("node\tcontent\tcat\nsentence\nword\tcat\t8\n"
                  "node\tvocabulary\tcat/k ae t s|k y t\\nbroken line\\n"),
            0);
  EXPECT_EQ(paper_.user_vocabulary, (pron_map{{"cat", {"k ae t s", "k y t"}}}));
  EXPECT_EQ(paper_.word_prons["cat"], (words{"k ae t s", "k y t"}));
  EXPECT_NE(log.text().find("tree_node_parser_vocabulary::process There is not a '/' in \"broken line\"."),
            std::string::npos);
}

TEST_F(NodeParsers, ReplacementWordsWithAnUpperCaseEOnlyOnWordPapers) {
  // The same body runs under three root names, so the root alone decides how many replacement
  // pronunciations come back: two, one or none.
  const std::string body = "node\tcontent\tcolour\nsentence\nword\tcolour\t8\n";
  ASSERT_EQ(parse("root\tread_word\n" + body), 0);
  EXPECT_EQ(paper_.repword_prons["colour"], (words{"k ah l ax r", "k ow l ax r"}));
  ASSERT_EQ(parse("root\tread_sentence\n" + body), 0);
  EXPECT_EQ(paper_.repword_prons["colour"], words{"k ah l ax r"});
  ASSERT_EQ(parse("root\tpaper\n" + body), 0);  // an ordinary paper looks no replacement up
  EXPECT_TRUE(paper_.repword_prons.empty());
}

TEST_F(NodeParsers, ScriptSentencesLoseTheirSpeakerLabelsTheTextKeepsThem) {
  // Each line loses everything up to and including its first colon. The blank after the colon
  // stays, later colons stay ("A: b:c" gives " b:c"), a line without a colon is unchanged and the
  // carriage return goes.
  EXPECT_EQ(strip_speaker_labels("Tom: Hello world.\r\nGood day.\nA: b:c"), " Hello world.\nGood day.\n b:c");
  const std::string script = "Tom: Hello world.\\nThe cat: Good day.";
  ASSERT_EQ(parse("node\tscript\t" + script + "\n"), 0);
  EXPECT_EQ(paper_.sentences, (words{"hello world", "good day"}));
  // A label is not spoken text, so its words need no pronunciation.
  EXPECT_EQ(paper_.word_prons.count("tom"), 0u);
  char text[256] = {};
  std::int32_t at = 0;
  ASSERT_EQ(factory_->begin()->second->out_to_text(text, sizeof text, &at), 0);
  EXPECT_EQ(std::string(text, at), "[script]\r\nTom: Hello world.\nThe cat: Good day.\r\n");
}

TEST_F(NodeParsers, TopicPartOfTwoPhrasesEndsWithABlank) {
  ASSERT_EQ(parse("node\ttopic\tabout\npart\tgood day|hello world\npart\tthe cat\n"), 0);
  // The bar between phrases turns into a blank and each part ends with one, so "good day|hello
  // world" becomes "good day hello world ". Comparisons with these sentences must include the last
  // blank.
  EXPECT_EQ(paper_.sentences, (words{"good day hello world ", "the cat "}));
  EXPECT_EQ(paper_.word_prons.count("hello"), 1u);
}

TEST_F(NodeParsers, KeywordsKeepTheirTextUntrimmedAndFailuresCarryTheParsersMessage) {
  ASSERT_EQ(parse("node\tkeywords\tk\nsentence\nword\tgood\t8\nword\tday\t0\n"), 0);
  // The blank after the last word stays here, unlike in a content element, whose sentences end at
  // their last letter.
  EXPECT_EQ(paper_.sentences, words{"good day "});
  pexapi_test::test_log log;
  // One word without a pronunciation fails the whole parse. Two messages result: one carries the
  // text of the choice parser, the other names the element that failed.
  EXPECT_NE(parse("node\tchoice\tc\nsentence\nword\tunheardof\t0\n"), 0);  // no pronunciation anywhere
  EXPECT_NE(log.text().find("get_sent_words_vocabulary --> (\"tree_node_parser_choice::process get sent words "
                            "vocabulary failed!\")"),
            std::string::npos);
  EXPECT_NE(log.text().find("pxe_utility::output_forest node choice process failed!"), std::string::npos);
}

TEST_F(NodeParsers, WordPaperTextMayHoldOnlyPlainCharacters) {
  // The exclamation mark is what fails: the next line passes with an apostrophe, a hyphen and a
  // full stop under the same paper type and the same scripted word.
  EXPECT_EQ(parse("node\tword\tcat!\nsentence\nword\tcat\n", 4), 28682);
  EXPECT_EQ(parse("node\tword\tcat's well-known.\nsentence\nword\tcat\n", 4), 0);
  EXPECT_EQ(parse("root\tpaper\n"), 28693);  // no nodes
}

TEST(NodeFactory, ProducesByNamesAndElementTable) {
  tree_node_factory f;
  // Names are separated by bars and the blanks around them are ignored, so "content " is found as
  // content.
  EXPECT_EQ(f.produce("content | fsm|rbm_ww_uni_rbm"), 0);
  EXPECT_EQ(f.count(), 3u);
  // A call first drops the products of the call before it, taking the count from three to none. It
  // then makes content and stops at the unknown name, which leaves one.
  EXPECT_EQ(f.produce("content|nothing"), -1);
  EXPECT_EQ(f.count(), 1u);  // the product made before stays
  node_element_kind k{};
  ASSERT_TRUE(node_element_of("lmtext", &k));
  EXPECT_EQ(k.priority, 1);
  // Several element names can share a kind: antikeywords is handled as keywords.
  ASSERT_TRUE(node_element_of("antikeywords", &k));
  EXPECT_EQ(k.kind, node_element_kind::keywords);
  EXPECT_FALSE(node_element_of("content_cn", &k));
  f.reset();
  EXPECT_EQ(f.count(), 0u);
}

}  // namespace

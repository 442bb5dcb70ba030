// The choice, topic, key-word, answer and question parsers through the module, and the category
// checks of the paper types.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/text/textproc/module/category_check.h"
#include "tests/engine/text/textproc/module/testutil/paper_reader.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"

namespace {

using textproc_test::has_value;
using textproc_test::int_of;
using textproc_test::list_of;
using textproc_test::paper_reader;
using textproc_test::text_of;
using textproc_test::world;

using textproc_test::record_of;
using textproc_test::run_paper;

// ---- choice -------------------------------------------------------------------------------------

TEST(ChoiceParser, OptionsSentencesAndWords) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // "1.2" is taken as the number of option 1 and leaves the text " Red apple...". The full stop
  // inside the option does not divide it, unlike in the content: an option is one sentence, "red
  // apple big one".
  ASSERT_EQ(run_paper(w, m, "[content]Pick one.[choice]1.2 Red apple. Big one\n2. (p0) blue"), 0);
  const paper_reader r(m.paper_info());
  DOMElement* node = r.element("choice");
  const auto parts = r.below(node, "part");
  ASSERT_EQ(parts.size(), 2u);
  // Eleven characters reach up to the first full stop. The blank after the number is kept in the
  // part's text, although the sentence below it has none.
  EXPECT_EQ(text_of(parts[0], "content").substr(0, 11), " Red apple.");
  EXPECT_EQ(int_of(parts[0], "index"), 0);
  EXPECT_EQ(int_of(parts[1], "index"), 1);
  const auto first = r.below(parts[0], "sentence");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(text_of(first[0], "content"), "red apple big one");
  // The parts of this element count 0, 1 while their sentences count 1, 2, so one number cannot be
  // used in place of the other.
  EXPECT_EQ(int_of(first[0], "index"), 1);
  const auto second = r.below(parts[1], "sentence");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(int_of(second[0], "index"), 2);
  // A mark opening the option's sentence stays a word of its own, without text.
  const auto words = r.below(second[0], "word");
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(text_of(words[0], "content"), "");
  // The whole value is compared, not one bit: the word made from the mark has no property besides
  // the pause.
  EXPECT_EQ(int_of(words[0], "property"), textproc::tree::prop_pause);
  // The count through the element goes on from the first option's four words; it does not start
  // again with the second option.
  EXPECT_EQ(int_of(words[1], "global_index"), 5);
  // "blue" is the second word node of its sentence but has index 0: the word made from the mark
  // takes no place in the sentence.
  EXPECT_EQ(int_of(words[1], "index"), 0);
}

TEST(ChoiceParser, FailuresFillTheRecord) {
  struct row {
    const char* paper;
    int code;
    std::tuple<int, int, int, int, std::string, std::string> record;
  };
  // The options must be numbered without a gap: 3 after 1 is refused with 28693, and the record
  // holds the whole line. An unknown bracket in an option fails later, in the split into words,
  // with 28682 and just the bracket. The third number is the option, from 0, so both rows have 1.
  const row rows[] = {
      {"[content]Pick.[choice]1. a\n3. b", 28693, {3, 4, 1, 0, "choice", "3. b"}},
      {"[content]Pick.[choice]1. a\n2. b (x1) c", 28682, {3, 2, 1, 0, "choice", "(x1)"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.paper);
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    EXPECT_EQ(run_paper(w, m, r.paper), r.code);
    EXPECT_EQ(record_of(m), r.record);
  }
}

// ---- topic --------------------------------------------------------------------------------------

TEST(TopicParser, PointsKeyWordsAndAnswerVariants) {
  world w;
  world::set(w.own, "param", "parser_type", "pt_topic");
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // Behind "||" stand the point's key words, divided by "|". A line numbered 1.1 or 1.2 is an
  // answer to point 1 and goes into the same part, not into a part of its own.
  ASSERT_EQ(run_paper(w, m, "[topic]1. fruit||Big apple|red\n1.1. I like a big apple.\n1.2. Red is nice. (c0) Yes.\n"
                            "2. colour||blue"),
            0);
  const paper_reader r(m.paper_info());
  const auto parts = r.below(r.element("topic"), "part");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(int_of(parts[0], "index"), 0);
  // Phrases are broken up: "Big apple|red" becomes three single words in lower case, in the order
  // of the paper.
  EXPECT_EQ(list_of(parts[0], "keywords"), (std::vector<std::string>{"big", "apple", "red"}));
  const auto sentences = r.below(parts[0], "sentence");
  ASSERT_EQ(sentences.size(), 3u);
  std::vector<std::pair<int, int>> indexes;
  for (DOMElement* s : sentences) indexes.emplace_back(int_of(s, "index"), int_of(s, "ans_index"));
  // The pairs are the sentence's number and the answer's number. The sentence number starts again
  // with each answer: answer 0 has one sentence, answer 1 has two, all of them side by side under
  // one part.
  EXPECT_EQ(indexes, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 1}}));
  // The word count restarts with every answer variant; a leading mark goes to the word before.
  EXPECT_EQ(int_of(r.word(sentences[1], "nice"), "property") & textproc::tree::prop_linked, textproc::tree::prop_linked);
  // Counted within the second answer: red 0, is 1, nice 2, yes 3. The mark before "Yes" takes no
  // number.
  EXPECT_EQ(int_of(r.word(sentences[2], "yes"), "global_index"), 3);
  EXPECT_EQ(int_of(r.word(sentences[0], "apple"), "global_index"), 4);
  // A point without answers has no sentences.
  EXPECT_EQ(list_of(parts[1], "keywords"), std::vector<std::string>{"blue"});
  EXPECT_TRUE(r.below(parts[1], "sentence").empty());
}

TEST(TopicParser, FailuresFillTheRecord) {
  world w;
  world::set(w.own, "param", "parser_type", "pt_topic");
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // Answers have two numbers. A line with three, "1.1.1.", is refused with 28693, and the record
  // points to the second line, number 1 from 0.
  EXPECT_EQ(run_paper(w, m, "[topic]1. a||b\n1.1.1. x"), 28693);
  EXPECT_EQ(record_of(m), std::make_tuple(3, 4, 1, 0, std::string("topic"), std::string("1.1.1. x")));
  // The second paper runs on the same module, so the reset has to clear the first one's record and
  // nodes.
  ASSERT_EQ(m.reset(), 0);
  // The key words' sentence counts too: the answer's sentence is the second of the element.
  EXPECT_EQ(run_paper(w, m, "[topic]1. a||b\n1.1. one (x1) two"), 28682);
  EXPECT_EQ(record_of(m), std::make_tuple(3, 2, 1, 0, std::string("topic"), std::string("(x1)")));
}

// ---- keywords, answers, questions ---------------------------------------------------------------

TEST(KeywordsParser, PhrasesIntoTheirSets) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  ASSERT_EQ(run_paper(w, m, "[content]A big apple.[keywords]Big Apple|Red[antikeywords]Green|RED"), 0);
  // The set holds single words in lower case, so "Big Apple" counts as two entries. The comparison
  // lists them in sorted order, because the context keeps a std::set.
  EXPECT_EQ(m.context().keyword_set, (std::set<std::string>{"apple", "big", "red"}));
  // "red" is in both sets: a key word and an anti key word of the same spelling do not shut each
  // other out.
  EXPECT_EQ(m.context().antikeyword_set, (std::set<std::string>{"green", "red"}));
  const paper_reader r(m.paper_info());
  DOMElement* node = r.element("keywords");
  // The tree keeps what the set loses: one part for each phrase, in the order of the paper, with
  // the phrase's words below it.
  EXPECT_EQ(r.contents(node, "part"), (std::vector<std::string>{"big apple", "red"}));
  const auto words = r.below(node, "word");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(text_of(words[0], "content"), "big");
  for (const char* name : {"property", "index", "global_index"}) EXPECT_FALSE(has_value(words[0], name)) << name;
  // Key words run first, so the content's words are marked.
  EXPECT_TRUE(int_of(r.word(r.element("content"), "apple"), "property") & textproc::tree::prop_keyword);
}

TEST(AnswerParser, ListsOnTheElementNode) {
  // Both elements must give the same result. The split text is not built into parts, sentences and
  // words but stored as two lists on the element's own node.
  for (const char* name : {"macanswer", "question"}) {
    SCOPED_TRACE(name);
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    const std::string paper = std::string("[content]Hi.[") + name + "]Good morning. (p0) How are you?";
    ASSERT_EQ(run_paper(w, m, paper), 0);
    const paper_reader r(m.paper_info());
    DOMElement* node = r.element(name);
    EXPECT_TRUE(r.below(node, "part").empty());
    EXPECT_EQ(list_of(node, "word_arr"), (std::vector<std::string>{"good", "morning", "how", "are", "you"}));
    // The mark stays in the sentence's text but is missing from the list of words above.
    EXPECT_EQ(list_of(node, "sent_arr"), (std::vector<std::string>{"good morning", "(p0) how are you"}));
    EXPECT_EQ(find_private_attr("content", node)->flags, 1);
  }
}

// ---- category checks ----------------------------------------------------------------------------

TEST(CategoryCheck, NecessaryElementsByPaperType) {
  struct row {
    int type;
    int code;
  };
  // Every checked type needs an element the context never saw.
  const row rows[] = {{0, 0}, {7, 0}, {8, 0}, {1, 28693}, {6, 28693}, {4, 28693}, {5, 28693}, {2, 28693}, {3, 28693}};
  textproc::cfghelper_textproc config;
  // One made-up name serves each configured list. An element "x" is never given to the context, so
  // a type that looks at its list must fail, and types 0, 7 and 8 pass because they ask for
  // nothing.
  config.pt_content = config.pt_choice = config.pt_select = config.pt_word = config.pt_topic = "x";
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    // The context is made by hand, without a module. That is why the configuration and the error
    // record have to be supplied here before the strategy runs.
    textproc::parser_base context;
    context.set_config(&config);
    context.open_error_info();
    textproc::category_check_strategy strategy(r.type);
    strategy.set_parser(&context);
    EXPECT_EQ(strategy.process(), r.code);
    if (r.code) {
      EXPECT_EQ(context.error_info()->node_name, "x");
    }
    // Closing the strategy succeeds after a failed check too.
    EXPECT_EQ(strategy.fini(), 0);
  }
}

TEST(CategoryCheck, PapersOfTheirTypes) {
  struct row {
    const char* type;
    const char* necessary_key;
    const char* necessary;
    const char* paper;
    int code;
    std::tuple<int, int, int, int, std::string, std::string> record;
  };
  // Two checks follow each other. The first wants each element of the configured list, divided by
  // "|", and fails with 28693 and the missing name. The second is for choice papers: each key word
  // must occur in the content, else 28682 with the unmet ones joined by commas. In the last row
  // the list does not ask for key words, so the first check passes, and the second fails with an
  // empty text.
  const row rows[] = {
      {"pt_topic", "pt_topic", "topic|content", "[topic]1. a||b", 28693, {3, 3, 0, 0, "content", "content"}},
      {"pt_words", "pt_word", "word", "[content]Hello.", 0, {0, 0, 0, 0, "", ""}},
      {"pt_choice", "pt_choice", "content|keywords", "[content]The cat.[keywords]cat|dog", 28682,
       {3, 5, 0, 0, "keywords", "dog"}},
      {"pt_choice", "pt_choice", "content|keywords", "[content]The cat.[keywords]cat|dog|emu", 28682,
       {3, 5, 0, 0, "keywords", "dog,emu"}},
      {"pt_choice", "pt_choice", "content|keywords", "[content]The cat.[keywords]cat", 0, {0, 0, 0, 0, "", ""}},
      {"pt_choice", "pt_choice", "content|keywords", "[content]The cat.", 28693, {3, 3, 0, 0, "keywords", "keywords"}},
      {"pt_choice", "pt_choice", "content", "[content]The cat.", 28682, {3, 5, 0, 0, "keywords", ""}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.paper);
    world w;
    world::set(w.own, "param", "parser_type", r.type);
    world::set(w.own, "param\\pt_necessary_node", r.necessary_key, r.necessary);
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    EXPECT_EQ(run_paper(w, m, r.paper), r.code);
    EXPECT_EQ(record_of(m), r.record);
  }
}

TEST(CategoryCheck, SelectPapersGetTheirAnswerIds) {
  {
    world w;
    world::set(w.own, "param", "parser_type", "pt_select");
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    ASSERT_EQ(run_paper(w, m, "[choice]1. Blue\n2. The red one[keywords]the red one|blue"), 0);
    const paper_reader r(m.paper_info());
    seri::seri_arr<int>* ids = nullptr;
    ASSERT_EQ(get_private_attr_data("answer_id", r.element("keywords"), &ids), 0);
    // One id for each key word phrase, in the order of the phrases. The id is the option's place
    // from 0: "the red one" is option 2 and gives 1, "blue" is option 1 and gives 0.
    EXPECT_EQ(ids->items, (std::vector<int>{1, 0}));
    EXPECT_EQ(find_private_attr("answer_id", r.element("keywords"))->flags, 0x11);
  }

  struct row {
    const char* paper;
    const char* log;
  };
  // The phrase must equal a whole option. "red one" fails although the option "Red" covers its
  // first word.
  const row rows[] = {
      {"[choice]1. Blue\n2. Red[keywords]green", "this keywords green is not in choices!"},
      {"[choice]1. Blue\n2. Red[keywords]red one", "this keywords red one is not in choices!"},
  };
  for (const row& bad : rows) {
    SCOPED_TRACE(bad.paper);
    world w2;
    world::set(w2.own, "param", "parser_type", "pt_select");
    w2.open_log();
    auto& m2 = w2.make();
    ASSERT_EQ(m2.init(), 0);
    EXPECT_EQ(run_paper(w2, m2, bad.paper), 28693);
    // This failure leaves the record at type 0. The code and the log line are the two signs of it,
    // so a caller that reads just the record sees nothing.
    EXPECT_EQ(m2.context().error_info()->type, 0);
    EXPECT_NE(w2.log_text().find(bad.log), std::string::npos);
  }
}

TEST(CategoryCheck, SelectWordsCompareByteForByte) {
  struct row {
    // The tree is put together by hand because the parsers would turn the texts into lower case
    // and so hide the difference between "Blue" and "blue".
    std::vector<const char*> choice, keywords;  // one word per part; none: the node has no part
    int code;
  };
  // The match does not depend on the position: "blue" is found as the second option. An element of
  // key words without a part fails like a wrong key word.
  const row rows[] = {
      {{"Blue"}, {"blue"}, 28693},
      {{"red", "blue"}, {"blue"}, 0},
      {{"blue"}, {}, 28693},
  };
  for (const row& r : rows) {
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    DOMElement* root = nullptr;
    m.paper_info()->create_root("free_choice", &root, m.context().attr_pools());
    const textproc::tree::paper_tree t(m.paper_info());
    heap_mgr* heap = m.context().attr_pools();
    for (const auto& [name, words] : {std::pair{"choice", r.choice}, std::pair{"keywords", r.keywords}}) {
      // The nodes follow the shape the parsers build: element, part, sentence, word. Each word
      // gets a part of its own, so the index of the part is the number of the option.
      DOMElement* node = t.insert_child(t.root(), "node");
      put_heap_string(heap, name, node, "node_name", 0x101);
      for (const char* word : words) {
        DOMElement* w_node = t.insert_child(t.insert_child(t.insert_child(node, "part"), "sentence"), "word");
        put_heap_string(heap, word, w_node, "content", 0x101);
      }
    }
    // The checker is called directly on the finished tree; it needs the context as well as the
    // paper.
    textproc::category_checker_select checker;
    checker.set_parser(&m.context());
    checker.set_paper_info(m.paper_info());
    EXPECT_EQ(checker.check_keyword_in_choice(), r.code);
  }
}

}  // namespace

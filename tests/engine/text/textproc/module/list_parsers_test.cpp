// The vocabulary, replacement vocabulary, number replacement, video time and word list parsers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/text/paper/testutil/main_module.h"
#include "tests/engine/text/paper/testutil/scripted_lts.h"
#include "engine/text/textproc/module/node_parsers_lists.h"
#include "engine/text/textproc/module/parser_base.h"
#include "tests/engine/text/textproc/module/testutil/paper_reader.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"

namespace {

using textproc_test::int_of;
using textproc_test::list_of;
using textproc_test::package_dictionary;
using textproc_test::paper_reader;
using textproc_test::record_of;
using textproc_test::run_paper;
using textproc_test::run_parser;
using textproc_test::text_of;
using textproc_test::world;
using variants = std::vector<std::string>;

// ---- vocabulary ---------------------------------------------------------------------------------

struct lists {
  // Loads the two lists of exceptions the vocabulary parser asks for: words whose phones are not
  // voiced after "s", and words whose phones are not joined. "x|x\n" is a filler that names no
  // tested word: the list is then present, and the rule applies to each word of the test.
  lists(textproc::text_proc& m, const std::string& not_envoiced, const std::string& not_combine)
      : envoiced(m, "not_envoiced_lst", not_envoiced), combine(m, "not_combine_lst", not_combine) {}
  package_dictionary envoiced, combine;
};

// A new parser is made for each call. What it reads outlives it in the context's symbol_map, which
// is where the tests look.
int run_vocabulary(textproc::text_proc& m, const std::string& text) {
  textproc::node_parser_vocabulary p;
  return run_parser(m, p, "vocabulary", text);
}

TEST(VocabularyParser, PhoneRulesAndTheExceptionLists) {
  struct row {
    const char* not_envoiced;
    const char* not_combine;
    const char* line;
    const char* word;
    variants stored;
  };
  // After "s" a p, t or k becomes b, d or g, but not at the end of the reading ("ae s k" stays).
  // Then pairs such as t r, d r, t s and d z are joined. The order shows in "s t s ih": t has
  // become d before joining, so no "ts" arises and the result is "s d s ih". "s t r" runs through
  // "s d r" to "s dr"; with "street" on the first list it ends as "s tr".
  const row rows[] = {
      {"x|x\n", "x|x\n", "Street/s t r iy t/", "street", {"s dr iy t"}},
      {"street|x\n", "x|x\n", "Street/s t r iy t/", "street", {"s tr iy t"}},
      {"street|x\n", "street|x\n", "Street/s t r iy t/", "street", {"s t r iy t"}},
      {"x|x\n", "x|x\n", "sky/s k ay/", "sky", {"s g ay"}},
      {"x|x\n", "x|x\n", "ask/ae s k/", "ask", {"ae s k"}},
      {"x|x\n", "x|x\n", "spy/s p ay|s  t  s ih/", "spy", {"s b ay", "s d s ih"}},
      {"x|x\n", "x|x\n", "cats/k ae t s|d z/", "cats", {"k ae ts", "dz"}},
      {"x|x\n", "x|x\n", "stray/s tr ey/", "stray", {"s dr ey"}},
      {"x|x\n", "x|x\n", "com-pute/k ax m-p y uw t/", "com-pute", {"k ax m p y uw t"}},
      {"x|x\n", "x|x\n", "\"Word!\"/w er d/", "word", {"w er d"}},
      {"x|x\n", "x|x\n", "a/b/c/d", "a", {"b"}},
      {"x|x\n", "x|x\n", "blank/ |b l ae ng k/", "blank", {"b l ae ng k"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    lists l(m, r.not_envoiced, r.not_combine);
    ASSERT_EQ(l.envoiced.loaded(), 0);
    ASSERT_EQ(run_vocabulary(m, r.line), 0);
    // The count is asserted first, since operator[] in the next line would quietly insert an empty
    // entry for a missing word.
    ASSERT_EQ(m.context().symbol_map.count(r.word), 1u);
    EXPECT_EQ(m.context().symbol_map[r.word], r.stored);
  }
}

TEST(VocabularyParser, SyllableMarksKeptWhenAsked) {
  world w;
  // By default the hyphen between syllables becomes a blank, as the "com-pute" row above shows;
  // with this setting "m-p" is stored unchanged.
  world::set(w.own, "node\\vocabulary", "is_need_syll", "true");
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  lists l(m, "x|x\n", "x|x\n");
  ASSERT_EQ(run_vocabulary(m, "com-pute/k ax m-p y uw t/"), 0);
  EXPECT_EQ(m.context().symbol_map["com-pute"], variants{"k ax m-p y uw t"});
}

TEST(VocabularyParser, MalformedLinesAreSkipped) {
  world w;
  const std::string log = w.open_log();
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  lists l(m, "x|x\n", "x|x\n");
  // A bad line costs no more than itself: the good line after two bad ones is stored, the code is
  // 0, and the log names each skipped line. Blank lines are passed over.
  ASSERT_EQ(run_vocabulary(m, "noslash\n/x/\nok/ow k ey/\n\n"), 0);
  EXPECT_EQ(m.context().symbol_map.size(), 1u);
  const std::string text = w.log_text();
  EXPECT_NE(text.find("There are less than two '/' among \"noslash\""), std::string::npos);
  EXPECT_NE(text.find("There is an empty item. \"/x/\""), std::string::npos);
}

TEST(VocabularyParser, VariantLengthLimit) {
  for (const std::size_t n : {std::size_t{768}, std::size_t{769}}) {
    SCOPED_TRACE(n);
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    // The word is on both lists of exceptions, so the phone rules leave the reading alone and its
    // length is what the limit sees.
    lists l(m, "long|x\n", "long|x\n");
    const std::string variant(n, 'a');
    // 768 characters are accepted and 769 refused. Unlike a malformed line, a reading that is too
    // long ends the parse: "after", on the next line, is not stored.
    EXPECT_EQ(run_vocabulary(m, "long/" + variant + "/\nafter/a f t er/"), n == 768 ? 0 : 28682);
    EXPECT_EQ(m.context().symbol_map.count("after"), n == 768 ? 1u : 0u);
  }
}

TEST(VocabularyParser, MissingListLeavesTheMapUntouched) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  m.context().symbol_map["kept"] = {"k eh p t"};
  // One of the two lists is loaded and the other is not. The parser must notice that before it
  // stores anything, so the entry put in by hand is the only one left after code 1281.
  package_dictionary only(m, "not_combine_lst", "x|x\n");
  EXPECT_EQ(run_vocabulary(m, "street/s t r iy t/"), 1281);
  EXPECT_EQ(m.context().symbol_map.size(), 1u);
}

TEST(VocabularyParser, SecondElementReplacesAndListsBoth) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  lists l(m, "x|x\n", "x|x\n");
  ASSERT_EQ(run_paper(w, m, "[vocabulary]red/r eh d/\nblue/b l uw/[content]Red and blue."), 0);
  // The node's text is not the text of the paper but a listing written from the map, sorted by
  // word, which puts "blue" before "red".
  EXPECT_EQ(text_of(paper_reader(m.paper_info()).element("vocabulary"), "content"), "blue/b l uw/\nred/r eh d/\n");
  // The word writer reads the map for the content's words.
  DOMElement* red = paper_reader(m.paper_info()).word(paper_reader(m.paper_info()).element("content"), "red");
  EXPECT_EQ(list_of(red, "symbol"), variants{"r eh d"});
  textproc::node_parser_vocabulary second;
  // No reset in between: the second element works on the map the first one filled. The new
  // readings of "red" take the place of the old one instead of joining it, while "blue" stays.
  ASSERT_EQ(run_parser(m, second, "vocabulary", "red/r ax d|r ih d/"), 0);
  EXPECT_EQ(m.context().symbol_map["red"], (variants{"r ax d", "r ih d"}));
  // The listing covers the whole map, not just the lines of this element.
  EXPECT_EQ(second.listing(), "blue/b l uw/\nred/r ax d|r ih d/\n");
}

// A word read aloud that the paper's vocabulary gives no reading: the package's dictionary
// "embed_dict" reads it (a word without a vowel letter by its letters' names), else the
// letter-to-sound library the engine interface publishes
// (American, its syllables and stress written as a vocabulary writes them), both through the
// vocabulary's phone rules; a word neither reads keeps no reading, with a warning. Words of the
// content and of a word list alike; a word of another element (a choice's) is left as it is.
TEST(VocabularyParser, AWordReadAloudWithoutAReadingTakesTheDictionarysOrTheLibrarys) {
  // The record is static because its address is handed to module "main", which outlives this test
  // body. The static flag beside it makes the publishing happen once per process, even when the
  // test is repeated.
  static pexa::lts_helper_rec record{};
  static const bool published = (paper_test::main_module(), paper_test::publish("LTS_helper", &record), true);
  ASSERT_TRUE(published);
  record.get = paper_test::scripted_lts_get;
  paper_test::current_lts() = {};
  // The library's answer is a list of syllables, each with its phones and a stress number. Stress
  // 1 becomes a leading ' and the syllables are joined by " - ", so this one reads "'g l ih m - b
  // er - ih ng".
  paper_test::current_lts().answers["glimbering"] = "((g l ih m)1) ((b er)0) ((ih ng)0)";
  // An answer that cannot be read as syllables counts as no reading; it is not stored as it
  // stands.
  paper_test::current_lts().answers["zk"] = "garbage";
  struct row {
    const char* paper;
    const char* element;
    const char* word;
    bool syllables;
    variants symbol;  // empty: no "symbol"
    // Null means that the quoted word must not turn up in the log at all, that is, that nobody
    // tried to look it up.
    const char* logged;
  } rows[] = {
      {"[vocabulary]red/r eh d/[content]Red sky.", "content", "sky", true, {"s g ay"}, "reading from the dictionary: \"s g ay\""},
      {"[vocabulary]red/r eh d/[content]Red glimbering.", "content", "glimbering", true, {"'g l ih m - b er - ih ng"},
       "reading from letter-to-sound: \"'g l ih m - b er - ih ng\""},
      {"[vocabulary]red/r eh d/[content]Red glimbering.", "content", "glimbering", false, {"g l ih m b er ih ng"},
       "reading from letter-to-sound"},
      {"[word]glimbering", "word", "glimbering", true, {"'g l ih m - b er - ih ng"}, "reading from letter-to-sound"},
      {"[vocabulary]red/r eh d/[content]Red qwxz.", "content", "qwxz", true, {},
       "\"qwxz\" is not in the paper's vocabulary, and neither the dictionary nor letter-to-sound gives it a reading"},
      // A word without a vowel letter is spelled by the dictionary's letter names; without one of
      // them, letter-to-sound reads it.
      {"[vocabulary]red/r eh d/[content]Red WTK.", "content", "wtk", true, {"d ah b ax l y uw - t iy - k ey"},
       "reading from the dictionary's letter names: \"d ah b ax l y uw - t iy - k ey\""},
      {"[vocabulary]red/r eh d/[content]Red zk.", "content", "zk", true, {}, "neither the dictionary nor letter-to-sound"},
      {"[vocabulary]red/r eh d/[content]Pick.[choice]1. Red glimbering\n2. Blue", "choice", "glimbering", true, {},
       nullptr},
  };
  // A lookup of the library leaves no record behind in module "main": the module empties the
  // holders it records when it leaves, and a holder of a call's own would be gone by then.
  const std::size_t holders = paper_test::main_module()->holder_count();
  for (const row& r : rows) {
    SCOPED_TRACE(r.paper);
    world w;
    world::set(w.own, "param", "parser_type", r.element == std::string("word") ? "pt_word" : "pt_sentence");
    // With syllables off, the stress mark and the hyphens are taken out of the reading: the same
    // answer of the library is then stored as "g l ih m b er ih ng".
    world::set(w.own, "node\\vocabulary", "is_need_syll", r.syllables ? "true" : "false");
    const std::string log = w.open_log();
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    lists l(m, "x|x\n", "x|x\n");
    // "red" is here with another reading than in the papers, so a lookup that overrode the
    // vocabulary would show. "sky" has k after s and must come out as "s g ay", through the phone
    // rules. The letters w, t and k are present for "WTK"; z is not, so "zk" goes on to the
    // library.
    package_dictionary dictionary(m, "embed_dict", "sky|s k ay\nred|r ax d\nw|d ah b ax l y uw\nt|t iy\nk|k ey\n", 13);
    ASSERT_EQ(dictionary.loaded(), 0);
    ASSERT_EQ(run_paper(w, m, r.paper), 0);
    const paper_reader reader(m.paper_info());
    DOMElement* word = reader.word(reader.element(r.element), r.word);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(list_of(word, "symbol"), r.symbol);
    // The vocabulary's own reading stands: "red" is not looked up.
    if (DOMElement* red = reader.word(reader.element(r.element), "red")) {
      // The reading of the paper, "r eh d", not the dictionary's "r ax d".
      EXPECT_EQ(list_of(red, "symbol"), variants{"r eh d"});
    }
    if (r.logged)
      EXPECT_NE(w.log_text().find(r.logged), std::string::npos);
    else
      EXPECT_EQ(w.log_text().find("\"" + std::string(r.word) + "\""), std::string::npos);
  }
  EXPECT_EQ(paper_test::current_lts().accent, "EN-US");
  EXPECT_EQ(paper_test::main_module()->holder_count(), holders);
  // The record stays published after the test, so its function is taken out again to keep later
  // tests from reaching the scripted library.
  record.get = nullptr;
}

TEST(VocabularyParser, BeforeInit) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  textproc::node_parser_vocabulary v;
  textproc::node_parser_word_repvocabulary r;
  textproc::node_parser_number_replace n;
  textproc::node_parser_videotime t;
  textproc::node_parser_word wd;
  // Setting the context is not enough: the module's init above does not initialise parsers made by
  // hand, and each of them must answer 17 instead of working on a half-prepared state.
  for (textproc::node_parser_base* p : std::initializer_list<textproc::node_parser_base*>{&v, &r, &n, &t, &wd}) {
    p->set_parser(&m.context());
    EXPECT_EQ(p->process(), 17);
  }
}

TEST(RepwordVocabularyParser, StoredAsWritten) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  textproc::node_parser_word_repvocabulary p;
  // No list of exceptions is loaded, which would stop the vocabulary parser. This one applies no
  // phone rules: "s t r" is not joined or voiced, and the hyphen in "s-t" stays. Just the word is
  // turned into lower case.
  ASSERT_EQ(run_parser(m, p, "repword_vocabulary", "Street/s t r iy t|s-t r iy t/\nbad\n"), 0);
  EXPECT_EQ(m.context().replace_symbol_map.size(), 1u);
  EXPECT_EQ(m.context().replace_symbol_map["street"], (variants{"s t r iy t", "s-t r iy t"}));
  textproc::node_parser_word_repvocabulary longer;
  // The limit on a reading's length is the same as for the vocabulary: 769 characters are too
  // many.
  EXPECT_EQ(run_parser(m, longer, "repword_vocabulary", "x/" + std::string(769, 'a') + "/"), 28682);
}

// ---- number replacement -------------------------------------------------------------------------

TEST(NumberReplaceParser, ReadingsAndSkippedLines) {
  world w;
  const std::string log = w.open_log();
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  textproc::node_parser_number_replace p;
  // The second line has one slash and is skipped, so it does not replace the readings of "1990".
  // In the last line the empty readings between the bars are dropped and "tail", after the second
  // slash, is ignored.
  ASSERT_EQ(run_parser(m, p, "number_replace", "1990/nineteen ninety|one nine nine zero/\n1990/x\n/x/\nA1/a one||/tail"),
            0);
  // The key "A1" keeps its capital, unlike the words of the two vocabularies.
  EXPECT_EQ(m.context().num_replace_map,
            (std::map<std::string, variants>{{"1990", {"nineteen ninety", "one nine nine zero"}}, {"A1", {"a one"}}}));
  const std::string text = w.log_text();
  EXPECT_NE(text.find("There are not two '/' among \"1990/x\""), std::string::npos);
  EXPECT_NE(text.find("There is an empty item \"/x/\""), std::string::npos);
}

// ---- video times --------------------------------------------------------------------------------

struct video_row {
  const char* text;
  int code;
  std::vector<std::tuple<int, int, std::string>> entries;  // the context's entries
  // The number of lines read before the end or the failure. It can be above 0 while the context
  // has no entries.
  int parsed;
  std::string error;
};

TEST(VideotimeParser, TimedLines) {
  // Times are stored in milliseconds and fractions of a second are dropped: 01:31.5 gives 91000.
  // The words of a line share its times. Lines without a tag are skipped. A line may start where
  // the one before ended (2000), but not earlier, and its end must lie after its start; otherwise
  // the code is 40. A line with a single tag gives 28693.
  const video_row rows[] = {
      {"<00:01><00:03>hello world", 0, {{1000, 3000, "hello"}, {1000, 3000, "world"}}, 1, ""},
      {"<01:30><01:31.5>go", 0, {{90000, 91000, "go"}}, 1, ""},
      {"before <00:01><00:02>a|b\r\n<00:02><00:04> c\nno tag", 0,
       {{1000, 2000, "ab"}, {2000, 4000, "c"}}, 2, ""},
      {"no tags at all", 0, {}, 0, ""},
      {"<00:01><00:05>a\n<00:04><00:06>b", 40, {}, 1, "invalid_time"},
      {"<00:03><00:03>a", 40, {}, 0, "invalid_time"},
      {"<00:01>hello", 28693, {}, 0, "hello"},
      {"<00:01", 28693, {}, 0, "<00:01"},
      {"<1:5><00:03>a", 40, {}, 0, "invalid_time"},
  };
  for (const video_row& r : rows) {
    SCOPED_TRACE(r.text);
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    textproc::node_parser_videotime p;
    EXPECT_EQ(p.level(), 1);
    EXPECT_EQ(run_parser(m, p, "videotime", r.text), r.code);
    std::vector<std::tuple<int, int, std::string>> got;
    for (const auto& e : m.context().video_time_list) got.emplace_back(e.begin, e.end, e.word);
    // After a failure the list is empty even when earlier lines were good: the entries reach the
    // context together, once the whole element has been read.
    EXPECT_EQ(got, r.entries);
    EXPECT_EQ(p.parsed_count(), r.parsed);
    if (r.code != 0) {
      // The number of good lines is also the place of the bad one, counted from 0, and so becomes
      // the third number of the record.
      EXPECT_EQ(record_of(m), std::make_tuple(3, 4, r.parsed, 0, std::string("videotime"), r.error));
    }
  }
}

TEST(VideotimeParser, EntriesOfTheElement) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  textproc::node_parser_videotime p;
  p.set_content("<00:01><00:03>hello world");
  std::vector<textproc::video_time_entry> entries;
  // This step alone yields one entry for each line, with the line's whole text. The split into
  // words that share the times comes later, in the full run.
  ASSERT_EQ(p.split_part(entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::make_tuple(entries[0].begin, entries[0].end, entries[0].text),
            std::make_tuple(1000, 3000, std::string("hello world")));
}

TEST(VideotimeParser, WordSplitFailureNamesTheSentence) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  textproc::node_parser_videotime p;
  // The first line ends in a full stop and splits well, so the failure is counted as sentence 1.
  // The record names the unknown bracket, not the line.
  EXPECT_EQ(run_parser(m, p, "videotime", "<00:01><00:02>one.\n<00:02><00:03>two (x1) three"), 28682);
  EXPECT_EQ(record_of(m), std::make_tuple(3, 2, 1, 0, std::string("videotime"), std::string("(x1)")));
}

TEST(VideotimeParser, ContentWordsGetTheirTimes) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // The times stand after the content in the paper and still reach its words, so the order of the
  // elements in the text does not decide the order of the work. Both words come from one line and
  // share its times.
  ASSERT_EQ(run_paper(w, m, "[content]Hello world.[videotime]<00:01><00:03>hello world"), 0);
  const paper_reader r(m.paper_info());
  DOMElement* world_word = r.word(r.element("content"), "world");
  EXPECT_EQ(int_of(world_word, "video_beg"), 1000);
  EXPECT_EQ(int_of(world_word, "video_end"), 3000);
}

// ---- word list ----------------------------------------------------------------------------------

TEST(WordListParser, OneSentencePerItem) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  textproc::node_parser_word p;
  // Both blanks and line ends divide the items. Each item becomes a sentence with one word, all in
  // a single part.
  ASSERT_EQ(run_parser(m, p, "word", "Apple  banana\ncherry"), 0);
  const paper_reader r(m.paper_info());
  DOMElement* node = r.element("word");
  // The codec checker folds the blanks of the element text.
  EXPECT_EQ(text_of(node, "content"), "apple banana\ncherry");
  const auto parts = r.below(node, "part");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(r.contents(parts[0], "sentence"), (variants{"apple", "banana", "cherry"}));
  const auto words = r.below(parts[0], "word");
  ASSERT_EQ(words.size(), 3u);
  // The count through the element goes on across the sentences, although each of them holds just
  // one word.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(int_of(words[static_cast<std::size_t>(i)], "global_index"), i);
  EXPECT_EQ(int_of(r.below(parts[0], "sentence")[2], "index"), 2);
}

TEST(WordListParser, Failures) {
  struct row {
    const char* text;
    int code;
    std::size_t sentences;
  };
  // The sentences written before a failure stay in the tree. "..." is refused before it gets a
  // sentence, so one is left, from "apple". "red,blue" already has its sentence when it is found
  // to be more than one word, so there are two.
  const row rows[] = {
      {"apple ...", 28682, 1},
      {"apple red,blue", 28693, 2},
      {"\xA3\xD7\xA3\xEF\xA3\xF2\xA3\xE4", 0, 1},  // full-width letters
      {"", 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    textproc::node_parser_word p;
    EXPECT_EQ(run_parser(m, p, "word", r.text), r.code);
    const paper_reader reader(m.paper_info());
    const auto parts = reader.below(reader.element("word"), "part");
    // The part is there in each case, even for the empty text, which succeeds with no sentence.
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(reader.below(parts[0], "sentence").size(), r.sentences);
  }
}

TEST(WordListParser, FullWidthItemIsCleaned) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  textproc::node_parser_word p;
  ASSERT_EQ(run_parser(m, p, "word", "\xA3\xD7\xA3\xEF\xA3\xF2\xA3\xE4"), 0);
  const paper_reader r(m.paper_info());
  // The full-width letters come out as plain ones and in lower case, so such an item can be
  // compared with words typed in the usual way.
  EXPECT_EQ(r.contents(r.element("word"), "sentence"), variants{"word"});
}

TEST(WordListParser, BlankText) {
  // Text is blank when it has no letter, digit or hanzi; one of them is enough, as in "-a-". A
  // lead byte with nothing after it forms no hanzi, so it counts as blank too.
  EXPECT_TRUE(textproc::is_blank_text("...!?"));
  EXPECT_TRUE(textproc::is_blank_text("\xA3\xAC"));  // a full-width comma
  EXPECT_FALSE(textproc::is_blank_text("-a-"));
  EXPECT_FALSE(textproc::is_blank_text("7"));
  EXPECT_FALSE(textproc::is_blank_text("\xD6\xD0"));  // a hanzi
  EXPECT_TRUE(textproc::is_blank_text("\xB0"));       // a lone lead byte
}

}  // namespace

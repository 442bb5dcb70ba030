// The content element's parser through the module: sentences and words, marks folded into the
// word before, the word writer's values (standard forms, key words, numbers, video times,
// pronunciations), the linking pass and the error records of failed checks and splits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/textproc/codec_checker.h"
#include "engine/text/textproc/module/linking.h"
#include "engine/text/textproc/module/node_parser_content.h"
#include "tests/engine/text/textproc/module/testutil/paper_reader.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"

namespace {

using textproc_test::bool_of;
using textproc_test::has_value;
using textproc_test::int_of;
using textproc_test::list_of;
using textproc_test::paper_reader;
using textproc_test::text_of;
using textproc_test::world;

using textproc_test::record_of;
using textproc_test::run_paper;

// The paper runs through the whole module, not the parser alone. The comma ends a sentence just as
// the full stop does, so the text gives three sentences, numbered from 0 through the part. A
// sentence's text keeps the mark "(c0)" in front of its words, but the mark becomes no word node.
TEST(ContentParser, SentencesWordsAndALeadingMark) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  ASSERT_EQ(run_paper(w, m, "[content]Good morning, Tom. (c0) How are you?"), 0);
  const paper_reader r(m.paper_info());
  DOMElement* node = r.element("content");
  ASSERT_NE(node, nullptr);
  const auto parts = r.below(node, "part");
  ASSERT_EQ(parts.size(), 1u);
  const auto sentences = r.below(parts[0], "sentence");
  std::vector<int> indexes;
  for (DOMElement* s : sentences) indexes.push_back(int_of(s, "index"));
  EXPECT_EQ(r.contents(parts[0], "sentence"), (std::vector<std::string>{"good morning", "tom", "(c0) how are you"}));
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(r.contents(node, "word"), (std::vector<std::string>{"good", "morning", "tom", "how", "are", "you"}));
  // The mark that opened the third sentence belongs to the word before it.
  DOMElement* tom = r.word(node, "tom");
  EXPECT_TRUE(int_of(tom, "property") & textproc::tree::prop_linked);
  DOMElement* how = r.word(node, "how");
  EXPECT_EQ(int_of(how, "index"), 0);
  // Two counters are at work. The index starts again in each sentence, so "how" has 0, while the
  // global index runs on through the element: good 0, morning 1, tom 2, how 3. The mark takes no
  // number in either.
  EXPECT_EQ(int_of(how, "global_index"), 3);
  // Attributes without a value are left out, not written empty: standard forms are not switched on
  // here and the paper gives no pronunciations.
  EXPECT_FALSE(has_value(how, "styma_word"));
  EXPECT_FALSE(has_value(how, "symbol"));
  // The element keeps its text as written, capitals and marks included; lower case applies to the
  // sentence and word texts below it.
  EXPECT_EQ(text_of(node, "content"), "Good morning, Tom. (c0) How are you?");
}

// Text without words is no error, but it comes in two shapes that readers of the tree must expect:
// "..." gives a part with no sentence at all, and a mark followed by a full stop gives a sentence
// with no word.
TEST(ContentParser, EmptyElementsAndSentencesWithoutWords) {
  {
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    // The parser object belongs to the test, so its element node can be asked of it after the run.
    textproc::node_parser_content empty;
    ASSERT_EQ(textproc_test::run_parser(m, empty, "content", "..."), 0);
    const paper_reader r(m.paper_info());
    const auto parts = r.below(empty.element_node(), "part");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(r.below(parts[0], "sentence").empty());
  }
  // A mark at the element's start has no word before it: dropped (and logged).
  world w2;
  const std::string log = w2.open_log();
  auto& m2 = w2.make();
  ASSERT_EQ(m2.init(), 0);
  ASSERT_EQ(run_paper(w2, m2, "[content](p0). Hello."), 0);
  const paper_reader r2(m2.paper_info());
  const auto sentences = r2.below(r2.element("content"), "sentence");
  ASSERT_EQ(sentences.size(), 2u);
  EXPECT_TRUE(r2.below(sentences[0], "word").empty());
  EXPECT_EQ(r2.contents(sentences[1], "word"), std::vector<std::string>{"hello"});
  // Property 0 shows that the dropped mark is not carried forward to the word after it.
  EXPECT_EQ(int_of(r2.word(sentences[1], "hello"), "property"), 0);
  EXPECT_NE(w2.log_text().find("node_parser_content::process no word exist before this sent: \"(p0)\"!"),
            std::string::npos);
}

TEST(ContentParser, ErrorRecordsOfChecksAndSplits) {
  // A word of 32 letters and a sentence of 101 words are both refused. The first record holds the
  // word, the second the whole sentence without its final blank, hence the substr in that row.
  const std::string long_word(32, 'a');
  std::string many;
  for (int i = 0; i < 101; ++i) many += "go ";
  // The checker's report for a text of too many wide characters.
  std::string wide = "hi \xC4\xE3\xBA\xC3\xC4\xE3\xBA\xC3";
  // A checker of the test's own supplies the expected report, so that no row has to spell it out.
  // Four hanzi against two letters and a blank are above 30 percent, whether characters or bytes
  // are counted.
  textproc::codec_checker_strategy checker;
  checker.set_param("max_widechar_percent", "30");
  checker.set_param("max_unknown_percent", "30");
  checker.init();
  // The checker gets a copy, so whatever it does to its argument, the row below still feeds the
  // module the text as built above.
  std::string copy = wide;
  ASSERT_NE(checker.process(copy), 0);
  const std::string report = checker.report();
  // The rows use size() - 2 as a length. The size is unsigned, so for a shorter report it would
  // wrap to a huge number and substr would return the whole report.
  ASSERT_GE(report.size(), 2u);

  struct row {
    std::string paper;
    int code;
    std::tuple<int, int, int, int, std::string, std::string> record;
  };
  // The code is 28682 in each row, so the record has to tell the failures apart. Its third and
  // fourth numbers are the sentence and the word, both from 0: in "Fine. A aaa..." the long word
  // is word 1 of sentence 1, giving 1, 1. The last two fields are the element's name and the text
  // at fault.
  const row rows[] = {
      {"[content]Fine. A " + long_word + " word.", 28682, {2, 4, 1, 1, "content", long_word}},
      {"[content]" + many, 28682, {2, 3, 0, 0, "content", many.substr(0, many.size() - 1)}},
      {"[content]" + wide, 28682, {4, 0, 0, 0, "content", report.substr(0, report.size() - 2)}},
      {"[content]One (x1) two.", 28682, {3, 2, 0, 0, "content", "(x1)"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.paper.substr(0, 40));
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    // An EXPECT, not an ASSERT: the record must be readable after a failed run, and it is compared
    // even when the code differs.
    EXPECT_EQ(run_paper(w, m, r.paper), r.code);
    EXPECT_EQ(record_of(m), r.record);
  }
}

// A reading mark closing the element belongs to its last word, with or without a full stop
// after it; any other closing bracket at the end is still refused with the element's record.
TEST(ContentParser, AReadingMarkClosingTheElement) {
  struct row {
    std::string paper;
    int code;
    std::tuple<int, int, int, int, std::string, std::string> record;
    const char* last_word;
    int property;
  };
  // The number of the mark plays no part in the difference seen here: "(c0)" sets the linked bit
  // and "(p0)" the pause bit. "(quietly)" is a bracket that is no mark, and its record holds the
  // text up to, but without, the closing bracket.
  const row rows[] = {
      {"[content]What (c0)", 0, {0, 0, 0, 0, "", ""}, "what", textproc::tree::prop_linked},
      {"[content]Stop (p0)", 0, {0, 0, 0, 0, "", ""}, "stop", textproc::tree::prop_pause},
      {"[content]Come here. What (c0).", 0, {0, 0, 0, 0, "", ""}, "what", textproc::tree::prop_linked},
      {"[content]He said (quietly)", 28682, {3, 2, 0, 1, "content", "(quietly"}, nullptr, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.paper);
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    EXPECT_EQ(run_paper(w, m, r.paper), r.code);
    EXPECT_EQ(record_of(m), r.record);
    // A null last word stands for a refused paper; there is no finished tree to look into.
    if (!r.last_word) continue;
    const paper_reader reader(m.paper_info());
    DOMElement* node = reader.element("content");
    ASSERT_NE(node, nullptr);
    DOMElement* word = reader.word(node, r.last_word);
    ASSERT_NE(word, nullptr);
    // The property is a set of bits, so only the wanted bit is compared and other bits may be set
    // beside it.
    EXPECT_EQ(int_of(word, "property") & r.property, r.property);
    // "[content]" is nine characters long. The element's text therefore still shows the mark,
    // although the mark has been turned into a property of the last word.
    EXPECT_EQ(text_of(node, "content"), r.paper.substr(9));
  }
}

TEST(ContentParser, VideoTimes) {
  struct row {
    std::vector<std::string> times;
    int code;
    std::tuple<int, int, int, int, std::string, std::string> record;
  };
  // Times are matched to words one by one, in order. A word without an entry is reported at its
  // own place ("three" is word 0 of sentence 1). An entry left over is reported after the last
  // sentence (2, 0), with the entry's word. For an entry of another spelling ("too") the record
  // holds the paper's word, "two".
  const row rows[] = {
      {{"one", "two", "three"}, 0, {0, 0, 0, 0, "", ""}},
      {{"one", "two"}, 28682, {3, 7, 1, 0, "videotime", "three"}},
      {{"one", "two", "three", "four"}, 28682, {3, 7, 2, 0, "videotime", "four"}},
      {{"one", "too", "three"}, 28682, {3, 7, 0, 1, "videotime", "two"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.times.size());
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    int at = 0;
    for (const std::string& word : r.times) {
      // The entries go straight into the context, in place of a [videotime] element. Each lasts 90
      // and starts 100 after the one before, so "three", the third, must get 200 to 290.
      m.context().video_time_list.push_back({at, at + 90, word});
      at += 100;
    }
    EXPECT_EQ(run_paper(w, m, "[content]One two. Three."), r.code);
    EXPECT_EQ(record_of(m), r.record);
    if (r.code == 0) {
      DOMElement* three = paper_reader(m.paper_info()).word(paper_reader(m.paper_info()).root(), "three");
      EXPECT_EQ(int_of(three, "video_beg"), 200);
      EXPECT_EQ(int_of(three, "video_end"), 290);
    }
  }
}

TEST(ContentParser, NumbersPronunciationsAndHyphenatedWords) {
  world w;
  const std::string log = w.open_log();
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  auto& c = m.context();
  // The maps are filled by hand, as the list elements would fill them, so no phone rule touches
  // the readings. The keys are in lower case because the words are looked up in lower case: "Tom"
  // finds "tom".
  c.num_replace_map["12"] = {"twelve", "one two"};
  c.symbol_map["well"] = {"w eh l", "w ax l"};
  c.symbol_map["known"] = {"n ow n"};
  c.symbol_map["tom"] = {"t aa m", "t ao\tm ax"};
  c.replace_symbol_map["tom"] = {"t oo m"};
  c.replace_symbol_map["well-known"] = {"w eh l n ow n"};
  // Two pieces of 65 variants each would give 4225 entries.
  for (int i = 0; i < 65; ++i) c.symbol_map["big"].push_back("b " + std::to_string(i));
  ASSERT_EQ(run_paper(w, m, "[content]Tom is 12, well-known. Big-big."), 0);
  const paper_reader r(m.paper_info());
  DOMElement* root = r.root();
  DOMElement* twelve = r.word(root, "12");
  // Several readings of a number share one text value, joined by "|", unlike the pronunciations,
  // which form a list.
  EXPECT_EQ(text_of(twelve, "num_replace"), "twelve|one two");
  EXPECT_TRUE(int_of(twelve, "property") & textproc::tree::prop_digit);
  DOMElement* tom = r.word(root, "tom");
  EXPECT_EQ(list_of(tom, "symbol"), (std::vector<std::string>{"t aa m", "t ao\tm ax"}));
  EXPECT_EQ(list_of(tom, "replace_symbol"), std::vector<std::string>{"t oo m"});
  EXPECT_EQ(int_of(tom, "fuzzy_phone_count"), 3);
  DOMElement* well = r.word(root, "well-known");
  // "well-known" has no entry of its own in this map, so its readings are put together from the
  // pieces: two for "well" times one for "known" gives two. Each piece is added with a blank
  // before it, hence the blank at the front.
  EXPECT_EQ(list_of(well, "symbol"), (std::vector<std::string>{" w eh l n ow n", " w ax l n ow n"}));
  // This map does hold the whole hyphenated word, and the entry is taken as it stands, without a
  // leading blank.
  EXPECT_EQ(list_of(well, "replace_symbol"), std::vector<std::string>{"w eh l n ow n"});
  EXPECT_EQ(int_of(well, "fuzzy_phone_count"), 6);
  DOMElement* is = r.word(root, "is");
  EXPECT_FALSE(has_value(is, "symbol"));
  EXPECT_FALSE(has_value(is, "fuzzy_phone_count"));
  DOMElement* big = r.word(root, "big-big");
  // 65 times 65 is 4225, above the limit of 4096. The word then gets no list at all instead of a
  // shortened one, and the run still succeeds with a line in the log.
  EXPECT_FALSE(has_value(big, "symbol"));
  EXPECT_NE(w.log_text().find("the pieces of \"big-big\" give over 4096 \"symbol\" entries"), std::string::npos);
}

// A single letter that ends a sentence keeps its full stop (the splitter reads "z." as an
// abbreviation), while a paper's vocabulary names the letter alone: the word takes the letter's
// readings and keeps the text the paper shows. A vocabulary that names the abbreviation itself
// keeps its own readings.
TEST(ContentParser, ALetterEndingItsSentenceTakesTheLettersReading) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  auto& c = m.context();
  c.num_replace_map["7"] = {"seven"};
  c.symbol_map["7"] = {"s eh v ah n"};
  c.symbol_map["q"] = {"k y uw"};
  c.symbol_map["z"] = {"z iy"};
  c.symbol_map["m"] = {"eh m"};
  c.symbol_map["n"] = {"eh n"};
  // Both spellings are in the map, with different readings, to fix the order of the lookup: the
  // word as written, "mr.", comes first, and dropping the full stop is the fallback for a miss
  // such as "z.".
  c.symbol_map["mr"] = {"m ih s t er"};
  c.symbol_map["mr."] = {"m ih s t er ."};
  ASSERT_EQ(run_paper(w, m, "[content]Use 7 for Q and Z. M N. Ask Mr. Brown."), 0);
  const paper_reader r(m.paper_info());
  DOMElement* root = r.root();
  struct row {
    const char* content;
    std::vector<std::string> symbol;
  };
  // "M N." covers both cases in one sentence: "m" stands inside it and has no full stop, "n." ends
  // it and keeps the stop in its text while taking the reading of "n".
  for (const row& x : {row{"7", {"s eh v ah n"}}, row{"q", {"k y uw"}}, row{"z.", {"z iy"}}, row{"m", {"eh m"}},
                       row{"n.", {"eh n"}}, row{"mr.", {"m ih s t er ."}}}) {
    DOMElement* word = r.word(root, x.content);
    ASSERT_NE(word, nullptr) << x.content;
    EXPECT_EQ(list_of(word, "symbol"), x.symbol) << x.content;
  }
}

TEST(ContentParser, StandardFormsAndKeyWords) {
  {
    world w;
    world::set(w.own, "node\\content", "is_styma_on", "true");
    const std::string log = w.open_log();
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    // With standard forms switched on, the dictionary is required: the first word written fails
    // the run with 1294 instead of going without its form.
    EXPECT_EQ(run_paper(w, m, "[content]The colour."), 1294);
    EXPECT_NE(w.log_text().find("node_parser_base::out_word_to_tree Cannot find resource styma_dict."),
              std::string::npos);
  }
  world w;
  world::set(w.own, "node\\content", "is_styma_on", "true");
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // The dictionary is loaded between init and the run. Each line gives a word and its standard
  // form, so "colour" leads to "color".
  textproc_test::package_dictionary styma(m, "styma", "colour|color\n");
  ASSERT_EQ(styma.loaded(), 0);
  ASSERT_EQ(run_paper(w, m, "[content]The colour. A dog.[keywords]color|dog"), 0);
  const paper_reader r(m.paper_info());
  DOMElement* colour = r.word(r.element("content"), "colour");
  // The paper's key word is "color" while the content says "colour": the match is made through the
  // standard form. A word the dictionary lacks, such as "the", is its own standard form.
  EXPECT_EQ(text_of(colour, "styma_word"), "color");
  EXPECT_TRUE(int_of(colour, "property") & textproc::tree::prop_keyword);
  DOMElement* the = r.word(r.element("content"), "the");
  EXPECT_EQ(text_of(the, "styma_word"), "the");
  EXPECT_FALSE(int_of(the, "property") & textproc::tree::prop_keyword);
  // The set of hits holds the key words that were met, in the spelling of the key word list.
  // "colour" is not in it, since here it is no key word.
  EXPECT_EQ(m.context().keyword_hit_set, (std::set<std::string>{"color", "dog"}));
  // The reset also empties the hits; without that "dog" would still be in the set compared after
  // the second paper.
  ASSERT_EQ(m.reset(), 0);
  // Both the word and its form are key words: both are hit.
  ASSERT_EQ(run_paper(w, m, "[content]The colour.[keywords]colour|color"), 0);
  EXPECT_EQ(m.context().keyword_hit_set, (std::set<std::string>{"color", "colour"}));
}

// ---- linking ------------------------------------------------------------------------------------

TEST(Linking, PhoneRules) {
  // The inputs are the last phone of one word, the first phone of the next and the spelling of the
  // first word. The outputs are the new last phone, the new first phone and a phone added between
  // them.
  struct row {
    const char *last, *first, *text;
    bool changed;
    const char *c, *d, *b;
  };
  // The spelling matters for the added "r": "far" and "spa" bring the same phones, aa and ax, but
  // only "far" is written with an r. In t + y and d + y the two phones merge into the last one and
  // the first becomes empty; in p + t the last one is dropped.
  const row rows[] = {
      {"t", "y", "what", true, "ch", "", ""},  {"d", "y", "did", true, "jh", "", ""},
      {"k", "y", "thank", false, "k", "y", ""}, {"p", "t", "stop", true, "", "t", ""},
      {"aa", "ax", "far", true, "aa r", "ax", "r"}, {"ao", "ah", "more", true, "ao r", "ah", "r"},
      {"aa", "ax", "spa", false, "aa", "ax", ""},  {"l", "w", "well", false, "l", "w", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.last) + " " + r.first);
    const textproc::linked_phones got = textproc::link_phones(r.last, r.first, r.text);
    EXPECT_EQ(got.changed, r.changed);
    EXPECT_EQ(got.last, r.c);
    EXPECT_EQ(got.first, r.d);
    EXPECT_EQ(got.added, r.b);
  }
}

TEST(Linking, LinkedPairsOfThePaper) {
  struct row {
    const char* paper;
    std::map<std::string, std::vector<std::string>> symbols;
    const char *w, *n;
    std::vector<std::string> w_list, n_list;
    bool ignore_prev, ignore_next;
    const char* add_phone;
  };
  // The phones replace the ends of the readings but leave the blanks: "y uw" loses its y and
  // becomes " uw", "g uh d" becomes "g uh ". The word before gets ignore_prev when its last phone
  // went, the word after gets ignore_next when its first phone went. An added "r" sets neither and
  // is also stored as " r ".
  const row rows[] = {
      {"[content]What (c0) you.", {{"what", {"w ah t"}}, {"you", {"y uw"}}}, "what", "you", {"w ah ch"}, {" uw"},
       false, true, ""},
      {"[content]Good (c0) day.", {{"good", {"g uh d"}}, {"day", {"d ey"}}}, "good", "day", {"g uh "}, {"d ey"},
       true, false, ""},
      {"[content]Far (c0) away.", {{"far", {"f aa"}}, {"away", {"ax w ey"}}}, "far", "away", {"f aa r"}, {"ax w ey"},
       false, false, " r "},
      // Across a sentence border.
      {"[content]It is what (c0). You see.", {{"what", {"w ah t"}}, {"you", {"y uw"}}}, "what", "you", {"w ah ch"},
       {" uw"}, false, true, ""},
      // From the last word of an earlier element into the content.
      {"[choice]1. what (c0).[content]You see.", {{"what", {"w ah t"}}, {"you", {"y uw"}}}, "what", "you", {"w ah ch"},
       {" uw"}, false, true, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.paper);
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    m.context().symbol_map = r.symbols;
    ASSERT_EQ(run_paper(w, m, r.paper), 0);
    const paper_reader reader(m.paper_info());
    DOMElement* first = reader.word(reader.root(), r.w);
    DOMElement* next = reader.word(reader.root(), r.n);
    EXPECT_EQ(list_of(first, "continuas_symbol"), r.w_list);
    EXPECT_EQ(list_of(next, "continuas_symbol"), r.n_list);
    EXPECT_EQ(bool_of(first, "ignore_prev"), r.ignore_prev);
    EXPECT_EQ(bool_of(next, "ignore_next"), r.ignore_next);
    EXPECT_EQ(text_of(first, "add_phone"), r.add_phone);
    // The two flags sit on different words: ignore_next is written to the second word of the pair,
    // so the first must not carry it, not even as false.
    EXPECT_FALSE(has_value(first, "ignore_next"));
  }
}

TEST(Linking, NothingChangedOrNoNextWordWritesNothing) {
  for (const char* paper : {"[content]Hello (c0) world.", "[content]The end (c0)."}) {
    SCOPED_TRACE(paper);
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    m.context().symbol_map = {{"hello", {"hh ax l ow"}}, {"world", {"w er l d"}}, {"end", {"eh n d"}}};
    ASSERT_EQ(run_paper(w, m, paper), 0);
    const paper_reader r(m.paper_info());
    // Each word of the paper is looked at, not just the marked one, since a link writes to both of
    // its words. In "Hello (c0) world" ow and w stay as they are; in "The end (c0)." there is no
    // word to link to.
    for (DOMElement* word : r.below(r.root(), "word")) {
      for (const char* name : {"continuas_symbol", "ignore_prev", "ignore_next", "add_phone"})
        EXPECT_FALSE(has_value(word, name)) << name;
    }
  }
}

}  // namespace

// The node-parser base: its output blocks, reading a node's content, and the pronunciations of a
// sentence's words from the paper vocabulary, the dictionaries, number readings (given or
// forecast through a scripted front end) and a scripted letter-to-sound lookup.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/res/lexical/dict_res.h"
#include "tests/engine/framework/testutil/test_log.h"
#include "engine/framework/text.h"
#include "engine/res/res_cfg.h"
#include "tests/engine/text/paper/testutil/content_node.h"
#include "tests/engine/text/paper/testutil/main_module.h"
#include "tests/engine/text/paper/testutil/paper_world.h"
#include "tests/engine/text/paper/testutil/scripted_front_end.h"
#include "tests/engine/text/paper/testutil/scripted_lts.h"
#include "engine/text/paper/tree_node_parser.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using paper_test::current_lts;
using words = std::vector<std::string>;

// A dictionary that counts its lookups.
class counting_dict : public sres::dict_res {
 public:
  // The count rises before the lookup, so misses are counted as well as hits. Tests that expect no
  // lookup use count() on the map, because operator[] would insert a zero entry.
  bool Lookup(const char* word, std::string* pron) override {
    ++lookups[word];
    return sres::dict_res::Lookup(word, pron);
  }
  std::map<std::string, int> lookups;
};

using paper_test::load_dict;

// The base with its lookups open to the tests.
class parser : public tree_node_parser_base {
 public:
  using tree_node_parser_base::combine_prons;
  using tree_node_parser_base::get_vocabulary;
};

// Returns one unit whose marks hold, for each input word, the running total of spoken words up to
// its end. For "i have 34 and" the text is "i have thirty four and " and the marks are 1, 2, 4, 5.
// The forecast needs these marks to tell which spoken words belong to which input word.
std::vector<paper_test::scripted_unit> front_end_reads(const std::string& text) {
  // Every word its own phrase; numbers spoken as the table says.
  static const std::map<std::string, std::string> spoken = {
      {"12", "twelve"}, {"34", "thirty four"}, {"5", "five"}, {"7", "seven"}};
  std::vector<std::string> in;
  scom::split_str(" ", text.c_str(), &in, true, true);
  std::string out;
  std::vector<int> marks;
  int count = 0;
  for (const std::string& w : in) {
    // Words outside the table pass through unchanged, which is how a test gets a number the front
    // end does not read, such as "101".
    auto it = spoken.find(w);
    const std::string said = it == spoken.end() ? w : it->second;
    out += said + " ";
    // Each blank inside the spoken form stands for one extra word and the increment below adds the
    // last one, so "thirty four" raises the count by two.
    for (char c : said) count += c == ' ';
    marks.push_back(++count);
  }
  return {{0, out, static_cast<std::uint16_t>(count), marks}};
}

// Every test gets fresh dictionaries, paper and parser. The letter-to-sound record and its script
// are shared by the whole process, so SetUp has to restore them.
class Vocabulary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    paper_test::main_module();
    paper_test::publish("LTS_helper", &lts_record());
  }
  // Returns a reference to the very record that was published, so a test that changes its get
  // pointer changes what the parser finds.
  static pexa::lts_helper_rec& lts_record() { return paper_test::shared_lts_record(); }

  void SetUp() override {
    // Some entries are shaped for particular tests: "and" and "known" have two pronunciations,
    // "bad" has none, and "now" differs from the customer entry so that the result shows which
    // dictionary answered.
    ASSERT_EQ(load_dict(&embed_, dir_, "embed.txt",
                        "i|ay\nhave|hh ae v\nand|ae n d|ax n d\ntwelve|t w eh l v\nthirty|th er t iy\nfour|f ao r\n"
                        "am|ae m\nyears|y ih r z\nnow|n aw\nroom|r uw m\nis|ih z\nfive|f ay v\nwell|w eh l\n"
                        "known|n ow n|n oh n\nseven|s eh v ax n\nbad|\n"),
              0);
    ASSERT_EQ(load_dict(&customer_, dir_, "customer.txt", "now|n ow\n"), 0);
    paper_.embed_dict_res = &embed_;
    paper_.customer_dict_res = &customer_;
    paper_.tts_front_helper = &front_;
    script_.per_text = front_end_reads;
    p_.set_paper(&paper_);
    // Answers and recorded questions from an earlier test would otherwise remain, and one test
    // sets the get pointer to null.
    current_lts() = paper_test::lts_script();
    lts_record().get = paper_test::scripted_lts_get;
  }

  // The paper keeps its results between calls, so a second run within one test models a later
  // element of the same paper.
  int run(const words& w) { return p_.get_sent_words_vocabulary(w, &paper_); }

  // The order of the members matters: the front end holds the address of the script, and the paper
  // holds pointers to the dictionaries and the front end. Members are destroyed in reverse, so
  // what is pointed to outlives its users.
  testutil::ScratchDir dir_{"/tmp/vek-paper-vocab-XXXXXX"};
  counting_dict embed_, customer_;
  paper_test::front_end_script script_;
  paper_test::scripted_front_end front_{&script_};
  isu_paper_base paper_;
  parser p_;
};

TEST_F(Vocabulary, DictionaryWordsCustomerFirstAndLookedUpOnceAcrossElements) {
  ASSERT_EQ(run({"i", "have", "and", "now"}), 0);
  EXPECT_EQ(paper_.word_prons["and"], (words{"ae n d", "ax n d"}));
  EXPECT_EQ(paper_.word_prons["now"], words{"n ow"});  // the customer dictionary first
  EXPECT_TRUE(paper_.new_words.empty());
  ASSERT_EQ(run({"and", "i"}), 0);  // a later element
  // Still one after two runs, because the second run takes the word from the pronunciations
  // already on the paper.
  EXPECT_EQ(embed_.lookups["and"], 1);
  // The customer dictionary was asked first and missed, and that miss is not repeated for the
  // later element either.
  EXPECT_EQ(customer_.lookups["and"], 1);
  EXPECT_EQ(embed_.lookups.count("now"), 0u);
}

TEST_F(Vocabulary, PaperVocabularyComesBeforeTheDictionaries) {
  paper_.user_vocabulary["have"] = {"hh ax v"};
  ASSERT_EQ(run({"have"}), 0);
  EXPECT_EQ(paper_.word_prons["have"], words{"hh ax v"});
  EXPECT_EQ(embed_.lookups.count("have"), 0u);
}

TEST_F(Vocabulary, HyphenatedWordCombinesItsHalves) {
  ASSERT_EQ(run({"well-known"}), 0);
  // One pronunciation of "well" times two of "known" gives two results. Halves are joined by a
  // single blank with none in front, unlike the readings of numbers.
  EXPECT_EQ(paper_.word_prons["well-known"], (words{"w eh l n ow n", "w eh l n oh n"}));
  EXPECT_TRUE(paper_.new_words.empty());
}

TEST_F(Vocabulary, LetterToSoundForUnknownWordsUpTo31Bytes) {
  const std::string w31(31, 'q');
  current_lts().answers[w31] = "AB c-d (e)";
  ASSERT_EQ(run({w31}), 0);
  // Capitals, hyphens and parentheses are dropped from the answer while blanks stay: "AB"
  // vanishes, "c-d" becomes "cd" and "(e)" becomes "e", which leaves the leading blank.
  EXPECT_EQ(paper_.word_prons[w31], words{" cd e"});
  // Letter-to-sound results are stored a second time under new_words, which stays empty for words
  // found in a dictionary.
  EXPECT_EQ(paper_.new_words[w31], words{" cd e"});
  EXPECT_EQ(current_lts().accent, "EN-UK");
  // Only the letters of a word reach letter-to-sound.
  current_lts().answers["dont"] = "d ow n t";
  ASSERT_EQ(run({"don't"}), 0);
  EXPECT_EQ(current_lts().asked.back(), "dont");

  // One byte over the limit is refused before the lookup, so the two questions counted next are
  // those for the 31-byte word and "dont".
  EXPECT_EQ(run({std::string(32, 'q')}), 28682);
  EXPECT_EQ(current_lts().asked.size(), 2u);  // never asked
  EXPECT_EQ(run({"zzz"}), static_cast<int>(0x80000000));  // an empty answer
  lts_record().get = nullptr;  // no letter-to-sound library
  EXPECT_EQ(run({"yyy"}), static_cast<int>(0x80000000));
  // A dictionary entry without pronunciations falls to letter-to-sound too.
  lts_record().get = paper_test::scripted_lts_get;
  current_lts().answers["bad"] = "b ae d";
  ASSERT_EQ(run({"bad"}), 0);
  EXPECT_EQ(paper_.new_words["bad"], words{"b ae d"});
}

TEST_F(Vocabulary, GivenNumberReadingsAreUsedAndCopied) {
  paper_.number_replace_map["12"] = {"twelve", "one two"};
  paper_.number_replace_map["99"] = {"ninety nine"};
  paper_.user_vocabulary["one"] = {"w ah n"};
  paper_.user_vocabulary["two"] = {"t uw"};
  // A digit beside a letter is enough for the word to need a reading, and forecasting is off here.
  EXPECT_EQ(run({"x9"}), 28694);  // neither reading nor forecast
  ASSERT_EQ(run({"i", "have", "12"}), 0);
  // Each token of a reading is preceded by a blank, so a number's pronunciation starts with one.
  // The readings keep their given order.
  EXPECT_EQ(paper_.word_prons["12"], (words{" t w eh l v", " w ah n t uw"}));
  EXPECT_EQ(paper_.used_number_replace["12"], paper_.number_replace_map["12"]);
  EXPECT_EQ(paper_.used_number_replace.count("99"), 0u);  // given but not used
  EXPECT_TRUE(script_.texts.empty());
}

TEST_F(Vocabulary, ReadingTokensMustComeFromDictionariesNotLetterToSound) {
  paper_.number_replace_map["7"] = {"sevenish"};
  current_lts().answers["sevenish"] = "s eh v";
  // Letter-to-sound has an answer here and the number still fails. Without an answer the same
  // reading ends in 0x80000000 instead, as the log test below shows.
  EXPECT_EQ(run({"7"}), 28694);
  EXPECT_EQ(paper_.word_prons.count("7"), 0u);
}

TEST_F(Vocabulary, ForecastRunsTheFrontEndOncePerSentence) {
  paper_.forecast_numbers = true;
  ASSERT_EQ(run({"i", "have", "12", "and", "34", "and", "12"}), 0);
  ASSERT_EQ(script_.texts.size(), 1u);
  // The front end gets the whole sentence, each word followed by a blank, rather than one call per
  // number.
  EXPECT_EQ(script_.texts[0], "i have 12 and 34 and 12 ");
  EXPECT_EQ(paper_.number_replace_map["12"], words{"twelve"});  // twice, one reading
  EXPECT_EQ(paper_.used_number_replace["34"], words{"thirty four"});
  EXPECT_EQ(paper_.word_prons["34"], words{" th er t iy f ao r"});
  // A number the front end leaves alone still has no reading.
  EXPECT_EQ(run({"room", "101", "is", "5"}), 28694);
  EXPECT_EQ(script_.texts.size(), 2u);
  // The reading of "5" is kept although the run failed on "101", so a forecast leaves its results
  // on the paper even when the sentence is refused.
  EXPECT_EQ(paper_.number_replace_map["5"], words{"five"});
  EXPECT_EQ(paper_.number_replace_map.count("101"), 0u);
}

TEST_F(Vocabulary, ForecastKeepsGivenReadingsAndFailsWithoutAFrontEnd) {
  paper_.forecast_numbers = true;
  // The scripted front end would say "twelve", so finding "one two" afterwards proves that the
  // given reading was not overwritten.
  paper_.number_replace_map["12"] = {"one two"};
  paper_.user_vocabulary["one"] = {"w ah n"};
  paper_.user_vocabulary["two"] = {"t uw"};
  ASSERT_EQ(run({"12", "and", "5"}), 0);
  EXPECT_EQ(paper_.number_replace_map["12"], words{"one two"});
  EXPECT_EQ(paper_.used_number_replace["5"], words{"five"});
  paper_test::scripted_front_end none(nullptr);
  paper_.tts_front_helper = &none;
  // "7" has no reading yet, so the run must ask the front end, and its failure comes back as 17
  // rather than as the missing-reading code 28694.
  EXPECT_EQ(run({"7"}), 17);
}

TEST_F(Vocabulary, ForecastReadsRewrittenWordsAcrossInsertions) {
  pron_map out;
  script_.per_text = nullptr;
  // The front end speaks five words for four. "i", "am" and "now" match on both sides, so
  // everything between "am" and "now" belongs to "12", including the inserted "years".
  script_.units = {{0, "i am twelve years now", 5, {1, 2, 3, 4, 5}}};
  ASSERT_EQ(p_.forecast_num_replace("i am 12 now ", &out), 0);
  EXPECT_EQ(out, (pron_map{{"12", {"twelve years"}}}));
  // Hyphens between letters become blanks before segmentation; others stay.
  ASSERT_EQ(p_.forecast_num_replace("well-known 3-4 ", &out), 0);
  EXPECT_EQ(script_.texts.back(), "well known 3-4 ");
}

TEST_F(Vocabulary, CombinationsStopAt19AndTheRunningTotalBelow2048) {
  // Five times five would give 25 combinations. The last one kept has index 18, and 18 = 3 x 5 + 3
  // selects the fourth entry of each list, "p4" and "q4".
  const words p = {"p1", "p2", "p3", "p4", "p5"};
  const words q = {"q1", "q2", "q3", "q4", "q5"};
  paper_.user_vocabulary["p"] = p;
  paper_.user_vocabulary["q"] = q;
  paper_.number_replace_map["25"] = {"p q"};
  ASSERT_EQ(run({"25"}), 0);
  const words& got = paper_.word_prons["25"];
  ASSERT_EQ(got.size(), 19u);
  EXPECT_EQ(got[0], " p1 q1");
  EXPECT_EQ(got[1], " p1 q2");
  EXPECT_EQ(got[18], " p4 q4");

  // The string has 599 letters and reaches 600 with the leading blank. Counting 3 more per entry,
  // the first three take 603 + 604 + 604 = 1811, and a fourth would bring 2415.
  const std::string k600(599, 'k');
  paper_.user_vocabulary["long"] = {k600, k600 + "a", k600 + "b", k600 + "c"};
  paper_.number_replace_map["4"] = {"long"};
  ASSERT_EQ(run({"4"}), 0);
  EXPECT_EQ(paper_.word_prons["4"].size(), 3u);  // 603 x 3 < 2048 <= 603 x 4

  // A single pronunciation of 2048 characters is an error of its own, 28682. The one of 2046 below
  // gets past that check and is then dropped by the running total, hence the other code.
  paper_.user_vocabulary["huge"] = {std::string(2048, 'h')};
  paper_.number_replace_map["8"] = {"huge"};
  EXPECT_EQ(run({"8"}), 28682);
  paper_.user_vocabulary["edge"] = {std::string(2046, 'e')};
  paper_.number_replace_map["6"] = {"edge"};
  EXPECT_EQ(run({"6"}), 28694);  // 2047 + 3 reaches the limit: nothing left
}

TEST_F(Vocabulary, NumbersReadThroughThemselvesFail) {
  paper_.user_vocabulary["twelve"] = {"t w eh l v"};
  // The reading contains its own number, so expanding it would never end. The pair "1" and "2"
  // below forms the same loop through two readings.
  paper_.number_replace_map["12"] = {"twelve 12"};
  EXPECT_EQ(run({"12"}), 28694);
  paper_.number_replace_map["1"] = {"2 x"};
  paper_.number_replace_map["2"] = {"1"};
  EXPECT_EQ(run({"1"}), 28694);
  // The same number twice in one reading is no cycle.
  paper_.number_replace_map["3"] = {"twelve"};
  // Expanding "3" must stop counting as in progress once it is done, or the second "3" would look
  // like a loop.
  paper_.number_replace_map["33"] = {"3 3"};
  ASSERT_EQ(run({"33"}), 0);
  // A number's own pronunciations begin with a blank, and so do their parts in another number.
  EXPECT_EQ(paper_.word_prons["33"], words{"  t w eh l v  t w eh l v"});
}

TEST_F(Vocabulary, FailuresLogTheirLines) {
  // The log has to exist before the runs whose lines it collects.
  pexapi_test::test_log log;
  paper_.number_replace_map["7"] = {"sevenish"};
  EXPECT_EQ(run({"x9"}), 28694);
  EXPECT_EQ(run({"7"}), static_cast<int>(0x80000000));  // sevenish: no letter-to-sound answer
  EXPECT_EQ(run({std::string(32, 'q')}), 28682);
  const std::string text = log.text();
  // The single failure of "sevenish" is reported at three levels: the token, the reading and the
  // number "7". Lines are searched as substrings, so their order and anything around them do not
  // matter.
  for (const std::string& line : std::vector<std::string>{"tree_node_parser_base::get_sent_words_vocabulary x9 can't find replace info",
        "tree_node_parser_base::output_tree sevenish can't get its symbol.",
        "tree_node_parser_base::get_num_replace_vocabulary \t\t\t\t\tsevenish can't get vocabulary",
        "tree_node_parser_content::process \"7\" get symbol failed.",
        "tree_node_parser_base::get_vocabulary_from_lts \t\t\t\t\tsize of " + std::string(32, 'q') +
            " is longer than 31!"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(PaperRecord, ClearKeepsSentencesAndContentWords) {
  isu_paper_base paper;
  // Its address only serves as a non-null pointer. No dictionary stands behind it, so clear() may
  // drop the pointer but must not call through it.
  int stand_in = 0;
  paper.word_prons["a"] = {"ax"};
  paper.used_number_replace["1"] = {"one"};
  paper.sentences = {"a b"};
  paper.content_words = {"a", "b", "a"};
  paper.lm_sentences = {"a b"};
  paper.lm_words = {"a"};
  paper.paper_type = 6;
  paper.forecast_numbers = true;
  paper.embed_dict_res = reinterpret_cast<sres::dict_res_i*>(&stand_in);
  EXPECT_EQ(paper.clear(), 0);
  EXPECT_TRUE(paper.word_prons.empty() && paper.used_number_replace.empty());
  EXPECT_TRUE(paper.lm_sentences.empty() && paper.lm_words.empty());
  EXPECT_EQ(paper.sentences, words{"a b"});
  EXPECT_EQ(paper.content_words, (words{"a", "b", "a"}));
  EXPECT_EQ(paper.paper_type, 0);
  EXPECT_FALSE(paper.forecast_numbers);
  EXPECT_EQ(paper.embed_dict_res, nullptr);
}

TEST(CombineProns, FirstTokenVariesSlowest) {
  pron_list out;
  // The later token changes fastest, so cutting the list short, as the limit of 19 does, loses the
  // last pronunciations of the first token first.
  parser::combine_prons({{"a1", "a2"}, {"b1"}}, 0, "", &out);
  EXPECT_EQ(out, (pron_list{" a1 b1", " a2 b1"}));
}

// ---- output blocks and content ------------------------------------------------------------------------

TEST(NodeParserBase, OutputBlocksEndStrictlyBeforeTheCapacity) {
  parser p;
  p.set_name("content");
  p.set_text("hello");
  const std::string block = "[content]\r\nhello\r\n";
  std::vector<char> buf(100, '.');
  // Starting at 10 shows that blocks are written at the given position and that the capacity
  // counts from the start of the buffer.
  std::int32_t pos = 10;
  // The block is 18 bytes long and would end at 28, exactly the capacity, which is refused with
  // 36. One byte more is enough.
  EXPECT_EQ(p.out_to_text(buf.data(), 10 + static_cast<std::int32_t>(block.size()), &pos), 36);
  // A refused block leaves both the position and the buffer as they were, so the caller can retry
  // with more room.
  EXPECT_EQ(pos, 10);
  EXPECT_EQ(buf[10], '.');
  ASSERT_EQ(p.out_to_text(buf.data(), 11 + static_cast<std::int32_t>(block.size()), &pos), 0);
  EXPECT_EQ(std::string(buf.data() + 10, block.size()), block);
  EXPECT_EQ(pos, 10 + static_cast<std::int32_t>(block.size()));

  pos = 0;
  // The head is 72 bytes: a 64-byte name field padded with zeros and 8 more bytes, zero here. The
  // strict end applies again, so 72 is refused and 73 accepted.
  EXPECT_EQ(p.out_to_head(buf.data(), 72, &pos), 36);
  ASSERT_EQ(p.out_to_head(buf.data(), 73, &pos), 0);
  EXPECT_EQ(pos, 72);
  EXPECT_EQ(std::string(buf.data(), 8), std::string("content\0", 8));
  EXPECT_EQ(std::string(buf.data() + 64, 8), std::string(8, '\0'));
  // The base has no binary block: it reports success and does not move the position.
  EXPECT_EQ(p.out_to_bin(buf.data(), 100, &pos), 0);
  EXPECT_EQ(pos, 72);
  EXPECT_EQ(p.get_priority(), 0);
}

TEST(NodeParserBase, ProcessReadsTheContentText) {
  // Declared before the parser, which is given its node, so that the node outlives it.
  paper_test::content_node tree;
  parser p;
  p.set_node(tree.node());
  // The node has no content text until bind() below supplies one, and that gives 2055.
  EXPECT_EQ(p.process(), 2055);
  tree.bind(&p, "content", "Good morning.");
  ASSERT_EQ(p.process(), 0);
  EXPECT_EQ(p.text(), "Good morning.");
}

}  // namespace

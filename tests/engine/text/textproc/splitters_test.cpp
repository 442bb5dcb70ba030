// The codec checker, the sentence and word splitters and the word cleaner on the texts their
// behaviour turns on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/text/textproc/abbreviations.h"
#include "engine/text/textproc/codec_checker.h"
#include "engine/text/textproc/sent_spliter.h"
#include "engine/text/textproc/word_spliter.h"

namespace {

using textproc::codec_checker_strategy;

// ---- codec checker ---------------------------------------------------------------------------------

struct checked {
  int rc;
  std::string text;
  std::string report;
};

// Limits are set before init, and a null one leaves the checker's default. process rewrites its
// argument, so the copy taken by value is what comes back as text.
checked check(std::string text, const char* max_wide = nullptr, const char* max_unknown = nullptr) {
  codec_checker_strategy checker;
  if (max_wide) checker.set_param("max_widechar_percent", max_wide);
  if (max_unknown) checker.set_param("max_unknown_percent", max_unknown);
  checker.init();
  const int rc = checker.process(text);
  checker.fini();
  return {rc, text, checker.report()};
}

TEST(CodecChecker, CleansAcceptedTexts) {
  // These rows run with both limits at 0, so rc 0 with an empty report shows that the replacements
  // count neither as unknown nor as wide, not even the two-byte full-width letters.
  struct row {
    std::string in, out;
  } rows[] = {
      {"", ""},
      // full-width letters and comma
      {"\xA3\xE8\xA3\xE5\xA3\xEC\xA3\xEC\xA3\xEF\xA3\xAC\xA3\xF7\xA3\xEF\xA3\xF2\xA3\xEC\xA3\xE4", "hello,world"},
      {"\xA1\xB0Hi\xA1\xB1", "\"Hi\""},
      {"a  b", "a b"},
      {"a|b", "a | b"},
      {"a | b", "a | b"},
      {"a\n\n", "a"},
      {"a\r\nb", "a\nb"},
      {"x\t\ty", "x\ty"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.in);
    const checked c = check(r.in);
    EXPECT_EQ(c.rc, 0);
    EXPECT_EQ(c.text, r.out);
    EXPECT_EQ(c.report, "");
  }
}

TEST(CodecChecker, CountsUnknownAndWideCharactersAgainstTheirLimits) {
  // With both limits 0 one unknown byte or one wide character fails; the text stays.
  checked c = check("a#b");
  EXPECT_EQ(c.rc, 28682);
  EXPECT_EQ(c.text, "a#b");
  // "b" is a separate literal because it is a hex digit and would otherwise run on into the escape
  // \xD0.
  c = check("a\xD6\xD0" "b");
  EXPECT_EQ(c.rc, 28682);
  EXPECT_EQ(c.text, "a\xD6\xD0" "b");

  // One unknown byte among three is 33 %, below the limit of 50. The text is now rewritten with a
  // blank in its place, and the record gives the byte position 1 and the width 1.
  c = check("a#b", nullptr, "50");
  EXPECT_EQ(c.rc, 0);
  EXPECT_EQ(c.text, "a b");
  EXPECT_EQ(c.report, "{\"char\":\"#\",\"state\":4,\"pos\":1,\"offset\":1},\n");

  // A Chinese character without a half-width form: a blank, one wide count, a record of 2 bytes.
  // The limit is 2 x wide > length x percent / 100: 19 bytes fail at 10 %, 20 pass.
  const std::string wide = "\xD6\xD0";
  // 2 + 17 = 19 bytes at 10 % allow 1.9, which 2 x 1 exceeds; one more byte raises that to 2,
  // which it does not exceed.
  c = check(wide + std::string(17, 'a'), "10");
  EXPECT_EQ(c.rc, 28682);
  c = check(wide + std::string(18, 'a'), "10");
  EXPECT_EQ(c.rc, 0);
  EXPECT_EQ(c.text, " " + std::string(18, 'a'));
  EXPECT_EQ(c.report, "{\"char\":\"\xD6\xD0\",\"state\":4,\"pos\":0,\"offset\":2},\n");

  // A high byte at the very end is one unknown byte; a full-width slash has a half-width form
  // that is not accepted, so it is unknown with width 2.
  c = check("ab\xB0", nullptr, "50");
  EXPECT_EQ(c.rc, 0);
  EXPECT_EQ(c.text, "ab ");
  EXPECT_EQ(c.report, "{\"char\":\"\xB0\",\"state\":4,\"pos\":2,\"offset\":1},\n");
  c = check("a\xA3\xAF" "b", nullptr, "50");
  EXPECT_EQ(c.text, "a b");
  EXPECT_EQ(c.report, "{\"char\":\"\xA3\xAF\",\"state\":4,\"pos\":1,\"offset\":2},\n");
}

TEST(CodecChecker, Parameters) {
  pexapi_test::test_log log;
  textproc::codec_checker_en_common checker;
  // The prefix sets the number base: "0x14" is 16 + 4 = 20, and the leading zero makes "010" below
  // octal, so 8.
  EXPECT_EQ(checker.set_param("max_widechar_percent", "0x14"), 0);
  EXPECT_EQ(checker.max_widechar_percent(), 20u);
  EXPECT_EQ(checker.set_param("max_unknown_percent", "010"), 0);
  EXPECT_EQ(checker.max_unknown(), 8u);
  EXPECT_EQ(checker.set_param("other", "1"), 6);
  EXPECT_NE(log.text().find("codec_checker_base::set_param invald param! - \"other\", \"1\""), std::string::npos);
  std::string text = "a#";
  // The logged message quotes the limit, so the 8 set above has to give way to 0 before process
  // runs.
  checker.set_max_unknown(0);
  EXPECT_EQ(checker.process(text), 28682);
  EXPECT_NE(log.text().find("codec_checker_en_common::process More than 0% content of text are unknown characters."),
            std::string::npos);
}

// ---- sentence splitter -----------------------------------------------------------------------------

struct split_result {
  std::vector<std::string> sentences;
  std::string text;
};

// Sets the comma rule explicitly both ways because it is on by default. The text is taken by value
// and returned, since process tidies it in place.
split_result split_sentences(std::string text, bool comma) {
  textproc::sent_spliter_strategy splitter;
  splitter.init();
  EXPECT_EQ(splitter.set_param("comma_split_sent", comma ? "1" : "0"), 0);
  std::vector<std::string> out;
  EXPECT_EQ(splitter.process(text, out), 0);
  return {out, text};
}

TEST(SentSpliter, CutsAtEndMarksOutsideProtectedRanges) {
  using v = std::vector<std::string>;
  // Sentences come out in lower case without their end mark, while text keeps its case and marks.
  // A dot after an abbreviation or between digits does not cut, nor does the comma of "1,000".
  // "See e.g.this" gains a blank in both results, "..." leaves nothing, and the wordless "(-)" is
  // joined to the sentence before it.
  struct row {
    const char* in;
    bool comma;
    v sentences;
    const char* text;  // the caller's text afterwards
  } rows[] = {
      {"Mr. Smith is here. He left.", false, {"mr. smith is here", "he left"}, "Mr. Smith is here. He left."},
      {"It costs 3.5 dollars.", false, {"it costs 3.5 dollars"}, "It costs 3.5 dollars."},
      {"1,000 people came, and left.", true, {"1,000 people came", "and left"}, "1,000 people came, and left."},
      {"1,000 people came, and left.", false, {"1,000 people came, and left"}, "1,000 people came, and left."},
      {"See e.g.this", false, {"see e.g. this"}, "See e.g. this"},
      {"What?!", false, {"what"}, "What?!"},
      {"Hello. (-)", false, {"hello(-"}, "Hello. (-)"},
      {"...", false, {}, ""},
      {"I met the students'", false, {"i met the students'"}, "I met the students'"},
      {"He said 'hello'", false, {"he said 'hello"}, "He said 'hello'"},
      {"Pens, books etc.", false, {"pens, books etc."}, "Pens, books etc."},
      {"  one\ntwo; three  ", false, {"one two", "three"}, "one two; three"},
      {"", false, {}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.in);
    const split_result s = split_sentences(r.in, r.comma);
    EXPECT_EQ(s.sentences, r.sentences);
    EXPECT_EQ(s.text, r.text);
  }
}

TEST(SentSpliter, ParametersAndRanges) {
  pexapi_test::test_log log;
  textproc::sent_spliter_en_common splitter;
  EXPECT_TRUE(splitter.comma_split_sent());
  EXPECT_EQ(splitter.set_param("comma_split_sent", "0x0"), 0);
  EXPECT_FALSE(splitter.comma_split_sent());
  EXPECT_EQ(splitter.set_param("max", "1"), 6);
  EXPECT_NE(log.text().find("sent_spliter_en_common::set_param invald param! - \"max\", \"1\""), std::string::npos);

  // Both ends belong to the range, so 4 and 7 are inside, 3 and 8 outside.
  const textproc::sent_spliter_base::range_list ranges{{4, 7}};
  EXPECT_FALSE(textproc::sent_spliter_base::among_range(ranges, 3));
  EXPECT_TRUE(textproc::sent_spliter_base::among_range(ranges, 4));
  EXPECT_TRUE(textproc::sent_spliter_base::among_range(ranges, 7));
  EXPECT_FALSE(textproc::sent_spliter_base::among_range(ranges, 8));
  EXPECT_NE(log.text().find("split_sent::among_range Position[7] is belong (4, 7]."), std::string::npos);
}

// ---- word splitter ---------------------------------------------------------------------------------

struct word_split {
  // words keeps what was split off before a failure, so a filled list does not mean success; rc
  // decides.
  int rc;
  std::vector<textproc::word_item> words;
  textproc::split_error error;
};

// A null check leaves the length check at its default, which is on: 1023 blanks fail below without
// any parameter.
word_split split_words(const std::string& sentence, const char* check = nullptr) {
  textproc::word_spliter_strategy splitter;
  splitter.init();
  if (check) splitter.set_param("check_sent_length", check);
  word_split out;
  out.rc = splitter.process(sentence, out.words);
  splitter.get_error(out.error);
  return out;
}

std::string describe(const std::vector<textproc::word_item>& words) {
  std::string s;
  for (const auto& w : words) s += w.text + "/" + std::to_string(w.property) + "/" + std::to_string(w.index) + " ";
  return s;
}

TEST(WordSpliter, WordsAndMarks) {
  // The property is a set of bits that the marks after a word add to: seven marks give "on" 2 + 4
  // + 8 + 32 + 64 + 128 + 256 = 494, and a number carries 512. A mark with no word before it gets
  // an empty item that does not use up an index, so "(c0) go" shows index 0 twice. Input should be
  // in lower case, as the sentence splitter delivers it: "Go" loses its capital.
  struct row {
    const char* in;
    const char* words;  // text/property/index of each word
  } rows[] = {
      {"hello, world", "hello/12/0 world/0/1 "},
      {"it is 10:30 now", "it/0/0 is/0/1 10:30/512/2 now/0/3 "},
      {"1,000", "1,000/512/0 "},
      {"12,2000", "12/512/0 2000/512/1 "},
      {"123,4567", "123,4567/512/0 "},
      {"(c0) go", "/16/0 go/0/0 "},
      {"go | on (p0)(s0)(t0)(t1)(t2)(hf)(lm)", "go/2/0 on/494/1 "},
      {"a:b", "a/8/0 b/0/1 "},
      {"'hello' \"Go\" u.s.a. end...", "hello/0/0 o/0/1 u.s.a./0/2 end/0/3 "},
      {"", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.in);
    const word_split s = split_words(r.in);
    EXPECT_EQ(s.rc, 0);
    EXPECT_EQ(describe(s.words), r.words);
  }
}

TEST(WordSpliter, Failures) {
  pexapi_test::test_log log;
  // Kind 1 is a bracketed mark the splitter does not know, kind 2 a word that is too long; text
  // holds the offending piece.
  struct row {
    std::string in;
    int kind, index;
    std::string text;
  } rows[] = {
      {"go (x1)", 1, 0, "(x1)"},
      {"go (t5)", 1, 1, "(t5)"},
      {"go (abc)", 1, 0, "(abc)"},
      {"a " + std::string(32, 'w'), 2, 1, std::string(32, 'w')},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.in);
    const word_split s = split_words(r.in);
    EXPECT_EQ(s.rc, 28682);
    EXPECT_EQ(s.error.kind, r.kind);
    EXPECT_EQ(s.error.index, r.index);
    EXPECT_EQ(s.error.text, r.text);
  }
  // 31 bytes is the longest word that passes; the last row above has 32.
  EXPECT_EQ(split_words("a " + std::string(31, 'w')).rc, 0);
  const std::string text = log.text();
  EXPECT_NE(text.find("word_spliter_en_common::process not support word property:(abc)"), std::string::npos);
  EXPECT_NE(text.find("word_spliter_en_common::process word \"" + std::string(32, 'w') + "\" is longer than 31 bytes!"),
            std::string::npos);
}

TEST(WordSpliter, SentenceLimitsFollowTheLengthCheck) {
  pexapi_test::test_log log;
  // 1020 + 2 = 1022 bytes is still an allowed sentence length, so the failure comes from the long
  // word.
  std::string s1022 = std::string(1020, 'a') + " b";
  EXPECT_EQ(split_words(s1022, "1").rc, 28682);  // one word of 1020 bytes
  // Length alone: 1022 bytes of short words pass, 1023 fail with kind 4.
  std::string words;
  while (words.size() < 1022) words += "ab ";
  words.resize(1022);
  // The loop stops at 341 x 3 = 1023 bytes and the resize drops the last blank. 341 words also
  // exceed the limit of 100, so the check must be off for this call.
  EXPECT_EQ(split_words(words, "0").rc, 0);
  // Blanks hold no words, which leaves the byte length as the one thing that can fail.
  word_split s = split_words(std::string(1022, ' '));
  EXPECT_EQ(s.rc, 0);
  s = split_words(std::string(1023, ' '));
  EXPECT_EQ(s.rc, 28682);
  EXPECT_EQ(s.error.kind, 4);
  EXPECT_NE(log.text().find("word_spliter_en_common::process so long sentence[>1024byte]:"), std::string::npos);
  EXPECT_EQ(split_words(std::string(1023, ' '), "0").rc, 0);

  std::string hundred, leading = "(c0)";
  // 100 words take 200 bytes, far from the length limit, so the failures below come from the word
  // count.
  for (int i = 0; i < 100; ++i) hundred += " w";
  EXPECT_EQ(split_words(hundred).rc, 0);
  s = split_words(hundred + " w");
  EXPECT_EQ(s.rc, 28682);
  EXPECT_EQ(s.error.kind, 3);
  EXPECT_EQ(split_words(leading + hundred).error.kind, 3);  // the empty item of the mark counts
  EXPECT_EQ(split_words(hundred + " w", "0").rc, 0);
  EXPECT_NE(log.text().find("word_spliter_en_common::process so many words[101] in a sentence!"), std::string::npos);
}

TEST(CleanWord, TrimsPunctuationAroundWords) {
  // Marks are trimmed from both ends until a word or a known abbreviation is left: "p.m..." loses
  // two of its three last dots and "e.g.-" its dash. The apostrophe of "dogs'" stays, while
  // "'hello'" loses both of its quotes.
  struct row {
    const char* in;
    const char* out;
  } rows[] = {
      {"u.s.a.", "u.s.a."}, {"end...", "end"}, {"'hello'", "hello"}, {"dogs'", "dogs'"}, {"e.g.-", "e.g."},
      {"-well-", "well"},   {"--", ""},        {"a-.", "a"},          {"mr.", "mr."},    {"p.m...", "p.m."},
  };
  for (const row& r : rows) {
    std::string w = r.in;
    textproc::clean_word(w);
    EXPECT_EQ(w, r.out) << r.in;
  }
  EXPECT_TRUE(textproc::has_digit("a1"));
  EXPECT_FALSE(textproc::has_digit("abc"));
  // The dot is part of the abbreviation, so "etc" alone does not match.
  EXPECT_TRUE(textproc::is_abbreviation("etc."));
  EXPECT_FALSE(textproc::is_abbreviation("etc"));
}

// ---- sentence and word splitters together ---------------------------------------------------------

// A reading mark closing an element keeps its bracket, so the word splitter still reads it as a
// mark; any other closing bracket at the end is stripped like every other trailing mark.
TEST(SentSpliter, ReadingMarkAtTheElementEndReachesTheWordSplitter) {
  using v = std::vector<std::string>;
  struct row {
    const char* in;
    v sentences;
    int rc;             // of the word splitter on the last sentence
    const char* words;  // text/property/index of its words
  } rows[] = {
      {"What (c0)", {"what (c0)"}, 0, "what/16/0 "},
      {"Stop (p0)", {"stop (p0)"}, 0, "stop/2/0 "},
      {"Go now(t1)", {"go now(t1)"}, 0, "go/0/0 now/64/1 "},
      {"What (c0).", {"what (c0)"}, 0, "what/16/0 "},
      {"Hi. What (C0)", {"hi", "what (c0)"}, 0, "what/16/0 "},
      {"He said (quietly)", {"he said (quietly"}, 28682, "he/0/0 said/0/1 "},
      {"A (x1)", {"a (x1"}, 28682, "a/0/0 "},
      {"Hello. (-)", {"hello(-"}, 28682, "hello/0/0 "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.in);
    const split_result s = split_sentences(r.in, true);
    EXPECT_EQ(s.sentences, r.sentences);
    EXPECT_EQ(s.text, r.in);
    ASSERT_FALSE(s.sentences.empty());
    const word_split w = split_words(s.sentences.back());
    EXPECT_EQ(w.rc, r.rc);
    // A failing row still yields the words before the unclosed bracket: "he said (quietly" gives
    // he and said together with rc 28682.
    EXPECT_EQ(describe(w.words), r.words);
  }
}

}  // namespace

/*
 * Checks the judgement of a single spoken word: read as the paper has it, read in an accent, or
 * another word. Accent rules are parsed from short keys and rewrite the paper word into costed
 * variants, while a lexicon, the heard words and searched texts supply the rivals. judge_word then
 * weighs paper word, variants and rivals over the same letter posteriors, which the tests build
 * from scripted frames, so no model or recording is needed. The later tests cover the options that
 * settle close calls and the answers that cannot be judged.
 */
#include "engine/decode/ctc/word_judge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/decode/ctc/accent_rules.h"
#include "engine/decode/ctc/free_decode.h"
#include "tests/engine/decode/ctc/testutil/ctc_world.h"

namespace {

// A bad key fails the test with the key in the message, but the rule is still returned and the
// test goes on.
ctc::accent_rule rule(const std::string& key, double weight) {
  ctc::accent_rule r;
  EXPECT_TRUE(ctc::parse_accent_rule(key, weight, &r)) << key;
  return r;
}

// A key is "from>to", with '^' in front to tie it to the word's start or '$' before the '>' to tie
// it to the end. The left side may be empty only with '$', which adds letters at the end: "$>a" is
// taken, "^>a" and ">s" are refused. So are equal sides, digits and a second '>'.
TEST(AccentRules, KeysParseOrAreRefused) {
  const struct {
    const char* key;
    bool ok;
    const char* from;
    const char* to;
    bool at_end, at_start;
  } cases[] = {
      {"th>s", true, "th", "s", false, false},  {"d$>t", true, "d", "t", true, false},
      {"^r>l", true, "r", "l", false, true},    {"$>a", true, "", "a", true, false},
      {"st$>s", true, "st", "s", true, false},  {"th", false, "", "", false, false},
      {">s", false, "", "", false, false},      {"a>a", false, "", "", false, false},
      {"$>", false, "", "", false, false},      {"t1>s", false, "", "", false, false},
      {"a>b>c", false, "", "", false, false},   {"^>a", false, "", "", false, false},
  };
  for (const auto& c : cases) {
    ctc::accent_rule r;
    EXPECT_EQ(ctc::parse_accent_rule(c.key, 1.0, &r), c.ok) << c.key;
    // Nothing is asked of the rule's fields after a refusal, so callers must go by the returned
    // value.
    if (!c.ok) continue;
    EXPECT_EQ(r.from, c.from) << c.key;
    EXPECT_EQ(r.to, c.to) << c.key;
    EXPECT_EQ(r.at_end, c.at_end) << c.key;
    EXPECT_EQ(r.at_start, c.at_start) << c.key;
  }
  ctc::accent_rule r;
  EXPECT_FALSE(ctc::parse_accent_rule("th>s", -1.0, &r)) << "a change never costs less than nothing";
  // NaN needs a case of its own, since a plain "less than zero" test is false for it and would let
  // it through.
  EXPECT_FALSE(ctc::parse_accent_rule("th>s", std::nan(""), &r));
}

// The variant texts of a word, "text@cost" cheapest first.
std::string variants(const std::string& word, const std::vector<ctc::accent_rule>& rules, int max_rules = 2) {
  // The cost is cut to a whole number, so use whole weights here: 1.5 would print as 1.
  std::string out;
  for (const ctc::accent_variant& v : ctc::accent_variants(word, rules, max_rules))
    out += (out.empty() ? "" : " ") + v.text + "@" + std::to_string(static_cast<int>(v.cost));
  return out;
}

// Costs add up: "think" becomes "sink" by th>s (1) and "thin" by nk$>n (5), and both together give
// "sin" at 6. In the "dad" case two rules lead to "dat", at 2 and at 1, and the 1 is kept; "tat"
// then costs 1 + 1 = 2.
TEST(AccentRules, VariantsRewriteTheWordWhereEachRuleFits) {
  const std::vector<ctc::accent_rule> rules = {rule("th>s", 1), rule("d$>t", 2), rule("$>a", 3), rule("^r>l", 4),
                                               rule("nk$>n", 5)};
  const struct {
    const char* word;
    const char* want;
  } cases[] = {
      {"think", "sink@1 thinka@3 sinka@4 thin@5 sin@6"},  // two rules at two places add their costs
      {"Bed", "bet@2 beda@3 beta@5"},         // any case; a final consonant takes the vowel
      {"added", "addet@2 addeda@3 addeta@5"},  // the final d only
      {"rare", "lare@4"},                     // the first r only; a vowel ending takes no vowel
      {"tea", ""},                            // nothing fits
      {"café", ""},                           // not letters the rules rewrite
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(variants(c.word, rules), c.want) << c.word;
  EXPECT_EQ(variants("think", rules, 1), "sink@1 thinka@3 thin@5") << "one rule at most";
  // The same text by two ways keeps the cheaper; the word itself never is a variant.
  EXPECT_EQ(variants("dad", {rule("d$>t", 2), rule("ad$>at", 1), rule("^d>t", 1)}), "dat@1 tad@1 tat@2");
}

TEST(WordJudge, NeighboursAndRivalsComeFromTheLexicon) {
  // The neighbours of "cat" cover a letter removed ("at"), replaced ("cut") and added ("cats",
  // "scat"), in alphabetical order. In the rivals they come last, after heard and searched texts.
  // "often" is both heard and searched but listed once, and "a rengy" drops out because each of
  // its words must be known.
  const ctc::word_lexicon lexicon = {"cat", "cut", "cats", "at", "scat", "dog", "often", "a", "range"};
  EXPECT_EQ(ctc::one_letter_neighbours("Cat", lexicon), (std::vector<std::string>{"at", "cats", "cut", "scat"}));
  EXPECT_TRUE(ctc::one_letter_neighbours("zebra", lexicon).empty());
  // Heard words together (all known) and alone, the searched texts of known words, the
  // neighbours; the paper word and unknown texts never.
  EXPECT_EQ(ctc::word_rivals("cat", {"OFTEN"}, {"often", "cat", "a range", "a rengy"}, lexicon),
            (std::vector<std::string>{"often", "a range", "at", "cats", "cut", "scat"}));
  EXPECT_EQ(ctc::word_rivals("cat", {"AH", "RENGE"}, {}, lexicon),
            (std::vector<std::string>{"at", "cats", "cut", "scat"}))
      << "a heard text the lexicon does not hold is no rival";
}

struct judged_case {
  const char* name;
  std::vector<std::string> said;  // what the frames spell
  const char* paper;
  ctc::word_verdict want;
  const char* rival;  // the best rival's text
};

// Runs the whole path: frames, greedy decoding, rivals, variants, judgement. "a range" is passed
// as a searched text in every case, which is why it is the best rival of a well-read "apple". For
// "SINK" the expected rival is "thin" and not "sink": a text that an accent rule reaches from the
// paper word counts as accent, not as a rival.
TEST(WordJudge, AWordIsReadInAnAccentOrAnotherWord) {
  const w2v::letter_set letters = ctc_test::english_letters();
  const ctc::word_lexicon lexicon = {"apple", "often", "think", "sink", "thin", "cat", "cut", "a", "range", "orange"};
  const std::vector<ctc::accent_rule> rules = {rule("th>s", 1.5), rule("$>a", 2.0)};
  const judged_case cases[] = {
      {"the paper word", {"APPLE"}, "apple", ctc::word_verdict::as_read, "a range"},
      {"another word", {"OFTEN"}, "apple", ctc::word_verdict::other, "often"},
      {"a dictionary neighbour", {"CUT"}, "cat", ctc::word_verdict::other, "cut"},
      {"a learner's change that spells another word", {"SINK"}, "think", ctc::word_verdict::accent, "thin"},
      {"a vowel after the last consonant", {"CATA"}, "cat", ctc::word_verdict::accent, "cut"},
      {"the right word beside a neighbour", {"ORANGE"}, "orange", ctc::word_verdict::as_read, "range"},
  };
  for (const judged_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script puts a blank after each letter's two frames. Without it the two P's of "APPLE"
    // would merge into one, as CTC collapses repeats.
    const w2v::letter_posteriors post = ctc_test::posteriors_of(letters, ctc_test::reading(c.said));
    std::vector<std::string> heard;
    for (const ctc::heard_word& h : ctc::greedy_decoder{}.decode(post, letters)) heard.push_back(h.text);
    const std::vector<std::string> rivals = ctc::word_rivals(c.paper, heard, {"a range"}, lexicon);
    const ctc::word_judgement j =
        ctc::judge_word(post, letters, c.paper, ctc::accent_variants(c.paper, rules), rivals);
    EXPECT_TRUE(j.judged);
    EXPECT_EQ(ctc::verdict_name(j.verdict), std::string(ctc::verdict_name(c.want)));
    EXPECT_EQ(j.rival_text, c.rival);
    if (c.want == ctc::word_verdict::accent) EXPECT_FALSE(j.accent_text.empty());
    // The margin is the paper word's side against the best rival: below zero the rival fits
    // better, above zero the word as read does.
    if (c.want == ctc::word_verdict::other) EXPECT_LT(j.margin, 0.0);
    if (c.want == ctc::word_verdict::as_read && !j.rival_text.empty()) EXPECT_GT(j.margin, 0.0);
  }
}

TEST(WordJudge, TheMarginAndTheExtraWordCostDecideCloseCalls) {
  const w2v::letter_set letters = ctc_test::english_letters();
  const w2v::letter_posteriors post = ctc_test::posteriors_of(letters, ctc_test::reading({"A", "RANGE"}));
  ctc::judge_options o;
  // With no cost for a second word, the two-word rival is weighed on its fit to the frames alone,
  // and these frames spell it exactly.
  o.extra_word_cost = 0.0;
  const ctc::word_judgement free_words = ctc::judge_word(post, letters, "orange", {}, {"a range"}, o);
  EXPECT_EQ(free_words.verdict, ctc::word_verdict::other);
  // The same rival paying for its second word, or a margin it must win by, leaves the word read.
  o.extra_word_cost = 1000.0;
  EXPECT_EQ(ctc::judge_word(post, letters, "orange", {}, {"a range"}, o).verdict, ctc::word_verdict::as_read);
  // Back to zero, so that the next check rests on the margin alone.
  o.extra_word_cost = 0.0;
  // The rival won, so the margin is negative and its negation is the rival's lead. A lead of 8
  // would set the option to 9, one more than the rival has.
  o.other_margin = -free_words.margin + 1.0;
  EXPECT_EQ(ctc::judge_word(post, letters, "orange", {}, {"a range"}, o).verdict, ctc::word_verdict::as_read);
}

TEST(WordJudge, FramesTooFewUnspeltWordsOrASingleLetterLeaveItUnjudged) {
  const w2v::letter_set letters = ctc_test::english_letters();
  const w2v::letter_posteriors none = ctc_test::posteriors_of(letters, "");
  EXPECT_FALSE(ctc::judge_word(none, letters, "apple", {}, {"often"}).judged);
  // CTC needs at least one frame a letter, so three frames hold neither "elephant" (8 letters) nor
  // "elephants" (9), and nothing is left to compare. "a" does fit, which is enough for a judgement
  // below.
  const w2v::letter_posteriors short_answer = ctc_test::posteriors_of(letters, "_A_");
  EXPECT_FALSE(ctc::judge_word(short_answer, letters, "elephant", {}, {"elephants"}).judged);
  // A rival fits where the paper word cannot: another word.
  const ctc::word_judgement j = ctc::judge_word(short_answer, letters, "elephant", {}, {"a"});
  EXPECT_TRUE(j.judged);
  EXPECT_EQ(j.verdict, ctc::word_verdict::other);
  EXPECT_EQ(j.margin, 0.0) << "no margin without the paper word's path";
  // A text the set cannot spell scores minus infinity and raises no error, so check that a score
  // is finite before subtracting it.
  EXPECT_EQ(ctc::hypothesis_score(short_answer, letters, "caf\xc3\xa9"), -INFINITY);
  // A letter said alone by its name ("h" heard "age") is not judged.
  const w2v::letter_posteriors age = ctc_test::posteriors_of(letters, ctc_test::reading({"AGE"}));
  EXPECT_FALSE(ctc::judge_word(age, letters, "H", {}, {"age"}).judged);
  // The same frames and rival with a two-letter paper word are judged, so it is the single letter
  // that stops the check above, not the audio.
  EXPECT_TRUE(ctc::judge_word(age, letters, "he", {}, {"age"}).judged);
}

}  // namespace

// N-best lists: their three forms read and written, and the scoring and error analysis over them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/lm/bleu.h"
#include "engine/lm/nbest.h"
#include "tests/engine/lm/testutil/lm_files.h"
#include "tests/engine/lm/testutil/paper_texts.h"
#include "engine/lm/word_align.h"

namespace ngramkit {
namespace {

// Feeds literal n-best text through in-memory streams and compares the resulting words, scores and
// captured messages with values worked out by hand. The fixture's helpers turn a string into a
// read of a list and turn an entry's word indices back into spelling. That spelling depends on the
// Vocab the entry was read with, so a test declares the Vocab first and passes the same one to
// both. Later tests build on a list once read: posteriors, error counts, BLEU and rescoring change
// its entries in place, some of them reorder it, and the order of the steps therefore matters.
class NBest : public lm_test::ToolkitTest {
 protected:

  // A list read from text.
  static bool readList(NBestList& list, const std::string& text, std::string* err = nullptr) {
    File f(lm_test::streamOf(text));
    bool ok = false;
    const std::string e = lm_test::stderrOf([&] { ok = list.read(f); });
    if (err) *err = e;
    return ok;
  }
  // Joins the first length() words with single spaces, so an entry of no words spells "", which is
  // what the refused lines are compared with.
  static std::string spelled(Vocab& v, const NBestEntry& e) {
    std::string out;
    for (unsigned i = 0; i < e.length(); ++i) out += (i ? " " : "") + std::string(v.lookupWord(e.words[i]));
    return out;
  }
};

TEST_F(NBest, HypothesisForms) {
  struct Case {
    std::string name, line;
    unsigned format;
    bool ok;
    std::string words;
    double ac, lm, total;
    unsigned wordTotal;
    std::string err;
  };
  // One Decipher bytelog in base-10 log units: a total of -1000 in parentheses stands for about
  // -44.47.
  const double byte = 0.044469531470319464;
  // Eleven tokens, counting each parenthesis and label. Its scores add up to -30 while the row
  // using it has (-100) in front, so the expected values show that the total comes from the front,
  // and the acoustic and language scores from a: and g:.
  const std::string group = " w ( st: 0.10 et: 0.20 g: -10 a: -20 )";
  const std::vector<Case> cases = {
      {"a Decipher total in a headerless list", "(-1000) a b", 0, true, "a b", -1000 * byte, 0, -1000 * byte, 2, ""},
      {"a plain line", "-12.5 -3 2 a b", 0, true, "a b", -12.5, -3, -12.5, 2, ""},
      {"a count that is not a number", "-12.5 -3 x a b", 0, false, "", 0, 0, 0, 0, "bad word count: x\n"},
      {"a bad acoustic score", "ac -3 2 a b", 0, false, "", 0, 0, 0, 0, "bad acoustic score: ac\n"},
      {"too few fields", "-12.5 -3", 0, false, "", 0, 0, 0, 0, "badly formatted hyp\n"},
      {"a bad Decipher total", "(x) a", 1, false, "", 0, 0, 0, 0, "bad Decipher score: (x)\n"},
      {"backtrace groups of 11", "(-100)" + group, 2, true, "w", -20 * byte, -10 * byte, -100 * byte, 1, ""},
      {"a backtrace field short of a group", "(-100)" + group + " x", 2, false, "", 0, 0, 0, 0,
       "badly formatted hyp\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vocab v;
    NBestEntry e;
    std::string line = c.line;
    // Starts as the opposite of the expected result, so the check fails if parse never sets it.
    bool ok = !c.ok;
    const std::string err = lm_test::stderrOf([&] { ok = e.parse(line.data(), v, c.format, 0.0f, false, false); });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(spelled(v, e), c.words);
    EXPECT_NEAR(e.acScore, c.ac, 1e-4);
    EXPECT_NEAR(e.lmScore, c.lm, 1e-4);
    EXPECT_NEAR(e.combinedScore, c.total, 1e-4);
    EXPECT_EQ(e.wordTotal, c.wordTotal);
    // Holds for the backtrace row too: its group carries times, yet no records are kept with these
    // flags.
    EXPECT_FALSE(e.wordRecords);
  }
  // A refused line leaves nothing of what it parsed before.
  Vocab v;
  NBestEntry e;
  // The scores -7 and -8 are well formed and only the count z is refused, so the line fails after
  // part of it was read. Neither these scores nor the earlier -1 may remain.
  std::string good = "-1 -2 1 a", bad = "-7 -8 z b";
  lm_test::stderrOf([&] {
    // A failed ASSERT returns from the lambda only; the expectations after it still run.
    ASSERT_TRUE(e.parse(good.data(), v, 0, 0.0f, false, false));
    ASSERT_FALSE(e.parse(bad.data(), v, 0, 0.0f, false, false));
  });
  EXPECT_EQ(e.length(), 0u);
  EXPECT_EQ(e.acScore, 0.0f);
}

TEST_F(NBest, BytelogsRoundHalfAwayFromZero) {
  // Separates this rounding from floor(x + 0.5), which would give 0 here.
  EXPECT_EQ(roundHalfAway(-0.5), -1);
  EXPECT_EQ(roundHalfAway(0.4), 0);
  EXPECT_EQ(roundHalfAway(0.5), 1);
  EXPECT_EQ(roundHalfAway(-0.4), 0);
  // 1 / 0.0444695 is about 22.49, which rounds down to 22.
  EXPECT_EQ(logToBytelog(1.0), 22);
  EXPECT_EQ(logToBytelog(-1.0), -22);
  // The literal is cut short, so the quotient lies a hair above -1000; rounding reaches -1000
  // where truncation would give -999.
  EXPECT_EQ(logToBytelog(-44.4695314703), -1000);
  // Beyond an int: its ends (a zero probability is the lowest); not a number is 0.
  EXPECT_EQ(logToBytelog(1e30), 2147483647);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating that
  // literal would not have type int.
  EXPECT_EQ(logToBytelog(-HUGE_VAL), -2147483647 - 1);
  EXPECT_EQ(roundHalfAway(std::nan("")), 0);
}

TEST_F(NBest, ListsOfEachForm) {
  {
    // A headerless list is the per-line form; one bad line ends the read, the list as it was.
    Vocab v;
    NBestList list(v);
    ASSERT_TRUE(readList(list, "-10 -2 2 a b\n(-500) c\n"));
    ASSERT_EQ(list.numHyps(), 2u);
    EXPECT_EQ(list.hyp(1).entryIndex, 1);
    EXPECT_NEAR(list.hyp(1).acScore, -500 * 0.044469531470319464, 1e-4);
    std::string err;
    // The first line here is good, so a list filled as it went would hold 1 or 3 entries
    // afterwards, not the 2 of the earlier read.
    EXPECT_FALSE(readList(list, "-1 -1 1 a\n-1 -1 y a\n", &err));
    // Two messages: the entry's own reason, then the list's, with a line number counted from 1.
    EXPECT_EQ(err, "bad word count: y\nline 2: bad n-best hyp\n");
    EXPECT_EQ(list.numHyps(), 2u);
  }
  // Backtrace: words at rising starts; tokens inside a word are its phones, state tokens ignored.
  const std::string backtrace =
      "NBestList2.0\n"
      "(-300) hello ( st: 0.00 et: 0.50 g: -40 a: -100 ) [hh] ( st: 0.00 et: 0.10 g: 0 a: 0 )"
      " x[eh_1] ( st: 0.10 et: 0.30 g: 0 a: 0 ) s-1 ( st: 0.30 et: 0.40 g: 0 a: 0 )"
      " world ( st: 0.51 et: 0.90 g: -30 a: -130 )\n";
  {
    Vocab v;
    // The last argument asks for word records; the one before it, used further down, splits
    // multiwords.
    NBestList withTiming(v, 0, false, true);
    ASSERT_TRUE(readList(withTiming, backtrace));
    const NBestEntry& e = withTiming.hyp(0);
    EXPECT_EQ(spelled(v, e), "hello world");
    // Only the two words' a: values count: -100 - 130 = -230. Their g: values give -40 - 30 = -70,
    // and together they make the -300 in front.
    EXPECT_NEAR(e.acScore, -230 * 0.044469531470319464, 1e-4);
    EXPECT_NEAR(e.lmScore, -70 * 0.044469531470319464, 1e-4);
    ASSERT_TRUE(e.wordRecords);
    ASSERT_EQ(e.wordRecords->size(), 2u);
    EXPECT_EQ((*e.wordRecords)[0].word, v.lookupIndex("hello"));
    // The end time names the last 0.01 s frame, which belongs to the word: 0.50 - 0.00 + 0.01 =
    // 0.51.
    EXPECT_FLOAT_EQ((*e.wordRecords)[0].duration, 0.51f);
    // The phone is the text in the brackets up to any "_", so x[eh_1] gives eh; s-1 has no
    // brackets and adds nothing.
    EXPECT_EQ((*e.wordRecords)[0].phoneSeq, "hh:eh");
    // Durations in frames, the end frame included: 0.00 to 0.10 is 11 frames, 0.10 to 0.30 is 21.
    EXPECT_EQ((*e.wordRecords)[0].phoneDurations, "11:21");
    EXPECT_FLOAT_EQ((*e.wordRecords)[1].start, 0.51f);
    // Written in the backtrace form and read again: the same words and timing.
    const std::string text = lm_test::written([&](File& f) { EXPECT_TRUE(withTiming.write(f, true)); });
    // A prefix test. The end is written as 0.50 again, so the writer takes off the frame that
    // reading added to the duration.
    EXPECT_EQ(text.rfind("NBestList2.0\n(-300) hello ( st: 0.00 et: 0.50 g: -40 a: -100 )", 0), 0u) << text;
    Vocab w;
    NBestList again(w, 0, false, true);
    ASSERT_TRUE(readList(again, text));
    ASSERT_TRUE(again.hyp(0).wordRecords);
    EXPECT_EQ(spelled(w, again.hyp(0)), "hello world");
    EXPECT_FLOAT_EQ((*again.hyp(0).wordRecords)[1].duration, (*e.wordRecords)[1].duration);
    // Exact equality is possible because the total is written as the whole bytelog -300 and
    // converted back in the same way.
    EXPECT_EQ(again.hyp(0).combinedScore, e.combinedScore);
  }
  {
    // The same file without word information kept.
    Vocab v;
    NBestList list(v);
    ASSERT_TRUE(readList(list, backtrace));
    EXPECT_EQ(spelled(v, list.hyp(0)), "hello world");
    EXPECT_FALSE(list.hyp(0).wordRecords);
  }
  {
    // Multiwords split at "_".
    Vocab v;
    NBestList list(v, 0, true, false);
    ASSERT_TRUE(readList(list, "-1 -2 2 new_york city\n"));
    // The count of 2 in the line is that of the words as written; splitting then makes the entry
    // three words long.
    EXPECT_EQ(spelled(v, list.hyp(0)), "new york city");
  }
  {
    // At most maxSize hypotheses.
    Vocab v;
    NBestList list(v, 1);
    ASSERT_TRUE(readList(list, "-1 -2 1 a\n-3 -4 1 b\n"));
    EXPECT_EQ(list.numHyps(), 1u);
  }
  // Plain and Decipher forms written and read back.
  Vocab v;
  NBestList list(v);
  ASSERT_TRUE(readList(list, "-10.25 -2.5 2 a b\n-11 -1 1 c\n"));
  const std::string plain = lm_test::written([&](File& f) { EXPECT_TRUE(list.write(f, false)); });
  EXPECT_EQ(plain, "-10.25 -2.5 2 a b\n-11 -1 1 c\n");
  // The third argument limits the output to one hypothesis. This list has no word records, so the
  // header is NBestList1.0 and not the 2.0 of the backtrace form.
  const std::string decipher = lm_test::written([&](File& f) { EXPECT_TRUE(list.write(f, true, 1)); });
  EXPECT_EQ(decipher, "NBestList1.0\n(" + std::to_string(logToBytelog(-10.25)) + ") a b\n");
  NBestList back(v);
  ASSERT_TRUE(readList(back, decipher));
  // Compared in bytelogs because the form is lossy: -10.25 is written as -230, which reads back as
  // about -10.23.
  EXPECT_EQ(logToBytelog(back.hyp(0).combinedScore), logToBytelog(-10.25));
  EXPECT_EQ(spelled(v, back.hyp(0)), "a b");
}

TEST_F(NBest, WordRecordHelpers) {
  NBestWordRecord r;
  EXPECT_FALSE(r.timed());
  ASSERT_TRUE(r.parse("0.5 0.25 -3 -1 hh:eh 11:21"));
  EXPECT_TRUE(r.timed());
  const std::string text = lm_test::written([&](File& f) { r.write(f); });
  EXPECT_EQ(text, "0.5 0.25 -3 -1 hh:eh 11:21");
  NBestWordRecord bare;
  // A lone ":" stands for an empty phone field and keeps the field count at six; the five-field
  // line below is refused.
  ASSERT_TRUE(bare.parse("0 1 -2 -1 : :"));
  EXPECT_EQ(bare.phoneSeq, "");
  EXPECT_FALSE(bare.parse("0 1 -2 -1 :"));
  // A better acoustic score per second replaces the other.
  NBestWordRecord::merge(bare, r);
  // The second argument is the one updated. Per second, r had -3 / 0.25 = -12 and bare has -2 / 1
  // = -2, so bare wins although it is longer.
  EXPECT_EQ(r.acScore, -2.0f);
  WordRecords a{r, bare}, b{r, bare};
  EXPECT_TRUE(sameWordRecords(a, b));
  EXPECT_EQ(compareWordRecords(a, b), 0);
  b[1].word = 9;
  EXPECT_FALSE(sameWordRecords(a, b));
  EXPECT_NE(compareWordRecords(a, b), 0);
  EXPECT_EQ(hashWordRecords(a, 10), hashWordRecords(a, 10));
  // The second argument is a number of bits: 10 bits give values below 2^10 = 1024.
  EXPECT_LT(hashWordRecords(a, 10), 1024u);
}

// An independent edit distance: the least cost of turning hyp into ref (sub 4, ins/del 3).
unsigned editCost(const std::vector<WordIndex>& hyp, const std::vector<WordIndex>& ref) {
  // d[i][j] is the cost of turning the first i words of hyp into the first j of ref. For {7}
  // against {1} it is min(0 + 4, 3 + 3, 3 + 3) = 4, one substitution. The sequences come without
  // an end mark, which would otherwise count as a word.
  std::vector<std::vector<unsigned>> d(hyp.size() + 1, std::vector<unsigned>(ref.size() + 1));
  for (std::size_t i = 0; i <= hyp.size(); ++i)
    for (std::size_t j = 0; j <= ref.size(); ++j)
      d[i][j] = i == 0   ? 3 * j
                : j == 0 ? 3 * i
                         : std::min({d[i - 1][j - 1] + (hyp[i - 1] == ref[j - 1] ? 0 : 4), d[i - 1][j] + 3, d[i][j - 1] + 3});
  return d[hyp.size()][ref.size()];
}

TEST_F(NBest, WordErrors) {
  struct Case {
    std::vector<WordIndex> hyp, ref;
    unsigned sub, del, ins;
  };
  const std::vector<Case> cases = {
      {{NoIndex}, {1, 2, 3, NoIndex}, 0, 3, 0},  // cost 9
      {{7, 1, NoIndex}, {1, NoIndex}, 0, 0, 1},  // one insertion, not a substitution and an insertion
      {{7, NoIndex}, {1, NoIndex}, 1, 0, 0},     // cost 4, cheaper than 6
      {{1, 2, NoIndex}, {1, 2, NoIndex}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Nonzero starting values show that the counts are set, not added to.
    unsigned sub = 9, del = 9, ins = 9;
    EXPECT_EQ(countWordErrors(c.hyp.data(), c.ref.data(), sub, del, ins), c.sub + c.del + c.ins);
    EXPECT_EQ(sub, c.sub);
    EXPECT_EQ(del, c.del);
    EXPECT_EQ(ins, c.ins);
  }
  // 200 random pairs: the alignment's cost is the least one, its counts fit the lengths.
  std::srand(20261219);
  for (int pair = 0; pair < 200; ++pair) {
    std::vector<WordIndex> hyp, ref;
    // Lengths run from 0 to 11, so empty sequences occur, and five distinct words make matches
    // frequent.
    for (int i = std::rand() % 12; i > 0; --i) hyp.push_back(static_cast<WordIndex>(std::rand() % 5));
    for (int i = std::rand() % 12; i > 0; --i) ref.push_back(static_cast<WordIndex>(std::rand() % 5));
    // Computed before the end marks go on, since editCost takes lengths from the vectors while
    // countWordErrors stops at NoIndex.
    const unsigned cost = editCost(hyp, ref);
    hyp.push_back(NoIndex);
    ref.push_back(NoIndex);
    unsigned sub = 0, del = 0, ins = 0;
    countWordErrors(hyp.data(), ref.data(), sub, del, ins);
    // Different alignments can share the least cost, so the cost is compared and not the separate
    // counts.
    EXPECT_EQ(4 * sub + 3 * (del + ins), cost) << pair;
    // Both sides equal the matched and substituted words plus insertions and deletions, so the
    // lengths must balance; the end mark adds one to each.
    EXPECT_EQ(hyp.size() + del, ref.size() + ins) << pair;
  }
}

TEST_F(NBest, PosteriorsAndTheLeastExpectedError) {
  Vocab v;
  {
    NBestList one(v);
    ASSERT_TRUE(readList(one, "-10 -2 1 a\n"));
    one.computePostProbs(1, 0, 1, 1);
    EXPECT_EQ(one.hyp(0).postProb, 1.0);
  }
  NBestList list(v);
  // Totals -1, -2, -3: posteriors in the ratio 100 : 10 : 1.
  ASSERT_TRUE(readList(list, "-1 0 3 a b c\n-2 0 3 a x c\n-3 0 2 a c\n"));
  list.computePostProbs(0, 0, 1, 0);
  // The weights 0.1, 0.01 and 0.001 divided by their sum 0.111.
  const double p0 = 100.0 / 111, p1 = 10.0 / 111, p2 = 1.0 / 111;
  EXPECT_NEAR(list.hyp(0).postProb, p0, 1e-6);
  EXPECT_NEAR(list.hyp(1).postProb, p1, 1e-6);
  EXPECT_NEAR(list.hyp(2).postProb, p2, 1e-6);
  // Every hypothesis: "a b c" errs by one word against each of the others.
  std::vector<WordIndex> words(10, 99);
  double sub = 0, del = 0, ins = 0;
  // "a b c" costs 0 * p0 + p1 + p2 = 11/111; "a x c" would cost p0 + p2 = 101/111 and "a c" p0 +
  // p1 = 110/111.
  EXPECT_NEAR(list.pickMinErrorWords(words.data(), 10, sub, del, ins, 0, 0.0), p1 + p2, 1e-6);
  EXPECT_EQ(words[0], v.lookupIndex("a"));
  // The buffer was filled with 99, so the end mark here was written by the call.
  EXPECT_EQ(words[3], NoIndex);
  EXPECT_NEAR(sub, p1, 1e-6);
  // Against "a c" the chosen words have an extra b, which counts as an insertion.
  EXPECT_NEAR(ins, p2, 1e-6);
  // Threshold 0.1: a candidate stops once the mass it saw passes 0.9 (the first one at once).
  EXPECT_NEAR(list.pickMinErrorWords(words.data(), 10, sub, del, ins, 0, 0.1), 0.0, 1e-9);
  // Without candidates: the end mark alone.
  NBestList empty(v);
  EXPECT_EQ(empty.pickMinErrorWords(words.data(), 10, sub, del, ins, 0, 0.0), 0.0);
  EXPECT_EQ(words[0], NoIndex);
  // Word errors of the list and its order by them.
  const WordIndex reference[] = {v.lookupIndex("a"), v.lookupIndex("x"), v.lookupIndex("c"), NoIndex};
  unsigned s = 0, d = 0, n = 0;
  // Returns the lowest error count in the list, 0 for "a x c", and stores each entry's own count,
  // which sortByErrors below orders by.
  EXPECT_EQ(list.alignErrors(reference, s, d, n), 0u);
  EXPECT_EQ(list.hyp(0).errorTotal, 1.0f);
  EXPECT_EQ(list.sortByErrors(), 0.0f);
  EXPECT_EQ(spelled(v, list.hyp(0)), "a x c");
  // With no hypothesis to align, all three reference words count as deleted.
  EXPECT_EQ(empty.alignErrors(reference, s, d, n), 3u);
  EXPECT_EQ(d, 3u);
}

TEST_F(NBest, Bleu) {
  // Three words hold 3 unigrams, 2 bigrams, 1 trigram and no 4-gram. The first two arguments of
  // bleuScore are the reference length and the hypothesis length, in that order.
  const unsigned totals[] = {3, 2, 1, 0}, none[] = {0, 0, 0, 0}, all[] = {3, 2, 1, 0};
  EXPECT_LT(bleuScore(3, 3, 4, totals, none), 1e-100);
  EXPECT_DOUBLE_EQ(bleuScore(3, 3, 3, totals, all), 1.0);
  // Shorter than the reference: the brevity factor.
  EXPECT_DOUBLE_EQ(bleuScore(6, 3, 3, totals, all), std::exp(1.0 - 2.0));
  Vocab v;
  NBestList list(v);
  ASSERT_TRUE(readList(list, "0 0 3 a b c\n0 0 3 a b d\n0 0 3 e f g\n"));
  // Match counts are set by hand: two of three unigrams and one of two bigrams here, everything in
  // the next entry, and nothing for the third, which brings the warning.
  list.hyp(0).bleuMatches = std::array<std::uint16_t, 4>{2, 1, 0, 0};
  list.hyp(1).bleuMatches = std::array<std::uint16_t, 4>{3, 2, 1, 0};
  list.hyp(0).refLength = list.hyp(1).refLength = 3;
  std::string err = lm_test::stderrOf([&] { list.scoreByBleu(3); });
  EXPECT_EQ(err, "warning: hyp 2 has no BLEU statistics\n");
  // The list is reordered, best score first, so indices now differ from the "hyp 2" of the
  // message.
  EXPECT_EQ(spelled(v, list.hyp(0)), "a b d");
  EXPECT_DOUBLE_EQ(list.hyp(0).combinedScore, 1.0f);
  EXPECT_EQ(list.hyp(2).combinedScore, 0.0f);
}

TEST_F(NBest, RescoringAndAcousticOffsets) {
  Vocab v;
  Ngram lm(v, 2);
  ASSERT_TRUE(lm_test::readModelText(lm, lm_test::trainedModel(lm_test::kPapers[0], 2)));
  NBestList list(v);
  ASSERT_TRUE(readList(list, "-100 -9 4 my name is tom\n-98 -9 4 my name is -pau- miss\n-120 0 1 zzz\n"));
  const std::vector<float> ac = {list.hyp(0).acScore, list.hyp(1).acScore, list.hyp(2).acScore};
  list.normaliseAc();
  // The best acoustic score becomes the offset and is subtracted from all three: -100, -98 and
  // -120 turn into -2, 0 and -22.
  EXPECT_EQ(list.acOffset, -98.0f);
  EXPECT_EQ(list.hyp(1).acScore, 0.0f);
  list.denormaliseAc();
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(list.hyp(i).acScore, ac[i]);
    // Totals move back together with the acoustic scores; a plain line starts with its total equal
    // to its acoustic score.
    EXPECT_FLOAT_EQ(list.hyp(i).combinedScore, ac[i]);
  }
  EXPECT_EQ(list.acOffset, 0.0f);

  // Language scores from the model, scaled, and the totals with a word weight.
  std::string err = lm_test::stderrOf([&] { list.rescoreEntries(lm, 2.0, 0.5); });
  TextStats stats;
  const WordString sentence[] = {"my", "name", "is", "tom", nullptr};
  const Log10Prob lp = lm.scoreSentence(sentence, stats);
  EXPECT_FLOAT_EQ(list.hyp(0).lmScore, 2 * lp);
  EXPECT_EQ(list.hyp(0).wordTotal, 4u);
  // The acoustic score, plus the language score scaled by 2, plus 0.5 for each of the four words.
  EXPECT_FLOAT_EQ(list.hyp(0).combinedScore, -100 + 2 * lp + 0.5f * 4);
  EXPECT_NE(err.find("warning: hyp contains zero prob words: zzz\n"), std::string::npos) << err;
  // Reweighted; a zero scale never meets an infinite score.
  list.hyp(2).lmScore = kLog10ProbZero;
  list.reweightEntries(0.0, 1.0, 1.0);
  // Zero times minus infinity is not a number, so the language term has to be left out: -120 plus
  // 1.0 for each word.
  EXPECT_EQ(list.hyp(2).combinedScore, -120.0f + list.hyp(2).wordTotal);
  // The old language part taken out of a total.
  list.hyp(0).combinedScore = -90.0f;
  list.hyp(0).recoverAcScore(lm, 1.0, 0.5);
  // Takes off lp once, although rescoring left 2 * lp in lmScore, so the stored score is not what
  // is subtracted.
  EXPECT_FLOAT_EQ(list.hyp(0).acScore, -90.0f - lp - 0.5f * 4);
  // Noise words go from the words.
  list.stripNoiseWords(lm);
  EXPECT_EQ(spelled(v, list.hyp(1)), "my name is miss");
}

TEST_F(NBest, RescoringAListFileLineByLine) {
  Vocab v;
  // Both models share one Vocab, so a word has the same index in each.
  Ngram lm(v, 2), old(v, 2);
  ASSERT_TRUE(lm_test::readModelText(lm, lm_test::trainedModel(lm_test::kPapers[0], 2)));
  ASSERT_TRUE(lm_test::readModelText(old, lm_test::trainedModel(lm_test::kPapers[0], 3)));
  File in(lm_test::streamOf("#doc 1\n-100 -7 2 we all\nbroken line\n-50 0 2 my name\n"));
  // The rescored list goes to standard output, so it is captured there, apart from the messages on
  // standard error.
  testing::internal::CaptureStdout();
  unsigned lines = 0;
  const std::string err = lm_test::stderrOf([&] { lines = lm.rescoreListFile(in, 1.0, 0.0, old, 0.0, 0.0, "#"); });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(lines, 3u);
  // The "#" line counts towards the line number. The broken line gives no output, and the line
  // after it is still rescored.
  EXPECT_NE(err.find("line 3: bad n-best hyp format\n"), std::string::npos) << err;
  TextStats stats;
  const WordString we[] = {"we", "all", nullptr}, my[] = {"my", "name", nullptr};
  char expected[200];
  // Only the language scores change: the "#" line passes through as it is, and the acoustic scores
  // and word counts stay.
  std::snprintf(expected, sizeof expected, "#doc 1\n-100 %g 2 we all\n-50 %g 2 my name\n",
                static_cast<double>(lm.scoreSentence(we, stats)), static_cast<double>(lm.scoreSentence(my, stats)));
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace ngramkit

// The language-model interface over a small hand-written back-off model, and the discounting
// methods on count tables built for their formulas.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lm/discount.h"
#include "engine/lm/ngram_lm.h"

namespace ngramkit {
namespace {

// The stream is rewound after writing, so a reader starts at the first byte. It stays open for the
// caller to wrap in a File.
std::FILE* streamOf(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Runs f at once and returns what it wrote to stderr. Google Test allows one stderr capture at a
// time, so f must not call stderrOf itself. Failed expectations inside f go to stdout and do not
// disturb the compared text.
std::string stderrOf(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// p(a | <s>) = 10^-0.1, p(b | a) = 10^-0.2; "<s>" backs off with -0.3, "a" with -0.2.
const char* const kModel =
    "\\data\\\nngram 1=4\nngram 2=2\n\\1-grams:\n-0.5 </s>\n-99 <s> -0.3\n-0.6 a -0.2\n-0.7 b\n"
    "\\2-grams:\n-0.1 <s> a\n-0.2 a b\n\\end\\\n";
// As kModel, but "</s>" can never be predicted.
const char* const kNoEndModel = "\\data\\\nngram 1=3\n\\1-grams:\n-99 </s>\n-99 <s>\n-0.1 a\n\\end\\\n";

// Resets the toolkit's global state before and after each test, so that settings such as the
// random seed or debug level cannot depend on which test ran earlier.
class ToolkitInterface : public testing::Test {
 protected:
  void SetUp() override { toolkitState().reset(); }
  void TearDown() override { toolkitState().reset(); }
  // Replaces the current model, so a reference from an earlier load dangles. The check is
  // EXPECT_TRUE because Google Test's ASSERT macros need a function returning void.
  Ngram& load(const char* text, unsigned order = 2) {
    lm = std::make_unique<Ngram>(vocab, order);
    File file(streamOf(text));
    EXPECT_TRUE(lm->read(file));
    return *lm;
  }
  // Declared before lm so that it is destroyed after it: the model is built on this vocabulary.
  Vocab vocab;
  std::unique_ptr<Ngram> lm;
};

// One sentence with its expected score and totals. The words carry no terminator; the test loop
// appends it.
struct SentenceCase {
  std::string name;
  std::vector<const char*> words;
  float logProb;
  std::uint32_t wordTotal, oovs, zeros;
};

TEST_F(ToolkitInterface, SentenceScoring) {
  Ngram& m = load(kModel);
  const std::vector<SentenceCase> cases = {
      // p(</s> | <s>) backs off: -0.3 + -0.5.
      {"empty sentence", {}, -0.8f, 0, 0, 0},
      {"sentence with its tags", {"<s>", "a", "b", "</s>"}, -0.1f - 0.2f - 0.5f, 2, 0, 0},
      {"tags added", {"a", "b"}, -0.1f - 0.2f - 0.5f, 2, 0, 0},
      {"pauses neither scored nor counted", {"-pau-", "a", "-pau-", "b"}, -0.1f - 0.2f - 0.5f, 2, 0, 0},
      // "zz" becomes "<unk>", which the model lacks; "</s>" after it: -0.5.
      {"unknown word", {"a", "zz"}, -0.1f - 0.5f, 2, 1, 0},
  };
  for (const SentenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WordString> words(c.words.begin(), c.words.end());
    // scoreSentence gets a bare pointer without a length, so the null entry marks the end; for the
    // empty sentence it is the sole element.
    words.push_back(nullptr);
    // Fresh totals for each case; reused ones would break the check for a single sentence from the
    // second case on.
    TextStats stats;
    EXPECT_NEAR(m.scoreSentence(words.data(), stats), c.logProb, 1e-6);
    EXPECT_NEAR(stats.logProbSum, c.logProb, 1e-6);
    EXPECT_EQ(stats.sentenceTotal, 1u);
    EXPECT_EQ(stats.wordTotal, c.wordTotal);
    EXPECT_EQ(stats.oovTotal, c.oovs);
    EXPECT_EQ(stats.zeroProbTotal, c.zeros);
  }
}

TEST_F(ToolkitInterface, ZeroProbabilitiesAndUndefinedPerplexity) {
  // "zz" is out of vocabulary and the closing "</s>" has log probability -99, which counts as zero
  // probability. Neither adds to the sum, hence exactly 0, and no scored event is left to average
  // a perplexity over.
  Ngram& m = load(kNoEndModel, 1);
  const WordString sentence[] = {"zz", nullptr};
  TextStats stats;
  EXPECT_EQ(m.scoreSentence(sentence, stats), 0.0f);
  EXPECT_EQ(stats.oovTotal, 1u);
  EXPECT_EQ(stats.zeroProbTotal, 1u);
  std::ostringstream out;
  stats.print(out);
  EXPECT_NE(out.str().find("ppl= undefined"), std::string::npos) << out.str();
}

TEST_F(ToolkitInterface, ContextsCountsAndFiles) {
  Ngram& m = load(kModel);
  const WordIndex a = vocab.lookupIndex("a"), start = vocab.sentenceStartIndex();
  // Contexts are written nearest word first and end with NoIndex, so this one stands for the text
  // "<s> a".
  const WordIndex context[] = {a, start, NoIndex};
  EXPECT_EQ(m.scoreContext(context, 0), 0.0f);
  // Oldest first: "<s>" scored as "</s>" (-0.5), then a after "<s>" (-0.1).
  EXPECT_NEAR(m.scoreContext(context, 5), -0.6f, 1e-6);

  // Built on the model's own vocabulary, because n-grams are stored as word indices that must mean
  // the same words in both.
  NgramStats counts(vocab, 2);
  counts.countBuf("a b\n");
  TextStats stats;
  m.scoreCounts(counts, stats, 2, true);
  EXPECT_EQ(stats.sentenceTotal, 0u);
  EXPECT_EQ(stats.wordTotal, 1u);

  // Malformed count lines are reported and skipped; longer n-grams are skipped silently.
  std::string lines = "a b 2\n5\na -3\na b c 4\n";
  for (int i = 0; i < 101; ++i) lines += "a ";
  lines += "\n";
  File file(streamOf(lines));
  TextStats fileStats;
  const std::string err = stderrOf([&] { m.evaluateCountsFile(file, 2, fileStats, nullptr, false); });
  EXPECT_EQ(err,
            "line 2: malformed N-gram count or more than 100 words per line\n"
            "line 3: malformed N-gram count or more than 100 words per line\n"
            "line 5: malformed N-gram count or more than 100 words per line\n");
  EXPECT_EQ(fileStats.wordTotal, 2u);  // "a b" twice
  // The line "a b 2" weighs p(b | a) by its count: 2 * -0.2 = -0.4. The rejected lines add
  // nothing.
  EXPECT_NEAR(fileStats.logProbSum, 2 * -0.2f, 1e-6);
}

TEST_F(ToolkitInterface, TextFilesByDocument) {
  Ngram& m = load(kModel);
  const char* text = "a b\n<doc>\na\nb\n<doc>\n";
  std::ostringstream debug;
  m.setDebugStream(debug);
  File file(streamOf(text));
  TextStats stats;
  // The return value is 4 although three sentences were scored, so the sentence count has to be
  // read from the statistics.
  EXPECT_EQ(m.evaluateTextFile(file, stats, "<doc>"), 4u);
  EXPECT_EQ(stats.sentenceTotal, 3u);
  // One statistics block per document before its escape line, and the last (empty) document's.
  std::size_t blocks = 0;
  // The increment moves one character past the last match; without it the search would find the
  // same block forever.
  for (std::size_t at = 0; (at = debug.str().find("sentences,", at)) != std::string::npos; ++at) ++blocks;
  EXPECT_EQ(blocks, 3u) << debug.str();
  EXPECT_NE(debug.str().find("1 sentences, 2 words"), std::string::npos);
  // Totals start afresh at each escape line: the second document has the sentences "a" and "b",
  // and its block follows the echoed first "<doc>".
  EXPECT_NE(debug.str().find("<doc>\n2 sentences, 2 words"), std::string::npos);

  // At debug level 1: per sentence instead, and no document blocks.
  std::ostringstream perSentence;
  // A new stream keeps the first run's blocks out of the count. Three is expected again, but now
  // for three sentences rather than three documents.
  m.setDebugStream(perSentence);
  m.setDebugLevel(1);
  File again(streamOf(text));
  TextStats second;
  m.evaluateTextFile(again, second, "<doc>");
  blocks = 0;
  for (std::size_t at = 0; (at = perSentence.str().find("sentences,", at)) != std::string::npos; ++at) ++blocks;
  EXPECT_EQ(blocks, 3u) << perSentence.str();
}

TEST_F(ToolkitInterface, SamplingIterationAndDefaults) {
  Ngram& m = load(kModel);
  // The cast picks the overload for word indices, as a plain nullptr would fit both. With no
  // buffer passed, the result lies in storage the caller did not supply. Length 0 leaves just the
  // terminator.
  const WordIndex* empty = m.sampleSentence(0, static_cast<WordIndex*>(nullptr));
  EXPECT_EQ(empty[0], NoIndex);
  seedRandom(3);
  const WordString* words = m.sampleSentence(5, static_cast<WordString*>(nullptr));
  // Checks a bound rather than particular words, so the test does not depend on the random
  // sequence.
  EXPECT_LE(Vocab::length(words), 5u);

  const WordIndex context[] = {vocab.sentenceStartIndex(), NoIndex};
  // successorIter returns a raw pointer that the caller must delete.
  std::unique_ptr<_LM_FollowIter> iter(m.successorIter(context));
  std::set<WordIndex> seen;
  Log10Prob lp = 0;
  for (WordIndex w; (w = iter->next(lp)) != NoIndex;) seen.insert(w);
  EXPECT_EQ(seen.size(), vocab.wordTotal());  // every word, seen after the context or not

  // Operations only concrete models have.
  LM& base = m;
  const std::string err = stderrOf([&] {
    EXPECT_FALSE(base.probServer(1, 1));
    // The qualified call bypasses virtual dispatch; base.write would run the model's own writer
    // instead of the default that reports the missing method.
    EXPECT_FALSE(base.LM::write(*std::make_unique<File>(std::tmpfile())));
  });
  EXPECT_EQ(err, "probServer not supported\nwrite() method not implemented\n");

  // Context identifiers: equal states, equal keys.
  unsigned length = 0;
  const WordIndex a[] = {vocab.lookupIndex("a"), NoIndex};
  const WordIndex ba[] = {vocab.lookupIndex("a"), vocab.lookupIndex("b"), NoIndex};
  // The second context reads "b a" in text order. A bigram model looks back one word, so "b" makes
  // no difference and the length used is 1 for both.
  EXPECT_EQ(m.contextKey(a, length), m.contextKey(ba, length));
  EXPECT_EQ(length, 1u);
  // Shortening the context "a" to length 0 costs its back-off weight, -0.2. Keeping length 1 drops
  // nothing, hence 0.
  EXPECT_NEAR(m.contextBackoff(a, 0), -0.2f, 1e-6);
  EXPECT_EQ(m.contextBackoff(a, 1), 0.0f);
}

// ---- discounting ----

// One sentence whose words occur with the given counts (so their unigram count-of-counts are
// known; "</s>" adds one singleton).
std::string textWithCounts(const std::vector<std::pair<unsigned, unsigned>>& wordsPerCount) {
  std::string line;
  // Runs on across the pairs so that no word is shared between them: {{2, 1}, {1, 2}} gives "w0 w0
  // w1 w2 ". Everything stays on one line, which keeps "</s>" a singleton.
  int id = 0;
  for (const auto& [count, words] : wordsPerCount)
    for (unsigned w = 0; w < words; ++w, ++id)
      for (unsigned c = 0; c < count; ++c) line += "w" + std::to_string(id) + " ";
  return line + "\n";
}

class ToolkitDiscount : public ToolkitInterface {};

TEST_F(ToolkitDiscount, GoodTuringEstimation) {
  {  // No count of 8 but some of 7: maxcount lowered once to 6.
    NgramStats counts(vocab, 1);
    counts.countBuf(textWithCounts({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}).c_str());
    GoodTuring gt(1, 7);
    // Counts up to maxcount 7 need the number of words seen 8 times, which is 0. With maxcount 6
    // the number for 7 is needed, and that is 1.
    const std::string err = stderrOf([&] { EXPECT_TRUE(gt.estimateParams(counts, 1)); });
    EXPECT_EQ(err.find("warning: count of count 8 is zero -- lowering maxcount\n"), 0u) << err;
    // The first "lowering maxcount" starts at offset 37, so a search from 40 can find only a
    // second lowering.
    EXPECT_EQ(err.find("lowering maxcount", 40), std::string::npos) << err;
    EXPECT_EQ(gt.maxcount, 6u);
  }
  {  // No singletons: discounting disabled.
    Vocab v;
    NgramStats counts(v, 1);
    counts.countBuf("a a\na a\n");
    GoodTuring gt(1, 7);
    EXPECT_EQ(stderrOf([&] { EXPECT_TRUE(gt.estimateParams(counts, 1)); }),
              "warning: no singleton counts\nGT discounting disabled\n");
    EXPECT_EQ(gt.maxcount, 0u);
    EXPECT_TRUE(gt.isIdentity());
  }
  {  // n1 = 32, n2 = 11, n3 = 4: coefficient 1 exactly 0.5 (r <= 1) stays.
    Vocab v;
    NgramStats counts(v, 1);
    counts.countBuf(textWithCounts({{1, 31}, {2, 11}, {3, 4}}).c_str());
    GoodTuring gt(1, 2);
    EXPECT_EQ(stderrOf([&] { gt.estimateParams(counts, 1); }), "");
    // The common term is 3 * n3 / n1 = 12 / 32 = 0.375. For count 1 the ratio is 2 * 11 / 32 =
    // 0.6875, giving (0.6875 - 0.375) / 0.625 = 0.5. Count 3 lies above maxcount and is not
    // discounted.
    EXPECT_NEAR(gt.discountFactor(1u, 10u, 3u), 0.5, 1e-12);
    EXPECT_NEAR(gt.discountFactor(2u, 10u, 3u), (3.0 * 4 / 22 - 0.375) / 0.625, 1e-12);
    EXPECT_EQ(gt.discountFactor(3u, 10u, 3u), 1.0);
  }
  {  // Maxcount 1: the one coefficient is 0, out of range, replaced by 1.
    Vocab v;
    NgramStats counts(v, 1);
    counts.countBuf("a b b c\n");
    GoodTuring gt(1, 1);
    // Here n1 = 3 and n2 = 1. With maxcount 1 the ratio and the common term are both 2 * 1 / 3, so
    // their difference is 0.
    EXPECT_EQ(stderrOf([&] { gt.estimateParams(counts, 1); }), "warning: discount coeff 1 is out of range: 0\n");
    EXPECT_EQ(gt.discountFactor(1u, 3u, 3u), 1.0);
  }
}

TEST_F(ToolkitDiscount, FactorsAndShares) {
  std::vector<std::pair<std::string, std::unique_ptr<Discount>>> methods;
  // The trailing 2 is mincount here, but GoodTuring below takes mincount first and maxcount
  // second.
  methods.emplace_back("const", std::make_unique<ConstDiscount>(0.5, 2));
  methods.emplace_back("add", std::make_unique<AddSmooth>(1.0, 2));
  methods.emplace_back("witten-bell", std::make_unique<WittenBell>(2));
  methods.emplace_back("good-turing", std::make_unique<GoodTuring>(2, 5));
  methods.emplace_back("kneser-ney", std::make_unique<KneserNey>(2));
  methods.emplace_back("modified kneser-ney", std::make_unique<ModKneserNey>(2));
  for (auto& [name, d] : methods) {
    SCOPED_TRACE(name);
    // Count 0 is also below mincount 2, so the factor 1 shows that zero is handled before the
    // mincount test.
    EXPECT_EQ(d->discountFactor(0u, 10u, 3u), 1.0);
    EXPECT_EQ(d->discountFactor(1u, 10u, 3u), 0.0);  // below mincount
  }
  NaturalDiscount natural(2);
  EXPECT_EQ(natural.discountFactor(0u, 10u, 3u), 0.0);  // no special case for 0
  ConstDiscount c(0.5);
  EXPECT_DOUBLE_EQ(c.discountFactor(2u, 10u, 3u), 0.75);
  // The freed mass is the discount times the distinct words over the total: 0.5 * 3 / 10.
  EXPECT_DOUBLE_EQ(c.lowerOrderShare(10u, 3u, 0u, 0u), 0.15);
  // Fractional counts are discounted as they are, without rounding to 2 first.
  EXPECT_DOUBLE_EQ(c.discountFactor(2.2, 10.0, 3u), (2.2 - 0.5) / 2.2);
  WittenBell wb;
  EXPECT_DOUBLE_EQ(wb.discountFactor(2u, 10u, 3u), 10.0 / 13);
  // Complements the factor above: 10/13 is kept and 3/13 goes to the lower order, summing to 1.
  EXPECT_DOUBLE_EQ(wb.lowerOrderShare(10u, 3u, 0u, 0u), 3.0 / 13);
}

TEST_F(ToolkitDiscount, KneserNeyEstimation) {
  // n1 = 10 ("</s>" one of them), n2 = 5, n3 = 3, n4 = 2.
  NgramStats counts(vocab, 1);
  counts.countBuf(textWithCounts({{1, 9}, {2, 5}, {3, 3}, {4, 2}}).c_str());
  KneserNey kn(1);
  EXPECT_TRUE(kn.estimateParams(counts, 1));
  // n1 / (n1 + 2 * n2) = 10 / 20. The modified method starts from this same 0.5.
  EXPECT_DOUBLE_EQ(kn.discount1, 0.5);
  ModKneserNey mkn(1);
  EXPECT_TRUE(mkn.estimateParams(counts, 1));
  EXPECT_DOUBLE_EQ(mkn.discount1, 0.5);
  // 2 - 3 * 0.5 * n3 / n2 = 2 - 1.5 * 3 / 5 = 1.1; discount1 is likewise 1 - 2 * 0.5 * 5 / 10 =
  // 0.5.
  EXPECT_DOUBLE_EQ(mkn.discount2, 1.1);
  EXPECT_DOUBLE_EQ(mkn.discount3plus, 3 - 4 * 0.5 * 2 / 3.0);

  // A missing count-of-count fails.
  Vocab v;
  NgramStats few(v, 1);
  few.countBuf("a\n");
  ModKneserNey failing(1);
  EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(failing.estimateParams(few, 1)); }),
            "one of required modified KneserNey count-of-counts is zero\n");

  // Lower-order counts become the number of distinct words before them, once.
  Vocab v2;
  NgramStats bigrams(v2, 2);
  bigrams.countBuf("x a\ny a\nx a\n");
  KneserNey rewrite(1);
  rewrite.rewriteCounts(bigrams, 1, 2);
  const WordIndex a[] = {v2.lookupIndex("a"), NoIndex};
  // "a" occurs three times, but "x a" twice counts as one predecessor. Calling again must not
  // change the 2.
  EXPECT_EQ(bigrams.counts.findSubtrie(a)->value(), 2u);  // after x and y
  rewrite.rewriteCounts(bigrams, 1, 2);
  EXPECT_EQ(bigrams.counts.findSubtrie(a)->value(), 2u);
}

TEST_F(ToolkitDiscount, ParameterFiles) {
  GoodTuring none(1, 0);
  std::FILE* f = std::tmpfile();
  {
    // The File gets a duplicate descriptor, so f stays usable after the scope ends. Both share one
    // file offset, which is why f is rewound before reading.
    File out(::fdopen(::dup(::fileno(f)), "w"));
    none.writeParams(out);
  }
  std::rewind(f);
  char text[200] = {};
  // Two lines of 11 bytes. Reading one byte less than the zeroed buffer holds keeps the text
  // terminated.
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, f), 22u);
  std::fclose(f);
  EXPECT_STREQ(text, "mincount 1\nmaxcount 0\n");

  struct Case {
    std::string text;
    bool ok;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"mincount 1\nmaxcount 2\ndiscount 1 0.5\ndiscount 2 0.7\n", true, ""},
      {"maxcount 3\ndiscount 1 0.5\n", true,
       "line 2: warning: discount coefficient 2 = 0.0\nline 2: warning: discount coefficient 3 = 0.0\n"},
      {"mincount -1\n", false, "line 1: unrecognized parameter\n"},
      {"discount1 0.4\n", true, ""},  // read as coefficient 1 by the "discount %u" pattern
      {"bogus\n", false, "line 1: unrecognized parameter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GoodTuring gt(1, 0);
    File in(streamOf(c.text));
    // Starts as the opposite of the expected result, so the check fails if readParams never runs.
    bool ok = !c.ok;
    EXPECT_EQ(stderrOf([&] { ok = gt.readParams(in); }), c.err);
    EXPECT_EQ(ok, c.ok);
  }
  ModKneserNey mkn;
  File in(streamOf("mincount 2\ndiscount1 0.5\ndiscount2 1.1\ndiscount3+ 1.5\n"));
  EXPECT_TRUE(mkn.readParams(in));
  EXPECT_EQ(mkn.discount3plus, 1.5);
}

}  // namespace
}  // namespace ngramkit

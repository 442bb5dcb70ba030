// The skip model: its probability, EM estimation and its file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/lm/skip_ngram.h"
#include "tests/engine/lm/testutil/lm_files.h"
#include "tests/engine/lm/testutil/paper_texts.h"
#include "tests/platform/win/testutil/scratch.h"

namespace ngramkit {
namespace {

class SkipModel : public lm_test::ToolkitTest {};

TEST_F(SkipModel, ProbabilityMixesTheFullAndTheSkippedContext) {
  Vocab v;
  SkipNgram lm(v, 3);
  Ngram base(v, 3);
  const std::string arpa = lm_test::trainedModel(lm_test::kPapers[1], 3);
  ASSERT_TRUE(lm_test::readModelText(lm, arpa));
  ASSERT_TRUE(lm_test::readModelText(base, arpa));
  const WordIndex is = v.lookupIndex("is");
  const std::vector<WordIndex> catThe = lm_test::contextOf(v, {"cat", "the"}), the = lm_test::contextOf(v, {"the"});
  // No entry, and an entry of 0: the base model.
  EXPECT_EQ(lm.scoreWord(is, catThe.data()), base.scoreWord(is, catThe.data()));
  *lm.skipProbTable.insert(v.lookupIndex("cat")) = 0.0;
  EXPECT_EQ(lm.scoreWord(is, catThe.data()), base.scoreWord(is, catThe.data()));
  // 1: the context without its most recent word.
  *lm.skipProbTable.insert(v.lookupIndex("cat")) = 1.0;
  EXPECT_FLOAT_EQ(lm.scoreWord(is, catThe.data()), base.scoreWord(is, the.data()));
  // A half: the mixture of the two.
  *lm.skipProbTable.insert(v.lookupIndex("cat")) = 0.5;
  const double expected = std::log10(0.5 * std::pow(10.0, base.scoreWord(is, the.data())) +
                                     0.5 * std::pow(10.0, base.scoreWord(is, catThe.data())));
  EXPECT_NEAR(lm.scoreWord(is, catThe.data()), expected, 1e-6);
  // The empty context is the unigram.
  const WordIndex none[] = {NoIndex};
  EXPECT_EQ(lm.scoreWord(is, none), base.scoreWord(is, none));
}

TEST_F(SkipModel, TheSentenceStartPutsItsWeightOnTheFullPath) {
  Vocab v;
  NgramStats counts(v, 3);
  counts.countBuf("a b\na b\na c\n");
  SkipNgram lm(v, 2);
  ASSERT_TRUE(lm.estimate(counts, static_cast<Discount**>(nullptr)));
  // No iteration: the skip probabilities as estimation starts them.
  lm.maxEMIterations = 0;
  ASSERT_TRUE(lm.estimateSkip(counts, static_cast<Discount**>(nullptr)));
  EXPECT_EQ(*lm.skipProbTable.find(v.sentenceStartIndex()), 0.0);
  EXPECT_EQ(*lm.skipProbTable.find(v.lookupIndex("a")), 0.5);
  // "<s> a" three times: all on the full path ("<s> a" and "a"), no skip count for "<s>".
  NgramStatsDouble fractional(v, 2);
  LHash<WordIndex, double> skips;
  const WordIndex startA[] = {v.sentenceStartIndex(), v.lookupIndex("a"), NoIndex};
  lm.expectNgram(counts, startA, 2, 3, fractional, skips);
  EXPECT_EQ(fractional.storeCount(startA), 3.0);
  EXPECT_EQ(fractional.storeCount(startA + 1), 3.0);
  EXPECT_EQ(*skips.find(v.sentenceStartIndex()), 0.0);
}

TEST_F(SkipModel, EmOnGplTrigramCountsNeverFallsAndStopsByItsRule) {
  const std::string text = lm_test::linesOf("/usr/share/common-licenses/GPL-3", 200);
  Vocab v;
  NgramStats bigrams(v, 2), trigrams(v, 3);
  bigrams.countBuf(text.c_str());
  trigrams.countBuf(text.c_str());
  WittenBell first, second;
  Discount* discounts[] = {&first, &second};
  SkipNgram lm(v, 2);
  ASSERT_TRUE(lm.estimate(bigrams, discounts));
  std::ostringstream debug;
  lm.setDebugStream(debug);
  lm_test::stderrOf([&] { ASSERT_TRUE(lm.estimateSkip(trigrams, discounts)); });
  std::vector<double> likelihoods;
  std::istringstream lines(debug.str());
  for (std::string line; std::getline(lines, line);) {
    unsigned i = 0;
    double l = 0;
    if (std::sscanf(line.c_str(), "iteration %u: log likelihood = %lf", &i, &l) == 2) {
      EXPECT_EQ(i, likelihoods.size());
      likelihoods.push_back(l);
    }
  }
  ASSERT_GE(likelihoods.size(), 3u) << debug.str();
  EXPECT_LT(likelihoods.size(), 100u) << debug.str();
  for (std::size_t i = 1; i < likelihoods.size(); ++i)
    EXPECT_GE(likelihoods[i], likelihoods[i - 1] - 1e-6 * std::fabs(likelihoods[i - 1])) << debug.str();
  // The last two differ by less than 0.01 % of the earlier one.
  const double last = likelihoods.back(), before = likelihoods[likelihoods.size() - 2];
  EXPECT_LT(std::fabs((last - before) / before), 1e-4);
  EXPECT_LT(lm_test::worstContextSum(lm), 1e-4);
}

TEST_F(SkipModel, AWordWithoutAUnigramCountKeepsItsSkipProbability) {
  Vocab v;
  NgramStats counts(v, 3);
  counts.countBuf("a b c\n");
  SkipNgram lm(v, 2);
  const WordIndex stranger = v.insertWord("stranger");
  *lm.skipProbTable.insert(stranger) = 0.25;
  NgramStatsDouble fractional(v, 2);
  fractional.countBuf("a b c\n");
  LHash<WordIndex, double> skips;
  *skips.insert(stranger) = 3.0;
  *skips.insert(v.lookupIndex("a")) = 0.5;
  lm.setDebugLevel(1);
  std::ostringstream debug;
  lm.setDebugStream(debug);
  lm.maximizationStep(counts, fractional, skips, nullptr);
  EXPECT_EQ(*lm.skipProbTable.find(stranger), 0.25);
  EXPECT_EQ(*lm.skipProbTable.find(v.lookupIndex("a")), 0.5);
  EXPECT_NE(debug.str().find("no unigram count for stranger: skip probability kept\n"), std::string::npos)
      << debug.str();
}

TEST_F(SkipModel, SkipFiles) {
  Vocab v;
  SkipNgram lm(v, 2);
  ASSERT_TRUE(lm_test::readModelText(lm, lm_test::trainedModel(lm_test::kPapers[0], 2)));
  *lm.skipProbTable.insert(v.lookupIndex("my")) = 0.125;
  *lm.skipProbTable.insert(v.lookupIndex("is")) = 0.75;
  const std::string text = lm_test::written([&](File& f) { EXPECT_TRUE(lm.write(f)); });
  EXPECT_NE(text.find("\\end\\\n\nis 0.75\nmy 0.125\n\n"), std::string::npos) << text;
  auto same = [&](SkipNgram& back, Vocab& w) {
    EXPECT_EQ(lm_test::modelBySpelling(back), lm_test::modelBySpelling(lm));
    EXPECT_EQ(*back.skipProbTable.find(w.lookupIndex("my")), 0.125);
    EXPECT_EQ(*back.skipProbTable.find(w.lookupIndex("is")), 0.75);
    EXPECT_EQ(back.skipProbTable.entryCount(), 2u);
  };
  {
    Vocab w;
    SkipNgram back(w, 2);
    ASSERT_TRUE(lm_test::readModelText(back, text));
    same(back, w);
  }
  // With the base model in binary: from a stream, and from a named file opened again.
  const std::string binary = lm_test::written([&](File& f) { EXPECT_TRUE(lm.writeBinaryModel(f)); });
  {
    Vocab w;
    SkipNgram back(w, 2);
    ASSERT_TRUE(lm_test::readModelText(back, binary));
    same(back, w);
  }
  {
    testutil::ScratchDir dir("/tmp/vek-skip_XXXXXX");
    lm_test::writeBytes(dir / "m.skip", binary);
    Vocab w;
    SkipNgram back(w, 2);
    File in((dir / "m.skip").c_str(), "r");
    ASSERT_TRUE(back.read(in));
    same(back, w);
  }
  struct Case {
    std::string tail, message;
  };
  const std::vector<Case> cases = {
      {"\nis 0.75\nmy 0.125 extra\n\n", "illegal skip prob line\n"},
      {"\nis\n", "illegal skip prob line\n"},
      {"\nis x0.5\n", "bad skip prob value x0.5\n"},
  };
  const std::string base = text.substr(0, text.find("\\end\\\n") + 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Vocab w;
    SkipNgram back(w, 2);
    bool ok = true;
    const std::string err = lm_test::stderrOf([&] { ok = lm_test::readModelText(back, base + c.tail); });
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace ngramkit

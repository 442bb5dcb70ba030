// The stop-word and variable-order models.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lm/stop_ngram.h"
#include "tests/engine/lm/testutil/lm_files.h"
#include "tests/engine/lm/testutil/paper_texts.h"
#include "engine/lm/var_ngram.h"

namespace ngramkit {
namespace {

class ModelVariants : public lm_test::ToolkitTest {};

TEST_F(ModelVariants, StopWordsLeaveTheContext) {
  Vocab v;
  SubVocab stops(v);
  StopNgram lm(v, stops, 3);
  Ngram plain(v, 3);
  const std::string arpa = lm_test::trainedModel(lm_test::kPapers[1], 3);
  ASSERT_TRUE(lm_test::readModelText(lm, arpa));
  ASSERT_TRUE(lm_test::readModelText(plain, arpa));
  stops.insertWord("the");
  stops.insertWord("a");
  const WordIndex cat = v.lookupIndex("cat"), is = v.lookupIndex("is");
  const std::vector<WordIndex> none{NoIndex};

  // Only stop words: the empty context, the unigram.
  EXPECT_EQ(lm.scoreWord(cat, lm_test::contextOf(v, {"the", "a", "the"}).data()), plain.scoreWord(cat, none.data()));
  // "cat the" (most recent first: the, cat) is "cat".
  EXPECT_EQ(lm.scoreWord(is, lm_test::contextOf(v, {"the", "cat"}).data()), plain.scoreWord(is, lm_test::contextOf(v, {"cat"}).data()));
  EXPECT_EQ(lm.contextBackoff(lm_test::contextOf(v, {"the", "cat"}).data(), 0),
            plain.contextBackoff(lm_test::contextOf(v, {"cat"}).data(), 0));

  // contextKey: the stop words taken out count as used.
  unsigned filteredLength = 0, length = 0;
  const void* plainKey = lm.Ngram::contextKey(is, lm_test::contextOf(v, {"cat"}).data(), filteredLength);
  const void* key = lm.contextKey(is, lm_test::contextOf(v, {"the", "cat"}).data(), length);
  EXPECT_EQ(key, plainKey);
  EXPECT_EQ(filteredLength, 1u);
  EXPECT_EQ(length, filteredLength + 1);

  // A context of more than 100 kept words is cut to its most recent ones.
  std::vector<WordIndex> longContext(150, cat);
  longContext[0] = v.lookupIndex("black");
  longContext.push_back(NoIndex);
  EXPECT_EQ(lm.scoreWord(is, longContext.data()), plain.scoreWord(is, longContext.data()));
}

// Counts of a text at order 3 (the root's count the number of tokens when tokens is set).
void countText(NgramStats& counts, const char* text, bool tokens) {
  counts.countBuf(text);
  if (!tokens) return;
  std::uint32_t total = 0;
  LHashCursor<WordIndex, Trie<WordIndex, std::uint32_t>> unigrams(counts.counts.children());
  WordIndex w = NoIndex;
  while (auto* node = unigrams.next(w)) total += node->value();
  counts.counts.value() = total;
}

TEST_F(ModelVariants, VariableOrderEstimation) {
  {
    // Level 0: every n-gram with a lower-order count goes. Without a count at the root the
    // bigrams have none to be tested against.
    Vocab v;
    NgramStats counts(v, 3);
    countText(counts, lm_test::kPapers[0], false);
    VarNgram lm(v, 3, 0.0);
    ASSERT_TRUE(lm.estimate(counts, static_cast<Discount**>(nullptr)));
    EXPECT_GT(lm.countNgrams(2), 20u);
    EXPECT_EQ(lm.countNgrams(3), 0u);
    Vocab w;
    NgramStats withTotal(w, 3);
    countText(withTotal, lm_test::kPapers[0], true);
    VarNgram all(w, 3, 0.0);
    ASSERT_TRUE(all.estimate(withTotal, static_cast<Discount**>(nullptr)));
    EXPECT_EQ(all.countNgrams(2), 0u);
    EXPECT_EQ(all.countNgrams(3), 0u);
    EXPECT_GT(all.countNgrams(1), 20u);
    EXPECT_LT(lm_test::worstContextSum(all), 1e-5);
  }
  {
    // A level of 2 keeps everything: the model's probabilities are the relative frequencies.
    Vocab v;
    NgramStats counts(v, 2);
    countText(counts, "a b\na c <unk>\n", true);
    VarNgram lm(v, 2, 2.0);
    ASSERT_TRUE(lm.estimate(counts, static_cast<Discount**>(nullptr)));
    EXPECT_FLOAT_EQ(*lm.lookupProb(v.lookupIndex("b"), lm_test::contextOf(v, {"a"}).data()), std::log10(0.5f));
    // The sentence start gets a zero unigram, "<unk>" (a non-event) none.
    const std::vector<WordIndex> none{NoIndex};
    EXPECT_EQ(*lm.lookupProb(v.sentenceStartIndex(), none.data()), kLog10ProbZero);
    EXPECT_EQ(lm.lookupProb(v.unknownIndex(), none.data()), nullptr);
  }
}

TEST_F(ModelVariants, SignificanceStatistic) {
  Vocab v;
  NgramStats counts(v, 2);
  // "x" twice out of 4 tokens, and twice out of 4 after "a": equal frequencies, d = 0, v = 2.
  countText(counts, "a x\na x\n", false);
  counts.counts.value() = 8;
  const WordIndex x = v.lookupIndex("x");
  const std::vector<WordIndex> a = lm_test::contextOf(v, {"a"});
  const WordIndex* root = nullptr;
  EXPECT_EQ(*VarNgram::lookupCount(a.data(), counts, x), 2u);
  EXPECT_EQ(VarNgram::lookupCount(root, counts, v.lookupIndex("zz")), nullptr);
  VarNgram lm(v, 2, 1.99);
  lm.setDebugLevel(2);
  std::ostringstream debug;
  lm.setDebugStream(debug);
  // f1 = 2/4 after "a", f2 = 2/8 at the root: d = 0.25, s = 1 / (1/2 + 1/sqrt(8)).
  const double s = 1.0 / (0.5 + 1.0 / std::sqrt(8.0));
  const double statistic = 2.0 * std::exp(-2.0 * 0.25 * 0.25 * s * s);
  lm.significanceLevel = statistic - 1e-9;
  EXPECT_TRUE(lm.isPrunable(a.data(), counts, x, 2, 4));
  EXPECT_NE(debug.str().find("pruning ngram \"a x\" (f1 = 2/4 f2 = 2/8; d = "), std::string::npos) << debug.str();
  lm.significanceLevel = statistic;  // equal to the level: kept
  EXPECT_FALSE(lm.isPrunable(a.data(), counts, x, 2, 4));
  // d = 0: v = 2, pruned below 2.
  counts.counts.value() = 4;
  lm.significanceLevel = 1.99;
  EXPECT_TRUE(lm.isPrunable(a.data(), counts, x, 2, 4));
  lm.significanceLevel = 2.0;
  EXPECT_FALSE(lm.isPrunable(a.data(), counts, x, 2, 4));
  // No shorter count, a zero total, an empty context: never pruned.
  lm.significanceLevel = 0.0;
  EXPECT_FALSE(lm.isPrunable(a.data(), counts, v.insertWord("new"), 2, 4));
  EXPECT_FALSE(lm.isPrunable(a.data(), counts, x, 2, 0));
  const WordIndex empty[] = {NoIndex};
  EXPECT_FALSE(lm.isPrunable(empty, counts, x, 2, 4));
  // The message needs debug level 2.
  lm.setDebugLevel(1);
  debug.str("");
  EXPECT_TRUE(lm.isPrunable(a.data(), counts, x, 2, 4));
  EXPECT_EQ(debug.str(), "");
}

TEST_F(ModelVariants, ADenominatorGrowsWhileTheContextKeepsNoMass) {
  // Counts 2 and 2 after "a", discounted by a factor of exactly 1: the sum is exactly 1.0, so the
  // denominator grows to 5 (0.4 each).
  for (unsigned level : {0u, 1u}) {
    SCOPED_TRACE(level);
    Vocab v;
    NgramStats counts(v, 2);
    countText(counts, "a b\na b\na c\na c\n", false);
    ConstDiscount whole(0.0, 2.0);
    ASSERT_FALSE(whole.isIdentity());
    Discount* discounts[] = {nullptr, &whole};
    VarNgram lm(v, 2, 2.0);
    lm.setDebugLevel(level);
    std::ostringstream debug;
    lm.setDebugStream(debug);
    ASSERT_TRUE(lm.estimate(counts, discounts));
    const std::vector<WordIndex> a = lm_test::contextOf(v, {"a"});
    EXPECT_FLOAT_EQ(*lm.lookupProb(v.lookupIndex("b"), a.data()), std::log10(0.4f));
    EXPECT_FLOAT_EQ(*lm.lookupProb(v.lookupIndex("c"), a.data()), std::log10(0.4f));
    const std::string warning = "warning: no backoff probability mass left for \"a\" -- incrementing denominator\n";
    EXPECT_EQ(debug.str().find(warning) != std::string::npos, level >= 1) << debug.str();
  }
}

}  // namespace
}  // namespace ngramkit

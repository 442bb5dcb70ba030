// The tagged model's back-off through word tags and its weights, and the cache model's window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/lm/cache_lm.h"
#include "engine/lm/tagged_ngram.h"
#include "tests/engine/lm/testutil/lm_files.h"

namespace ngramkit {
namespace {

class TaggedAndCache : public lm_test::ToolkitTest {};

TEST_F(TaggedAndCache, TaggedBackOff) {
  Vocab v;
  TaggedNgram lm(v, 2);
  const WordIndex a = v.insertWord("a"), x = v.insertWord("x"), y = v.insertWord("y"), z = v.insertWord("z");
  const unsigned noun = 7;
  EXPECT_EQ(TaggedNgram::tagOf(TaggedNgram::taggedIndex(a, noun)), noun);
  EXPECT_EQ(TaggedNgram::wordOf(TaggedNgram::taggedIndex(a, noun)), a);
  EXPECT_EQ(TaggedNgram::wordOf(TaggedNgram::tagAlone(noun)), 0x3FFFFu);
  const WordIndex none[] = {NoIndex};
  *lm.storeProb(x, none) = std::log10(0.5f);
  *lm.storeProb(y, none) = std::log10(0.25f);
  const WordIndex plainA[] = {a, NoIndex}, nounAlone[] = {TaggedNgram::tagAlone(noun), NoIndex};
  *lm.storeProb(x, plainA) = std::log10(0.8f);
  lm.findContext(plainA)->value().backoffWeight = -0.3f;
  *lm.storeProb(y, nounAlone) = std::log10(0.6f);
  lm.findContext(nounAlone)->value().backoffWeight = -0.2f;
  // The context word is "a" tagged as a noun; the predicted words carry tags of their own.
  const WordIndex context[] = {TaggedNgram::taggedIndex(a, noun), NoIndex};
  // Known after the plain context: its probability, no weight.
  EXPECT_EQ(lm.backoffProb(TaggedNgram::taggedIndex(x, 3), context, 1), std::log10(0.8f));
  // Known only after the tag alone: that probability plus the plain context's weight.
  EXPECT_FLOAT_EQ(lm.backoffProb(TaggedNgram::taggedIndex(y, 3), context, 1), std::log10(0.6f) - 0.3f);
  // Known after neither: both weights and the unigram.
  *lm.storeProb(z, none) = std::log10(0.125f);
  EXPECT_FLOAT_EQ(lm.backoffProb(z, context, 1), std::log10(0.125f) - 0.3f - 0.2f);
  // No unigram and no context: zero.
  EXPECT_EQ(lm.backoffProb(v.insertWord("w"), context, 0), kLog10ProbZero);
}

TEST_F(TaggedAndCache, TaggedBackoffWeights) {
  Vocab v;
  TaggedNgram lm(v, 2);
  const WordIndex x = v.insertWord("x"), y = v.insertWord("y"), a = v.insertWord("a"), b = v.insertWord("b");
  const WordIndex none[] = {NoIndex};
  // Unigrams a hair over 1, so a context predicting both words has no denominator left.
  *lm.storeProb(x, none) = std::log10(0.5f + 1e-7f);
  *lm.storeProb(y, none) = std::log10(0.5f + 1e-7f);
  const WordIndex afterA[] = {a, NoIndex}, afterB[] = {b, NoIndex};
  // After "a": probabilities summing to 1 + 2e-06, a numerator of -2e-06, taken as 0.
  *lm.storeProb(x, afterA) = std::log10(0.5 + 1e-6);
  *lm.storeProb(y, afterA) = std::log10(0.5 + 1e-6);
  lm.findContext(afterA)->value().backoffWeight = -5.0f;
  // After "b": clearly more than 1: reported, the weight kept.
  *lm.storeProb(x, afterB) = std::log10(0.7);
  *lm.storeProb(y, afterB) = std::log10(0.4);
  lm.findContext(afterB)->value().backoffWeight = -4.0f;
  const std::string err = lm_test::stderrOf([&] { lm.recomputeBackoffWeights(); });
  EXPECT_EQ(lm.findContext(afterA)->value().backoffWeight, 0.0f);
  EXPECT_EQ(lm.findContext(afterB)->value().backoffWeight, -4.0f);
  EXPECT_EQ(err.find("\"a\""), std::string::npos) << err;
  EXPECT_NE(err.find("BOW numerator for context \"b\" is -0.1"), std::string::npos) << err;
  EXPECT_NE(err.find(" < 0\n"), std::string::npos) << err;
}

TEST_F(TaggedAndCache, CacheWindow) {
  Vocab v;
  const WordIndex a = v.insertWord("a"), b = v.insertWord("b");
  const WordIndex none[] = {NoIndex};
  {
    CacheLM cache(v, 0);
    cache.progressOn(true);
    EXPECT_EQ(cache.scoreWord(a, none), kLog10ProbZero);
    EXPECT_EQ(cache.scoreWord(a, none), kLog10ProbZero);
    EXPECT_EQ(cache.countTotal(), 0.0);
    EXPECT_EQ(cache.countOf(a), 0.0);
  }
  {
    CacheLM cache(v, 2);
    cache.progressOn(true);
    EXPECT_EQ(cache.scoreWord(a, none), kLog10ProbZero);
    EXPECT_EQ(cache.scoreWord(b, none), kLog10ProbZero);
    EXPECT_FLOAT_EQ(cache.scoreWord(a, none), std::log10(0.5f));
    EXPECT_EQ(cache.countOf(a), 1.0);
    EXPECT_EQ(cache.countOf(b), 1.0);
    EXPECT_EQ(cache.countTotal(), 2.0);
    // Outside running mode the window is only read.
    cache.progressOn(false);
    EXPECT_FLOAT_EQ(cache.scoreWord(b, none), std::log10(0.5f));
    EXPECT_FLOAT_EQ(cache.scoreWord(b, none), std::log10(0.5f));
    EXPECT_EQ(cache.countOf(b), 1.0);
    EXPECT_EQ(cache.countTotal(), 2.0);
    EXPECT_EQ(cache.windowEnd(), 1u);
    // "<unk>" (not a word) is never recorded.
    cache.progressOn(true);
    EXPECT_EQ(cache.scoreWord(v.unknownIndex(), none), kLog10ProbZero);
    EXPECT_EQ(cache.windowEnd(), 1u);
    cache.clearCache();
    EXPECT_EQ(cache.countTotal(), 0.0);
    EXPECT_EQ(cache.countOf(a), 0.0);
    EXPECT_EQ(cache.scoreWord(a, none), kLog10ProbZero);
  }
  {
    CacheLM cache(v, 1);
    cache.progressOn(true);
    EXPECT_EQ(cache.scoreWord(a, none), kLog10ProbZero);
    EXPECT_EQ(cache.scoreWord(a, none), 0.0f);
    EXPECT_EQ(cache.countOf(a), 1.0);
    EXPECT_EQ(cache.countTotal(), 1.0);
  }
}

}  // namespace
}  // namespace ngramkit

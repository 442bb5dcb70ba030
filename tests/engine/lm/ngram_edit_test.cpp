// Editing a back-off model: pruning by entropy and against back-off, mixing, merging, rescoring
// and hesitation repeats.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lm/ngram_lm.h"
#include "tests/engine/lm/testutil/lm_files.h"
#include "tests/engine/lm/testutil/paper_texts.h"

namespace ngramkit {
namespace {

class ModelEditing : public lm_test::ToolkitTest {
 protected:

  // A model of the first 150 lines of GPL-3 at order 3 over v.
  static std::string gplModel() {
    static const std::string model =
        lm_test::trainedModel(lm_test::linesOf("/usr/share/common-licenses/GPL-3", 150), 3);
    return model;
  }
  static double mix(Log10Prob a, Log10Prob b, double lambda) {
    return std::log10(lambda * std::pow(10.0, a) + (1 - lambda) * std::pow(10.0, b));
  }
};

std::vector<WordIndex> ctx(Vocab& v, std::initializer_list<const char*> words) {
  std::vector<WordIndex> out;
  for (const char* w : words) out.push_back(v.insertWord(w));
  out.push_back(NoIndex);
  return out;
}

// A hand-made order-3 model: unigrams a b c d "</s>"; after "a" b and d at their unigram
// probability (so leaving one out changes nothing), or with cheap, well above it; after "a b"
// mostly c. The context "b" predicts nothing.
void handMade(Ngram& lm, Vocab& v, bool cheap = true) {
  const std::vector<WordIndex> none{NoIndex};
  const std::map<std::string, double> unigrams = {{"a", 0.3}, {"b", 0.2}, {"c", 0.2}, {"d", 0.1}, {"</s>", 0.2}};
  for (const auto& [w, p] : unigrams) *lm.storeProb(v.insertWord(w.c_str()), none.data()) = std::log10(p);
  *lm.storeProb(v.sentenceStartIndex(), none.data()) = kLog10ProbZero;
  const std::vector<WordIndex> a = ctx(v, {"a"}), ba = ctx(v, {"b", "a"});
  for (const char* w : {"b", "d"})
    *lm.storeProb(v.lookupIndex(w), a.data()) = std::log10(cheap ? unigrams.at(w) : unigrams.at(w) + 0.2);
  *lm.storeProb(v.lookupIndex("c"), ba.data()) = std::log10(0.9);
  lm.recomputeBackoffWeights();
}

TEST_F(ModelEditing, EntropyPruning) {
  {
    // Threshold 0: nothing pruned, but a context without probabilities goes and the weights are
    // computed afresh.
    Vocab v;
    Ngram reference(v, 3), lm(v, 3);
    ASSERT_TRUE(lm_test::readModelText(reference, gplModel()));
    ASSERT_TRUE(lm_test::readModelText(lm, gplModel()));
    // A context of a new word: it and its one-word head have no probabilities.
    const std::vector<WordIndex> empty = ctx(v, {"unheard", "the"});
    reference.recomputeBackoffWeights();
    lm.insertContext(empty.data());
    lm.findContext(ctx(v, {"the"}).data())->value().backoffWeight = 5.0f;
    lm.pruneByEntropy(0.0, 2);
    EXPECT_EQ(lm.findContext(empty.data()), nullptr);
    EXPECT_EQ(lm.findContext(ctx(v, {"unheard"}).data()), nullptr);
    EXPECT_EQ(lm_test::modelBySpelling(lm), lm_test::modelBySpelling(reference));
  }
  {
    // "a b" predicts nothing better than its back-off does, yet a longer context extends it;
    // "a d" is as cheap to lose and goes. The context "b" has no probabilities but keeps the
    // context "a b" below it.
    Vocab v;
    Ngram lm(v, 3);
    handMade(lm, v);
    lm.setDebugLevel(1);
    std::ostringstream debug;
    lm.setDebugStream(debug);
    lm.pruneByEntropy(1e-3, 2);
    const std::vector<WordIndex> a = ctx(v, {"a"}), ba = ctx(v, {"b", "a"});
    EXPECT_NE(lm.lookupProb(v.lookupIndex("b"), a.data()), nullptr);
    EXPECT_EQ(lm.lookupProb(v.lookupIndex("d"), a.data()), nullptr);
    EXPECT_NE(lm.lookupProb(v.lookupIndex("c"), ba.data()), nullptr);
    EXPECT_EQ(debug.str(), "pruned 1 2-grams\n");
  }
  {
    // Minimal order 0 and a model of order 1: nothing changes.
    Vocab v;
    Ngram lm(v, 3);
    handMade(lm, v);
    const auto before = lm_test::modelBySpelling(lm);
    lm.pruneByEntropy(1e9, 0);
    EXPECT_EQ(lm_test::modelBySpelling(lm), before);
    Vocab w;
    Ngram unigram(w, 1);
    ASSERT_TRUE(lm_test::readModelText(unigram, lm_test::trainedModel(lm_test::kPapers[0], 1)));
    const auto unigrams = lm_test::modelBySpelling(unigram);
    unigram.pruneByEntropy(1e9, 1);
    EXPECT_EQ(lm_test::modelBySpelling(unigram), unigrams);
  }
  {
    // A real model pruned: every n-gram a kept context extends stays, every context sums to 1.
    Vocab v;
    Ngram lm(v, 3);
    ASSERT_TRUE(lm_test::readModelText(lm, gplModel()));
    const unsigned bigrams = lm.countNgrams(2), trigrams = lm.countNgrams(3);
    lm.setDebugLevel(4);
    std::ostringstream debug;
    lm.setDebugStream(debug);
    lm.pruneByEntropy(1e-5, 2);
    EXPECT_LT(lm.countNgrams(2), bigrams);
    EXPECT_LT(lm.countNgrams(3), trigrams);
    EXPECT_GT(lm.countNgrams(3), 0u);
    EXPECT_NE(debug.str().find(" PPL-CHANGE "), std::string::npos);
    EXPECT_NE(debug.str().find(" PRUNED 1\n"), std::string::npos);
    std::vector<WordIndex> keys(3);
    TrieLevelIter<WordIndex, ContextNode> iter(lm.contextTree(), keys.data(), 2);
    while (ContextTree* node = iter.next()) {
      EXPECT_GT(node->value().probs.entryCount(), 0u);
      const WordIndex shorter[] = {keys[1], NoIndex};
      EXPECT_NE(lm.lookupProb(keys[0], shorter), nullptr);
    }
    EXPECT_LT(lm_test::worstContextSum(lm), 1e-5);
  }
}

TEST_F(ModelEditing, PruningBelowBackoff) {
  {
    // Nothing lies below its back-off estimate: one pass, then the bigram the trigram context
    // implies is filled in at its back-off value.
    Vocab v;
    Ngram lm(v, 3);
    handMade(lm, v, false);
    const std::vector<WordIndex> a = ctx(v, {"a"});
    lm.eraseProb(v.lookupIndex("b"), a.data());
    lm.recomputeBackoffWeights();
    const Log10Prob implied = lm.backoffProb(v.lookupIndex("b"), a.data(), 1);
    lm.setDebugLevel(1);
    std::ostringstream debug;
    lm.setDebugStream(debug);
    lm.pruneBelowBackoff(2);
    EXPECT_EQ(debug.str().find("pruned"), std::string::npos) << debug.str();
    ASSERT_NE(lm.lookupProb(v.lookupIndex("b"), a.data()), nullptr);
    EXPECT_EQ(*lm.lookupProb(v.lookupIndex("b"), a.data()), implied);
  }
  {
    Vocab v;
    Ngram lm(v, 3);
    ASSERT_TRUE(lm_test::readModelText(lm, gplModel()));
    lm.setDebugLevel(4);
    std::ostringstream debug;
    lm.setDebugStream(debug);
    lm.pruneBelowBackoff(2);
    EXPECT_NE(debug.str().find(" BACKOFF-LPROB "), std::string::npos);
    EXPECT_NE(debug.str().find("-grams\n"), std::string::npos);
    EXPECT_LT(lm_test::worstContextSum(lm), 1e-5);
  }
}

TEST_F(ModelEditing, Mixing) {
  Vocab v;
  Ngram first(v, 2), second(v, 2), reference(v, 2);
  ASSERT_TRUE(lm_test::readModelText(first, lm_test::trainedModel(lm_test::kPapers[0], 2)));
  ASSERT_TRUE(lm_test::readModelText(reference, lm_test::trainedModel(lm_test::kPapers[0], 2)));
  ASSERT_TRUE(lm_test::readModelText(second, lm_test::trainedModel(lm_test::kPapers[1], 2)));
  const auto original = lm_test::modelBySpelling(first);
  // The other model's extra n-grams and this model's estimate of them.
  std::map<lm_test::Spelled, Log10Prob> extra;
  for (unsigned n = 0; n < 2; ++n) {
    std::vector<WordIndex> keys(n + 1);
    TrieLevelIter<WordIndex, ContextNode> iter(second.contextTree(), keys.data(), n);
    while (ContextTree* node = iter.next()) {
      LHashCursor<WordIndex, Log10Prob> probs(node->value().probs);
      WordIndex w = NoIndex;
      while (probs.next(w))
        if (!first.lookupProb(w, keys.data()))
          extra[{n ? v.lookupWord(keys[0]) : "", v.lookupWord(w)}] = first.backoffProb(w, keys.data(), n);
    }
  }
  ASSERT_GT(extra.size(), 10u);
  // Lambda 1: this model's probabilities stay, the extra n-grams come at its estimate.
  first.mixWith(second, 1.0);
  for (const auto& [key, bits] : original) {
    if (key[0] != "P") continue;
    std::vector<WordIndex> context;
    for (std::size_t i = 1; i + 1 < key.size(); ++i) context.push_back(v.lookupIndex(key[i].c_str()));
    context.push_back(NoIndex);
    float was = 0.0f;
    std::memcpy(&was, &bits, 4);
    const Log10Prob* now = first.lookupProb(v.lookupIndex(key.back().c_str()), context.data());
    ASSERT_NE(now, nullptr);
    EXPECT_FLOAT_EQ(*now, was) << testing::PrintToString(key);
  }
  for (const auto& [key, estimate] : extra) {
    const std::vector<WordIndex> context = key[0].empty() ? std::vector<WordIndex>{NoIndex} : ctx(v, {key[0].c_str()});
    const Log10Prob* now = first.lookupProb(v.lookupIndex(key[1].c_str()), context.data());
    ASSERT_NE(now, nullptr) << testing::PrintToString(key);
    EXPECT_FLOAT_EQ(*now, estimate) << testing::PrintToString(key);
  }
  EXPECT_LT(lm_test::worstContextSum(first), 1e-5);

  // Half and half, into this model and into a third one.
  Ngram half(v, 2), third(v, 2);
  ASSERT_TRUE(lm_test::readModelText(half, lm_test::trainedModel(lm_test::kPapers[0], 2)));
  const std::vector<WordIndex> my = ctx(v, {"my"});
  const WordIndex name = v.lookupIndex("name");
  const double expected = mix(*reference.lookupProb(name, my.data()), second.backoffProb(name, my.data(), 1), 0.5);
  half.mixWith(second, 0.5);
  EXPECT_NEAR(*half.lookupProb(name, my.data()), expected, 1e-6);
  EXPECT_LT(lm_test::worstContextSum(half), 1e-5);
  third.mixModels(reference, second, 0.5);
  EXPECT_NEAR(*third.lookupProb(name, my.data()), expected, 1e-6);
  EXPECT_EQ(third.countNgrams(2), half.countNgrams(2));
  EXPECT_LT(lm_test::worstContextSum(third), 1e-5);
}

TEST_F(ModelEditing, MergingKeepsTheWeightsAndReportsItsInsertions) {
  Vocab v;
  Ngram lm(v, 2), other(v, 2);
  ASSERT_TRUE(lm_test::readModelText(lm, lm_test::trainedModel(lm_test::kPapers[0], 2)));
  ASSERT_TRUE(lm_test::readModelText(other, lm_test::trainedModel(lm_test::kPapers[1], 2)));
  const unsigned bigrams = lm.countNgrams(2), unigrams = lm.countNgrams(1);
  const Log10Prob weight = lm.findContext(ctx(v, {"my"}).data())->value().backoffWeight;
  testing::internal::CaptureStdout();
  lm.mergeModel(other, 0.5);
  const std::string out = testing::internal::GetCapturedStdout();
  const unsigned newBigrams = lm.countNgrams(2) - bigrams, newUnigrams = lm.countNgrams(1) - unigrams;
  EXPECT_GT(newBigrams, 0u);
  EXPECT_EQ(out, "Insert " + std::to_string(newBigrams) + " 2-grams\nInsert " + std::to_string(newUnigrams) +
                     " 1-grams\n");
  EXPECT_EQ(lm.findContext(ctx(v, {"my"}).data())->value().backoffWeight, weight);
}

TEST_F(ModelEditing, Rescoring) {
  Vocab v;
  Ngram lm(v, 3), other(v, 3);
  ASSERT_TRUE(lm_test::readModelText(lm, lm_test::trainedModel(lm_test::kPapers[2], 3)));
  ASSERT_TRUE(lm_test::readModelText(other, lm_test::trainedModel(lm_test::kPapers[2], 2)));
  lm.rescoreWith(other);
  const std::vector<WordIndex> we = ctx(v, {"went", "we"});
  const WordIndex to = v.lookupIndex("to");
  ASSERT_NE(lm.lookupProb(to, we.data()), nullptr);
  EXPECT_EQ(*lm.lookupProb(to, we.data()), other.scoreWord(to, we.data()));
  EXPECT_LT(lm_test::worstContextSum(lm), 1e-5);
}

TEST_F(ModelEditing, HesitationRepeats) {
  {
    Vocab v;
    Ngram lm(v, 3);
    ASSERT_TRUE(lm_test::readModelText(lm, lm_test::trainedModel(lm_test::kPapers[0], 3)));
    const auto before = lm_test::modelBySpelling(lm);
    std::ostringstream debug;
    lm.setDebugStream(debug);
    lm.addHesitationRepeats(1.0);
    EXPECT_EQ(debug.str(), "total 0ngrams modified to process hesitate\n");
    EXPECT_EQ(lm_test::modelBySpelling(lm), before);
  }
  Vocab v;
  Ngram lm(v, 3);
  ASSERT_TRUE(lm_test::readModelText(lm, lm_test::trainedModel(lm_test::kPapers[0], 3)));
  const WordIndex is = v.lookupIndex("is"), my = v.lookupIndex("my");
  const WordIndex none[] = {NoIndex};
  const Log10Prob isUnigram = *lm.lookupProb(is, none);
  // "is" (-1.3) repeats, "my" (-1.5) does not.
  const double threshold = (isUnigram + *lm.lookupProb(my, none)) / 2;
  ASSERT_GT(isUnigram, *lm.lookupProb(my, none));
  std::ostringstream debug;
  lm.setDebugStream(debug);
  lm.addHesitationRepeats(threshold);
  const std::vector<WordIndex> afterIs = ctx(v, {"is"}), afterIsIs = ctx(v, {"is", "is"});
  ASSERT_NE(lm.lookupProb(is, afterIs.data()), nullptr);
  EXPECT_EQ(*lm.lookupProb(is, afterIs.data()), isUnigram);
  ASSERT_NE(lm.findContext(afterIsIs.data()), nullptr);
  EXPECT_EQ(lm.findContext(afterIsIs.data())->value().backoffWeight, 0.0f);
  ASSERT_NE(lm.lookupProb(is, afterIsIs.data()), nullptr);
  EXPECT_EQ(*lm.lookupProb(is, afterIsIs.data()), isUnigram);
  EXPECT_EQ(lm.lookupProb(my, ctx(v, {"my"}).data()), nullptr);
  EXPECT_EQ(lm.findContext(ctx(v, {"is", "is", "is"}).data()), nullptr);
  EXPECT_NE(debug.str().find("ngrams modified to process hesitate\n"), std::string::npos);
  EXPECT_EQ(debug.str().find("total 0"), std::string::npos);
}

}  // namespace
}  // namespace ngramkit

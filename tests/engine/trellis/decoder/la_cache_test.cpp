// Look-ahead cache and LM look-ups on hand-made models.
#include "engine/trellis/decoder/la_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/trellis/decoder/dec_types.h"
#include "tests/engine/trellis/decoder/testutil/decode_fixture.h"

namespace {

using trellis::look_ahead;
using trellis::lm_bigram;
using trellis::lm_trigram;

constexpr int32_t kWords = 700;

// A model over kWords ids: unigrams, bigrams per history, trigrams per bigram.
struct HandLm {
  std::vector<int32_t> uni_prob = std::vector<int32_t>(kWords, -1000);
  std::vector<int32_t> uni_bow = std::vector<int32_t>(kWords, 0);
  std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> bi;      // (h, w) -> prob, bow
  std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> tri;                // (h2, h1, w) -> prob
  std::vector<int32_t> bi_start, bi_w2, bi_prob, bi_bow, tri_start, tri_w3, tri_prob;
  trvd::LmBigramView fwd{};
  trvd::LmTrigramView bwd{};

  void finish() {
    bi_start.assign(kWords + 1, 0);
    for (const auto& [k, v] : bi) {
      ++bi_start[k.first + 1];
      bi_w2.push_back(k.second);
      bi_prob.push_back(v.first);
      bi_bow.push_back(v.second);
    }
    for (int32_t w = 1; w <= kWords; ++w) bi_start[w] += bi_start[w - 1];
    tri_start.assign(bi_w2.size() + 1, 0);
    int32_t j = 0;
    for (const auto& [k, v] : bi) {
      tri_start[j + 1] = tri_start[j];
      for (const auto& [t, p] : tri) {
        if (std::get<0>(t) == k.first && std::get<1>(t) == k.second) {
          tri_w3.push_back(std::get<2>(t));
          tri_prob.push_back(p);
          ++tri_start[j + 1];
        }
      }
      ++j;
    }
    const auto bn = static_cast<int32_t>(bi_w2.size());
    fwd = trvd::LmBigramView{kWords, uni_prob.data(), uni_bow.data(), bn, bi_start.data(), bi_w2.data(), bi_prob.data(), bi_bow.data()};
    bwd = trvd::LmTrigramView{kWords,          uni_prob.data(), uni_bow.data(), bn,           bi_start.data(),
                              bi_w2.data(),    bi_prob.data(),  bi_bow.data(),  static_cast<int32_t>(tri_w3.size()),
                              bi_start.data(), bi_w2.data(),    tri_start.data(), tri_w3.data(), tri_prob.data()};
  }
};

// Pronunciations 5, 6, 7 of words 5, 6, 7 at look-ahead nodes 2, 3, 4 of the tree
// 0 <- 1 <- {2, 3}, 0 <- 4; pronunciation 8 of word 750, appended after the model was made.
class LookAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    lm_.bi[{3, 5}] = {-100, 0};
    lm_.bi[{3, 7}] = {-300, 0};
    lm_.bi[{5, 6}] = {-50, 0};
    lm_.uni_prob[6] = -1500;
    lm_.uni_bow[3] = -600;
    lm_.uni_bow[5] = 300;
    lm_.uni_prob[7] = 1800;
    lm_.uni_bow[9] = -40;
    lm_.finish();
    prns_.assign(9, trvd::WordPrnInfo{});
    prns_[5] = {5, 0, 0, 0, 2};
    prns_[6] = {6, 0, 0, 0, 3};
    prns_[7] = {7, 0, 0, 0, 4};
    prns_[8] = {750, 0, 0, 0, 4};
    la_ = {{trvd::NO_SCORE, -1}, {trvd::NO_SCORE, 0}, {trvd::NO_SCORE, 1}, {trvd::NO_SCORE, 1}, {trvd::NO_SCORE, 0}};
    rec_ = decode_fixture::new_record();
    r_ = rec_.get();
    r_->m_pPrnInfo = prns_.data();
    r_->m_nPrnNum = 8;
    r_->m_pLaNodes = la_.data();
    r_->m_nLaNodeNum = static_cast<int32_t>(la_.size());
    r_->m_pForwardLm = &lm_.fwd;
    r_->m_nWordNum = kWords;
    trellis::la_build(r_);
  }
  void TearDown() override { trellis::la_release(r_); }

  std::vector<int32_t> order() const {
    std::vector<int32_t> keys;
    for (const trvd_la_entry* e = r_->m_LaCache.m_pTail; e; e = e->to_head) keys.push_back(e->key);
    return keys;
  }

  HandLm lm_;
  std::vector<trvd::WordPrnInfo> prns_;
  std::vector<trvd::LaNode> la_;
  decode_fixture::Record rec_;
  trvd_inst* r_ = nullptr;
};

TEST_F(LookAhead, BigramsBackOffsAndTheirMaximaUpTheTree) {
  EXPECT_EQ(r_->m_LaCache.m_nLmWeight, 46);
  // History 3: bigram at node 2, clamped back-off -1500 - 600 at node 3, bigram -300 at node 4.
  EXPECT_EQ(look_ahead(r_, 3, 2), -100 * 46);
  EXPECT_EQ(look_ahead(r_, 3, 3), -2032 * 46);
  EXPECT_EQ(look_ahead(r_, 3, 4), -13800);
  EXPECT_EQ(look_ahead(r_, 3, 1), -100 * 46);
  EXPECT_EQ(look_ahead(r_, 3, 0), -100 * 46);
  // History 5: its bigram to 6 unchanged; 1800 + 300 clamped to 2032.
  EXPECT_EQ(look_ahead(r_, 5, 3), -50 * 46);
  EXPECT_EQ(look_ahead(r_, 5, 2), (-1000 + 300) * 46);
  EXPECT_EQ(look_ahead(r_, 5, 4), 2032 * 46);
  // A history without successors backs off everywhere.
  EXPECT_EQ(look_ahead(r_, 9, 2), (-1000 - 40) * 46);
  // The LM weight of DEC_LM_SCALE multiplies.
  r_->m_LaCache.m_nLmWeight = 10;
  EXPECT_EQ(look_ahead(r_, 3, 4), -3000);
}

TEST_F(LookAhead, WordsOutsideTheModel) {
  // The map covers the dictionary's 800 words; history 760 is beyond the model: no bigrams,
  // back-off 0. Word 750 of pronunciation 8 is beyond it too and scores -2032.
  r_->m_nWordNum = 800;
  r_->m_nPrnNum = 9;
  trellis::la_free_map(r_);
  trellis::la_build(r_);
  EXPECT_EQ(r_->m_LaCache.m_nHistNum, 800);
  EXPECT_EQ(look_ahead(r_, 760, 3), -1500 * 46);
  EXPECT_EQ(look_ahead(r_, 760, 4), 1800 * 46);  // max of word 7 (1800) and word 750 (-2032)
  EXPECT_EQ(look_ahead(r_, 3, 4), -300 * 46);
  // Outside the map or the arrays: no look-ahead at all.
  EXPECT_EQ(look_ahead(r_, 800, 3), 0);
  EXPECT_EQ(look_ahead(r_, -1, 3), 0);
  EXPECT_EQ(look_ahead(r_, 3, 5), 0);
}

TEST_F(LookAhead, LeastRecentlyUsedHistoriesGo) {
  const int32_t first = look_ahead(r_, 5, 3);
  for (int32_t w = 6; w < 5 + trellis::kLaEntries; ++w) look_ahead(r_, w, 3);
  ASSERT_NE(r_->m_LaCache.m_ppHistMap[5], nullptr);
  EXPECT_EQ(r_->m_LaCache.m_pTail->key, 5);
  // The 601st history takes the entry of the least recently used one.
  look_ahead(r_, 5 + trellis::kLaEntries, 3);
  EXPECT_EQ(r_->m_LaCache.m_ppHistMap[5], nullptr);
  EXPECT_NE(r_->m_LaCache.m_ppHistMap[5 + trellis::kLaEntries], nullptr);
  EXPECT_EQ(r_->m_LaCache.m_pHead->key, 5 + trellis::kLaEntries);
  EXPECT_EQ(r_->m_LaCache.m_pTail->key, 6);
  // Asked again, the evicted history is computed anew and evicts the next one.
  EXPECT_EQ(look_ahead(r_, 5, 3), first);
  EXPECT_EQ(r_->m_LaCache.m_ppHistMap[6], nullptr);
  EXPECT_EQ(r_->m_LaCache.m_pHead->key, 5);
}

TEST_F(LookAhead, AskingTheHeadAgainKeepsTheOrder) {
  look_ahead(r_, 3, 2);
  look_ahead(r_, 5, 2);
  look_ahead(r_, 9, 2);
  const std::vector<int32_t> before = order();
  ASSERT_EQ(before.back(), 9);
  look_ahead(r_, 9, 3);
  look_ahead(r_, 9, 4);
  EXPECT_EQ(order(), before);
  // A hit on an older entry moves it to the head and keeps the rest in order.
  look_ahead(r_, 3, 2);
  std::vector<int32_t> expected = before;
  expected.erase(std::find(expected.begin(), expected.end(), 3));
  expected.push_back(3);
  EXPECT_EQ(order(), expected);
}

TEST(LmLookups, BigramAndTrigramOfTheBackwardModel) {
  HandLm lm;
  lm.bi[{10, 20}] = {2100, 0};  // stored outside the clamp range: returned as it is
  lm.bi[{10, 30}] = {-200, -700};
  lm.bi[{30, 40}] = {-150, 0};
  lm.tri[{30, 40, 50}] = {-90};
  lm.uni_prob[20] = -500;
  lm.uni_prob[50] = -1700;
  lm.uni_bow[10] = -800;
  lm.uni_bow[40] = -400;
  lm.finish();
  const trvd::LmTrigramView* v = &lm.bwd;
  EXPECT_EQ(lm_bigram(v, 20, 10), 2100);
  EXPECT_EQ(lm_bigram(v, 30, 10), -200);
  EXPECT_EQ(lm_bigram(v, 50, 10), -2032);          // -1700 - 800 clamped
  EXPECT_EQ(lm_bigram(v, 20, 11), -500);           // history without bigrams, back-off 0
  EXPECT_EQ(lm_bigram(v, 20, 900), -500);          // history beyond the model: back-off 0
  EXPECT_EQ(lm_bigram(v, 900, 10), -2032);         // word beyond the model
  // Trigram (50 | 40, 30) found; (20 | 40, 30) backs off through the bigram (30, 40).
  EXPECT_EQ(lm_trigram(v, 50, 40, 30), -90);
  EXPECT_EQ(lm_trigram(v, 20, 40, 30), -500 - 400 + 0);
  EXPECT_EQ(lm_trigram(v, 40, 30, 10), lm_bigram(v, 40, 30) - 700);
  // No bigram (h2, h1): the bigram alone; the unused mark as h2 likewise.
  EXPECT_EQ(lm_trigram(v, 50, 40, 11), lm_bigram(v, 50, 40));
  EXPECT_EQ(lm_trigram(v, 50, 40, 0x7FFFFF00), lm_bigram(v, 50, 40));
  EXPECT_EQ(lm_trigram(v, 50, 40, 900), lm_bigram(v, 50, 40));
  // Sums clamp: -1700 (word 50 back-off from 30) - 700 -> -2032.
  EXPECT_EQ(lm_trigram(v, 50, 30, 10), -2032);
}

TEST(LmLookups, ModelsOfLowerOrderOrNone) {
  HandLm lm;
  lm.finish();
  trvd::LmTrigramView unigram{};
  unigram.word_num = kWords;
  unigram.uni_prob = lm.uni_prob.data();
  unigram.uni_bow = lm.uni_bow.data();
  EXPECT_EQ(lm_bigram(&unigram, 20, 10), -1000);
  EXPECT_EQ(lm_trigram(&unigram, 20, 10, 30), -1000);
  trvd::LmTrigramView none{};
  EXPECT_EQ(lm_bigram(&none, 20, 10), -2032);
  EXPECT_EQ(lm_bigram(nullptr, 20, 10), -2032);
}

}  // namespace

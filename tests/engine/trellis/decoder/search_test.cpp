// The forward pass on hand-built tokens, word ends and trees, over the fixture's resources.
#include "engine/trellis/decoder/search.h"

#include <gtest/gtest.h>

#include "engine/trellis/decoder/la_cache.h"
#include "engine/trellis/decoder/pool.h"
#include "engine/trellis/decoder/state_score.h"
#include "tests/engine/trellis/decoder/testutil/decode_fixture.h"
#include "engine/trellis/trellis_api.h"

namespace {

using namespace trellis;
using decode_fixture::resources;

trvd::LexNode lex(int32_t index, int16_t type, int16_t succ, int32_t first, int32_t la, int16_t exit = 300) {
  trvd::LexNode n{};
  n.index = index;
  n.type = type;
  n.succ_count = succ;
  n.first_succ = first;
  n.look_ahead = la;
  n.exit_cost = exit;
  n.self_cost = 100;
  return n;
}

// A started record over the fixture's resources.
class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources().ok()) << resources().error();
    rec_ = decode_fixture::open_record(resources());
    r_ = rec_.get();
  }
  void TearDown() override { decode_fixture::close_record(r_); }

  // A record of the list at `frame`.
  trvd_word_end* word_end(int32_t word, int32_t frame, int32_t score, int32_t prn = 5) {
    trvd_word_end* w = new_word_end(r_, score, frame, prn, word, 0, 0, nullptr);
    insert_word_end(r_, w);
    return w;
  }
  // A token of class `cls` on hand-built node `i`, on its class's active list.
  trvd_token* token(int32_t i, int32_t cls, int32_t score, int32_t la, trvd_word_end* hist) {
    trvd_token* t = node_token(r_, i);
    t->score = score;
    t->la = la;
    t->hist = hist;
    merge_new_tokens(r_);
    EXPECT_EQ(token_class(t->node), cls);
    return t;
  }
  // Replaces the tree by hand-built nodes (the token table is larger than any of them).
  void use_nodes(std::vector<trvd::LexNode> nodes) {
    nodes_ = std::move(nodes);
    ASSERT_LE(static_cast<int32_t>(nodes_.size()), r_->m_nTokTableSize);
    r_->m_pNodes = nodes_.data();
    r_->m_nNodeNum = static_cast<int32_t>(nodes_.size());
    r_->m_nRootSuccNum = nodes_[0].succ_count;
  }

  decode_fixture::Record rec_;
  trvd_inst* r_ = nullptr;
  std::vector<trvd::LexNode> nodes_;
};

TEST_F(Search, ABetterWordEndOfTheSameFrameBecomesTheBase) {
  // Root 0 -> A-class node 1 -> {3 (la 1), 4 (la 2)}; B-class node 2 -> {5 (la 3), 6 (no la)}.
  use_nodes({lex(0, 0, 2, 1, 0), lex(1, trvd::LEX_FIRST, 2, 3, -1), lex(2, trvd::LEX_LAST, 2, 5, -1),
             lex(3, trvd::LEX_INNER, 1, 7, 1), lex(4, trvd::LEX_INNER, 1, 7, 2), lex(5, trvd::LEX_LAST, 0, 5, 3),
             lex(6, trvd::LEX_LAST, 0, 6, -1), lex(7, trvd::LEX_LAST, 0, 7, -1)});
  const int32_t frame = 4;
  trvd_word_end* h = word_end(7, frame, -200000);
  trvd_word_end* better = word_end(12, frame, -1000);
  trvd_word_end* worse = word_end(9, frame, -900000);
  trvd_word_end** row = r_->m_ppWordEndTable + frame * kWordEndRow;
  row[0] = better;
  row[1] = h;
  row[2] = worse;
  r_->m_pnWordEndCount[frame] = 3;
  // Both tokens carry 700 of acoustic cost since their word began on h.
  const int32_t f = look_ahead(r_, 7, 1);
  const int32_t e = h->score + f - 700;
  trvd_token* a = token(1, CLASS_A, e, f, h);
  trvd_token* b = token(2, CLASS_B, e, f, h);
  propagate_class(r_, CLASS_A);
  propagate_class(r_, CLASS_B);
  const int32_t x = 300;
  for (int32_t node : {3, 4, 5}) {
    const trvd_token* s = r_->m_ppNodeTok[node];
    ASSERT_NE(s, nullptr) << node;
    const int32_t l = nodes_[node].look_ahead;
    const int32_t v = look_ahead(r_, 12, l);
    EXPECT_EQ(s->in_hist, better) << node;
    EXPECT_EQ(s->in_la, v) << node;
    EXPECT_EQ(s->in_score, better->score + v - 700 - x) << node;
  }
  // A successor without a look-ahead index keeps the token's base.
  const trvd_token* plain = r_->m_ppNodeTok[6];
  EXPECT_EQ(plain->in_hist, h);
  EXPECT_EQ(plain->in_la, f);
  EXPECT_EQ(plain->in_score, e - x);
  // The new tokens wait on their classes' new lists.
  EXPECT_EQ(r_->m_TokList[CLASS_A][LIST_NEW].m_pHead->next, r_->m_ppNodeTok[3]);
  EXPECT_EQ(r_->m_TokList[CLASS_C][LIST_NEW].m_pHead->next, r_->m_ppNodeTok[5]);
  (void)a;
  (void)b;
}

TEST_F(Search, ThresholdsFromHistogramAndBeam) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, uint16_t>> bins;  // bin, count (class A)
    int32_t best_below_prev;
    int32_t thresh_below_prev;
  };
  const Case cases[] = {
      {"1600 tokens within 256: the previous best", {{0, 1600}}, 100, 0},
      {"1500 reached in the third bin", {{0, 500}, {1, 500}, {2, 500}}, 100, 512},
      {"too few tokens: down to the beam", {{0, 3}}, 1000, 1000 + 56320},
      {"best more than 220 nat below", {}, 60000, 60000 + 56320},
  };
  for (const Case& c : cases) {
    r_->m_nPrevBest = -50000;
    for (int32_t k = 0; k < 3; ++k) r_->m_nBest[k] = -50000 - c.best_below_prev;
    for (const auto& [bin, count] : c.bins) r_->m_sHist[CLASS_A][bin] = count;
    thresholds(r_);
    EXPECT_EQ(r_->m_nThresh[CLASS_A], -50000 - c.thresh_below_prev) << c.what;
    for (int32_t k = 0; k < 3; ++k) {
      for (uint16_t v : r_->m_sHist[k]) ASSERT_EQ(v, 0) << c.what;
    }
  }
}

TEST_F(Search, PruningKeepsTokensAtOrAboveTheThreshold) {
  use_nodes({lex(0, 0, 3, 1, 0), lex(1, trvd::LEX_FIRST, 1, 4, 1), lex(2, trvd::LEX_FIRST, 1, 4, 2),
             lex(3, trvd::LEX_FIRST, 1, 4, 3), lex(4, trvd::LEX_LAST, 0, 5, -1), lex(5, trvd::LEX_LAST, 0, 6, -1)});
  token(1, CLASS_A, -49999, 0, nullptr);
  token(2, CLASS_A, -50000, 0, nullptr);
  token(3, CLASS_A, -50001, 0, nullptr);
  token(4, CLASS_C, -10, 0, nullptr);
  token(5, CLASS_C, -20, 0, nullptr);
  r_->m_nThresh[CLASS_A] = -50000;
  r_->m_nThresh[CLASS_B] = 0;
  r_->m_nThresh[CLASS_C] = -15;
  r_->m_nBest[CLASS_A] = -49999;
  r_->m_nBest[CLASS_C] = -10;
  prune(r_, 7);
  EXPECT_NE(r_->m_ppNodeTok[1], nullptr);
  EXPECT_NE(r_->m_ppNodeTok[2], nullptr);
  EXPECT_EQ(r_->m_ppNodeTok[3], nullptr);
  EXPECT_NE(r_->m_ppNodeTok[4], nullptr);
  EXPECT_EQ(r_->m_ppNodeTok[5], nullptr);
  EXPECT_EQ(r_->m_pnWordEndCount[7], 1);
  EXPECT_EQ(r_->m_nPrevBest, -10);
  int kept = 0;
  for (const trvd_token* t = r_->m_TokList[CLASS_A][LIST_ACTIVE].m_pHead->next; t; t = t->next) ++kept;
  EXPECT_EQ(kept, 2);
}

TEST_F(Search, TwentyFiveWordEndsFillTwentyTableSlotsAndAllStartWords) {
  // 25 leaves under the root; each leaf's pronunciation cycles through the dictionary's.
  std::vector<trvd::LexNode> nodes{lex(0, 0, 25, 1, 0)};
  for (int32_t i = 1; i <= 25; ++i) nodes.push_back(lex(i, trvd::LEX_SINGLE, 0, 5 + (i - 1) % 20, 1));
  use_nodes(nodes);
  const int32_t t = 9;
  // A silence record of frame t - 1 (the leading silence's exit in step 1).
  trvd_word_end* sil = new_word_end(r_, -100, t - 1, trvd::WORD_SIL, trvd::WORD_SIL, trvd::WORD_SENT_START, 0, nullptr);
  insert_word_end(r_, sil);
  for (int32_t i = 1; i <= 25; ++i) token(i, CLASS_C, -5000 - 10 * i, 0, nullptr);
  r_->m_pnWordEndCount[t - 1] = kWordEndRow;  // step 10 of the frame before capped 25 at 20
  word_ends(r_, t);
  std::vector<trvd_word_end*> ends;
  for (trvd_word_end* w = r_->m_pWordEndList->next; w && w->frame == t - 1; w = w->next) {
    if (w->word != trvd::WORD_SIL) ends.push_back(w);
  }
  ASSERT_EQ(ends.size(), 25u);
  for (std::size_t k = 1; k < ends.size(); ++k) EXPECT_GE(ends[k - 1]->score, ends[k]->score);
  // The best twenty in the row; the silence record never.
  const trvd_word_end* const* row = r_->m_ppWordEndTable + (t - 1) * kWordEndRow;
  for (int32_t k = 0; k < kWordEndRow; ++k) EXPECT_EQ(row[k], ends[k]) << k;
  EXPECT_EQ(r_->m_pnWordEndCount[t - 1], kWordEndRow);
  // Records: score less exit cost and insertion penalty; the best one enters the silence.
  EXPECT_EQ(ends[0]->score, -5010 - 300 - kWordPenalty);
  EXPECT_EQ(r_->m_pSilTok[1][0].score, ends[0]->score);
  EXPECT_EQ(r_->m_pSilTok[1][0].hist, ends[0]);
  // The 25th started words too: its word is the newest history of the look-ahead cache; the
  // silence record started none (its history, "<s>", was never asked for).
  EXPECT_EQ(r_->m_LaCache.m_pHead->key, ends[24]->word);
  EXPECT_EQ(r_->m_LaCache.m_ppHistMap[trvd::WORD_SENT_START], nullptr);
}

TEST_F(Search, WordEndListOrder) {
  struct Step {
    int32_t frame, score;
  };
  // Newest frame first; within a frame descending. A tie with the head goes in front of it, a
  // tie further down behind the tied record.
  const Step steps[] = {{3, -50}, {3, -10}, {3, -30}, {3, -30}, {4, -90}, {4, -5}, {4, -90}, {4, -100}};
  std::vector<trvd_word_end*> made;
  for (const Step& s : steps) made.push_back(word_end(5, s.frame, s.score));
  std::vector<trvd_word_end*> expected = {made[5], made[4], made[6], made[7], made[1], made[2], made[3], made[0]};
  std::vector<trvd_word_end*> got;
  for (trvd_word_end* w = r_->m_pWordEndList->next; w && w->frame != 0; w = w->next) got.push_back(w);
  EXPECT_EQ(got, expected);
}

TEST_F(Search, WordFinalStatesAverageTheBestRightContexts) {
  const trvd::AcPhoneTable& ph = resources().phones();
  const int16_t A = static_cast<int16_t>(decode_fixture::phone_id("A"));
  const int16_t D = static_cast<int16_t>(decode_fixture::phone_id("D"));
  trvd_token tok{};
  tok.node = lex(0, trvd::LEX_LAST, 0, 5, -1);
  tok.node.centre = D;
  tok.node.context = A;
  tok.node.state = 1;
  const int32_t t = 0;
  auto v = [&](int32_t right) { return state_score(r_, t, tri_state(r_, A, D, right, 1)); };
  std::vector<int16_t> ctx;
  r_->m_pRightCtx = ctx.data();
  auto with = [&](std::vector<int16_t> c) {
    ctx = std::move(c);
    r_->m_pRightCtx = ctx.data();
    r_->m_nRightCtxNum = static_cast<int32_t>(ctx.size());
    return token_state_score(r_, &tok, t);
  };
  // Every context of the fixture's model backs off to D's own model: equal scores.
  const int32_t base = v(A);
  EXPECT_EQ(with({A, D, 3, 4, 5}), base);
  EXPECT_EQ(with({A, D}), base);
  EXPECT_EQ(with({A}), base);
  // A context whose map entry lies outside the triphone table, or a phone outside the map, is
  // passed over; with none left the state scores -32768.
  std::vector<int32_t> map(ph.tri_map, ph.tri_map + trvd::MAP_ENTRIES);
  map[trvd::map_index(A, D, 5)] = 60000;
  trvd::AcPhoneTable bad = ph;
  bad.tri_map = map.data();
  r_->m_pAcModelPhone = &bad;
  EXPECT_EQ(with({5, 95}), -32768);
  EXPECT_EQ(with({5, A}), base);
  r_->m_pAcModelPhone = &ph;
}

TEST_F(Search, EveryFrameIsSearchedOnceAndTheEndRecordsSitAfterTheLast) {
  const auto s = decode_fixture::sample({"bad", "cod"});
  const int32_t N = static_cast<int32_t>(s.frames.size());
  const int32_t S = r_->m_nCacheStateNum;
  auto row_scored = [&](int32_t f) {
    const int16_t* row = r_->m_psScoreCache + static_cast<int64_t>(f) * S;
    return std::any_of(row, row + S, [](int16_t v) { return v != 0; });
  };
  for (int32_t i = 0; i < N; ++i) {
    const int rc = TrellisProcessFrame(r_, s.frames[i].data(), i + 1 == N);
    if (i + 1 == N) {
      EXPECT_EQ(rc, 2);
    } else {
      ASSERT_EQ(rc, 0);
      // Frame k's step runs once the frames up to k + 4 are in.
      const int32_t steps = std::max(i + 1 - 4, 0);
      ASSERT_EQ(r_->m_nCurFrame, steps) << i;
      ASSERT_EQ(row_scored(steps), false) << i;
      if (steps > 0) {
        ASSERT_TRUE(row_scored(steps - 1)) << i;
      }
    }
  }
  EXPECT_EQ(r_->m_nCurFrame, N);
  for (int32_t f = 0; f < N; ++f) EXPECT_TRUE(row_scored(f)) << f;
  const trvd_word_end* end = r_->m_pWordEndList->next;
  ASSERT_EQ(end->word, trvd::WORD_SENT_END);
  EXPECT_EQ(end->frame, N);
  ASSERT_NE(end->pred, nullptr);
  EXPECT_EQ(end->pred->word, trvd::WORD_SIL);
  EXPECT_EQ(end->pred->frame, N);
  EXPECT_EQ(end->score, end->pred->score);
  // Every other record lies before the last frame.
  for (const trvd_word_end* w = end->next->next; w; w = w->next) EXPECT_LT(w->frame, N - 1);
}

}  // namespace

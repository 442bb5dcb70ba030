// The forward pass: scoring, histograms, thresholds and pruning (steps 7, 9, 10 and 11).
#include <algorithm>

#include "engine/trellis/decoder/pool.h"
#include "engine/trellis/decoder/search.h"
#include "engine/trellis/decoder/state_score.h"

namespace trellis {

namespace {

// Gives the left context for a word's first phone. Without a record, or with a pronunciation id
// that prn_ok refuses, the context is phone 0.
int32_t last_phone(const trvd_inst* r, const trvd_word_end* w) {
  return w && prn_ok(r, w->prn) ? prn_at(r, w->prn).last_phone : 0;
}

// Word-final states: the mean of the three best scores over the right contexts that the
// dictionary's words begin with (of those present when fewer than three are).
int32_t right_context_score(trvd_inst* r, int32_t left, const trvd::LexNode& n, int32_t t) {
  int32_t top[3] = {0, 0, 0};
  int32_t found = 0;
  const int32_t contexts = r->m_pRightCtx ? r->m_nRightCtxNum : 0;
  for (int32_t k = 0; k < contexts; ++k) {
    const int32_t right = trvd::rd<int16_t>(r->m_pRightCtx, k);
    const int32_t s = tri_state(r, left, n.centre, right, n.state);
    if (s < 0) continue;
    int32_t v = state_score(r, t, s);
    // Insert into the three largest, kept in descending order.
    for (int32_t j = 0; j < std::min(found + 1, 3); ++j) {
      // The test j == found fills a slot not yet taken whatever its value, since scores are mostly
      // negative and would lose to the initial 0. A displaced value moves on to the next place.
      // Scores -50, -20, -90, -30 leave -20, -30, -50, and the result is -100 / 3 = -33.
      if (j == found || v > top[j]) std::swap(v, top[j]);
    }
    found = std::min(found + 1, 3);
  }
  // No context gave a usable state, so the node gets the same floor as a state without Gaussians.
  if (found == 0) return -32768;
  return (top[0] + (found > 1 ? top[1] : 0) + (found > 2 ? top[2] : 0)) / found;
}

}  // namespace

// The node type decides where the contexts come from. Inner nodes hold a model state id.
// Word-first nodes take the left phone from the token's incoming record and the right from the
// node, so their score depends on the path. Word-last nodes hold their left phone, and
// single-phone words take it from the record; both average over right contexts.
int32_t token_state_score(trvd_inst* r, const trvd_token* tok, int32_t t) {
  const trvd::LexNode& n = tok->node;
  switch (n.type) {
    case trvd::LEX_INNER:
      return state_score(r, t, static_cast<uint16_t>(n.state));
    case trvd::LEX_FIRST: {
      const int32_t s = tri_state(r, last_phone(r, tok->in_hist), n.centre, n.context, n.state);
      return s < 0 ? -32768 : state_score(r, t, s);
    }
    case trvd::LEX_LAST:
      return right_context_score(r, n.context, n, t);
    default:
      return right_context_score(r, last_phone(r, tok->in_hist), n, t);
  }
}

// Turns the incoming score of each token into its score at frame t. Propagation and merging must
// be done before, and thresholds needs the histograms and class bests left here.
void score_tokens(trvd_inst* r, int32_t t) {
  for (int32_t& b : r->m_nBest) b = LOG_ZERO;
  // Silence nodes: one state score serves both networks.
  trvd_token* sil0 = r->m_pSilTok[0];
  trvd_token* sil1 = r->m_pSilTok[1];
  // The first and last nodes are the entry and exit of the network and take no state score.
  for (int32_t j = 1; j < r->m_nSilNodeNum - 1; ++j) {
    const bool in0 = valid(sil0[j].in_score), in1 = valid(sil1[j].in_score);
    if (!in0 && !in1) continue;
    const int32_t a = state_score(r, t, static_cast<uint16_t>(node_at(r->m_pSilNodes, j).state));
    for (trvd_token* tok : {in0 ? &sil0[j] : nullptr, in1 ? &sil1[j] : nullptr}) {
      if (!tok) continue;
      // State scores are stored halved, so they are doubled here: an incoming -1000 with a state
      // score of -150 gives -1300.
      tok->score = sat(int64_t{tok->in_score} + 2 * a);
      tok->la = tok->in_la;
      tok->hist = tok->in_hist;
      tok->in_score = LOG_ZERO;
    }
    // Only the leading network feeds the class A best, and prune likewise thresholds only that
    // network.
    if (in0) r->m_nBest[CLASS_A] = std::max(r->m_nBest[CLASS_A], sil0[j].score);
  }
  for (int32_t cls = CLASS_A; cls <= CLASS_C; ++cls) {
    uint16_t* hist = r->m_sHist[cls];
    int32_t& best = r->m_nBest[cls];
    for (trvd_token* tok = r->m_TokList[cls][LIST_ACTIVE].m_pHead->next; tok; tok = tok->next) {
      const int32_t a = token_state_score(r, tok, t);
      tok->score = valid(tok->in_score) ? sat(int64_t{tok->in_score} + 2 * a) : LOG_ZERO;
      tok->la = tok->in_la;
      tok->hist = tok->in_hist;
      // Bins are 256 wide and count down from the previous frame's best. With a best of -5000, a
      // score of -5600 falls in bin 2, while -4900 gives bin -1 and is not counted.
      const int64_t bin = (int64_t{r->m_nPrevBest} - tok->score) >> 8;
      if (bin >= 0 && bin < kHistBins && hist[bin] < UINT16_MAX) ++hist[bin];
      best = std::max(best, tok->score);
      // Seeds the next frame with the self-loop. The incoming look-ahead and history stay in
      // place, so a token that remains in its state keeps both.
      tok->in_score = valid(tok->score) ? sat(int64_t{tok->score} - scaled16(r->m_fAcScale, tok->node.self_cost)) : LOG_ZERO;
    }
  }
}

// Walks down from the previous best until the counted tokens reach the class limit or the beam
// floor is met. With a previous best of -5000, a best of -4800 and a beam of 1000, the threshold
// stops at -5800; if the limit is reached in bin 2 it is -5512. It must run before prune replaces
// m_nPrevBest, to which the bins refer.
void thresholds(trvd_inst* r) {
  for (int32_t cls = CLASS_A; cls <= CLASS_C; ++cls) {
    uint16_t* hist = r->m_sHist[cls];
    const int64_t floor = int64_t{r->m_nBest[cls]} - r->m_nBeam[cls];
    int64_t thr = r->m_nPrevBest;
    int32_t sum = 0;
    int32_t bin = 0;
    while (bin < kHistBins) {
      sum += hist[bin];
      hist[bin++] = 0;
      if (sum >= kHistLimit[cls]) break;
      thr -= 256;
      if (thr < floor) {
        thr = floor;
        break;
      }
    }
    // The walk clears the bins it visits; the rest must be cleared too, or they would add to the
    // next frame's counts.
    std::fill(hist + bin, hist + kHistBins, uint16_t{0});
    r->m_nThresh[cls] = static_cast<int32_t>(std::clamp<int64_t>(thr, INT32_MIN, INT32_MAX));
  }
}

void prune(trvd_inst* r, int32_t t) {
  trvd_token* sil0 = r->m_pSilTok[0];
  for (int32_t j = 1; j < r->m_nSilNodeNum - 1; ++j) {
    if (valid(sil0[j].score) && sil0[j].score < r->m_nThresh[CLASS_A]) sil0[j].score = LOG_ZERO;
  }
  int32_t kept_c = 0;
  for (int32_t cls = CLASS_A; cls <= CLASS_C; ++cls) {
    trvd_tok_list& list = r->m_TokList[cls][LIST_ACTIVE];
    // The list head is a sentinel, so removing the first token needs no special case.
    trvd_token* prev = list.m_pHead;
    for (trvd_token* tok = prev->next; tok;) {
      trvd_token* next = tok->next;
      if (!valid(tok->score) || tok->score < r->m_nThresh[cls]) {
        prev->next = next;
        // The node's entry goes before the token returns to the pool; otherwise a lookup by node
        // would reach a recycled token.
        r->m_ppNodeTok[tok->node.index] = nullptr;
        pool_give(r->m_pTokPool, tok);
      } else {
        prev = tok;
        if (cls == CLASS_C) ++kept_c;
      }
      tok = next;
    }
    // The last token may have been removed. For an emptied list the tail is the head again.
    list.m_pTail = prev;
  }
  if (t >= 0 && t < kMaxFrames) r->m_pnWordEndCount[t] = std::min(kept_c, kWordEndRow);
  // Becomes the zero point of the next frame's histograms, so it changes only after this frame's
  // thresholds are set.
  r->m_nPrevBest = *std::max_element(r->m_nBest, r->m_nBest + 3);
}

}  // namespace trellis

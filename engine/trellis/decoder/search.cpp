// The forward pass: records, tokens, propagation and word ends (steps 1 to 6 and 8).
#include "engine/trellis/decoder/search.h"

#include <algorithm>

#include "engine/trellis/decoder/la_cache.h"
#include "engine/trellis/decoder/pool.h"

namespace trellis {

// Advances all partial word sequences by one frame per search_step, keeping one token for each
// lexicon node in use plus two fixed silence networks. Propagation reads a token's score and
// offers candidates to the in_ fields of its successors, so the result of one frame does not feed
// itself. Tokens that complete a word become word-end records, chained through pred to their
// history, and these start new words and the silence between words. seed_search has to come before
// the first step, and finish_search closes the sequence after the last.
trvd_word_end* new_word_end(trvd_inst* r, int32_t score, int32_t frame, int32_t prn, int32_t word, int32_t prev,
                            int32_t prev2, trvd_word_end* pred) {
  auto* w = take<trvd_word_end>(r->m_pWordEndPool);
  *w = trvd_word_end{score, frame, prn, word, prev, prev2, pred, nullptr};
  return w;
}

// The newest frame stands at the front, and within it scores descend: adding 70 to 90, 50 gives
// 90, 70, 50. word_ends depends on this when it stops at the first record of another frame.
void insert_word_end(trvd_inst* r, trvd_word_end* w) {
  trvd_word_end* head = r->m_pWordEndList->next;
  if (!head || w->frame != head->frame || w->score >= head->score) {
    w->next = head;
    r->m_pWordEndList->next = w;
    return;
  }
  trvd_word_end* at = head;
  while (at->next && at->next->frame == w->frame && at->next->score >= w->score) at = at->next;
  w->next = at->next;
  at->next = w;
}

namespace {

void append(trvd_tok_list& list, trvd_token* tok) {
  tok->next = nullptr;
  // The list has a sentinel, so m_pTail is never null and an empty list needs no special case.
  list.m_pTail->next = tok;
  list.m_pTail = tok;
}

// Offers a candidate to a token's incoming score.
inline void offer(trvd_token* tok, int64_t cand, int32_t la, trvd_word_end* hist) {
  const int32_t v = sat(cand);
  // Strictly greater, so the first of several equal candidates keeps its history.
  if (v > tok->in_score) {
    tok->in_score = v;
    tok->in_la = la;
    tok->in_hist = hist;
  }
}

}  // namespace

trvd_token* node_token(trvd_inst* r, int32_t i) {
  // A reference into the table, so the assignment at the end registers the new token and later
  // calls for the node return the same one.
  trvd_token*& slot = r->m_ppNodeTok[i];
  if (slot) return slot;
  auto* tok = take<trvd_token>(r->m_pTokPool);
  tok->node = node_at(r->m_pNodes, i);
  tok->node.index = i;  // the token table is cleared through it
  // The pool's zero fill would count as a real score, since 0 is what the search starts with.
  tok->score = tok->in_score = LOG_ZERO;
  // Goes to the new list, so a walk over the active list in propagate_class does not meet tokens
  // created during it.
  append(r->m_TokList[token_class(tok->node)][LIST_NEW], tok);
  return slot = tok;
}

void propagate_silence(trvd_inst* r, int net, int32_t from) {
  trvd_token* tok = r->m_pSilTok[net];
  const int32_t n = r->m_nSilNodeNum;
  // The last node is the exit: it collects a score but has nothing to pass on.
  for (int32_t j = from; j < n - 1; ++j) {
    if (!valid(tok[j].score)) continue;
    const trvd::LexNode node = node_at(r->m_pSilNodes, j);
    for (int32_t k = node.first_succ; k < node.first_succ + node.succ_count; ++k) {
      const int32_t to = trvd::rd<int32_t>(r->m_pSilSucc, k);
      if (to < 0 || to >= n) continue;
      const int32_t cost = trvd::rd<int16_t>(r->m_pSilCost, k);
      offer(&tok[to], int64_t{tok[j].score} - scaled(r->m_fAcScale, cost), tok[j].la, tok[j].hist);
    }
  }
}

void start_words(trvd_inst* r, trvd_word_end* R) {
  const int32_t w = hist_word(R);
  const int32_t last = std::min(r->m_nRootSuccNum, r->m_nNodeNum - 1);
  for (int32_t i = 1; i <= last; ++i) {
    trvd_token* tok = node_token(r, i);
    // A token already above R's bare score is skipped, which saves the look-ahead lookup.
    if (tok->in_score > R->score) continue;
    const int32_t c = tok->node.look_ahead >= 0 ? look_ahead(r, w, tok->node.look_ahead) : 0;
    // The look-ahead is part of the score and is also stored separately, so that propagate_class
    // can take it out again.
    offer(tok, int64_t{R->score} + c, c, R);
  }
}

void leading_silence(trvd_inst* r, int32_t t) {
  // Starts at node 1 because seed_search has already given node 0's successors their scores.
  propagate_silence(r, 0, 1);
  trvd_token& exit = r->m_pSilTok[0][r->m_nSilNodeNum - 1];
  if (!valid(exit.in_score)) return;
  // The silence ended in the frame before t, hence t - 1.
  trvd_word_end* R = new_word_end(r, sat(int64_t{exit.in_score} - kWordPenalty), t - 1, trvd::WORD_SIL,
                                  trvd::WORD_SIL, trvd::WORD_SENT_START, 0, exit.in_hist);
  insert_word_end(r, R);
  start_words(r, R);
  // The exit score has been used up; left in place, it would produce another word end in the next
  // step.
  exit.in_score = LOG_ZERO;
}

void between_silence(trvd_inst* r, int32_t t) {
  propagate_silence(r, 1, 0);
  trvd_token* tok = r->m_pSilTok[1];
  // The entry has handed on its score and must be empty before word_ends looks for the next best
  // one.
  tok[0].score = LOG_ZERO;
  trvd_token& exit = tok[r->m_nSilNodeNum - 1];
  if (!valid(exit.in_score)) return;
  trvd_word_end* h = exit.in_hist;
  // The record keeps the words before the silence as prev and prev2, which lets word_ends look
  // past it.
  trvd_word_end* R = new_word_end(r, sat(int64_t{exit.in_score} - kWordPenalty), t - 1, trvd::WORD_SIL,
                                  trvd::WORD_SIL, h ? h->word : 0, h ? h->prev : 0, h);
  insert_word_end(r, R);
  start_words(r, R);
  exit.in_score = LOG_ZERO;
}

// Passes active tokens to their successors, here a contiguous index range, unlike the silence
// networks with their successor table. Where a successor has its own look-ahead value, the old one
// is replaced and the history chosen anew.
void propagate_class(trvd_inst* r, int32_t cls) {
  for (trvd_token* p = r->m_TokList[cls][LIST_ACTIVE].m_pHead->next; p; p = p->next) {
    const int32_t e = p->score;
    if (!valid(e)) continue;
    const int32_t f = p->la;
    trvd_word_end* h = p->hist;
    const int32_t x = scaled16(r->m_fAcScale, p->node.exit_cost);
    const int32_t first = std::max(p->node.first_succ, 0);
    const int32_t end = std::min(p->node.first_succ + p->node.succ_count, r->m_nNodeNum);
    for (int32_t i = first; i < end; ++i) {
      trvd_token* s = node_token(r, i);
      const int32_t l = s->node.look_ahead;
      if (l < 0 || !h) {
        // Without a look-ahead or a history there is nothing to exchange, so the old value f
        // travels on.
        offer(s, int64_t{e} - x, f, h);
        continue;
      }
      // The best base among the history and the kept word ends of its frame.
      int32_t o = look_ahead(r, hist_word(h), l);
      int64_t best = int64_t{o} + h->score;
      trvd_word_end* base = h;
      if (h->frame >= 0 && h->frame < kMaxFrames) {
        const int32_t count = std::min(r->m_pnWordEndCount[h->frame], kWordEndRow);
        trvd_word_end* const* row = r->m_ppWordEndTable + static_cast<int64_t>(h->frame) * kWordEndRow;
        for (int32_t k = 0; k < count; ++k) {
          trvd_word_end* w = row[k];
          if (!w) continue;
          const int32_t v = look_ahead(r, hist_word(w), l);
          // A different word end of the same frame may become the history if its score plus
          // look-ahead is better; a tie keeps the earlier choice.
          if (int64_t{v} + w->score > best) {
            best = int64_t{v} + w->score;
            o = v;
            base = w;
          }
        }
      }
      // e - h->score - f is what was gained since the history. With h->score 1000, e 850, f -50, x
      // 10 and o -30 from h itself, best is 970 and the offer is 860, that is 1000 - 100 - 10 -
      // 30.
      offer(s, best - h->score + e - x - f, o, base);
    }
  }
}

void word_ends(trvd_inst* r, int32_t t) {
  trvd_token* p = r->m_TokList[CLASS_C][LIST_ACTIVE].m_pHead->next;
  if (!p) return;
  for (; p; p = p->next) {
    trvd_word_end* h = p->hist;
    // For tokens of this class first_succ is used as a pronunciation index, not as a successor.
    const int32_t prn = p->node.first_succ;
    const int32_t word = prn_ok(r, prn) ? prn_at(r, prn).word_id : 0;
    int32_t prev = 0, prev2 = 0;
    if (h) {
      const bool sil = h->word == trvd::WORD_SIL;
      // Silence is passed over, so a word after a pause gets the same two predecessors as one that
      // follows directly.
      prev = sil ? h->prev : h->word;
      prev2 = sil ? h->prev2 : h->prev;
    }
    const int64_t score = int64_t{p->score} - scaled16(r->m_fAcScale, p->node.exit_cost) - kWordPenalty;
    insert_word_end(r, new_word_end(r, sat(score), t - 1, prn, word, prev, prev2, h));
  }
  // The kept word ends of frame t - 1 go into its table row; all of them start words.
  const int32_t f = t - 1;
  const bool row_ok = f >= 0 && f < kMaxFrames;
  const int32_t count = row_ok ? std::min(r->m_pnWordEndCount[f], kWordEndRow) : 0;
  trvd_word_end** row = row_ok ? r->m_ppWordEndTable + static_cast<int64_t>(f) * kWordEndRow : nullptr;
  trvd_token& entry = r->m_pSilTok[1][0];
  int32_t written = 0;
  for (trvd_word_end* w = r->m_pWordEndList->next; w && w->frame == f; w = w->next) {
    // Silence ends of this frame come from leading_silence, which has already started words from
    // them.
    if (w->word == trvd::WORD_SIL) continue;
    // The row limits what propagate_class may choose from later; word ends beyond it still start
    // words.
    if (written < count) row[written++] = w;
    if (w->score > entry.score) {
      entry.score = w->score;
      entry.hist = w;
    }
    start_words(r, w);
  }
}

void merge_new_tokens(trvd_inst* r) {
  for (auto& lists : r->m_TokList) {
    trvd_tok_list& active = lists[LIST_ACTIVE];
    trvd_tok_list& fresh = lists[LIST_NEW];
    trvd_token* first = fresh.m_pHead->next;
    if (!first) continue;
    // Puts the whole new list in front of the active one without walking either. If the active
    // list was empty, its tail must move to the last new token.
    fresh.m_pTail->next = active.m_pHead->next;
    if (!active.m_pHead->next) active.m_pTail = fresh.m_pTail;
    active.m_pHead->next = first;
    fresh.m_pHead->next = nullptr;
    fresh.m_pTail = fresh.m_pHead;
  }
}

void seed_search(trvd_inst* r) {
  trvd_word_end* start = new_word_end(r, 0, 0, trvd::WORD_SENT_START, trvd::WORD_SENT_START, 0, 0, nullptr);
  insert_word_end(r, start);
  trvd_token* tok = r->m_pSilTok[0];
  tok[0].score = 0;
  tok[0].hist = start;
  const trvd::LexNode entry = node_at(r->m_pSilNodes, 0);
  for (int32_t k = entry.first_succ; k < entry.first_succ + entry.succ_count; ++k) {
    const int32_t to = trvd::rd<int32_t>(r->m_pSilSucc, k);
    if (to < 0 || to >= r->m_nSilNodeNum) continue;
    tok[to].in_score = -scaled16(r->m_fAcScale, trvd::rd<int16_t>(r->m_pSilCost, k));
    tok[to].in_la = 0;
    tok[to].in_hist = start;
  }
}

// The order matters: word_ends fills the entry that between_silence propagates, and new tokens
// join the active lists after propagation, so they are first passed on in the next step.
void search_step(trvd_inst* r, int32_t t) {
  leading_silence(r, t);
  propagate_class(r, CLASS_A);
  propagate_class(r, CLASS_B);
  word_ends(r, t);
  between_silence(r, t);
  merge_new_tokens(r);
  score_tokens(r, t);
  thresholds(r);
  prune(r, t);
}

bool finish_search(trvd_inst* r) {
  propagate_silence(r, 1, 0);
  trvd_token& exit = r->m_pSilTok[1][r->m_nSilNodeNum - 1];
  // No path has reached the end of the closing silence, so there is no complete sequence and the
  // word-end list stays as it is.
  if (!valid(exit.in_score)) return false;
  trvd_word_end* W = exit.in_hist;
  const int32_t score = sat(int64_t{exit.in_score} - kWordPenalty);
  const int32_t prev = W ? W->word : 0, prev2 = W ? W->prev : 0;
  trvd_word_end* S = new_word_end(r, score, r->m_nFrameNum, trvd::WORD_SIL, trvd::WORD_SIL, prev, prev2, W);
  insert_word_end(r, S);
  // Has the score and frame of S and points back to it, so following pred from the sentence end
  // passes the final silence first.
  insert_word_end(r, new_word_end(r, score, r->m_nFrameNum, trvd::WORD_SENT_END, trvd::WORD_SENT_END, prev, prev2, S));
  exit.in_score = LOG_ZERO;
  return true;
}

}  // namespace trellis

// The backward pass: frame buckets of the word-end records, candidates and their boundary
// windows, the rescoring of the expanded word or silence, and the main loop.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/trellis/decoder/la_cache.h"
#include "engine/trellis/decoder/lattice.h"
#include "engine/trellis/decoder/pool.h"
#include "engine/trellis/decoder/state_score.h"

namespace trellis {

namespace {

// Iterative quicksort with the middle element as pivot; ranges wait on `stack` (the larger
// one, so the stack stays within log2 of the range).
template <class T, class Key>
void quicksort(T* a, int32_t n, int32_t* stack, int32_t stack_size, Key key) {
  if (n < 2) return;
  int32_t top = 0;
  stack[top++] = 0;
  stack[top++] = n - 1;
  while (top > 0) {
    int32_t hi = stack[--top];
    int32_t lo = stack[--top];
    while (lo < hi) {
      // The pivot is a copied key, so it stays fixed while the elements move. Both scans stop at a
      // key equal to it, which keeps them inside the range without index checks.
      const auto pivot = key(a[lo + (hi - lo) / 2]);
      int32_t i = lo, j = hi;
      while (i <= j) {
        while (key(a[i]) < pivot) ++i;
        while (pivot < key(a[j])) --j;
        if (i <= j) std::swap(a[i++], a[j--]);
      }
      // Loop on the smaller side, keep the larger.
      if (j - lo < hi - i) {
        // Each range takes two slots. As the loop goes on with the smaller side, at most 31 ranges
        // of an int32_t count can wait, which is 62 slots of the 800.
        if (i < hi && top + 2 <= stack_size) {
          stack[top++] = i;
          stack[top++] = hi;
        }
        hi = j;
      } else {
        if (lo < j && top + 2 <= stack_size) {
          stack[top++] = lo;
          stack[top++] = j;
        }
        lo = i;
      }
    }
  }
}

int32_t bucket_end(const trvd_inst* r, int32_t f) { return r->m_pnBucketStart[f + 1]; }

}  // namespace

void sort_records(trvd_word_end** a, int32_t n, int32_t* stack) {
  if (n > 5) {
    quicksort(a, n, stack, kSortStack, [](const trvd_word_end* w) { return w->prn; });
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      if (a[j]->prn < a[i]->prn) std::swap(a[i], a[j]);
    }
  }
}

// Nodes with the same end frame are ordered by `order`, since the quicksort alone gives equal keys
// no fixed order.
void sort_nodes(trvd_lat_wnode** a, int32_t n, int32_t* stack) {
  struct Key {
    int32_t end, order;
    bool operator<(const Key& o) const { return end != o.end ? end < o.end : order < o.order; }
  };
  quicksort(a, n, stack, kSortStack, [](const trvd_lat_wnode* x) { return Key{x->end, x->order}; });
}

// A counting sort by frame: counts go one place up, so the running sums turn them into start
// positions. Two records at frame 0, none at 1 and three at 2 give starts 0, 2, 2, 5.
void build_buckets(trvd_inst* r) {
  const int32_t last_frame = r->m_nFrameNum;
  int32_t* start = r->m_pnBucketStart;
  std::fill(start, start + last_frame + 2, 0);
  int32_t total = 0;
  // The head of the list is passed over; process_backward uses it as the sentence end, which
  // precedes no word.
  trvd_word_end* first = r->m_pWordEndList->next ? r->m_pWordEndList->next->next : nullptr;
  for (trvd_word_end* w = first; w; w = w->next) {
    if (w->frame < 0 || w->frame > last_frame) continue;
    ++start[w->frame + 1];
    ++total;
  }
  for (int32_t f = 1; f <= last_frame + 1; ++f) start[f] += start[f - 1];
  std::free(r->m_ppBucket);
  r->m_ppBucket = static_cast<trvd_word_end**>(std::malloc(sizeof(trvd_word_end*) * std::max(total, 1)));
  if (!r->m_ppBucket) throw std::bad_alloc();
  std::vector<int32_t> fill(start, start + last_frame + 1);
  for (trvd_word_end* w = first; w; w = w->next) {
    if (w->frame < 0 || w->frame > last_frame) continue;
    r->m_ppBucket[fill[w->frame]++] = w;
  }
  for (int32_t f = 0; f <= last_frame; ++f) {
    sort_records(r->m_ppBucket + start[f], start[f + 1] - start[f], r->m_pnSortStack);
  }
}

trvd_word_end* find_record(const trvd_inst* r, int32_t f, int32_t p) {
  if (f < 0 || f > r->m_nFrameNum) return nullptr;
  trvd_word_end* const* b = r->m_ppBucket;
  int32_t lo = r->m_pnBucketStart[f], hi = bucket_end(r, f) - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    if (b[mid]->prn == p) {
      // With two silence records in the frame the search may hit either; a hit on the first moves
      // on to the second, so the result does not depend on the path of the search.
      if (p == trvd::WORD_SIL && mid + 1 < bucket_end(r, f) && b[mid + 1]->prn == p) return b[mid + 1];
      return b[mid];
    }
    if (b[mid]->prn < p) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

namespace {

// Candidates of one expansion: the distinct pronunciations of the records at the frames around
// the forward pass's boundary, each with the window of start frames of the expanded word.
void collect_candidates(trvd_inst* r, const trvd_lat_wnode* x, int32_t L, bool word, Dropped& dropped) {
  // Frames hi_f down to lo_f are searched. That is one frame, the forward boundary, unless the
  // boundary is later than L - 1: with start 47 and L 45, frames 47 down to 44 are searched.
  const int32_t s = x->start;
  const int32_t hi_f = std::max(s, 0);
  const int32_t lo_f = std::max(std::min(s, L - 1), 0);
  const int32_t stamp = ++r->m_nStamp;
  r->m_nCandNum = 0;
  r->m_nGroupNum = 0;
  for (int32_t g = 0; g < kMaxGroups; ++g) {
    r->m_pGroupTable[g] = trvd_group{g, 0, kMaxFrames, 0, 0, UNUSED_MARK, UNUSED_MARK};
  }
  for (int32_t f = std::min(hi_f, r->m_nFrameNum); f >= lo_f; --f) {
    for (int32_t k = r->m_pnBucketStart[f]; k < bucket_end(r, f); ++k) {
      const trvd_word_end* rec = r->m_ppBucket[k];
      const int32_t p = rec->prn;
      // A sentence start is accepted only when silence is expanded, so a path reaches the start
      // through a silence.
      if ((word && rec->word == trvd::WORD_SENT_START) || !prn_ok(r, p) || r->m_pnPrnStamp[p] == stamp) continue;
      r->m_pnPrnStamp[p] = stamp;
      const int32_t group = word ? prn_at(r, p).last_phone : 0;
      if (r->m_nCandNum == kMaxCand || group < 0 || group >= kMaxGroups) {
        ++dropped.candidates;
        continue;
      }
      trvd_cand* c = r->m_ppCand[r->m_nCandNum++];
      *c = trvd_cand{p, rec->word, group, 0, 0, 0, LOG_ZERO, 0, 0, nullptr};
      r->m_pGroupTable[group].used = 1;
    }
  }
  // Start windows: down from the boundary while the pronunciation keeps ending (at most three
  // frames), up while it keeps ending, never after the latest start L.
  r->m_nMinStart = kMaxFrames + 1;
  for (int32_t i = 0; i < r->m_nCandNum; ++i) {
    trvd_cand* c = r->m_ppCand[i];
    int32_t f = hi_f;
    const int32_t lowest = std::max(hi_f - 3, 0);
    while (f >= lowest && find_record(r, f, c->prn)) --f;
    // f stopped on the first frame without a record, so the earliest ending found is f + 1 and the
    // word after it starts at f + 2. With hi_f and lo_f 47, L 60 and records at 46, 47 and 48
    // only, earliest is 47 and latest 49.
    c->earliest = std::min(f + 2, L);
    f = lo_f;
    while (f <= L && find_record(r, f, c->prn)) ++f;
    c->latest = std::min(f, L);
    trvd_group& g = r->m_pGroupTable[c->group];
    g.earliest = std::min(g.earliest, c->earliest);
    g.latest = std::max(g.latest, c->latest);
    r->m_nMinStart = std::min(r->m_nMinStart, c->earliest);
  }
  if (!word) return;
  for (int32_t g = 0; g < kMaxGroups; ++g) {
    if (r->m_pGroupTable[g].used) r->m_ppGroupList[r->m_nGroupNum++] = &r->m_pGroupTable[g];
  }
}

// Offers a score to a chain record's incoming score.
inline void offer(trvd_token* t, int64_t v) {
  const int32_t s = sat(v);
  if (s > t->in_score) t->in_score = s;
}

// Read back as unsigned: the 0xFFFF that build_chain stores for a missing triphone is -1 in the
// int16_t field and comes out as 65535.
inline int32_t chain_state(const trvd_token* t) { return static_cast<uint16_t>(t->node.state); }

// Emission at frame b for a record with a valid offer, LOG_ZERO without one.
inline void emit(trvd_inst* r, trvd_token* t, int32_t b) {
  t->score = valid(t->in_score) ? sat(int64_t{t->in_score} + 2 * state_score_store(r, b, chain_state(t))) : LOG_ZERO;
}

// A candidate's boundary at record `rec` of frame `end`, with the expanded word's score `seg`
// from its start to its end.
inline void consider(trvd_cand* c, const trvd_word_end* rec, int32_t seg, int32_t end) {
  const int64_t v = int64_t{seg} + rec->score;
  // On a tie the boundary found first stays, and both callers go backward in time, so it is the
  // later one. kWordPenalty is the same at every boundary, so it is left out of the comparison and
  // taken off only in `segment`.
  if (v > c->best) {
    c->best = sat(v);
    c->end = end;
    c->segment = sat(int64_t{seg} - kWordPenalty);
    c->rec = const_cast<trvd_word_end*>(rec);
  }
}

// LM score of a candidate before the words w (nearer) and c (farther), weighted.
int32_t candidate_lm(trvd_inst* r, const trvd_cand* cand, int32_t w, int32_t c) {
  if (cand->word == trvd::WORD_SIL) return 0;
  // The model runs backward, so the history is the words that follow. A sentence end as the nearer
  // word has nothing after it, which leaves a bigram.
  const int32_t lm = w == trvd::WORD_SENT_END ? lm_bigram(r->m_pBackwardLm, cand->word, w)
                                              : lm_trigram(r->m_pBackwardLm, cand->word, w, c);
  return sat(int64_t{lm} * r->m_LaCache.m_nLmWeight);
}

// The nodes of the candidates that found a boundary.
void make_nodes(trvd_inst* r, trvd_lat_wnode* x, bool silence) {
  for (int32_t i = 0; i < r->m_nCandNum; ++i) {
    const trvd_cand* c = r->m_ppCand[i];
    if (!c->rec) continue;
    trvd_lat_wnode* n = new_node(r);
    n->end = c->end;
    // The forward pass's start is only a first estimate; when this node is expanded,
    // collect_candidates searches around it.
    n->start = c->rec->pred ? c->rec->pred->frame : 0;
    n->word = c->word;
    n->prn = c->prn;
    n->next_prn = silence ? trvd::WORD_SIL : x->prn;
    n->next_word = silence ? trvd::WORD_SIL : x->word;
    // Silence is transparent to the language model: the words behind it are passed on as context,
    // while next_prn and next_word still record the silence, so that the triphones see it.
    n->ctx1 = silence ? x->ctx1 : x->word;
    n->ctx2 = silence ? x->ctx2 : x->ctx1;
    // fwd covers everything up to the end of n with its own LM score, bwd everything after it.
    // With record score -9000, lm -500, segment -2000, x->lm -300 and x->bwd -4000, fwd is -9500,
    // bwd -6300 and total -15800.
    n->fwd = sat(int64_t{c->rec->score} + c->lm);
    n->bwd = sat(int64_t{c->segment} + x->lm + x->bwd);
    n->lm = c->lm;
    n->total = sat(int64_t{n->fwd} + n->bwd);
    if (!silence) {
      new_arc(r, n, x, c->segment, x->lm);
    } else {
      for (trvd_lat_warc* a = x->out; a; a = a->out_next) {
        trvd_lat_warc* na = new_arc(r, n, a->to, sat(int64_t{a->ac} + c->segment), sat(int64_t{a->to->lm} + x->lm));
        if (a == x->best_out) n->best_out = na;
      }
    }
    insert_sorted(r, NODE_IN_NEW, n);
  }
}

// Lays out the expanded word's states, last first: placeholder, shared states (types 0 and 2),
// then one run of first-phone states (types 1 or 3) per left-context group. False when the
// pronunciation has no usable path in the tree.
bool build_chain(trvd_inst* r, const trvd_lat_wnode* x, Dropped& dropped) {
  const trvd::WordPrnInfo prn = prn_at(r, x->prn);
  trvd::LexNode nodes[kMaxChain];
  int32_t len = 0;
  for (int32_t i = prn.leaf; i > 0 && i < r->m_nNodeNum; i = node_at(r->m_pNodes, i).parent) {
    if (len == kMaxChain - 1) return false;
    nodes[len++] = node_at(r->m_pNodes, i);
  }
  if (len == 0) return false;
  int32_t shared = 0;
  while (shared < len && nodes[shared].type != trvd::LEX_FIRST && nodes[shared].type != trvd::LEX_SINGLE) ++shared;
  r->m_nChainLen = len;
  r->m_nSharedLen = shared;
  const int32_t right = prn_ok(r, x->next_prn) ? prn_at(r, x->next_prn).first_phone : 0;
  // The neighbouring words supply the context the tree does not hold: left for a first phone,
  // right for a last phone, both in the default case.
  auto state_of = [&](const trvd::LexNode& n, int32_t left) -> int16_t {
    int32_t id = -1;
    switch (n.type) {
      case trvd::LEX_INNER: return n.state;
      case trvd::LEX_FIRST: id = tri_state(r, left, n.centre, n.context, n.state); break;
      case trvd::LEX_LAST: id = tri_state(r, n.context, n.centre, right, n.state); break;
      default: id = tri_state(r, left, n.centre, right, n.state); break;
    }
    return static_cast<int16_t>(id < 0 ? 0xFFFF : id);
  };
  auto put = [&](int32_t at, const trvd::LexNode& n, int32_t left, int32_t exit) {
    trvd_token* t = r->m_ppChain[at];
    *t = trvd_token{};
    t->node = n;
    t->node.state = state_of(n, left);
    t->node.exit_cost = static_cast<int16_t>(exit);
    t->score = t->in_score = LOG_ZERO;
  };
  // Exit costs are shifted by one record: each holds the cost of moving to the next record, which
  // is the exit cost of the earlier state being entered. With two shared states, record 0 has that
  // of nodes[0], record 1 that of nodes[1], and each group's `exit` that of nodes[2].
  put(0, trvd::LexNode{}, 0, nodes[0].exit_cost);
  for (int32_t i = 1; i <= shared; ++i) put(i, nodes[i - 1], 0, i < shared ? nodes[i].exit_cost : nodes[i - 1].exit_cost);
  const int32_t run = len - shared;
  int32_t at = shared + 1;
  for (int32_t k = 0; k < r->m_nGroupNum; ++k) {
    trvd_group* g = r->m_ppGroupList[k];
    // A group that does not fit keeps `first` at UNUSED_MARK, and expand_word then skips it and
    // its candidates.
    if (at + run > kMaxChain) {
      ++dropped.groups;
      continue;
    }
    g->first = at;
    g->last = at + run - 1;
    g->exit = nodes[shared].exit_cost;
    for (int32_t j = 0; j < run; ++j) {
      const trvd::LexNode& n = nodes[shared + j];
      put(at + j, n, g->phone, j + 1 < run ? nodes[shared + j + 1].exit_cost : n.exit_cost);
    }
    at += run;
  }
  r->m_nChainRecNum = at;
  return true;
}

}  // namespace

void expand_word(trvd_inst* r, trvd_lat_wnode* x, Dropped* counts) {
  Dropped local;
  Dropped& dropped = counts ? *counts : local;
  r->m_nCandNum = 0;
  if (!prn_ok(r, x->prn)) return;
  // The chain length sets the latest start; the groups come from the candidates.
  const trvd::WordPrnInfo prn = prn_at(r, x->prn);
  int32_t len = 0;
  for (int32_t i = prn.leaf; i > 0 && i < r->m_nNodeNum && len < kMaxChain; i = node_at(r->m_pNodes, i).parent) ++len;
  const int32_t e = x->end;
  // Each state needs at least one frame: a word of 6 states ending at frame 50 cannot start after
  // 45. collect_candidates needs this limit, so the path is measured before the chain is built.
  const int32_t L = e - len + 1;
  collect_candidates(r, x, L, true, dropped);
  if (r->m_nCandNum == 0 || !build_chain(r, x, dropped)) {
    r->m_nCandNum = 0;
    return;
  }
  trvd_token* const* rec = r->m_ppChain;
  const int32_t sh = r->m_nSharedLen;
  const float scale = r->m_fAcScale;
  auto self = [&](const trvd_token* t) { return scaled16(scale, t->node.self_cost); };
  auto exit = [&](const trvd_token* t) { return scaled16(scale, t->node.exit_cost); };
  // At the last frame the recursion enters the chain from the word's end. Without shared states
  // each group's run begins there itself.
  if (sh > 0) {
    rec[1]->in_score = -exit(rec[0]);
    emit(r, rec[1], e);
  } else {
    for (int32_t k = 0; k < r->m_nGroupNum; ++k) {
      const trvd_group* g = r->m_ppGroupList[k];
      if (g->first == UNUSED_MARK) continue;
      rec[g->first]->in_score = -scaled16(scale, g->exit);
      emit(r, rec[g->first], e);
    }
  }
  for (int32_t b = e - 1; b >= r->m_nMinStart; --b) {
    // Taken before this frame's update, so it refers to frame b + 1: no group can be entered until
    // the last shared state has been reached.
    const bool shared_ok = sh == 0 || valid(rec[sh]->score);
    for (int32_t i = 1; i < r->m_nChainRecNum; ++i) rec[i]->in_score = LOG_ZERO;
    for (int32_t i = 1; i <= sh; ++i) {
      const trvd_token* t = rec[i];
      if (!valid(t->score)) continue;
      offer(rec[i], int64_t{t->score} - self(t));
      if (i < sh) offer(rec[i + 1], int64_t{t->score} - exit(t));
    }
    for (int32_t k = 0; k < r->m_nGroupNum; ++k) {
      const trvd_group* g = r->m_ppGroupList[k];
      if (g->first == UNUSED_MARK || !shared_ok || b < g->earliest) continue;
      if (sh > 0) offer(rec[g->first], int64_t{rec[sh]->score} - scaled16(scale, g->exit));
      for (int32_t j = g->first; j <= g->last; ++j) {
        const trvd_token* t = rec[j];
        if (!valid(t->score)) continue;
        offer(rec[j], int64_t{t->score} - self(t));
        if (j < g->last) offer(rec[j + 1], int64_t{t->score} - exit(t));
      }
    }
    // Scores are written only after all offers of the frame, because offers read the scores of
    // frame b + 1; an earlier write would let a path pass several states in one frame.
    for (int32_t i = 1; i <= sh; ++i) emit(r, rec[i], b);
    for (int32_t k = 0; k < r->m_nGroupNum; ++k) {
      const trvd_group* g = r->m_ppGroupList[k];
      if (g->first == UNUSED_MARK || !shared_ok || b < g->earliest) continue;
      for (int32_t j = g->first; j <= g->last; ++j) emit(r, rec[j], b);
    }
    // The run's last record now covers frames b to e, so the predecessor ends at b - 1, and only
    // candidates with a record there can be joined.
    const int32_t end = std::max(b - 1, 0);
    for (int32_t i = 0; i < r->m_nCandNum; ++i) {
      trvd_cand* c = r->m_ppCand[i];
      const trvd_group& g = r->m_pGroupTable[c->group];
      if (b < c->earliest || b > c->latest || g.first == UNUSED_MARK || !valid(rec[g.last]->score)) continue;
      if (const trvd_word_end* w = find_record(r, end, c->prn)) consider(c, w, rec[g.last]->score, end);
    }
  }
  for (int32_t i = 0; i < r->m_nCandNum; ++i) {
    trvd_cand* c = r->m_ppCand[i];
    if (!c->rec) continue;
    // Taken off after the boundary is chosen, so it lowers the word's score without moving the
    // boundary.
    if (sh == 0) c->segment = sat(int64_t{c->segment} - kOnePhonePenalty);
    c->lm = candidate_lm(r, c, x->word, x->ctx1);
  }
  make_nodes(r, x, false);
}

void expand_silence(trvd_inst* r, trvd_lat_wnode* x, Dropped* counts) {
  Dropped local;
  Dropped& dropped = counts ? *counts : local;
  const int32_t e = x->end;
  const int32_t L = e - r->m_nBoundWindow + 1;
  collect_candidates(r, x, L, false, dropped);
  const int32_t n = r->m_nSilNodeNum;
  // Node 0 is the entry and node n - 1 the exit. The silence uses the same records as the word
  // chain, which limits n to 1024.
  if (r->m_nCandNum > 0 && n >= 2 && n <= kMaxChain) {
    trvd_token* const* rec = r->m_ppChain;
    for (int32_t k = 0; k < n; ++k) {
      *rec[k] = trvd_token{};
      rec[k]->node = node_at(r->m_pBackSilNodes, k);
      rec[k]->score = rec[k]->in_score = LOG_ZERO;
    }
    r->m_nChainRecNum = n;
    const float scale = r->m_fAcScale;
    auto arcs = [&](int32_t j, auto&& fn) {
      const trvd::LexNode& node = rec[j]->node;
      for (int32_t k = node.first_succ; k < node.first_succ + node.succ_count; ++k) {
        const int32_t to = trvd::rd<int32_t>(r->m_pBackSilSucc, k);
        if (to >= 0 && to < n) fn(to, scaled16(scale, trvd::rd<int16_t>(r->m_pBackSilCost, k)));
      }
    };
    arcs(0, [&](int32_t to, int32_t cost) {
      rec[to]->in_score = -cost;
      emit(r, rec[to], e);
    });
    trvd_token* exit = rec[n - 1];
    // An exit reached at a comes from scores of frame a + 1, so the silence starts at a + 1 and
    // the predecessor ends at a. The loop therefore goes one step below m_nMinStart: a minimum
    // start of 30 is tested at a = 29, where no more emissions are needed.
    for (int32_t a = e - 1; a >= r->m_nMinStart - 1; --a) {
      for (int32_t j = 1; j < n; ++j) rec[j]->in_score = LOG_ZERO;
      for (int32_t j = 1; j < n - 1; ++j) {
        if (!valid(rec[j]->score)) continue;
        const int32_t score = rec[j]->score;
        arcs(j, [&](int32_t to, int32_t cost) { offer(rec[to], int64_t{score} - cost); });
      }
      if (a >= r->m_nMinStart) {
        for (int32_t j = 1; j < n - 1; ++j) emit(r, rec[j], a);
      }
      if (!valid(exit->in_score)) continue;
      const int32_t end = std::max(a, 0);
      for (int32_t i = 0; i < r->m_nCandNum; ++i) {
        trvd_cand* c = r->m_ppCand[i];
        if (a + 1 < c->earliest || a + 1 > c->latest) continue;
        if (const trvd_word_end* w = find_record(r, end, c->prn)) consider(c, w, exit->in_score, end);
      }
    }
    for (int32_t i = 0; i < r->m_nCandNum; ++i) {
      trvd_cand* c = r->m_ppCand[i];
      if (c->rec) c->lm = candidate_lm(r, c, x->ctx1, x->ctx2);
    }
    make_nodes(r, x, true);
  }
  // Deleted only after make_nodes has linked new arcs to the words behind the silence; otherwise
  // delete_node could remove those words as nodes without in-arcs. If no candidate was joined,
  // they may go too. The caller must not use x afterwards.
  delete_node(r, x);
}

void connect_start(trvd_inst* r, trvd_lat_wnode* x) {
  trvd_lat_wnode* s = r->m_pLatStart;
  if (!s) {
    s = new_node(r);
    s->word = s->prn = s->next_prn = s->next_word = s->ctx1 = s->ctx2 = trvd::WORD_SENT_START;
    s->bwd = LOG_ZERO;
    r->m_pLatStart = s;
  }
  trvd_lat_warc* a = new_arc(r, s, x, 0, x->lm);
  if (x->total > s->bwd) {
    s->bwd = x->total;
    s->best_out = a;
  }
}

void process_backward(trvd_inst* r) {
  release_lattice(r);
  trvd_word_end* E = r->m_pWordEndList ? r->m_pWordEndList->next : nullptr;
  if (!E || E->word != trvd::WORD_SENT_END || !E->pred) return;
  build_buckets(r);
  trvd_word_end* S = E->pred;
  trvd_lat_wnode* end = new_node(r);
  end->end = E->frame;
  end->start = S->frame;
  end->word = end->prn = trvd::WORD_SENT_END;
  end->fwd = end->total = E->score;
  r->m_pLatEnd = end;
  // The search starts from the silence before the sentence end, with the sentence end as its
  // nearer LM context.
  trvd_lat_wnode* sil = new_node(r);
  sil->end = S->frame;
  sil->start = S->pred ? S->pred->frame : 0;
  sil->word = sil->prn = trvd::WORD_SIL;
  sil->next_prn = sil->next_word = sil->ctx1 = trvd::WORD_SENT_END;
  sil->fwd = sil->total = S->score;
  new_arc(r, sil, end, 0, 0);
  insert_sorted(r, NODE_IN_AGENDA, sil);
  Dropped dropped;
  // The agenda is kept with the highest total at its head, so the most promising node is expanded
  // first. x leaves the list before its expansion, but a word stays in the lattice with its arcs.
  while (trvd_lat_wnode* x = r->m_pAgendaHead) {
    remove_from_list(r, x);
    if (x->word == trvd::WORD_SENT_START) {
      connect_start(r, x);
      continue;
    }
    if (x->word == trvd::WORD_SIL) {
      expand_silence(r, x, &dropped);
    } else {
      expand_word(r, x, &dropped);
      // A word that no predecessor reaches is a dead end.
      if (!x->in) {
        delete_node(r, x);
        continue;
      }
    }
    merge_new_nodes(r);
  }
  if (dropped.candidates || dropped.groups) {
    std::printf("TrellisProcessBackWard: %d candidates and %d left-context groups beyond the work stores left out\n",
                dropped.candidates, dropped.groups);
  }
  build_output(r);
  compute_posteriors(r);
}

}  // namespace trellis

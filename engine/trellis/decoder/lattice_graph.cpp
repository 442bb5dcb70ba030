// The lattice under construction: nodes, arcs, deletion, the new-node list and the agenda.
#include <algorithm>
#include <vector>

#include "engine/trellis/decoder/lattice.h"
#include "engine/trellis/decoder/pool.h"

namespace trellis {

namespace {

// Keeps a graph of nodes joined by arcs, where each arc sits on three doubly linked lists at once:
// its source's out-list, its target's in-list and the instance's allocation list. merge_new_nodes
// prunes the new list, folds its nodes into agenda nodes of the same context and moves the rest
// over, with both lists filled through insert_sorted. Removal goes through delete_node, which also
// takes neighbours left without arcs on one side. Nodes and arcs come from pools, so their cells
// are reused once given back.
constexpr int32_t NODE_DEAD = -1;

trvd_lat_wnode*& list_head(trvd_inst* r, int32_t list) { return list == NODE_IN_NEW ? r->m_pNewHead : r->m_pAgendaHead; }
trvd_lat_wnode*& list_tail(trvd_inst* r, int32_t list) { return list == NODE_IN_NEW ? r->m_pNewTail : r->m_pAgendaTail; }

// The arc keeps its own from, to and link fields, so a caller can still read a->to after
// unlinking.
void unlink_in(trvd_lat_warc* a) {
  if (a->in_prev) {
    a->in_prev->in_next = a->in_next;
  } else {
    a->to->in = a->in_next;
  }
  if (a->in_next) a->in_next->in_prev = a->in_prev;
}

void unlink_out(trvd_lat_warc* a) {
  if (a->out_prev) {
    a->out_prev->out_next = a->out_next;
  } else {
    a->from->out = a->out_next;
  }
  if (a->out_next) a->out_next->out_prev = a->out_prev;
  // best_out must not outlive its arc; once it is null, build_output falls back to the first
  // out-arc.
  if (a->from->best_out == a) a->from->best_out = nullptr;
}

void append_out(trvd_lat_wnode* from, trvd_lat_warc* a) {
  a->from = from;
  a->out_next = nullptr;
  a->out_prev = nullptr;
  if (!from->out) {
    from->out = a;
    return;
  }
  // Walks to the tail so that the first out-arc stays first, which matters because it is the
  // default best arc.
  trvd_lat_warc* last = from->out;
  while (last->out_next) last = last->out_next;
  last->out_next = a;
  a->out_prev = last;
}

void free_arc(trvd_inst* r, trvd_lat_warc* a) {
  if (a->alloc_prev) a->alloc_prev->alloc_next = a->alloc_next;
  if (a->alloc_next) {
    a->alloc_next->alloc_prev = a->alloc_prev;
  } else {
    // An arc without a successor is the newest one, so the tail pointer steps back. There is no
    // head pointer to repair.
    r->m_pLastArc = a->alloc_prev;
  }
  pool_give(r->m_pLatArcPool, a);
}

}  // namespace

trvd_lat_wnode* new_node(trvd_inst* r) {
  auto* n = take<trvd_lat_wnode>(r->m_pLatNodePool);
  // build_output takes this mark to mean "not visited yet", so every node has to start with it.
  n->mark = UNUSED_MARK;
  n->alloc_prev = r->m_pLastNode;
  if (r->m_pLastNode) r->m_pLastNode->alloc_next = n;
  r->m_pLastNode = n;
  return n;
}

trvd_lat_warc* new_arc(trvd_inst* r, trvd_lat_wnode* from, trvd_lat_wnode* to, int32_t ac, int32_t lm) {
  auto* a = take<trvd_lat_warc>(r->m_pLatArcPool);
  a->mark = UNUSED_MARK;
  a->ac = ac;
  a->lm = lm;
  a->unused = LOG_ZERO;
  a->to = to;
  append_out(from, a);
  // The pool hands out zero-filled objects, so in_next and in_prev are already null here.
  if (!to->in) {
    to->in = a;
  } else {
    trvd_lat_warc* last = to->in;
    while (last->in_next) last = last->in_next;
    last->in_next = a;
    a->in_prev = last;
  }
  a->alloc_prev = r->m_pLastArc;
  if (r->m_pLastArc) r->m_pLastArc->alloc_next = a;
  r->m_pLastArc = a;
  return a;
}

void remove_from_list(trvd_inst* r, trvd_lat_wnode* n) {
  // Makes the call harmless for a node that is on neither list, including one already marked dead.
  if (n->list != NODE_IN_NEW && n->list != NODE_IN_AGENDA) return;
  if (n->list_prev) {
    n->list_prev->list_next = n->list_next;
  } else {
    list_head(r, n->list) = n->list_next;
  }
  if (n->list_next) {
    n->list_next->list_prev = n->list_prev;
  } else {
    list_tail(r, n->list) = n->list_prev;
  }
  n->list_prev = n->list_next = nullptr;
  n->list = NODE_IN_NONE;
}

// Keeps the list in descending total, with a new node ahead of its equals: inserting 5 into 9, 5,
// 3 gives 9, new 5, old 5, 3.
void insert_sorted(trvd_inst* r, int32_t list, trvd_lat_wnode* n) {
  trvd_lat_wnode*& head = list_head(r, list);
  trvd_lat_wnode*& tail = list_tail(r, list);
  trvd_lat_wnode* at = head;
  while (at && n->total < at->total) at = at->list_next;
  n->list = list;
  n->list_next = at;
  n->list_prev = at ? at->list_prev : tail;
  if (n->list_prev) {
    n->list_prev->list_next = n;
  } else {
    head = n;
  }
  if (at) {
    at->list_prev = n;
  } else {
    tail = n;
  }
}

// Deletes n and, through a work list instead of recursion, every node that loses its last in-arc
// or last out-arc on the way.
void delete_node(trvd_inst* r, trvd_lat_wnode* n) {
  if (n->list == NODE_DEAD) return;
  std::vector<trvd_lat_wnode*> work{n};
  remove_from_list(r, n);
  // Marked dead before its arcs go, so that the loops below cannot queue the same node twice.
  n->list = NODE_DEAD;
  while (!work.empty()) {
    trvd_lat_wnode* d = work.back();
    work.pop_back();
    while (trvd_lat_warc* a = d->out) {
      unlink_out(a);
      unlink_in(a);
      trvd_lat_wnode* to = a->to;
      // The target is read before this call, since the arc's cell goes back to the pool here.
      free_arc(r, a);
      if (!to->in && to->list != NODE_DEAD) {
        remove_from_list(r, to);
        to->list = NODE_DEAD;
        work.push_back(to);
      }
    }
    while (trvd_lat_warc* a = d->in) {
      unlink_in(a);
      unlink_out(a);
      trvd_lat_wnode* from = a->from;
      free_arc(r, a);
      if (!from->out && from->list != NODE_DEAD) {
        remove_from_list(r, from);
        from->list = NODE_DEAD;
        work.push_back(from);
      }
    }
    if (d == r->m_pLatEnd) r->m_pLatEnd = nullptr;
    if (d == r->m_pLatStart) r->m_pLatStart = nullptr;
    if (d->alloc_prev) d->alloc_prev->alloc_next = d->alloc_next;
    if (d->alloc_next) {
      d->alloc_next->alloc_prev = d->alloc_prev;
    } else {
      r->m_pLastNode = d->alloc_prev;
    }
    pool_give(r->m_pLatNodePool, d);
  }
}

void prune_list(trvd_inst* r, int32_t list, int32_t per_bucket) {
  // Clearing the counts is enough: a bucket's threshold is rewritten when its first node arrives,
  // before any comparison with it.
  std::fill(r->m_pnBucketCount, r->m_pnBucketCount + kMaxTimeBuckets, 0);
  for (trvd_lat_wnode* n = list_head(r, list); n;) {
    trvd_lat_wnode* next = n->list_next;
    const int32_t b = std::clamp(n->end / kTimeBucketFrames, 0, kMaxTimeBuckets - 1);
    int32_t& count = r->m_pnBucketCount[b];
    if (count == 0) {
      // The first node met in a bucket always stays and sets the bar. With a total of 1000 and a
      // beam of 300, later ones need more than 700 and a free place among per_bucket.
      r->m_pnBucketThresh[b] = sat(int64_t{n->total} - kNodeBeam);
      count = 1;
    } else if (count < per_bucket && n->total > r->m_pnBucketThresh[b]) {
      ++count;
    } else {
      delete_node(r, n);
    }
    n = next;
  }
}

namespace {

bool same_context(const trvd_lat_wnode* a, const trvd_lat_wnode* b) {
  if (a->end != b->end || a->word != b->word || a->lm != b->lm || a->ctx1 != b->ctx1) return false;
  // Silence and sentence-start nodes must agree in ctx2 as well; for other words a difference
  // there does not prevent a merge.
  if (a->word == trvd::WORD_SIL || a->word == trvd::WORD_SENT_START) return a->ctx2 == b->ctx2;
  return true;
}

bool reaches(const trvd_lat_wnode* n, const trvd_lat_wnode* to) {
  for (const trvd_lat_warc* a = n->out; a; a = a->out_next) {
    if (a->to == to) return true;
  }
  return false;
}

// The survivor takes the other's out-arcs to nodes it does not reach yet; the other goes.
void absorb(trvd_inst* r, trvd_lat_wnode* keep, trvd_lat_wnode* gone) {
  // Fixes the survivor's best arc before foreign arcs are appended.
  if (!keep->best_out) keep->best_out = keep->out;
  for (trvd_lat_warc* a = gone->out; a;) {
    trvd_lat_warc* next = a->out_next;
    if (!reaches(keep, a->to)) {
      // Just the source side changes; the arc keeps its place in the in-list of a->to. Arcs not
      // moved are freed with the other node, and their targets survive because keep still reaches
      // them.
      unlink_out(a);
      append_out(keep, a);
    }
    a = next;
  }
  delete_node(r, gone);
}

}  // namespace

void merge_new_nodes(trvd_inst* r) {
  prune_list(r, NODE_IN_NEW, kNewPerBucket);
  for (trvd_lat_wnode* n = r->m_pNewHead; n;) {
    trvd_lat_wnode* next = n->list_next;
    trvd_lat_wnode* match = r->m_pAgendaHead;
    while (match && !same_context(n, match)) match = match->list_next;
    if (match) {
      if (n->bwd >= match->bwd) {
        // Taken off the new list first, because insert_sorted overwrites the list links without
        // unlinking. On equal bwd the new node wins.
        remove_from_list(r, n);
        absorb(r, n, match);
        insert_sorted(r, NODE_IN_AGENDA, n);
      } else {
        absorb(r, match, n);
      }
    }
    n = next;
  }
  // Nodes without a match have stayed on the new list until now, so they were compared with the
  // agenda but not with one another.
  while (trvd_lat_wnode* n = r->m_pNewHead) {
    remove_from_list(r, n);
    insert_sorted(r, NODE_IN_AGENDA, n);
  }
  prune_list(r, NODE_IN_AGENDA, kAgendaPerBucket);
  // Expansion goes on from the end of the utterance toward its start.
  trvd_lat_wnode* latest = r->m_pAgendaHead;
  if (!latest || !latest->list_next) return;
  for (trvd_lat_wnode* n = latest->list_next; n; n = n->list_next) {
    // On equal ends the later list entry wins: ends 40, 55, 55 select the third node.
    if (n->end >= latest->end) latest = n;
  }
  if (latest == r->m_pAgendaHead) return;
  remove_from_list(r, latest);
  // Linked in by hand, as insert_sorted would put the node back at the place its total gives it.
  // list_prev is already null from the removal.
  latest->list = NODE_IN_AGENDA;
  latest->list_next = r->m_pAgendaHead;
  r->m_pAgendaHead->list_prev = latest;
  r->m_pAgendaHead = latest;
}

}  // namespace trellis

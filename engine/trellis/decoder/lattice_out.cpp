// The output lattice: numbering in time order, node and arc records with their link lists,
// posteriors, the best path with confidences.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/trellis/decoder/lattice.h"
#include "engine/trellis/decoder/pool.h"

namespace trellis {

// Flattens the working lattice into arrays of node and arc records that refer to each other by
// index, then scores and reads them. build_output has to run first, since it numbers the nodes and
// arcs and fills the records. compute_posteriors then sweeps the nodes forward and backward to
// give each arc a probability, and get_result follows the best arcs from the start node, using
// those probabilities as word confidences. release_lattice drops both the working graph and the
// records, so nothing taken from either may be used after it.
void sort_nodes(trvd_lat_wnode** a, int32_t n, int32_t* stack);

namespace {

// Stands for the logarithm of zero, the starting value of every sum in the posterior sweeps.
constexpr double kLogZeroD = -1e10;

// Name of a word from the dictionary (empty for an id outside it).
void word_name(const trvd_inst* r, int32_t word, const char** text, int32_t* len) {
  *text = "";
  *len = 0;
  if (!r->m_pWordInfo || !r->m_pcWordNamePool || word < 0 || word >= r->m_nWordNum) return;
  const auto info = trvd::rd<trvd::WordInfo>(r->m_pWordInfo, word);
  // The sum is formed in 64 bits, so a large offset plus length cannot wrap around and pass the
  // check.
  if (info.name_offset < 0 || info.name_len <= 0 || int64_t{info.name_offset} + info.name_len > r->m_nNamePoolSize) return;
  *text = r->m_pcWordNamePool + info.name_offset;
  *len = info.name_len;
}

// Appends without walking the list: the caller passes the address of the last next field and
// continues from the returned link's own. The zero-filled cell ends the list.
trvd_lat_link* link(trvd_inst* r, int32_t arc, trvd_lat_link** tail_next) {
  auto* l = take<trvd_lat_link>(r->m_pLinkPool);
  l->arc = arc;
  *tail_next = l;
  return l;
}

double log_sum(double x, double y) {
  const double m = std::max(x, y);
  const double d = std::min(x, y) - m;
  // A term more than 6 below the larger one adds under 0.25 percent and is dropped: -1 and -8 give
  // -1, while -2 and -2 give about -1.31. Sums near log zero are set back to kLogZeroD.
  if (d < -6.0) return m < -5e9 ? kLogZeroD : m;
  return m + std::log(1.0 + std::exp(d));
}

// Both parts are divided by 256 and weighted by 0.1. An acoustic part of -2560 after the penalty
// and a language part of 512 give -1.0 + 0.2 = -0.8.
double arc_score(const trvd_lat_arc& a) { return 0.1 * (a.ac_score - kWordPenalty) / 256.0 + 0.1 * a.lm_score / 256.0; }

}  // namespace

void build_output(trvd_inst* r) {
  r->m_nLatNodeNum = r->m_nLatArcNum = 0;
  trvd_lat_wnode* start = r->m_pLatStart;
  if (!start) return;
  // Reachable nodes, depth first, in the order they are met.
  int32_t count = 0;
  // All live nodes are an upper bound for the reachable ones, so neither array needs to grow.
  for (trvd_lat_wnode* n = r->m_pLastNode; n; n = n->alloc_prev) ++count;
  r->m_ppLatNodes = static_cast<trvd_lat_wnode**>(std::malloc(sizeof(trvd_lat_wnode*) * std::max(count, 1)));
  auto** stack = static_cast<trvd_lat_wnode**>(std::malloc(sizeof(trvd_lat_wnode*) * std::max(count, 1)));
  if (!r->m_ppLatNodes || !stack) {
    // The node array already belongs to r and is freed by release_lattice; the stack is local and
    // has to go here.
    std::free(stack);
    throw std::bad_alloc();
  }
  int32_t found = 0, top = 0;
  start->order = found;
  start->mark = 0;
  r->m_ppLatNodes[found++] = start;
  stack[top++] = start;
  while (top > 0) {
    trvd_lat_wnode* n = stack[--top];
    for (trvd_lat_warc* a = n->out; a; a = a->out_next) {
      if (a->to->mark != UNUSED_MARK) continue;
      // Marked when pushed, not when popped, so a node with several in-arcs takes one slot in each
      // array.
      a->to->mark = 0;
      a->to->order = found;
      r->m_ppLatNodes[found++] = a->to;
      stack[top++] = a->to;
    }
  }
  std::free(stack);
  sort_nodes(r->m_ppLatNodes, found, r->m_pnNodeSortStack);
  // From here on the mark is the node's index in the sorted array, which the arc records use as
  // from and to.
  for (int32_t i = 0; i < found; ++i) r->m_ppLatNodes[i]->mark = i;
  // Arcs numbered node by node through the in-arcs (those from numbered nodes).
  int32_t arcs = 0;
  for (int32_t i = 0; i < found; ++i) {
    for (trvd_lat_warc* a = r->m_ppLatNodes[i]->in; a; a = a->in_next) {
      // An in-arc may come from a node that the start does not reach; it gets no number and is
      // left out below. Out-arcs of reached nodes always lead to reached nodes, so they are all
      // numbered.
      a->mark = a->from->mark != UNUSED_MARK ? arcs++ : UNUSED_MARK;
    }
  }
  // At least one element is requested, because calloc may return null for zero and that would look
  // like a failure. The zero fill also supplies the empty link lists and counts.
  r->m_pLatNodeOut = static_cast<trvd_lat_node*>(std::calloc(std::max(found, 1), sizeof(trvd_lat_node)));
  r->m_pLatArcOut = static_cast<trvd_lat_arc*>(std::calloc(std::max(arcs, 1), sizeof(trvd_lat_arc)));
  if (!r->m_pLatNodeOut || !r->m_pLatArcOut) throw std::bad_alloc();
  // Set after both allocations have succeeded, so the counts stay 0 if either one throws.
  r->m_nLatNodeNum = found;
  r->m_nLatArcNum = arcs;
  r->m_nLatStartIndex = start->mark;
  for (int32_t i = 0; i < found; ++i) {
    const trvd_lat_wnode* n = r->m_ppLatNodes[i];
    trvd_lat_node& out = r->m_pLatNodeOut[i];
    out.id = i;
    out.frame = n->end;
    const trvd_lat_warc* best = n->best_out ? n->best_out : n->out;
    out.best_out = best ? best->mark : -1;
    trvd_lat_link** tail = &out.out;
    for (const trvd_lat_warc* a = n->out; a; a = a->out_next) {
      trvd_lat_arc& rec = r->m_pLatArcOut[a->mark];
      rec.index = a->mark;
      rec.from = i;
      rec.to = a->to->mark;
      // An arc carries the word of the node it enters.
      rec.word = a->to->word;
      rec.ac_score = a->ac;
      rec.lm_score = a->lm;
      const char* text = nullptr;
      int32_t len = 0;
      word_name(r, rec.word, &text, &len);
      len = std::min<int32_t>(len, sizeof rec.text - 1);
      std::memcpy(rec.text, text, static_cast<std::size_t>(len));
      rec.text[len] = '\0';
      tail = &link(r, a->mark, tail)->next;
      ++out.out_count;
    }
    tail = &out.in;
    for (const trvd_lat_warc* a = n->in; a; a = a->in_next) {
      if (a->mark == UNUSED_MARK) continue;
      tail = &link(r, a->mark, tail)->next;
      ++out.in_count;
    }
  }
}

// Relies on the index order: an arc's source must come before its target, so that its forward
// value is set before the target reads it. The backward sweep needs the reverse.
void compute_posteriors(trvd_inst* r) {
  const int32_t n = r->m_nLatNodeNum;
  if (n == 0) return;
  trvd_lat_node* nodes = r->m_pLatNodeOut;
  trvd_lat_arc* arcs = r->m_pLatArcOut;
  double z = kLogZeroD;
  for (int32_t i = 0; i < n; ++i) {
    double fwd = kLogZeroD;
    for (const trvd_lat_link* l = nodes[i].in; l; l = l->next) fwd = log_sum(fwd, arc_score(arcs[l->arc]) + arcs[l->arc].forward);
    // forward is the sum at the arc's source, without the arc's own score. The start node has no
    // in-arcs and passes on 0, the logarithm of 1.
    for (const trvd_lat_link* l = nodes[i].out; l; l = l->next) arcs[l->arc].forward = nodes[i].in ? static_cast<float>(fwd) : 0.0f;
    // Ends up as the sum at the last node, which normalises the posteriors.
    z = fwd;
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    double bwd = kLogZeroD;
    for (const trvd_lat_link* l = nodes[i].out; l; l = l->next) bwd = log_sum(bwd, arc_score(arcs[l->arc]) + arcs[l->arc].backward);
    for (const trvd_lat_link* l = nodes[i].in; l; l = l->next) arcs[l->arc].backward = nodes[i].out ? static_cast<float>(bwd) : 0.0f;
  }
  for (int32_t k = 0; k < r->m_nLatArcNum; ++k) {
    trvd_lat_arc& a = arcs[k];
    // Two separate paths of score -1 each give z of about -0.31, so every arc on them gets
    // exp(-0.69), about 0.5.
    a.posterior = static_cast<float>(std::exp(arc_score(a) + a.forward + a.backward - z));
  }
}

namespace {

// The summed posterior of the arcs with A's word (each above 0.001) that overlap at least half
// of A's time span; at most 1.
float confidence(const trvd_inst* r, const trvd_lat_arc& A) {
  const trvd_lat_node* nodes = r->m_pLatNodeOut;
  const int32_t a0 = nodes[A.from].frame, a1 = nodes[A.to].frame;
  double sum = 0;
  for (int32_t k = 0; k < r->m_nLatArcNum; ++k) {
    const trvd_lat_arc& B = r->m_pLatArcOut[k];
    if (B.word != A.word || !(B.posterior > 0.001f)) continue;
    const int32_t overlap = std::min(a1, nodes[B.to].frame) - std::max(a0, nodes[B.from].frame);
    // Doubling the overlap avoids rounding half the span. If A covers 10 to 20, a B from 14 to 30
    // overlaps by 6 and counts; one from 16 overlaps by 4 and does not.
    if (2 * int64_t{overlap} >= a1 - a0) sum += B.posterior;
  }
  return static_cast<float>(std::min(sum, 1.0));
}

void put_text(trvd_word_result& out, const char* text, int32_t len) {
  // Pads a short text with zeros, so no bytes of an earlier result remain in the record.
  std::memset(out.text, 0, sizeof out.text);
  std::memcpy(out.text, text, static_cast<std::size_t>(std::clamp<int32_t>(len, 0, sizeof out.text)));
}

}  // namespace

// On entry *count is the room in out, with 200 assumed if it is not positive; on return it is the
// number of records written. Returns 1 with a count of 0 when there is no usable lattice.
int get_result(trvd_inst* r, trvd_word_result* out, int32_t* count) {
  const int32_t n = r->m_nLatNodeNum;
  const int32_t start = r->m_nLatStartIndex;
  if (!r->m_pLatNodeOut || n <= 0 || start < 0 || start >= n) {
    r->m_nLatNodeNum = 0;
    *count = 0;
    return 1;
  }
  const int32_t capacity = *count > 0 ? *count : 200;
  const trvd_lat_node* nodes = r->m_pLatNodeOut;
  const trvd_lat_arc* arcs = r->m_pLatArcOut;
  // The first word's start: two steps along the best arcs from the start node.
  int32_t first_start = 0;
  if (nodes[start].best_out >= 0) {
    const int32_t s1 = arcs[nodes[start].best_out].to;
    const int32_t a2 = nodes[s1].best_out >= 0 ? nodes[s1].best_out : (nodes[s1].out ? nodes[s1].out->arc : -1);
    // Node records hold just the end frame, so the start comes from the working node, which has
    // the same index in m_ppLatNodes.
    if (a2 >= 0) first_start = r->m_ppLatNodes[arcs[a2].to]->start;
  }
  int32_t written = 0;
  // The step limit ends the walk even if the best arcs formed a cycle, as a path without repeats
  // has no more steps than there are arcs.
  for (int32_t cur = start, steps = 0; nodes[cur].best_out >= 0 && written < capacity && steps <= r->m_nLatArcNum; ++steps) {
    const trvd_lat_arc& A = arcs[nodes[cur].best_out];
    trvd_word_result& rec = out[written++];
    rec.start = nodes[cur].frame;
    rec.end = nodes[A.to].frame;
    if (A.word == trvd::WORD_SENT_START) {
      put_text(rec, "<s>", 3);
      rec.confidence = 0.0f;
      rec.end = first_start;
    } else if (A.word == trvd::WORD_SENT_END) {
      put_text(rec, "</s>", 4);
      rec.confidence = 1.0f;
    } else {
      const char* text = nullptr;
      int32_t len = 0;
      word_name(r, A.word, &text, &len);
      put_text(rec, text, len);
      rec.confidence = confidence(r, A);
    }
    cur = A.to;
  }
  // The second record begins where the sentence start was made to end, so the two meet without a
  // gap or overlap.
  if (written >= 2) out[1].start = first_start;
  *count = written;
  return 0;
}

void release_lattice(trvd_inst* r) {
  // The pools keep their blocks for reuse, so every pointer into them must be cleared below. A
  // repeated call does no harm.
  pool_reset(r->m_pLatNodePool);
  pool_reset(r->m_pLatArcPool);
  pool_reset(r->m_pLinkPool);
  std::free(r->m_pLatNodeOut);
  std::free(r->m_pLatArcOut);
  std::free(r->m_ppLatNodes);
  std::free(r->m_ppBucket);
  r->m_pLatNodeOut = nullptr;
  r->m_pLatArcOut = nullptr;
  r->m_ppLatNodes = nullptr;
  r->m_ppBucket = nullptr;
  r->m_pLatStart = r->m_pLatEnd = nullptr;
  r->m_pNewHead = r->m_pNewTail = nullptr;
  r->m_pAgendaHead = r->m_pAgendaTail = nullptr;
  r->m_pLastNode = nullptr;
  r->m_pLastArc = nullptr;
  r->m_nLatNodeNum = r->m_nLatArcNum = 0;
  r->m_nLatStartIndex = 0;
}

}  // namespace trellis

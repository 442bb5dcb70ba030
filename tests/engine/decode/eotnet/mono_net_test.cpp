// The expected-text network engine: templates, the five builders on small texts, a checker that
// walks every built network, and the working block's limits.
#include "engine/decode/eotnet/mono_net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <utility>
#include <vector>

namespace {
using namespace eotnet;
using text_t = std::vector<std::vector<int>>;

// ---- fixtures --------------------------------------------------------------------------------

// A label head over sentences of words given by their phone counts, and `alts` alternatives.
struct labels {
  // 64-bit elements keep the storage aligned for the records that the accessors lay over it.
  // Offsets in the head are bytes from the start of this storage.
  std::vector<std::uint64_t> mem;
  label_head* head() { return reinterpret_cast<label_head*>(mem.data()); }
  sent_rec* sents() { return reinterpret_cast<sent_rec*>(bytes() + head()->sent_off); }
  word_rec* words() { return reinterpret_cast<word_rec*>(bytes() + head()->word_off); }
  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(mem.data()); }
  labels(const std::vector<std::vector<int>>& text, int alts = 0) {
    int S = static_cast<int>(text.size()), W = 0, P = 0;
    for (const auto& s : text)
      for (int n : s) ++W, P += n;
    // The areas follow each other as head, sentences, words, alternatives, phones. For {{1, 1},
    // {2}} without alternatives there are 2 sentences, 3 words and 4 phones: words start 40 bytes
    // after the head, phones at 112, and the text ends at 224.
    const int so = sizeof(label_head), wo = so + S * 20, ao = wo + W * 24, po = ao + alts * 56;
    // The extra element covers the remainder of the division. Zero filling matters, since the
    // alternative records and the fields not set below are left at 0.
    mem.assign((po + P * 28) / 8 + 1, 0);
    // The head can only be taken once the storage has its size; the record accessors in turn need
    // the offsets written here.
    label_head* h = head();
    h->sent_off = so, h->sent_size = S * 20, h->word_off = wo, h->word_size = W * 24;
    h->alt_off = ao, h->alt_size = alts * 56, h->phone_off = po, h->phone_size = P * 28;
    int w = 0, p = 0;
    for (int s = 0; s < S; ++s) {
      sent_rec& sr = sents()[s];
      // first_word and first_phone index the whole text and keep running across sentences, while a
      // word's position starts again at 0 in each sentence.
      sr.first_word = static_cast<std::int16_t>(w);
      sr.word_count = static_cast<std::int16_t>(text[s].size());
      sr.index = static_cast<std::int16_t>(s);
      for (std::size_t k = 0; k < text[s].size(); ++k, ++w) {
        word_rec& wr = words()[w];
        wr.first_phone = static_cast<std::int16_t>(p);
        wr.phone_count = static_cast<std::int16_t>(text[s][k]);
        wr.sentence = static_cast<std::int16_t>(s);
        wr.position = static_cast<std::int16_t>(k);
        for (int j = 0; j < text[s][k]; ++j, ++p) {
          auto* ph = reinterpret_cast<phone_rec*>(bytes() + po + p * 28);
          ph->index = static_cast<std::int16_t>(p);
          // Ids start at 10, so each phone has an id of its own that differs from its index.
          ph->phone_id = 10 + p;
        }
      }
    }
  }
};

// A working block with guard bytes after the output region.
struct block {
  std::vector<std::uint64_t> out_mem, scratch_mem, third_mem;
  std::size_t out_size;
  build_buffer buf;
  explicit block(std::size_t out = 1 << 20, std::size_t scratch = 1 << 18) : out_size(out) {
    // The 64 extra elements leave at least 505 guard bytes after the region, whatever the
    // remainder of out by 8.
    out_mem.assign(out / 8 + 64, 0);
    // The fill starts at the exact byte where the region ends, not at the next element, so an
    // overrun of a single byte shows even for odd sizes.
    std::memset(reinterpret_cast<std::uint8_t*>(out_mem.data()) + out, 0xA5, out_mem.size() * 8 - out);
    scratch_mem.assign(scratch / 8 + 1, 0);
    third_mem.assign(4, 0);
    // buf points into the three vectors of this object, so a block is handed on by reference; a
    // copy's buf would still point at the first object's memory.
    buf = {out_mem.data(), out, scratch_mem.data(), scratch, third_mem.data(), 32};
  }
  bool guard_intact() const {
    const auto* p = reinterpret_cast<const std::uint8_t*>(out_mem.data());
    for (std::size_t i = out_size; i < out_mem.size() * 8; ++i)
      if (p[i] != 0xA5) return false;
    return true;
  }
  mono_net_head* head() { return reinterpret_cast<mono_net_head*>(out_mem.data()); }
};

// What the checker found in a built network.
struct walked {
  int nodes = 0, written = 0, final_list = 0;
  // These point into the block's output region, so the result may be used only while the block
  // lives and is not built into again.
  std::vector<const mono_arc*> arcs;  // written arcs (before the final list)
  // Tests give each kind of arc its own penalty and count the kind by it.
  int count(int penalty) const {
    return static_cast<int>(std::count_if(arcs.begin(), arcs.end(), [&](const mono_arc* a) { return a->penalty == penalty; }));
  }
  // The written arcs may hold the same pair more than once; the penalty reported is that of the
  // first one.
  bool has(const mono_node* from, const mono_node* to, int* penalty = nullptr) const {
    for (const mono_arc* a : arcs)
      if (a->from == from && a->to == to) {
        if (penalty) *penalty = a->penalty;
        return true;
      }
    return false;
  }
};

// Walks a built network: every node and arc inside the output region, the final list holds each
// distinct (source, target) once grouped by target and matches the in-runs, entry reaches exit.
walked check_network(block& b) {
  walked w;
  mono_net_head* h = b.head();
  const auto* lo = reinterpret_cast<const std::uint8_t*>(b.out_mem.data());
  const auto* hi = lo + b.out_size;
  auto inside = [&](const void* p, std::size_t n) {
    const auto* q = static_cast<const std::uint8_t*>(p);
    return q >= lo && q + n <= hi;
  };
  EXPECT_TRUE(b.guard_intact());
  const net_layout* lay = h->layout;
  w.nodes = lay->node_index;
  const mono_node* nodes = lay->label_area;
  EXPECT_TRUE(inside(nodes, sizeof(mono_node) * w.nodes));
  // Nodes lie in one array starting at label_area, so a range test tells whether a pointer is a
  // node.
  auto is_node = [&](const mono_node* n) { return n >= nodes && n < nodes + w.nodes; };
  for (int i = 0; i < w.nodes; ++i) EXPECT_EQ(nodes[i].index, i);
  const arc_block* ab = h->arcs;
  const mono_arc* copy = nullptr;
  // The in-runs point into the final list, so the lowest in pointer of a node with incoming arcs
  // is where that list begins and the written arcs end.
  for (int i = 0; i < w.nodes; ++i)
    if (nodes[i].in_count > 0 && (!copy || nodes[i].in < copy)) copy = nodes[i].in;
  EXPECT_NE(copy, nullptr);
  // Without an incoming arc anywhere there is no final list, and the pointer arithmetic below
  // would have no start.
  if (!copy) return w;
  w.written = static_cast<int>(copy - ab->first);
  w.final_list = ab->count - w.written;
  EXPECT_TRUE(inside(ab->first, sizeof(mono_arc) * ab->count));
  // The arcs come last in the region, so the total size must end exactly behind the final list.
  EXPECT_EQ(h->total_size, reinterpret_cast<const std::uint8_t*>(ab->first + ab->count) - lo);
  std::set<std::pair<const mono_node*, const mono_node*>> distinct;
  for (int i = 0; i < w.written; ++i) {
    const mono_arc& a = ab->first[i];
    EXPECT_TRUE(is_node(a.from) && is_node(a.to)) << i;
    w.arcs.push_back(&a);
    // A set, because builders may write one pair several times while the final list holds it once.
    distinct.insert({a.from, a.to});
  }
  EXPECT_EQ(static_cast<std::size_t>(w.final_list), distinct.size());
  std::set<std::pair<const mono_node*, const mono_node*>> in_list;
  int runs = 0;
  for (int i = 0; i < w.nodes; ++i) {
    const mono_node& n = nodes[i];
    for (int k = 0; k < n.in_count; ++k) {
      EXPECT_EQ(n.in[k].to, &n);
      // The set spans all nodes, so a failed insert catches a pair that appears twice anywhere in
      // the final list.
      EXPECT_TRUE(in_list.insert({n.in[k].from, n.in[k].to}).second);
    }
    runs += n.in_count;
  }
  // No pair repeats, the runs add up to the list's length and the pairs equal the written ones:
  // together this shows that the runs cover the final list with no arc left over.
  EXPECT_EQ(runs, w.final_list);
  EXPECT_EQ(in_list, distinct);
  // Out-runs: the first out arc and the count agree with the written arcs of that source.
  for (int i = 0; i < w.nodes; ++i) {
    // out_count is taken over the written arcs, so a pair written twice counts twice here, while
    // in_count counts it once.
    const int n = static_cast<int>(std::count_if(w.arcs.begin(), w.arcs.end(), [&](const mono_arc* a) { return a->from == &nodes[i]; }));
    EXPECT_EQ(nodes[i].out_count, n) << i;
  }
  // Entry reaches exit.
  std::set<const mono_node*> seen{h->entry};
  std::deque<const mono_node*> todo{h->entry};
  while (!todo.empty()) {
    const mono_node* n = todo.front();
    todo.pop_front();
    // A node enters the queue only on its first visit; without that, repeats and backward jumps
    // would keep the walk going for ever.
    for (const mono_arc* a : w.arcs)
      if (a->from == n && seen.insert(a->to).second) todo.push_back(a->to);
  }
  EXPECT_TRUE(seen.count(h->exit));
  return w;
}

// ---- templates -------------------------------------------------------------------------------

struct spec_buf {
  std::vector<arc_spec> mem = std::vector<arc_spec>(512);
  spec_list s;
  // The list writes into storage owned here, and cap must stay equal to the vector's size.
  spec_buf() { s.v = mem.data(), s.cap = 512; }
  std::vector<std::vector<int>> entries() const {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < s.count; ++i) out.push_back({s.v[i].from, s.v[i].to, s.v[i].penalty});
    return out;
  }
};

TEST(MonoNetTemplates, Shapes) {
  using E = std::vector<std::vector<int>>;
  // In an entry, numbers from 0 up are children, -1 is the entry and -2 the exit; the third number
  // is the penalty. Arcs may also leave the exit, which is how the pause and alternatives loops go
  // round again.
  struct row {
    const char* what;
    void (*make)(spec_list*);
    E want;
  };
  // The jump limits come first, forward then backward, with -1 for no limit and 0 for none,
  // followed by the two penalties. Steps to the direct neighbour are left out: with three
  // children, 0 to 2 is listed but 0 to 1 is not. Backward jumps include the repeat of a child.
  // Expected entries are in the order they are added, so that order is tested too.
  const row rows[] = {
      {"chain 3", [](spec_list* s) { spec_chain(s, 3, 5); }, {{-1, 0, 5}, {0, 1, 5}, {1, 2, 5}, {2, -2, 5}}},
      {"chain skip 1", [](spec_list* s) { spec_chain_skip(s, 1); }, {{-1, 0, 0}, {0, -2, 0}, {-1, -2, 3}}},
      {"to exit 2", [](spec_list* s) { spec_to_exit(s, 2, 9); }, {{0, -2, 9}, {1, -2, 9}}},
      {"full 2", [](spec_list* s) { spec_full(s, 2); },
       {{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, -2, 0}, {-1, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, -2, 0}}},
      {"parallel 2", [](spec_list* s) { spec_parallel(s, 2); }, {{-1, 0, 0}, {-1, 1, 0}, {0, -2, 0}, {1, -2, 0}}},
      {"pause loop", [](spec_list* s) { spec_pause_loop(s); }, {{-1, 0, 0}, {0, -2, 0}, {-2, 1, 0}, {1, -1, 0}, {-1, -2, 0}}},
      {"alternatives loop, none", [](spec_list* s) { spec_alt_loop(s, 1); }, {{-2, -1, 60}, {-1, 0, 0}, {0, -2, 0}}},
      {"alternatives loop, one", [](spec_list* s) { spec_alt_loop(s, 3); },
       {{-1, 0, 0}, {0, 1, 0}, {1, -2, 0}, {-2, -1, 60}, {-1, 2, 0}, {2, -2, 0}}},
      {"jumps, no limits", [](spec_list* s) { spec_jumps(s, 3, {-1, -1, 4, 6, 0}); },
       {{-1, 2, 4}, {-1, 1, 4}, {0, 2, 4}, {0, 0, 6}, {1, 0, 6}, {1, 1, 6}, {2, 0, 6}, {2, 1, 6}, {2, 2, 6}}},
      {"jumps, limits 0", [](spec_list* s) { spec_jumps(s, 3, {0, 0, 4, 6, 0}); }, {}},
      {"jumps to exit, even sources", [](spec_list* s) { spec_jumps_to_exit(s, 5, {-1, 0, 4, 6, 1}); },
       {{0, -2, 4}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {2, -2, 4}, {2, 4, 4}}},
  };
  for (const auto& r : rows) {
    // The templates append to the list, so each row needs an empty one.
    spec_buf b;
    r.make(&b.s);
    EXPECT_EQ(b.entries(), r.want) << r.what;
  }
}

TEST(MonoNetTemplates, ScalingAndMerging) {
  spec_buf b;
  b.s.add(0, 4, 10);   // forward over 4: x2
  b.s.add(3, -2, 10);  // to the exit at 5: x1
  b.s.add(2, 2, 10);   // repeat: x1
  b.s.add(4, 0, 10);   // back over 4: x3
  b.s.add(0, 1, 0);    // no penalty: unchanged
  // The exit counts as position 5 here. The results fit half the distance as the factor forwards
  // and half the distance plus one backwards: 4 / 2 = 2 for 0 to 4, and 4 / 2 + 1 = 3 for 4 to 0.
  // A repeat has distance 0 and so keeps its penalty.
  spec_scale_by_distance(&b.s, 0, 5);
  EXPECT_EQ(b.entries(), (std::vector<std::vector<int>>{{0, 4, 20}, {3, -2, 10}, {2, 2, 10}, {4, 0, 30}, {0, 1, 0}}));
  spec_buf m;
  m.s.add(1, 2, 7);
  m.s.add(0, 1, 5);
  m.s.add(1, -2, 0);
  m.s.add(1, 2, 3);  // same from/to: the smaller penalty stays
  m.s.add(0, 2, 1);
  // Merging also groups the entries by source, in the order in which the sources first appear:
  // both arcs of 1 come before those of 0, although 0 was added in between.
  spec_merge(&m.s);
  EXPECT_EQ(m.entries(), (std::vector<std::vector<int>>{{1, 2, 3}, {1, -2, 0}, {0, 1, 5}, {0, 2, 1}}));
}

// ---- type 4 ----------------------------------------------------------------------------------

std::vector<std::int16_t> lattice_params(int next, int prev, int word_jump, int speech, int pf = 11, int pb = 13,
                                         int end_pen = 77) {
  // The penalties 11, 13 and 77 are distinct so that count() can tell forward sentence jumps,
  // backward ones and jumps to a sentence's end apart. For the sentence jumps -1 means no limit
  // and 0 none.
  std::vector<std::int16_t> p(16, 0);
  p[0] = static_cast<std::int16_t>(next), p[1] = static_cast<std::int16_t>(prev), p[2] = static_cast<std::int16_t>(word_jump);
  p[7] = static_cast<std::int16_t>(speech), p[8] = static_cast<std::int16_t>(pf), p[9] = static_cast<std::int16_t>(pb);
  p[10] = static_cast<std::int16_t>(end_pen);
  return p;
}

TEST(MonoNetLattice, OneSentenceOneWordOnePhone) {
  labels t(text_t{{1}});
  block b;
  const auto p = lattice_params(-1, -1, 1, 25);
  ASSERT_EQ(mono_net_build_lattice(b.buf, t.head(), p.data()), 0);
  const walked w = check_network(b);
  // 1 phone, 3 "sil", 3 "fil" (three gaps), 12 null nodes.
  EXPECT_EQ(w.nodes, 19);
  const net_layout* lay = b.head()->layout;
  // The speech parameter ends up in the phone node's extra field.
  EXPECT_EQ(lay->label_area[0].extra, 25);
  EXPECT_EQ(lay->label_area[0].type, k_label);
  // Phones come first in the node array, then the "sil" nodes, then the "fil" nodes, one of each
  // for every gap.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(lay->label_area[i].type, k_sil);
  for (int i = 4; i <= 6; ++i) EXPECT_EQ(lay->label_area[i].type, k_fil);
  // Every gap is optional: null nodes and the phone alone lead from entry to exit.
  std::set<const mono_node*> seen{b.head()->entry};
  // Unlike the walk in check_network, this one enters only null and phone nodes, so it would stop
  // short of the exit if any gap had to be passed through its "sil" or "fil".
  std::deque<const mono_node*> todo{b.head()->entry};
  while (!todo.empty()) {
    const mono_node* n = todo.front();
    todo.pop_front();
    for (const mono_arc* a : w.arcs)
      if (a->from == n && (a->to->type == k_null || a->to->type == k_label) && seen.insert(a->to).second)
        todo.push_back(a->to);
  }
  EXPECT_TRUE(seen.count(b.head()->exit));
  EXPECT_TRUE(seen.count(&lay->label_area[0]));
  // A gap is any non-empty sequence of its nodes: self-loops on "sil" and "fil".
  EXPECT_TRUE(w.has(&lay->label_area[1], &lay->label_area[1]));
  // Nodes 4 and 1 are the "fil" and "sil" of one gap, three apart because the three "sil" nodes
  // are stored together; the direct arc lets them alternate.
  EXPECT_TRUE(w.has(&lay->label_area[4], &lay->label_area[1]));
}

// Without limits, four sentences give 3 + 2 + 1 = 6 forward jumps, as the direct neighbour is not
// a jump but the entry is a source, and 4 + 3 + 2 + 1 = 10 backward ones with the repeats. Limit 1
// leaves 3 forward jumps and 4 backward ones.
TEST(MonoNetLattice, WordJumpAndSentenceJumpLimits) {
  struct row {
    int next, prev, word_jump;
    int forward, backward, sentence_end;
  };
  // Four one-word sentences (and a three-word one for the word jump to the sentence end).
  const row rows[] = {
      {-1, -1, 0, 6, 10, 0},  // no limits: every forward jump, every backward one and repeats
      {0, 0, 0, 0, 0, 0},     // limits 0: none
      {1, 1, 0, 3, 4, 0},
      {0, 0, 1, 0, 0, 2},     // word_jump: the two words before the last may end their sentence
  };
  for (const auto& r : rows) {
    labels t(text_t{{1}, {2}, {1, 1, 1}, {1}});
    block b;
    const auto p = lattice_params(r.next, r.prev, r.word_jump, 0);
    ASSERT_EQ(mono_net_build_lattice(b.buf, t.head(), p.data()), 0);
    const walked w = check_network(b);
    EXPECT_EQ(w.count(11), r.forward) << r.next;
    EXPECT_EQ(w.count(13), r.backward) << r.prev;
    EXPECT_EQ(w.count(77), r.sentence_end) << r.word_jump;
  }
}

// ---- type 10 ---------------------------------------------------------------------------------

std::vector<std::int16_t> complex_params(int prev_word, int next_word, int prev_sent = 0, int next_sent = 0) {
  std::vector<std::int16_t> p(16, 0);
  p[0] = 7;   // jump_next_word_penalty (backward jumps)
  p[1] = 10;  // jump_prev_word_penalty (forward jumps)
  // This limits the forward jumps and the next entry the backward ones, the same crossing as with
  // the two penalties above.
  p[2] = static_cast<std::int16_t>(prev_word);
  p[3] = static_cast<std::int16_t>(next_word);
  p[4] = 17, p[5] = 19;
  p[6] = static_cast<std::int16_t>(prev_sent);
  p[7] = static_cast<std::int16_t>(next_sent);
  return p;
}

// Words and gaps alternate, so three words stand at positions 0, 2 and 4 with the gaps at 1 and 3.
// Word 0 to word 2 is 4 / 2 = 2 times 10; the first gap to word 2 is 3 / 2 = 1 times 10. Backwards
// one is added: word 2 to word 0 costs (4 / 2 + 1) * 7 = 21, word 1 to the gap before it (1 / 2 +
// 1) * 7 = 7.
TEST(MonoNetComplex, WordJumps) {
  struct row {
    const char* what;
    int prev_word, next_word;
    int from, to;       // words (gap g written as 10 + g)
    int penalty;        // -1: no such arc
  };
  const row rows[] = {
      {"next word over the gap, free", 0, 0, 0, 1, 0},
      {"no other forward word jump", 0, 0, 0, 2, -1},
      {"no backward jump with limit 0", 0, 0, 1, 1, -1},
      {"skipping a word: distance 4 / 2", 2, 0, 0, 2, 20},
      {"from a gap over a word: 3 / 2", 2, 0, 10, 2, 10},
      {"a repeat costs the backward penalty once", 0, 1, 1, 1, 7},
      {"backward limit 1 reaches the gap before", 0, 1, 1, 10, 7},
      {"backward limit 1 stops there", 0, 1, 1, 0, -1},
      {"backward limit -1: no limit", 0, -1, 2, 0, 21},
  };
  for (const auto& r : rows) {
    labels t(text_t{{2, 1, 1}});
    block b;
    const auto p = complex_params(r.prev_word, r.next_word);
    ASSERT_EQ(mono_net_build_complex(b.buf, t.head(), p.data()), 0) << r.what;
    const walked w = check_network(b);
    const net_layout* lay = b.head()->layout;
    // The builder writes each word's unit into the label record, so these can be read only after
    // the build. A jump runs from the exit of one unit or gap to the entry of another.
    auto from = [&](int i) { return i >= 10 ? lay->gap_slots[i - 10].exit : t.words()[i].unit->exit; };
    auto to = [&](int i) { return i >= 10 ? lay->gap_slots[i - 10].entry : t.words()[i].unit->entry; };
    int pen = -1;
    const bool found = w.has(from(r.from), to(r.to), &pen);
    // Absence is shown as -1 because 0 is a real penalty, that of a free arc.
    EXPECT_EQ(found ? pen : -1, r.penalty) << r.what;
  }
}

TEST(MonoNetComplex, SilvNodesAroundTheBody) {
  labels t(text_t{{1, 1}, {2}});
  block b;
  const auto p = complex_params(1, 1, 1, 1);
  ASSERT_EQ(mono_net_build_complex(b.buf, t.head(), p.data()), 0);
  const walked w = check_network(b);
  const mono_net_head* h = b.head();
  // The entry has one arc, to a silv node that carries what left the entry; the exit one, from another.
  ASSERT_EQ(h->entry->out_count, 1);
  const mono_node* first = h->entry->out->to;
  EXPECT_EQ(first->type, k_silv);
  // The jumps that would leave the entry start at this node instead, hence more than one outgoing
  // arc.
  EXPECT_GT(first->out_count, 1);
  EXPECT_EQ(first->in_count, 1);
  ASSERT_EQ(h->exit->in_count, 1);
  const mono_node* last = h->exit->in->from;
  EXPECT_EQ(last->type, k_silv);
  EXPECT_EQ(last->out_count, 1);
  EXPECT_GE(last->in_count, 1);  // the tail gap's exit
  // Only the gap between the first sentence's two words is counted; the gap between the sentences
  // is not.
  EXPECT_EQ(t.words()[2].gaps_before, 1);  // the second sentence's first word: one word gap before it
}

// ---- types 8, 11, 12 -------------------------------------------------------------------------

TEST(MonoNetAltLoop, LoopJoinsEveryPause) {
  for (int alts : {0, 2}) {
    labels t(text_t{{1, 2, 1}}, alts);
    block b;
    ASSERT_EQ(mono_net_build_alt_loop(b.buf, t.head(), nullptr), 0) << alts;
    const walked w = check_network(b);
    // Gaps: 2 word gaps, head and tail; each enters the loop at 60, plus the loop's own re-entry.
    EXPECT_EQ(w.count(60), 4 + 1) << alts;
    EXPECT_EQ(w.count(3), 3) << alts;  // every word may be skipped
    const net_layout* lay = b.head()->layout;
    // The loop (target of the 60 arcs) enters its children: the first halves and, even with no
    // alternatives, a "sil" node that leads back out of the loop.
    const mono_node* loop = nullptr;
    // All arcs with penalty 60 lead to the loop's entry, its own re-entry included, so it does not
    // matter which of them is kept last.
    for (const mono_arc* a : w.arcs)
      if (a->penalty == 60) loop = a->to;
    ASSERT_NE(loop, nullptr);
    std::vector<const mono_node*> kids;
    for (const mono_arc* a : w.arcs)
      if (a->from == loop && a->to->type != k_null) kids.push_back(a->to);
    // Only the first half of an alternative hangs directly on the loop; the second is reached
    // through the first. With the "sil" node that makes alts + 1 children.
    ASSERT_EQ(kids.size(), static_cast<std::size_t>(alts + 1)) << alts;
    EXPECT_EQ(kids.back()->type, k_sil);
    // Alternative k has its halves at 2k and 2k + 1.
    for (int k = 0; k < alts; ++k) EXPECT_EQ(kids[k], &lay->kind1_area[2 * k]);
    bool back = false;
    // The "sil" node leaves through a null node, and that node's arc back to the loop's entry is
    // what allows another round.
    for (const mono_arc* a : w.arcs)
      if (a->from == kids.back() && a->to->type == k_null)
        back = back || w.has(a->to, loop);
    EXPECT_TRUE(back) << alts;
    for (int i = 0; i < 2 * alts; ++i) EXPECT_EQ(lay->kind1_area[i].type, k_label);
  }
}

// ---- parallel and complex phone networks -----------------------------------------------------

TEST(MonoNetParallel, NPlusTwoNodesTwoNArcs) {
  for (int n : {1, 5}) {
    labels t(text_t{{n}});
    block b;
    ASSERT_EQ(mono_net_build_parallel(b.buf, t.head()), 0);
    const mono_net_head* h = b.head();
    EXPECT_EQ(h->layout->node_index, n + 2);
    // One arc in and one out for every phone. The count has no final list on top, unlike the
    // networks that check_network walks.
    EXPECT_EQ(h->arcs->count, 2 * n);
    // The phones take indexes 0 to n - 1, so the entry and exit follow them.
    EXPECT_EQ(h->entry->index, n);
    EXPECT_EQ(h->exit->index, n + 1);
    for (int i = 0; i < n; ++i) {
      const mono_node& x = h->layout->label_area[i];
      EXPECT_EQ(x.in_count, 1);
      EXPECT_EQ(x.out_count, 1);
      EXPECT_EQ(x.in->from, h->entry);
      EXPECT_EQ(x.out->to, h->exit);
      EXPECT_EQ(x.extra, 0);
    }
  }
}

TEST(MonoNetCplxPhone, ConfusablesInParallel) {
  const std::int16_t conf_a[] = {51, 21, 22};
  const confusable table[] = {{7, conf_a, 3}, {9, nullptr, 0}};
  const std::int16_t phones[] = {7, 30};  // 30 has no entry: alone in its unit
  // The expectations below use four of these: 40 is the penalty of a confusable, 5 and 6 are the
  // contexts before the first and after the last phone, and 131 is the phone id of an entry node.
  const std::int16_t params[] = {1, 2, 40, 5, 6, 131, 3, 0};
  std::vector<std::uint8_t> out(4096);
  ASSERT_EQ(mono_net_build_cplx_phone(out.data(), out.size(), phones, 2, table, 2, params), 0);
  const auto* h = reinterpret_cast<const cplx_head*>(out.data());
  // The first unit has an entry, an exit and four candidates, nodes 0 to 5; the second has an
  // entry, an exit and one phone, nodes 6 to 8. The network's own entry and exit come last, which
  // makes 11.
  EXPECT_EQ(h->node_count, 2 + 6 + 3);
  EXPECT_EQ(h->node_off, 28);
  EXPECT_EQ(h->arc_off, 28 + 20 * h->node_count);
  const auto* nodes = reinterpret_cast<const cplx_node*>(out.data() + h->node_off);
  const auto* arcs = reinterpret_cast<const cplx_arc*>(out.data() + h->arc_off);
  // The first unit: entry, exit, then the expected phone and its three confusables.
  EXPECT_EQ(nodes[0].kind, -1);
  EXPECT_EQ(nodes[0].phone_id, 131);
  EXPECT_EQ(nodes[2].phone_id, 7);
  EXPECT_EQ(nodes[3].phone_id, 51);
  // The context holds the phone before in the upper byte and the phone after in the lower one. It
  // follows the expected text: the second unit's left context is 7, not one of its confusables.
  EXPECT_EQ(nodes[2].context, (5 << 8) | 30);
  EXPECT_EQ(nodes[8].context, (7 << 8) | 6);
  int error = 0, self = 0;
  std::set<int> self_nodes;
  for (int i = 0; i < h->arc_count; ++i) {
    if (arcs[i].penalty == 40) ++error;
    if (arcs[i].from == arcs[i].to) self_nodes.insert(arcs[i].from), ++self;
    EXPECT_EQ(arcs[i].index, i);
  }
  // One error arc for each confusable of phone 7; the expected phones carry none.
  EXPECT_EQ(error, 3);
  EXPECT_EQ(self_nodes, (std::set<int>{2, 4, 5, 8}));  // every candidate but phone 51
  EXPECT_EQ(self, 4);
  for (int i = 0; i < h->node_count; ++i) {
    if (nodes[i].arc_count > 0) {
      // Arcs are grouped by source, so first_arc and arc_count describe a node's whole run.
      EXPECT_EQ(arcs[nodes[i].first_arc].from, i);
    }
  }
  EXPECT_EQ(h->entry, 9);
  EXPECT_EQ(h->exit, 10);
}

// ---- errors and limits -----------------------------------------------------------------------

using build_fn = int (*)(const build_buffer&, label_head*, const std::int16_t*, progress_fn, void*);

TEST(MonoNetErrors, MissingInputsAndOneByteShort) {
  const build_fn builders[] = {mono_net_build_lattice, mono_net_build_complex, mono_net_build_alt_loop};
  // One parameter set serves all three builders, because only the sizes and the return codes
  // matter here.
  const auto p = lattice_params(-1, -1, 1, 0);
  for (build_fn f : builders) {
    labels t(text_t{{2, 1}, {1, 3}}, 1);
    block b;
    EXPECT_EQ(f(b.buf, nullptr, p.data(), nullptr, nullptr), k_missing_input);
    // The change is made to a copy, so b keeps its third region.
    build_buffer no_third = b.buf;
    no_third.third = nullptr;
    EXPECT_EQ(f(no_third, t.head(), p.data(), nullptr, nullptr), k_missing_input);
    // The smallest output region that builds; one byte less ends the build with 520 and writes
    // nothing past the region.
    std::size_t lo = 1, hi = 1 << 16;
    // The search halves the range on the assumption that a size that builds still builds when
    // larger. It ends with lo as the smallest size that succeeds.
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      // Builders write into the label records, so each attempt starts from new labels.
      labels tt(text_t{{2, 1}, {1, 3}}, 1);
      block bb(mid);
      if (f(bb.buf, tt.head(), p.data(), nullptr, nullptr) == 0) hi = mid;
      else lo = mid + 1;
    }
    block ok(lo), short_by_one(lo - 1);
    labels t1(text_t{{2, 1}, {1, 3}}, 1), t2(text_t{{2, 1}, {1, 3}}, 1);
    // This also covers a search in which nothing succeeded: lo would then be the upper bound,
    // which the loop itself never tries.
    ASSERT_EQ(f(ok.buf, t1.head(), p.data(), nullptr, nullptr), 0);
    // A build that fills its region to the last byte must still be a complete network.
    check_network(ok);
    EXPECT_EQ(f(short_by_one.buf, t2.head(), p.data(), nullptr, nullptr), 520);
    EXPECT_TRUE(short_by_one.guard_intact());
    // A scratch region too small for the templates fails the same way.
    block small_scratch(1 << 20, 64);
    labels t3(text_t{{2, 1}, {1, 3}}, 1);
    EXPECT_EQ(f(small_scratch.buf, t3.head(), p.data(), nullptr, nullptr), 520);
  }
  // The parallel and complex phone builds check their sizes too.
  labels t(text_t{{4}});
  // Four phones need 4 + 2 nodes and 2 * 4 arcs; one byte is taken off the sum.
  block tight(sizeof(mono_net_head) + sizeof(net_layout) + 6 * sizeof(mono_node) + sizeof(arc_block) +
              8 * sizeof(mono_arc) - 1);
  EXPECT_EQ(mono_net_build_parallel(tight.buf, t.head()), 520);
  EXPECT_TRUE(tight.guard_intact());
  const std::int16_t phones[] = {3};
  const std::int16_t params[] = {0, 0, 40, 0, 0, 131, 3, 0};
  // One phone without confusables needs the 28-byte head, 5 nodes of 20 bytes and 5 arcs of 8, 168
  // bytes in all. The first call shows that this is enough, the second that 167 is not.
  std::vector<std::uint8_t> out(28 + 5 * 20 + 5 * 8);
  EXPECT_EQ(mono_net_build_cplx_phone(out.data(), out.size(), phones, 1, nullptr, 0, params), 0);
  EXPECT_EQ(mono_net_build_cplx_phone(out.data(), out.size() - 1, phones, 1, nullptr, 0, params), 520);
}

TEST(MonoNetErrors, InconsistentRecordsAndProgress) {
  labels t(text_t{{2}});
  // The phone area holds two phones, so the word's run would end beyond it. The builder has to
  // notice this before following the records.
  t.words()[0].phone_count = 5;  // past the phone area
  block b;
  // Null parameters are not the cause of this failure: the lattice build further down succeeds
  // with them.
  EXPECT_EQ(mono_net_build_lattice(b.buf, t.head(), nullptr), k_missing_input);

  labels ok(text_t{{1, 1}});
  std::vector<std::pair<int, void*>> calls;
  // The lambda captures nothing, so that it converts to a plain function pointer; the list it
  // fills arrives through the user pointer.
  auto record = [](int stage, void* data, void* user) {
    static_cast<std::vector<std::pair<int, void*>>*>(user)->push_back({stage, data});
  };
  ASSERT_EQ(mono_net_build_lattice(b.buf, ok.head(), nullptr, record, &calls), 0);
  ASSERT_EQ(calls.size(), 2u);
  // Stage 0 hands over the head of the output region and stage 1 the third region, in that order
  // and once each.
  EXPECT_EQ(calls[0], (std::pair<int, void*>{0, b.head()}));
  EXPECT_EQ(calls[1], (std::pair<int, void*>{1, b.buf.third}));
}

TEST(MonoNetBlock, ManagersSplit) {
  std::vector<std::uint8_t> mem(8 << 20);
  const build_buffer b = split_block(mem.data(), mem.size());
  EXPECT_EQ(b.out, mem.data());
  EXPECT_EQ(b.out_size, 4u << 20);
  EXPECT_EQ(b.scratch, mem.data() + (4 << 20));
  EXPECT_EQ(b.scratch_size, 2u << 20);
  EXPECT_EQ(b.third, mem.data() + (6 << 20));
  // Only the size passed in shrinks. 5 MiB end before the 6 MiB mark where the third region
  // starts, so it is null, and the builders answer a null third region with k_missing_input.
  const build_buffer small = split_block(mem.data(), 5 << 20);
  EXPECT_EQ(small.third, nullptr);
}

}  // namespace

// The expected-text network engine: sizing of the node areas, units built level by level from arc
// templates, the final arc list, and the parallel and complex phone networks.
#include "engine/decode/eotnet/mono_net.h"

#include <algorithm>
#include <cstring>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace eotnet {

// ---- templates ------------------------------------------------------------------------------

void spec_list::add(int from, int to, int penalty) {
  // A full list drops the entry and raises overflow; instantiate later turns that flag into an
  // out-of-memory failure, so the template makers need not test each add.
  if (count >= cap) {
    overflow = true;
    return;
  }
  // The zeros leave order and group unset; spec_merge assigns both before anything reads them.
  v[count++] = arc_spec{static_cast<std::int16_t>(from), static_cast<std::int16_t>(to),
                        static_cast<std::uint16_t>(penalty), 0, 0, 0};
}

// In a template -1 is the unit's entry, -2 its exit and 0 to n-1 its children. For n = 3 this adds
// (-1,0), (0,1), (1,2), (2,-2), so n + 1 entries; for n = 0 the single entry (-1,-2) keeps an
// empty unit passable.
void spec_chain(spec_list* s, int n, int penalty) {
  s->add(-1, n > 0 ? 0 : -2, penalty);
  for (int i = 0; i + 1 < n; ++i) s->add(i, i + 1, penalty);
  if (n > 0) s->add(n - 1, -2, penalty);
}

// Adds n + 2 entries, the room word_unit reserves. The bypass costs a fixed 3, whatever penalty
// the chain has. For n = 0 it repeats the chain's own entry-to-exit arc, and spec_merge keeps the
// cheaper of the two.
void spec_chain_skip(spec_list* s, int n, int penalty) {
  spec_chain(s, n, penalty);
  s->add(-1, -2, 3);
}

// After spec_chain the last child already has an arc to the exit, so this adds a second one for
// it; spec_merge folds the pair into one arc with the lower penalty.
void spec_to_exit(spec_list* s, int n, int penalty) {
  for (int i = 0; i < n; ++i) s->add(i, -2, penalty);
}

// Adds n * (n + 2) entries, eight for n = 2, which is the room gap reserves. No entry joins -1 to
// -2 directly, so a path has to visit at least one child; a caller that wants the unit optional
// adds the bypass itself, as combine does.
void spec_full(spec_list* s, int n) {
  for (int i = 0; i < n; ++i) {
    s->add(-1, i, 0);
    for (int j = 0; j < n; ++j) s->add(i, j, 0);
    s->add(i, -2, 0);
  }
}

// Adds 2n entries; a path takes exactly one child and cannot repeat it. With n = 0 nothing is
// added and entry and exit stay unconnected.
void spec_parallel(spec_list* s, int n) {
  for (int i = 0; i < n; ++i) s->add(-1, i, 0);
  for (int i = 0; i < n; ++i) s->add(i, -2, 0);
}

// Child 0 lies on the way forward and child 1 on the way back from exit to entry, so a path can
// alternate 0, 1, 0 and so on. The last entry lets it pass without visiting either. Five entries,
// as gap reserves.
void spec_pause_loop(spec_list* s) {
  s->add(-1, 0, 0);
  s->add(0, -2, 0);
  s->add(-2, 1, 0);
  s->add(1, -1, 0);
  s->add(-1, -2, 0);
}

// Children 0 to count-2 are read as pairs and the last child stands alone, so count has to be odd.
// For count = 3 the entries are (-1,0), (0,1), (1,-2), then the return (-2,-1) at 60, then (-1,2)
// and (2,-2).
void spec_alt_loop(spec_list* s, int count) {
  const int n = count - 1;
  for (int i = 0; i < n; ++i) {
    if (i % 2 == 0) {
      s->add(-1, i, 0);
      s->add(i, i + 1, 0);
    } else {
      s->add(i, -2, 0);
    }
  }
  s->add(-2, -1, 60);
  s->add(-1, count - 1, 0);
  s->add(count - 1, -2, 0);
}

namespace {
// Positions run from -1, the entry, through the children to n, which stands for the exit. Both
// limits are counted in positions, not in units, so callers that interleave units with gaps double
// their own limits first.
void jumps(spec_list* s, int n, const jump_limits& l, bool to_exit) {
  const int B = l.forward == -1 ? n : l.forward;
  const int C = l.backward == -1 ? n : l.backward;
  const int step = l.stride != 0 ? 2 : 1;
  // Stride 0 starts from every position, stride 1 from 0, 2, 4 and stride 2 from -1, 1, 3. Where
  // units and gaps alternate, a stride therefore picks sources of one kind.
  for (int e = l.stride == 1 ? 0 : -1; e < n; e += step) {
    // k is the number of positions passed over, so the smallest jump goes two ahead; the plain
    // step belongs to spec_chain. With n = 5, a forward limit of 2 and to_exit set, source 1
    // reaches 4 and 3, and source 3 reaches only position 5, written as -2.
    const int reach = std::min(B, n - e - (to_exit ? 1 : 2));
    for (int k = reach; k >= 1; --k) {
      const int t = e + k + 1;
      s->add(e, to_exit && t == n ? -2 : t, l.forward_penalty);
    }
    // The source itself is the first backward target: a limit of 1 gives just the repeat e to e, a
    // limit of 2 also e-1. The entry, e = -1, gets m = 0 and so no backward arc.
    const int m = std::min(C, e + 1);
    for (int t = e - m + 1; t <= e; ++t) s->add(e, t, l.backward_penalty);
  }
}
// Entries [first, end) that pass over exactly one position (target two after source) cost nothing.
void free_single_steps(spec_list* s, int first, int n) {
  // The exit is placed at n so that a jump onto it is measured like the others. Starting at first
  // leaves the entries of earlier calls untouched.
  for (int i = first; i < s->count; ++i) {
    const int f = s->v[i].from == -2 ? n : s->v[i].from;
    const int t = s->v[i].to == -2 ? n : s->v[i].to;
    if (t - f == 2) s->v[i].penalty = 0;
  }
}
}  // namespace

void spec_jumps(spec_list* s, int n, const jump_limits& l) { jumps(s, n, l, false); }
// Unlike spec_jumps, whose farthest target is child n-1, this form also lets a jump end on the
// exit.
void spec_jumps_to_exit(spec_list* s, int n, const jump_limits& l) { jumps(s, n, l, true); }

// Callers pass the count noted just before the latest jump call as first. Starting earlier would
// multiply penalties that an earlier call has already scaled.
void spec_scale_by_distance(spec_list* s, int first, int n) {
  for (int i = first; i < s->count; ++i) {
    arc_spec& a = s->v[i];
    if (a.penalty == 0) continue;
    const int f = a.from == -2 ? n : a.from;
    const int t = a.to == -2 ? n : a.to;
    // Distances are halved because units and gaps alternate. Forward from 0 to 4 gives 2 and from
    // 0 to 3 gives 1; backward, 3 to 3 and 3 to 2 give 1, 3 to 1 gives 2. A forward step of one
    // would give 0, but the jump makers produce none.
    const long d = f < t ? (t - f) / 2 : (f - t) / 2 + 1;
    // A product past the 16-bit field keeps its largest value rather than wrapping to a cheap jump.
    a.penalty = static_cast<std::uint16_t>(std::min<long>(static_cast<long>(a.penalty) * d, 65535));
  }
}

// Reduces the list to one entry per source and target and puts the entries of one source side by
// side, so instantiate writes them in one go. Sources and their targets otherwise keep the order
// in which the template first named them.
void spec_merge(spec_list* s) {
  arc_spec* v = s->v;
  const int n = s->count;
  // The original position makes the order total. std::sort is not stable, so without it the
  // survivor of a duplicate, and with it the arc order, could vary.
  for (int i = 0; i < n; ++i) v[i].order = i;
  std::sort(v, v + n, [](const arc_spec& a, const arc_spec& b) {
    if (a.from != b.from) return a.from < b.from;
    if (a.to != b.to) return a.to < b.to;
    return a.order < b.order;
  });
  int m = 0;
  for (int i = 0; i < n; ++i) {
    // The survivor keeps its early position but takes the lowest penalty: (0,1) at 5 followed
    // later by (0,1) at 0 becomes one entry at the first one's place, costing 0.
    if (m > 0 && v[m - 1].from == v[i].from && v[m - 1].to == v[i].to) {
      if (v[i].penalty < v[m - 1].penalty) v[m - 1].penalty = v[i].penalty;
      continue;
    }
    v[m++] = v[i];
  }
  // Sources in order of their first appearance.
  for (int i = 0; i < m;) {
    // Positions are unique, so the smallest one among a source's entries serves as a group key
    // that no other source shares.
    int j = i, first = v[i].order;
    while (j < m && v[j].from == v[i].from) first = std::min(first, v[j++].order);
    for (int k = i; k < j; ++k) v[k].group = first;
    i = j;
  }
  std::sort(v, v + m, [](const arc_spec& a, const arc_spec& b) {
    return a.group != b.group ? a.group < b.group : a.order < b.order;
  });
  s->count = m;
}

// Cuts the block at 4 MiB and 6 MiB: output, then scratch, then the rest as the third region. A
// block of 5 MiB yields 4 MiB of output, 1 MiB of scratch and no third region, and
// mono_net_assemble turns such a buffer away.
build_buffer split_block(void* block, std::size_t size) {
  constexpr std::size_t MiB = std::size_t{1} << 20;
  build_buffer b;
  auto* p = static_cast<std::uint8_t*>(block);
  if (!p) return b;
  b.out = p;
  b.out_size = std::min(size, 4 * MiB);
  if (size > 4 * MiB) {
    b.scratch = p + 4 * MiB;
    b.scratch_size = std::min(size, 6 * MiB) - 4 * MiB;
  }
  if (size > 6 * MiB) {
    b.third = p + 6 * MiB;
    b.third_size = size - 6 * MiB;
  }
  return b;
}

// ---- the common builder ---------------------------------------------------------------------

namespace {

constexpr int k_max16 = 32767;

int no_memory() { return scom::ret_code(scom::ec::out_of_memory); }

// Bump allocation in one region.
struct region {
  std::uint8_t* base = nullptr;
  std::size_t size = 0, used = 0;
  void* take(std::size_t n, std::size_t align) {
    // The offset is aligned, not the address, so base itself has to be suitably aligned. Comparing
    // n with size - at, after at is known not to exceed size, avoids an overflowing sum. A failed
    // take leaves used as it was.
    const std::size_t at = (used + align - 1) / align * align;
    if (!base || at > size || n > size - at) return nullptr;
    used = at + n;
    return base + at;
  }
};

struct text {
  sent_rec* sents = nullptr;
  word_rec* words = nullptr;
  alt_rec* alts = nullptr;
  phone_rec* phones = nullptr;
  int S = 0, W = 0, A = 0, P = 0;
};

// The records of the label head; false for areas that are negative or inconsistent.
bool read_text(label_head* h, text* t) {
  auto* base = reinterpret_cast<std::uint8_t*>(h);
  // Offsets count from the head itself, sizes are in bytes, and a trailing part smaller than one
  // record is dropped from the count. The records are used in place, so the builders write node
  // and unit pointers into the caller's label block.
  auto area = [&](std::int32_t off, std::int32_t size, int stride, int* count) -> std::uint8_t* {
    if (off < 0 || size < 0) return nullptr;
    *count = size / stride;
    return base + off;
  };
  t->sents = reinterpret_cast<sent_rec*>(area(h->sent_off, h->sent_size, sizeof(sent_rec), &t->S));
  t->words = reinterpret_cast<word_rec*>(area(h->word_off, h->word_size, sizeof(word_rec), &t->W));
  t->alts = reinterpret_cast<alt_rec*>(area(h->alt_off, h->alt_size, sizeof(alt_rec), &t->A));
  t->phones = reinterpret_cast<phone_rec*>(area(h->phone_off, h->phone_size, sizeof(phone_rec), &t->P));
  if (!t->sents || !t->words || !t->alts || !t->phones) return false;
  for (int i = 0; i < t->S; ++i) {
    // The level functions index words through these ranges without testing them again; the same
    // holds for the phone ranges below.
    const sent_rec& s = t->sents[i];
    if (s.first_word < 0 || s.word_count < 0 || s.first_word + s.word_count > t->W) return false;
  }
  for (int i = 0; i < t->W; ++i) {
    const word_rec& w = t->words[i];
    if (w.first_phone < 0 || w.phone_count < 0 || w.first_phone + w.phone_count > t->P) return false;
  }
  return true;
}

// Area sizes of one network type.
struct sizing {
  int kind0, kind1, nulls, unit_slots, gap_slots;
  node_type kind0_type, kind1_type;
  bool kind1_alternatives;  // kind-1 area holds the label nodes of the alternative halves
};

struct builder {
  region out, scratch;
  text t;
  mono_net_head* head = nullptr;
  net_layout* lay = nullptr;
  arc_block* arcs = nullptr;
  mono_arc* arc_end = nullptr;  // end of the output region for arcs
  int err = 0;

  // The first code wins. Later steps may fail as a consequence of the first failure, and the
  // caller should see the cause.
  void fail(int code) {
    if (err == 0) err = code;
  }

  mono_node* label_node(int phone) { return &lay->label_area[phone]; }

  // Numbering continues from one area to the next, so label nodes get 0 to P-1 and the null nodes
  // the highest numbers. finish_arcs relies on the indexes being dense and below node_index.
  void init_nodes(mono_node* area, int count, node_type type) {
    for (int i = 0; i < count; ++i) {
      mono_node& n = area[i];
      std::memset(&n, 0, sizeof n);
      n.type = type;
      n.index = lay->node_index++;
    }
  }

  // Head, layout and node areas (all nodes numbered), slot tables and the arc block.
  bool size_areas(const sizing& z) {
    // Counts and node indexes are stored in 16 bits, so each part is tested alone and then their
    // sum. Testing the parts first also bounds the sum below.
    const long counts[] = {t.P, z.kind0, z.kind1, z.nulls, z.unit_slots, z.gap_slots};
    for (long c : counts) {
      if (c < 0 || c > k_max16) {
        log_error("eotnet::mono_net_assemble %ld units exceed the 16-bit counts", c);
        fail(no_memory());
        return false;
      }
    }
    if (t.P + z.kind0 + z.kind1 + z.nulls > k_max16) {
      log_error("eotnet::mono_net_assemble %d nodes exceed the 16-bit counts", t.P + z.kind0 + z.kind1 + z.nulls);
      fail(no_memory());
      return false;
    }
    head = static_cast<mono_net_head*>(out.take(sizeof(mono_net_head), alignof(mono_net_head)));
    lay = static_cast<net_layout*>(out.take(sizeof(net_layout), alignof(net_layout)));
    const int nodes = t.P + z.kind0 + z.kind1 + z.nulls;
    auto* area = static_cast<mono_node*>(out.take(sizeof(mono_node) * nodes, alignof(mono_node)));
    // Both slot tables get room for z.nulls pairs, which is the bound slot() tests; unit_slots and
    // gap_slots from the sizing are only recorded in the layout.
    auto* units = static_cast<unit_pair*>(out.take(sizeof(unit_pair) * z.nulls, alignof(unit_pair)));
    auto* gaps = static_cast<unit_pair*>(out.take(sizeof(unit_pair) * z.nulls, alignof(unit_pair)));
    if (!head || !lay || (nodes > 0 && !area) || (z.nulls > 0 && (!units || !gaps))) {
      fail(no_memory());
      return false;
    }
    std::memset(head, 0, sizeof *head);
    std::memset(lay, 0, sizeof *lay);
    lay->label_area = area;
    lay->kind0_area = area + t.P;
    lay->kind1_area = lay->kind0_area + z.kind0;
    lay->null_area = lay->kind1_area + z.kind1;
    lay->unit_slots = units;
    lay->gap_slots = gaps;
    lay->kind0_next = lay->kind0_area;
    lay->kind1_next = lay->kind1_area;
    lay->null_next = lay->null_area;
    lay->unit_next = units;
    lay->gap_next = gaps;
    lay->label_count = static_cast<std::int16_t>(t.P);
    lay->kind0_count = static_cast<std::int16_t>(z.kind0);
    lay->kind1_count = static_cast<std::int16_t>(z.kind1);
    lay->null_count = static_cast<std::int16_t>(z.nulls);
    lay->unit_count = static_cast<std::int16_t>(z.unit_slots);
    lay->gap_count = static_cast<std::int16_t>(z.gap_slots);
    init_nodes(lay->label_area, t.P, k_label);
    // Phone record and label node point at each other, and node i belongs to phone i; label_node
    // depends on that match.
    for (int i = 0; i < t.P; ++i) {
      lay->label_area[i].label = &t.phones[i];
      t.phones[i].node = &lay->label_area[i];
    }
    init_nodes(lay->kind0_area, z.kind0, z.kind0_type);
    init_nodes(lay->kind1_area, z.kind1, z.kind1_type);
    if (z.kind1_alternatives)
      for (int i = 0; i < z.kind1; ++i) {
        // Two nodes per alternative: node 5 is half 1 of alternative 2.
        phone_rec* half = &t.alts[i / 2].half[i % 2];
        lay->kind1_area[i].label = half;
        half->node = &lay->kind1_area[i];
      }
    init_nodes(lay->null_area, z.nulls, k_null);
    head->layout = lay;
    // Taken before the arc block is allocated, so it covers the layout, the nodes and the two slot
    // tables.
    head->layout_size = static_cast<std::int32_t>(out.used - sizeof(mono_net_head));
    arcs = static_cast<arc_block*>(out.take(sizeof(arc_block), alignof(arc_block)));
    if (!arcs) {
      fail(no_memory());
      return false;
    }
    head->arcs = arcs;
    // The arcs fill whatever is left of the output region and are not reserved through take, so
    // nothing more may be taken from out after this point. write_arc and finish_arcs check arc_end
    // instead.
    const std::size_t at = (out.used + alignof(mono_arc) - 1) / alignof(mono_arc) * alignof(mono_arc);
    arcs->first = reinterpret_cast<mono_arc*>(out.base + std::min(at, out.size));
    arcs->write = arcs->first;
    arcs->count = 0;
    arc_end = arcs->first + (out.size > at ? (out.size - at) / sizeof(mono_arc) : 0);
    return true;
  }

  // Running past the area means the type's sizing function and its level functions disagree on the
  // node count; the build then fails instead of reaching into the next area.
  mono_node* take_node(mono_node** next, mono_node* area, int count) {
    if (*next >= area + count) {
      fail(no_memory());
      return nullptr;
    }
    return (*next)++;
  }
  mono_node* kind0() { return take_node(&lay->kind0_next, lay->kind0_area, lay->kind0_count); }
  mono_node* kind1() { return take_node(&lay->kind1_next, lay->kind1_area, lay->kind1_count); }
  // Entry and exit are neighbouring null nodes. Each gap and each composite uses one such pair,
  // while combine reuses the outer nodes of its two parts; the sizing functions count on this.
  bool null_pair(unit_pair* u) {
    if (lay->null_next + 2 > lay->null_area + lay->null_count) {
      fail(no_memory());
      return false;
    }
    u->entry = lay->null_next++;
    u->exit = lay->null_next++;
    return true;
  }
  // Stores a copy in the output region. Word and sentence records keep a pointer to it, which
  // therefore stays good after the scratch of the level is released.
  unit_pair* slot(unit_pair** next, unit_pair* table, const unit_pair& u) {
    if (*next >= table + lay->null_count) {
      fail(no_memory());
      return nullptr;
    }
    **next = u;
    return (*next)++;
  }
  unit_pair* unit_slot(const unit_pair& u) { return slot(&lay->unit_next, lay->unit_slots, u); }
  unit_pair* gap_slot(const unit_pair& u) { return slot(&lay->gap_next, lay->gap_slots, u); }

  void write_arc(mono_node* from, mono_node* to, int penalty) {
    if (arcs->write >= arc_end) {
      fail(no_memory());
      return;
    }
    mono_arc* a = arcs->write++;
    *a = mono_arc{to, from, penalty, {0, 0}};
    ++arcs->count;
    // out keeps the first arc written from the node, while out_count goes on counting each further
    // one, in whatever unit it is written.
    if (!from->out) from->out = a;
    ++from->out_count;
  }

  // Scratch for one unit's template and children; released by the caller's mark.
  spec_list arc_specs(int cap) {
    // The entries are uninitialised until add writes them. A refused allocation gives cap 0 and
    // records the error, so later adds only set overflow.
    spec_list s;
    s.v = static_cast<arc_spec*>(scratch.take(sizeof(arc_spec) * static_cast<std::size_t>(cap), alignof(arc_spec)));
    s.cap = s.v ? cap : 0;
    if (!s.v && cap > 0) fail(no_memory());
    return s;
  }
  // Asks for at least one element, so an empty unit still gets a non-null array and null is left
  // to mean failure.
  unit_pair* children(int n) {
    auto* c = static_cast<unit_pair*>(scratch.take(sizeof(unit_pair) * static_cast<std::size_t>(n > 0 ? n : 1), alignof(unit_pair)));
    if (!c) fail(no_memory());
    return c;
  }

  // Arcs of a template between E, X and the children.
  void instantiate(spec_list* s, const unit_pair& u, const unit_pair* kids) {
    if (s->overflow) {
      fail(no_memory());
      return;
    }
    // Must come before the loop: without it a pair named twice in the template would be written as
    // two arcs.
    spec_merge(s);
    for (int i = 0; i < s->count && err == 0; ++i) {
      const arc_spec& a = s->v[i];
      // A child is left through its exit and entered through its entry, so the template entry
      // (i,i) on a composite child becomes an arc from its exit back to its entry. For a single
      // node, whose entry and exit are the same, it is a self-loop.
      mono_node* src = a.from == -1 ? u.entry : a.from == -2 ? u.exit : kids[a.from].exit;
      mono_node* dst = a.to == -2 ? u.exit : a.to == -1 ? u.entry : kids[a.to].entry;
      // Null nodes get no self-loop. combine depends on this: its unit's entry is its first part's
      // entry, so its entry (-1,0) collapses to such a loop and vanishes.
      if (src == dst && src->type == k_null) continue;
      write_arc(src, dst, a.penalty);
    }
  }

  // A gap: fresh null pair around one node of each kind (two kind-0 nodes with `pair0`).
  bool gap(unit_pair* g, void* label, bool pause_loop, bool pair0) {
    // Both nodes carry the same label, the first phone of what follows the gap, or null after the
    // last unit. The caller's children may already lie in scratch, so only what is taken after
    // this mark is given back.
    const std::size_t mark = scratch.used;
    unit_pair kids[2];
    mono_node* a = kind0();
    mono_node* b = pair0 ? kind0() : kind1();
    if (!a || !b || !null_pair(g)) return false;
    a->label = b->label = label;
    kids[0] = {a, a};
    kids[1] = {b, b};
    spec_list s = arc_specs(pause_loop ? 5 : 8);
    if (pause_loop) spec_pause_loop(&s);
    else spec_full(&s, 2);
    instantiate(&s, *g, kids);
    scratch.used = mark;
    return err == 0;
  }

  // A unit with a fresh null pair over children, its template made by `make`.
  template <class F>
  bool composite(unit_pair* u, const unit_pair* kids, int cap, F make) {
    // The null pair is taken before the children are linked, so with no children the template
    // still has two ends to join. kids must stay valid until instantiate returns, so callers
    // release their own mark afterwards.
    if (!null_pair(u)) return false;
    const std::size_t mark = scratch.used;
    spec_list s = arc_specs(cap);
    if (err != 0) return false;
    make(&s);
    instantiate(&s, *u, kids);
    scratch.used = mark;
    return err == 0;
  }

  // Two units as one (first's entry, second's exit) with a fixed template.
  void combine(unit_pair* out_unit, const unit_pair& a, const unit_pair& b, bool head_optional) {
    // Both parts are copied before the result is written, so a caller may pass the same unit as
    // input and output, as in combine(&u, u, g, false).
    const unit_pair kids[2] = {a, b};
    const unit_pair u{a.entry, b.exit};
    const std::size_t mark = scratch.used;
    spec_list s = arc_specs(5);
    if (err != 0) return;
    s.add(-1, 0, 0);
    s.add(0, 1, 0);
    s.add(1, -2, 0);
    // With head_optional an arc runs from a's entry to b's entry and bypasses a. Otherwise one
    // runs from a's exit to b's exit and bypasses b, which is what makes a trailing gap optional.
    if (head_optional) s.add(-1, 1, 0);
    else {
      s.add(0, -2, 0);
      s.add(1, -2, 0);
    }
    instantiate(&s, u, kids);
    scratch.used = mark;
    *out_unit = u;
  }

  // A word: a chain (or a skippable chain) over its phones' label nodes.
  bool word_unit(int w, unit_pair* u, bool skip) {
    const word_rec& wr = t.words[w];
    const std::size_t mark = scratch.used;
    // The children are the label nodes themselves, each standing as both entry and exit. A word
    // without phones becomes a bare entry-to-exit arc.
    unit_pair* kids = children(wr.phone_count);
    if (!kids) return false;
    for (int k = 0; k < wr.phone_count; ++k) {
      mono_node* n = label_node(wr.first_phone + k);
      kids[k] = {n, n};
    }
    const int n = wr.phone_count;
    const bool ok = composite(u, kids, n + 2, [&](spec_list* s) {
      if (skip) spec_chain_skip(s, n);
      else spec_chain(s, n);
    });
    scratch.used = mark;
    return ok;
  }

  // Gives the label for the gap in front of word w. Null for an index outside the text or a word
  // without phones.
  void* first_phone_of_word(int w) {
    if (w < 0 || w >= t.W) return nullptr;
    const word_rec& wr = t.words[w];
    return wr.phone_count > 0 ? &t.phones[wr.first_phone] : nullptr;
  }
  void* first_phone_of_sentence(int s) {
    if (s < 0 || s >= t.S || t.sents[s].word_count == 0) return nullptr;
    return first_phone_of_word(t.sents[s].first_word);
  }

  // Two silv nodes: one after the entry (taking its out arcs), one before the exit.
  void insert_silv(mono_node* entry, mono_node* exit) {
    // The nodes come from the kind-0 area, whatever type that area was given, so both are retyped
    // to silv. Each sizing whose top level calls this reserves two extra kind-0 nodes.
    mono_node* a = kind0();
    mono_node* b = kind0();
    if (!a || !b) return;
    a->type = b->type = k_silv;
    a->out = nullptr;
    a->out_count = 0;
    b->out = nullptr;
    b->out_count = 0;
    // Has to run over the finished arcs before the two new ones are written, or it would redirect
    // those as well. An arc straight from entry to exit is changed at both ends and then joins the
    // two silv nodes.
    for (mono_arc* r = arcs->first; r < arcs->write; ++r) {
      if (r->from == entry) {
        r->from = a;
        if (!a->out) a->out = r;
        ++a->out_count;
      }
      if (r->to == exit) r->to = b;
    }
    entry->out = nullptr;
    entry->out_count = 0;
    write_arc(entry, a, 0);
    write_arc(b, exit, 0);
  }

  // The final list: the arcs copied behind themselves, gathered by target (a second arc of the
  // same source and target dropped); each node's in-run points into the copy.
  void finish_arcs() {
    if (err != 0) return;
    // The first n arcs stay as written, for the nodes' out pointers; the grouped copy behind them
    // serves the in pointers.
    const int n = arcs->count;
    const int nodes = lay->node_index;
    const std::size_t mark = scratch.used;
    auto* start = static_cast<std::int32_t*>(scratch.take(sizeof(std::int32_t) * (static_cast<std::size_t>(nodes) + 1), 4));
    if (!start) {
      fail(no_memory());
      return;
    }
    // The copy can be as long as the original before duplicates are dropped, so room for n more
    // arcs is needed even if fewer remain.
    if (arc_end - arcs->write < n) {
      fail(no_memory());
      scratch.used = mark;
      return;
    }
    mono_arc* base = arcs->first;
    std::fill(start, start + nodes + 1, 0);
    // Counts are kept one place up, so the running sum leaves in start[g] the first place of
    // target g. In-arc counts 2, 0, 3 give 0, 2, 2, 5.
    for (int i = 0; i < n; ++i) ++start[base[i].to->index + 1];
    for (int i = 0; i < nodes; ++i) start[i + 1] += start[i];
    mono_arc* copy = arcs->write;
    // Counting sort by target index, stable.
    for (int i = 0; i < n; ++i) copy[start[base[i].to->index]++] = base[i];
    // Placing moved each start[g] on to the end of its group, which is the start of the next: 0,
    // 2, 2, 5 became 2, 2, 5, 5. Shifting by one place restores the starts.
    for (int i = nodes; i > 0; --i) start[i] = start[i - 1];
    start[0] = 0;
    int m = 0;
    for (int g = 0; g < nodes; ++g) {
      const int b = start[g], e = start[g + 1];
      const int first = m;
      for (int i = b; i < e; ++i) {
        bool dup = false;
        // Among arcs with the same source and target the one written first stays, whatever the
        // penalties. Compacting in place works because m never passes i. out_count still includes
        // the dropped ones, since they remain in the first list.
        for (int k = first; k < m && !dup; ++k) dup = copy[k].from == copy[i].from;
        if (!dup) copy[m++] = copy[i];
      }
      if (m > first) {
        mono_node* target = copy[first].to;
        target->in = &copy[first];
        target->in_count = static_cast<std::int16_t>(m - first);
      }
    }
    // The count covers both lists: n arcs in order of writing, then m grouped by target.
    arcs->count = n + m;
    arcs->write = copy + m;
    scratch.used = mark;
  }

  void finish() {
    if (err != 0) return;
    finish_arcs();
    if (err != 0) return;
    // Both sizes need the final write position, so they are set after finish_arcs. The block size
    // starts at the arc_block record, the total at the start of the output region.
    head->arc_block_size =
        static_cast<std::int32_t>(reinterpret_cast<std::uint8_t*>(arcs->write) - reinterpret_cast<std::uint8_t*>(arcs));
    head->total_size = static_cast<std::int32_t>(reinterpret_cast<std::uint8_t*>(arcs->write) - out.base);
  }
};

using level_fn = bool (*)(builder&, const std::int16_t*);

// The common builder: sizing, the word, sentence and top levels, the final arc list.
int mono_net_assemble(const build_buffer& buf, label_head* labels, const std::int16_t* params,
                      sizing (*size_of)(const text&), const level_fn levels[3], progress_fn progress, void* user,
                      const char* name) {
  // The third region is not built into; it is handed to the progress callback at the end, and its
  // absence still refuses the call.
  if (!labels || !buf.third) {
    log_error("eotnet::%s no label head or no third buffer region", name);
    return k_missing_input;
  }
  builder b;
  if (!read_text(labels, &b.t)) {
    log_error("eotnet::%s the label head's areas are inconsistent", name);
    return k_missing_input;
  }
  b.out.base = static_cast<std::uint8_t*>(buf.out);
  b.out.size = buf.out_size;
  b.scratch.base = static_cast<std::uint8_t*>(buf.scratch);
  b.scratch.size = buf.scratch_size;
  static const std::int16_t zeros[16] = {};
  // Missing parameters count as zeros, which means no jumps, no repeats and no penalties taken
  // from them.
  if (!params) params = zeros;
  // Levels run in order because each reads the unit pointers stored by the one before; a null
  // level is skipped. A level that returns false without recording an error counts as out of
  // memory.
  if (b.size_areas(size_of(b.t)))
    for (int k = 0; k < 3 && b.err == 0; ++k)
      if (levels[k] && !levels[k](b, params)) b.fail(no_memory());
  b.finish();
  if (b.err != 0) {
    log_error("eotnet::%s build failed (%d): the working block is too small or a count passes 16 bits", name, b.err);
    return b.err;
  }
  // Reported only after a complete build: stage 0 with the network head, stage 1 with the third
  // region.
  if (progress) progress(0, b.head, user);
  if (progress) progress(1, buf.third, user);
  return 0;
}

// ---- type 4 ---------------------------------------------------------------------------------

sizing lattice_sizing(const text& t) {
  // With no empty sentence there are W - S gaps between words, S after sentences and two at the
  // ends, so W + 2. Null pairs: W words, S sentences, W + 2 gaps and the body. For W = 3, S = 1
  // that is 10 pairs, or 20 nodes.
  return {t.W + 2, t.W + 2, 2 * (t.S + 2 * t.W) + 6, t.S + t.W, t.S + t.W, k_sil, k_fil, false};
}

bool lattice_words(builder& b, const std::int16_t*) {
  for (int s = 0; s < b.t.S; ++s) {
    const sent_rec& sr = b.t.sents[s];
    const int last = sr.first_word + sr.word_count - 1;
    for (int w = sr.first_word; w <= last; ++w) {
      unit_pair u;
      if (!b.word_unit(w, &u, false)) return false;
      // The last word gets no gap here, because lattice_sentences puts one behind the whole
      // sentence.
      if (w < last) {
        unit_pair g;
        if (!b.gap(&g, b.first_phone_of_word(w + 1), false, false)) return false;
        b.combine(&u, u, g, false);
      }
      b.t.words[w].unit = b.unit_slot(u);
      if (!b.t.words[w].unit) return false;
    }
  }
  return b.err == 0;
}

bool lattice_sentences(builder& b, const std::int16_t* p) {
  const bool word_jump = p[2] != 0;
  const int end_penalty = p[10];
  for (int s = 0; s < b.t.S; ++s) {
    const sent_rec& sr = b.t.sents[s];
    const int n = sr.word_count;
    const std::size_t mark = b.scratch.used;
    unit_pair* kids = b.children(n);
    if (!kids) return false;
    for (int k = 0; k < n; ++k) kids[k] = *b.t.words[sr.first_word + k].unit;
    unit_pair u;
    // The chain needs n + 1 entries and the exits n, so 2n + 2 is enough. With p[2] set, each word
    // can end the sentence at the price p[10].
    if (!b.composite(&u, kids, 2 * n + 2, [&](spec_list* sp) {
          spec_chain(sp, n);
          if (word_jump) spec_to_exit(sp, n, end_penalty);
        }))
      return false;
    b.scratch.used = mark;
    unit_pair g;
    // Carries the first phone of the next sentence; for the last sentence the look-up gives null.
    if (!b.gap(&g, b.first_phone_of_sentence(s + 1), false, false)) return false;
    b.combine(&u, u, g, false);
    b.t.sents[s].unit = b.unit_slot(u);
    if (!b.t.sents[s].unit) return false;
  }
  return b.err == 0;
}

// An upper bound for a chain and one jump call: each of the n + 1 sources has at most n jump
// targets. For n = 3 that makes 4 + 12 = 16 entries, against 32 reserved. It grows with the square
// of n, so long texts are limited by scratch.
int jump_room(int n) { return (n + 2) * (n + 2) + n + 4; }

bool lattice_top(builder& b, const std::int16_t* p) {
  unit_pair head_gap, tail_gap, body;
  if (!b.gap(&head_gap, b.first_phone_of_sentence(0), false, false)) return false;
  if (!b.gap(&tail_gap, nullptr, false, false)) return false;
  const int n = b.t.S;
  const std::size_t mark = b.scratch.used;
  unit_pair* kids = b.children(n);
  if (!kids) return false;
  for (int k = 0; k < n; ++k) kids[k] = *b.t.sents[k].unit;
  // Stride 0, since the children here are whole sentences with their gaps folded in; a distance of
  // one is one sentence and penalties are not scaled.
  const jump_limits l{p[0], p[1], p[8], p[9], 0};
  if (!b.composite(&body, kids, jump_room(n), [&](spec_list* sp) {
        spec_chain(sp, n);
        spec_jumps(sp, n, l);
      }))
    return false;
  b.scratch.used = mark;
  unit_pair u;
  // The head gap can be bypassed from its entry, the tail gap from the body's exit. The result's
  // entry is thus the head gap's and its exit the tail gap's.
  b.combine(&u, head_gap, body, true);
  b.combine(&u, u, tail_gap, false);
  b.head->entry = u.entry;
  b.head->exit = u.exit;
  for (int i = 0; i < b.t.P; ++i) b.label_node(i)->extra = p[7];
  return b.err == 0;
}

// ---- type 10 --------------------------------------------------------------------------------

sizing complex_sizing(const text& t) {
  // With no empty sentence there are W - S gaps inside sentences, S - 1 between them and two at
  // the ends, so W + 1; kind 0 has two more for insert_silv. The null nodes cover W + 1 gaps, W
  // words, S sentences and the body.
  return {t.W + 3, t.W + 1, 4 * t.W + 2 * t.S + 4, t.S + t.W, t.S + t.W, k_silv, k_fil, false};
}

bool complex_words(builder& b, const std::int16_t*) {
  int gaps = 0;
  for (int s = 0; s < b.t.S; ++s) {
    const sent_rec& sr = b.t.sents[s];
    const int last = sr.first_word + sr.word_count - 1;
    // Index of the sentence's first word gap in gap_slots. Sentences of 3 and 2 words get 0 and 2.
    if (sr.word_count > 0) b.t.words[sr.first_word].gaps_before = static_cast<std::int16_t>(gaps);
    for (int w = sr.first_word; w <= last; ++w) {
      unit_pair u;
      if (!b.word_unit(w, &u, false)) return false;
      b.t.words[w].unit = b.unit_slot(u);
      if (!b.t.words[w].unit) return false;
      if (w < last) {
        unit_pair g;
        // Unlike in the lattice, the gap stays a unit of its own, so that the sentence level can
        // use it as a jump source or target.
        if (!b.gap(&g, b.first_phone_of_word(w + 1), false, false) || !b.gap_slot(g)) return false;
        ++gaps;
      }
    }
  }
  return b.err == 0;
}

// Doubles a limit, keeping -1 (no limit).
int doubled(int v) { return v == -1 ? -1 : 2 * v; }

bool complex_sentences(builder& b, const std::int16_t* p) {
  const int jpw_pen = p[1], jpw = p[2], jnw = p[3], jnw_pen = p[0];
  for (int s = 0; s < b.t.S; ++s) {
    const sent_rec& sr = b.t.sents[s];
    const int nw = sr.word_count;
    // Words sit at even positions and the gaps between them at odd ones: three words give n = 5.
    // An empty sentence has no children and becomes one arc from entry to exit.
    const int n = nw > 0 ? 2 * nw - 1 : 0;
    const std::size_t mark = b.scratch.used;
    unit_pair* kids = b.children(n);
    if (!kids) return false;
    const int first_gap = nw > 0 ? b.t.words[sr.first_word].gaps_before : 0;
    for (int k = 0; k < nw; ++k) {
      kids[2 * k] = *b.t.words[sr.first_word + k].unit;
      if (k + 1 < nw) kids[2 * k + 1] = b.lay->gap_slots[first_gap + k];
    }
    unit_pair u;
    if (!b.composite(&u, kids, 3 * jump_room(n), [&](spec_list* sp) {
          spec_chain(sp, n);
          int at = sp->count;
          // Jumps that start at words. A limit of 2 * jpw + 1 positions lets a word pass over jpw
          // words and the gaps around them. Going from position 0 to 2 passes over only a gap, so
          // free_single_steps makes it cost nothing.
          spec_jumps_to_exit(sp, n, {jpw == -1 ? -1 : 2 * jpw + 1, 0, jpw_pen, 0, 1});
          spec_scale_by_distance(sp, at, n);
          free_single_steps(sp, at, n);
          at = sp->count;
          // Jumps that start at the entry or a gap. With jpw = 1 the entry reaches position 1, the
          // gap after word 0, and position 2, word 1; both pass over one word and cost one
          // jpw_pen, so no step is made free here.
          spec_jumps_to_exit(sp, n, {doubled(jpw), 0, jpw_pen, 0, 2});
          spec_scale_by_distance(sp, at, n);
          at = sp->count;
          // -1 means no limit backwards too; 0 gives no backward jumps.
          spec_jumps_to_exit(sp, n, {0, doubled(jnw), 0, jnw_pen, 1});
          // With jnw = 1 a word can go back to itself or to the gap before it, each at one
          // jnw_pen.
          spec_scale_by_distance(sp, at, n);
        }))
      return false;
    b.scratch.used = mark;
    b.t.sents[s].unit = b.unit_slot(u);
    if (!b.t.sents[s].unit) return false;
    // These gaps land in gap_slots behind all word gaps, because the word level has finished by
    // now; complex_top finds them by that order.
    if (s + 1 < b.t.S) {
      unit_pair g;
      if (!b.gap(&g, b.first_phone_of_sentence(s + 1), false, false) || !b.gap_slot(g)) return false;
    }
  }
  return b.err == 0;
}

bool complex_top(builder& b, const std::int16_t* p) {
  const int pen = p[5], prev = p[6], next = p[7], next_pen = p[4];
  unit_pair head_gap, tail_gap, body;
  if (!b.gap(&head_gap, b.first_phone_of_sentence(0), false, false)) return false;
  if (!b.gap(&tail_gap, nullptr, false, false)) return false;
  const int S = b.t.S;
  const int n = 2 * S + 1;
  int word_gaps = 0;
  // Counts the word gaps to find where the sentence gaps begin. Sentences of 3 and 2 words have 2
  // + 1 word gaps, so the gap between them is gap_slots[3].
  for (int s = 0; s < S; ++s) word_gaps += std::max(0, b.t.sents[s].word_count - 1);
  const std::size_t mark = b.scratch.used;
  unit_pair* kids = b.children(n);
  if (!kids) return false;
  // Here gaps take the even positions and sentences the odd ones, with the head gap first and the
  // tail gap last. The strides below are therefore the reverse of those in complex_sentences.
  kids[0] = head_gap;
  for (int s = 0; s < S; ++s) {
    kids[2 * s + 1] = *b.t.sents[s].unit;
    if (s + 1 < S) kids[2 * s + 2] = b.lay->gap_slots[word_gaps + s];
  }
  kids[n - 1] = tail_gap;
  if (!b.composite(&body, kids, 3 * jump_room(n), [&](spec_list* sp) {
        spec_chain(sp, n);
        int at = sp->count;
        // Jumps from the entry and the sentences. With prev = 1 the entry reaches sentence 0 free
        // of charge, since only the head gap is passed, and sentence 1 at twice pen. The farthest
        // target is the tail gap, so the exit is reached only through it.
        spec_jumps(sp, n, {prev == -1 ? -1 : 2 * prev + 1, 0, pen, 0, 2});
        spec_scale_by_distance(sp, at, n);
        free_single_steps(sp, at, n);
        at = sp->count;
        spec_jumps(sp, n, {doubled(prev), 0, pen, 0, 1});
        spec_scale_by_distance(sp, at, n);
        at = sp->count;
        // Backward arcs from sentences: with next = 1 each can return to itself or to the gap in
        // front of it, at one next_pen.
        spec_jumps(sp, n, {0, doubled(next), 0, next_pen, 2});
        spec_scale_by_distance(sp, at, n);
      }))
    return false;
  b.scratch.used = mark;
  b.head->entry = body.entry;
  b.head->exit = body.exit;
  // Comes last, so that the arcs leaving the body's entry and reaching its exit all exist when
  // they are redirected.
  b.insert_silv(body.entry, body.exit);
  return b.err == 0;
}

// ---- types 8, 11, 12 ------------------------------------------------------------------------

sizing alt_sizing(const text& t) {
  // For one word or more there are W + 1 gaps of two kind-0 nodes each, one more node in the loop
  // and two for insert_silv: 2W + 5. Null pairs: W words, W + 1 gaps, the loop and the body.
  return {2 * t.W + 5, 2 * t.A, 4 * t.W + 6, t.W + 1, t.W + 1, k_sil, k_label, true};
}

bool alt_words(builder& b, const std::int16_t*) {
  // Runs over all words in one row, since this network has no sentence level. gap_slots[w] becomes
  // the gap between words w and w + 1.
  for (int w = 0; w < b.t.W; ++w) {
    unit_pair u;
    if (!b.word_unit(w, &u, true)) return false;
    b.t.words[w].unit = b.unit_slot(u);
    if (!b.t.words[w].unit) return false;
    if (w + 1 < b.t.W) {
      unit_pair g;
      if (!b.gap(&g, b.first_phone_of_word(w + 1), true, true) || !b.gap_slot(g)) return false;
    }
  }
  return b.err == 0;
}

bool alt_top(builder& b, const std::int16_t*) {
  unit_pair head_gap, tail_gap, loop, body;
  if (!b.gap(&head_gap, b.first_phone_of_word(0), true, true)) return false;
  if (!b.gap(&tail_gap, nullptr, true, true)) return false;
  // Stored behind the gaps between words, so the indexes used below still hold and the last loop
  // reaches these two as well.
  if (!b.gap_slot(head_gap) || !b.gap_slot(tail_gap)) return false;
  const int c = 2 * b.t.A + 1;
  std::size_t mark = b.scratch.used;
  unit_pair* kids = b.children(c);
  if (!kids) return false;
  // The alternative halves fill the children in area order, so each pair matches the two halves of
  // one alternative, as spec_alt_loop expects; the single sil node takes the odd last place.
  for (int i = 0; i + 1 < c; ++i) kids[i] = {&b.lay->kind1_area[i], &b.lay->kind1_area[i]};
  mono_node* sil = b.kind0();
  if (!sil) return false;
  kids[c - 1] = {sil, sil};
  if (!b.composite(&loop, kids, 2 * c + 4, [&](spec_list* sp) { spec_alt_loop(sp, c); })) return false;
  b.scratch.used = mark;
  const int W = b.t.W;
  const int n = 2 * W + 1;
  mark = b.scratch.used;
  kids = b.children(n);
  if (!kids) return false;
  kids[0] = head_gap;
  for (int w = 0; w < W; ++w) {
    kids[2 * w + 1] = *b.t.words[w].unit;
    if (w + 1 < W) kids[2 * w + 2] = b.lay->gap_slots[w];
  }
  kids[n - 1] = tail_gap;
  if (!b.composite(&body, kids, n + 2, [&](spec_list* sp) { spec_chain(sp, n); })) return false;
  b.scratch.used = mark;
  // One shared loop serves all gaps. A path enters it from a gap's entry at a cost of 60 and may
  // return to the entry of any gap, not just the one it left.
  for (unit_pair* g = b.lay->gap_slots; g < b.lay->gap_next; ++g) {
    b.write_arc(g->entry, loop.entry, 60);
    b.write_arc(loop.exit, g->entry, 0);
  }
  b.head->entry = body.entry;
  b.head->exit = body.exit;
  b.insert_silv(body.entry, body.exit);
  return b.err == 0;
}

}  // namespace

int mono_net_build_lattice(const build_buffer& buf, label_head* labels, const std::int16_t* params,
                           progress_fn progress, void* user) {
  static const level_fn levels[3] = {lattice_words, lattice_sentences, lattice_top};
  return mono_net_assemble(buf, labels, params, lattice_sizing, levels, progress, user, "mono_net_build_lattice");
}

int mono_net_build_complex(const build_buffer& buf, label_head* labels, const std::int16_t* params,
                           progress_fn progress, void* user) {
  static const level_fn levels[3] = {complex_words, complex_sentences, complex_top};
  return mono_net_assemble(buf, labels, params, complex_sizing, levels, progress, user, "mono_net_build_complex");
}

int mono_net_build_alt_loop(const build_buffer& buf, label_head* labels, const std::int16_t* params,
                            progress_fn progress, void* user) {
  // There is no sentence level, and neither of the two levels reads the parameters.
  static const level_fn levels[3] = {alt_words, nullptr, alt_top};
  return mono_net_assemble(buf, labels, params, alt_sizing, levels, progress, user, "mono_net_build_alt_loop");
}

// ---- parallel phones ------------------------------------------------------------------------

int mono_net_build_parallel(const build_buffer& buf, label_head* labels) {
  if (!labels) return k_missing_input;
  text t;
  if (!read_text(labels, &t)) return k_missing_input;
  const int n = t.P;
  // Two more than the phones, for the entry and exit; indexes are 16 bits wide here too.
  if (n + 2 > k_max16) return no_memory();
  region out{static_cast<std::uint8_t*>(buf.out), buf.out_size, 0};
  auto* head = static_cast<mono_net_head*>(out.take(sizeof(mono_net_head), alignof(mono_net_head)));
  auto* lay = static_cast<net_layout*>(out.take(sizeof(net_layout), alignof(net_layout)));
  auto* nodes = static_cast<mono_node*>(out.take(sizeof(mono_node) * (n + 2), alignof(mono_node)));
  auto* block = static_cast<arc_block*>(out.take(sizeof(arc_block), alignof(arc_block)));
  // The exact arc count is known beforehand, so the arcs are reserved like the rest and neither
  // scratch nor the third region is needed.
  auto* arcs = static_cast<mono_arc*>(out.take(sizeof(mono_arc) * 2 * n, alignof(mono_arc)));
  if (!head || !lay || !nodes || !block || (n > 0 && !arcs)) {
    log_error("eotnet::mono_net_build_parallel %d phones do not fit the block", n);
    return no_memory();
  }
  std::memset(head, 0, sizeof *head);
  std::memset(lay, 0, sizeof *lay);
  std::memset(nodes, 0, sizeof(mono_node) * (n + 2));
  for (int i = 0; i < n + 2; ++i) {
    nodes[i].index = i;
    nodes[i].type = i < n ? k_label : k_null;
  }
  lay->label_area = nodes;
  lay->null_area = nodes + n;
  lay->label_count = static_cast<std::int16_t>(n);
  lay->null_count = 2;
  lay->node_index = static_cast<std::int16_t>(n + 2);
  head->layout = lay;
  head->layout_size = static_cast<std::int32_t>(sizeof(mono_node) * (n + 2) + sizeof(net_layout));
  head->arcs = block;
  head->entry = &nodes[n];
  head->exit = &nodes[n + 1];
  block->first = arcs;
  block->count = 2 * n;
  block->write = arcs + 2 * n;
  // The first n arcs lead from the entry to the phones, the next n from the phones to the exit.
  // Each node's incoming and outgoing arcs thus already lie side by side, and no grouped copy is
  // needed. For n = 2, phone 1 has arcs 1 and 3.
  for (int i = 0; i < n; ++i) {
    arcs[i] = mono_arc{&nodes[i], &nodes[n], 0, {0, 0}};
    arcs[n + i] = mono_arc{&nodes[n + 1], &nodes[i], 0, {0, 0}};
    nodes[i].label = &t.phones[i];
    t.phones[i].node = &nodes[i];
    nodes[i].in = &arcs[i];
    nodes[i].in_count = 1;
    nodes[i].out = &arcs[n + i];
    nodes[i].out_count = 1;
  }
  nodes[n].out = n > 0 ? arcs : nullptr;
  nodes[n].out_count = static_cast<std::int16_t>(n);
  nodes[n + 1].in = n > 0 ? arcs + n : nullptr;
  nodes[n + 1].in_count = static_cast<std::int16_t>(n);
  return 0;
}

// ---- complex phone network ------------------------------------------------------------------

int mono_net_build_cplx_phone(void* out, std::size_t out_size, const std::int16_t* phones, int phone_count,
                              const confusable* table, int table_count, const std::int16_t* params,
                              progress_fn progress, void* user) {
  // The parameters are required here, unlike in the other builders that take them; zero phones are
  // allowed.
  if (!out || !params || (phone_count > 0 && !phones) || phone_count < 0) return k_missing_input;
  auto find = [&](int id) -> const confusable* {
    // The binary search needs the table in ascending order of phone_id. Without a table hi starts
    // at -1, so nothing is found and each phone has only itself as candidate.
    int lo = 0, hi = table ? table_count - 1 : -1;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      if (table[mid].phone_id == id) return &table[mid];
      if (table[mid].phone_id < id) lo = mid + 1;
      else hi = mid - 1;
    }
    return nullptr;
  };
  // Counts exactly what the two passes below write, so both have to change together. One phone
  // with two confusable ones, none of them 51, gives 2 + 5 = 7 nodes and 2 + 6 + 3 = 11 arcs.
  long nodes = 2, arcs = phone_count + 1;  // chain entries
  for (int i = 0; i < phone_count; ++i) {
    const confusable* c = find(phones[i]);
    const int k = c && c->count > 0 ? c->count : 0;
    nodes += k + 3;
    arcs += 2 * (k + 1);  // the unit's parallel entries
    for (int j = 0; j <= k; ++j) arcs += (j == 0 ? phones[i] : c->phones[j - 1]) != 51 ? 1 : 0;  // self-arcs
  }
  const std::size_t need = sizeof(cplx_head) + sizeof(cplx_node) * static_cast<std::size_t>(nodes) +
                           sizeof(cplx_arc) * static_cast<std::size_t>(arcs);
  // Tested before the first write, so a refused call leaves the output untouched.
  if (nodes > k_max16 || arcs > k_max16 || need > out_size) {
    log_error("eotnet::mono_net_build_cplx_phone %ld nodes and %ld arcs do not fit", nodes, arcs);
    return no_memory();
  }
  auto* base = static_cast<std::uint8_t*>(out);
  auto* head = reinterpret_cast<cplx_head*>(base);
  auto* node = reinterpret_cast<cplx_node*>(base + sizeof(cplx_head));
  auto* arc = reinterpret_cast<cplx_arc*>(base + sizeof(cplx_head) + sizeof(cplx_node) * nodes);
  // Clears the arc counts that add_arc increments; the arcs lie directly behind the nodes, and the
  // head records both places as offsets from the block's start.
  std::memset(base, 0, need);
  head->node_off = static_cast<std::int32_t>(sizeof(cplx_head));
  head->node_count = static_cast<std::int32_t>(nodes);
  head->arc_off = static_cast<std::int32_t>(sizeof(cplx_head) + sizeof(cplx_node) * nodes);
  const std::int16_t error_penalty = params[2], null_id = params[5];
  int next_node = 0, arc_count = 0;
  auto make = [&](int phone, int kind, int context) {
    cplx_node& n = node[next_node];
    n.phone_id = static_cast<std::int16_t>(phone);
    n.kind = static_cast<std::int16_t>(kind);
    n.context = static_cast<std::int16_t>(context);
    n.index = static_cast<std::int16_t>(next_node);
    // -1 marks a node without outgoing arcs; the network's exit keeps it.
    n.first_arc = -1;
    return next_node++;
  };
  auto add_arc = [&](int from, int to, int penalty) {
    // The same exception as in the count above: a node with phone 51 gets no self-arc.
    if (from == to && node[from].phone_id == 51) return;
    cplx_arc& a = arc[arc_count];
    a = cplx_arc{static_cast<std::int16_t>(from), static_cast<std::int16_t>(to), static_cast<std::int16_t>(penalty),
                 static_cast<std::int16_t>(arc_count)};
    // Arcs are written source by source, so first_arc and arc_count describe one unbroken run.
    if (node[from].first_arc < 0) node[from].first_arc = static_cast<std::int16_t>(arc_count);
    ++node[from].arc_count;
    ++arc_count;
  };
  // Units first (each: entry, exit, candidates), the network's entry and exit last; arcs are
  // written source by source once all nodes exist.
  int entry_all = -1, exit_all = -1;
  // Pass 1: nodes.
  for (int i = 0; i < phone_count; ++i) {
    const int p = phones[i];
    const int prev = i > 0 ? phones[i - 1] : params[3];
    const int next = i + 1 < phone_count ? phones[i + 1] : params[4];
    // The neighbours' low bytes, previous one high: 5 and 7 give 0x0507. At the ends of the list
    // params[3] and params[4] stand in. The candidates of a position share this value, since it
    // comes from the expected neighbours.
    const int context = ((prev & 0xff) << 8) | (next & 0xff);
    const confusable* c = find(p);
    const int k = c && c->count > 0 ? c->count : 0;
    // Entry and exit come first in each unit, then the candidates with the expected phone ahead of
    // its confusable ones; the second pass finds them by these offsets.
    make(null_id, -1, 0);
    make(null_id, -1, 0);
    for (int j = 0; j <= k; ++j) {
      const int id = j == 0 ? p : c->phones[j - 1];
      make(id, id == 0 || id == 50 ? id : 1, context);
    }
  }
  entry_all = make(null_id, -1, 0);
  exit_all = make(null_id, -1, 0);
  // Pass 2: arcs by source: the network entry, then each unit's entry, candidates and exit.
  int at = 0;
  // Without phones the network's entry leads straight to its exit.
  std::int32_t first_unit_entry = phone_count > 0 ? 0 : exit_all;
  add_arc(entry_all, first_unit_entry, 0);
  for (int i = 0; i < phone_count; ++i) {
    const confusable* c = find(phones[i]);
    const int k = c && c->count > 0 ? c->count : 0;
    const int e = at, x = at + 1, first = at + 2;
    // The expected phone is entered at no cost, each confusable one at params[2].
    for (int j = 0; j <= k; ++j) add_arc(e, first + j, j == 0 ? 0 : error_penalty);
    for (int j = 0; j <= k; ++j) {
      add_arc(first + j, first + j, 0);
      add_arc(first + j, x, 0);
    }
    // Steps over entry, exit and k + 1 candidates, the same number as the first pass made, so at
    // is now the next unit's entry.
    at += k + 3;
    add_arc(x, i + 1 < phone_count ? at : exit_all, 0);
  }
  head->arc_count = arc_count;
  head->entry = entry_all;
  head->exit = exit_all;
  if (progress) progress(1, head, user);
  return 0;
}

}  // namespace eotnet

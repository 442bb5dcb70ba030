#pragma once
// The expected-text network engine: small monophone networks of an expected text (or of the
// phone labels of a first pass), built without allocation into the caller's working block from
// arc templates. The input is a `label_head` (sentence, word, alternative and phone records) and
// a block of 16-bit parameters; the output is a `mono_net_head` with its nodes and arcs, which the
// expected-text network manager turns into a searchable network.
//
// Records hold native pointers; field order follows the manager's block layout. Every bump
// allocation is checked against its region: an overflow (or a count past the 16-bit fields)
// ends the build with 520 and the output is not to be used.
#include <cstddef>
#include <cstdint>

namespace eotnet {

struct mono_node;
struct unit_pair;

// ---- input ----------------------------------------------------------------------------------

#pragma pack(push, 1)
struct sent_rec {  // 20-byte stride
  std::int16_t first_word;
  std::int16_t word_count;
  std::int16_t index;
  std::int16_t reserved0;
  unit_pair* unit;  // written: the sentence's unit slot
  std::int32_t reserved1;
};
struct word_rec {  // 24-byte stride
  std::int16_t first_phone;
  std::int16_t phone_count;
  std::int16_t sentence;
  std::int16_t position;  // within its sentence, 0 for the first word
  unit_pair* unit;        // written: the word's unit slot
  std::int16_t gaps_before;  // written on the first word of each sentence
  std::uint8_t reserved[6];
};
struct phone_rec {  // 28-byte stride; also each half of an alternative record
  std::int16_t field[3];
  std::int16_t index;
  std::int32_t phone_id;  // index into the HMM set's phone list
  std::int32_t begin, end;  // frames of a first-pass label
  mono_node* node;          // written: the node made for it
};
struct alt_rec {  // 56-byte stride
  phone_rec half[2];
};
struct label_head {
  std::uint8_t reserved[32];
  std::int32_t sent_off, sent_size;  // offsets from the head's start, sizes in bytes
  std::int32_t word_off, word_size;
  std::int32_t alt_off, alt_size;
  std::int32_t phone_off, phone_size;
  std::uint8_t reserved1[8];
};
#pragma pack(pop)
static_assert(sizeof(sent_rec) == 20 && sizeof(word_rec) == 24 && sizeof(phone_rec) == 28 && sizeof(alt_rec) == 56);
static_assert(sizeof(label_head) == 72);

// ---- output ---------------------------------------------------------------------------------

enum node_type : std::int16_t { k_label = 1, k_sil = 2, k_fil = 3, k_null = 4, k_silv = 5, k_filv = 6 };

struct mono_arc {
  mono_node* to;
  mono_node* from;
  std::int32_t penalty;  // the template's 16-bit penalty
  std::int32_t reserved[2];
};
struct mono_node {
  mono_arc* out;  // first arc written with this node as source
  mono_arc* in;   // first arc of its run in the final list
  void* label;    // phone or alternative half of a label node; a gap node's following phone (or null)
  std::int16_t out_count;
  std::int16_t in_count;
  std::int16_t type;   // node_type
  std::int16_t extra;  // label nodes of lattice networks: speech_penalty
  std::int32_t reserved;
  std::int32_t index;
};
struct unit_pair {  // a unit (entry and exit node); a label node is its own entry and exit
  mono_node* entry;
  mono_node* exit;
};
struct arc_block {
  mono_arc* first;
  std::int32_t count;
  mono_arc* write;  // next arc to write
};
struct net_layout {
  // Area starts: label nodes, kind-0 gap nodes, kind-1 gap nodes (alternative halves for the
  // alternatives-loop networks), null nodes, unit slots, gap slots.
  mono_node* label_area;
  mono_node* kind0_area;
  mono_node* kind1_area;
  mono_node* null_area;
  unit_pair* unit_slots;
  unit_pair* gap_slots;
  // Next free: kind-0 node, kind-1 node, null pair, unit slot, gap slot.
  mono_node* kind0_next;
  mono_node* kind1_next;
  mono_node* null_next;
  unit_pair* unit_next;
  unit_pair* gap_next;
  std::int16_t label_count, kind0_count, kind1_count, null_count, unit_count, gap_count;
  std::int16_t node_index;  // running index; after sizing, the number of nodes
  std::int16_t reserved;
};
struct mono_net_head {
  std::int32_t total_size;  // head, layout, nodes, tables and arc block
  net_layout* layout;
  std::int32_t layout_size;  // layout, nodes and tables
  arc_block* arcs;
  std::int32_t arc_block_size;
  mono_node* entry;
  mono_node* exit;
};
static_assert(sizeof(mono_node) == 40 && sizeof(mono_arc) == 32 && sizeof(unit_pair) == 16);

// ---- arc templates --------------------------------------------------------------------------

// One template entry: positions 0..k-1 are the unit's children, -1 its entry, -2 its exit.
struct arc_spec {
  std::int16_t from, to;
  std::uint16_t penalty;
  std::int16_t reserved;
  std::int32_t order;  // working fields of the merge
  std::int32_t group;
};
static_assert(sizeof(arc_spec) == 16);

// A template being written into the scratch region.
struct spec_list {
  arc_spec* v = nullptr;
  int count = 0;
  int cap = 0;
  bool overflow = false;
  void add(int from, int to, int penalty);
};

struct jump_limits {
  int forward;   // B: forward maximum (-1: no limit)
  int backward;  // C: backward maximum (-1: no limit)
  int forward_penalty, backward_penalty;
  int stride;    // D: 0 every position from the entry, 1 even positions, 2 the entry and odd positions
};

void spec_chain(spec_list* s, int n, int penalty = 0);
void spec_chain_skip(spec_list* s, int n, int penalty = 0);
void spec_to_exit(spec_list* s, int n, int penalty);
void spec_full(spec_list* s, int n);
void spec_parallel(spec_list* s, int n);
void spec_pause_loop(spec_list* s);
void spec_alt_loop(spec_list* s, int count);
void spec_jumps(spec_list* s, int n, const jump_limits& l);
void spec_jumps_to_exit(spec_list* s, int n, const jump_limits& l);
// Scales entries [first, s->count) with a non-zero penalty by their distance over n positions.
void spec_scale_by_distance(spec_list* s, int first, int n);
// Merges entries of the same from and to (smaller penalty kept) and groups them by source
// (sources in order of first appearance, entries in their first order).
void spec_merge(spec_list* s);

// ---- builds ---------------------------------------------------------------------------------

// The caller's working block: the output region, the scratch region (templates, child lists)
// and the third region, which must be present.
struct build_buffer {
  void* out = nullptr;
  std::size_t out_size = 0;
  void* scratch = nullptr;
  std::size_t scratch_size = 0;
  void* third = nullptr;
  std::size_t third_size = 0;
};
// The manager's split of one block: output at 0, scratch at 4 MiB, third region at 6 MiB
// (regions missing when the block is smaller).
build_buffer split_block(void* block, std::size_t size);

// Progress: (0, the output head) when the network is complete, (1, the third region) last.
using progress_fn = void (*)(int stage, void* data, void* user);

inline constexpr std::int32_t k_missing_input = static_cast<std::int32_t>(0x80000003u);

// Type 4: sentences of words, optional pauses, sentence jumps (parameter block of the lattice set).
int mono_net_build_lattice(const build_buffer& buf, label_head* labels, const std::int16_t* params,
                           progress_fn progress = nullptr, void* user = nullptr);
// Type 10: words and sentences with pauses as units and word and sentence jumps.
int mono_net_build_complex(const build_buffer& buf, label_head* labels, const std::int16_t* params,
                           progress_fn progress = nullptr, void* user = nullptr);
// Types 8, 11, 12: words in order, optional pauses, skippable words, a loop of alternatives.
int mono_net_build_alt_loop(const build_buffer& buf, label_head* labels, const std::int16_t* params,
                            progress_fn progress = nullptr, void* user = nullptr);
// Every phone record in parallel between one entry and one exit: n + 2 nodes, 2n arcs.
int mono_net_build_parallel(const build_buffer& buf, label_head* labels);

// ---- complex phone network ------------------------------------------------------------------

#pragma pack(push, 1)
struct cplx_head {
  std::int32_t reserved;
  std::int32_t node_off;  // 28
  std::int32_t node_count;
  std::int32_t arc_off;   // 28 + 20 x node count
  std::int32_t arc_count;
  std::int32_t entry;     // node indexes
  std::int32_t exit;
};
struct cplx_node {
  std::int16_t first_arc;
  std::int16_t reserved0;
  std::int16_t arc_count;
  std::int16_t phone_id;
  std::int16_t reserved1;
  std::int16_t kind;     // 1, or the phone id for ids 0 and 50; -1 for null nodes
  std::int16_t context;  // previous phone id << 8 | next phone id
  std::int16_t index;
  std::int32_t reserved2;
};
struct cplx_arc {
  std::int16_t from, to, penalty, index;
};
#pragma pack(pop)
static_assert(sizeof(cplx_head) == 28 && sizeof(cplx_node) == 20 && sizeof(cplx_arc) == 8);

struct confusable {
  std::int32_t phone_id;
  const std::int16_t* phones;
  std::int32_t count;
};
// Parameter block: insert_penalty, miss_penalty, error_penalty, prev phone id, next phone id,
// the null nodes' phone id (131), the "sil" phone id, 0.
int mono_net_build_cplx_phone(void* out, std::size_t out_size, const std::int16_t* phones, int phone_count,
                              const confusable* table, int table_count, const std::int16_t* params,
                              progress_fn progress = nullptr, void* user = nullptr);

}  // namespace eotnet

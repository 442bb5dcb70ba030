#pragma once
// The records the network builders fill and the network managers read: one build node per graph
// node (`build_node`, also known by the expansion's name `TNetNodeInfo`), the expected unit a node
// stands for (`node_detail` = `TNodeDetail`) and the attribute block that is copied into every
// network node and every path label (`node_label_info` = `TNodeAttrBlock`). In-memory records with
// the natural layout of the machine; nothing here is written to a file.
#include <cstdint>
#include <cstring>

struct node_detail;
struct node_label_info;

struct build_node {
  char name[32];         // model name: triphone l-c+r, a phone, "start", "end", "null"
  char label[32];        // base label: the centre phone, else the name
  void* net_node;        // the network node built from it (set by the manager)
  std::int32_t reserved0;
  std::int32_t type;     // 1 HMM node, 3 start, 4 end, 5 null
  std::int32_t pred_count;
  build_node** preds;    // nodes with an arc to this one
  float* weights;        // one arc score per predecessor, or null
  std::int32_t index;    // position among the inner nodes (0 for start and end)
  std::int32_t aux[2];   // -1 and 110 in a new start or end node, 0 in inner nodes
  node_detail* detail;
  node_label_info* label_info;
  std::int32_t reserved1;
  build_node* link;          // master: the first node of the same phone position
  std::int32_t link_flag;    // alternatives: nodes at that position (1 when the link is the node itself)
};
using TNetNodeInfo = build_node;

// Node types.
inline constexpr std::int32_t k_node_hmm = 1, k_node_start = 3, k_node_end = 4, k_node_null = 5;

struct node_detail {
  char left[32];     // left context
  char label[32];    // centre phone (or unit label)
  char right[32];    // right context or word
  std::int32_t begin_frame;
  std::int32_t end_frame;
  std::int32_t value;
  std::uint8_t expected;
};
using TNodeDetail = node_detail;

struct level_entry {
  const char* level;       // one of the literals "paragraph", "sentence", "word", "syll", "phone"
  std::int32_t index;      // position within the parent
  std::int32_t id;         // global index
  std::int32_t remaining;  // units after it within the parent
};

struct node_label_info {
  std::int32_t start_word;     // spanning readings: the start word index (-1 none)
  std::int32_t segment;        // segmented readings: the segment index (-1 none)
  std::int32_t segments_left;  // segments after this one (-1 none)
  std::int32_t kind;           // 1 expected/silence/filler/pause, 2 inserted, 3 substituted, 4 deleted
  float penalty;               // entry penalty
  char name[64];
  std::int32_t num_states;
  level_entry entries[5];
  std::int32_t entry_count;
};
using TNodeAttrBlock = node_label_info;

inline constexpr int k_level_entries = 5;

// The record as initialised: -1 in the three leading integers, everything else zero.
inline void init_label_info(node_label_info* info) {
  std::memset(info, 0, sizeof *info);
  info->start_word = info->segment = info->segments_left = -1;
}

// Writes {level, index, id, remaining} at the next free place; a full block takes no more.
inline void add_level_entry(node_label_info* info, const char* level, int index, int id, int remaining) {
  if (!info || info->entry_count < 0 || info->entry_count >= k_level_entries) return;
  info->entries[info->entry_count++] = level_entry{level, index, id, remaining};
}

// The entry of the level (exact name), or null.
inline const level_entry* find_level_entry(const node_label_info* info, const char* level) {
  if (!info || !level) return nullptr;
  for (int i = 0; i < info->entry_count && i < k_level_entries; ++i)
    if (info->entries[i].level && std::strcmp(info->entries[i].level, level) == 0) return &info->entries[i];
  return nullptr;
}

// Copies text into a fixed field, cut to fit and always terminated.
template <std::size_t N>
inline void copy_field(char (&field)[N], const char* text) {
  if (!text) text = "";
  std::size_t n = std::strlen(text);
  if (n >= N) n = N - 1;
  std::memcpy(field, text, n);
  field[n] = 0;
}

// ---- the network block ----------------------------------------------------------------------------
// One allocation: the head, the node array (start first, end last), then the arc array. Records
// with the natural layout of the machine; the search copies the block and rebases its pointers.
namespace sres {
struct hmm_def;
}

struct net_arc;

inline constexpr std::uint8_t k_no_phone = 132;  // phone id of an absent context

struct net_node {
  std::int32_t type;        // 1 HMM node, 3 start, 4 end, 5 null
  char name[68];            // display label
  sres::hmm_def* hmm;       // null for start, end and null nodes
  union {
    void* search_node;      // the search's own node (null when built)
    std::uint8_t reserved0[60];
  };
  char label[64];           // the build node's name
  net_arc* first_in;        // arcs ending here, through next_in
  net_arc* first_out;       // arcs leaving here, through next_out
  std::int32_t reserved1;
  std::int32_t begin_frame;
  std::int32_t end_frame;
  float position;           // build index / node count
  std::uint8_t expected;
  std::int32_t value;
  node_label_info* label_info;
  char base_label[16];
  net_node* link;
  std::int32_t link_flag;
  std::int32_t index;       // position in the node array
  std::uint8_t left_phone, centre_phone, right_phone;
};

struct net_arc {
  net_node* to;
  net_node* from;
  float score;
  net_arc* next_in;   // next arc ending at the same node
  net_arc* next_out;  // next arc leaving the same node
};

inline constexpr std::uint32_t k_net_version = 0x10000;

struct net_head {
  std::uint32_t total_size;  // bytes of the whole block
  std::uint8_t reserved0[16];
  std::uint32_t version;     // k_net_version
  std::int32_t node_count;   // start and end included
  std::int32_t arc_count;
  std::int32_t inner_count;
  std::int32_t reserved1;
  net_node* nodes;
  net_node* start;
  net_node* end;
  net_arc* arcs;
  std::uint8_t reserved2[8];
};

// An empty node: type 5, no names or pointers, expected 1, value -1, no phones.
inline void init_empty_net_node(net_node* n) {
  std::memset(n, 0, sizeof *n);
  n->type = k_node_null;
  n->expected = 1;
  n->value = -1;
  n->left_phone = n->centre_phone = n->right_phone = k_no_phone;
}

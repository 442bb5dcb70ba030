#pragma once
// A letter-to-sound model file (one per accent) and the walk of its decision trees.
//
// File layout (integers little-endian): bytes 0-443 unused; at 444 the 27 int32 offsets of the
// trees (letters a-z, then the stress tree), counted from the start of the file; trees from 552.
// A tree: int32 flag F (nonzero: every leaf carries one more byte), int32 attribute count N (at
// most 32), N int32 value counts (0: an ordered attribute, compared with a threshold), then the
// node code from tree offset + 8 + 4N. Jump targets are 16-bit offsets from the tree's start.
// Node kinds by the top three bits of the node's first byte h (the tested attribute is h & 0x1F):
//   0xE0 leaf (class h & 0x1F); 0x80 value mask then a target; 0xC0 a count and that many
//   {mask, target} entries; 0xA0 a value table; 0x00-0x60 a list of h >> 5 values then a target.
// A target whose first byte is 0xC0 or more is a leaf in place (its second byte is absent when F
// is 0). Every read is checked against the model's bytes: a walk that would leave them, test an
// attribute the tree does not have, or run in a loop ends with class 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lts {

inline constexpr std::size_t model_head_size = 552;
inline constexpr std::size_t model_offsets_at = 444;
inline constexpr int tree_count = 27;  // letters a-z, then the stress tree
inline constexpr int stress_tree = 26;
inline constexpr std::uint32_t max_attributes = 32;

// A tree's descriptor: where it starts in the model's block, its flag, attributes and root.
struct tree_desc {
  std::uint32_t start = 0;   // offset of the tree in the block (file offset - 552)
  std::uint32_t length = 0;  // bytes from start to the end of the block
  std::uint32_t flag = 0;
  std::uint32_t root = 0;    // 8 + 4N, from the tree's start
  std::uint32_t attributes = 0;
  std::uint32_t counts[max_attributes] = {};
};

// A loaded model: the file's bytes after the head and the 27 tree descriptors.
struct model {
  std::vector<std::uint8_t> block;
  tree_desc trees[tree_count];
  bool loaded = false;
};

// Reads a model from a file's whole contents; false with a reason (the model left empty) when the
// head is short, an offset or a tree's head lies outside the file, or a tree has over 32 attributes.
bool load_model(const std::uint8_t* bytes, std::size_t size, model& out, std::string* error);
// Reads the file at path (written the Windows way or not); false with a reason when it does not open or does not load.
bool load_model_file(const std::string& path, model& out, std::string* error);

// A walk's result: the leaf's class and extra byte (255 when the tree's leaves carry none), and
// whether the walk ended on a fault (class 0 then).
struct walk_result {
  int cls = 0;
  int extra = 255;
  bool fault = false;
};

// Walks tree t of the model over attribute values (count of them: attrs).
walk_result walk_tree(const model& m, int t, const std::uint8_t* values, std::size_t attrs);

}  // namespace lts

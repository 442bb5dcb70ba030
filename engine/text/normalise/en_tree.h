#pragma once
// Compressed decision trees of the English path (letter-to-sound and stress). A tree section:
//   u32 flag (non-zero: leaves carry a second byte), u32 question count n (at most 32),
//   n u32 descriptors (the number of values the asked feature can take),
//   then the node area; node offsets are relative to its start (section start + 8 + 4n).
// A node is one byte whose top three bits give its kind and whose low five bits its answer or
// question (the question's number is also the index of the feature asked):
//   111 leaf: answer = low five bits, followed by the second byte when the flag is set.
//   110 multi-way: a branch count k, then k branches {value count c, c values, target}.
//   101 bit map: ceil(descriptor / 8) bytes (bit v & 7 of byte v >> 3 set for value v), target.
//   otherwise value list: a value count c (1-7), c values, target.
// A target is two bytes, high first: a node offset, or, when its first byte is 192 or more, a leaf
// in place (answer = first byte & 31, second byte = the second). A node whose value does not match
// falls through to the node that follows its bytes (the "no" branch of a binary question).
// Walks are bounded: a target or a read outside the node area, a question beyond the count, or
// more steps than the area has bytes clears the environment status.
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

struct fe_stream;
struct section_set;

inline constexpr int en_tree_max_questions = 32;

struct en_tree {
  const std::uint8_t* nodes;  // the node area (null: no tree)
  std::uint32_t size;         // bytes in the node area
  std::uint32_t flag;
  std::uint32_t questions;
  std::uint32_t descriptors[en_tree_max_questions];
  fe_stream* stream;  // the section, whose loaded bytes hold the tree
};

// Opens the section with this id and loads it; false (status cleared) when missing or malformed.
bool en_tree_load(tfe_env* env, en_tree* tree, section_set* sections, const fe_id* id);
void en_tree_free(tfe_env* env, en_tree* tree);
// Reads a tree from bytes already in memory (the section's whole contents); false when malformed.
bool en_tree_from_bytes(en_tree* tree, const std::uint8_t* bytes, std::uint32_t size);
// Walks from the node at start to a leaf; answers its value (0-31) and, when second is given, the
// leaf's second byte (0 without one). On a fault: status cleared, 0 answered.
int en_tree_walk(tfe_env* env, const en_tree* tree, const std::uint8_t* features, std::uint8_t* second,
                 std::uint32_t start = 0);

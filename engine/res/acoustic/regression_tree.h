#pragma once
// The regression-class tree of an HMM set (speaker adaptation): Gaussians grouped into clusters by
// their means, split in two from the cluster of the largest occupancy-weighted distortion on.
// Every mixture's working words point to its statistics (`stats`) and cluster (`cluster`) and
// hold its leaf's class (`reg_class`); the set header keeps the root (`reg_tree`).
#include <cstdint>

#include "engine/res/acoustic/hmm_set.h"

namespace sres {

// BuildRegressionTree's argument: K classes at most, the non-speech HMM's name (or null).
struct reg_tree_params {
  std::int32_t classes = 1;
  const char* non_speech = nullptr;
};

// SetStateOccupancy's argument, as the adaptation side gives it: header() has the record count as
// a 16-bit value at byte 8; record(i) holds the HMM name (from byte 0, at most 35 characters), an
// int32 at byte 36 and from byte 48 one 64-bit float per emitting state.
class state_occupancy_i {
 public:
  virtual ~state_occupancy_i() = default;
  virtual const void* header() = 0;
  virtual const void* record(int index) = 0;
};

// A Gaussian's statistics: sums of x and x squared over the vector size, and its occupancy.
struct gauss_stats {
  float* sum_x;
  float* sum_x2;
  float occupancy;
};

struct gauss_node {
  gauss_node* next;
  const char* hmm_name;
  std::int32_t state_index;
  std::int32_t zero;
  std::int32_t mix_index;
  hmm_mix* mix;
};

struct reg_node;

struct reg_cluster {
  float* mean;
  float* var;
  float distortion;
  float occupancy;
  std::int32_t members;
  std::int16_t class_index;  // -1 while new
  gauss_node* list;
  std::uint32_t zeros[4];
  reg_node* node;
};

struct reg_node {
  reg_node* left;
  reg_node* right;
  void* word;
  reg_cluster* cluster;
  reg_node* parent;
};

namespace reg_tree {

// Builds the tree over the set (statistics from the states' occupancies), stores its root in
// the header and marks every Gaussian with its leaf's class. The last class index used.
int build(hmm_set_head* set, hmm_def* non_speech, std::int32_t classes);
// Releases the tree (children first) and clears the root; releases every statistics record.
void free_tree(hmm_set_head* set);
void free_stats(hmm_set_head* set);

}  // namespace reg_tree

}  // namespace sres

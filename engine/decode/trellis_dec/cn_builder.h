#pragma once
// The confusion network of a decoder lattice: arcs clustered into an ordered sequence of bins of
// competing words (summed posteriors, an explicit deletion entry "-" when a bin's words leave more
// than 0.1 unclaimed), each bin pruned to its five best entries. One builder per Trellis wrapper;
// it owns its entries (pooled) and hands out pointers that stay valid until the next clear.
#include <cstdint>
#include <vector>

#include "engine/trellis/trvd_types.h"

// One word of a bin.
struct trvd_cn_entry {
  char word[26];              // zero-terminated; longer words are cut at 25 characters
  std::int32_t word_number;   // the decoder's word index (full width: dictionaries exceed 32767
                              // words); 0 for the deletion entry
  float posterior;
  std::int32_t start_time;    // frame of the arc's start node
  std::int32_t end_time;      // frame of the arc's end node
  trvd_lat_arc arc;           // the lattice arc it came from (zero for the deletion entry)
};

using trvd_cn_bin = std::vector<trvd_cn_entry*>;

class trvd_cn_builder {
 public:
  static constexpr int k_block_entries = 512;
  static constexpr int k_initial_bins = 600;
  static constexpr int k_keep = 5;
  static constexpr float k_min_posterior = 0.00001f;
  static constexpr float k_deletion_below = 0.9f;

  trvd_cn_builder();
  ~trvd_cn_builder();
  trvd_cn_builder(const trvd_cn_builder&) = delete;
  trvd_cn_builder& operator=(const trvd_cn_builder&) = delete;

  // Returns every entry to the pool and empties the bins, the node map and the time vectors.
  void clear();
  // Clusters the lattice (nodes in time order, each node's id its array position, `start` the
  // start node's position) into bins; writes each node's bin into its `work` field. Null when
  // there is no node or arc, an array is null, or the lattice refers to a node or arc outside the
  // arrays (nothing is built then).
  const std::vector<trvd_cn_bin>* build(std::int32_t node_count, std::int32_t start, trvd_lat_node* nodes,
                                        std::int32_t arc_count, const trvd_lat_arc* arcs);

  const std::vector<trvd_cn_bin>& bins() const { return bins_; }
  // Entries the pool holds in all (for tests: the pool grows only when it runs dry).
  std::int64_t pool_capacity() const { return static_cast<std::int64_t>(blocks_.size()) * k_block_entries; }

 private:
  struct cell {
    cell* next;
    trvd_cn_entry entry;
  };
  trvd_cn_entry* take();
  void give_back(trvd_cn_entry* e);
  void add_block();
  bool check(std::int32_t node_count, std::int32_t start, const trvd_lat_node* nodes, std::int32_t arc_count) const;
  float overlap_score(std::size_t k, const trvd_cn_entry& e) const;
  void ensure_bin_times(std::size_t b, std::int32_t last_time);

  std::vector<std::int32_t> node_pos_;
  std::vector<std::int32_t> bin_end_;
  std::vector<std::int32_t> bin_start_;
  std::vector<trvd_cn_bin> bins_;
  std::vector<cell*> blocks_;
  cell* free_ = nullptr;
};

#pragma once
// `paper_window`: the Viterbi search's bound on how far through the paper its active nodes may
// lie. A read text is spoken forward through the paper: a node of a word far ahead of or behind
// the words the best nodes of the last frames stood on cannot win, yet with a wide beam a long
// paper keeps many of them alive (every word end reaches the sentence jumps, and the nodes behind
// them stay within the beam for dozens of frames). The window keeps the nodes within `width`
// words of the span of the best nodes' words over the last `k_recent` frames (one second; a hypothesis that
// is best for a few frames, a restart of the sentence in a pause, widens the window for a while
// but does not move it), so the nodes a frame stop growing with the paper's length; a reading
// that jumps back (or ahead) moves it when the jump's nodes become the best. Nodes with no place
// in the paper (start, end, the null nodes, the fillers after the last sentence) are never
// outside. The window is off (every node inside) for a width of 0, before the first frame's best
// node, and for a network whose nodes do not carry one consistent word numbering in the paper's
// order.
#include <cstdint>
#include <vector>

#include "engine/decode/decinvoke/decoded_unit.h"
#include "engine/decode/search/net_records.h"

class paper_window {
 public:
  // Frames whose best nodes' words the window spans.
  static constexpr int k_recent = 100;

  // Reads every node's place in the paper (its word, from its "sentence" and "word" entries:
  // the sentence's first word plus the word's index in it; a filler between two words takes the
  // word after it, a filler after a sentence the next sentence's first word). Width 0: off.
  void build(const net_head* network, int width);
  void clear();
  bool enabled() const { return width_ > 0 && !place_.empty(); }

  // The frame's best node: a word's node or a filler between two words joins the span; any other
  // node (a filler between sentences: every sentence's fillers score alike, and in a pause the
  // best of them may be one a sentence jump reached) leaves the span to the frames before. The
  // span of every frame is kept for `reach`.
  void centre_on(const net_node* best, int frame);
  // True when the node lies outside the window (never while the window is off).
  bool outside(const net_node* node) const {
    if (low_ < 0 || node < nodes_ || node >= nodes_ + place_.size()) return false;
    const int p = place_[static_cast<std::size_t>(node - nodes_)];
    return p >= 0 && (p < low_ - width_ || p > high_ + width_);
  }

  // The node's word in the paper (-1: none), and a path record's (from its position items).
  int place(const net_node* node) const;
  int place(const decinvoke::decoded_unit& unit) const;
  // The farthest, in words, that a path's records lay beyond the span of the best nodes' words
  // over their frames (0: always within it; -1 when the window is off or no record has a place):
  // the path stayed inside the window while this is at most the width.
  int reach(const std::vector<decinvoke::decoded_unit>& path) const;
  int width() const { return width_; }

 private:
  int width_ = 0;
  int low_ = -1, high_ = -1;               // the span of the recent best nodes' words
  const net_node* nodes_ = nullptr;        // the network's node array
  std::vector<std::int32_t> place_;        // by node index
  std::vector<bool> steers_;               // by node index: the node's word joins the span
  std::vector<std::int32_t> first_word_;   // by sentence index: its first word's global index
  std::vector<std::int32_t> recent_;       // the last k_recent frames' best words (-1: none), a ring
  std::vector<std::int32_t> spans_;        // by frame: low and high of the span
  int place_of(int sentence, const level_entry* word) const;
};

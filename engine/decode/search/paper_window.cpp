// The search's window over the paper's words.
#include "engine/decode/search/paper_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Numbers the words of the whole paper and bounds the search to those near the best nodes' words.
// build gives the network's nodes their word numbers, centre_on then takes a frame's best node and
// stores the span in force for that frame, and reach later measures a path against the stored
// spans. An empty place_ is the off state they share, so clear switches the window off although it
// leaves width_ as it was.
void paper_window::clear() {
  low_ = high_ = -1;
  nodes_ = nullptr;
  place_.clear();
  steers_.clear();
  first_word_.clear();
  recent_.clear();
  spans_.clear();
}

int paper_window::place_of(int sentence, const level_entry* word) const {
  if (sentence < 0 || static_cast<std::size_t>(sentence) >= first_word_.size()) return -1;
  const int first = first_word_[static_cast<std::size_t>(sentence)];
  if (first < 0) return -1;
  return word ? first + std::max(word->index, 0) : first;
}

void paper_window::build(const net_head* network, int width) {
  clear();
  width_ = width;
  if (width <= 0 || !network || !network->nodes || network->node_count <= 0) return;
  const int count = network->node_count;
  // Each sentence's first word: a word node's global index less its index in the sentence (a
  // filler between words carries the next word's index in the sentence and 0 for the global one,
  // so it never gives a first word of 0 or more).
  for (int i = 0; i < count; ++i) {
    const node_label_info* info = network->nodes[i].label_info;
    const level_entry* s = find_level_entry(info, "sentence");
    const level_entry* w = find_level_entry(info, "word");
    if (!s || !w || s->index < 0) continue;
    // A word with global index 15 and index 3 in its sentence puts the sentence's first word at
    // 12, and the sentence's other words must give 12 too.
    const int first = w->id - w->index;
    if (first < 0) continue;
    const std::size_t at = static_cast<std::size_t>(s->index);
    if (at >= first_word_.size()) first_word_.resize(at + 1, -1);
    if (first_word_[at] >= 0 && first_word_[at] != first) {
      // Two numberings (alternative texts share sentence indexes): no window.
      first_word_.clear();
      return;
    }
    first_word_[at] = first;
  }
  if (first_word_.empty()) return;
  // The sentences' first words rise with the sentences, or the numbering is not the paper's order.
  int before = -1;
  for (int first : first_word_) {
    if (first < 0) continue;
    if (first <= before) {
      first_word_.clear();
      return;
    }
    before = first;
  }
  // Lookups subtract this pointer from a node's address, so the network's node array must stay
  // where it is until the next build or clear.
  nodes_ = network->nodes;
  place_.assign(static_cast<std::size_t>(count), -1);
  steers_.assign(static_cast<std::size_t>(count), false);
  bool any = false;
  for (int i = 0; i < count; ++i) {
    const node_label_info* info = network->nodes[i].label_info;
    const level_entry* s = find_level_entry(info, "sentence");
    if (!s) continue;
    const level_entry* w = find_level_entry(info, "word");
    const std::size_t at = static_cast<std::size_t>(i);
    place_[at] = place_of(s->index, w);
    // A node with a sentence but no word entry takes the sentence's first word as its place, yet
    // may not move the span.
    steers_[at] = w && place_[at] >= 0;
    any = any || place_[at] >= 0;
  }
  if (!any) clear();
}

int paper_window::place(const net_node* node) const {
  if (!node || node < nodes_ || node >= nodes_ + place_.size()) return -1;
  return place_[static_cast<std::size_t>(node - nodes_)];
}

int paper_window::place(const decinvoke::decoded_unit& unit) const {
  const decinvoke::decoded_unit::position_item* s = unit.find_item("sentence");
  if (!s) return -1;
  const decinvoke::decoded_unit::position_item* w = unit.find_item("word");
  level_entry word{};
  if (w) word.index = w->v[0];
  return place_of(s->v[0], w ? &word : nullptr);
}

void paper_window::centre_on(const net_node* best, int frame) {
  if (!enabled() || frame < 0) return;
  int word = -1;
  if (best && best >= nodes_ && best < nodes_ + place_.size() && steers_[static_cast<std::size_t>(best - nodes_)])
    word = place_[static_cast<std::size_t>(best - nodes_)];
  if (recent_.empty()) recent_.assign(k_recent, -1);
  // Frame 205 overwrites slot 5, the slot of frame 105. A best node that does not steer stores -1,
  // so old words still age out during a long filler.
  recent_[static_cast<std::size_t>(frame % k_recent)] = word;
  int low = -1, high = -1;
  for (int w : recent_) {
    if (w < 0) continue;
    low = low < 0 ? w : std::min(low, w);
    high = std::max(high, w);
  }
  // When no slot holds a word, the former span stays in force.
  if (low >= 0) {
    low_ = low;
    high_ = high;
  }
  const std::size_t at = 2 * static_cast<std::size_t>(frame);
  // Frame 7 uses entries 14 and 15; frames that were skipped stay -1, and reach ignores them.
  if (spans_.size() <= at + 1) spans_.resize(at + 2, -1);
  spans_[at] = low_;
  spans_[at + 1] = high_;
}

int paper_window::reach(const std::vector<decinvoke::decoded_unit>& path) const {
  if (!enabled()) return -1;
  int far = -1;
  const int frames = static_cast<int>(spans_.size() / 2);
  for (const decinvoke::decoded_unit& r : path) {
    const int p = place(r);
    if (p < 0) continue;
    for (int f = std::max(r.start, 0); f < std::min(r.end, frames); ++f) {
      const int low = spans_[2 * static_cast<std::size_t>(f)], high = spans_[2 * static_cast<std::size_t>(f) + 1];
      // With a span of 10 to 14, a record at word 17 counts 3, one at word 8 counts 2 and one at
      // word 12 counts 0.
      if (low >= 0) far = std::max(far, p < low ? low - p : p > high ? p - high : 0);
    }
  }
  return far;
}

/*
 * Turns a lattice into a row of word bins. build() walks the nodes in array order, gives each a
 * bin number, and files every usable incoming arc as an entry in the bin it overlaps best; then it
 * merges equal words, adds deletion entries, sorts, prunes and drops bins that a deletion wins.
 * Entries come from a free list through take() and return through give_back(), so repeated builds
 * reuse memory. The result points into the builder and holds until the next clear() or build()
 * that gets past its input checks.
 */
#include "engine/decode/trellis_dec/cn_builder.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies at most 25 characters of a possibly unterminated 28-byte arc text.
void trvd_cn_copy_word(char (&out)[26], const char (&text)[28]) {
  std::size_t n = 0;
  while (n < sizeof out - 1 && n < sizeof text && text[n]) ++n;
  // n is at most 25, so the terminator fits in the 26 bytes.
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

trvd_cn_builder::trvd_cn_builder() { add_block(); }

trvd_cn_builder::~trvd_cn_builder() {
  for (cell* b : blocks_) delete[] b;
}

// Chains the new cells in array order and hangs the old free list behind the last one. Blocks stay
// in place until the destructor, which keeps entry pointers stable.
void trvd_cn_builder::add_block() {
  cell* block = new cell[k_block_entries]();
  for (int i = 0; i < k_block_entries; ++i) block[i].next = i + 1 < k_block_entries ? &block[i + 1] : free_;
  free_ = block;
  blocks_.push_back(block);
}

trvd_cn_entry* trvd_cn_builder::take() {
  if (!free_) add_block();
  cell* c = free_;
  free_ = c->next;
  c->entry = trvd_cn_entry{};
  return &c->entry;
}

// Finds the cell around the entry by its offset, so e must come from take() and be given back
// once; a second return would hand the same cell out twice.
void trvd_cn_builder::give_back(trvd_cn_entry* e) {
  cell* c = reinterpret_cast<cell*>(reinterpret_cast<char*>(e) - offsetof(cell, entry));
  c->next = free_;
  free_ = c;
}

void trvd_cn_builder::clear() {
  for (trvd_cn_bin& b : bins_) {
    for (trvd_cn_entry* e : b) give_back(e);
  }
  bins_.clear();
  node_pos_.clear();
  bin_end_.clear();
  bin_start_.clear();
}

// Arc ends and link indexes are not tested here; build() skips the ones out of range as it meets
// them.
bool trvd_cn_builder::check(std::int32_t node_count, std::int32_t start, const trvd_lat_node* nodes,
                            std::int32_t arc_count) const {
  if (start < 0 || start >= node_count) return false;
  for (std::int32_t i = 0; i < node_count; ++i) {
    if (nodes[i].id < 0 || nodes[i].id >= node_count) return false;
  }
  return arc_count > 0;
}

// Time vectors cover bins up to b + 1 (the overlap score reads the next bin's end): a lattice
// that needs more than the usual 600 bins grows them.
void trvd_cn_builder::ensure_bin_times(std::size_t b, std::int32_t last_time) {
  if (b + 1 < bin_start_.size()) return;
  // Doubles the vectors, or more if b needs it: with 600 bins, b = 598 still fits and b = 599
  // grows them to 1200.
  const std::size_t n = std::max(b + 2, bin_start_.size() * 2);
  bin_start_.resize(n, last_time + 1);
  bin_end_.resize(n, -1);
}

// Frames the entry shares with the span from bin k's start to bin k + 1's end, times the mean
// weight of the bin's entries, where the same word weighs 2. Entry 12 to 20 against 10 to 18
// shares 7 frames; with one equal and one other word the score is (14 + 7) / 2 = 10.5.
float trvd_cn_builder::overlap_score(std::size_t k, const trvd_cn_entry& e) const {
  if (k >= bins_.size() || bins_[k].empty()) return 0.0f;
  const std::int32_t s = bin_start_[k], end = bin_end_[k + 1], x = e.start_time, y = e.end_time;
  std::int32_t len = 0;
  if (x < s) {
    if (y >= end) len = end - s + 1;
    else if (s < y && y < end) len = y - s + 1;
  } else {
    if (y <= end) len = y - x + 1;
    else if (x < end && end < y) len = end - x + 1;
  }
  float sum = 0.0f;
  for (const trvd_cn_entry* q : bins_[k]) sum += static_cast<float>((q->word_number == e.word_number ? 2 : 1) * len);
  return sum / static_cast<float>(bins_[k].size());
}

const std::vector<trvd_cn_bin>* trvd_cn_builder::build(std::int32_t node_count, std::int32_t start,
                                                       trvd_lat_node* nodes, std::int32_t arc_count,
                                                       const trvd_lat_arc* arcs) {
  if (node_count <= 0 || !nodes || !arcs || !check(node_count, start, nodes, arc_count)) return nullptr;
  // Relies on the nodes being in time order, so that the last one has the latest frame.
  const std::int32_t last_time = nodes[node_count - 1].frame;
  clear();
  // Start beyond the last frame and end at -1 mark an unused bin, so the first node's min and max
  // replace both.
  bin_start_.assign(k_initial_bins, last_time + 1);
  bin_end_.assign(k_initial_bins, -1);

  node_pos_.assign(static_cast<std::size_t>(node_count), -1);
  for (std::int32_t i = 0; i < node_count; ++i) node_pos_[static_cast<std::size_t>(nodes[i].id)] = i;
  // Bin of each node position; -1 until the walk reaches it (arcs from such nodes are skipped).
  std::vector<std::int32_t> node_bin(static_cast<std::size_t>(node_count), -1);
  node_bin[static_cast<std::size_t>(start)] = 0;
  nodes[start].work = 0;
  bin_end_[0] = bin_start_[0] = nodes[start].frame;

  const auto bin_of_id = [&](std::int32_t id) -> std::int32_t {
    if (id < 0 || id >= node_count) return -1;
    const std::int32_t pos = node_pos_[static_cast<std::size_t>(id)];
    return pos < 0 ? -1 : node_bin[static_cast<std::size_t>(pos)];
  };
  const auto valid_arc = [&](std::int32_t a) { return a >= 0 && a < arc_count; };

  // The current bin number. The walk begins at the node where the first arc ends; if that id has
  // no node, no bins are made.
  std::int32_t c = 0;
  const std::int32_t first_id = arcs[0].to;
  const std::int32_t p0 = first_id >= 0 && first_id < node_count ? node_pos_[static_cast<std::size_t>(first_id)] : -1;
  // Arc lists are followed at most arc_count steps each (a cyclic list ends there).
  for (std::int32_t p = p0 < 0 ? node_count : p0; p < node_count; ++p) {
    if (p == start) continue;
    trvd_lat_node& n = nodes[p];
    std::int32_t steps = 0;
    // A new bin opens only when an arc comes from the current one. If nodes 1 and 2 both follow
    // the start node they share bin 1, and a node after node 1 opens bin 2.
    for (const trvd_lat_link* l = n.in; l && steps < arc_count; l = l->next, ++steps) {
      if (valid_arc(l->arc) && bin_of_id(arcs[l->arc].from) == c) {
        ++c;
        break;
      }
    }
    const std::int32_t b = c;
    ensure_bin_times(static_cast<std::size_t>(b), last_time);
    node_bin[static_cast<std::size_t>(p)] = b;
    n.work = b;
    bin_end_[b] = std::max(bin_end_[b], n.frame);
    bin_start_[b] = std::min(bin_start_[b], n.frame);

    steps = 0;
    for (const trvd_lat_link* l = n.in; l && steps < arc_count; l = l->next, ++steps) {
      if (!valid_arc(l->arc)) continue;
      const trvd_lat_arc& arc = arcs[l->arc];
      const std::int32_t a = bin_of_id(arc.from);
      // Drops arcs from unreached nodes and arcs that don't lead to a later bin. The negated
      // comparison also drops a NaN posterior.
      if (a < 0 || a >= b || !(arc.posterior >= k_min_posterior)) continue;
      trvd_cn_entry* e = take();
      e->posterior = arc.posterior;
      e->word_number = arc.word;
      e->arc = arc;
      e->start_time = nodes[node_pos_[static_cast<std::size_t>(arc.from)]].frame;
      e->end_time = n.frame;
      trvd_cn_copy_word(e->word, arc.text);
      std::size_t t = static_cast<std::size_t>(a);
      // An arc between neighbouring bins has one place to go. A longer one takes the bin with the
      // best overlap, the earliest on a tie, or its first bin when nothing overlaps.
      if (a + 1 != b) {
        float best = 0.0f;
        for (std::int32_t k = a; k < b; ++k) {
          const float score = overlap_score(static_cast<std::size_t>(k), *e);
          if (score > best) best = score, t = static_cast<std::size_t>(k);
        }
      }
      if (t < bins_.size()) bins_[t].push_back(e);
      else bins_.push_back(trvd_cn_bin{e});
    }
  }

  // Entries of one word number within a bin become one.
  for (trvd_cn_bin& bin : bins_) {
    // The first entry of a word keeps its times and arc and gains the later posteriors: 0.3 and
    // 0.25 become 0.55. q stays put after an erase, because the next entry has moved into its
    // place.
    for (std::size_t q = 0; q < bin.size();) {
      std::size_t r = 0;
      while (r < q && bin[r]->word_number != bin[q]->word_number) ++r;
      if (r < q) {
        bin[r]->posterior += bin[q]->posterior;
        give_back(bin[q]);
        bin.erase(bin.begin() + static_cast<std::ptrdiff_t>(q));
      } else {
        ++q;
      }
    }
  }

  for (std::size_t i = 0; i < bins_.size();) {
    trvd_cn_bin& bin = bins_[i];
    float sum = 0.0f;
    for (const trvd_cn_entry* e : bin) sum += e->posterior;
    // Words summing to 0.7 get a "-" of 0.3; a sum of 0.95 gets none. The sum is taken before
    // pruning.
    if (sum < k_deletion_below) {
      trvd_cn_entry* d = take();
      std::strcpy(d->word, "-");
      d->word_number = 0;
      d->posterior = 1.0f - sum;
      bin.push_back(d);
    }
    // A stable sort leaves the deletion entry, added last, behind a word of equal posterior.
    std::stable_sort(bin.begin(), bin.end(),
                     [](const trvd_cn_entry* l, const trvd_cn_entry* r) { return l->posterior > r->posterior; });
    while (bin.size() > static_cast<std::size_t>(k_keep)) {
      give_back(bin.back());
      bin.pop_back();
    }
    // Word number 0 in front means that no word is the likeliest here: a lone word at 0.4 loses to
    // its deletion at 0.6, and the bin goes.
    if (!bin.empty() && bin.front()->word_number == 0) {
      for (trvd_cn_entry* e : bin) give_back(e);
      bins_.erase(bins_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return &bins_;
}

/*
 * Works on both sides of the writing of a recognition paper: first on decoded units and their
 * alignment steps, later on the written nodes. Both halves judge loudness through mean_amplitude,
 * so set_amplitude has to come before them. filler_process stores the tree and the heap in members
 * that the node helpers use, then walks the speech syllables twice, handing stretches to
 * proc_words_between_fil and afterwards neighbouring pairs to edge_absorption. Nodes are removed
 * during these walks, so the successor is fetched before a removal.
 */
#include "engine/decode/rectree/fil_analysis.h"

#include <xercesc/dom/DOMElement.hpp>

#include <algorithm>
#include <string>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/rectree/node_reads.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace decinvoke {
namespace {

using node_reads::read_float;
using node_reads::read_int;
using node_reads::read_text;

constexpr int k_paper = paper_info_mgr_i::kind_paper;
constexpr int k_any = paper_info_mgr_i::kind_node;
constexpr std::int32_t k_out = 0x101;
constexpr int k_missing = 16;

bool is_filler(DOMElement* n) { return n && read_text(n, "content") == "fil"; }

}  // namespace

void fil_analysis::set_amplitude(const std::int32_t* values, std::size_t count) {
  amplitude_ = values;
  // A null list forces the count to 0, so remove_abnormal_dp can test the count alone.
  count_ = values ? count : 0;
}

float fil_analysis::mean_amplitude(std::int64_t start, std::int64_t end) const {
  const auto held = static_cast<std::int64_t>(count_);
  // With 100 values held, the range 90 to 120 is averaged over frames 90 to 99 and divided by 10,
  // not by 30.
  start = std::clamp<std::int64_t>(start, 0, held);
  end = std::clamp<std::int64_t>(end, 0, held);
  if (!amplitude_ || end <= start) return 0.0f;
  double sum = 0.0;
  for (std::int64_t f = start; f < end; ++f) sum += amplitude_[f];
  return static_cast<float>(sum / static_cast<double>(end - start));
}

int fil_analysis::remove_abnormal_dp(std::vector<decoded_unit>* labels, std::vector<int>* roles,
                                     std::vector<dp::align_entry>* steps) const {
  if (!labels || !roles || !steps || roles->size() != labels->size() || count_ == 0) return 0;
  // Indexes of the speech units, so that pauses between them do not upset the pairing: roles 72,
  // 0, 0, 33, 0, 0 give 1, 2, 4, 5, and the syllables start at k = 0 and k = 2. The list is built
  // once, hence roles changed further down do not shift k.
  std::vector<std::size_t> speech;
  for (std::size_t i = 0; i < labels->size(); ++i)
    if (!cn_non_speech((*roles)[i])) speech.push_back(i);
  // The syllable of the speech units k and k + 1: from the initial's first frame to the final's end.
  const auto syllable_mean = [&](std::size_t k) {
    return mean_amplitude((*labels)[speech[k]].start, (*labels)[speech[k + 1]].end);
  };
  const auto silence = [&](std::size_t k) {
    for (std::size_t j = k; j < k + 2; ++j) {
      decoded_unit& u = (*labels)[speech[j]];
      u.set_label("sil");
      // Name, code and role change together. The paper writer goes by the roles: a unit still
      // marked as speech would be taken for half of a syllable there.
      u.mark[1] = static_cast<std::uint8_t>(cn_sil);
      (*roles)[speech[j]] = cn_sil;
    }
  };

  float sum = 0.0f;
  int loud = 0;
  std::size_t k = 0;
  for (const dp::align_entry& e : *steps) {
    // A missing syllable has no units, so k stays. An inserted one moves k by its two units but
    // does not count towards the reference.
    if (e.kind == dp::op_delete) continue;
    if (k + 1 >= speech.size()) break;
    if (e.kind == dp::op_match || e.kind == dp::op_substitute) {
      const float m = syllable_mean(k);
      if (m > 95.0f) {
        sum += m;
        ++loud;
      }
    }
    k += 2;
  }
  // With a reference of 0 and means that are not negative, neither relative test below can hold,
  // which leaves the fixed floor of 80.
  const float reference = loud > 0 ? sum / static_cast<float>(loud) : 0.0f;

  k = 0;
  std::size_t c = 0;
  while (c < steps->size() && k + 1 < speech.size()) {
    dp::align_entry& e = (*steps)[c];
    if (e.kind == dp::op_insert || e.kind == dp::op_insert_weak) {
      if (syllable_mean(k) < 0.5f * reference) {
        silence(k);
        // The next step slides into index c, so c must not advance here, while k still passes the
        // two units the erased step covered.
        steps->erase(steps->begin() + static_cast<std::ptrdiff_t>(c));
      } else {
        ++c;
      }
      k += 2;
    } else if (e.kind == dp::op_match || e.kind == dp::op_substitute) {
      const float m = syllable_mean(k);
      // The eighth overtakes the fixed floor once the reference exceeds 640: at 800 the limit is
      // 100, at 400 it would be 50 and the floor of 80 decides.
      if (0.125f * reference > m || m < 80.0f) {
        silence(k);
        if (e.kind == dp::op_substitute) {
          // copy_node adds up the expected pinyin from word for a missing syllable and from
          // other_word for a substitution. Without this move the word's pinyin would no longer add
          // up and its steps could not be delimited.
          e.word = e.other_word;
          e.other_word.clear();
        }
        e.kind = dp::op_delete;
      }
      ++c;
      k += 2;
    } else {
      ++c;
    }
  }
  return 0;
}

// ---- the written paper ----------------------------------------------------------------------

DOMElement* fil_analysis::next_read(DOMElement* syll) const {
  // Tests dp_message alone, not the kind of the node; a syllable without the attribute reads as 5
  // and so counts as read.
  for (DOMElement* s = syll ? tree_->next_sibling(syll) : nullptr; s; s = tree_->next_sibling(s))
    if (read_int(s, "dp_message", 5) != k_missing) return s;
  return nullptr;
}
DOMElement* fil_analysis::next_speech(DOMElement* syll) const {
  return syll ? tree_->next_of_kind(syll, k_paper, nullptr) : nullptr;
}
DOMElement* fil_analysis::prev_speech(DOMElement* syll) const {
  return syll ? tree_->prev_of_kind(syll, k_paper, nullptr) : nullptr;
}

int fil_analysis::filler_process(paper_info_mgr_i* paper, heap_mgr* heap) {
  tree_ = paper;
  heap_ = heap;
  DOMElement* root = tree_ ? tree_->get_root() : nullptr;
  if (!root) return 0;
  // The number of speech syllables bounds both walks through t; fillers and pauses are not in it.
  const int n = tree_->count_descendants(root, "syll", k_paper);
  int result = 0;
  const auto dp_of = [](DOMElement* s) { return read_int(s, "dp_message", 5); };

  // Gap step: the stretches between neighbouring read speech syllables.
  bool gap_done = n == 0;
  if (!gap_done) {
    DOMElement* g = tree_->first_at_level(root, "syll", k_paper);
    int t = 0;
    bool first = true;
    while (g) {
      while (g && dp_of(g) == k_missing) {
        g = next_read(g);
        if (++t >= n) return 0;
      }
      if (!g) break;
      if (first) {
        first = false;
        // The first read syllable has no left neighbour, so the stretch before it is handled once
        // with a null start.
        if (const int rc = proc_words_between_fil(g, nullptr)) {
          log_error("fil_analysis::filler_process proc_words_between_fil failed");
          return rc;
        }
      }
      DOMElement* s = next_speech(g);
      bool skipped = false;
      while (s && t < n && dp_of(s) == k_missing) {
        skipped = true;
        s = next_read(s);
        ++t;
      }
      if (!s) {
        proc_words_between_fil(nullptr, g);
        break;
      }
      result = proc_words_between_fil(s, g);
      if (skipped) {
        --t;
        // The step back is undone by next_speech just below. With A, a missing x and B, s has
        // reached B, g becomes x and then B, so the next stretch starts at B.
        g = prev_speech(s);
      }
      g = next_speech(g);
      if (++t >= n) break;
    }
  }

  // Edge step: fillers at the edges of the read speech syllables.
  if (n > 0) {
    // The walk restarts from the first syllable after the gap step. That order is needed because
    // edge_absorption looks at just the one node beside a syllable, so fillers in a row must have
    // been merged before.
    DOMElement* l = tree_->first_at_level(root, "syll", k_paper);
    int t = 0;
    bool first = true;
    for (;;) {
      while (l && t < n && dp_of(l) == k_missing) {
        l = next_read(l);
        ++t;
      }
      if (!l) break;
      if (first) {
        first = false;
        edge_absorption(nullptr, l);
      }
      DOMElement* r = next_speech(l);
      bool skipped = false;
      while (t < n) {
        if (!r || dp_of(r) != k_missing) break;
        skipped = true;
        r = next_read(r);
        ++t;
      }
      if (!r) {
        edge_absorption(l, nullptr);
        break;
      }
      edge_absorption(l, r);
      if (skipped) {
        --t;
        l = prev_speech(r);
      }
      l = next_speech(l);
      if (++t >= n) break;
    }
  }
  return result;
}

int fil_analysis::proc_words_between_fil(DOMElement* last, DOMElement* first) {
  if (!last && !first) {
    log_error("mod_segment_eval::proc_words_between_fil all word node NULL");
    return scom::ret_code(scom::ec::fail);
  }
  if (!tree_) return 0;
  DOMElement* root = tree_->get_root();
  const auto stretch_start = [&]() {
    return first ? tree_->next_of_kind(first, k_any, nullptr) : tree_->first_at_level(root, "syll", k_any);
  };
  heap_mgr* heap = heap_;

  // Fillers in a row become one: the later one starts where the earlier began and sums both.
  for (DOMElement* e = stretch_start(); e && e != last;) {
    DOMElement* v = tree_->next_of_kind(e, k_any, nullptr);
    if (v && v != last && is_filler(e) && is_filler(v)) {
      const auto beg = static_cast<std::uint32_t>(read_int(e, "beg_pos"));
      const float like = read_float(e, "likelihood") + read_float(v, "likelihood");
      for (DOMElement* target : {v, tree_->first_at_depth(v, 1, k_any)}) {
        if (!target) continue;
        put_heap_value(heap, "beg_pos", target, beg, k_out);
        put_private_value(heap_or_node(heap, target), target, "likelihood", like, k_out);
      }
      tree_->remove_node(e);
    }
    e = v;
  }

  // Short fillers join the speech syllable beside them.
  for (DOMElement* d = stretch_start(); d && d != last;) {
    DOMElement* next = tree_->next_of_kind(d, k_any, nullptr);
    const std::int32_t beg = read_int(d, "beg_pos"), end = read_int(d, "end_pos");
    if (is_filler(d) && end - beg < 10) {
      DOMElement* p = tree_->prev_of_kind(d, k_any, nullptr);
      // A neighbour that does not exist counts as "sil", so a filler at the end of the tree can
      // join the speech on its other side.
      const std::string tp = p ? read_text(p, "rec_node_type") : "sil";
      const std::string tn = next ? read_text(next, "rec_node_type") : "sil";
      if (tp == "paper" || tn == "paper") {
        bool to_prev = tp != "sil";
        if (tp == "paper" && tn == "paper") {
          // Between two speech syllables the quieter half decides. For 20 to 29, half is 4: if
          // frames 25-28 are quieter than 20-23, the filler goes to the syllable before. One frame
          // gives two empty halves, both 0, and goes to the next.
          const std::int32_t half = (end - beg) / 2;
          to_prev = mean_amplitude(end - half, end) < mean_amplitude(beg, beg + half);
        }
        if (to_prev) {
          put_heap_value(heap, "end_pos", p, static_cast<std::uint32_t>(end), k_out);
          if (DOMElement* q = tree_->last_at_depth(p, 1, k_paper))
            put_heap_value(heap, "end_pos", q, static_cast<std::uint32_t>(end), k_out);
        } else {
          put_heap_value(heap, "beg_pos", next, static_cast<std::uint32_t>(beg), k_out);
          if (DOMElement* q = tree_->first_at_depth(next, 1, k_paper))
            put_heap_value(heap, "beg_pos", q, static_cast<std::uint32_t>(beg), k_out);
        }
        tree_->remove_node(d);
      }
    }
    d = next;
  }
  return 0;
}

bool fil_analysis::absorbable(DOMElement* speech, DOMElement* filler, DOMElement* edge_phone) const {
  if (!speech || !filler || !is_filler(filler)) return false;
  // A substituted or missing syllable is not extended. Others qualify when their phones are short
  // on average, in whole frames (9 frames over 2 phones give 4 and pass, 10 give 5 and fail), or
  // when the phone at the edge has at most 3 frames and the filler at most 20.
  const std::int32_t dp = read_int(speech, "dp_message", 5);
  if (dp == dp::op_substitute || dp == k_missing) return false;
  const int phones = tree_->count_descendants(speech, "phone", k_paper);
  if (phones > 0 && read_int(speech, "time_len") / phones <= 4) return true;
  return edge_phone && read_int(edge_phone, "time_len") <= 3 &&
         read_int(filler, "end_pos") - read_int(filler, "beg_pos") <= 20;
}

void fil_analysis::absorb(DOMElement* speech, DOMElement* filler, bool at_end) {
  // The filler's far edge becomes the syllable's, its edge phone's and, at the word's edge, the word's.
  const char* attr = at_end ? "end_pos" : "beg_pos";
  // Read first, since the filler is removed at the end.
  const auto edge = static_cast<std::uint32_t>(read_int(filler, attr));
  const auto edge_of = [&](DOMElement* parent, int kind) {
    return at_end ? tree_->last_at_depth(parent, 1, kind) : tree_->first_at_depth(parent, 1, kind);
  };
  if (DOMElement* q = edge_of(speech, k_paper)) put_heap_value(heap_, attr, q, edge, k_out);
  put_heap_value(heap_, attr, speech, edge, k_out);
  auto* word = static_cast<DOMElement*>(tree_->parent_of(speech));
  // The word moves only if the syllable is its outermost speech child: a filler after the first of
  // two syllables leaves the word's end alone.
  if (word && edge_of(word, k_paper) == speech) put_heap_value(heap_, attr, word, edge, k_out);
  tree_->remove_node(filler);
}

void fil_analysis::edge_absorption(DOMElement* left, DOMElement* right) {
  DOMElement* e = left ? tree_->next_of_kind(left, k_any, nullptr) : nullptr;
  if (!is_filler(e)) e = nullptr;
  const bool a = e && absorbable(left, e, tree_->last_at_depth(left, 1, k_any));
  DOMElement* m = right ? tree_->prev_of_kind(right, k_any, nullptr) : nullptr;
  if (!is_filler(m)) m = nullptr;
  const bool b = m && absorbable(right, m, tree_->first_at_depth(right, 1, k_any));
  // One filler wanted from both sides can be given away once. The quieter second half sends it
  // left, as in the gap step; below 2 frames there are no halves to compare and it goes left.
  if (a && b && e == m) {
    const std::int32_t beg = read_int(e, "beg_pos"), end = read_int(e, "end_pos");
    const std::int32_t length = end - beg;
    bool to_left = true;
    if (length >= 2) {
      const std::int32_t half = length / 2;
      to_left = mean_amplitude(end - half, end) < mean_amplitude(beg, beg + half);
    }
    if (to_left)
      absorb(left, e, true);
    else
      absorb(right, e, false);
  } else if (a) {
    absorb(left, e, true);
  } else if (b) {
    absorb(right, m, false);
  }
}

}  // namespace decinvoke

// The word-reading phone check of the streaming recogniser: a word the alignment read with a
// replacement reading (its first phone's triphone name carries a "0") is compared phone by phone
// with the word's regular readings; extra phones are marked, phones standing for another phone
// are relabelled and rescored against their candidates, and a record is inserted for every
// expected phone the reading lacks.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/decode/submods/online_rec.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/text/paper/string_dp.h"
#include "engine/text/textproc/seri_arrays.h"

namespace decinvoke {

namespace {

constexpr int k_any = paper_info_mgr_i::kind_node;

// Names that stand outside words. The match is exact except for "fil", which counts anywhere in
// the name, so "fil1" is skipped too.
bool skipped_name(const char* name) {
  return std::strcmp(name, "sil") == 0 || std::strcmp(name, "silv") == 0 || std::strcmp(name, "sp") == 0 ||
         std::strcmp(name, "null") == 0 || std::strstr(name, "fil") != nullptr;
}

}  // namespace

// A missing node, attribute or data gives an empty list, and so does a packed list that fails to
// unpack; the caller can't tell these cases apart.
std::vector<std::string> paper_text_list(paper_info_mgr_i* paper, DOMElement* node, const char* name) {
  std::vector<std::string> out;
  data_mgr_impl::private_attr* rec = node ? find_private_attr(name, node) : nullptr;
  if (!rec || !rec->data) return out;
  // Dormant data is still serialised bytes and must be unpacked; otherwise the pointer already
  // leads to a live str_arr.
  if (paper && paper->is_dormant(rec->data)) {
    seri::str_arr list;
    if (rec->size > 0 && list.unserialize(static_cast<const char*>(rec->data), rec->size) == 0) out = list.items;
  } else {
    out = static_cast<const seri::str_arr*>(rec->data)->items;
  }
  return out;
}

// Keeps the paper's order, because check_word_reading uses a record's word id as an index into
// this list. A list node without words still gives true.
bool paper_word_nodes(paper_info_mgr_i* paper, std::vector<DOMElement*>* out) {
  out->clear();
  DOMElement* root = paper ? paper->get_root() : nullptr;
  if (!root) return false;
  char name[260] = {};
  paper->get_node_name(root, name, sizeof name);
  const char* kind = std::strcmp(name, "read_word") == 0 ? "word" : "content";
  DOMElement* list = paper->find_by_content(root, "node", "node_name", kind, k_any);
  if (!list) return false;
  for (DOMElement* w = paper->first_at_level(list, "word", k_any); w; w = paper->next_of_kind(w, k_any, list))
    out->push_back(w);
  return true;
}

// Expects p to carry its new label already. The label's own score is the base, and gwpp becomes
// minus the log of one plus the rivals' per-frame likelihood ratios to it, so it is at most 0.
int online_rec::rescore_phone(TPathLabel* p, const std::vector<TPathLabel>& candidates, int begin_frame) {
  const int frames = p->end - p->start;
  // A phone of no frames divides by 1 instead of 0.
  const double d = frames != 0 ? static_cast<double>(frames) : 1.0;
  const TPathLabel* own = nullptr;
  for (const TPathLabel& c : candidates)
    if (std::strcmp(c.label, p->label) == 0) {
      own = &c;
      break;
    }
  double s0;
  if (own) {
    s0 = own->total_likelihood;
  } else {
    // The new label is not among the candidates, so it is scored in the old neighbours' context:
    // the middle piece of the triphone name is replaced and the outer two are kept.
    std::vector<std::string> pieces;
    scom::split_str("-+0", p->triphone_name, &pieces, false, true);
    if (pieces.size() >= 3 && decoder_) {
      char name[3 * TPathLabel::k_text + 4];
      std::snprintf(name, sizeof name, "%s-%s+%s", pieces[0].c_str(), p->label, pieces[2].c_str());
      s0 = decoder_->calc_label_score(name, nullptr, p->start, p->end, begin_frame);
    } else {
      // No context to score the new name in: its base is the phone's own score.
      s0 = p->total_likelihood;
    }
  }
  const double base = s0 / d;
  // The 1 is the phone's own share, exp(0). With a base of -10 per frame and one rival at -9, the
  // sum is 1 + 2.718 and gwpp is about -1.31.
  double sum = 1.0;
  double best_score = s0, runner_score = -10000.0;
  std::string best, runner;
  for (const TPathLabel& q : candidates) {
    if (std::strcmp(q.label, p->label) == 0 || std::strstr(q.label, "en") || std::strstr(q.label, "na") ||
        std::strstr(q.label, "cn"))
      continue;
    // Takes only rivals that beat the phone itself, so best stays empty when the phone wins;
    // runner below is the strongest rival either way.
    if (q.total_likelihood > best_score) {
      best_score = q.total_likelihood;
      best = q.label;
    }
    if (q.total_likelihood > runner_score) {
      runner_score = q.total_likelihood;
      runner = q.label;
    }
    // The cap of 8 keeps one far better rival from blowing up the exponential: it adds at most
    // about 2981.
    sum += std::exp(std::min(static_cast<double>(q.total_likelihood) / d - base, 8.0));
  }
  p->set_first_best(best.c_str());
  p->set_first_best_noself(runner.c_str());
  p->gwpp = static_cast<float>(-std::log(sum));
  return 0;
}

// Walks the records from cursor_ word by word. For a flagged word it picks the regular reading
// that aligns best with the observed phones, then replays the alignment steps on the records,
// which can lengthen the caller's vector.
int online_rec::check_word_reading(std::vector<TPathLabel>* alignment) {
  if (!alignment) return 0;
  std::vector<DOMElement*> words;
  bool words_made = false;
  paper_info_mgr_i* paper = data() ? data()->paper_tree : nullptr;
  // Lists and records advance together, so skipped phones and passed-over words must move c as
  // well; otherwise later phones would be rescored against the wrong list.
  std::size_t c = 0;  // the next candidate list
  std::size_t u = 0;  // the current word's first record
  bool check = false;
  for (std::size_t i = static_cast<std::size_t>(cursor_ < 0 ? 0 : cursor_); i < alignment->size(); ++i) {
    TPathLabel* p = &(*alignment)[i];
    if (skipped_name(p->label)) {
      ++c;
      continue;
    }
    // In the "phone" item, v[0] counts the phones before this one in its word and v[2] those after
    // it. A record without the item is a word of its own.
    const auto* phone = p->find_item("phone");
    if (!phone || phone->v[0] == 0) {
      u = i;
      check = std::strchr(p->triphone_name, '0') != nullptr;
    }
    if (phone && phone->v[2] != 0) continue;
    const std::size_t e = i;
    if (!check) {
      c += e - u + 1;
      continue;
    }
    // The paper is searched once, at the first flagged word, so an alignment without one succeeds
    // even with no paper.
    if (!words_made) {
      if (!paper_word_nodes(paper, &words)) return scom::ret_code(scom::ec::fail);
      words_made = true;
    }
    const auto* word = p->find_item("word");
    const int id = word ? word->v[1] : 0;
    if (id < 0 || static_cast<std::size_t>(id) >= words.size()) {
      // The standard paper does not match the alignment network: the word is passed over.
      log_warning("online_rec::check_word_reading word id %d is outside the paper's %zu words", id, words.size());
      c += e - u + 1;
      continue;
    }
    std::vector<std::string> observed;
    for (std::size_t k = u; k <= e; ++k) observed.push_back((*alignment)[k].label);
    float best = -1000.0f;
    std::vector<dp::align_entry> steps;
    bool retained = false;
    for (const std::string& reading : paper_text_list(paper, words[static_cast<std::size_t>(id)], "symbol")) {
      dp::string_dp aligner(-1.0f, -1.0f, -1.2f, 0.1f, 0.1f, 0.1f);
      dp::align_input in;
      scom::split_str(" -',", reading.c_str(), &in.first, true, true);
      in.second = observed;
      const float total = aligner.align_phones(in);
      // Strictly greater, so the earlier of two equal readings is kept. Without a reading the word
      // is left as it was.
      if (total > best) {
        best = total;
        steps = aligner.entries;
        retained = true;
      }
    }
    if (!retained) {
      c += e - u + 1;
      continue;
    }
    // j is the record being edited and last the word's final record; both shift as records go in.
    // Reading "a b c" against observed "a c" gives a match, an insertion of b at u + 1, then a
    // match at u + 2.
    std::size_t j = u, last = e;
    int inserted = 0;
    bool stopped = false;
    const int begin_frame = alignment->front().start;
    for (const dp::align_entry& step : steps) {
      if (stopped) break;
      switch (step.kind) {
        case dp::op_match:
        case dp::op_insert:
        case dp::op_insert_weak:
          if (j < alignment->size()) (*alignment)[j].phone_dp_message = step.kind;
          ++c;
          ++j;
          break;
        case dp::op_substitute: {
          if (j >= alignment->size()) break;
          TPathLabel& r = (*alignment)[j];
          r.phone_dp_message = step.kind;
          // The label must change before rescore_phone runs, since that looks up the base score
          // under the new name.
          r.set_label(step.other_word.c_str());
          if (c >= lists_.size()) {
            // No candidate list for this phone (the alignment grew past the lists): the walk stops.
            log_warning("online_rec::check_word_reading candidate list %zu is past the %zu lists", c, lists_.size());
            stopped = true;
            break;
          }
          rescore_phone(&r, lists_[c], begin_frame);
          ++c;
          ++j;
          break;
        }
        case dp::op_delete: {
          TPathLabel rec;
          rec.set_label(step.word.c_str());
          // The new record borrows word and block data from the record it goes in front of, or
          // from the word's last record when it goes at the end.
          const TPathLabel& near = j > last ? (*alignment)[j - 1] : (*alignment)[j];
          std::memcpy(rec.items, near.items, sizeof rec.items);
          rec.item_count = near.item_count;
          std::memcpy(rec.block_index, near.block_index, sizeof rec.block_index);
          rec.block_value = near.block_value;
          rec.block_score = near.block_score;
          std::memcpy(rec.block_text, near.block_text, sizeof rec.block_text);
          rec.block_flag = near.block_flag;
          // The inserted phone was not heard, so it takes no time: it sits on the neighbour's edge
          // with floor scores.
          rec.start = rec.end = j > last ? near.end : near.start;
          rec.total_likelihood = rec.nat_likelihood = rec.eng_likelihood = rec.chi_likelihood = -10000.0f;
          rec.gwpp = -7.0f;
          rec.phone_dp_message = 16;
          // The insertion can move the whole vector, so near and p must not be used after it.
          alignment->insert(alignment->begin() + static_cast<std::ptrdiff_t>(j), rec);
          ++inserted;
          ++last;
          // Keeps i on the word's last record, so the outer loop goes on with the next word. c
          // stays, as an inserted phone has no candidate list.
          ++i;
          ++j;
          break;
        }
        default:
          ++j;
          break;
      }
    }
    // Inserted records carry a copied phone position, so the word is renumbered. Three records
    // plus one inserted get v[0] 0 to 3 and v[2] 3 to 0.
    if (inserted > 0) {
      const std::size_t end = e + static_cast<std::size_t>(inserted);
      for (std::size_t k = u; k <= end && k < alignment->size(); ++k)
        if (auto* item = (*alignment)[k].find_item("phone")) {
          item->v[0] = static_cast<std::int32_t>(k - u);
          item->v[2] = static_cast<std::int32_t>(end - k);
        }
    }
    if (stopped) break;
  }
  return 0;
}

}  // namespace decinvoke

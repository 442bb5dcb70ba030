// The continuous-reading check of the streaming recogniser: pairs of neighbouring words that the
// paper allows to be read as one stretch (the first word's "property" bit 0x10 without 0x08, both
// words with "continuas_symbol" readings) are aligned again over their frames against a network of
// their continuous readings; the pair's first aligned phone gets the difference of the per-frame
// scores (diff_like).
#include <cstdint>
#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/inner/tree_values.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/search/build_lattice_net.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/decode/submods/online_rec.h"
#include "engine/framework/cfghelper.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/text/textproc/seri_arrays.h"

namespace decinvoke {

namespace {

constexpr int k_paper = paper_info_mgr_i::kind_paper;

// A record without a "word" item gives 0, the same answer as a record of the first word.
int word_id(const TPathLabel& r) {
  const auto* w = r.find_item("word");
  return w ? w->v[1] : 0;
}

// A value that can't be read counts as false, so a word without the flag goes through
// get_diff_like with no adjustment.
bool read_bool(DOMElement* node, const char* name) {
  bool v = false;
  if (get_private_value(name, node, &v) != 0) return false;
  return v;
}

// The parts are joined with single spaces, {"a", "b"} giving "a b"; get_diff_like compares that
// form with a record's first_best_noself.
std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& t : list) out += (out.empty() ? "" : " ") + t;
  return out;
}

// The readings are copied into a cell of the heap's pool and attached under "symbol".
// sent_conti_read_farec reads them from the paper as "continuas_symbol", so in the temporary tree
// the continuous readings stand under the other name.
int put_list(heap_mgr* heap, DOMElement* node, const std::vector<std::string>& list) {
  heap = heap_or_node(heap, node);
  auto* pool = value_pool_of<seri::str_arr>(heap);
  seri::str_arr* cell = pool ? pool->alloc() : nullptr;
  if (!cell) return scom::ret_code(scom::ec::out_of_memory);
  cell->items = list;
  return put_private_record(heap, node, "symbol", cell, 0, 17, static_cast<std::int32_t>(sizeof(seri::str_arr)), true);
}

}  // namespace

// Builds a small paper for one pair: root, "content" node, part, sentence and the words. The
// caller clears the tree first, otherwise nodes of an earlier pair would stand beside the new
// ones.
int online_rec::create_temp_tree(const std::string& text1, const std::string& text2,
                                  const std::vector<std::string>& list1, const std::vector<std::string>& list2) {
  heap_mgr* heap = content_heap();
  DOMElement* root = nullptr;
  // A root that already exists is no failure. The pointer is therefore taken from get_root
  // afterwards, which serves both the new and the existing root.
  if (const int rc = temp_tree_->create_root("temp_root", &root, nullptr); rc != 0 && rc != scom::ec::already_exists.code)
    return rc;
  root = temp_tree_->get_root();
  DOMElement* node = root ? temp_tree_->create_child(root, -1, "node", k_paper, 0, 1) : nullptr;
  if (!node) {
    log_error("decinvoke_online_rec::final_run::get_cur_network_param Insert paper_info \"%s\" node in root failed!",
              "content");
    return scom::ret_code(scom::ec::invalid_handle);
  }
  int rc = put_private_attr_text(heap, node, "node_name", "content");
  DOMElement* part = temp_tree_->create_child(node, -1, "part", k_paper, 0, 1);
  DOMElement* sentence = part ? temp_tree_->create_child(part, -1, "sentence", k_paper, 0, 1) : nullptr;
  // Codes are or-ed together from here on, so a nonzero rc says that some step failed but need not
  // equal one step's code.
  if (!sentence) rc |= scom::ret_code(scom::ec::invalid_handle);
  if (rc == 0) {
    // The sentence's text is both words with a space between: "going" and "to" give "going to".
    rc = put_private_attr_text(heap, sentence, "content", (text1 + " " + text2).c_str());
    rc |= put_private_value(heap, sentence, "index", static_cast<std::int32_t>(0), 257);
  }
  // The words are numbered 0 and 1 within this tree, whatever their indices in the real paper;
  // results must be carried back through the conti_pair, not through these numbers.
  auto add_word = [&](const std::string& text, const std::vector<std::string>& list, std::int32_t index) {
    DOMElement* w = temp_tree_->create_child(sentence, -1, "word", k_paper, 0, 1);
    if (!w) return scom::ret_code(scom::ec::invalid_handle);
    int r = put_private_attr_text(heap, w, "content", text.c_str());
    r |= put_private_value(heap, w, "global_index", index, 257);
    r |= put_private_value(heap, w, "index", index, 257);
    r |= put_list(heap, w, list);
    return r;
  };
  if (rc == 0 && !list1.empty()) rc = add_word(text1, list1, 0);
  if (rc == 0 && !list2.empty()) rc = add_word(text2, list2, 1);
  if (rc != 0) {
    log_error("decinvoke_online_rec::final_run set_ref_attr failed, ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  return 0;
}

// Compares two per-frame averages over the same stretch: the words as first aligned, and the
// pair's continuous reading. With a span of 40 frames, 4 of them filler, a pair sum of -2000 gives
// -50 and an own sum of -2160 gives -2160 / 36 = -60, so diff_like is -10: the continuous reading
// fits better. A positive value speaks for the separate reading.
int online_rec::get_diff_like(const std::vector<DOMElement*>& words, const conti_pair& pair,
                              const std::vector<TPathLabel>& pair_path) {
  std::vector<TPathLabel>& a = *alignment_;
  // end_frame is the frame after the last one, so the difference is the frame count; zero is
  // guarded against before the division.
  const int span = pair.end_frame - pair.first_frame;
  double pair_sum = 0.0;
  for (const TPathLabel& r : pair_path) pair_sum += r.total_likelihood;
  const double pair_average = span != 0 ? pair_sum / span : 0.0;
  const int s = settings_.shortest_frame_size;
  double own = 0.0;
  for (int k = pair.first_record; k <= pair.word1_last; ++k) own += a[static_cast<std::size_t>(k)].total_likelihood;
  DOMElement* w1 = static_cast<std::size_t>(pair.word1) < words.size() ? words[static_cast<std::size_t>(pair.word1)] : nullptr;
  DOMElement* w2 = static_cast<std::size_t>(pair.word1 + 1) < words.size() ? words[static_cast<std::size_t>(pair.word1 + 1)] : nullptr;
  const TPathLabel& last1 = a[static_cast<std::size_t>(pair.word1_last)];
  // The 1000 is added to a sum, not to an average, so its effect depends on the length: over 36
  // frames it lifts the result by about 27.8. It applies when the first word's last record is
  // longer than shortest_frame_size, and pushes the difference towards the separate reading.
  if (read_bool(w1, "ignore_prev") && last1.end - last1.start > s) own += 1000.0;
  // Fillers between the words are stepped over, so that j is the second word's first record and no
  // filler there enters the sum.
  int j = pair.word1_last + 1;
  while (j < static_cast<int>(a.size()) && std::strcmp(a[static_cast<std::size_t>(j)].label, "fil") == 0) ++j;
  const std::vector<std::string> list2 = paper_text_list(data() ? data()->paper_tree : nullptr, w2, "continuas_symbol");
  for (int k = j; k <= pair.word2_last && k < static_cast<int>(a.size()); ++k) {
    const TPathLabel& r = a[static_cast<std::size_t>(k)];
    own += r.total_likelihood;
    // The same lift for the second word, tested on its first record alone (k == j). It is withheld
    // when that record's first_best_noself equals the word's continuous reading.
    if (k == j && read_bool(w2, "ignore_next") && r.end - r.start > s &&
        !(!list2.empty() && joined(list2) == r.first_best_noself))
      own += 1000.0;
  }
  // The filler frames leave the divisor because the fillers between the words were left out of the
  // sum. The pair's average keeps the full span, since its path covers those frames too.
  const int frames = span - pair.filler_frames;
  a[static_cast<std::size_t>(pair.first_record)].diff_like =
      frames != 0 ? static_cast<float>(own / frames - pair_average) : 0.0f;
  return 0;
}

// Walks the alignment once with a small state: "open" means a first word was found, "complete"
// that the second word has ended before a silence. A pair found this way is aligned again at the
// bottom of the loop, then the walk steps back to look for the next one. Without an alignment,
// decoder or phone network there is nothing to check and the answer is 0.
int online_rec::sent_conti_read_farec() {
  if (!alignment_ || !decoder_ || !phone_net_) return 0;
  paper_info_mgr_i* paper = data() ? data()->paper_tree : nullptr;
  std::vector<DOMElement*> words;
  if (!paper_word_nodes(paper, &words)) {
    log_error("online_rec::sent_conti_read_farec() the paper has no word list!");
    return scom::ret_code(scom::ec::fail);
  }
  std::vector<TPathLabel>& a = *alignment_;
  bool open = false, complete = false;
  conti_pair pair;
  std::string text1, text2;
  std::vector<std::string> list1, list2;
  for (std::size_t l = 0; l < a.size(); ++l) {
    const TPathLabel& t = a[l];
    // A pause between two words means they were not read as one stretch, so it drops the open
    // pair.
    if (std::strcmp(t.label, "sil") == 0) {
      open = false;
      continue;
    }
    // A filler does not break the pair; its length is kept for the divisor in get_diff_like.
    if (std::strcmp(t.label, "fil") == 0 && open) {
      pair.filler_frames += t.end - t.start;
      continue;
    }
    const int w = word_id(t);
    DOMElement* node = w >= 0 && static_cast<std::size_t>(w) < words.size() ? words[static_cast<std::size_t>(w)] : nullptr;
    const std::vector<std::string> list = paper_text_list(paper, node, "continuas_symbol");
    // A word without continuous readings neither opens nor closes a pair here. If it stood second,
    // the d == 2 test below closes the pair once a later word shows up.
    if (list.empty()) continue;
    if (!open) {
      std::int32_t property = 0;
      if (get_private_value("property", node, &property) != 0) property = 0;
      // Bit 0x10 must be set and 0x08 clear: 0x10 opens a pair, 0x18 does not.
      if (property & 0x10) {
        pair.filler_frames = 0;
        if (!(property & 0x08)) {
          open = true;
          complete = false;
          pair.first_frame = t.start;
          pair.first_record = pair.word1_last = static_cast<int>(l);
          pair.word2_last = -1;
          pair.word1 = w;
          list1 = list;
          // Cleared first, so that a failed read can't leave the previous pair's text behind.
          text1.clear();
          get_private_attr_text("content", node, &text1);
        }
      }
      continue;
    }
    // Further records of the first word move its end on, as the records of the second word move
    // end_frame and word2_last below.
    if (w == pair.word1) pair.word1_last = static_cast<int>(l);
    const int d = w - pair.word1;
    if (d == 1) {
      pair.end_frame = t.end;
      pair.word2_last = static_cast<int>(l);
      list2 = list;
      text2.clear();
      get_private_attr_text("content", node, &text2);
      // Silence has to be seen one record ahead: on the next turn the "sil" test would drop the
      // pair before it could be run.
      if (l + 1 < a.size() && std::strcmp(a[l + 1].label, "sil") == 0) complete = true;
    }
    if (d == 2 && pair.word2_last < 0) {
      // The second word has no aligned record of its own: the pair is closed, not run.
      open = false;
      continue;
    }
    // A pair runs when a record of the word after it arrives or when silence follows it. For words
    // 4 and 5 that is the first record of word 6 with readings, or the last record of word 5
    // before a "sil".
    if (d != 2 && !complete) continue;
    // Run the pair.
    if (!temp_tree_) {
      temp_tree_ = static_cast<paper_info_mgr_i*>(scom::data_mngr_create("paper_info_mgr"));
      if (!temp_tree_) {
        log_error("scom::acquire_if(module_of_data_mngr(), &temp_tree_) error");
        return scom::ret_code(scom::ec::fail);
      }
    }
    // A tree kept from a failed pair holds that pair's nodes.
    temp_tree_->clear_paper();
    if (const int rc = create_temp_tree(text1, text2, list1, list2)) {
      log_error("decinvoke_online_rec::create_temp_tree return failed, ERR[0x%x]", static_cast<unsigned>(rc));
      return rc;
    }
    CBuildLatticeNet::TLatticeParam param;
    if (const int rc = load_net_section(primary_unit_, fallback_unit_, "network_sfr", &param)) return rc;
    // One phone network object serves the pairs in turn, so the last pair's network is freed
    // before the next is built.
    phone_net_->free_network();
    phone_net_->set_resources(hmm_, dict_);
    if (const int rc = phone_net_->build_network(4, temp_tree_, &param, nullptr)) {
      log_error("decinvoke_online_rec::sent_conti_read_farec build global second fa network failed!");
      return rc;
    }
    std::vector<TPathLabel> pair_path;
    // In the built-in wrapper code 0 is the scale and code 10 the network manager, and
    // offline_search reads both, so they come first. That wrapper keeps phone_net_ as its manager
    // until code 10 is given again.
    int rc = decoder_->set_value(0, &scale_);
    rc |= decoder_->set_value(10, phone_net_.get());
    rc |= decoder_->offline_search(&pair_path, pair.first_frame, pair.end_frame);
    if (rc != 0) {
      log_error("decinvoke_online_rec::sent_conti_read_farec fa failed!");
      return rc;
    }
    if (pair_path.empty()) return 0;
    if ((rc = get_diff_like(words, pair, pair_path)) != 0) {
      log_error("decinvoke_online_rec::sent_conti_read_farec get_diff_like failed, ERR[x0%x]", static_cast<unsigned>(rc));
      return rc;
    }
    temp_tree_->clear_paper();
    scom::data_mngr_release("paper_info_mgr", temp_tree_);
    temp_tree_ = nullptr;
    open = complete = false;
    // Stepping back instead of going on from l lets a remaining record of the second word open a
    // pair with the third. With word1_last 7 the next record looked at is 9.
    l = static_cast<std::size_t>(pair.word1_last) + 1;  // the loop's ++l makes it two records on
  }
  return 0;
}

}  // namespace decinvoke

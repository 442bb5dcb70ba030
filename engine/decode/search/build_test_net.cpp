/*
 * Supplies the filler hooks that turn the triphone expansion into two networks. The count hooks
 * fix how many nodes each gap takes, the Begin hooks save where a reserved block starts, and the
 * Add hooks then use up that block, so the three must agree. The frontier passed to each Add hook
 * lists the nodes the next node will follow. The keywords builder also swaps that list between
 * sentences to make them parallel.
 */
#include "engine/decode/search/build_test_net.h"

#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/text/textproc/seri_arrays.h"

namespace {

// The string list stored under name (a loaded tree keeps it as serialised bytes).
bool read_symbols(paper_info_mgr_i* paper, DOMElement* node, std::vector<std::string>* out) {
  // Returns false only when the attribute is absent. A dormant record of size zero still returns
  // true, with an empty list.
  data_mgr_impl::private_attr* rec = find_private_attr("symbol", node);
  if (!rec || !rec->data) return false;
  if (paper && paper->is_dormant(rec->data)) {
    seri::str_arr a;
    if (rec->size > 0) a.unserialize(static_cast<const char*>(rec->data), rec->size);
    *out = a.items;
    return true;
  }
  *out = static_cast<const seri::str_arr*>(rec->data)->items;
  return true;
}

pron split_phones(const std::string& text) {
  pron out;
  std::string piece;
  for (char c : text) {
    // Runs of separators yield no empty phones: "hh-ah, l" gives hh, ah, l.
    if (std::strchr(" -',", c)) {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

}  // namespace

// ---- test builder -------------------------------------------------------------------------------

int CBuildTestNet::SetSentenceNodeCnt() {
  sentence_gap_nodes_ = 2;
  return 0;
}

int CBuildTestNet::SetWordNodeCnt() {
  word_gap_nodes_ = 1;
  return 0;
}

// Runs before the cursor skips the word gaps, so this is the first reserved slot. With cursor 10
// and four words, the gaps are 10 to 12 and the phones start at 13.
void CBuildTestNet::BeginSentenceWords(int) { word_gap_base_ = cursor_; }

void CBuildTestNet::BeginParagraph(int) { sentence_gap_base_ = cursor_; }

void CBuildTestNet::AddWordFiller(node_list& frontier) {
  const int k = word_gap_base_++;
  const int count = static_cast<int>(frontier.size());
  if (SetNode("sil", k_node_hmm, k, arena().store(frontier), count, nullptr, nullptr, 0, "sil") != 0) return;
  build_node* sil = &nodes_[k];
  sil->label_info->kind = 1;
  // The old frontier is dropped, so no path can bypass the silence.
  frontier.assign(1, sil);
}

void CBuildTestNet::AddSentenceFiller(node_list& frontier) {
  const int k = sentence_gap_base_;
  // The caller labels the two slots below this base after the hook, so the base has to move here.
  sentence_gap_base_ += 2;
  AddSilFilAt(k, frontier);
}

// ---- keywords builder ---------------------------------------------------------------------------

int CBuildKeywordsNet::GetPhoneArrFromWord(DOMElement* node, TWordEntry* word) {
  if (!node || !word) return 0;
  std::vector<std::string> values;
  if (read_symbols(paper_, node, &values))
    for (const std::string& v : values) {
      pron p = split_phones(v);
      if (!p.empty()) word->prons.push_back(std::move(p));
    }
  // Test this before the two readings below are added, or a word without symbols would pass as
  // valid.
  if (word->prons.empty()) {
    std::string content;
    get_private_attr_text("content", node, &content);
    log_error("CBuildNetNode::GetPhoneArrFromWord word \"%s\" has no symbol", content.c_str());
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  word->prons.push_back({"sil"});
  word->prons.push_back({"fil"});
  return 0;
}

int CBuildKeywordsNet::SetHeadNodeCnt() {
  start_nodes_ = 2;
  return 0;
}

int CBuildKeywordsNet::SetSentenceNodeCnt() {
  sentence_gap_nodes_ = 2;
  return 0;
}

int CBuildKeywordsNet::SetWordNodeCnt() {
  word_gap_nodes_ = 2;
  return 0;
}

// A parameter block of another type yields a zero penalty.
float CBuildKeywordsNet::InsertPenalty() {
  const auto* p = dynamic_cast<const CBuildErrorListNet::TErrorParam*>(param_);
  return p ? p->insert_penalty : 0.0f;
}

int CBuildKeywordsNet::AddSilFilPair(node_list& frontier, int* counter, float penalty) {
  const int k = *counter;
  *counter = k + 2;
  if (int rc = AddSilFilAt(k, frontier)) return rc;
  nodes_[k + 1].label_info->penalty = penalty;
  return 0;
}

void CBuildKeywordsNet::AddHeadFiller(node_list& frontier) {
  start_frontier_.clear();
  sentence_ends_.clear();
  AddSilFilPair(frontier, &start_base_, InsertPenalty());
}

void CBuildKeywordsNet::BeginParagraph(int sentences) {
  sentence_gap_base_ = cursor_;
  sentences_ = sentences;
  sentences_done_ = 0;
  started_ = false;
  sentence_ends_.clear();
}

void CBuildKeywordsNet::BeginSentenceWords(int) { word_gap_base_ = cursor_; }

void CBuildKeywordsNet::AddSentenceJumps(node_list& frontier) {
  // With no sentences, the single call ends here and leaves the frontier unchanged.
  if (!started_) {
    // Before the first sentence: every sentence starts from here.
    start_frontier_ = frontier;
    started_ = true;
    return;
  }
  if (sentences_done_ < sentences_) return;
  // After the last sentence: the end follows every sentence end and the head itself.
  frontier.insert(frontier.end(), sentence_ends_.begin(), sentence_ends_.end());
  frontier.insert(frontier.end(), start_frontier_.begin(), start_frontier_.end());
}

void CBuildKeywordsNet::AddSentenceFiller(node_list& frontier) {
  if (AddSilFilPair(frontier, &sentence_gap_base_, InsertPenalty()) != 0) return;
  // With three sentences, the first two park their closing silence and restart from the head. The
  // third keeps its own in the frontier, and the final AddSentenceJumps adds the parked two and
  // the head.
  if (++sentences_done_ >= sentences_) return;
  sentence_ends_.insert(sentence_ends_.end(), frontier.begin(), frontier.end());
  frontier = start_frontier_;
}

void CBuildKeywordsNet::AddWordFiller(node_list& frontier) {
  // The pair is appended to the frontier, so words may also follow each other directly.
  BuildSilSpPair(frontier, &word_gap_base_);
}

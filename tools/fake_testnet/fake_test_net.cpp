/*
 * Numbers the filler nodes from two counters, both set from the builder's cursor when a paragraph
 * or a sentence's words begin. A word gap advances its counter by one and a sentence gap by two,
 * matching the node counts set here.
 */
#include "tools/fake_testnet/fake_test_net.h"

fake_test_net::fake_test_net() : CBuildTriphoneNet(new CBuildLatticeNet::TLatticeParam) {}

int fake_test_net::SetSentenceNodeCnt() {
  sentence_gap_nodes_ = 2;
  return 0;
}

int fake_test_net::SetWordNodeCnt() {
  word_gap_nodes_ = 1;
  return 0;
}

void fake_test_net::BeginSentenceWords(int) { word_gap_base_ = cursor_; }

void fake_test_net::BeginParagraph(int) { sentence_gap_base_ = cursor_; }

void fake_test_net::AddWordFiller(node_list& frontier) {
  const int k = word_gap_base_++;
  const int count = static_cast<int>(frontier.size());
  if (SetNode("sil", k_node_hmm, k, arena().store(frontier), count, nullptr, nullptr, 0, "sil") != 0) return;
  build_node* sil = &nodes_[k];
  sil->label_info->kind = 1;
  // What follows connects from this node alone.
  frontier.assign(1, sil);
}

void fake_test_net::AddSentenceFiller(node_list& frontier) {
  const int k = sentence_gap_base_;
  sentence_gap_base_ += 2;
  AddSilFilAt(k, frontier);
}

#pragma once
// A stand-in of the test builder over the triphone expansion: counters (head 0, sentence 2,
// word 1, phone 0), one "sil" node between words, and a "sil" node with a looping "fil" node
// after every sentence. It owns a lattice parameter set.
#include "engine/decode/search/build_lattice_net.h"

class fake_test_net : public CBuildTriphoneNet {
 public:
  fake_test_net();

  int SetSentenceNodeCnt() override;
  int SetWordNodeCnt() override;
  void BeginSentenceWords(int gaps) override;
  void BeginParagraph(int sentences) override;
  void AddWordFiller(node_list& frontier) override;
  void AddSentenceFiller(node_list& frontier) override;
};

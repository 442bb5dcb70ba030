#pragma once
// The two smallest builders over the triphone expansion. `CBuildTestNet` (type 8): the expected
// text in a straight line with a mandatory "sil" between words and, after every sentence, a "sil"
// with a looping "fil". `CBuildKeywordsNet` (type 7): every sentence is an alternative keyword
// phrase from the head to the end node, and every word may be read as silence or filler.
#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/build_lattice_net.h"

class CBuildTestNet : public CBuildTriphoneNet {
 public:
  CBuildTestNet() : CBuildTriphoneNet(new CBuildLatticeNet::TLatticeParam) {}

  int SetSentenceNodeCnt() override;
  int SetWordNodeCnt() override;
  void BeginSentenceWords(int gaps) override;
  void BeginParagraph(int sentences) override;
  void AddWordFiller(node_list& frontier) override;
  void AddSentenceFiller(node_list& frontier) override;
};

class CBuildKeywordsNet : public CBuildTriphoneNet {
 public:
  CBuildKeywordsNet() : CBuildTriphoneNet(new CBuildErrorListNet::TErrorParam) {}

  int GetPhoneArrFromWord(DOMElement* node, TWordEntry* word) override;
  int SetHeadNodeCnt() override;
  int SetSentenceNodeCnt() override;
  int SetWordNodeCnt() override;
  void AddHeadFiller(node_list& frontier) override;
  void AddSentenceFiller(node_list& frontier) override;
  void AddWordFiller(node_list& frontier) override;
  void BeginSentenceWords(int gaps) override;
  void BeginParagraph(int sentences) override;
  void AddSentenceJumps(node_list& frontier) override;

  using CBuildNetNode::AddSilFilPair;
  // Node *counter "sil" (kind 1) after the frontier and node *counter + 1 "fil" (kind 1, unit
  // penalty `penalty`) looping on itself and the "sil"; the frontier becomes the "sil" alone and
  // the counter advances by 2.
  virtual int AddSilFilPair(node_list& frontier, int* counter, float penalty);

 private:
  float InsertPenalty();

  node_list start_frontier_;  // the head frontier, taken before the first sentence
  node_list sentence_ends_;   // the silences that close the sentences before the last
  int sentences_ = 0;         // sentences of the current paragraph
  int sentences_done_ = 0;    // sentence fillers made in it
  bool started_ = false;      // the start frontier has been taken in this paragraph
};

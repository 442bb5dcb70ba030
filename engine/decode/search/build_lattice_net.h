#pragma once
// `CBuildLatticeNet` (type 4): the words of each sentence in order, with skips and repeats of
// words and sentences within configured windows, a silence/filler pair before the text, between
// words and after every sentence, and a null node before every sentence that collects the
// sentence jumps. Its parameter set holds the penalties, windows and filler switches of lattice
// and word-loop networks.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/decode/search/build_triphone_net.h"

class CBuildLatticeNet : public CBuildTriphoneNet {
 public:
  struct TLatticeParam : CBuildTriphoneNet::TTriphoneParam {
    int assign(const TNetNodeParam* source) override;
    void register_keys(cfg_keys k) override;

    std::int32_t word_lost_max = 0;
    std::int32_t word_repeat_max = 0;
    float word_lost_penalty = 0.0f;
    float word_repeat_penalty = 0.0f;
    bool word_jump = true;
    bool end_jump_prev = false;
    std::int32_t jump_prev_sent = 3;
    std::int32_t jump_next_sent = 3;
    float jump_prev_sent_penalty = 60.0f;
    float jump_next_sent_penalty = 60.0f;
    float jump_sent_end_penalty = 80.0f;
    float max_jump_prev_sent_penalty = 60.0f;
    float max_jump_next_sent_penalty = 60.0f;
    float filin_head_tail_penalty = 0.0f;
    float filin_sent_penalty = 0.0f;
    float filin_word_penalty = 30.0f;
    float norm_word_penalty = 0.0f;
    float late_phone_penalty = 0.0f;   // set by the expected-text manager's callers, not loaded
    std::int32_t late_phone_window = 0;
    bool lst_oper = false;
    std::int32_t lst_node_cnt = 0;
    float lst_filin_word_penalty = 0.0f;
    float sp_penalty = 0.0f;
    bool replace_fil = false;
  };

  CBuildLatticeNet() : CBuildTriphoneNet(new TLatticeParam) {}

  int CalcArcCnt() override;
  int MallocNodeSpecialDetail() override;
  void GetWordContexts(TWordEntry& word, string_set* left, string_set* right) override;
  int SetHeadNodeCnt() override;
  int SetSentenceNodeCnt() override;
  int SetWordNodeCnt() override;
  void AddHeadFiller(node_list& frontier) override;
  void AddSentenceFiller(node_list& frontier) override;
  void AddWordFiller(node_list& frontier) override;
  void BeginSentenceWords(int gaps) override;
  void BeginParagraph(int sentences) override;
  void AddSentenceJumps(node_list& frontier) override;
  void CountSentenceJumpNode() override;
  void FinishNetwork() override;
  // A "sil" node at *counter and a filler node after it, both looping on themselves and each
  // other, after the context-free and silence-expecting nodes of the frontier; after a sentence
  // the word ends of the sentence may jump there too. The counter advances by 2.
  virtual void AddFillerNodes(node_list& frontier, float penalty, int* counter, bool after_sentence);
  // Keeps the frontier nodes whose right context is `name` or empty.
  virtual void KeepFrontierByRightContext(node_list& frontier, const char* name);

  // For tests: the recent fillers recorded and the fill position.
  const std::vector<build_node*>& recent_fillers() const { return recent_; }
  int recent_position() const { return recent_pos_; }

 protected:
  explicit CBuildLatticeNet(TNetNodeParam* own_param) : CBuildTriphoneNet(own_param) {}
  const TLatticeParam* LatticeParam();
  // The predecessor window [first, last] of word a of a sentence of n words (first -1: the start).
  void PredWindow(int a, int n, int* first, int* last);
  void SuccWindow(int a, int n, int* first, int* last);
  void NoteRecentFiller(build_node* first, int count);
  // The filler pair of AddFillerNodes: `drop_rest` leaves the frontier to the pair alone, and
  // `word_end_jumps` lets the sentence's silence-expecting word ends jump there too.
  void MakeFillerPair(node_list& frontier, float penalty, int* counter, bool after_sentence, bool drop_rest,
                      bool word_end_jumps);

  int word_block_ = 0;       // fill index of the current sentence's between-word nodes
  int gaps_ = 0;             // between-word gaps of the current sentence
  int paragraph_block_ = 0;  // fill index of the current paragraph's sentence nodes
  int sentences_ = 0;        // sentences of the current paragraph
  int sentences_built_ = 0;  // sentence fillers made in it
  std::vector<build_node*> recent_;
  int recent_pos_ = 0;
};

// `CBuildWordLoopNet` (type 9): each sentence is a loop over its words for reading tracking.
// After any word the reader may go on with any later word of the sentence or say the same word
// again; silence and filler may come between words and after the sentence.
class CBuildWordLoopNet : public CBuildLatticeNet {
 public:
  CBuildWordLoopNet() = default;

  void ReleaseGraph() override;
  int CalcSentenceNodeCnt(TSentenceEntry& sentence) override;
  void BuildSentence(node_list& frontier, string_set& left, TSentenceEntry& sentence) override;
  void AddSentenceFiller(node_list& frontier) override;
  void AddWordFiller(node_list& frontier) override;
  void AddFillerNodes(node_list& frontier, float penalty, int* counter, bool after_sentence) override;
  // The word's pronunciations from the frontier, with loop arcs from its ends back to its starts;
  // the frontier becomes the word's ends followed by the old frontier.
  virtual void BuildNodeOfWord(node_list& frontier, const string_set& left, const string_set& right,
                               TWordEntry& word);
  virtual void BuildPronNodesOfWord(node_list& frontier, const string_set& left, const string_set& right,
                                    const pron& phones, float penalty);

 private:
  // Word d's contexts: its own and every earlier word's last phones; its own and every later
  // word's first phones; "sil" with between-word fillers.
  void LoopContexts(const TSentenceEntry& sentence, int d, string_set* left, string_set* right);

  std::multimap<std::string, build_node*> heads_;  // "left-phone" of the word's first-phone nodes
  bool single_phone_ = false;
};

#pragma once
// `CBuildComplexNet` (type 10): a network over the whole expected text in which the reader may
// skip words (within a window), say silence or filler instead of a word, and go back to repeat the
// current or the next word. Jumps back lead to word ends that are built later: such arcs point at
// placeholder nodes of the later word, which are turned into its real end nodes once every word is
// built. Its parameter set holds the word and sentence jump windows and penalties.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/decode/search/build_triphone_net.h"

class CBuildComplexNet : public CBuildTriphoneNet {
 public:
  // Reads only its own keys: the common fields keep their construction values.
  struct TComplexParam : CBuildTriphoneNet::TTriphoneParam {
    int assign(const TNetNodeParam* source) override;
    void register_keys(cfg_keys k) override;

    float jump_penalty = 0.0f;  // set by the builder's callers, not loaded
    float skip_penalty = 0.0f;
    std::int32_t jump_window = 0;
    std::int32_t jump_prev_word = 0;
    std::int32_t jump_next_word = 0;
    float jump_prev_word_penalty = 0.0f;
    float jump_next_word_penalty = 0.0f;
    std::int32_t cplx_jump_prev_sent = 0;
    std::int32_t cplx_jump_next_sent = 0;
    float cplx_jump_prev_sent_penalty = 0.0f;
    float cplx_jump_next_sent_penalty = 0.0f;
  };

  // The stand-ins of one word's ends: its silence (0), its filler (1) and its last-phone nodes,
  // listed by right context.
  struct TWordSubnet {
    string_set left, right;
    std::vector<std::unique_ptr<build_node>> holders;
    std::vector<std::unique_ptr<node_detail>> details;
    std::map<std::string, node_list> by_right;
  };

  CBuildComplexNet() : CBuildTriphoneNet(new TComplexParam) {}
  ~CBuildComplexNet() override;

  void ReleaseGraph() override;
  int MallocNodeSpecialDetail() override;
  void CollectEdgePhones(TSentenceEntry* sentence) override;
  void GetWordContexts(TWordEntry& word, string_set* left, string_set* right) override;
  int CalcWordNodeCnt(int left, int right, TWordEntry& word) override;
  int SetHeadNodeCnt() override;
  int SetSentenceNodeCnt() override;
  int SetWordNodeCnt() override;
  void BuildWord(node_list& frontier, const string_set& left, const string_set& right, TWordEntry& word) override;
  void AddHeadFiller(node_list& frontier) override;
  void AddSentenceFiller(node_list& frontier) override;
  void AddWordFiller(node_list& frontier) override;
  void BeginSentenceWords(int gaps) override;
  void BeginParagraph(int sentences) override;
  int ChooseRegion() override;

  // A "sil" node at *counter and a filler node (`filler_name`, label "fil") after it, both
  // following the frontier nodes that expect silence (and the start) and looping on each other;
  // the frontier becomes the pair, followed by the old frontier when `keep` is set.
  virtual void BuildSilFilLoop(int* counter, node_list& frontier, float filler_penalty, bool keep,
                               const char* filler_name);
  virtual const float* GetExitPenalties();
  // Appends the silence, filler and matching end stand-ins of the next word and of this one.
  virtual void ConnectWordJumps(node_list& frontier, int word);
  // Points every reference to the word's stand-ins at its real exits.
  virtual void LinkWordExits(int word);
  virtual void BuildWordSubnet(int word);
  // Collects the predecessor references to stand-ins.
  virtual void CollectExitNodes();
  // One entry per node, the smallest score kept; the current word's stand-ins go.
  virtual void MergeBestPreds(node_list& frontier);
  virtual void ApplyJumpWindow(node_list& frontier);
  virtual void LinkMatchingExits(int word, build_node* exit);

  // For tests.
  const std::vector<TWordEntry*>& word_list() const { return word_list_; }
  const std::vector<float>& frontier_scores() const { return scores_; }
  int word_index() const { return word_index_; }

 private:
  const TComplexParam* ComplexParam();
  int GlobalIndex(const TWordEntry& word) const;
  void AlignScores(const node_list& frontier);
  int OrderKey(const build_node* n) const;
  bool IsHolder(const build_node* n) const { return holder_word_.count(n) != 0; }

  std::vector<TWordEntry*> word_list_;
  std::map<const TWordEntry*, int> word_number_;
  std::vector<int> paragraph_first_;  // global index of each paragraph's first word
  int paragraph_ = 0;
  int word_index_ = 0;
  std::vector<std::unique_ptr<TWordSubnet>> subnets_;
  std::map<const build_node*, int> holder_word_;  // stand-in -> its word
  std::map<build_node*, build_node*> resolved_;    // stand-in -> the real node
  std::vector<float> scores_;                      // arc scores of the current frontier
  std::vector<std::set<build_node*>> begun_with_;  // the frontier when each word began
  std::vector<node_list> exits_;                   // per word: silence, filler, end nodes
  int holder_serial_ = 0;
  int final_sil_ = -1;
};

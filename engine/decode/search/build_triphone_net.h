#pragma once
// `CBuildTriphoneNet`: the cross-word triphone expansion every concrete builder shares. It chooses
// the region of the paper tree, reads it into the text model, counts the nodes (count pass) and
// then creates them with their incoming arcs (fill pass). Derived builders set the four counters
// of extra nodes and fill them in the hooks.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/decode/search/build_net_node.h"

class CBuildTriphoneNet : public CBuildNetNode {
 public:
  // The five keys every triphone build reads.
  struct TTriphoneParam : CBuildNetNode::TNetNodeParam {
    int assign(const TNetNodeParam* source) override;
    void register_keys(cfg_keys k) override;
    // The five keys (every triphone kind but the complex one reads them).
    void register_common(cfg_keys k);

    float sil_juxta_penl = 0.0f;
    float fil_juxta_penl = 0.0f;
    float speech_penalty = 0.0f;
    bool start_to_end = false;
    bool tolerant_abb = false;
  };

  // A context group: the predecessors that give the same left context.
  struct TContextGroup {
    std::string name;
    node_list members;
    std::vector<float> weights;
    build_node** list = nullptr;  // the members stored in the arena
  };

  CBuildTriphoneNet();
  ~CBuildTriphoneNet() override;                                                   // 0
  void ReleaseGraph() override;                                                    // 4
  void Init() override;                                                            // 5
  int CalcNodeCnt() override;                                                      // 11
  int SetNodeInfo() override;                                                      // 13
  int MallocNodeSpecialDetail() override;                                          // 15
  void CollectEdgePhones(TSentenceEntry* sentence) override;                       // 26
  virtual int CalcAlternativeNodeCnt(TAlternative& alternative);                  // 27
  virtual int CalcSentenceNodeCnt(TSentenceEntry& sentence);                      // 28
  virtual void AddEdgePhones(const pron_list& prons, string_set* set, bool last);  // 29
  virtual void GetWordContexts(TWordEntry& word, string_set* left, string_set* right);  // 30
  virtual int CalcReadingNodeCnt(int left, int right, TWordEntry& word, TSentenceEntry& sentence);  // 31
  virtual int CalcWordNodeCnt(int left, int right, TWordEntry& word);            // 32
  virtual int CalcPronsNodeCnt(int left, int right, const pron_list& prons);     // 33
  virtual int CalcPronNodeCnt(int left, int right, const pron& phones);          // 34
  virtual int SetHeadNodeCnt();                                                    // 35
  virtual int SetSentenceNodeCnt();                                                // 36
  virtual int SetWordNodeCnt();                                                    // 37
  virtual int SetPhoneNodeCnt();                                                   // 38
  virtual int SentenceNodeCnt(int sentences);                                      // 39
  virtual void BuildAlternative(node_list& frontier, TAlternative& alternative);  // 40
  virtual void BuildSentence(node_list& frontier, string_set& left, TSentenceEntry& sentence);  // 41
  virtual void BuildReadings(node_list& frontier, const string_set& left, const string_set& right, TWordEntry& word,
                             TSentenceEntry& sentence);                            // 42
  virtual void BuildWord(node_list& frontier, const string_set& left, const string_set& right,
                         TWordEntry& word);                                        // 43
  virtual void BuildProns(node_list& frontier, const string_set& left, const string_set& right,
                          const pron_list& prons, const std::vector<float>* weights);  // 44
  virtual void ExpandPron(node_list& frontier, const string_set& left, const string_set& right,
                          const pron& phones, float penalty, const std::vector<float>* weights);  // 45
  virtual void AddHeadFiller(node_list& frontier);                                 // 46
  virtual void AddSentenceFiller(node_list& frontier);                             // 47
  virtual void AddWordFiller(node_list& frontier);                                 // 48
  virtual void AddPhoneFiller(node_list& frontier);                                // 49
  virtual void BuildSilSpPair(node_list& frontier, int* next_index);              // 50
  virtual void BeginSentenceWords(int gaps);                                       // 51
  virtual void BeginParagraph(int sentences);                                      // 52
  virtual void SpareHook();                                                        // 53
  virtual int SpareCheck();                                                        // 54
  virtual int ParseRegion(DOMElement* start, DOMElement* end);                     // 55
  virtual int ChooseRegion();                                                      // 56
  virtual void AddSentenceJumps(node_list& frontier);                              // 57
  virtual void CountSentenceJumpNode();                                            // 58
  virtual TNetNodeParam* Param();                                                  // 59
  virtual void FinishNetwork();                                                    // 60
  virtual const float* GetEndPenalties(int count);                                 // 61

  // For derived builders and tests.
  node_detail* details() const { return details_; }
  int start_nodes() const { return start_nodes_; }
  int sentence_gap_nodes() const { return sentence_gap_nodes_; }
  int word_gap_nodes() const { return word_gap_nodes_; }
  int phone_extra_nodes() const { return phone_extra_nodes_; }
  int groups_used() const { return groups_used_; }

  // Phone normalisation: "fil" and "sp" read "sil", then one trailing "0" goes.
  static std::string NormalisePhone(const std::string& phone);

 protected:
  explicit CBuildTriphoneNet(TNetNodeParam* own_param);
  const TTriphoneParam* TriphoneParam();
  // One node of the fill pass at the next index; null after a fill error.
  build_node* MakePhoneNode(const char* name, const char* left, const char* centre, const char* right,
                            build_node** preds, int count, const float* weights, build_node* master,
                            int alternatives);

  node_detail* details_ = nullptr;
  int start_nodes_ = 0;
  int sentence_gap_nodes_ = 0;
  int word_gap_nodes_ = 0;
  int phone_extra_nodes_ = 0;
  std::vector<std::string> lists_[3];
  int start_base_ = 0;
  int sentence_gap_base_ = 0;
  int word_gap_base_ = 0;
  TSentenceEntry* cur_sentence_ = nullptr;
  TWordEntry* cur_word_ = nullptr;
  int* last_phone_counter_ = nullptr;
  std::vector<TContextGroup> groups_;
  int groups_used_ = 0;
  int word_counter_ = 0;

 private:
  void AddEntries(int first, int end, const char* level, int index, int id, int remaining);
  // The left set of a segment k > 0: "sil" and the last phones of segment k - 1.
  string_set SegmentLeft(const pron_list& previous);
  // The right set of a segment before the last: "sil" under a word gap, and the next segment's
  // first phones.
  string_set SegmentRight(const pron_list& next);
  int FindGroup(const std::string& name) const;
  int AddGroup(const std::string& name);
};

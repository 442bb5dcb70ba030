#pragma once
// The error-list family: networks of the expected phone sequence of the paper (its phones with
// their frames) rather than of words. `CBuildErrorListNet` (type 3) puts beside every expected
// phone its listed substitutions and deletions; `CBuildPhoneLoopNet` (type 5) also lets silences
// be skipped and phones be inserted after a word filler; `CBuildComplexPhoneNet` (type 11) also
// allows silences and insertions around every phone and holds one alternative sequence per
// deletable consonant. Their parameter sets hold the insertion, deletion and substitution
// penalties, the neighbour names and the error-list resource.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/decode/search/build_triphone_net.h"

namespace sres {
class err_list_res_i;
struct err_list_item;
}

// One phone read from the paper: its frames after widening, its content and kind.
struct phone_span {
  std::int32_t begin = 0;
  std::int32_t end = 0;
  char name[16] = {};
  std::int32_t kind = 1;
};

class CBuildErrorListNet : public CBuildTriphoneNet {
 public:
  struct TErrorParam : CBuildTriphoneNet::TTriphoneParam {
    int assign(const TNetNodeParam* source) override;
    void load(const cfg_item_list* primary, const cfg_item_list* fallback) override;
    void register_keys(cfg_keys k) override;

    float insert_penalty = 0.0f;
    float miss_penalty = 0.0f;
    float error_penalty = 0.0f;
    char prev_name[16] = "sil";  // at most 15 characters; a longer configured name keeps the old one
    char next_name[16] = "sil";
    sres::err_list_res_i* err_list = nullptr;  // set by its owner, copied, never loaded
  };

  CBuildErrorListNet() : CBuildTriphoneNet(new TErrorParam) {}

  void ReleaseGraph() override;
  int CalcPronNodeCnt(int left, int right, const pron& phones) override;
  void ExpandPron(node_list& frontier, const string_set& left, const string_set& right, const pron& phones,
                  float penalty, const std::vector<float>* weights) override;
  int ParseRegion(DOMElement* start, DOMElement* end) override;
  void FinishNetwork() override;
  // Extra nodes of a phone without an error-list entry ("word_filler", "sil", "sp").
  virtual int CalcExtendCnt(bool word_filler);
  // After such a phone's node was appended to the frontier.
  virtual void CloseOptionalPhone(node_list& frontier, build_node* phone, bool word_filler);

  const std::vector<phone_span>& spans() const { return spans_; }

 protected:
  explicit CBuildErrorListNet(TNetNodeParam* own_param) : CBuildTriphoneNet(own_param) {}
  const TErrorParam* ErrorParam();
  // The error-list entry of a phone (none for a "fil" shorter than 3 frames), or null.
  const sres::err_list_item* EntryOf(const std::string& phone, const phone_span* span);
  const sres::err_list_item* NullEntry();
  // The span of phone i of the pronunciation being counted or built, or null.
  virtual const phone_span* SpanOf(int i);
  // A context as a node name uses it: "sp", "fil" and "word_filler" read "sil".
  static std::string ContextName(const std::string& phone);
  // Fills node k; null after a fill error.
  build_node* MakeNode(int k, const std::string& name, const std::string& label, const std::string& left,
                       const std::string& right, build_node** preds, int count, const float* scores, int kind,
                       const char* unit_name, float unit_penalty, int phone_index, int phone_count, bool expected);

  std::vector<phone_span> spans_;
  std::string left_context_, right_context_;  // of the phone being built
  int begin_frame_ = 0, end_frame_ = 0;
  int phone_block_ = 0;  // the phone-boundary counter of the pronunciation being built
};

class CBuildPhoneLoopNet : public CBuildErrorListNet {
 public:
  struct TPhoneLoopParam : CBuildErrorListNet::TErrorParam {
    int assign(const TNetNodeParam* source) override;

    std::int32_t loop_value = 0;
    std::int32_t mandatory_sil = 0;  // the leading silence is mandatory when not 0
  };

  CBuildPhoneLoopNet() : CBuildErrorListNet(new TPhoneLoopParam) {}

  int GetPhoneArrFromPhones(DOMElement* node, pron* phones) override;
  int SetHeadNodeCnt() override;
  void AddHeadFiller(node_list& frontier) override;
  int CalcExtendCnt(bool word_filler) override;
  void CloseOptionalPhone(node_list& frontier, build_node* phone, bool word_filler) override;
  // At *counter: a null node after the frontier and one node per phone of the "null" entry, each
  // returning to it; the frontier becomes the null node. The counter advances past them.
  virtual void AddInsertionLoop(node_list& frontier, int* counter);
  virtual float GetInsertPenalty(const std::string& phone);

 protected:
  explicit CBuildPhoneLoopNet(TNetNodeParam* own_param) : CBuildErrorListNet(own_param) {}
};

class CBuildComplexPhoneNet : public CBuildPhoneLoopNet {
 public:
  struct TCplxPhoneParam : CBuildPhoneLoopNet::TPhoneLoopParam {
    int assign(const TNetNodeParam* source) override;

    float vowel_insert_penalty = 0.0f;
    float consonant_insert_penalty = 0.0f;
    float boundary_insert_penalty = 0.0f;
    float consonant_delete_penalty = 0.0f;
  };

  CBuildComplexPhoneNet() : CBuildPhoneLoopNet(new TCplxPhoneParam) {}

  void ReleaseGraph() override;
  int MallocNodeSpecialDetail() override;
  int SetHeadNodeCnt() override;
  int SetSentenceNodeCnt() override;
  int SetPhoneNodeCnt() override;
  int SentenceNodeCnt(int sentences) override;
  void AddHeadFiller(node_list& frontier) override;
  void AddSentenceFiller(node_list& frontier) override;
  void AddPhoneFiller(node_list& frontier) override;
  void BeginParagraph(int sentences) override;
  int ChooseRegion() override;
  const float* GetEndPenalties(int count) override;
  float GetInsertPenalty(const std::string& phone) override;

  // The phones of the expected sequence.
  int phone_count() const { return phone_count_; }

 protected:
  const phone_span* SpanOf(int i) override;

 private:
  // A silence returning through an insertion loop at *counter; the frontier becomes its null node.
  void AddSilenceLoop(node_list& frontier, int* counter);
  int InsertionCount();

  node_list start_frontier_;
  node_list ends_;
  std::vector<float> end_penalties_;
  int built_ = 0;           // alternatives built
  bool boundary_ = false;   // at the head or after an alternative
  int phone_count_ = 0;
  std::vector<std::vector<int>> span_map_;  // per alternative: the span of each of its phones
};

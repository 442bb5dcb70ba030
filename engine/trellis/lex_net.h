#pragma once
// LexNet: the decoder's search network. A prefix tree whose nodes are the HMM states of every
// pronunciation of the dictionary, shared while their states agree, with a look-ahead tree over
// its branch points and two silence networks. Built as a temporary linked tree (nodes from a
// pool), then written breadth first into the final arrays; grown by appended words through a
// temporary tree rebuilt from the final arrays.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/trellis/trvd_types.h"

namespace trellisres {

class LmDict;

// The forward or backward silence network: nodes and parallel arc arrays.
struct SilNet {
  std::vector<trvd::LexNode> nodes;
  std::vector<int32_t> targets;
  std::vector<int16_t> costs;
};

class LexNet {
 public:
  LexNet();
  ~LexNet();
  LexNet(const LexNet&) = delete;
  LexNet& operator=(const LexNet&) = delete;

  int32_t Build(const trvd::AcModel* ac, const trvd::AcPhoneTable* phones, LmDict* dict);
  int32_t AppendWord(const char* word, const char* slots, int32_t count, bool* added);
  int32_t FinishAppending();
  int32_t GetMemorySize(int32_t* size) const;
  // `size`: in, the buffer's capacity; out, the bytes written.
  int32_t SaveToMemory(void* buf, int32_t* size) const;
  int32_t LoadFromMemory(const void* blob, int32_t size, const trvd::AcPhoneTable* phones,
                         const trvd::AcModel* ac, LmDict* dict);

  bool final_valid() const { return final_valid_; }
  bool appending() const { return root_ != nullptr; }
  const std::vector<trvd::LexNode>& nodes() const { return nodes_; }
  const std::vector<trvd::LaNode>& la_nodes() const { return la_; }
  const SilNet& forward_silence() const { return fwd_; }
  const SilNet& backward_silence() const { return bwd_; }

 private:
  struct TempNode;
  class NodePool;

  int32_t build_temp_tree();
  int32_t build_one_prn(int32_t prn);
  int32_t create_state_chain(int32_t centre, int32_t left, int32_t right);
  void insert_chain();
  void release_chain();
  int32_t build_final_tree();
  int32_t build_silence();
  int32_t rebuild_temp_tree();
  void release_temp_tree();
  int32_t check_blob(const unsigned char* b, int32_t size) const;

  const trvd::AcModel* ac_ = nullptr;
  const trvd::AcPhoneTable* phones_ = nullptr;
  LmDict* dict_ = nullptr;
  std::unique_ptr<NodePool> pool_;
  TempNode* root_ = nullptr;
  TempNode* chain_first_ = nullptr;
  TempNode* chain_last_ = nullptr;
  int32_t sil_ = -1;  // phone id of "sil"

  std::vector<trvd::LexNode> nodes_;
  std::vector<trvd::LaNode> la_;
  SilNet fwd_;
  SilNet bwd_;
  bool final_valid_ = false;
};

}  // namespace trellisres

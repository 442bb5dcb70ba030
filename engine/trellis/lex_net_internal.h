#pragma once
// The temporary tree of LexNet: nodes and their pool (blocks of 1024, released nodes reused
// through a free list before a new block is taken; blocks go back only with the LexNet).
#include <memory>
#include <vector>

#include "engine/trellis/lex_net.h"

namespace trellisres {

struct LexNet::TempNode {
  int16_t type;
  int16_t left;    // -1 = none
  int16_t centre;
  int16_t right;   // -1 = none
  int16_t state;
  int16_t state2;
  int16_t pos;     // position of the state in its HMM
  int16_t self_cost;
  int16_t exit_cost;
  int32_t succ_count;
  int32_t prn;          // -1 except at a word end
  int32_t final_index;
  int32_t parent_final;
  int32_t la;
  int32_t parent_la;
  TempNode* first_child;
  TempNode* last_child;
  TempNode* next_sibling;  // also links the free list

  // Appends `child` as the last successor.
  void attach(TempNode* child) {
    child->next_sibling = nullptr;
    if (last_child) {
      last_child->next_sibling = child;
    } else {
      first_child = child;
    }
    last_child = child;
    ++succ_count;
  }
};

class LexNet::NodePool {
 public:
  static constexpr int kBlock = 1024;

  TempNode* take() {
    TempNode* n = free_;
    if (n) {
      free_ = n->next_sibling;
    } else {
      if (used_ == kBlock || blocks_.empty()) {
        blocks_.push_back(std::make_unique<TempNode[]>(kBlock));
        used_ = 0;
      }
      n = &blocks_.back()[used_++];
    }
    *n = TempNode{};
    n->left = n->right = -1;
    n->prn = n->final_index = n->parent_final = n->la = n->parent_la = -1;
    return n;
  }

  void give(TempNode* n) {
    n->next_sibling = free_;
    free_ = n;
  }

 private:
  std::vector<std::unique_ptr<TempNode[]>> blocks_;
  int used_ = 0;
  TempNode* free_ = nullptr;
};

}  // namespace trellisres

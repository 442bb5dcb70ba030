#pragma once
// The recognition-paper tree makers' base and the context record they borrow from the decoder
// sub-module that owns them. A maker mirrors the item's paper (sentences, words, syllables,
// phones) into a recognition paper carrying the decoders' times, likelihoods and alignment
// verdicts. Makers run on the thread of the sub-module that uses them; they take no locks.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/decode/decinvoke/decoded_unit.h"

class eva_data_mgr_i;
class heap_mgr;
class paper_info_mgr_i;
namespace sres {
class hmm_res_i;
class pinyin_res_i;
}  // namespace sres

namespace rec_tree {

// The root's "tree_type": 0 a paper-shaped result, 2 a one-best result.
enum tree_type : int { tree_paper = 0, tree_onebest = 2 };

}  // namespace rec_tree

namespace decinvoke {

// What the one-best build reads of the decoder's parameters.
struct rec_tree_params {
  std::string root_name = "rec_paper";
  bool serialize = true;
};

// The decoder dictionary's word ids (a word the dictionary lacks: -1).
class rec_word_dict {
 public:
  virtual ~rec_word_dict() = default;
  virtual std::int32_t word_id(const char* text) = 0;
};

// Owned by the decoder sub-module, borrowed by the maker.
struct rec_tree_context {
  eva_data_mgr_i* data_mgr = nullptr;     // asked for the current item
  paper_info_mgr_i* paper = nullptr;      // the item's paper
  paper_info_mgr_i* rec_tree = nullptr;   // the sentence-by-sentence recognition tree (Chinese maker;
                                          // the recognition sub-modules leave it empty)
  paper_info_mgr_i* rec_paper = nullptr;  // the recognition paper being written
  heap_mgr* heap = nullptr;               // where attribute values come from
  int serialize_level = 1;                // 1 all levels, 2 sentence and word, 3 none
  const rec_tree_params* params = nullptr;
  rec_word_dict* dict = nullptr;
  // The HMM set the units were decoded with: on a set whose phone codes are its own indexes
  // (model form 3) the Chinese maker tells pauses and fillers by the set's names for the codes.
  sres::hmm_res_i* hmm = nullptr;
};

// One word of the Trellis decoder's one-best result (frames).
struct onebest_word {
  std::string name;
  std::int32_t beg = 0;
  std::int32_t end = 0;
  float wpp = 0.0f;
};

// One hypothesis of a confusion-network slot, as the decoder's cell holds it.
struct cn_entry {
  std::string text;
  std::int16_t value1 = 0;
  std::int16_t value2 = 0;
  float score = 0.0f;
};
using cn_slot = std::vector<cn_entry>;

class tree_base {
 public:
  tree_base() = default;
  virtual ~tree_base() = default;                                                        // 0
  tree_base(const tree_base&) = delete;
  tree_base& operator=(const tree_base&) = delete;

  // Keeps the context and sets the serialise flags from its level (1 all; 2 sentence and word;
  // 3 none; a null context or another level changes nothing). 0.
  virtual int set_context(rec_tree_context* context);                                   // 1
  virtual int create_rec_tree() { return 0; }                                            // 2
  virtual int create_rec_paper_by_onebest() { return 0; }                                // 3
  virtual int create_rec_by_sent(bool /*final_call*/) { return 0; }                      // 4
  virtual int create_rec_paper() { return 0; }                                           // 5
  virtual int create_rec_paper_dp_by_sent() { return 0; }                                // 6
  virtual int clear() { return 0; }                                                      // 7
  virtual void set_rec_units(const std::vector<decoded_unit>* /*units*/) {}              // 8
  virtual void set_onebest(const std::vector<onebest_word>* /*words*/, const std::vector<cn_slot>* /*slots*/) {}  // 9
  virtual void set_pinyin_res(sres::pinyin_res_i* /*pinyin*/) {}                        // 10
  virtual int reserved_11(void* /*value*/) { return 0; }                                 // 11

  rec_tree_context* context() const { return context_; }
  // Serialise flags by level: 0 sentence, 1 word, 2 syllable, 3 phone.
  bool serialize_flag(int level) const { return level >= 0 && level < 4 && serialize_[level]; }

 protected:
  rec_tree_context* context_ = nullptr;
  bool serialize_[4] = {true, true, true, true};
};

}  // namespace decinvoke

#pragma once
// Word and sentence scores. Word-level calculators read the phone records of the node (a word or
// a syllable); sentence-level ones read its word records and the features the word pass stored on
// each word ("score_eftr", looked up by name: F(word, name), 0 when absent), weighted by the
// word's phone count or another word feature; two combine peer calculators of the same node.
// "Gated" calculators give 0 unless a std_paper_word_cnt peer is at least 5. A speech word is a
// word not named "sil", "silv", "fil" or "filv".
#include "engine/features/featextract/calculator.h"

namespace eftr {

struct word_rec;

// F(word, name): the value of the first record of that name in the word's feature list, else 0.
float word_feature(const word_rec& w, const char* name);

#define EFTR_FIXTXT_SCORE(cls)                                       \
  class cls : public fixtxt_calculator_base {                        \
   public:                                                           \
    explicit cls(const char* name) : fixtxt_calculator_base(name) {} \
    float compute() override;                                        \
  };

EFTR_FIXTXT_SCORE(fixtxt_word_accuracy)       // also syll_accuracy; gated
EFTR_FIXTXT_SCORE(fixtxt_word_standard)       // gated
EFTR_FIXTXT_SCORE(fixtxt_nat_word_ratio)      // gated
EFTR_FIXTXT_SCORE(fixtxt_chi_word_ratio)      // gated
EFTR_FIXTXT_SCORE(fixtxt_high_level_nat)      // 0-frame phones skipped
EFTR_FIXTXT_SCORE(fixtxt_high_level_chi)      // 0-frame phones skipped
EFTR_FIXTXT_SCORE(fixtxt_rm_sentside_cnt)     // gated
EFTR_FIXTXT_SCORE(fixtxt_sil_len)             // min without phones
EFTR_FIXTXT_SCORE(fixtxt_long_sil_ratio)      // 1 without phones
EFTR_FIXTXT_SCORE(fixtxt_word_gwpp)           // -5 without phones of non-deleted words
EFTR_FIXTXT_SCORE(fixtxt_spec_accuracy)       // "accuracy"; 5 when empty
EFTR_FIXTXT_SCORE(fixtxt_sent_standard)       // gated
EFTR_FIXTXT_SCORE(fixtxt_sent_nat_ratio)      // gated; -5 when empty
EFTR_FIXTXT_SCORE(fixtxt_sent_chi_ratio)      // gated; 5 when empty
EFTR_FIXTXT_SCORE(fixtxt_sent_dur)            // gated; -5 when empty
EFTR_FIXTXT_SCORE(fixtxt_sent_speeking_speed) // gated
EFTR_FIXTXT_SCORE(fixtxt_sent_word_cnt)
EFTR_FIXTXT_SCORE(fixtxt_sent_del_word_cnt)
EFTR_FIXTXT_SCORE(fixtxt_sent_frame)
EFTR_FIXTXT_SCORE(fixtxt_sent_insert_frame)
EFTR_FIXTXT_SCORE(fixtxt_sent_improper_score)  // gated; peers

#undef EFTR_FIXTXT_SCORE

// Against the cost_phone_weight table: per right or replaced phone 5 - 3.5 gwpp / r clamped to
// [0, 5], positional keys ("<phone>_0", "_1", "_2") when the table has "aa_1". A reference of 0
// skips the phone. Also syll_accuracy_rule.
class fixtxt_word_accuracy_rule : public fixtxt_calculator_base {
 public:
  explicit fixtxt_word_accuracy_rule(const char* name) : fixtxt_calculator_base(name) {}
  float compute() override;
};

// "is_word_category" (false): without it the inner filler time is subtracted.
class fixtxt_sent_accuracy : public fixtxt_calculator_base {
 public:
  explicit fixtxt_sent_accuracy(const char* name) : fixtxt_calculator_base(name) {}
  void register_keys(cfg_keys k) override;
  float compute() override;

  bool is_word_category = false;
};

// "is_word_category" (false): with it, or on a one-word sentence, the speaking speed alone.
class fixtxt_sent_fluency : public fixtxt_calculator_base {
 public:
  explicit fixtxt_sent_fluency(const char* name) : fixtxt_calculator_base(name) {}
  void register_keys(cfg_keys k) override;
  float compute() override;

  bool is_word_category = false;
};

}  // namespace eftr

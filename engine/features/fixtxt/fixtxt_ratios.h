#pragma once
// The fixed-text calculators that are ratios of the level statistics or plain counts over the
// phone, syllable and word records. A zero divisor gives each one's fallback (0 unless noted).
// Parameters are read by check from the calculator's section; a missing key keeps its value.
#include "engine/features/featextract/calculator.h"

namespace eftr {

#define EFTR_FIXTXT_PLAIN(cls)                                                \
  class cls : public fixtxt_calculator_base {                                 \
   public:                                                                    \
    explicit cls(const char* name) : fixtxt_calculator_base(name) {}          \
    float compute() override;                                                 \
  };

EFTR_FIXTXT_PLAIN(fixtxt_time_len)
EFTR_FIXTXT_PLAIN(fixtxt_time_len_con_fil)
EFTR_FIXTXT_PLAIN(fixtxt_rsp_time_len)
EFTR_FIXTXT_PLAIN(fixtxt_time_len_dp_right)
EFTR_FIXTXT_PLAIN(fixtxt_delete_ratio)
EFTR_FIXTXT_PLAIN(fixtxt_delete_ratio_word)
EFTR_FIXTXT_PLAIN(fixtxt_speech_frm_ratio)
EFTR_FIXTXT_PLAIN(fixtxt_readback)
EFTR_FIXTXT_PLAIN(fixtxt_ros)
EFTR_FIXTXT_PLAIN(fixtxt_spec_integ)        // 1 when there are no words
EFTR_FIXTXT_PLAIN(fixtxt_short_phone_rate)  // 1 when there is nothing to count
EFTR_FIXTXT_PLAIN(fixtxt_right_ratio)
EFTR_FIXTXT_PLAIN(fixtxt_gwpp_bad_ratio)
EFTR_FIXTXT_PLAIN(fixtxt_gwpp_good_ratio)
EFTR_FIXTXT_PLAIN(fixtxt_likelihood)        // min when there are no right frames
EFTR_FIXTXT_PLAIN(fixtxt_nlikelihood)       // min when there are no right phones
EFTR_FIXTXT_PLAIN(fixtxt_std_paper_word_cnt)

#undef EFTR_FIXTXT_PLAIN

// "insert_fil_threshold" (0.0) times the right phones' magnitude per frame is the level above
// which a filler syllable counts as inserted speech when "insert_fil_select" (1) is set.
class fixtxt_insert_ratio : public fixtxt_calculator_base {
 public:
  explicit fixtxt_insert_ratio(const char* name) : fixtxt_calculator_base(name) {}
  void register_keys(cfg_keys k) override;
  float compute() override;

  float insert_fil_threshold = 0.0f;
  int insert_fil_select = 1;
};

// "fil_frm_deno_select" (0): the filler frames join the divisor.
class fixtxt_filler_ratio : public fixtxt_calculator_base {
 public:
  explicit fixtxt_filler_ratio(const char* name) : fixtxt_calculator_base(name) {}
  void register_keys(cfg_keys k) override;
  float compute() override;

  int fil_frm_deno_select = 0;
};

// "all_ph_cnt_select" (0): the divisor is every speech phone instead of right + deleted.
class fixtxt_correct_phone_ratio : public fixtxt_calculator_base {
 public:
  explicit fixtxt_correct_phone_ratio(const char* name) : fixtxt_calculator_base(name) {}
  void register_keys(cfg_keys k) override;
  float compute() override;

  int all_ph_cnt_select = 0;
};

// "all_wd_cnt_select" (0): the divisor is every counted word instead of the right ones.
class fixtxt_correct_word_ratio : public fixtxt_calculator_base {
 public:
  explicit fixtxt_correct_word_ratio(const char* name) : fixtxt_calculator_base(name) {}
  void register_keys(cfg_keys k) override;
  float compute() override;

  int all_wd_cnt_select = 0;
};

// Weighted phone counts of the five outcomes over the selected ones: "<outcome>_ph_weight"
// (1.0) and "<outcome>_ph_select" (1) for right, delete, insert, repeat, replace.
class fixtxt_weighted_ph_cnt_ratio : public fixtxt_calculator_base {
 public:
  explicit fixtxt_weighted_ph_cnt_ratio(const char* name) : fixtxt_calculator_base(name) {}
  void register_keys(cfg_keys k) override;
  float compute() override;

  float weight[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  int select[5] = {1, 1, 1, 1, 1};

 protected:
  float ratio(const char* const keys[5]) const;
};

// The same over the vowel-final phones.
class fixtxt_weighted_ym_cnt_ratio : public fixtxt_weighted_ph_cnt_ratio {
 public:
  using fixtxt_weighted_ph_cnt_ratio::fixtxt_weighted_ph_cnt_ratio;
  float compute() override;
};

}  // namespace eftr

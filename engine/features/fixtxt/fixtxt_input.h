#pragma once
// The fixed-text input record: the standard paper's words and the recognition result of the node
// being computed, flattened into time-ordered lists of phones, syllables, words and sentences.
// The fixed-text factory rebuilds it before each node; every fixed-text calculator reads it.
// Positions and durations are in frames; a duration is end_pos - beg_pos, 0 when the end lies
// before the beginning.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/data/score_list.h"

namespace sres {
class cost_weight_res_i;
class dict_res_i;
class err_list_res_i;
class hmm_res_i;
}  // namespace sres

namespace eftr {

struct std_word_rec {
  std::string content;
  std::int32_t global_index = 0;
  std::int32_t sent_index = 0;
};

struct phone_rec {
  std::string content;
  std::int32_t beg_pos = 0;
  std::int32_t end_pos = 0;
  std::uint32_t duration = 0;
  std::int32_t magnitude = 0;
  std::int32_t global_index = 0;
  std::int32_t word_index = 0;
  std::int32_t phone_no = 0;
  std::int32_t word_no = 0;
  std::int32_t syll_no = 0;
  std::int32_t dp_message = 0;
  std::int32_t phone_dp_message = 16;
  float likelihood = 0.0f;
  float nat_likelihood = 0.0f;
  float chi_likelihood = 0.0f;
  float eng_likelihood = 0.0f;
  float abn_sing_like = 0.0f;
  float abn_dialect_like = 0.0f;
  float abn_speakcn_like = 0.0f;
  float abn_hum_like = 0.0f;
  float abn_common_like = 0.0f;
  float gwpp = 0.0f;
  float tgpp = 0.0f;
  bool is_yun = false;
  std::int32_t spare1 = 0;  // not filled by the factory
  std::int32_t spare2 = 0;
  bool is_first_sent_phone = false;
  bool is_end_sent_phone = false;
};

struct syll_rec {
  std::string content;
  std::int32_t beg_pos = 0;
  std::int32_t end_pos = 0;
  std::uint32_t duration = 0;
  std::int32_t magnitude = 0;
  std::int32_t global_index = 0;
  std::int32_t word_index = 0;
  std::int32_t syll_no = 0;
  std::int32_t word_no = 0;
  std::int32_t sent_no = 0;
  std::int32_t first_phone = 0;
  std::int32_t phone_cnt = 0;
  std::int32_t dp_message = 0;
};

struct word_rec {
  std::string content;
  std::int32_t beg_pos = 0;
  std::int32_t end_pos = 0;
  std::uint32_t duration = 0;
  std::int32_t magnitude = 0;
  std::int32_t property = 0;
  std::int32_t global_index = 0;
  std::int32_t sent_index = 0;
  std::int32_t word_no = 0;
  std::int32_t sent_no = 0;
  std::int32_t first_syll = 0;
  std::int32_t first_phone = 0;
  std::int32_t syll_cnt = 0;
  std::int32_t phone_cnt = 0;
  std::int32_t dp_message = 0;
  std::int32_t phone_count = 0;
  float likelihood = 0.0f;
  float gwpp = 0.0f;
  score_list* score_eftr = nullptr;  // the word pass's list on the word node; not owned
  // The speech network's evidence (off_ctc_rec): "ctc_outcome" as ctc_outcome_code (-1 none),
  // "ctc_gop", "ctc_inserted_cnt" and the count of the words of "ctc_heard" (the words heard in
  // its place).
  std::int32_t ctc_outcome = -1;
  float ctc_gop = 0.0f;
  float ctc_letter_gop_min = 0.0f;  // "ctc_letter_gop_min"
  std::int32_t ctc_inserted_cnt = 0;
  std::int32_t ctc_heard_cnt = 0;
  std::int32_t ctc_heard_longer = 0;  // "ctc_heard_longer": 1 when heard as a far longer word
  // "ear_judge_lead": the phone ear's lead of a single word over the best other reading (nats;
  // not a number where the ear did not judge the word).
  float ear_judge_lead = std::numeric_limits<float>::quiet_NaN();
  // The phone ear's judgement of the word in its place ("ear_call" as ear_call_code: 0 read as
  // written, 1 in a learner's accent, 2 another word, -1 not judged).
  std::int32_t ear_call = -1;
};

struct sent_rec {
  std::string content;
  std::int32_t beg_pos = 0;
  std::int32_t end_pos = 0;
  std::uint32_t duration = 0;
  std::int32_t global_index = 0;
  std::int32_t sent_no = 0;
  std::int32_t first_word = 0;
  std::int32_t first_syll = 0;
  std::int32_t word_cnt = 0;
  std::int32_t syll_cnt = 0;
};

struct fixtxt_input {
  std::vector<std_word_rec> std_words;
  std::vector<phone_rec> phones;
  std::vector<syll_rec> sylls;
  std::vector<word_rec> words;
  std::vector<sent_rec> sents;
  // Copied from the generator context by warm_data; none owned.
  sres::cost_weight_res_i* time_gauss = nullptr;
  sres::hmm_res_i* hmm_rej = nullptr;
  sres::err_list_res_i* error_list_rej = nullptr;
  const std::string* pca_content = nullptr;
  sres::cost_weight_res_i* cost_phone_weight = nullptr;
  sres::dict_res_i* stopwords_rej = nullptr;

  void clear_lists() {
    std_words.clear();
    phones.clear();
    sylls.clear();
    words.clear();
    sents.clear();
  }
};

}  // namespace eftr

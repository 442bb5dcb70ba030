#pragma once
// The decoders' result record for one phone-sized unit (also the tracking decoder's path label).
// Records form a time-ordered list; the recognition-paper tree makers read them. Texts are fixed
// 64-byte fields, always zero-terminated (longer texts are cut to 63 bytes).
//
// A unit's place in the paper is given by up to five position items, looked up by level name
// (first match among the counted items): "sentence" (v[0] the paper sentence index), "word" (v[0]
// the word's index in its sentence, v[1] its global index) and "phone" (v[0] the phone's index in
// its word, v[1] an id the readers ignore, v[2] the phones left in the word: 0 on its last phone).
// The search writes the items so; the tree makers and the word check read v[2]. A unit without a "word"
// item belongs to no paper word (silence, filler, garbage).
#include <cstdint>

namespace decinvoke {

struct decoded_unit {
  static constexpr int k_text = 64;
  static constexpr int k_items = 5;

  struct position_item {
    const char* level = nullptr;  // a level name with static storage ("sentence", "word", "phone")
    std::int32_t v[3] = {0, 0, 0};
  };

  char label[k_text];
  char triphone_name[k_text];
  char first_best[k_text];
  char first_best_noself[k_text];
  float nat_likelihood;
  float eng_likelihood;
  float chi_likelihood;
  std::uint8_t mark[3];
  std::int32_t start;
  std::int32_t end;
  float total_likelihood;
  float total_extra;
  // The position block.
  std::int32_t block_index[3];
  std::int32_t block_value;
  float block_score;
  char block_text[k_text];
  std::int32_t block_flag;
  position_item items[k_items];
  std::int32_t item_count;
  float gwpp;
  std::int32_t tail_index[2];
  std::int32_t tail_value;
  float abn_sing_like;
  float abn_dialect_like;
  float abn_common_like;
  float abn_speakcn_like;
  float abn_hum_like;
  std::int32_t phone_dp_message;  // the phone alignment code (0, 16, 32, 64, 128)
  float diff_like;

  decoded_unit() { reset(); }

  // Puts the record into its initial state (empty texts, zero values, 0x84 in the three marks,
  // -1 in the block's first three integers and in the two tail indexes, no position item).
  decoded_unit& reset();

  // Text setters: copy at most 63 bytes and terminate.
  void set_label(const char* text);
  void set_triphone_name(const char* text);
  void set_first_best(const char* text);
  void set_first_best_noself(const char* text);

  // The first counted item of that level, or null.
  const position_item* find_item(const char* level) const;
  position_item* find_item(const char* level);
  // Sets (or adds, while fewer than five are in use) the item of that level: false when full.
  bool set_item(const char* level, std::int32_t a, std::int32_t b = 0, std::int32_t c = 0);

  bool has_word() const { return find_item("word") != nullptr; }
  std::int32_t time_len() const { return end - start; }
};

}  // namespace decinvoke

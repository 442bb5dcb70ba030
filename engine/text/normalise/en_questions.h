#pragma once
// The English context questions and the chunking rules. The prosody models are decision trees
// whose nodes ask one of 88 numbered questions about the current phone or syllable of an
// utterance; the grouping step groups syllables into chunks by scored rule trees whose actions
// move the join and break scores between positions.
//
// Chunking rule section: u32 root count (below 1000), that many u32 root offsets. A node: u16 head
// (bit 15 a score and an action, bit 14 children, bits 0-13 the offset of its test in the test
// area), with bit 14 a u8 child count, with bit 15 a u32 score and the action (u8 length, bytes),
// then the children's u32 offsets (at most 60 read). Trees nest at most 64 deep; an offset outside
// the section or a deeper tree clears the environment status.
// A test: byte 0 test number (below 150 memoised per position, 255 never), byte 1 position offset
// (bits 0-6, bit 7 negative), byte 2 feature (bits 0-5, bit 7 special), byte 3 operator (high
// nibble) and value (low nibble); for features 8-11, and 12-16 with value nibble 15, byte 4 holds
// the value or the string length and the string follows.
// Action byte: bit 0 join (else break), bits 2-6 position offset, bit 7 negative.
#include <cstdint>

#include "engine/text/normalise/en_utterance.h"

struct question_ctx {
  const utterance* utt;
  std::int32_t pause;
  std::uint16_t phone;
  std::uint16_t syllable;
  std::int8_t parameter;
  std::uint8_t value;
};

inline constexpr int question_count = 88;

bool ask_question(question_ctx* ctx, int q);
std::uint8_t phone_global_id(int phone);
std::uint8_t phone_of_position(const utterance* utt, int phone, bool pause);
// The class tests shared with the Chinese context questions (cn_questions.cpp).
bool phone_in_class(int global_id, int klass);
bool stress_in_class(int stress, int klass);

inline constexpr int chunk_max_positions = utt_max_syllables;
inline constexpr int chunk_max_applied = 50;
inline constexpr int chunk_max_depth = 64;

struct chunk_ctx {
  int kind;  // 2 for English
  int count;
  std::int16_t unit[chunk_max_positions];
  std::int16_t word[chunk_max_positions];
  std::uint8_t language[chunk_max_positions];
  std::uint16_t first_phone[chunk_max_positions];
  std::int32_t join[chunk_max_positions];
  std::int32_t brk[chunk_max_positions];
  std::uint8_t tag[chunk_max_positions];
  const char* text[chunk_max_positions];
  std::uint8_t text_length[chunk_max_positions];
  const char* chars[chunk_max_positions];     // the two-byte character at a position (Chinese), or null
  const std::uint8_t* tones;                  // null for English
  const std::uint8_t* phones;                 // phone numbers the first-phone fields index
  struct applied_rule {
    std::int32_t position;
    std::int32_t score;
  } applied[chunk_max_applied];
  int applied_count;
  std::int32_t best_score;
  std::int32_t best_position;
  std::uint32_t best_action;
  int roots;
  std::uint8_t memo[chunk_max_positions][38];  // two bits per test number below 150
};

// Sets up the record's start: the units are the words (join 3 / break 2 inside a word, 2 / 3
// after its last position).
void chunk_ctx_start(chunk_ctx* ctx);
int chunk_rules_eval(tfe_env* env, fe_stream* stream, chunk_ctx* ctx, int position, const std::uint8_t* tests,
                     int tests_size);
void chunk_rules_apply(tfe_env* env, fe_stream* stream, chunk_ctx* ctx);
void chunk_units_rebuild(chunk_ctx* ctx);
// Runs passes until no rule becomes best; answers the passes that applied a rule.
int chunk_run(tfe_env* env, fe_stream* stream, chunk_ctx* ctx, const std::uint8_t* tests, int tests_size);

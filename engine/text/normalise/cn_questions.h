#pragma once
// The Chinese context questions: 89 numbered questions that the Chinese stage's prosody trees ask
// about the current unit (an initial, a final or a pause) or syllable of the sentence record, and
// the class tests shared with the English questions: phone classes (242 lists of Mandarin, English
// and Cantonese phones, then 246-255 over kinds of phone and the boundary units) and tone classes
// (20 lists of tone or stress bytes).
#include <cstdint>

struct cn_sentence;

struct cn_question_ctx {
  const cn_sentence* sentence;
  std::uint32_t unused;
  std::uint16_t unit;       // the current unit index
  std::uint8_t syllable;    // the current syllable index
  std::int8_t parameter;    // set from the question's row (signed for offsets)
  std::uint8_t value;       // the node's value
};

inline constexpr int cn_question_count = 89;

// Sets the parameter of question q and answers it (non-zero true; 0 for a number outside 0..88).
int cn_ask_question(cn_question_ctx* ctx, int q);
// The unit code at an index of the sentence (0 outside its units).
int cn_unit_code(const cn_sentence* sentence, int unit);
// Whether the unit lies at or after the nucleus of syllable k.
bool cn_after_nucleus(const cn_sentence* sentence, int k, int unit);
// Names of the class lists found in no phone of their language (0 for a sound table).
int cn_phone_class_unknown_names();
// -1 for a byte 0x20, 1 for the two bytes A1 A1, else 0.
int is_blank(const char* text);

#pragma once
// The English utterance record and the English sentence stage. English text is analysed sentence
// by sentence in one record: words, syllables with stress and boundary levels, and phones (the
// English phone numbers of phones.h). Three sentinel syllables lead (the third with boundary
// level 10) and phone 1 is Head; a final sentence gets two trailing sentinel syllables and the
// phones Tail and 0. Boundary levels 0..10: a boundary of level n ends every unit of level n or
// less (2 ends a word, 4 a phrase).
#include <cstddef>
#include <cstdint>

#include "engine/text/normalise/en_accents.h"
#include "engine/text/normalise/en_breaks.h"
#include "engine/text/normalise/en_lexicon.h"
#include "engine/text/normalise/en_lts.h"
#include "engine/text/normalise/fe_types.h"

struct section_set;
struct fe_stream;
struct audio_sink;
struct unit_sink;

inline constexpr int utt_pool_size = 27036;
inline constexpr int utt_max_words = 96;
inline constexpr int utt_max_syllables = 288;
inline constexpr int utt_max_phones = 768;
inline constexpr int utt_text_size = 256;
inline constexpr int utt_leading_syllables = 3;

enum : std::uint8_t { stress_none = 0, stress_weak = 1, stress_secondary = 9, stress_primary = 10, stress_sentinel = 255 };

struct utt_word {
  const char* text;
  std::uint8_t letters;
  std::uint8_t tag;  // the ambiguity-class row on entry, the part-of-speech tag after tagging
  std::uint8_t syllables;
  std::uint8_t letters_flag;  // read letter by letter
  std::uint16_t first_syllable;
  std::uint16_t first_phone;
  std::uint8_t kind;
  std::uint8_t mark;  // 2 after '*', 4 after '#', 1 for a lone a read as ey
  std::uint32_t entry;  // the lexicon entry of a word read from the lexicon whole, else 0
};

struct utt_syllable {
  std::uint8_t tone;
  std::uint8_t accent;
  std::uint8_t stress;
  std::uint8_t level;  // boundary level after the syllable
  std::uint16_t first_phone;
  std::uint8_t position;  // 1 inside its word, 2 the word's last
  std::uint8_t spare;
};

struct utterance {
  unsigned char pool[utt_pool_size];
  std::int32_t pool_used;
  std::int32_t pool_reset;
  std::int32_t word_count;
  utt_word words[utt_max_words + 2];
  std::int32_t segment_count;
  std::uint16_t segments[utt_max_words + 2];  // first syllable of each segment; the next entry ends it
  const char* text_start;
  const char* text_end;
  std::int32_t syllable_count;
  utt_syllable syllables[utt_max_syllables + 8];
  std::int32_t phone_count;
  std::uint8_t phones[utt_max_phones + 8];
  std::uint16_t phone_syllable[utt_max_phones + 8];
  std::uint16_t syllable_word[utt_max_syllables + 8];
  std::uint8_t word_mode;
  std::uint8_t sentence_type;
  std::uint8_t style;
  void* work;
  std::size_t work_size;
};

// The sentence stage: the lexicon and the stage's 256-byte text buffer.
struct en_sentence_stage {
  lexicon lex;
  bool lexicon_open;
  en_lts_model lts;  // its trees loaded when lts_open
  bool lts_open;
  fe_stream* pos;  // the tagger's trigram costs, null without them
  en_break_model breaks;
  fe_stream* groups;  // the grouping model, null without it
  en_accent_model accents;
  std::int32_t prosody_marks;  // the factory's "TTS 指定韵律": words are groups, no phrase breaks
  char text[utt_text_size];
  std::int32_t text_length;
};

using en_result_fn = void (*)(tfe_env* env, en_sentence_stage* stage, void* user);

bool en_stage_init(tfe_env* env, en_sentence_stage* stage, section_set* sections);
void en_stage_fini(tfe_env* env, en_sentence_stage* stage);
int en_stage_reset(en_sentence_stage* stage, utterance* utt);
// Analyses a sentence into the utterance; with `final` completes it, calls back and resets.
void en_stage_process(tfe_env* env, en_sentence_stage* stage, utterance* utt, const char* text, int length,
                      en_result_fn result, void* user, bool final);
// The English phones (at most two) of the phone-string code at text: answers their number and the
// bytes the code takes in *taken (0 and 0 for a byte that is no code).
int en_phone_code(const char* text, int length, std::uint8_t* out, int* taken);
// Builds the utterance from a phone string; answers the bytes read.
int en_stage_phones(tfe_env* env, en_sentence_stage* stage, utterance* utt, const char* phones, int length);
// Completes a sentence: level 10 at its end, trailing sentinels, the maps, weak stress 1.
void en_utterance_finish(utterance* utt);
// The function-word rule over the sentence's words.
void en_weak_forms(utterance* utt);
// Lays out the syllables of a word's phones; answers their number (see the stage's Part).
int en_make_syllables(utt_syllable* syllables, const std::uint8_t* phones, int count, const std::uint8_t* stress);
// Fills words, syllables and phones from the sentence text (see en_scan.h): runs of letters are
// spelt or cut into words by the lexicon lattice, a comma after a word ends a phrase (level 4),
// other sentence punctuation and a line end end the sentence, '*' and '#' mark the word before
// them, a '[' tag is passed over; at most 95 words. A full record ends the sentence with the words
// already added. Answers the words added.
int en_scan_sentence(tfe_env* env, en_sentence_stage* stage, utterance* utt, const char* text, int length);

void* utt_pool_take(utterance* utt, std::size_t size);
void utt_pool_rewind(utterance* utt);

// Navigation: level L means "stop at a boundary of level L or more".
int syl_level_before(const utterance* utt, int k);
int syl_level_after(const utterance* utt, int k);
int seg_level_before(const utterance* utt, int j);
int seg_level_after(const utterance* utt, int j);
int seg_syllables(const utterance* utt, int j);
int syls_after_in_unit(const utterance* utt, int k, int level);
int syls_before_in_unit(const utterance* utt, int k, int level);
int span_syllables(const utterance* utt, int k, int level);
int span_words(const utterance* utt, int k, int level);
int word_of_syllable(const utterance* utt, int k);
int span_first_vowel(const utterance* utt, int k);
int stressed_before_in_phrase(const utterance* utt, int k);
int stressed_after_in_phrase(const utterance* utt, int k);
int syls_weakly_joined_before(const utterance* utt, int k);
// Boundaries above level 3 inside the unit of `level` (8 or 10) holding syllable k.
int breaks_in_unit(const utterance* utt, int k, int level);
// The first phone after the level-4 unit holding the phone, and the tone byte of its last syllable.
int span_end_phone(const utterance* utt, int phone, std::uint8_t* tone);

// Voice resources: the speaker's sections and the sinks the unit emitters use.
struct voice_resources {
  section_set* speaker_sections;
  fe_stream* sections[3];
  fe_word value;
  audio_sink* audio;
  unit_sink* units;
  const std::uint8_t* display_form;
};
bool voice_resources_open(tfe_env* env, voice_resources* holder, section_set* sections, const fe_id* resource,
                          fe_word value, audio_sink* audio, unit_sink* units, const std::uint8_t* display_form);
void voice_resources_close(tfe_env* env, voice_resources* holder);
bool voice_supports(tfe_env* env, section_set* sections, const fe_id* resource, int language);

// The accessor through which the unit emitters read a stage's units.
struct unit_adapter {
  void* record;
  int first_unit;
  const fe_id* speaker;
  bool (*last_of_word)(const unit_adapter* a, int i);
  int last_unit;
  bool (*sentence_type)(const unit_adapter* a);
  int (*word_of_unit)(const unit_adapter* a, int i);
  int constant;
  int (*boundary_back)(const unit_adapter* a, int i, int level);
  int (*boundary_forward)(const unit_adapter* a, int i, int level);
  void (*cut)(unit_adapter* a, int i, int j);
  void (*uncut)(unit_adapter* a, int i, int j);
  const char* (*unit)(const unit_adapter* a, int i);
  int (*value)(const unit_adapter* a, int i);  // 255 for a unit the emitters skip
  int (*pronunciation)(const unit_adapter* a, int first, int count, char* buffer, int capacity);
  std::uint8_t saved[16];
  // The kind of unit i (1 Chinese syllable, 2 English word, 11 and 12 the same in a mixed chunk);
  // null: every unit is of kind `constant`.
  int (*kind)(const unit_adapter* a, int i);
};

// Where the unit emitters stand in a range: kept by each stage beside its sentence data.
struct emitter_state {
  std::uint8_t previous_kind;  // kind of the unit sent last; 0 before the first unit of a range
  std::uint8_t current;        // the next unit to look at
  const char* text;            // where the current unit's text begins
};

// The unit emitters (filled by the emitters' own component; absent: no unit output).
struct fe_unit_emitters {
  void (*begin)(tfe_env* env, voice_resources* context, unit_adapter* adapter, void* state, int start, int bound);
  void (*emit)(tfe_env* env, voice_resources* context, unit_adapter* adapter, void* state, int target, int bound);
  void (*end)(tfe_env* env, voice_resources* context, unit_adapter* adapter, void* state, int bound);
};

// Hands the units first..last to the unit emitters; stops when the run flag (*running) clears.
void range_emit_units(tfe_env* env, int first, int last, voice_resources* context, unit_adapter* adapter,
                      void* state, const fe_word* running);

#pragma once
// English sentence transcription: the English processor's sentence buffer turned, one sentence a
// call, into word records, syllable records and phone codes. Each letter run is spelled letter by
// letter, read from the lexicon (as a whole word, with a prefix and a suffix, or as a compound of
// lexicon words chosen by the cheapest path through a lattice) or pronounced by the
// letter-to-sound and stress trees; punctuation ends the sentence or leaves a comma pause, and
// "[" annotations give a word's syllables directly.
#include <cstdint>

#include "engine/text/txtfe/affix.h"
#include "engine/text/txtfe/lexicon.h"
#include "engine/text/txtfe/lts.h"

namespace txtfe {

struct fe_en_word {
  const std::uint8_t* text;  // into the sentence buffer (null for a pause's empty records)
  std::uint8_t letters;
  std::uint8_t cls;     // 3 spelled, 1 pronounced by rule, else the lexicon entry's class
  std::uint8_t weight;  // 1 for spelled and rule words, else the entry's weight
  std::uint8_t syllables;
  std::uint8_t letter_names;  // read as letter names
  std::uint16_t first_syllable;
  std::uint32_t ref;  // the lexicon entry; rule words: fe_en_cut_run when a letter follows their cut run
};
inline constexpr std::uint32_t fe_en_cut_run = 0x20000000u;

// Capacities of a sentence.
inline constexpr std::uint32_t fe_en_max_words = 96;
inline constexpr std::uint32_t fe_en_max_syllables = 304;
inline constexpr std::uint32_t fe_en_max_phones = 788;
inline constexpr std::uint32_t fe_en_arena_bytes = 17036;
inline constexpr int fe_en_lattice_size = 192;

// Special phone codes of a sentence.
enum : std::uint8_t { fe_phone_start = 0xFC, fe_phone_end = 0xFD, fe_phone_pause = 0xFE, fe_phone_deleted = 251 };

struct fe_en_work {
  std::uint8_t arena[fe_en_arena_bytes];  // the sentence's scratch (the compound lattice)
  fe_en_word words[fe_en_max_words];
  const std::uint8_t* resume;  // the first character not yet transcribed
  std::uint32_t word_count;
  std::uint32_t syllable_count;  // pseudo-syllables at the edges included
  fe_en_syll syllables[fe_en_max_syllables];
  std::uint32_t phone_count;  // the specials included
  std::uint8_t phones[fe_en_max_phones];
  std::uint16_t phone_links[fe_en_max_phones];     // a phone's syllable (the English processor's)
  std::uint16_t syllable_links[fe_en_max_syllables + 4];  // a syllable's word
  std::uint32_t arena_top;
  std::uint32_t arena_base;
  std::uint8_t spell_mode;  // 0 automatic, 1 always spell, 2 never spell
};

// The English resources a transcription reads; `tag_reader` reads a "[" annotation of the buffer
// (the English processor's) and answers the bytes it took.
struct fe_en_res {
  fe_lexicon* lexicon;
  const fe_lts_res* lts;
  int (*tag_reader)(fe_en_work* work, const std::uint8_t* at);
};

// Transcribes the next sentence from the resume position: -1 when one was made, 0 when nothing is
// left or the status word dropped.
int fe_en_transcribe(fe_en_work* work, fe_context* context, const fe_en_res* res);
bool fe_en_full(const fe_en_work* work);
// 0 pronounce, 1 spelled into the records, 2 it does not fit.
int fe_en_spell(fe_en_work* work, const std::uint8_t* text, int letters);
// One word by rule (or spelled when the decision says so); false when it does not fit.
bool fe_en_rule_word(fe_en_work* work, fe_context* context, const fe_en_res* res, const std::uint8_t* text,
                     int letters);
// One word from a lexicon candidate at the text; false when it does not fit.
bool fe_en_lex_word(const fe_en_piece* piece, fe_context* context, const fe_en_res* res, const std::uint8_t* text,
                    fe_en_work* work);
// The phones of a lexicon candidate at the text (prefix, entry and suffix phones, at most 64) with
// their stress marks (10 primary, 9 secondary, 1 first vowel without given stress, 0 none) and
// the entry's record; their number (0: the entry gave none).
int fe_en_lex_phones(const fe_en_piece* piece, fe_context* context, const fe_en_res* res, const std::uint8_t* text,
                     std::uint8_t* phones, std::uint8_t* stress, fe_pron* entry);
// The automatic spelling decision of a letter run: true spell, false pronounce.
bool fe_spell_decision(const std::uint8_t* text, int letters);
// Where to cut a compound whose lattice reached its end (`end` in and out).
void fe_en_cut(const fe_en_piece* lattice, int* end);
// The phones of a letter's name (at most 3) and, for w, the second syllable's (3).
int fe_en_letter_phones(std::uint8_t letter, std::uint8_t* out, int* second);

}  // namespace txtfe

#pragma once
// The records the text front end reads and writes through its start-text and next-unit
// operations (pexa::tts_front_end_api): the text descriptor handed to start a text and the
// 4812-byte output unit the caller owns. The layouts are shared with the front end bit for bit.
#include <cstdint>

namespace pexa {

struct fe_text_desc {
  std::uint16_t codepage = 0;  // 0 GBK, 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE, 4 Big5
  std::uint8_t flags = 0;      // kept with each unit, not interpreted
  const char* text = nullptr;
  std::uint16_t length = 0;    // bytes
};

struct fe_unit {
  static constexpr int k_words = 128;
  static constexpr int k_syllables = 128;
  static constexpr int k_codes = 318;

  std::uint16_t clause_end;
  std::uint16_t input_start;
  std::uint16_t input_length;
  char input_text[1152];
  std::uint16_t input_text_length;
  std::uint16_t reserved;
  char output_text[576];  // words separated by single spaces, at most 512 bytes used
  std::uint16_t output_length;
  std::uint16_t output_chars;
  std::uint16_t word_count;
  std::uint16_t word_first_syllable[k_words];
  std::uint16_t word_attribute[k_words];
  std::uint16_t syllable_count;
  std::uint16_t syllable_offset[k_syllables];
  std::uint16_t syllable_length[k_syllables];
  std::uint16_t syllable_tone[k_syllables];
  std::uint16_t syllable_boundary[k_syllables];
  std::uint16_t syllable_phones[k_syllables];
  std::uint16_t boundary_count;
  std::uint16_t boundary_codes[k_codes];
  // Indexed by word number over the whole text (from 1): non-zero when a phrase ends after that
  // word.
  std::uint16_t group_marks[k_codes];
};
static_assert(sizeof(fe_unit) == 4812, "the front end's unit record is 4812 bytes");

// Statuses of the text operations.
inline constexpr std::uint16_t k_fe_no_more_units = 0x80;

}  // namespace pexa

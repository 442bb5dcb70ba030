#pragma once
// Writer of the paper-text front end's Chinese lexicon section (layout in
// engine/text/txtfe/cn_lexicon.h) and its builder from the system's word list (python3-jieba's
// dict.txt) and character readings (unicode-data's Unihan), with the project's word readings:
// the same sources as the text-processing front end's lexicon, coded with this front end's
// 696-syllable pinyin table.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace feres {

struct txtcn_char {
  std::string gbk;                      // two bytes, lead 0xB0..0xF7, trail 0xA1..0xFE
  std::vector<std::uint16_t> readings;  // pinyin codes of the 696-row table (at most 7)
  int own = 0;                          // the reading of the one-character word (0 or 1)
  std::string pos = "n";                // part-of-speech letters (at most 8)
  std::vector<int> penalties;           // the stored penalties of a string of 3 or more tags
  int cost = 0;
  bool one_only = false;                // a top-bit index word: one reading, no longer words
  std::string letters;                  // grammar letters (the second string, at most 9)
  std::vector<int> scores;              // per letter, its score byte (score + 178; 0 none)
};

struct txtcn_word {
  std::string gbk;         // 2..4 characters
  std::vector<int> tones;  // per character, the index of its reading (0..7)
  std::string pos = "n";
  std::vector<int> penalties;
  int cost = 0;
  std::string letters;
  std::vector<int> scores;  // for 3 and 4 characters the first score is stored even (bit 0 dropped)
  bool verb_complement = false;
};

// Writes the section; false with an error for a character or word that cannot be stored. Words
// whose first character is missing or starts no longer words are left out.
bool txtcn_lexicon_bytes(const std::vector<txtcn_char>& chars, const std::vector<txtcn_word>& words,
                         std::vector<std::uint8_t>& out, std::string& error);

// The builder's characters and words from the word list, the readings and the word readings;
// then this front end's own word readings (lines "WORD pin1 yin1", UTF-8; none when the path is
// empty) set the readings of their words (added with a low cost when the list lacks them).
bool txtcn_lexicon_sources(const std::filesystem::path& words, const std::filesystem::path& readings,
                           const std::filesystem::path& word_readings, const std::filesystem::path& own_readings,
                           std::vector<txtcn_char>& chars, std::vector<txtcn_word>& out_words, std::string& error);
bool txtcn_lexicon_build(const std::filesystem::path& words, const std::filesystem::path& readings,
                         const std::filesystem::path& word_readings, const std::filesystem::path& own_readings,
                         std::vector<std::uint8_t>& out, std::string& error);

}  // namespace feres

#pragma once
// Writer of the front end's Mandarin lexicon section (layout in engine/text/normalise/cn_lexicon.h)
// and its builder from the system's word list (python3-jieba's dict.txt: word, frequency, tag)
// and character readings (unicode-data's Unihan readings), with the project's word readings.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace feres {

struct cn_char_entry {
  std::string gbk;                      // two bytes, lead 0xB0..0xF7, trail 0xA1..0xFF
  std::vector<std::uint16_t> readings;  // syllable codes ((row + 1) << 4 | tone)
  int default_reading = 0;              // 0 or 1
  std::string pos = "n";                // POS letters (at most 8)
  int cost = 0;
  bool one_only = false;                // written as a negative index entry (no longer words)
  std::uint16_t customary = 0;          // the builder's note of the customary reading (not written)
};

struct cn_word_entry {
  std::string gbk;  // 2..4 characters
  std::vector<int> reading_index;  // per syllable, an index into that character's readings (0..7)
  std::string pos = "n";
  int cost = 0;
  int structure = 0;  // the section's code: 3 characters 1 = 1+2, 2 = 2+1; 4 characters 1 = 1+3, 2 = 2+2, 3 = 3+1
};

// Little-endian writes and the index of a GB2312 hanzi (lead 0xB0..0xF7, trail from 0xA1) in a
// lexicon's character index of 72 x 94 entries; shared by both front ends' lexicon writers.
void cn_put16(std::vector<std::uint8_t>& out, std::uint32_t v);
void cn_set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v);
int cn_index_entry(const std::string& gbk);
// Strings numbered in the order of their first use.
struct cn_strings {
  std::vector<std::string> list;
  std::map<std::string, int> index;
  int of(const std::string& s);
};
// A string table at the end of `out`: a u16 count when `counted`, the u16 offsets (from the
// table's start) of the strings, then the strings, zero-terminated when shorter than `longest`;
// padded to an even size. Answers the table's offset.
std::size_t cn_string_table(std::vector<std::uint8_t>& out, const std::vector<std::string>& list, bool counted,
                            std::size_t longest);

// Writes the section; false with an error for a character or word that cannot be stored. Longer
// words whose first character is missing are left out; a list that would pass 4,095 words keeps
// its cheapest words.
bool cn_lexicon_bytes(const std::vector<cn_char_entry>& chars, const std::vector<cn_word_entry>& words,
                      std::vector<std::uint8_t>& out, std::string& error,
                      std::vector<std::string>* dropped = nullptr);

// The structure code of a longer word from the words inside it.
int cn_structure_code(const std::string& gbk, const std::map<std::string, int>& known_words);

// Reads a whole file, bzip2-decompressed when its name ends in ".bz2"; false with an error.
bool cn_read_all(const std::filesystem::path& path, std::string& out, std::string& error);

// The pinyin syllable code of "hang2" / "hang" (neutral 5) / "hang5"; 0 when it is no syllable.
std::uint16_t pinyin_code(const std::string& text);

// Builds the Mandarin lexicon from the word list, the Unihan readings (bzip2 or plain) and the
// project's word readings (lines "WORD pin1 yin1", UTF-8).
// The characters and words the builder writes, from the same inputs.
bool cn_lexicon_sources(const std::filesystem::path& words, const std::filesystem::path& readings,
                        const std::filesystem::path& word_readings, std::vector<cn_char_entry>& chars,
                        std::vector<cn_word_entry>& out_words, std::string& error);
bool cn_lexicon_build(const std::filesystem::path& words, const std::filesystem::path& readings,
                      const std::filesystem::path& word_readings, std::vector<std::uint8_t>& out,
                      std::string& error);

}  // namespace feres

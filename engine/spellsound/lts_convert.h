#pragma once
// Letters to syllabified phones with stress: the phone inventory, each accent's letter choice
// lists, the attributes the trees are asked about, and the per-call converter lts::CLts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/spellsound/lts_model.h"

namespace lts {

inline constexpr int accent_us = 0;
inline constexpr int accent_uk = 1;
inline constexpr std::size_t max_letters = 16;
inline constexpr std::size_t max_phones = 32;
inline constexpr std::uint8_t silent = 48;      // the "0" choice: a letter without a phone
inline constexpr std::uint8_t first_vowel = 27;  // ids 27-47 are the syllable nuclei
inline constexpr std::uint8_t last_vowel = 47;
inline constexpr std::size_t letter_attributes = 12;
inline constexpr std::size_t stress_attributes = 21;
inline constexpr std::uint8_t outside_word = 26;  // the letter value before and after the word
// The longest output of a conversion: 3 bytes a phone, 6 a syllable (each phone may be a vowel
// opening one) and the closing zero.
inline constexpr std::size_t max_output = max_phones * (3 + 6) + 1;

inline bool is_vowel(std::uint8_t id) { return id >= first_vowel && id <= last_vowel; }

// The name of phone id 1-48 ("0" for 48); empty for other ids.
const char* phone_name(std::uint8_t id);
// The id of a phone name; 0 when it is not in the inventory.
std::uint8_t phone_id(const std::string& name);

// One letter's choice: one or two phone ids ({silent} for "0").
struct choice {
  std::uint8_t phones[2] = {0, 0};
  int count = 0;
};
// The choice list of a letter (0-25) for an accent.
const std::vector<choice>& letter_choices(int accent, int letter);

// The 12 attribute values for the letter at position b of word (letter indices 0-25) with out the
// output bytes so far.
void letter_attribute_values(const std::uint8_t* letters, std::size_t n, std::size_t b, const std::uint8_t* out,
                             std::size_t p, std::uint8_t values[letter_attributes]);
// The 21 attribute values of the stress tree for the syllable whose vowel is at vowel_at, with
// the classes of the two syllables before it (3 where there is none).
void stress_attribute_values(const std::uint8_t* phones, std::size_t n, std::size_t vowel_at, std::uint8_t prev1,
                             std::uint8_t prev2, std::uint8_t values[stress_attributes]);
// The index of each syllable's vowel (every vowel opens a syllable).
std::vector<std::size_t> syllable_vowels(const std::uint8_t* phones, std::size_t n);
// The stress digit of a stress-tree class: 1 and 2 stay, every other class is 0.
inline int stress_digit(int cls) { return cls == 1 || cls == 2 ? cls : 0; }

// A converter made for one call: its own copies of the 27 tree cursors of both accents.
class CLts {
 public:
  CLts(const model* us, const model* uk);
  virtual ~CLts();
  // Writes the reading of word for accent (accent_us or accent_uk) into output, at most
  // capacity bytes with the closing zero; an empty text when the word is not 1-16 letters a-z
  // (either case) or the accent's model is not loaded.
  virtual void convert(const char* word, char* output, std::size_t capacity, int accent);

  // The phones of word (ids) before syllables and stress; false for a word it does not take.
  bool word_phones(const std::string& word, int accent, std::vector<std::uint8_t>& phones);

 private:
  struct cursor {
    const model* m = nullptr;
    int tree = 0;
  };
  int walk(int accent, int tree, const std::uint8_t* values, std::size_t attrs);
  cursor cursors_[2][tree_count];
};

// The accent index of an accent text ("EN-US"/"EN-UK" in any case); -1 for any other.
int accent_index(const char* accent);

}  // namespace lts

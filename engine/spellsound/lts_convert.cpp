/*
 * Turns a spelled word into syllables of phones with stress digits, as in ((b ah t)1) ((er)0).
 * CLts::convert drives it: word_phones reads the letters left to right and asks a letter's
 * decision tree for a class, which indexes that letter's choice list; the phones are then cut at
 * their vowels and, when there are several, the stress tree is asked about each syllable. Earlier
 * answers feed the attributes of later questions, so letters and syllables must be taken in order.
 * The choice lists are built once and shared, while the models belong to the caller and must
 * outlive the converter.
 */
#include "engine/spellsound/lts_convert.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/spellsound/letter_classes.h"

namespace lts {

namespace {

// The position is the phone id, so the order carries meaning: 27 (el) to 47 (uw) is the range
// is_vowel tests, and 48 is the silent choice. Entry 0 is empty because phone_id answers 0 for an
// unknown name.
const char* const convert_phone_names[49] = {
    "",   "s",  "ch", "sh", "th", "f",  "p",  "t",  "k",  "hh", "r",  "dr", "tr", "zh", "dh", "z",  "jh",
    "v",  "b",  "d",  "g",  "m",  "n",  "l",  "ng", "y",  "w",  "el", "aa", "ah", "aw", "ay", "oo", "oy",
    "ao", "ae", "eh", "ey", "ar", "ax", "ow", "er", "ih", "ir", "iy", "uh", "ur", "uw", "0"};

// The British choice lists by letter, classes separated by '|' (the American ones: letter_classes.h).
const char* const convert_uk_lists[26] = {
    "ih|aa|ar|oo|ae|ah|eh|0|ey|ao|ax",
    "0|b",
    "0|k|ch|s|sh",
    "0|d|jh|t",
    "ih|er|uw ax|iy|ir|ar|y uw|eh|0|ey|uw|ax",
    "0|f",
    "0|g|jh",
    "0|hh",
    "ih|er|ax|ay ax|iy|0|y ax|ay|ir",
    "jh",
    "0|k",
    "0|ax l|l",
    "0|ax m|m",
    "0|n|ng",
    "oy|er|ax|ow|oo|uw|uh|aw|0|w ah|ah|ao",
    "0|f|p",
    "k|k w",
    "0|r",
    "0|s|z|zh|sh",
    "dh|0|ch|th|sh|t",
    "ih|er|ax|uw|w|y uw|y ax|ur|0|y uh|ah|uh|y ur",
    "v",
    "0|w",
    "k sh|k s|g z",
    "ay|ih|ax|0|y",
    "s|z",
};

// An item's position is the class number a tree answers with, so order and repeated items must be
// kept. "ax l|0" gives {39, 23} with count 2 as class 0 and {48} with count 1 as class 1.
std::vector<choice> convert_parse_list(const char* text) {
  std::vector<choice> out;
  std::string all(text);
  std::size_t begin = 0;
  while (begin <= all.size()) {
    std::size_t end = all.find('|', begin);
    if (end == std::string::npos) end = all.size();
    const std::string item = all.substr(begin, end - begin);
    choice c;
    const std::size_t space = item.find(' ');
    c.phones[0] = phone_id(item.substr(0, space));
    c.count = 1;
    if (space != std::string::npos) {
      c.phones[1] = phone_id(item.substr(space + 1));
      c.count = 2;
    }
    out.push_back(c);
    begin = end + 1;
  }
  return out;
}

struct convert_tables {
  std::vector<choice> lists[2][26];
  convert_tables() {
    for (int l = 0; l < 26; ++l) {
      lists[accent_us][l] = convert_parse_list(kUsLetterClasses[l]);
      lists[accent_uk][l] = convert_parse_list(convert_uk_lists[l]);
    }
  }
};

// Built on the first call; C++ runs this initialisation once even when several threads arrive
// together.
const convert_tables& convert_lists() {
  static const convert_tables tables;
  return tables;
}

std::atomic<bool> convert_fault_logged{false};

// A space, a digit, an apostrophe or a 17th letter refuses the whole word. n may then be above
// zero, so callers must go by the return value.
bool convert_letters(const char* word, std::uint8_t* letters, std::size_t& n) {
  n = 0;
  if (!word) return false;
  for (const char* c = word; *c; ++c) {
    const char ch = *c;
    int x = -1;
    if (ch >= 'a' && ch <= 'z') x = ch - 'a';
    if (ch >= 'A' && ch <= 'Z') x = ch - 'A';
    if (x < 0 || n == max_letters) return false;
    letters[n++] = static_cast<std::uint8_t>(x);
  }
  return n > 0;
}

}  // namespace

const char* phone_name(std::uint8_t id) { return id >= 1 && id <= 48 ? convert_phone_names[id] : ""; }

std::uint8_t phone_id(const std::string& name) {
  for (std::uint8_t id = 1; id <= 48; ++id)
    if (name == convert_phone_names[id]) return id;
  return 0;
}

const std::vector<choice>& letter_choices(int accent, int letter) { return convert_lists().lists[accent][letter]; }

int accent_index(const char* accent) {
  if (!accent) return -1;
  if (strcasecmp(accent, "EN-US") == 0) return accent_us;
  if (strcasecmp(accent, "EN-UK") == 0) return accent_uk;
  return -1;
}

// For b = 1 in "cat" the letter slots are 26 26 26 2 before and 19 26 26 26 after. Slots 8-10 hold
// the last three output bytes, silent ones included, while slot 11 looks back past silent ones to
// the last phone that sounds.
void letter_attribute_values(const std::uint8_t* letters, std::size_t n, std::size_t b, const std::uint8_t* out,
                             std::size_t p, std::uint8_t values[letter_attributes]) {
  for (int k = 0; k < 4; ++k) {
    const std::ptrdiff_t before = static_cast<std::ptrdiff_t>(b) - 4 + k;
    values[k] = before >= 0 ? letters[before] : outside_word;
    const std::size_t after = b + 1 + static_cast<std::size_t>(k);
    values[4 + k] = after < n ? letters[after] : outside_word;
  }
  // Testing b keeps p - 3 in range: each earlier letter wrote at least one byte, so p is not below
  // b.
  values[8] = b >= 3 ? out[p - 3] : 0;
  values[9] = b >= 2 ? out[p - 2] : 0;
  values[10] = b >= 1 ? out[p - 1] : 0;
  values[11] = 0;
  for (std::size_t q = p; q > 0; --q) {
    if (out[q - 1] != silent) {
      values[11] = out[q - 1];
      break;
    }
  }
}

// Slot 0 is the vowel counted from 27; 1-4 are the word's first four phones, 5-8 its last four,
// 9-13 the five before the vowel and 14-18 the five after it. Positions outside the word read 0,
// so a three-phone word has 0 in slot 5 and its phones in 6-8.
void stress_attribute_values(const std::uint8_t* phones, std::size_t n, std::size_t vowel_at, std::uint8_t prev1,
                             std::uint8_t prev2, std::uint8_t values[stress_attributes]) {
  auto at = [&](std::ptrdiff_t i) -> std::uint8_t {
    return i >= 0 && static_cast<std::size_t>(i) < n ? phones[i] : 0;
  };
  const std::ptrdiff_t len = static_cast<std::ptrdiff_t>(n);
  const std::ptrdiff_t v = static_cast<std::ptrdiff_t>(vowel_at);
  values[0] = static_cast<std::uint8_t>(phones[vowel_at] - first_vowel);
  for (int k = 0; k < 4; ++k) {
    values[1 + k] = at(k);
    values[5 + k] = at(len - 4 + k);
  }
  for (int k = 0; k < 5; ++k) {
    values[9 + k] = at(v - 5 + k);
    values[14 + k] = at(v + 1 + k);
  }
  values[19] = prev1;
  values[20] = prev2;
}

std::vector<std::size_t> syllable_vowels(const std::uint8_t* phones, std::size_t n) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < n; ++i)
    if (is_vowel(phones[i])) out.push_back(i);
  return out;
}

CLts::CLts(const model* us, const model* uk) {
  for (int t = 0; t < tree_count; ++t) {
    cursors_[accent_us][t] = cursor{us, t};
    cursors_[accent_uk][t] = cursor{uk, t};
  }
}

CLts::~CLts() = default;

// Uses the model pointer unchecked, so word_phones has to have accepted the accent first.
int CLts::walk(int accent, int tree, const std::uint8_t* values, std::size_t attrs) {
  const cursor& c = cursors_[accent][tree];
  const walk_result r = walk_tree(*c.m, c.tree, values, attrs);
  // exchange runs only after a fault and lets one caller through, so the process reports its first
  // faulty walk and stays quiet afterwards.
  if (r.fault && !convert_fault_logged.exchange(true))
    std::fprintf(stderr, "spellsound: a walk of tree %d left its model's bytes; class 0 taken\n", tree);
  return r.cls;
}

bool CLts::word_phones(const std::string& word, int accent, std::vector<std::uint8_t>& phones) {
  phones.clear();
  std::uint8_t letters[max_letters];
  std::size_t n = 0;
  if (accent < 0 || accent > 1 || !convert_letters(word.c_str(), letters, n)) return false;
  // The constructor gives all trees of an accent the same model, so looking at tree 0 settles it
  // for the 27.
  const model* m = cursors_[accent][0].m;
  if (!m || !m->loaded) return false;
  // No choice has more than two phones, so 16 letters fill at most 32 bytes.
  std::uint8_t out[2 * max_letters];
  std::size_t p = 0;
  for (std::size_t b = 0; b < n; ++b) {
    const std::vector<choice>& list = letter_choices(accent, letters[b]);
    // With one choice there is nothing to ask: v in both accents and British j skip their trees.
    if (list.size() == 1) {
      out[p++] = list[0].phones[0];
      continue;
    }
    std::uint8_t values[letter_attributes];
    letter_attribute_values(letters, n, b, out, p, values);
    int cls = walk(accent, letters[b], values, letter_attributes);
    if (cls < 0 || static_cast<std::size_t>(cls) >= list.size()) cls = 0;  // a class the list lacks
    const choice& c = list[cls];
    for (int k = 0; k < c.count; ++k) out[p++] = c.phones[k];
  }
  for (std::size_t i = 0; i < p; ++i)
    if (out[i] != silent) phones.push_back(out[i]);
  if (!phones.empty()) return true;
  // Every letter was silent: a word with doubled letters is tried again with each run collapsed.
  std::string collapsed;
  for (std::size_t b = 0; b < n; ++b)
    if (b == 0 || letters[b] != letters[b - 1]) collapsed += static_cast<char>('a' + letters[b]);
  // collapsed has no equal neighbours, so the second call cannot collapse again and the recursion
  // is one level deep.
  if (collapsed.size() < n) return word_phones(collapsed, accent, phones);
  // Last resort: each letter gives its first choice that sounds, so British h, listed as 0|hh,
  // gives hh. Each list has such a choice, so phones does not end up empty.
  for (std::size_t b = 0; b < n; ++b) {
    for (const choice& c : letter_choices(accent, letters[b])) {
      if (c.phones[0] == silent) continue;
      for (int k = 0; k < c.count; ++k) phones.push_back(c.phones[k]);
      break;
    }
  }
  return true;
}

void CLts::convert(const char* word, char* output, std::size_t capacity, int accent) {
  if (!output || capacity == 0) return;
  output[0] = '\0';
  std::vector<std::uint8_t> phones;
  if (!word || !word_phones(word, accent, phones) || phones.empty() || phones.size() > max_phones) return;
  std::vector<std::size_t> vowels = syllable_vowels(phones.data(), phones.size());
  // Syllable k starts where k - 1 ends and runs up to the next syllable's vowel; a word without a
  // vowel is one syllable.
  std::vector<std::size_t> starts;
  // With phones b ah t er the vowels sit at 1 and 3, so the starts are 0 and 3 and the t closes
  // the first syllable.
  for (std::size_t k = 0; k < vowels.size(); ++k) starts.push_back(k == 0 ? 0 : vowels[k]);
  if (starts.empty()) starts.push_back(0);
  std::vector<int> classes(starts.size(), 0);
  // A word of one syllable skips the stress tree and keeps class 0, hence digit 0.
  if (vowels.size() > 1) {
    for (std::size_t k = 0; k < vowels.size(); ++k) {
      std::uint8_t values[stress_attributes];
      // The raw class goes in, not the digit from stress_digit: a class of 4 is passed on as 4
      // though it prints as 0.
      const std::uint8_t prev1 = k >= 1 ? static_cast<std::uint8_t>(classes[k - 1]) : 3;
      const std::uint8_t prev2 = k >= 2 ? static_cast<std::uint8_t>(classes[k - 2]) : 3;
      stress_attribute_values(phones.data(), phones.size(), vowels[k], prev1, prev2, values);
      classes[k] = walk(accent, stress_tree, values, stress_attributes);
    }
  }
  std::string text;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : phones.size();
    text += "((";
    for (std::size_t i = starts[k]; i < end; ++i) {
      text += phone_name(phones[i]);
      text += ' ';
    }
    text.pop_back();
    text += ")" + std::to_string(stress_digit(classes[k])) + ") ";
  }
  text.pop_back();
  if (text.size() + 1 > capacity) return;  // does not fit: stays empty
  std::memcpy(output, text.c_str(), text.size() + 1);
}

}  // namespace lts

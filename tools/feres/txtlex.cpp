/*
 * Turns word lists into the bytes of an English pronunciation lexicon. Part-of-speech data is read
 * first into a map by word, because the dictionary and extra-word readers both look words up in it
 * while they append lex_entry records. The dictionary reader tolerates misfits and counts them in
 * its report, while the extra-word reader stops at the first bad line. The collected entries then
 * go to one of two writers: the shared trie writer, or the packer here that lays out sorted whole
 * words with fixed 16-byte records.
 */
#include "tools/feres/txtlex.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/text/txtfe/lexicon.h"
#include "engine/text/txtfe/phones.h"
#include "engine/text/txtfe/pos_classes.h"

namespace feres {

namespace {

// Lower-case ASCII alone passes, so an apostrophe, a digit, a capital or an empty word gives
// false.
bool txtlex_letters(const std::string& w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The stress string of a reading: a letter for each vowel's digit.
std::string txtlex_stresses(const std::vector<int>& digits) {
  std::string s;
  // Digits other than 1 and 2 count as unstressed: 0, 1, 2 gives "ayz".
  for (int d : digits) s += d == 1 ? 'y' : d == 2 ? 'z' : 'a';
  return s;
}

// Low byte first, so 0x0308 is written as 08 03; bits above the sixteenth are dropped.
void txtlex_put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}

}  // namespace

// Scans the whole table of 64 and counts the places where a pattern of the same length differs.
// For "ya", a pattern "za" is at distance 1 and "ya" at 0. `exact` may be null; when no pattern
// has the length it is set to false, since the distance never left its start value.
int txtfe_pattern_of(std::string_view stresses, bool* exact) {
  int best = -1;
  int best_distance = 1 << 30;
  for (int p = 0; p < 64; ++p) {
    const std::string_view pattern = txtfe::fe_stress_patterns[p];
    if (pattern.size() != stresses.size()) continue;
    int d = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) d += pattern[i] != stresses[i];
    // The strict comparison keeps the lowest pattern number on a tie.
    if (d < best_distance) best = p, best_distance = d;
  }
  if (exact != nullptr) *exact = best_distance == 0;
  return best;
}

// Takes tag names without the five-character prefix that the front end's table gives them, hence
// substr(5). One unknown tag makes the whole set fail with -1, and an empty set is held by any
// class, so it gives the one with the fewest tags.
int txtfe_class_of(const std::vector<std::string>& tags) {
  std::vector<int> numbers;
  for (const std::string& t : tags) {
    int n = -1;
    for (int k = 1; k < txtfe::fe_pos_tag_count; ++k)
      if (t == std::string_view(txtfe::fe_pos_tag_names[k]).substr(5)) n = k;
    if (n < 0) return -1;
    numbers.push_back(n);
  }
  int best = -1;
  for (int c = 1; c < txtfe::fe_pos_class_count; ++c) {
    const bool holds = std::all_of(numbers.begin(), numbers.end(), [&](int n) { return txtfe::fe_pos_class_has(c, n); });
    // Strictly fewer tags are needed to replace the choice, so the order of the class table
    // decides between equals.
    if (holds && (best < 0 || txtfe::fe_pos_classes[c].count < txtfe::fe_pos_classes[best].count)) best = c;
  }
  return best;
}

bool read_txtfe_poslex(const std::filesystem::path& path, std::map<std::string, pos_info>& out, std::string& error) {
  std::map<std::string, poslex_tags> tags;
  if (!read_poslex_tags(path, tags, error)) return false;
  for (const auto& [word, t] : tags) {
    int cls = txtfe_class_of(t.carrying);
    // The carrying tags may fit no single class together; the best tag alone is then tried. A word
    // that fails both gets no entry, and its lexicon record keeps the default values of lex_entry.
    if (cls < 0) cls = txtfe_class_of({t.best});
    if (cls < 0) continue;
    // emplace leaves a word already present in the map as it was.
    out.emplace(word, pos_info{cls, poslex_weight(t.best_log)});
  }
  return true;
}

bool read_txtfe_dictionary(const std::filesystem::path& dictionary, const ltstree::phone_map& map,
                           const std::map<std::string, pos_info>& pos, std::vector<lex_entry>& out,
                           txtfe_dictionary_report& report, std::string& error) {
  std::map<std::string, std::vector<std::string>> words;
  if (!ltstree::read_stress_lexicon(dictionary.string(), words, error)) {
    error = "missing input: " + dictionary.string();
    return false;
  }
  for (const auto& [word, phones] : words) {
    // These words are skipped without being counted as left out.
    if (!txtlex_letters(word)) continue;
    ltstree::reading r;
    // The reading is tested for unmapped phones before its phone count, as map_reading is what
    // fills r.
    if (!ltstree::map_reading(map, phones, r) || r.phones.size() > txtfe::fe_lex_max_phones) {
      ++report.left_out;
      continue;
    }
    bool exact = false;
    const std::string stresses = txtlex_stresses(r.stress);
    const int pattern = txtfe_pattern_of(stresses, &exact);
    if (pattern < 0) {
      ++report.left_out;
      continue;
    }
    if (!exact) {
      ++report.inexact;
      // Five examples at most are kept, though the inexact count goes on.
      if (report.examples.size() < 5)
        report.examples.push_back(word + " " + stresses + " as " + txtfe::fe_stress_patterns[pattern]);
    }
    lex_entry e;
    e.letters = word;
    e.phones = r.phones;
    e.pattern = pattern;
    if (auto it = pos.find(word); it != pos.end()) {
      e.value_a = it->second.value_a;
      e.value_b = it->second.value_b;
    }
    out.push_back(std::move(e));
  }
  // Counts what the vector holds in total, so entries the caller had put there before are
  // included.
  report.words = out.size();
  return true;
}

// Fails at the first bad line with its number in the message; entries from the lines before it
// stay in `out`.
bool read_txtfe_extra(const std::filesystem::path& path, const std::map<std::string, pos_info>& pos,
                      std::vector<lex_entry>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "missing input: " + path.string();
    return false;
  }
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    auto fail = [&](const std::string& what) {
      error = path.filename().string() + " line " + std::to_string(line_no) + ": " + what;
      return false;
    };
    std::string word, what, stresses;
    std::vector<std::pair<std::vector<std::string>, int>> syllables;
    if (!parse_addition_line(line, 2, word, syllables, what)) return fail(what);
    // A line that parses without giving a word is passed over.
    if (word.empty()) continue;
    if (!txtlex_letters(word)) return fail("a word of letters a-z");
    lex_entry e;
    e.letters = word;
    for (const auto& [phones, digit] : syllables) {
      for (const std::string& name : phones) {
        const std::uint8_t code = txtfe::fe_phone_id(name.c_str());
        // Code 0 is how the phone table says that a name is unknown, so it must not get into an
        // entry.
        if (code == 0) return fail("not a phone name: " + name);
        e.phones.push_back(code);
      }
      stresses += digit == 1 ? 'y' : digit == 2 ? 'z' : 'a';
    }
    bool exact = false;
    e.pattern = txtfe_pattern_of(stresses, &exact);
    // Hand-written words get no nearest pattern: the stresses must match one exactly.
    if (e.pattern < 0 || !exact) return fail("no stress pattern " + stresses);
    if (auto it = pos.find(e.letters); it != pos.end()) {
      e.value_a = it->second.value_a;
      e.value_b = it->second.value_b;
    }
    out.push_back(std::move(e));
  }
  return true;
}

// Nothing is checked here: callers must give known phone names and a stress string whose length
// has a pattern.
lex_entry txtfe_entry_of(const std::string& word, const std::string& phone_names, std::string_view stresses, int cls,
                         int weight) {
  lex_entry e;
  e.letters = word;
  std::istringstream names(phone_names);
  std::string name;
  while (names >> name) e.phones.push_back(txtfe::fe_phone_id(name.c_str()));
  e.pattern = txtfe_pattern_of(stresses, nullptr);
  e.value_a = cls;
  e.value_b = weight;
  return e;
}

bool txtfe_lexicon_bytes(std::vector<lex_entry> entries, std::vector<std::uint8_t>& out, std::string& error) {
  return trie_bytes(std::move(entries), true, out, error);
}

// After a u16 count, writes for each word a header, its letters and a 16-byte record. On a refusal
// `out` keeps what was written so far.
bool txtfe_extra_bytes(std::vector<lex_entry> entries, std::vector<std::uint8_t>& out, std::string& error) {
  // The stable sort keeps words with the same letters in the order they were given.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const lex_entry& x, const lex_entry& y) { return x.letters < y.letters; });
  out.clear();
  txtlex_put16(out, static_cast<std::uint32_t>(entries.size()));
  for (const lex_entry& e : entries) {
    // A phone takes 6 bits and the record has 7 + 5 x 15 = 82 bits for them: 13 phones need 78, 14
    // would need 84. The letter count must fit the header's high byte.
    if (e.phones.empty() || e.phones.size() > 13 || e.letters.size() > 255) {
      error = "the extra word " + e.letters + " has more phones or letters than its record holds";
      return false;
    }
    txtlex_put16(out, static_cast<std::uint32_t>(e.letters.size()) << 8 | 8);
    // Letters go two to a u16, the first in the high byte, and an odd last one is paired with
    // zero. "cat" becomes 0x6361 0x7400, stored as 61 63 00 74.
    for (std::size_t i = 0; i < e.letters.size(); i += 2) {
      const auto hi = static_cast<std::uint32_t>(static_cast<unsigned char>(e.letters[i]));
      const auto lo = i + 1 < e.letters.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(e.letters[i + 1])) : 0u;
      txtlex_put16(out, hi << 8 | lo);
    }
    // The phone stream: 7 bits in the top of the u32 at byte 2, then 15 bits a word.
    std::vector<bool> bits;
    // Phone codes start at 1, so code minus 1 is stored in 6 bits, highest bit first.
    for (std::uint8_t p : e.phones)
      for (int b = 5; b >= 0; --b) bits.push_back(((p - 1) >> b & 1) != 0);
    std::size_t at = 0;
    auto take = [&](int n) {
      std::uint32_t x = 0;
      // Past the last phone the stream goes on with zero bits. For three phones, 18 bits, word 2
      // takes 7, word 3 takes the other 11 and four zeros.
      for (int i = 0; i < n; ++i) x = x << 1 | (at < bits.size() && bits[at++] ? 1u : 0u);
      return x;
    };
    const int cls = e.value_a < 1 ? 1 : e.value_a;
    // The class field has 5 bits, and its value 31 says that the class continues in the next word.
    // Class 27 is stored as 26 and 0, class 40 as 31 and 9.
    const bool escaped = cls >= 32;
    std::uint32_t words[8] = {};
    // Bits 0-5 hold the pattern, 6-10 the class field and 11-15 the phone count less one.
    words[0] = static_cast<std::uint32_t>(e.pattern & 0x3f) | static_cast<std::uint32_t>(escaped ? 31 : cls - 1) << 6 |
               static_cast<std::uint32_t>(e.phones.size() - 1) << 11;
    // Bits 0-6 hold the rest of an escaped class, 7-14 the weight.
    words[1] = static_cast<std::uint32_t>(escaped ? cls - 31 : 0) | static_cast<std::uint32_t>(e.value_b & 0xff) << 7;
    words[2] = take(7) << 9;
    for (int w = 3; w < 8; ++w) words[w] = take(15);
    for (std::uint32_t w : words) txtlex_put16(out, w);
  }
  return true;
}

}  // namespace feres

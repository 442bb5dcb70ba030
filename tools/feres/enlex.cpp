/*
 * Turns pronunciation and part-of-speech text files into the packed English lexicon sections. The
 * part-of-speech lexicon has to be read first, because read_pronunciations copies its values into
 * each entry as it is made. Entries then go to trie_bytes or lexicon_exception_bytes, which sort
 * them and pack them with the same record coder. Both keep the first of equal words, so the order
 * in which sources are appended to the entry list decides which pronunciation wins.
 */
#include "tools/feres/enlex.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/text/normalise/en_lexicon.h"
#include "engine/text/normalise/en_pos.h"
#include "engine/text/normalise/phones.h"

namespace feres {

namespace {

// The ambiguity classes of the English tagger, by row, as the short names of their tags ("NN"
// for "SM_E_NN"); row 0 holds no tag.
std::vector<std::vector<std::string>> class_rows() {
  std::vector<std::vector<std::string>> rows(en_class_rows);
  for (int r = 1; r < en_class_rows; ++r) {
    const std::uint8_t* tags = nullptr;
    const int n = en_class_tags(r, &tags);
    for (int i = 0; i < n; ++i) rows[r].push_back(std::string(en_tag_name(tags[i])).substr(5));
  }
  return rows;
}

// The trie and the letter packing use c - 'a' as a slot offset and a five-bit value, so a capital,
// digit or apostrophe let through here would spill into neighbouring fields.
bool lower_letters(const std::string& w) {
  if (w.empty()) return false;
  return std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Letter strings: a first word of count and two letters, then three letters a word (bit 15 set).
void pack_letters(const std::string& s, std::vector<std::uint16_t>& out) {
  // Padding past the end is 0, the same as 'a', so only the count tells them apart. "cat" packs as
  // 0x0C40 (count 3, c = 2, a = 0) and 0xCC00 (t = 19, then two pads).
  auto letter = [&](std::size_t i) -> std::uint16_t { return i < s.size() ? static_cast<std::uint16_t>(s[i] - 'a') : 0; };
  out.push_back(static_cast<std::uint16_t>(s.size() << 10 | letter(0) << 5 | letter(1)));
  for (std::size_t i = 2; i < s.size(); i += 3)
    out.push_back(static_cast<std::uint16_t>(0x8000 | letter(i) << 10 | letter(i + 1) << 5 | letter(i + 2)));
}

// A record: the two head words, then the phone stream 15 bits a word (bit 15 set). The paper-text
// front end's main records differ only in the escape: class c + 1 below 16, else 15 and the
// escape class - 15 (this front end's: value - 1 from 15 on, less 15).
void pack_record(const lex_entry& e, bool exception, std::vector<std::uint16_t>& out, bool txtfe = false) {
  // The class field has four bits in main records and five in exception records; its highest value
  // marks an escape, which is why the phone count shifts by 10 or 11.
  const int escape = exception ? 31 : 15;
  // With value_a 20 in a main record, v is 19 and the record stores 15 with 4 in the second word;
  // with txtfe v stays 20 and the second word gets 5.
  const int v = txtfe && e.value_a >= 16 ? e.value_a : e.value_a - 1;
  const bool escaped = v >= escape;
  const int count = static_cast<int>(e.phones.size());
  std::uint16_t w0 = static_cast<std::uint16_t>(e.pattern & 0x3f);
  w0 = static_cast<std::uint16_t>(w0 | (escaped ? escape : v) << 6 | (count - 1) << (exception ? 11 : 10));
  // Phones are numbered from 1, so p - 1 is stored, in six bits with the highest first.
  std::vector<bool> bits;
  for (std::uint8_t p : e.phones)
    for (int b = 5; b >= 0; --b) bits.push_back(((p - 1) >> b & 1) != 0);
  std::size_t at = 0;
  auto take = [&](int n) {
    std::uint16_t x = 0;
    // Once the bits run out, zeros fill the word; the count in the first word tells a reader where
    // the phones end.
    for (int i = 0; i < n; ++i) x = static_cast<std::uint16_t>(x << 1 | (at < bits.size() && bits[at++] ? 1 : 0));
    return x;
  };
  std::uint16_t w1 = static_cast<std::uint16_t>((e.value_b & 0xff) << 7);
  // The low seven bits hold either the escape remainder or the first seven phone bits. Three
  // phones (18 bits) therefore need one more word without an escape (7 + 11) and two more with one
  // (15 + 3).
  w1 = static_cast<std::uint16_t>(w1 | (escaped ? (v - escape) : take(7)));
  out.push_back(w0);
  out.push_back(w1);
  while (at < bits.size()) out.push_back(static_cast<std::uint16_t>(0x8000 | take(15)));
}

// Measures by really packing into a scratch list, so the size limit in bucket can't drift from
// what the packers write.
std::size_t entry_words(const std::string& rest, const lex_entry& e, bool txtfe) {
  std::vector<std::uint16_t> w;
  pack_letters(rest, w);
  pack_record(e, false, w, txtfe);
  return w.size();
}

// Marks a slot with no word or child. A bucket slot could equal it only with a start of 0xfffff,
// and trie_bytes rejects an area that long.
constexpr std::uint32_t no_slot = 0xffffffffu;
// The bucket size has eleven bits in a slot, and the area offset twenty.
constexpr std::size_t max_bucket_words = 2047;
constexpr std::size_t max_entry_words = 1u << 20;

// Builds the trie depth first into two arrays. Each node is 27 slots: the first for a word that
// ends there, the next 26 for the letters a to z. A slot with bit 31 set points to a bucket in
// `area`; a letter slot without it holds a child node's index shifted left by 5. `entries` is a
// reference, so the list must outlive the writer, and it must be sorted without duplicates.
struct trie_writer {
  const std::vector<lex_entry>& entries;
  bool txtfe = false;  // the paper-text front end's records
  std::vector<std::uint32_t> slots{no_slot};  // slot 0 is unused: the root is node 1
  std::vector<std::uint16_t> area;

  // Judges only the letters left after the stem, and picks which of the bucket's two lists takes
  // the entry. An entry with nothing left goes to the second list.
  bool inflectable(const std::string& rest) {
    return !rest.empty() && (rest.back() == 'e' || rest.back() == 'y' || rest.back() == 'f');
  }

  // The bucket of entries [lo, hi) after a stem of `stem` letters; empty when they cannot share one.
  std::vector<std::uint16_t> bucket(std::size_t lo, std::size_t hi, std::size_t stem) {
    // Starts at 1 for the head word, which also means a real bucket is never empty and an empty
    // result can signal failure.
    std::size_t total = 1;
    for (std::size_t i = lo; i < hi; ++i) {
      // Longer remainders force a split. Each trie level takes one letter off, so the recursion in
      // node ends even for a single long word.
      if (entries[i].letters.size() - stem > 15) return {};
      total += entry_words(entries[i].letters.substr(stem), entries[i], txtfe);
      if (total > max_bucket_words) return {};
    }
    std::vector<std::uint16_t> linear;
    std::vector<std::uint16_t> sorted;
    for (std::size_t i = lo; i < hi; ++i) {
      const std::string rest = entries[i].letters.substr(stem);
      std::vector<std::uint16_t>& list = inflectable(rest) ? linear : sorted;
      pack_letters(rest, list);
      pack_record(entries[i], false, list, txtfe);
    }
    // The head word is the length of the first list in words, which locates the start of the
    // second. Both lists keep the alphabetical order of the entries.
    std::vector<std::uint16_t> out{static_cast<std::uint16_t>(linear.size())};
    out.insert(out.end(), linear.begin(), linear.end());
    out.insert(out.end(), sorted.begin(), sorted.end());
    return out;
  }

  // Writes the node for the prefix of `stem` letters shared by entries [lo, hi); answers its index.
  std::uint32_t node(std::size_t lo, std::size_t hi, std::size_t stem) {
    // The node is held by index, not by pointer, because child nodes made below resize `slots` and
    // may move it.
    const auto a = static_cast<std::uint32_t>(slots.size());
    slots.resize(slots.size() + 27, no_slot);
    std::size_t i = lo;
    // A word equal to the prefix sorts ahead of its extensions and occurs once, so testing the
    // first entry is enough. A duplicate would get past this and be read beyond its last letter in
    // the loop.
    if (i < hi && entries[i].letters.size() == stem) {
      const auto index = static_cast<std::uint32_t>(area.size());
      // Laid out like a bucket with an empty first list and one entry of no letters. Its slot
      // carries only the offset, with bit 31 clear and no size.
      area.push_back(0);
      pack_letters("", area);
      pack_record(entries[i], false, area, txtfe);
      slots[a] = index << 11;
      ++i;
    }
    while (i < hi) {
      const char c = entries[i].letters[stem];
      std::size_t j = i;
      while (j < hi && entries[j].letters[stem] == c) ++j;
      const std::uint32_t child = a + static_cast<std::uint32_t>(c - 'a' + 1);
      std::vector<std::uint16_t> b = bucket(i, j, stem + 1);
      if (!b.empty()) {
        const auto start = static_cast<std::uint32_t>(area.size());
        area.insert(area.end(), b.begin(), b.end());
        // A bucket of 12 words at offset 100 gives 0x8003200C. The mask only keeps a too large
        // start out of bit 31; trie_bytes refuses the whole area afterwards.
        slots[child] = 0x80000000u | (start & 0xfffffu) << 11 | static_cast<std::uint32_t>(b.size());
      } else {
        // C++17 evaluates the right side first, so slots[child] is looked up after the recursive
        // call has grown the vector. The root is node 1 and the next node is 28, stored as 28 << 5
        // = 896.
        slots[child] = node(i, j, stem + 1) << 5;
      }
      i = j;
    }
    return a;
  }
};

// The sort must be stable so that unique keeps the entry that came first in the input. The trie
// also relies on this order to find words with a common prefix side by side.
void sort_unique(std::vector<lex_entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const lex_entry& x, const lex_entry& y) { return x.letters < y.letters; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const lex_entry& x, const lex_entry& y) { return x.letters == y.letters; }),
                entries.end());
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Trims brackets and quotes from the ends only: "((nn" gives "nn", "-1.5)" gives "-1.5" and "))"
// gives an empty string.
std::string strip(const std::string& s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && (s[a] == '(' || s[a] == ')' || s[a] == '"')) ++a;
  while (b > a && (s[b - 1] == '(' || s[b - 1] == ')' || s[b - 1] == '"')) --b;
  return s.substr(a, b - a);
}

// A word's entry from its syllables (phone names and a stress flag each); false to leave it out.
bool make_entry(const std::string& word, const std::vector<std::pair<std::vector<std::string>, bool>>& syllables,
                const std::map<std::string, pos_info>& pos, lex_entry& e) {
  if (!lower_letters(word) || syllables.empty()) return false;
  e = lex_entry{};
  e.letters = word;
  std::string stresses;
  for (const auto& [phones, stressed] : syllables) {
    for (const std::string& p : phones) {
      const int n = en_phone_number(p);
      if (n == 0) return false;
      e.phones.push_back(static_cast<std::uint8_t>(n));
    }
    // Tests the string built so far, so syllables flagged 0, 1, 1 become "ayz".
    stresses += !stressed ? 'a' : stresses.find('y') == std::string::npos ? 'y' : 'z';
  }
  if (e.phones.empty() || e.phones.size() > lex_max_phones) return false;
  e.pattern = stress_pattern_of(stresses);
  if (e.pattern < 0) return false;
  // A word missing from the map keeps the defaults of lex_entry, row 1 and weight 0.
  if (auto it = pos.find(word); it != pos.end()) {
    e.value_a = it->second.value_a;
    e.value_b = it->second.value_b;
  }
  return true;
}

}  // namespace

// The scan starts at 1, which leaves 0 free for "not found"; callers must reject it, since
// pack_record stores the number less one.
int en_phone_number(std::string_view name) {
  for (int n = 1; n < en_phone_count - 1; ++n)
    if (name == phone_name(n)) return n;
  return 0;
}

int stress_pattern_of(std::string_view stresses) {
  int best = -1;
  int best_distance = 1 << 30;
  for (int p = 0; p < 64; ++p) {
    const std::string_view pattern = stress_patterns[p];
    if (pattern.size() != stresses.size()) continue;
    int d = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) d += pattern[i] != stresses[i];
    if (d < best_distance) best = p, best_distance = d;
  }
  return best;
}

int class_row_of(const std::vector<std::string>& tags) {
  static const std::vector<std::vector<std::string>> rows = class_rows();
  int best = -1;
  for (int r = 1; r < en_class_rows; ++r) {
    // An empty tag list passes this test for every row and would give the smallest one.
    const bool holds = std::all_of(tags.begin(), tags.end(), [&](const std::string& t) {
      return std::find(rows[r].begin(), rows[r].end(), t) != rows[r].end();
    });
    if (holds && (best < 0 || rows[r].size() < rows[best].size())) best = r;
  }
  return best;
}

// Only a file that can't be opened is an error; lines that don't parse are passed over. Words
// already in `out` keep their entry.
bool read_poslex_tags(const std::filesystem::path& path, std::map<std::string, poslex_tags>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "missing input: " + path.string();
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 2 || line[0] != '(' || line[1] != '"') continue;
    const std::size_t close = line.find('"', 2);
    if (close == std::string::npos) continue;
    const std::string word = line.substr(2, close - 2);
    if (!lower_letters(word)) continue;
    std::istringstream rest(line.substr(close + 1));
    std::map<std::string, double> probability;
    double best_log = -1e9;
    std::string tag;
    std::string value;
    while (rest >> tag >> value) {
      tag = strip(tag);
      value = strip(value);
      // Ends the loop at the closing brackets: the "()" and ")" after the tag list both strip to
      // nothing.
      if (tag.empty() || value.empty()) break;
      double lp = 0;
      try {
        lp = std::stod(value);
      } catch (...) {
        // A value that isn't a number ends the line, but the tags read before it still count.
        break;
      }
      if (tag == "punc" || tag == "ls" || tag == "1" || tag == "2") continue;
      if (tag == "vbp") tag = "vb";
      std::string upper;
      for (char c : tag) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      // Sums merge "vbp" into VB, while best_log follows single readings: vb at 0.3 and vbp at 0.2
      // give VB 0.5 but a best_log of log 0.3.
      probability[upper] += std::exp(lp);
      best_log = std::max(best_log, lp);
    }
    if (probability.empty() || out.count(word) != 0) continue;
    std::vector<std::pair<double, std::string>> ranked;
    double total = 0;
    for (const auto& [t, p] : probability) ranked.emplace_back(p, t), total += p;
    // Equal probabilities stay in the map's alphabetical order of tags, which keeps the choice of
    // best tag repeatable.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    poslex_tags info;
    double sum = 0;
    for (const auto& [p, t] : ranked) {
      info.carrying.push_back(t);
      sum += p;
      // Checked after adding, so the tag that crosses the limit is included and the list has at
      // least one. Shares of 0.6, 0.25, 0.1 and 0.05 carry three tags. The limit is relative to
      // the total because skipped tags leave it below 1.
      if (sum >= 0.9 * total) break;
    }
    info.best = ranked.front().second;
    info.best_log = best_log;
    out.emplace(word, std::move(info));
  }
  return true;
}

// Linear from -12 to 0 with halves rounded away from zero: -6 gives 127.5 and so 128.
int poslex_weight(double best_log) {
  return std::clamp(static_cast<int>(std::lround((best_log + 12.0) * 255.0 / 12.0)), 0, 255);
}

bool read_poslex(const std::filesystem::path& path, std::map<std::string, pos_info>& out, std::string& error) {
  std::map<std::string, poslex_tags> tags;
  if (!read_poslex_tags(path, tags, error)) return false;
  for (const auto& [word, t] : tags) {
    int row = class_row_of(t.carrying);
    // When no row holds all the carrying tags, the best tag alone is tried; a word that still fits
    // no row is left out and later gets the defaults in make_entry.
    if (row < 0) row = class_row_of({t.best});
    if (row < 0) continue;
    pos_info info;
    info.value_a = row;
    info.value_b = poslex_weight(t.best_log);
    out.emplace(word, info);
  }
  return true;
}

bool parse_addition_line(std::string line, int max_digit, std::string& word,
                         std::vector<std::pair<std::vector<std::string>, int>>& syllables, std::string& what) {
  word.clear();
  syllables.clear();
  if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
  std::istringstream s(line);
  if (!(s >> word)) return true;
  std::vector<std::string> phones;
  std::string token;
  bool closed = false;  // a digit ended the last syllable
  while (s >> token) {
    // The semicolon is only checked, not needed: the digit is what ends a syllable, so "w a b 1 c
    // 0" reads the same as "w a b 1 ; c 0", and a trailing semicolon is accepted.
    if (token == ";") {
      if (!closed) {
        what = "a syllable without its stress digit";
        return false;
      }
      continue;
    }
    if (token.size() == 1 && token[0] >= '0' && token[0] <= '9') {
      if (phones.empty() || token[0] - '0' > max_digit) {
        what = phones.empty() ? "a stress digit without phones" : "a stress digit above " + std::to_string(max_digit);
        return false;
      }
      syllables.emplace_back(std::move(phones), token[0] - '0');
      // A moved-from vector has unspecified contents, so it is cleared before the next syllable.
      phones.clear();
      closed = true;
      continue;
    }
    phones.push_back(token);
    closed = false;
  }
  // Catches phones left without a digit at the end of the line, and a word with no syllables at
  // all.
  if (!phones.empty() || syllables.empty()) {
    what = "every syllable ends with its stress digit";
    return false;
  }
  return true;
}

// Appends to `out`, so entries from an earlier call win over later duplicates. The two formats
// differ in strictness: a bad line in the additions stops the reading with its line number, while
// a dictionary line that can't be used is skipped. After a failure `out` still holds the entries
// read before it.
bool read_pronunciations(const std::filesystem::path& path, bool extra, const std::map<std::string, pos_info>& pos,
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
    std::vector<std::pair<std::vector<std::string>, bool>> syllables;
    std::string word;
    if (extra) {
      std::vector<std::pair<std::vector<std::string>, int>> parsed;
      std::string what;
      lex_entry e;
      bool ok = parse_addition_line(line, 1, word, parsed, what);
      if (ok && word.empty()) continue;
      for (const auto& [phones, digit] : parsed) syllables.emplace_back(phones, digit == 1);
      if (!ok || !make_entry(word, syllables, pos, e)) {
        error = path.filename().string() + " line " + std::to_string(line_no) + ": not a word entry";
        return false;
      }
      out.push_back(std::move(e));
      continue;
    }
    // ("word" pos (((ph ph) 1) ((ph) 0)))
    if (line.size() < 2 || line[0] != '(' || line[1] != '"') continue;
    const std::size_t close = line.find('"', 2);
    if (close == std::string::npos) continue;
    word = line.substr(2, close - 2);
    const std::size_t open = line.find("(((", close);
    if (open == std::string::npos) continue;
    // Steps over the bracket of the whole list, so the first "((" found belongs to the first
    // syllable. Starting at `open` would leave a bracket stuck to the first phone's name.
    std::size_t at = open + 1;
    while (true) {
      const std::size_t a = line.find("((", at);
      if (a == std::string::npos) break;
      const std::size_t b = line.find(')', a + 2);
      if (b == std::string::npos) break;
      std::istringstream phones_in(line.substr(a + 2, b - a - 2));
      std::vector<std::string> phones;
      std::string p;
      while (phones_in >> p) phones.push_back(p);
      std::size_t d = b + 1;
      while (d < line.size() && line[d] == ' ') ++d;
      // Any mark other than 0 counts as stressed, so a 2 is read like a 1; make_entry then tells
      // primary from secondary by position.
      syllables.emplace_back(phones, d < line.size() && line[d] != '0');
      at = b + 1;
    }
    lex_entry e;
    if (make_entry(word, syllables, pos, e)) out.push_back(std::move(e));
  }
  return true;
}

// The trie and its buckets over the sorted entries (shared by both front ends' main sections).
bool trie_bytes(std::vector<lex_entry> entries, bool txtfe, std::vector<std::uint8_t>& out, std::string& error) {
  sort_unique(entries);
  trie_writer w{entries, txtfe};
  w.node(0, entries.size(), 0);
  // Tested after the build, when the masked offsets in the slots may already have wrapped; `out`
  // is still untouched at this point.
  if (w.area.size() >= max_entry_words) {
    error = "the English lexicon's entry area has " + std::to_string(w.area.size()) + " words";
    return false;
  }
  out.clear();
  // The slot count comes first so that a reader can find the area at byte 4 + 4 * count. An empty
  // list still writes the root, 28 slots in 116 bytes.
  put32(out, static_cast<std::uint32_t>(w.slots.size()));
  for (std::uint32_t s : w.slots) put32(out, s);
  for (std::uint16_t v : w.area) put16(out, v);
  return true;
}

bool lexicon_main_bytes(std::vector<lex_entry> entries, std::vector<std::uint8_t>& out, std::string& error) {
  return trie_bytes(std::move(entries), false, out, error);
}

std::vector<std::uint8_t> lexicon_exception_bytes(std::vector<lex_entry> entries) {
  sort_unique(entries);
  std::vector<std::uint8_t> out;
  put16(out, static_cast<std::uint16_t>(entries.size()));
  for (const lex_entry& e : entries) {
    std::vector<std::uint16_t> record;
    pack_record(e, true, record);
    // Letter count in the high byte and record length in words in the low byte, which together
    // give the distance to the next entry.
    put16(out, static_cast<std::uint16_t>(e.letters.size() << 8 | record.size()));
    for (std::size_t i = 0; i < e.letters.size(); i += 2) {
      const auto hi = static_cast<std::uint16_t>(static_cast<unsigned char>(e.letters[i]));
      const auto lo = static_cast<std::uint16_t>(i + 1 < e.letters.size() ? static_cast<unsigned char>(e.letters[i + 1]) : 0);
      // The first letter of each pair is in the high byte, and put16 writes the low byte first, so
      // "cat" is stored as the bytes 61 63 00 74 in hex.
      put16(out, static_cast<std::uint16_t>(hi << 8 | lo));
    }
    for (std::uint16_t v : record) put16(out, v);
  }
  return out;
}

}  // namespace feres

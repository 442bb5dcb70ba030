/*
 * Builds the binary Chinese lexicon from a word list, a table of character readings and a file of
 * word readings. cn_lexicon_sources reads the three texts, converts them to GBK and fills
 * character and word entries; cn_lexicon_bytes lays these out as an index, one record per
 * character and string tables; cn_lexicon_build chains the two. Words refer to readings by
 * position in their characters' reading lists, so those lists must have their final order before
 * positions are taken. Numbers are written little-endian, and records are made of 16-bit words.
 */
#include "tools/feres/cnlex.h"

#include <bzlib.h>
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <unordered_map>
#include <sstream>

#include "engine/text/normalise/phones.h"

namespace feres {
namespace {

// 95 trail bytes (0xa1 to 0xff) times 72 lead bytes (0xb0 to 0xf7), the range valid_char accepts.
// The highest slot is 94 * 72 + 71 = 6839.
constexpr int index_entries = 6840;
// Counted in 16-bit words of list data, not in lexicon words; 4095 is the largest value of a
// 12-bit size.
constexpr std::size_t max_list_words = 0xfff;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) { cn_put16(out, v); }
void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) { cn_set32(out, at, v); }

bool valid_char(const std::string& s, std::size_t at) {
  if (at + 1 >= s.size()) return false;
  const auto lead = static_cast<unsigned char>(s[at]);
  const auto trail = static_cast<unsigned char>(s[at + 1]);
  return lead >= 0xb0 && lead <= 0xf7 && trail >= 0xa1;
}

int entry_number(const std::string& s) { return cn_index_entry(s); }

// The lead byte is the high half, so put16 stores the trail byte first.
std::uint16_t char_code(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]));
}

// Strings are cut to 8 bytes before they are numbered, so two that differ only later share an
// index. The cut matches the longest value given to cn_string_table for this list.
struct pos_strings : cn_strings {
  int of(const std::string& pos) { return cn_strings::of(pos.substr(0, 8)); }
};

}  // namespace

void cn_put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}
// Overwrites four bytes in place, so the space must already exist; it serves for offsets known
// only after later data is written.
void cn_set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xff);
}
// The slot runs over lead bytes first: b0a1 is 0, b1a1 is 1 and b0a2 is 72. The string must hold a
// character that valid_char accepts, or the slot falls outside the index.
int cn_index_entry(const std::string& s) {
  return (static_cast<unsigned char>(s[1]) - 0xa1) * 72 + (static_cast<unsigned char>(s[0]) - 0xb0);
}
// Gives a string its number on first sight and the same number ever after. Numbers already written
// into records stay right because the list only grows at its end.
int cn_strings::of(const std::string& s) {
  auto it = index.find(s);
  if (it != index.end()) return it->second;
  const int i = static_cast<int>(list.size());
  list.push_back(s);
  index[s] = i;
  return i;
}
// Writes the offsets of the strings, then their bytes, and returns where the table starts. Offsets
// count from that start: for a counted list of "n" and "v" they are 6 and 8, after the count and
// two offsets. A string of exactly longest bytes gets no closing zero, and none may be longer,
// since the offsets advance by at most longest.
std::size_t cn_string_table(std::vector<std::uint8_t>& out, const std::vector<std::string>& list, bool counted,
                            std::size_t longest) {
  const std::size_t table = out.size();
  if (counted) cn_put16(out, static_cast<std::uint32_t>(list.size()));
  std::size_t text = (counted ? 2 : 0) + 2 * list.size();
  for (const auto& s : list) {
    cn_put16(out, static_cast<std::uint32_t>(text));
    text += s.size() < longest ? s.size() + 1 : longest;
  }
  for (const auto& s : list) {
    for (char ch : s) out.push_back(static_cast<std::uint8_t>(ch));
    if (s.size() < longest) out.push_back(0);
  }
  if (out.size() % 2 != 0) out.push_back(0);
  return table;
}

bool cn_lexicon_bytes(const std::vector<cn_char_entry>& chars, const std::vector<cn_word_entry>& words,
                      std::vector<std::uint8_t>& out, std::string& error, std::vector<std::string>* dropped) {
  pos_strings pos;
  // The pointers refer to elements of chars, which must stay unchanged during the call. The map is
  // complete before the words are read, because each word looks up its first character here.
  std::map<std::string, const cn_char_entry*> by_char;
  for (const auto& c : chars) {
    if (c.gbk.size() != 2 || !valid_char(c.gbk, 0)) {
      error = "character outside the lexicon's index";
      return false;
    }
    if (c.readings.size() > 8 || c.default_reading < 0 || c.default_reading > 1) {
      error = "character with more than 8 readings or a default reading above 1";
      return false;
    }
    by_char[c.gbk] = &c;
  }
  // The words of each first character, by length.
  std::map<std::string, std::vector<const cn_word_entry*>> lists[3];
  for (const auto& w : words) {
    const std::size_t n = w.gbk.size() / 2;
    // Words that are not two to four whole characters long are passed over without an error and
    // are not reported in dropped.
    if (w.gbk.size() % 2 != 0 || n < 2 || n > 4) continue;
    bool ok = true;
    for (std::size_t i = 0; i < n && ok; ++i) ok = valid_char(w.gbk, 2 * i);
    const auto first = by_char.find(w.gbk.substr(0, 2));
    if (!ok || first == by_char.end() || first->second->one_only) continue;
    lists[n - 2][w.gbk.substr(0, 2)].push_back(&w);
  }
  // The first 8 bytes take two table offsets, filled in last, and the index follows, so the first
  // record starts at 27368. A slot left at 0 therefore cannot be mistaken for a record.
  out.assign(8 + 4 * index_entries, 0);
  for (const auto& c : chars) {
    // The index entry of a one_only character holds offset / 2 beneath a flag at bit 24, so the
    // halved offset must fit in 24 bits.
    if (out.size() / 2 >= 0xffffff) {
      error = "the lexicon is too large for its word ids";
      return false;
    }
    // Always even, as everything after the index is written in 16-bit words; halving it below
    // loses nothing.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    int pi = pos.of(c.pos);
    // The header has four bits for the index, with 15 meaning that a further word holds the rest,
    // up to 127. Index 14 fits in the header; index 17 gives 15 there and then 0x8002.
    if (pi > 15 + 127) {
      error = "too many part-of-speech strings";
      return false;
    }
    std::uint32_t header = static_cast<std::uint32_t>(std::clamp(c.cost, 0, 255)) | (std::min(pi, 15) << 8) |
                           0x2000u | (static_cast<std::uint32_t>(c.default_reading) << 15);
    put16(out, header);
    if (pi >= 15) put16(out, 0x8000u | static_cast<std::uint32_t>(pi - 15));
    const int letters = static_cast<int>(std::min<std::size_t>(c.pos.size(), 8));
    // Tags of one or two letters add nothing here, three add one zero word, five add two and eight
    // add three.
    for (int k = 0; letters >= 3 && k < (letters - 1) / 2; ++k) put16(out, 0);
    // The lists: sorted by characters, cheapest kept when too long.
    std::vector<std::uint16_t> body[3];
    for (int li = 0; li < 3; ++li) {
      auto it = lists[li].find(c.gbk);
      if (it == lists[li].end()) continue;
      std::vector<const cn_word_entry*> list = it->second;
      // The first character is not stored with a word, since the record it sits in already gives
      // it. A two-character word thus takes 3 words: header, second character and readings.
      const std::size_t per = static_cast<std::size_t>(li + 3);  // header, characters, reading word
      std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->cost < b->cost; });
      std::size_t words_used = 0, keep = 0;
      for (auto* w : list) {
        // A tag index of 15 or more costs one extra word. Asking for the index here also fixes it,
        // so the writing loop below gets the same answer and the size counted is the size written.
        const std::size_t need = per + (pos.of(w->pos) >= 15 ? 1 : 0);
        // The list is in cost order, so everything after the first word that does not fit is
        // dropped too. With short tag indexes, 1365 two-character words fit in 4095.
        if (words_used + need > max_list_words) break;
        words_used += need;
        ++keep;
      }
      if (dropped != nullptr)
        for (std::size_t k = keep; k < list.size(); ++k) dropped->push_back(list[k]->gbk);
      list.resize(keep);
      std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->gbk < b->gbk; });
      // unique removes only neighbours, so it relies on the sort just above.
      list.erase(std::unique(list.begin(), list.end(), [](auto* a, auto* b) { return a->gbk == b->gbk; }), list.end());
      const int length = li + 2;
      for (auto* w : list) {
        const int wi = pos.of(w->pos);
        // Two-character words have no structure code and use all 8 low bits for the cost. Longer
        // ones give bits 6 and 7 to the structure, which leaves 63 as the highest cost.
        const int cost = std::clamp(w->cost, 0, length == 2 ? 255 : 63);
        const int structure = length == 2 ? 0 : std::clamp(w->structure, 0, 3);
        body[li].push_back(static_cast<std::uint16_t>(cost | structure << 6 | std::min(wi, 15) << 8));
        for (int k = 1; k < length; ++k) body[li].push_back(char_code(w->gbk, 2 * static_cast<std::size_t>(k)));
        if (wi >= 15) body[li].push_back(static_cast<std::uint16_t>(0x8000u | static_cast<std::uint32_t>(wi - 15)));
        // Three bits a character, which is why a character may have at most 8 readings. Indexes
        // {0, 2} of a two-character word give 0x8000 | 2 << 11 = 0x9000; longer words start at bit
        // 0. An index that is not given counts as 0, the first reading.
        std::uint32_t r = 0x8000;
        for (int s = 0; s < length; ++s) {
          const int index = s < static_cast<int>(w->reading_index.size()) ? std::clamp(w->reading_index[s], 0, 7) : 0;
          r |= static_cast<std::uint32_t>(index) << (length == 2 ? 8 + 3 * s : 3 * s);
        }
        body[li].push_back(static_cast<std::uint16_t>(r));
      }
    }
    const std::size_t s2 = body[0].size(), s3 = body[1].size(), s4 = body[2].size();
    // The sizes are in 16-bit words, and the top bits of the first word tell which form follows.
    // With only two-character words, and fewer than 64 words of them, a single word is enough.
    if (s3 == 0 && s4 == 0 && s2 < 64) {
      put16(out, static_cast<std::uint32_t>(s2) << 8);
    } else if (s2 < 256 && s4 < 256 && s3 < 64) {
      // For sizes 30, 8 and 5 this form writes 0x4800 and then 0x051e.
      put16(out, 0x4000u | static_cast<std::uint32_t>(s3) << 8);
      put16(out, static_cast<std::uint32_t>(s2 | s4 << 8));
    } else {
      put16(out, 0x8000u | static_cast<std::uint32_t>(s3 & 0x3f) << 8);
      put16(out, static_cast<std::uint32_t>(s2 | ((s3 >> 4) & 0xf) << 12));
      put16(out, static_cast<std::uint32_t>(s4 | ((s3 >> 8) & 0xf) << 12));
    }
    put16(out, static_cast<std::uint32_t>(c.readings.size()));
    for (auto code : c.readings) put16(out, code);
    for (const auto& b : body)
      for (auto w : b) put16(out, w);
    const std::size_t at = 8 + 4 * static_cast<std::size_t>(entry_number(c.gbk));
    // Bit 31 marks an entry that holds a word id instead of a byte offset. A record at 27368 has
    // the halved offset 0x3574 and gives 0x82006ae8.
    if (c.one_only) set32(out, at, 0x80000000u | (((1u << 24) | offset / 2) << 1));
    else set32(out, at, offset);
  }
  // Role strings: none; the table holds the unused index 0.
  set32(out, 4, static_cast<std::uint32_t>(out.size()));
  put16(out, 0);
  // POS strings.
  const std::size_t table = cn_string_table(out, pos.list, true, 8);
  // The table can be written only after all records, because they add strings to it as they are
  // laid out.
  set32(out, 0, static_cast<std::uint32_t>(table));
  return true;
}

// Tells how a longer word splits into known ones. The first matching split wins, so a
// four-character word that divides both as 2 + 2 and as 1 + 3 gets 2. Other lengths, and words
// with no known split, get 0.
int cn_structure_code(const std::string& gbk, const std::map<std::string, int>& known) {
  const std::size_t n = gbk.size() / 2;
  auto has = [&](std::size_t from, std::size_t count) { return known.count(gbk.substr(2 * from, 2 * count)) != 0; };
  // The section's codes: the lookup reports 3 | code << 4 and 4 | code << 4 (0x34 as 0x44), whose
  // high four bits are a boundary mask read from bit 0.
  if (n == 3) {
    if (has(0, 2)) return 2;  // 2 + 1: 0x23
    if (has(1, 2)) return 1;  // 1 + 2: 0x13
  } else if (n == 4) {
    if (has(0, 2) && has(2, 2)) return 2;  // 2 + 2: 0x24
    if (has(1, 3)) return 1;               // 1 + 3: 0x14
    if (has(0, 3)) return 3;               // 3 + 1: 0x44
  }
  return 0;
}

// Packs a syllable as table row plus one, shifted by four, with the tone in the low four bits: row
// 9 with tone 2 gives 0xa2. Adding one keeps 0 free to mean an unknown syllable. Text with no tone
// digit counts as tone 5, the neutral one.
std::uint16_t pinyin_code(const std::string& text) {
  std::string t = text;
  int tone = 5;
  if (!t.empty() && t.back() >= '1' && t.back() <= '5') {
    tone = t.back() - '0';
    t.pop_back();
  }
  if (t.empty()) return 0;
  std::uint16_t row = pinyin_row(t.data(), static_cast<int>(t.size()));
  if (row == 0xffff) {
    // The spelling with v is tried first, and u only when the table has no such row.
    std::string u = t;
    std::replace(u.begin(), u.end(), 'v', 'u');
    row = pinyin_row(u.data(), static_cast<int>(u.size()));
  }
  if (row == 0xffff) return 0;
  return static_cast<std::uint16_t>((row + 1) << 4 | tone);
}

namespace {

// UTF-8 to GBK; empty when some character has no GBK form.
std::string to_gbk(iconv_t cd, const std::string& utf8) {
  // A GBK character takes at most two bytes and a UTF-8 one at least one, so the output cannot run
  // out of room.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t il = utf8.size();
  char* op = out.data();
  std::size_t ol = out.size();
  if (iconv(cd, &in, &il, &op, &ol) == static_cast<std::size_t>(-1)) {
    // Resets the converter after a failed conversion, since the same one serves the following
    // lines.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return {};
  }
  out.resize(out.size() - ol);
  return out;
}

// Accented pinyin ("xíng", "lǜ") to its tone-numbered form ("xing2", "lv4").
std::string plain_pinyin(const std::string& accented) {
  static const struct {
    const char* from;
    char base;
    int tone;
  } marks[] = {{"ā", 'a', 1}, {"á", 'a', 2}, {"ǎ", 'a', 3}, {"à", 'a', 4}, {"ē", 'e', 1}, {"é", 'e', 2}, {"ě", 'e', 3},
               {"è", 'e', 4}, {"ī", 'i', 1}, {"í", 'i', 2}, {"ǐ", 'i', 3}, {"ì", 'i', 4}, {"ō", 'o', 1}, {"ó", 'o', 2},
               {"ǒ", 'o', 3}, {"ò", 'o', 4}, {"ū", 'u', 1}, {"ú", 'u', 2}, {"ǔ", 'u', 3}, {"ù", 'u', 4}, {"ǖ", 'v', 1},
               {"ǘ", 'v', 2}, {"ǚ", 'v', 3}, {"ǜ", 'v', 4}, {"ü", 'v', 5}, {"ń", 'n', 2}, {"ň", 'n', 3}, {"ǹ", 'n', 4},
               {"ḿ", 'm', 2}};
  std::string out;
  int tone = 5;
  for (std::size_t i = 0; i < accented.size();) {
    bool matched = false;
    for (const auto& m : marks) {
      const std::string f = m.from;
      if (accented.compare(i, f.size(), f) == 0) {
        out += m.base;
        // The plain ü carries 5 for "no mark", so it must not wipe out a tone already found: "lüè"
        // becomes "lve4".
        if (m.tone != 5) tone = m.tone;
        i += f.size();
        matched = true;
        break;
      }
    }
    if (matched) continue;
    const char c = accented[i++];
    if (c >= 'a' && c <= 'z') out += c;
    else return {};
  }
  return out + static_cast<char>('0' + tone);
}

}  // namespace

// The steps depend on each other: character readings first, then the word list, which accepts only
// characters with readings, then the reordering of readings, and last the fixed word readings that
// point into them. After a false return words may be partly filled, while all is set only at the
// very end.
bool cn_lexicon_sources(const std::filesystem::path& words_path, const std::filesystem::path& readings_path,
                        const std::filesystem::path& word_readings_path, std::vector<cn_char_entry>& all,
                        std::vector<cn_word_entry>& words, std::string& error) {
  std::string unihan, dict, extra;
  if (!cn_read_all(readings_path, unihan, error) || !cn_read_all(words_path, dict, error) ||
      !cn_read_all(word_readings_path, extra, error))
    return false;
  iconv_t u32 = iconv_open("GBK", "UTF-32LE");
  iconv_t u8 = iconv_open("GBK", "UTF-8");
  if (u32 == reinterpret_cast<iconv_t>(-1) || u8 == reinterpret_cast<iconv_t>(-1)) {
    error = "no GBK converter";
    return false;
  }
  // Character readings, most used first: kHanyuPinlu, kMandarin, kXHC1983, kHanyuPinyin.
  std::map<std::string, std::map<int, std::vector<std::string>>> found;  // gbk -> field rank -> readings
  std::istringstream lines(unihan);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() < 3 || line[0] != 'U') continue;
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string::npos ? std::string::npos : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    const std::string field = line.substr(tab1 + 1, tab2 - tab1 - 1);
    if (field != "kHanyuPinlu" && field != "kMandarin" && field != "kXHC1983" && field != "kHanyuPinyin") continue;
    const std::string cp = line.substr(0, tab1);
    const std::string value = line.substr(tab2 + 1);
    int rank = field == "kHanyuPinlu" ? 0 : field == "kMandarin" ? 1 : field == "kXHC1983" ? 2 : field == "kHanyuPinyin" ? 3 : -1;
    if (rank < 0) continue;
    const std::uint32_t code = static_cast<std::uint32_t>(std::stoul(cp.substr(2), nullptr, 16));
    std::string utf32(4, '\0');
    // The code point is laid out as UTF-32LE by hand: U+4E2D becomes 2d 4e 00 00.
    for (int i = 0; i < 4; ++i) utf32[static_cast<std::size_t>(i)] = static_cast<char>((code >> (8 * i)) & 0xff);
    char* in = utf32.data();
    std::size_t il = 4;
    char g[8];
    char* op = g;
    std::size_t ol = sizeof g;
    if (iconv(u32, &in, &il, &op, &ol) == static_cast<std::size_t>(-1) || sizeof g - ol != 2) {
      iconv(u32, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    const std::string gbk(g, 2);
    const auto lead = static_cast<unsigned char>(g[0]);
    const auto trail = static_cast<unsigned char>(g[1]);
    // Keeps the characters within the index of cn_lexicon_bytes, so the later index check does not
    // fail on them.
    if (lead < 0xb0 || lead > 0xf7 || trail < 0xa1 || trail > 0xfe) continue;
    std::istringstream items(value);
    std::string item;
    auto& list = found[gbk][rank];
    while (items >> item) {
      std::string text = item;
      // Drops the count in brackets that follows each reading in this field.
      if (rank == 0) text = item.substr(0, item.find('('));
      // Drops the location before the colon. Without a colon, npos + 1 is 0 and the whole item
      // stays.
      if (rank >= 2) text = item.substr(item.find(':') + 1);
      std::istringstream alternatives(text);
      std::string a;
      while (std::getline(alternatives, a, ',')) {
        if (a.empty()) continue;
        const std::string p = plain_pinyin(a);
        if (!p.empty() && std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
      }
    }
  }
  std::map<std::string, cn_char_entry> chars;
  for (auto& [gbk, ranks] : found) {
    cn_char_entry c;
    c.gbk = gbk;
    // The map runs through the fields by rising rank, so the most used readings come first and are
    // the ones kept when there are more than 8.
    for (auto& [rank, list] : ranks)
      for (auto& p : list) {
        const std::uint16_t code = pinyin_code(p);
        if (code != 0 && c.readings.size() < 8 &&
            std::find(c.readings.begin(), c.readings.end(), code) == c.readings.end())
          c.readings.push_back(code);
      }
    if (c.readings.empty()) continue;
    // The customary reading, kept for the check of neutral first readings below.
    const auto customary = ranks.find(1);
    if (customary != ranks.end() && !customary->second.empty()) c.customary = pinyin_code(customary->second.front());
    // The highest cost stands until the word list supplies a frequency for the character by
    // itself.
    c.cost = 255;
    chars[gbk] = c;
  }
  // Words from the word list: frequency and tag.
  struct word_info {
    double frequency;
    std::string tag;
  };
  std::unordered_map<std::string, word_info> list;
  double total = 0;
  std::istringstream dl(dict);
  while (std::getline(dl, line)) {
    const std::size_t sp1 = line.find(' ');
    if (sp1 == std::string::npos) continue;
    const std::size_t sp2 = line.find(' ', sp1 + 1);
    const std::string w = line.substr(0, sp1);
    const double freq = std::atof(line.c_str() + sp1 + 1);
    const std::string tag = sp2 == std::string::npos ? std::string() : line.substr(sp2 + 1);
    // A common Chinese character takes three bytes in UTF-8, so 12 bytes are four of them.
    if (w.empty() || w.size() > 12) continue;  // more than four characters
    const std::string gbk = to_gbk(u8, w);
    if (gbk.empty() || gbk.size() % 2 != 0 || gbk.size() > 8) continue;
    bool ok = true;
    for (std::size_t i = 0; i < gbk.size() && ok; i += 2) ok = chars.count(gbk.substr(i, 2)) != 0;
    if (!ok) continue;
    list[gbk] = {freq, tag};
    total += freq;
  }
  iconv_close(u32);
  const std::string letters = "acdfmnpqstuvhkory";
  auto pos_of = [&](const std::string& tag) {
    return std::string(1, !tag.empty() && letters.find(tag[0]) != std::string::npos ? tag[0] : 'n');
  };
  auto cost_of = [&](double freq) {
    // The cost is the number of bits of the word's share: 1024 occurrences in a total of 1048576
    // cost 10. Both values are raised to at least 1, so that the logarithm is defined.
    return static_cast<int>(std::lround(-std::log2(std::max(freq, 1.0) / std::max(total, 1.0))));
  };
  std::map<std::string, int> known;
  for (auto& [gbk, info] : list)
    if (gbk.size() <= 6) known[gbk] = 1;  // the words a longer word may hold
  // The project's word readings: words whose characters read other than their first reading.
  std::map<std::string, std::vector<std::string>> fixed;
  std::istringstream el(extra);
  while (std::getline(el, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string w, p;
    f >> w;
    std::vector<std::string> syllables;
    while (f >> p) syllables.push_back(p);
    const std::string gbk = to_gbk(u8, w);
    if (gbk.empty() || syllables.size() * 2 != gbk.size()) {
      error = "word reading line does not fit its word: " + line;
      iconv_close(u8);
      return false;
    }
    fixed[gbk] = syllables;
  }
  iconv_close(u8);
  words.clear();
  std::vector<std::string> ordered;
  ordered.reserve(list.size());
  for (auto& [gbk, info] : list) ordered.push_back(gbk);
  // The hash map has no fixed order; sorting makes the entries come out the same on every run.
  std::sort(ordered.begin(), ordered.end());
  for (const auto& gbk : ordered) {
    const word_info& info = list[gbk];
    if (gbk.size() == 2) {
      chars[gbk].pos = pos_of(info.tag);
      chars[gbk].cost = std::min(255, cost_of(info.frequency));
      continue;
    }
    cn_word_entry w;
    w.gbk = gbk;
    w.pos = pos_of(info.tag);
    w.cost = cost_of(info.frequency);
    w.structure = cn_structure_code(gbk, known);
    // Zeros select each character's first reading, whatever that is after the reordering below.
    w.reading_index.assign(gbk.size() / 2, 0);
    words.push_back(std::move(w));
  }
  // The spoken-corpus counts put a neutral reading first where a character is mostly heard
  // unstressed inside a few frequent words (欢 in 喜欢, 西 in 东西). That tone belongs to those
  // words, not to the character: its first reading becomes the customary toned one, unless the
  // character is itself a particle (得, 呐) or its customary reading is neutral too (的, 了).
  for (auto& [gbk, c] : chars) {
    // Characters without readings were left out of chars, so the first element exists. A customary
    // value of 0 means there was none or it had no code.
    if ((c.readings[0] & 0xf) != 5 || c.customary == 0 || (c.customary & 0xf) == 5) continue;
    if (c.pos == "u" || c.pos == "y") continue;
    auto at = std::find(c.readings.begin(), c.readings.end(), c.customary);
    // Moves the customary reading to the front and keeps the order of the rest: {A, B, C} with C
    // customary becomes {C, A, B}. This has to come before the fixed readings, which store
    // positions in this list.
    if (at != c.readings.end()) std::rotate(c.readings.begin(), at, at + 1);
  }
  for (auto& [gbk, syllables] : fixed) {
    const std::string& key = gbk;  // lambdas may not capture structured bindings (clang 14)
    auto it = std::find_if(words.begin(), words.end(), [&key](const cn_word_entry& w) { return w.gbk == key; });
    if (it == words.end()) {
      cn_word_entry w;
      w.gbk = gbk;
      w.cost = 20;
      w.structure = cn_structure_code(gbk, known);
      words.push_back(w);
      // The push may move the vector's storage, so the iterator is taken again.
      it = words.end() - 1;
    }
    it->reading_index.assign(gbk.size() / 2, 0);
    for (std::size_t s = 0; s < syllables.size(); ++s) {
      const std::uint16_t code = pinyin_code(syllables[s]);
      // Looking up an unknown character creates a blank entry, recognised by its empty gbk on the
      // next line.
      auto& c = chars[gbk.substr(2 * s, 2)];
      if (code == 0 || c.gbk.empty()) {
        error = "unknown syllable or character in the word readings: " + syllables[s];
        return false;
      }
      auto r = std::find(c.readings.begin(), c.readings.end(), code);
      if (r == c.readings.end()) {
        if (c.readings.size() >= 8) {
          error = "a character has no room for another reading: " + syllables[s];
          return false;
        }
        // A new reading goes at the end, so positions already stored for other words stay right.
        c.readings.push_back(code);
        r = c.readings.end() - 1;
      }
      it->reading_index[s] = static_cast<int>(r - c.readings.begin());
    }
  }
  all.clear();
  all.reserve(chars.size());
  for (auto& [gbk, c] : chars) all.push_back(c);
  return true;
}

bool cn_lexicon_build(const std::filesystem::path& words_path, const std::filesystem::path& readings_path,
                      const std::filesystem::path& word_readings_path, std::vector<std::uint8_t>& out,
                      std::string& error) {
  std::vector<cn_char_entry> chars;
  std::vector<cn_word_entry> words;
  return cn_lexicon_sources(words_path, readings_path, word_readings_path, chars, words, error) &&
         cn_lexicon_bytes(chars, words, out, error);
}

// The extension alone decides whether the file is decompressed. Plain content replaces out, but
// decompressed blocks are appended, so out should be empty on entry. An empty plain file is
// accepted; a .bz2 file that yields no bytes is an error.
bool cn_read_all(const std::filesystem::path& path, std::string& out, std::string& error) {
  if (path.extension() != ".bz2") {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot read " + path.string(), false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return error = "cannot read " + path.string(), false;
  int bz = BZ_OK;
  BZFILE* b = BZ2_bzReadOpen(&bz, f, 0, 0, nullptr, 0);
  char buffer[65536];
  while (bz == BZ_OK) {
    const int n = BZ2_bzRead(&bz, b, buffer, sizeof buffer);
    // The read that reaches the end of the stream can still deliver bytes, so they are appended
    // before the loop tests the status.
    if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
  }
  BZ2_bzReadClose(&bz, b);
  std::fclose(f);
  if (out.empty()) return error = "cannot decompress " + path.string(), false;
  return true;
}

}  // namespace feres

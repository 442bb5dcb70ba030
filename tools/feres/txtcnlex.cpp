/*
 * Builds the lexicon section from word and reading sources. txtcn_lexicon_sources turns the source
 * tables into txtcn_char and txtcn_word records, recoding readings and adding costs, grammar
 * letters and the caller's own word readings. txtcn_lexicon_bytes then writes a fixed index, one
 * record per character with the words that start with it, and two string tables at the end. A word
 * refers to its pronunciation by index into each character's reading list, so those lists may grow
 * at the end but must not be reordered once words exist.
 */
#include "tools/feres/txtcnlex.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/text/normalise/phones.h"
#include "engine/text/txtfe/pinyin.h"
#include "platform/win/codepage.h"
#include "tools/feres/cnlex.h"

namespace feres {
namespace {

constexpr int index_entries = 6840;
// A list's size is counted in 16-bit words and has at most 12 bits in the widest record layout.
constexpr std::size_t max_list_words = 0xfff;
// Costs of the word list come in bits of -log2 frequency; the section's cost byte is that scaled
// by this factor, so that the segmentation's word penalty of 110-142 weighs about a dozen bits.
constexpr int cost_scale = 10;
// The score byte of a grammar letter the builder gives (the letter's score + 178).
constexpr int grammar_score = 188;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) { cn_put16(out, v); }
void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) { cn_set32(out, at, v); }

// Requires both bytes to be present and in range, so calling it at or past the end simply gives
// false.
bool valid_char(const std::string& s, std::size_t at) {
  if (at + 1 >= s.size()) return false;
  const auto lead = static_cast<unsigned char>(s[at]);
  const auto trail = static_cast<unsigned char>(s[at + 1]);
  return lead >= 0xb0 && lead <= 0xf7 && trail >= 0xa1 && trail <= 0xfe;
}
int entry_number(const std::string& s) { return cn_index_entry(s); }
std::uint16_t char_key(const std::string& s, std::size_t at) {
  // Clears the top bit, so 0xb0a1 becomes 0x30a1. In a word list only the first word of an entry
  // has bit 15 set, which marks where an entry starts.
  return static_cast<std::uint16_t>(((static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1])) & 0x7fff);
}

// Strings numbered by first use; index 0 is the empty string (for the second strings: none).
struct strings : cn_strings {
  strings() { of(""); }
};

// Penalty words of a string of 3 or more tags: pairs (a, b) as a / 2 in bits 0-6, b in 7-14.
void put_penalties(std::vector<std::uint8_t>& out, const std::string& pos, const std::vector<int>& penalties) {
  const int letters = static_cast<int>(pos.size());
  if (letters < 3) return;
  for (int k = 0; k < (letters - 1) / 2; ++k) {
    const auto at = [&](std::size_t i) { return i < penalties.size() ? std::clamp(penalties[i], 0, 255) : 0; };
    put16(out, static_cast<std::uint32_t>((at(2 + 2 * k) / 2) | at(3 + 2 * k) << 7));
  }
}

// Score words: pairs as a / 2 in bits 0-6, b in bits 7-14, from score `from` on.
void put_scores(std::vector<std::uint8_t>& out, const std::vector<int>& scores, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < count; i += 2) {
    const int a = i < scores.size() ? std::clamp(scores[i], 0, 255) : 0;
    const int b = i + 1 < count && i + 1 < scores.size() ? std::clamp(scores[i + 1], 0, 255) : 0;
    put16(out, static_cast<std::uint32_t>((a / 2) | b << 7));
  }
}

}  // namespace

// Characters are written in input order and words are grouped under their first character. On a
// false return out may already hold part of a section.
bool txtcn_lexicon_bytes(const std::vector<txtcn_char>& chars, const std::vector<txtcn_word>& words,
                         std::vector<std::uint8_t>& out, std::string& error) {
  strings pos, second;
  // Part-of-speech numbers have no reserved "none", so the empty string added by the constructor
  // is taken out again.
  pos.list.clear();
  pos.index.clear();
  auto pos_of = [&](const std::string& p) { return pos.of(p.substr(0, 8)); };
  std::map<std::string, const txtcn_char*> by_char;
  for (const auto& c : chars) {
    if (c.gbk.size() != 2 || !valid_char(c.gbk, 0)) return error = "character outside the lexicon's index", false;
    // The record head has 3 bits for the number of readings and 1 bit for the own reading, hence 7
    // readings and an own index of 0 or 1.
    if (c.readings.empty() || c.readings.size() > 7 || c.own < 0 || c.own > 1 ||
        static_cast<std::size_t>(c.own) >= c.readings.size())
      return error = "a character needs 1 to 7 readings and its own reading among them", false;
    if (c.letters.size() > 9) return error = "more than 9 grammar letters", false;
    by_char[c.gbk] = &c;
  }
  std::map<std::string, std::vector<const txtcn_word*>> lists[3];
  for (const auto& w : words) {
    const std::size_t n = w.gbk.size() / 2;
    // Words of an unsuitable length are left out without an error.
    if (w.gbk.size() % 2 != 0 || n < 2 || n > 4) continue;
    bool ok = true;
    for (std::size_t i = 0; i < n && ok; ++i) ok = valid_char(w.gbk, 2 * i) && by_char.count(w.gbk.substr(2 * i, 2)) != 0;
    const auto first = by_char.find(w.gbk.substr(0, 2));
    // Also left out are words with a character that is not in `chars`, and words whose first
    // character is one_only, since that has no record to hold lists.
    if (!ok || first == by_char.end() || first->second->one_only) continue;
    if (w.letters.size() > 9) return error = "more than 9 grammar letters", false;
    lists[n - 2][w.gbk.substr(0, 2)].push_back(&w);
  }
  // Two table offsets, then the index with 4 bytes an entry. Entries of characters that are not
  // given stay 0.
  out.assign(8 + 4 * index_entries, 0);
  for (const auto& c : chars) {
    const std::size_t at_index = 8 + 4 * static_cast<std::size_t>(entry_number(c.gbk));
    if (c.one_only) {
      // The single reading sits in the index entry itself, marked by the two high flags, and no
      // record is written.
      set32(out, at_index, 0x80000000u | 0x02000000u | c.readings[0]);
      continue;
    }
    // Keeps the byte offset below 0x02000000, so a record's offset can never look like the flags
    // of a one_only entry.
    if (out.size() / 2 >= 0xffffff) return error = "the lexicon is too large for its entry references", false;
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const int pi = pos_of(c.pos);
    const int si = c.letters.empty() ? 0 : second.of(c.letters);
    if (pi > 15 + 127 || si > 127) return error = "too many part-of-speech or grammar strings", false;
    // Cost in bits 0-7, part-of-speech number in 8-11, reading count in 12-14, own reading in 15.
    // A number of 15 or more writes 15 here and the rest in the next word: 20 becomes 15 and then
    // 5.
    put16(out, static_cast<std::uint32_t>(std::clamp(c.cost, 0, 255)) | static_cast<std::uint32_t>(std::min(pi, 15)) << 8 |
                   static_cast<std::uint32_t>(c.readings.size()) << 12 | static_cast<std::uint32_t>(c.own) << 15);
    if (pi >= 15) put16(out, static_cast<std::uint32_t>(pi - 15));
    put_penalties(out, c.pos.substr(0, 8), c.penalties);
    // The lists, sorted by characters; the cheapest kept when too long.
    std::vector<std::uint16_t> body[3];
    for (int li = 0; li < 3; ++li) {
      auto it = lists[li].find(c.gbk);
      if (it == lists[li].end()) continue;
      std::vector<const txtcn_word*> list = it->second;
      std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->gbk < b->gbk; });
      // std::unique only removes neighbours, so the sort by characters has to come first.
      list.erase(std::unique(list.begin(), list.end(), [](auto* a, auto* b) { return a->gbk == b->gbk; }), list.end());
      // Cost now decides who fits. The stable sort leaves words of equal cost in character order,
      // so the cut does not depend on the input order.
      std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->cost < b->cost; });
      const int length = li + 2;
      std::vector<std::pair<std::string, std::vector<std::uint8_t>>> kept;
      std::size_t used = 0;
      for (auto* w : list) {
        std::vector<std::uint8_t> e;
        const int wi = pos_of(w->pos);
        const int wsi = w->letters.empty() ? 0 : second.of(w->letters);
        if (wi > 15 + 127 || wsi > 127) return error = "too many part-of-speech or grammar strings", false;
        // `tones` holds reading indexes. Only words of 3 or 4 characters need the flag and the
        // extra word; a two-character word has room for both indexes in its grammar word.
        const bool tones = length >= 3 && std::any_of(w->tones.begin(), w->tones.end(), [](int t) { return t != 0; });
        put16(e, 0x8000u | static_cast<std::uint32_t>(std::clamp(w->cost, 0, 255)) |
                     static_cast<std::uint32_t>(std::min(wi, 15)) << 8 | (wsi != 0 ? 0x1000u : 0) |
                     (tones ? 0x2000u : 0) | (w->verb_complement ? 0x4000u : 0));
        for (int k = 1; k < length; ++k) put16(e, char_key(w->gbk, 2 * static_cast<std::size_t>(k)));
        if (wi >= 15) put16(e, static_cast<std::uint32_t>(wi - 15));
        put_penalties(e, w->pos.substr(0, 8), w->penalties);
        auto tone = [&](int s) { return s < static_cast<int>(w->tones.size()) ? std::clamp(w->tones[s], 0, 7) : 0; };
        if (tones) {
          std::uint32_t t = 0;
          // Three bits a character from the lowest up: indexes 1, 0, 2 give 1 + 128 = 129.
          for (int s = 0; s < length; ++s) t |= static_cast<std::uint32_t>(tone(s)) << (3 * s);
          put16(e, t);
        }
        const std::size_t letters = w->letters.size();
        if (length == 2) {
          put16(e, static_cast<std::uint32_t>(wsi) | static_cast<std::uint32_t>(tone(0)) << 8 |
                       static_cast<std::uint32_t>(tone(1)) << 11);
          if (wsi != 0) put_scores(e, w->scores, 0, letters);
        } else {
          // The first score shares a word with the string number. Clearing its lowest bit keeps
          // bit 7 at 0, so 188 becomes 0x5e00 above the 7-bit number. The remaining scores follow
          // from index 1.
          const int first = wsi != 0 && !w->scores.empty() ? std::clamp(w->scores[0], 0, 255) & 0xfe : 0;
          put16(e, static_cast<std::uint32_t>(wsi) | static_cast<std::uint32_t>(first) << 7);
          if (wsi != 0) put_scores(e, w->scores, 1, letters);
        }
        // Stops at the first word that does not fit, even if a shorter, dearer one still would.
        if (used + e.size() / 2 > max_list_words) break;  // the cheapest words are kept
        used += e.size() / 2;
        kept.emplace_back(w->gbk, std::move(e));
      }
      // Back to character order, which the cost sort had broken; the strings are unique here, so
      // the bytes never decide.
      std::sort(kept.begin(), kept.end());
      for (const auto& [gbk, e] : kept)
        for (std::size_t k = 0; k < e.size(); k += 2) body[li].push_back(static_cast<std::uint16_t>(e[k] | e[k + 1] << 8));
    }
    const std::size_t s2 = body[0].size(), s3 = body[1].size(), s4 = body[2].size();
    std::uint32_t m = 0, s = 0;
    std::vector<std::uint16_t> sizes;
    // Picks the smallest layout for the three list sizes, counted in 16-bit words. With no lists m
    // is 3; a short two-character list alone fits the 6 bits of s; moderate sizes need one extra
    // word and larger ones two.
    if (s2 == 0 && s3 == 0 && s4 == 0) {
      m = 3;
    } else if (s3 == 0 && s4 == 0 && s2 < 64) {
      s = static_cast<std::uint32_t>(s2);
    } else if (s2 < 256 && s3 < 64 && s4 < 256) {
      m = 1;
      s = static_cast<std::uint32_t>(s3);
      sizes.push_back(static_cast<std::uint16_t>(s2 | s4 << 8));
    } else {
      m = 2;
      // The three-character size is split into nibbles: 0x123 puts 3 in s, 2 at the top of the
      // first size word and 1 at the top of the second. The other two sizes take the low 12 bits.
      s = static_cast<std::uint32_t>(s3 & 0xf);
      sizes.push_back(static_cast<std::uint16_t>(s2 | ((s3 >> 4) & 0xf) << 12));
      sizes.push_back(static_cast<std::uint16_t>(s4 | ((s3 >> 8) & 0xf) << 12));
    }
    // After this word come the scores, the sizes, the readings and the lists for 2, 3 and 4
    // characters, in that order.
    put16(out, static_cast<std::uint32_t>(si) | s << 8 | m << 14);
    if (si != 0) put_scores(out, c.scores, 0, c.letters.size());
    for (auto v : sizes) put16(out, v);
    for (auto code : c.readings) put16(out, code);
    for (const auto& b : body)
      for (auto w : b) put16(out, w);
    set32(out, at_index, offset);
  }
  // The second string table (offsets of strings 0..n-1, strings of 9 bytes at most), then the
  // part-of-speech string table (a count first, strings of 8 bytes at most).
  set32(out, 4, static_cast<std::uint32_t>(cn_string_table(out, second.list, false, 9)));
  set32(out, 0, static_cast<std::uint32_t>(cn_string_table(out, pos.list, true, 8)));
  return true;
}

bool txtcn_lexicon_sources(const std::filesystem::path& words_path, const std::filesystem::path& readings_path,
                           const std::filesystem::path& word_readings_path, const std::filesystem::path& own_path,
                           std::vector<txtcn_char>& chars, std::vector<txtcn_word>& out_words, std::string& error) {
  std::vector<cn_char_entry> source_chars;
  std::vector<cn_word_entry> source_words;
  if (!cn_lexicon_sources(words_path, readings_path, word_readings_path, source_chars, source_words, error)) return false;
  // The other table's codes to this table's: by the syllable's text.
  auto recode = [](std::uint16_t code) -> std::uint16_t {
    char text[16];
    const int row = (code >> 4) - 1;
    const int n = pinyin_text(row, text);
    if (n <= 0) return 0;
    const std::uint16_t mine = txtfe::fe_pinyin_find(text, n);
    return mine == 0xffff ? 0 : txtfe::fe_pinyin_code(mine, code & 0xf);
  };
  std::map<std::string, std::vector<int>> index_map;  // per character: old reading index -> new (-1 dropped)
  chars.clear();
  for (const auto& c : source_chars) {
    txtcn_char t;
    t.gbk = c.gbk;
    std::vector<int> map;
    for (auto code : c.readings) {
      const std::uint16_t r = recode(code);
      // Dropped readings shift the later ones: if the second of three is unknown, the map is 0,
      // -1, 1. Words need the map to follow their readings.
      if (r == 0 || t.readings.size() >= 7) {
        map.push_back(-1);
        continue;
      }
      map.push_back(static_cast<int>(t.readings.size()));
      t.readings.push_back(r);
    }
    // Without an index_map entry, words that contain this character are dropped further down as
    // well.
    if (t.readings.empty()) continue;
    // Only a default reading that lands on new index 1 gives 1; in all other cases the first
    // reading is used.
    t.own = c.default_reading < static_cast<int>(map.size()) && map[static_cast<std::size_t>(c.default_reading)] == 1 ? 1 : 0;
    t.pos = c.pos;
    // A cost of 12 becomes 120; from 26 on the result is capped at 255.
    t.cost = std::min(255, c.cost * cost_scale);
    index_map[c.gbk] = map;
    chars.push_back(std::move(t));
  }
  out_words.clear();
  for (const auto& w : source_words) {
    txtcn_word t;
    t.gbk = w.gbk;
    t.pos = w.pos;
    t.cost = std::min(255, w.cost * cost_scale);
    bool ok = true;
    for (std::size_t s = 0; s < w.gbk.size() / 2 && ok; ++s) {
      const auto it = index_map.find(w.gbk.substr(2 * s, 2));
      const int old = s < w.reading_index.size() ? w.reading_index[s] : 0;
      // A word survives only if each character and the reading it uses survived. A missing reading
      // index counts as 0.
      ok = it != index_map.end() && old < static_cast<int>(it->second.size()) && it->second[static_cast<std::size_t>(old)] >= 0;
      if (ok) t.tones.push_back(it->second[static_cast<std::size_t>(old)]);
    }
    if (ok) out_words.push_back(std::move(t));
  }
  // Grammar letters: every character carries "n" with the score byte 0 (it counts only where the
  // word before repeats it), and numbers and measure words (jieba's m and q) carry "M" and "Q".
  auto letters_of = [](txtcn_word* w, txtcn_char* c) {
    const std::string& pos = w != nullptr ? w->pos : c->pos;
    std::string letters = c != nullptr ? "n" : "";
    std::vector<int> scores(letters.size(), 0);
    if (pos == "m" || pos == "q") {
      letters += pos == "m" ? "M" : "Q";
      scores.push_back(grammar_score);
    }
    if (w != nullptr) {
      w->letters = letters;
      w->scores = scores;
    } else {
      c->letters = letters;
      c->scores = scores;
    }
  };
  for (auto& c : chars) letters_of(nullptr, &c);
  for (auto& w : out_words) letters_of(&w, nullptr);
  if (own_path.empty()) return true;
  std::ifstream f(own_path, std::ios::binary);
  if (!f) return error = "missing input: " + own_path.string(), false;
  std::map<std::string, txtcn_char*> by_char;
  // These pointers stay valid because `chars` itself does not grow below; only the readings inside
  // its elements do.
  for (auto& c : chars) by_char[c.gbk] = &c;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream items(line);
    std::string word, p;
    items >> word;
    std::vector<std::string> syllables;
    while (items >> p) syllables.push_back(p);
    const std::string gbk = win::Utf8ToGbk(word);
    // Each character takes two bytes and needs one syllable, so 3 syllables need a 6-byte word.
    if (gbk.empty() || syllables.size() * 2 != gbk.size() || syllables.size() < 2 || syllables.size() > 4)
      return error = "word reading line does not fit its word: " + line, false;
    std::vector<int> tones;
    for (std::size_t s = 0; s < syllables.size(); ++s) {
      const std::uint16_t code = txtfe::fe_pinyin_parse(syllables[s].data(), static_cast<int>(syllables[s].size()));
      auto it = by_char.find(gbk.substr(2 * s, 2));
      if (code == 0 || it == by_char.end()) return error = "unknown syllable or character: " + line, false;
      auto& r = it->second->readings;
      auto at = std::find(r.begin(), r.end(), code);
      if (at == r.end()) {
        if (r.size() >= 7) return error = "a character has no room for another reading: " + line, false;
        // Adding at the end leaves the reading indexes already stored in other words unchanged.
        r.push_back(code);
        at = r.end() - 1;
      }
      tones.push_back(static_cast<int>(at - r.begin()));
    }
    auto w = std::find_if(out_words.begin(), out_words.end(), [&](const txtcn_word& x) { return x.gbk == gbk; });
    if (w == out_words.end()) {
      txtcn_word t;
      t.gbk = gbk;
      // A new word has no frequency, so it gets 20 bits, a cost of 200, and it has no part of
      // speech or grammar letters.
      t.cost = 20 * cost_scale > 255 ? 255 : 20 * cost_scale;
      out_words.push_back(t);
      // push_back may move the vector, so the iterator is taken anew.
      w = out_words.end() - 1;
    }
    // A word that already exists keeps its cost and part of speech; only its readings are
    // replaced.
    w->tones = tones;
  }
  return true;
}

bool txtcn_lexicon_build(const std::filesystem::path& words, const std::filesystem::path& readings,
                         const std::filesystem::path& word_readings, const std::filesystem::path& own_readings,
                         std::vector<std::uint8_t>& out, std::string& error) {
  std::vector<txtcn_char> chars;
  std::vector<txtcn_word> w;
  // If reading the sources fails, the second step is skipped and out is left as it was.
  return txtcn_lexicon_sources(words, readings, word_readings, own_readings, chars, w, error) &&
         txtcn_lexicon_bytes(chars, w, out, error);
}

}  // namespace feres

// Phrase prediction for a Chinese chunk: a linear model over 65 feature tables scores every word
// boundary, hard constraints fix some boundaries, and the length prior picks the phrase breaks.
// The table scoring (`prosody_cart_apply`) is shared with the English phrase breaks.
#include <cstring>

#include "engine/text/normalise/cn_analysis.h"
#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/cn_prosody.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/resource.h"

namespace {

// Two leading and three trailing fillers share this array with the words, so prosody_features
// stops after 283 words; later words of a longer chunk get no item and keep their levels.
constexpr int max_items = 288;  // 4,608 bytes of 16-byte items

// A bounded stream is measured by its own end, an unbounded one by what is left of its record. A
// base at or past the record's size gives 0 instead of wrapping round.
std::uint32_t section_bytes(const fe_stream* s) {
  if (s->end != stream_unbounded) return s->end - s->base;
  return s->record->size > s->base ? s->record->size - s->base : 0;
}

// Key width in bytes of each feature table (0: the bias table, which has no keys).
constexpr std::uint8_t key_width[prosody_table_count] = {
    0,                    // bias
    2, 2, 2, 2, 2, 2,     // word features of six words
    4, 4, 4, 4, 4,        // word-feature pairs
    1, 1, 1, 1, 1, 1,     // POS of six words
    2, 2, 2, 2, 2, 2,     // syllable count | POS << 6
    2, 2, 2, 2, 2,        // POS pairs
    4, 4, 4, 4, 4,        // POS, count, POS, count
    4, 4, 4, 4,           // POS triples
    4, 4, 4,              // POS quadruples
    4, 4, 4, 4, 4,        // word feature, next POS
    4, 4, 4, 4, 4,        // POS, next word feature
    4, 4, 4, 4,           // word feature, POS, POS
    4, 4, 4, 4,           // POS, word feature, POS
    4, 4, 4, 4,           // POS, POS, word feature
    2, 2};                // syllables before and after the boundary

// Looks up one key at a time in the feature tables. A table starts with a u32, the offset of its
// values from the table start; the sorted keys follow it, then one two-byte value per key. With
// two-byte keys and an offset of 24 there are (24 - 4) / 2 = 10 keys, and key 3 lies at 4 + 6 with
// its value at 24 + 6.
struct scorer {
  tfe_env* env;
  fe_stream* s;
  const std::uint32_t* tables;
  std::uint32_t size;

  // Adds the value of `key` in table t to the item's scores; a missing key adds nothing.
  void add(int t, std::uint32_t key, prosody_item& item) {
    // Offset 0 marks an absent table. The sums are made in 64 bits so that a large offset cannot
    // wrap below the size.
    const std::uint32_t at = tables[t];
    if (env->status == 0 || at == 0 || at + 4ull > size) return;
    s->pos = s->base + at;
    const std::uint32_t end = stream_read_u32(env, s);
    const int w = key_width[t];
    if (env->status == 0 || end < 4 || at + static_cast<std::uint64_t>(end) > size) return;
    std::uint32_t count = w == 0 ? 1 : (end - 4) / w;
    // When the values would run past the section, the keys that have no value are dropped from the
    // search. The test above guarantees at + end <= size, so the subtraction cannot go below zero.
    if (at + static_cast<std::uint64_t>(end) + 2ull * count > size) count = (size - at - end) / 2;
    std::uint32_t index = 0;
    if (w != 0) {
      std::uint32_t lo = 0, hi = count;
      bool found = false;
      while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        // mid * w is the key's distance from the first key, which comes right after the four-byte
        // offset; this must use the same width as the read below.
        s->pos = s->base + at + 4 + mid * w;
        std::uint32_t k = 0;
        if (w == 1) k = stream_read_u8(env, s);
        else if (w == 2) k = stream_read_u16(env, s);
        else k = stream_read_u32(env, s);
        if (env->status == 0) return;
        if (k == key) {
          index = mid;
          found = true;
          break;
        }
        if (k < key) lo = mid + 1;
        else hi = mid;
      }
      if (!found) return;
    } else if (count == 0) {
      return;
    }
    s->pos = s->base + at + end + 2 * index;
    // Values are stored high byte first, hence two single-byte reads.
    const std::uint8_t high = stream_read_u8(env, s);
    const std::uint8_t low = stream_read_u8(env, s);
    if (env->status == 0) return;
    const int raw = high << 8 | low;
    // The low 14 bits are the magnitude, 0x4000 the sign, and 0x8000 says that the value also
    // counts against b. So 0x0005 adds 5 to n alone, 0x8005 adds 5 to n and takes 5 from b, and
    // 0xc005 takes 5 from n and adds 5 to b.
    int v = raw & 0x3fff;
    if ((raw & 0x4000) != 0) v = -v;
    item.n += v;
    if ((raw & 0x8000) != 0) item.b -= v;
  }
};

// Tables with POS keys are consulted just for POS below 35, which also keeps a POS within the 6
// bits that the packed keys give it.
bool pos_ok(int p) { return p < 35; }

// 十 百 千 点: no phrase break between them and a following digit.
bool binds_digit(std::uint16_t ch) { return ch == 0xcaae || ch == 0xb0d9 || ch == 0xc7a7 || ch == 0xb5e3; }

// The casts to unsigned char stop a signed char from spreading its sign bit over the high byte: b0
// d9 must give 0xb0d9.
std::uint16_t gbk(const char* t) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(t[0]) << 8) | static_cast<unsigned char>(t[1]));
}

}  // namespace

// Binary search, so the keys must be in ascending order; -1 when the key is absent or count is 0.
int prosody_find_u32(const std::uint32_t* keys, int count, std::uint32_t key) {
  int lo = 0, hi = count;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (keys[mid] == key) return mid;
    if (keys[mid] < key) lo = mid + 1;
    else hi = mid;
  }
  return -1;
}

// Clears and sums b and n for items 2 .. count - 4. The caller must supply two items before and
// three after the real words, since the window reads them. The table numbers and the key packing
// must agree with key_width, and status 0 ends the loop with the remaining items unscored.
void prosody_cart_apply(tfe_env* env, fe_stream* s, int syllables, const std::uint32_t* tables, prosody_item* items,
                        int count) {
  if (env->status == 0 || s == nullptr || tables == nullptr || items == nullptr) return;
  scorer x{env, s, tables, section_bytes(s)};
  // Boundary k (item 2 + k) follows word k; the six words k-2..k+3 are items k..k+5.
  int before = 0;
  for (int i = 2; i + 3 < count && env->status != 0; ++i) {
    prosody_item& item = items[i];
    item.b = 0;
    item.n = 0;
    // Added before the lookups, so the word itself counts as before its boundary. Words of 2, 1
    // and 3 syllables give 2, 3, 6 before and 4, 3, 0 after.
    before += item.syllables;
    const prosody_item* w = &items[i - 2];
    auto f = [&](int j) { return static_cast<std::uint32_t>(w[j].feature); };
    auto p = [&](int j) { return static_cast<std::uint32_t>(w[j].pos); };
    auto n = [&](int j) { return static_cast<std::uint32_t>(w[j].syllables & 0x3f); };
    // Feature 0, an unknown word, takes part in no word table. Fillers carry feature 1, so the
    // edge of the chunk can have scores of its own.
    auto fo = [&](int j) { return w[j].feature != 0; };
    auto po = [&](int j) { return pos_ok(w[j].pos); };
    x.add(0, 0, item);
    for (int j = 0; j < 6; ++j)
      if (fo(j)) x.add(1 + j, f(j), item);
    for (int j = 0; j < 5; ++j)
      if (fo(j) && fo(j + 1)) x.add(7 + j, f(j + 1) | f(j) << 10, item);
    for (int j = 0; j < 6; ++j)
      if (po(j)) x.add(12 + j, p(j), item);
    // POS 10 with 2 syllables gives 10 * 64 + 2 = 642.
    for (int j = 0; j < 6; ++j)
      if (po(j)) x.add(18 + j, n(j) | p(j) << 6, item);
    for (int j = 0; j < 5; ++j)
      if (po(j) && po(j + 1)) x.add(24 + j, p(j + 1) | p(j) << 6, item);
    for (int j = 0; j < 5; ++j)
      if (po(j) && po(j + 1)) x.add(29 + j, p(j) << 18 | n(j) << 12 | p(j + 1) << 6 | n(j + 1), item);
    for (int j = 0; j < 4; ++j)
      if (po(j) && po(j + 1) && po(j + 2)) x.add(34 + j, p(j) << 12 | p(j + 1) << 6 | p(j + 2), item);
    for (int j = 0; j < 3; ++j)
      if (po(j) && po(j + 1) && po(j + 2) && po(j + 3))
        x.add(38 + j, p(j) << 18 | p(j + 1) << 12 | p(j + 2) << 6 | p(j + 3), item);
    for (int j = 0; j < 5; ++j)
      if (fo(j) && po(j + 1)) x.add(41 + j, f(j) << 6 | p(j + 1), item);
    for (int j = 0; j < 5; ++j)
      if (po(j) && fo(j + 1)) x.add(46 + j, p(j) << 16 | f(j + 1), item);
    for (int j = 0; j < 4; ++j)
      if (fo(j) && po(j + 1) && po(j + 2)) x.add(51 + j, f(j) << 12 | p(j + 1) << 6 | p(j + 2), item);
    // A word feature has 16 bits: here it takes bits 6 to 21, between the POS at bit 22 and the
    // one at bit 0.
    for (int j = 0; j < 4; ++j)
      if (po(j) && fo(j + 1) && po(j + 2)) x.add(55 + j, p(j) << 22 | f(j + 1) << 6 | p(j + 2), item);
    for (int j = 0; j < 4; ++j)
      if (po(j) && po(j + 1) && fo(j + 2)) x.add(59 + j, p(j) << 22 | p(j + 1) << 16 | f(j + 2), item);
    x.add(63, static_cast<std::uint32_t>(before), item);
    // Held at 0 in case the caller's total is smaller than the running sum.
    x.add(64, static_cast<std::uint32_t>(syllables > before ? syllables - before : 0), item);
  }
}

// Phrase prediction stays off unless the first section is found and its header fits; the other
// functions test m->phrases for that. The second section is optional, and its absence leaves the
// first in use.
void cn_pph_load(tfe_env* env, cn_models* m, section_set* sections) {
  m->phrases = m->phrases2 = nullptr;
  m->phrase_directory = 0;
  std::memset(m->phrase_lists, 0, sizeof m->phrase_lists);
  if (sections == nullptr) return;
  fe_stream* s = section_find_printed(env, sections, "{dcf706f0-77ba-4632-a3dd-797924db941a}");
  if (s == nullptr || env->status == 0) return;
  s->pos = s->base;
  const std::uint32_t t = stream_read_u32(env, s);
  for (auto& l : m->phrase_lists) l = stream_read_u32(env, s);
  // The directory must lie after the 20-byte header and hold 65 offsets of four bytes, 260 in all:
  // in a section of 1,000 bytes it may start at 740 at the latest.
  if (env->status == 0 || t < 20 || t + 4ull * prosody_table_count > section_bytes(s)) {
    stream_free(env, s);  // a model that does not fit its section stays off
    return;
  }
  m->phrases = s;
  m->phrase_directory = t;
  fe_stream* second = section_find_printed(env, sections, "{6197f7cb-34b5-43ce-bbf5-1ddc996a93c7}");
  if (env->status != 0) m->phrases2 = second;
}

// Clearing the pointers makes a second call harmless and turns prediction off.
void cn_pph_unload(tfe_env* env, cn_models* m) {
  if (m->phrases2 != nullptr) stream_free(env, m->phrases2);
  if (m->phrases != nullptr) stream_free(env, m->phrases);
  m->phrases = m->phrases2 = nullptr;
}

// The word feature of a word of 1..4 characters: 2 + its number in the word area, 0 unknown.
namespace {
// Searches the list for this word length from front to back. A list entry holds the list's offset
// in the word area in its low 16 bits and the number of its first word in the high 16. For two
// characters, 0x012c0258 means offset 600, so start 620, and first number 300; the word at rank 5
// gets 2 + 300 + 5 = 307.
std::uint16_t word_feature(tfe_env* env, cn_models* m, const char* text, int chars) {
  if (chars < 1 || chars > 4) return 0;
  fe_stream* s = m->phrases;
  const std::uint32_t area = 20;
  const std::uint32_t area_end = m->phrase_directory;
  const std::uint32_t start = area + (m->phrase_lists[chars - 1] & 0xffff);
  std::uint32_t end = area_end;
  // The list ends where the next longer list starts. Lists that begin before this one are passed
  // over, and the directory is the limit if none is left.
  for (int l = chars; l < 4; ++l) {
    const std::uint32_t next = area + (m->phrase_lists[l] & 0xffff);
    if (next >= start) {
      end = next < end ? next : end;
      break;
    }
  }
  if (start >= end) return 0;
  const int width = 2 * chars;
  const std::uint32_t words = (end - start) / width;
  char buffer[256];
  // Whole words per buffer load, so that no word is split between two reads: 42 three-character
  // words fill 252 of the 256 bytes.
  const std::uint32_t per = sizeof buffer / width;
  for (std::uint32_t i = 0; i < words; i += per) {
    const std::uint32_t take = words - i < per ? words - i : per;
    s->pos = s->base + start + i * width;
    if (stream_read_bytes(env, s, buffer, take * width) == 0 || env->status == 0) return 0;
    for (std::uint32_t j = 0; j < take; ++j)
      if (std::memcmp(buffer + j * width, text, static_cast<std::size_t>(width)) == 0) {
        const std::uint32_t rank = i + j;
        const std::uint32_t first = chars == 1 ? 0 : m->phrase_lists[chars - 1] >> 16;
        // The 2 keeps 0 free for unknown words and 1 for fillers. A number that does not fit 16
        // bits becomes unknown.
        const std::uint32_t v = 2 + first + rank;
        return static_cast<std::uint16_t>(v > 0xffff ? 0 : v);
      }
  }
  return 0;
}
}  // namespace

void prosody_features(tfe_env* env, cn_models* m, cn_chunk* c, prosody_item* items, int* count) {
  *count = 0;
  if (env->status == 0 || m->phrases == nullptr) return;
  auto filler = [](prosody_item& it) {
    std::memset(&it, 0, sizeof it);
    it.feature = 1;
  };
  filler(items[0]);
  filler(items[1]);
  int n = 2;
  // Syllable 0 is not part of a word, so words start at 1.
  for (int k = 1; k < c->syllable_count && n < max_items - 3;) {
    // A length of zero or one that runs past the chunk counts as one syllable, so k moves on and
    // stays in range.
    const int len = c->word_length[k] > 0 && k + c->word_length[k] <= c->syllable_count ? c->word_length[k] : 1;
    prosody_item& it = items[n++];
    std::memset(&it, 0, sizeof it);
    const cn_syllable& y = c->syllables[k];
    const int from = y.text_offset;
    const int to = k + len < c->syllable_count ? c->syllables[k + len].text_offset : c->text_length;
    // The word lists hold two bytes per character, so other kinds, longer words and text that is
    // not exactly two bytes per syllable keep feature 0.
    if ((y.kind == 1 || y.kind == 11) && to - from == 2 * len && len <= 4) {
      it.feature = word_feature(env, m, c->text + from, len);
      if (env->status == 0) return;
    }
    int syllables = len;
    // With flag 0x80, a nonzero low nibble of grouping_copy replaces the word's syllable count in
    // the model; len still steps through the chunk.
    if ((y.flags & 0x80) != 0 && (c->grouping_copy[k] & 0x0f) != 0) syllables = c->grouping_copy[k] & 0x0f;
    it.syllables = static_cast<std::uint8_t>(syllables);
    it.pos = y.pos;
    // Leads from the item back to the syllable whose level holds the boundary.
    it.last = static_cast<std::int16_t>(k + len - 1);
    k += len;
  }
  for (int i = 0; i < 3; ++i) filler(items[n++]);
  *count = n;
}

// The items must come from prosody_features, with their five fillers. The raw sums are turned by
// prosody_probability only after every boundary has been scored.
void prosody_score(tfe_env* env, cn_models* m, cn_chunk* c, prosody_item* items, int count) {
  if (env->status == 0 || m->phrases == nullptr || count < 5) return;
  std::uint32_t tables[prosody_table_count];
  m->phrases->pos = m->phrases->base + m->phrase_directory;
  if (stream_read_u32s(env, m->phrases, tables, prosody_table_count) == 0 || env->status == 0) return;
  int total = 0;
  for (int i = 2; i < count - 3; ++i) total += items[i].syllables;
  prosody_cart_apply(env, m->phrases, total, tables, items, count);
  if (env->status == 0) return;
  for (int i = 2; i < count - 3; ++i) prosody_probability(&items[i]);
  (void)c;
}

// The constraints overwrite b and n after scoring and before the pick: b = 0x7fff with n = 0
// forces a break, the reverse forbids one. Fewer than six items means that there is no word beside
// the fillers.
void cn_predict_phrases(tfe_env* env, cn_models* m, cn_chunk* c) {
  if (env->status == 0 || m->phrases == nullptr || c->syllable_count <= 1) return;
  prosody_item items[max_items];
  int count = 0;
  prosody_features(env, m, c, items, &count);
  if (env->status == 0 || count < 6) return;
  prosody_score(env, m, c, items, count);
  if (env->status == 0) return;
  const int words = count - 5;
  prosody_item* w = items + 2;
  auto first_char = [&](int k) { return c->syllables[k].kind == 1 || c->syllables[k].kind == 11 ? gbk(c->text + c->syllables[k].text_offset) : 0; };
  // The last word is left out, as no word follows its boundary.
  for (int i = 0; i + 1 < words; ++i) {
    const int e = w[i].last;        // the word's last syllable carries the boundary's level
    const int next = e + 1;         // the syllable after the word
    if (next >= c->syllable_count) break;
    // Numbers: no break between 十 百 千 点 and a following digit.
    const std::uint16_t unit = first_char(e), digit = first_char(next);
    // Set first, so the tests below may still override it: a mark or a fixed level of 4 or more
    // forces a break even inside a number.
    if (binds_digit(unit) && cn_numeral_code(digit) >= 0 && cn_numeral_code(digit) <= 21) w[i].b = 0, w[i].n = 0x7fff;
    cn_syllable& y = c->syllables[e];
    if ((y.flags & cn_flag_mark_40) != 0) {
      y.level = 4;
      y.flags |= cn_flag_fixed;
      w[i].b = 0x7fff, w[i].n = 0;
    } else if ((c->syllables[next].flags & cn_flag_user_word) != 0) {
      w[i].b = 0, w[i].n = 0x7fff;
    } else if ((y.flags & cn_flag_fixed) != 0) {
      // A fixed level is obeyed in both directions; only boundaries that reach none of these cases
      // are left to the model.
      if (y.level >= 4) w[i].b = 0x7fff, w[i].n = 0;
      else w[i].b = 0, w[i].n = 0x7fff;
    } else if (y.level < 2) {
      // Below level 2 the boundary is no candidate for a phrase break.
      w[i].b = 0, w[i].n = 0x7fff;
    }
  }
  phrase_break_pick(w, words, 1);
  for (int i = 0; i + 1 < words; ++i) {
    cn_syllable& y = c->syllables[w[i].last];
    // The pick marks a chosen break with b == 256. Just levels 2 and 3 are raised, so a higher
    // level set earlier is not lowered.
    if (w[i].b == 256 && (y.level == 2 || y.level == 3)) y.level = 4;
  }
}

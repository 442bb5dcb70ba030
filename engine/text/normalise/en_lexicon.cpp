/*
 * Finds the stored words that begin a text and turns a found entry into phones, stress positions
 * and two values. After lexicon_open, lexicon_lookup tries the exception list for the whole word,
 * then walks the letter trie until a link leads to a bucket, which bucket_search scans. Each
 * candidate carries a position whose top bits tell locate which section to read, and
 * lexicon_decode and the value functions start from that position. Failure travels through
 * env->status: a read outside a section clears it and yields 0, so the status has to be tested,
 * not the value.
 */
#include "engine/text/normalise/en_lexicon.h"

#include "engine/text/normalise/en_lts.h"

#include <cstring>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"

const fe_id en_lexicon_main_id{0x4b8b5553, 0xfb88, 0x41af, {0xab, 0xfb, 0x20, 0xa8, 0x74, 0x09, 0x47, 0x1f}};
// The lexicon still opens without this section: the exceptions stream stays null and lookups go
// straight to the trie.
const fe_id en_lexicon_exceptions_id{0x6ddd7e81, 0x6f3f, 0x47aa, {0x91, 0xda, 0x22, 0xb5, 0x80, 0x48, 0x6c, 0xbb}};

// The index is the low six bits of a record's first word, so the order belongs to the data format.
// Number 4, "ay", is a two-syllable word with its primary stress at position 1.
const char* const stress_patterns[64] = {
    "ya",    "y",      "aya",    "yaa",    "ay",     "yz",     "yaz",    "ayaa",  "zaya",   "yaza",  "yza",
    "zayaa", "zay",    "aaya",   "ayaza",  "yaaa",   "zya",    "ayaz",   "azaya", "zaaya",  "ayaaa", "yy",
    "zy",    "aay",    "zyaa",   "ayz",    "yay",    "zaayaa", "yaaz",   "azayaa", "yya",   "yaaza", "aayaa",
    "yaya",  "aaaya",  "zayaaa", "azaaya", "yazaa",  "zaay",   "ayaaza", "yzaa",  "ayaaz",  "zaaaya", "azay",
    "aaay",  "yyaa",   "a",      "ayza",   "yaaya",  "ayy",    "yayaa",  "azya",  "aazaya", "yaaaa", "aaayaa",
    "ayaya", "zyaaa",  "yzy",    "ayya",   "yaay",   "aa",     "aayaza", "ayazaa", "azy"};

namespace {

// An empty trie slot. It has bit 31 set just like a bucket link, so it must be ruled out before
// that bit is tested.
constexpr std::uint32_t none = 0xffffffffu;

// Bounded little-endian reads of one section: an offset outside the section clears the status.
std::uint32_t section_size(const fe_stream* s) {
  return s->end == stream_unbounded ? stream_unbounded : s->end - s->base;
}

bool inside(tfe_env* env, const fe_stream* s, std::uint32_t offset, std::uint32_t n) {
  const std::uint32_t size = section_size(s);
  // Comparing offset with size first keeps size - offset from wrapping, and offset + n, which
  // could overflow, is never formed.
  if (size != stream_unbounded && (offset > size || n > size - offset)) {
    env->status = 0;
    return false;
  }
  return true;
}

std::uint16_t u16_at(tfe_env* env, fe_stream* s, std::uint32_t offset) {
  if (!inside(env, s, offset, 2)) return 0;
  s->pos = s->base + offset;
  return stream_read_u16(env, s);
}

std::uint32_t u32_at(tfe_env* env, fe_stream* s, std::uint32_t offset) {
  if (!inside(env, s, offset, 4)) return 0;
  s->pos = s->base + offset;
  return stream_read_u32(env, s);
}

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

struct collector {
  lex_candidate* out;
  int count;
  void add(std::uint32_t position, int length, std::uint8_t kind) {
    // Candidates past the sixteenth are dropped without an error, and so is a length that went
    // negative when letters were taken off a short stem.
    if (count >= lex_max_candidates || length < 0) return;
    out[count++] = lex_candidate{position, static_cast<std::uint8_t>(length > 255 ? 255 : length), kind};
  }
};

// The letters of a word: lower-cased, at most 255.
struct letters {
  char text[256];
  int n;
};

letters word_letters(const char* word) {
  letters l{};
  // The struct starts zeroed and stops at 255 letters, so the text stays terminated. A null word
  // gives n = 0.
  while (l.n < 255 && word != nullptr && is_letter(static_cast<unsigned char>(word[l.n]))) {
    l.text[l.n] = lower(static_cast<unsigned char>(word[l.n]));
    ++l.n;
  }
  return l;
}

// Unpacks the letter string whose first word is w[p] (words up to `end`); answers the index after
// its letter words. The letters are written to s (at most 15) and their count to *length.
int unpack(const std::uint16_t* w, int p, int end, char* s, int* length) {
  // "cat" is 0x0C40 (count 3, c = 2, a = 0) followed by 0xCC00 (bit 15, t = 19). The two unused
  // letter places of the last word read as a but are dropped because got has reached count.
  const int count = (w[p] >> 10) & 0xf;
  int got = 0;
  if (count >= 1) s[got++] = static_cast<char>('a' + ((w[p] >> 5) & 0x1f));
  if (count >= 2) s[got++] = static_cast<char>('a' + (w[p] & 0x1f));
  int q = p + 1;
  while (q < end && (w[q] & 0x8000) != 0) {
    for (int shift = 10; shift >= 0; shift -= 5)
      if (got < count) s[got++] = static_cast<char>('a' + ((w[q] >> shift) & 0x1f));
    ++q;
  }
  *length = got;
  return q;
}

// The end of the record that starts at w[r] (two words, then words with bit 15 set).
int record_end(const std::uint16_t* w, int r, int end) {
  // The first two words are skipped unseen because bit 15 does not mark them as continuations; the
  // scan then stops at the next letter string, whose first word has that bit clear.
  int q = r + 2;
  while (q < end && (w[q] & 0x8000) != 0) ++q;
  return q;
}

bool starts_with(const char* rest, int rest_length, const char* s, int n) {
  return n <= rest_length && std::memcmp(rest, s, static_cast<std::size_t>(n)) == 0;
}

// Searches a bucket for the rest of the word; answers false when an exact match ended the lookup.
void bucket_search(tfe_env* env, lexicon* lex, std::uint32_t start, std::uint32_t length, const char* rest,
                   int rest_length, int stem, int hint, collector* c) {
  // stem is the number of letters the trie has consumed and rest is what follows them. The bucket
  // is copied to a temporary buffer, so once it is allocated each way out has to free it; the
  // loops below therefore leave by break, not return.
  const std::uint32_t offset = lex->entries + 2u * start;
  if (length == 0 || !inside(env, lex->main, offset, 2u * length)) {
    if (length == 0) env->status = 0;
    return;
  }
  auto* w = static_cast<std::uint16_t*>(pool_alloc_temp(env->pool, 2u * length));
  if (w == nullptr) return;
  lex->main->pos = lex->main->base + offset;
  const int end = static_cast<int>(length);
  if (stream_read_u16s(env, lex->main, w, length) == 0) {
    pool_free_temp(env->pool, w, 2u * length);
    return;
  }
  // Puts each word together from its two bytes, low byte first, so the bit tests below work on the
  // stored value.
  for (int i = 0; i < end; ++i) w[i] = static_cast<std::uint16_t>(reinterpret_cast<unsigned char*>(w + i)[0] |
                                                                   reinterpret_cast<unsigned char*>(w + i)[1] << 8);
  // w[0] counts the words of the linear list, which starts at index 1. With w[0] = 7 it fills
  // indexes 1 to 7 and the sorted list starts at 8.
  const int linear_end = 1 + w[0];
  const int counted = rest_length > 16 ? 16 : rest_length;
  auto position = [&](int record, bool lists) {
    const std::uint32_t at = offset + 2u * static_cast<std::uint32_t>(record);
    // An entry with lists keeps the low 20 bits of its byte offset beside the flag; locate and
    // lexicon_association undo this with the same mask.
    return lists ? (lex_with_lists | (at & 0xfffffu)) : at;
  };
  char s[16];
  int ls = 0;
  bool done = false;
  if (linear_end > end) env->status = 0;
  for (int p = 1; env->status != 0 && !done && p < linear_end;) {
    // A letter string must start with bit 15 clear; otherwise the walk has lost step with the data
    // and the lookup fails.
    if ((w[p] & 0x8000) != 0) {
      env->status = 0;
      break;
    }
    const bool lists = (w[p] & 0x4000) != 0;
    const int q = unpack(w, p, linear_end, s, &ls);
    const int record = q + (lists ? 2 : 0);
    // Both fixed record words must lie in the bucket, since decoding reads them unconditionally.
    if (record + 2 > end) {
      env->status = 0;
      break;
    }
    const std::uint32_t at = position(record, lists);
    if (starts_with(rest, rest_length, s, ls)) {
      if (ls == rest_length) {
        // A whole-word match replaces the shorter candidates gathered so far. Old entries may
        // remain in the array behind it, so callers must go by the returned count.
        c->count = 0;
        c->add(at, stem + ls, lex_word);
        done = true;
        break;
      }
      c->add(at, stem + ls, lex_word);
    }
    const char last = ls > 0 ? s[ls - 1] : 0;
    // With no letters of its own the entry is the stem itself, so the changeable ending lies in
    // letters already consumed and hint names it. The length is cut back to the letters before
    // that ending. Neither here nor in the branches below is the text after the shared letters
    // compared with a suffix; kind leaves that to the caller.
    if (ls == 0) {
      if (hint == lex_f_to_v || hint == lex_drop_e || hint == lex_y_to_i)
        c->add(at, stem - 1, static_cast<std::uint8_t>(hint));
      else if (hint == lex_fe_to_v)
        c->add(at, stem - 2, lex_fe_to_v);
    } else if (ls == 1 && last == 'e') {
      // For "making" with stem "mak", the entry "e" gives length 3 with lex_drop_e. If the stem
      // ends in f, as "wif" does before "e", the f changes too and the length is one less. At
      // least one letter must follow the stem.
      if (0 < counted) {
        if (hint == lex_f_to_v && stem > 1)
          c->add(at, stem - 1, lex_fe_to_v);
        else
          c->add(at, stem, lex_drop_e);
      }
    } else if (last == 'f' || last == 'y') {
      // For "happiness" with stem "ha", the entry "ppy" shares "pp" with the rest, giving length 2
      // + 3 - 1 = 4 and lex_y_to_i.
      if (ls - 1 < counted && starts_with(rest, rest_length, s, ls - 1))
        c->add(at, stem + ls - 1, last == 'f' ? lex_f_to_v : lex_y_to_i);
    } else if (last == 'e' && s[ls - 2] == 'f') {
      // A lone e was handled above, so ls is at least 2 and s[ls - 2] exists. For "knives" with
      // stem "k", the entry "nife" shares "ni", giving length 1 + 4 - 2 = 3.
      if (ls - 2 < counted && starts_with(rest, rest_length, s, ls - 2)) c->add(at, stem + ls - 2, lex_fe_to_v);
    } else if (last == 'e') {
      if (ls - 1 < counted && starts_with(rest, rest_length, s, ls - 1)) c->add(at, stem + ls - 1, lex_drop_e);
    }
    p = record_end(w, record, linear_end);
  }
  // The word equal to the prefix, then the sorted list.
  if (!done && env->status != 0 && linear_end < end && ((w[linear_end] >> 10) & 0xf) == 0) {
    const bool lists = (w[linear_end] & 0x4000) != 0;
    const int record = linear_end + 1 + (lists ? 2 : 0);
    if (record + 2 <= end) c->add(position(record, lists), stem, lex_word);
  }
  for (int p = linear_end; !done && env->status != 0 && p < end;) {
    if ((w[p] & 0x8000) != 0) {
      env->status = 0;
      break;
    }
    const bool lists = (w[p] & 0x4000) != 0;
    const int q = unpack(w, p, end, s, &ls);
    const int record = q + (lists ? 2 : 0);
    if (record + 2 > end) {
      env->status = 0;
      break;
    }
    // Sorted entries yield plain words and no inflected kinds. The scan does not use the order to
    // stop early; it ends at an exact match or at the end of the bucket.
    if (ls > 0 && starts_with(rest, rest_length, s, ls)) {
      if (ls == rest_length) c->count = 0, done = true;
      c->add(position(record, lists), stem + ls, lex_word);
    }
    p = record_end(w, record, end);
  }
  pool_free_temp(env->pool, w, 2u * length);
}

bool exception_lookup(tfe_env* env, lexicon* lex, const letters& word, collector* c) {
  fe_stream* x = lex->exceptions;
  const std::uint16_t count = u16_at(env, x, 0);
  std::uint32_t off = 2;
  char s[256];
  // Ascending order lets the scan stop at the first entry greater than the word. An entry at
  // offset 2 with L = 3 and R = 4 has two letter words, its record at 8 and the next entry at 16.
  for (std::uint32_t e = 0; e < count && env->status != 0; ++e) {
    const std::uint16_t header = u16_at(env, x, off);
    const int l = header >> 8;
    const int r = header & 0xff;
    const std::uint32_t words = static_cast<std::uint32_t>((l + 1) / 2);
    for (std::uint32_t k = 0; k < words && env->status != 0; ++k) {
      const std::uint16_t two = u16_at(env, x, off + 2 + 2 * k);
      // L is at most 255, so at most 128 words are unpacked and s is never overrun. For an odd L
      // the last byte is filler, which the comparison leaves out.
      s[2 * k] = static_cast<char>(two >> 8);
      s[2 * k + 1] = static_cast<char>(two & 0xff);
    }
    if (env->status == 0) return false;
    const int common = l < word.n ? l : word.n;
    int cmp = std::memcmp(s, word.text, static_cast<std::size_t>(common));
    // When the common letters agree, the longer string sorts later. A stored prefix of the word
    // leaves cmp at 0 and the scan goes on.
    if (cmp == 0 && l > word.n) cmp = 1;
    if (cmp > 0) return false;
    const std::uint32_t record = off + 2 + 2 * words;
    if (cmp == 0 && l == word.n) {
      if (!inside(env, x, record, 4)) return false;
      c->add(lex_in_exceptions | record, l, lex_word);
      return true;
    }
    off = record + 2u * static_cast<std::uint32_t>(r);
  }
  return false;
}

std::uint32_t slot(tfe_env* env, lexicon* lex, std::uint32_t index) {
  if (index >= lex->slots) {
    env->status = 0;
    return none;
  }
  return u32_at(env, lex->main, lex->trie + 4 * index);
}

// The stream and offset of a candidate position.
fe_stream* locate(lexicon* lex, std::uint32_t position, std::uint32_t* offset, bool* exception) {
  *exception = (position & lex_in_exceptions) != 0;
  // This bit is tested first because in an exception position bit 30 belongs to the offset and is
  // not the list flag.
  if (*exception) {
    *offset = position & 0x7fffffffu;
    return lex->exceptions;
  }
  *offset = (position & lex_with_lists) != 0 ? (position & 0xfffffu) : position;
  return lex->main;
}

}  // namespace

int stress_positions(int pattern, std::uint8_t* primary, std::uint8_t* second_primary, std::uint8_t* secondary) {
  *primary = *second_primary = *secondary = 255;
  if (pattern < 0 || pattern >= 64) return 0;
  const char* p = stress_patterns[pattern];
  int i = 0;
  for (; p[i] != '\0'; ++i) {
    // "yzy" gives primary 0, secondary 1, second primary 2 and three syllables. Of several z the
    // first counts.
    if (p[i] == 'y') (*primary == 255 ? *primary : *second_primary) = static_cast<std::uint8_t>(i);
    if (p[i] == 'z' && *secondary == 255) *secondary = static_cast<std::uint8_t>(i);
  }
  return i;
}

bool lexicon_present(tfe_env* env, section_set* sections) {
  fe_stream* s = section_find(env, sections, &en_lexicon_main_id);
  if (s == nullptr) return false;
  stream_free(env, s);
  return true;
}

bool lexicon_open(tfe_env* env, lexicon* lex, section_set* sections) {
  // This also clears lts, so the letter-to-sound model has to be set after opening. An open
  // lexicon must be closed first or its streams are lost.
  std::memset(lex, 0, sizeof *lex);
  lex->main = section_find(env, sections, &en_lexicon_main_id);
  if (lex->main == nullptr) return false;
  lex->exceptions = section_find(env, sections, &en_lexicon_exceptions_id);
  lex->slots = u32_at(env, lex->main, 0);
  lex->trie = 4;
  // Computed in 64 bits because a large slot count would wrap: 0x40000000 slots give 0x100000004.
  // 100 slots put the entry area at 404.
  const std::uint64_t entries = 4ull + 4ull * lex->slots;
  if (env->status == 0 || entries > 0xffffffffull || !inside(env, lex->main, 4, static_cast<std::uint32_t>(entries - 4))) {
    lexicon_close(env, lex);
    env->status = 0;
    return false;
  }
  lex->entries = static_cast<std::uint32_t>(entries);
  return true;
}

void lexicon_close(tfe_env* env, lexicon* lex) {
  // Null checks and the resets below make it harmless to close a lexicon twice or after a partial
  // open.
  if (lex->exceptions != nullptr) stream_free(env, lex->exceptions);
  if (lex->main != nullptr) stream_free(env, lex->main);
  lex->exceptions = nullptr;
  lex->main = nullptr;
}

int lexicon_lookup(tfe_env* env, lexicon* lex, const char* word, lex_candidate* candidates) {
  std::memset(candidates, 0, sizeof(lex_candidate) * lex_max_candidates);
  if (env->status == 0 || lex->main == nullptr) return 0;
  const letters l = word_letters(word);
  collector c{candidates, 0};
  if (lex->exceptions != nullptr && exception_lookup(env, lex, l, &c)) return c.count;
  if (env->status == 0) return c.count;
  std::uint32_t a = 1;
  for (int j = 0; j < l.n && env->status != 0; ++j) {
    const char ch = l.text[j];
    // Slot a itself is the end-of-word link, hence the + 1: from the root, c is slot 1 + 3 = 4.
    const std::uint32_t v = slot(env, lex, a + static_cast<std::uint32_t>(ch - 'a' + 1));
    if (env->status == 0 || v == none) break;
    if ((v & 0x80000000u) == 0) {
      a = v >> 5;
      const std::uint32_t end_slot = slot(env, lex, a);
      if (env->status == 0) break;
      if (end_slot != none) {
        // With the entry area at 404 and entry index 10, the header is at 404 + 20 + 2 = 426 and
        // the record at 428, or at 432 when the two list words stand between.
        const std::uint32_t header = lex->entries + 2u * ((end_slot >> 11) & 0xfffffu) + 2u;
        const std::uint16_t h = u16_at(env, lex->main, header);
        if (env->status == 0) break;
        const std::uint32_t record = header + 2 + ((h & 0x4000) != 0 ? 4 : 0);
        c.add((h & 0x4000) != 0 ? (lex_with_lists | (record & 0xfffffu)) : record, j + 1, lex_word);
      }
      continue;
    }
    int hint = 0;
    if (ch == 'f') hint = lex_f_to_v;
    else if (ch == 'y') hint = lex_y_to_i;
    else if (ch == 'e' && j > 1) hint = l.text[j - 1] == 'f' ? lex_fe_to_v : lex_drop_e;
    bucket_search(env, lex, (v >> 11) & 0xfffffu, v & 0x7ffu, l.text + j + 1, l.n - j - 1, j + 1, hint, &c);
    break;
  }
  return c.count;
}

int lexicon_decode(tfe_env* env, lexicon* lex, std::uint32_t position, lexeme* out, const char* word, int length) {
  std::memset(out, 0, sizeof *out);
  bool exception = false;
  std::uint32_t off = 0;
  fe_stream* s = locate(lex, position, &off, &exception);
  if (s == nullptr || env->status == 0) return 0;
  const std::uint16_t w0 = u16_at(env, s, off);
  const std::uint16_t w1 = u16_at(env, s, off + 2);
  if (env->status == 0) return 0;
  const int field = exception ? (w0 >> 6) & 0x1f : (w0 >> 6) & 0xf;
  const int escape = exception ? 31 : 15;
  const bool escaped = field == escape;
  // A field of 3 means value 4. In a main record a field of 15 with 2 in the low bits of w1 means
  // 2 + 15 + 1 = 18.
  out->value_a = static_cast<std::uint8_t>((escaped ? (w1 & 0x7f) + escape : field) + 1);
  out->value_b = static_cast<std::uint8_t>((w1 >> 7) & 0xff);
  // Four bits plus one give 1 to 16 phones, which is exactly the size of out->phones.
  const int count = (exception ? (w0 >> 11) & 0xf : (w0 >> 10) & 0xf) + 1;
  const int syllables = stress_positions(w0 & 0x3f, &out->primary, &out->second_primary, &out->secondary);
  // In an exception record bit 14 is the top bit of the phone count, so it must not be read as the
  // letter-to-sound mark.
  if (!exception && (w0 & 0x4000) != 0) {
    out->phone_count = static_cast<std::uint8_t>(en_letter_to_sound(env, lex->lts, word, length, out->phones, lex_max_phones));
    return env->status == 0 ? 0 : syllables;
  }
  // The phone stream, most significant bit first.
  std::uint32_t bits = escaped ? 0 : (w1 & 0x7fu);
  int held = escaped ? 0 : 7;
  std::uint32_t next = off + 4;
  for (int i = 0; i < count; ++i) {
    // Without the escape, 7 bits are held at first: one phone takes 6, and the next word brings
    // the remaining bit to 16. At most 5 + 15 bits are held, so 32 are plenty. Bit 15 is masked
    // off because it marks a continuation and carries no phone data.
    while (held < 6) {
      const std::uint16_t w = u16_at(env, s, next);
      if (env->status == 0) return 0;
      next += 2;
      bits = (bits << 15) | (w & 0x7fffu);
      held += 15;
    }
    out->phones[i] = static_cast<std::uint8_t>(((bits >> (held - 6)) & 0x3f) + 1);
    held -= 6;
    bits &= (1u << held) - 1u;
  }
  out->phone_count = static_cast<std::uint8_t>(count);
  return syllables;
}

int lexicon_value_a(tfe_env* env, lexicon* lex, std::uint32_t position) {
  bool exception = false;
  std::uint32_t off = 0;
  fe_stream* s = locate(lex, position, &off, &exception);
  if (s == nullptr) return 0;
  const std::uint16_t w0 = u16_at(env, s, off);
  const std::uint16_t w1 = u16_at(env, s, off + 2);
  if (env->status == 0) return 0;
  const int field = exception ? (w0 >> 6) & 0x1f : (w0 >> 6) & 0xf;
  const int escape = exception ? 31 : 15;
  // A successful read gives at least 1, so 0 can mean failure here, unlike in lexicon_value_b,
  // where 0 may be stored.
  return (field == escape ? (w1 & 0x7f) + escape : field) + 1;
}

int lexicon_value_b(tfe_env* env, lexicon* lex, std::uint32_t position) {
  bool exception = false;
  std::uint32_t off = 0;
  fe_stream* s = locate(lex, position, &off, &exception);
  if (s == nullptr) return 0;
  const std::uint16_t w1 = u16_at(env, s, off + 2);
  return env->status == 0 ? 0 : (w1 >> 7) & 0xff;
}

int lexicon_association(tfe_env* env, lexicon* lex, std::uint32_t position, std::uint32_t other, std::uint32_t second) {
  if ((position & lex_in_exceptions) != 0 || (position & lex_with_lists) == 0 || lex->main == nullptr) return 0;
  const std::uint32_t record = position & 0xfffffu;
  if (record < 4) return 0;
  const std::uint16_t hi = u16_at(env, lex->main, record - 4);
  const std::uint16_t lo = u16_at(env, lex->main, record - 2);
  if (env->status == 0) return 0;
  // The two words before the record hold a 30-bit byte offset in the section, 15 bits each: 1 and
  // 2 give 0x8002.
  const std::uint32_t d = static_cast<std::uint32_t>(hi & 0x7fff) << 15 | (lo & 0x7fffu);
  const std::uint32_t m = u16_at(env, lex->main, d);
  const std::uint32_t k = u16_at(env, lex->main, d + 2);
  if (env->status == 0) return 0;
  const std::uint32_t keys = d + 4;
  const std::uint32_t bytes = keys + 4 * m;
  // With d = 1000, m = 5 and k = 3, the keys start at 1004, their bytes at 1024, the single keys
  // at 1032 and their values at 1038.
  const std::uint32_t singles = bytes + 4 * ((m + 3) / 4);
  if (!inside(env, lex->main, keys, singles - keys + 2 * k + 2 * ((k + 3) / 4))) return 0;
  // Pairs: the first equal key by halving, then the bytes of the equal keys in ascending order.
  const std::uint32_t key = other << 12 | (second >> 8);
  std::uint32_t lo_i = 0;
  std::uint32_t hi_i = m;
  while (lo_i < hi_i) {
    const std::uint32_t mid = (lo_i + hi_i) / 2;
    if (u32_at(env, lex->main, keys + 4 * mid) < key) lo_i = mid + 1;
    else hi_i = mid;
  }
  // At most six entries with an equal key are examined.
  for (std::uint32_t i = lo_i; i < m && i < lo_i + 6 && env->status != 0; ++i) {
    if (u32_at(env, lex->main, keys + 4 * i) != key) break;
    const std::uint32_t word = u32_at(env, lex->main, bytes + 4 * (i / 4));
    const std::uint32_t b = (word >> (8 * (3 - i % 4))) & 0xff;
    if (b == (second & 0xff)) return 2;
    if (b > (second & 0xff)) break;
  }
  // Single words: keys other >> 4, values other & 0xF four to a word, first in the highest nibble.
  const std::uint32_t single_key = other >> 4;
  lo_i = 0;
  hi_i = k;
  while (lo_i < hi_i) {
    const std::uint32_t mid = (lo_i + hi_i) / 2;
    if (u16_at(env, lex->main, singles + 2 * mid) < single_key) lo_i = mid + 1;
    else hi_i = mid;
  }
  const std::uint32_t values = singles + 2 * k;
  for (std::uint32_t i = lo_i; i < k && i < lo_i + 6 && env->status != 0; ++i) {
    if (u16_at(env, lex->main, singles + 2 * i) != single_key) break;
    const std::uint16_t word = u16_at(env, lex->main, values + 2 * (i / 4));
    const std::uint32_t v = (word >> (4 * (3 - i % 4))) & 0xf;
    if (v == (other & 0xf)) return 1;
    if (v > (other & 0xf)) break;
  }
  return 0;
}

int en_letter_to_sound(tfe_env* env, const en_lts_model* lts, const char* word, int length, std::uint8_t* phones,
                       int max_phones) {
  // The two functions take phones and word in opposite order.
  return lts != nullptr ? en_lts(env, lts, phones, word, length, max_phones) : 0;
}

/*
 * Finds the English words that begin a text and decodes their entries from two resource sections.
 * fe_lex_open has to come first, since it checks the slot count and sets the offsets that later
 * reads use. fe_lex_lookup tries the extra list, then walks the trie, collecting matches at the
 * word ends it passes and handing the remaining letters to lex_leaf when it meets a leaf block. A
 * match carries a 32-bit reference, which fe_lex_entry, fe_lex_class and fe_lex_weight resolve
 * again through lex_locate. Damage found in the data sets context->status to 0, which makes the
 * lookup answer 0.
 */
#include "engine/text/txtfe/lexicon.h"

namespace txtfe {

const fe_id fe_lexicon_id = {0x4b8b5553, 0xfb88, 0x41af, {0xab, 0xfb, 0x20, 0xa8, 0x74, 0x09, 0x47, 0x1f}};
const fe_id fe_lexicon_extra_id = {0x6ddd7e81, 0x6f3f, 0x47aa, {0x91, 0xda, 0x22, 0xb5, 0x80, 0x48, 0x6c, 0xbb}};

// A record's 6-bit pattern field is the index here, so the order is part of the data format, and
// 64 entries cover every value of the field.
const char* const fe_stress_patterns[64] = {
    "ya",     "aya",    "yaa",     "a",      "y",      "ay",      "ayaa",   "yy",     "zaya",   "yaya",   "yay",
    "yaaa",   "yya",    "aaya",    "zayaa",  "zay",    "ayaaa",   "aa",     "ayaya",  "zaaya",  "yayaa",  "azaya",
    "yza",    "yaz",    "aay",     "yz",     "yaaya",  "aayaa",   "ayay",   "yyaa",   "yaza",   "zaayaa", "aaaya",
    "yaay",   "ayy",    "yaaaa",   "zya",    "azayaa", "yayaaa",  "yaayaa", "zaay",   "zy",     "azaaya", "zaaaya",
    "ayayaa", "aaay",   "zayaaa",  "aayaaa", "aaayaa", "ayya",    "yyaaa",  "yaaaya", "zaaayaa", "ayaaya", "aaa",
    "aaaaya", "zyaa",   "ayaaaa",  "azay",   "yaaza",  "ayaz",    "ayaza",  "zaayaaa", "azya"};

namespace {

// An empty slot. Its bit 31 is set just as in a leaf entry, so this value has to be tested before
// that bit.
constexpr std::uint32_t lex_none = 0xffffffffu;

// Fills the caller's array and drops whatever comes after the 16th match without touching the
// status. A length of 0 is kept, a negative one refused.
struct lex_collector {
  fe_lex_match* out;
  int count;
  void add(std::uint32_t ref, int length, std::uint8_t kind) {
    if (count >= fe_lex_max_matches || length < 0) return;
    out[count++] = fe_lex_match{ref, static_cast<std::uint8_t>(length > 255 ? 255 : length), kind, 0};
  }
};

bool lex_read(fe_context* context, fe_stream* s, std::uint32_t offset, void* out, std::uint32_t n) {
  return fe_read_at(s, context, offset, out, n) != 0;
}

std::uint16_t lex_u16(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }
std::uint32_t lex_u32(const std::uint8_t* b) {
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// lex_none comes back for an index outside the trie, for a failed read and for a slot that is
// really empty. The first case also drops the status, so callers look at context->status before
// they take the answer as an empty slot.
std::uint32_t lex_slot(fe_context* context, fe_lexicon* lex, std::uint32_t index) {
  if (index >= lex->slots) {
    context->status = 0;
    return lex_none;
  }
  std::uint8_t b[4];
  if (!lex_read(context, lex->main, lex->index + 4 * index, b, 4)) return lex_none;
  return lex_u32(b);
}

bool lex_letter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
std::uint8_t lex_lower(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c; }

// The extra word count of a flag word's lists: g of the reference (0 without lists).
std::uint32_t lex_list_skip(std::uint16_t flag, std::uint16_t v) {
  if ((flag & 0x4000) == 0) return 0;
  // x is rounded up to words of 15 bits. The 2049 is 2048, a mark that lists exist, plus 1 for the
  // word v itself. With a low field of 3 and a high field of 2, x is 19 * 8 = 152, which takes 11
  // words, so g is 2060 and g & 0x3FF is 12 words to skip.
  const std::uint32_t x = 19u * (2u * (v & 0x7Fu) + ((v >> 7) & 0xFFu));
  return 2049u + (x + 14) / 15;
}

// A reference to the record at data word `record` with the list skip g.
std::uint32_t lex_ref(const fe_lexicon* lex, std::uint32_t record, std::uint32_t g) {
  // The mark 2048 in g lands on bit 30. The largest g is 2694, so the shifted value never reaches
  // bit 31, which is kept for fe_lex_in_extra. Without lists g is 0 and the reference is the plain
  // byte offset.
  return (lex->data + 2u * record) | (g << 19);
}

// Unpacks the packed word whose first word is w[p]; answers the index after its letter words.
std::uint32_t lex_unpack(const std::uint16_t* w, std::uint32_t p, std::uint32_t end, char* s, int* length) {
  // Four bits of count allow 15 letters, which fits the 16-byte buffer of lex_leaf. A word of 6
  // letters takes 3 data words, holding 2, 3 and 1 letters. Reaching end early cuts the word
  // short, and length reports what was read.
  const int count = (w[p] >> 10) & 0xF;
  int got = 0;
  if (count >= 1) s[got++] = static_cast<char>('a' + ((w[p] >> 5) & 0x1F));
  if (count >= 2) s[got++] = static_cast<char>('a' + (w[p] & 0x1F));
  std::uint32_t q = p + 1;
  while (got < count && q < end) {
    for (int shift = 10; shift >= 0; shift -= 5)
      if (got < count) s[got++] = static_cast<char>('a' + ((w[q] >> shift) & 0x1F));
    ++q;
  }
  *length = got;
  return q;
}

// The end of the record at w[r]: its two head words, then the words with bit 15 set.
std::uint32_t lex_record_end(const std::uint16_t* w, std::uint32_t r, std::uint32_t end) {
  // The head words are passed without a look at bit 15. The answer is thus at least r + 2, which
  // keeps the loops of lex_leaf moving forward.
  std::uint32_t q = r + 2;
  while (q < end && (w[q] & 0x8000) != 0) ++q;
  return q;
}

// With n of 0 the answer is true, which lets a packed word that is nothing but a changed ending
// match right at the stem.
bool lex_starts(const std::uint8_t* rest, int rest_length, const char* s, int n) {
  if (n > rest_length) return false;
  for (int i = 0; i < n; ++i)
    if (rest[i] != static_cast<std::uint8_t>(s[i])) return false;
  return true;
}

// Searches a leaf block for the rest of the text (lower-case letters after the `stem` letters
// that led there); `hint` is the kind of the letter at which the trie reached the block.
void lex_leaf(fe_context* context, fe_lexicon* lex, std::uint32_t start, std::uint32_t length, const std::uint8_t* rest,
              int rest_length, int stem, int hint, lex_collector* c) {
  // A block of length 0 could not even hold the count word that is read from w[0] below, so it is
  // treated as damage.
  if (length == 0) {
    context->status = 0;
    return;
  }
  const std::uint32_t offset = lex->data + 2u * start;
  // The same rounded size has to go to fe_free_low on each way out after the allocation.
  const std::size_t size = fe_round8(2u * length);
  auto* w = static_cast<std::uint16_t*>(fe_alloc_low(size, context->heap));
  if (w == nullptr) {
    context->status = 0;
    return;
  }
  if (!lex_read(context, lex->main, offset, w, 2u * length)) {
    fe_free_low(context->heap, size);
    return;
  }
  // Turns the bytes into words in place; each step reads just the two bytes it then overwrites.
  for (std::uint32_t i = 0; i < length; ++i) w[i] = lex_u16(reinterpret_cast<const std::uint8_t*>(w + i));
  const std::uint32_t end = length;
  // w[0] counts data words, not entries, so linear_end is an index into w. It is compared with end
  // before the first loop may run.
  const std::uint32_t linear_end = 1u + w[0];
  // A packed word has at most 15 letters, so the limit of 16 turns down nothing that could match.
  const int counted = rest_length > 16 ? 16 : rest_length;
  char s[16];
  int ls = 0;
  bool done = false;
  // The record of a packed word whose letters end before q, and its reference.
  auto record_of = [&](std::uint32_t flag_at, std::uint32_t q, std::uint32_t* record) {
    // q can be the end of the block, where there is no list word to read; 0 is used then, and the
    // callers' check of record + 2 refuses the entry.
    const std::uint32_t g = lex_list_skip(w[flag_at], q < end ? w[q] : 0);
    *record = q + (g & 0x3FFu);
    return lex_ref(lex, start + *record, g);
  };
  // A packed word of the linear list covering the whole letter run ends the search with itself
  // alone; the ordered list gives every word that begins the rest.
  auto whole = [&](std::uint32_t ref, int letters, bool linear) {
    if (linear && letters == rest_length) {
      // Throws away the shorter matches collected on the way through the trie and earlier in this
      // block.
      c->count = 0;
      c->add(ref, stem + letters, fe_lex_word);
      done = true;
      return;
    }
    c->add(ref, stem + letters, fe_lex_word);
  };
  if (linear_end > end) context->status = 0;
  for (std::uint32_t p = 1; context->status != 0 && !done && p < linear_end;) {
    if ((w[p] & 0x8000) != 0) {  // a word of a record: passed over
      ++p;
      continue;
    }
    const std::uint32_t q = lex_unpack(w, p, linear_end, s, &ls);
    std::uint32_t record = 0;
    const std::uint32_t ref = record_of(p, q, &record);
    if (record + 2 > end) {
      context->status = 0;
      break;
    }
    if (ls <= counted && lex_starts(rest, rest_length, s, ls)) whole(ref, ls, true);
    if (!done) {
      // The text may still hold this word with a changed ending. Take city, stored as ty in a
      // block reached after ci, and the text cities, whose rest is ties: t matches, and the match
      // is 2 + 2 - 1 = 3 letters of kind fe_lex_y_to_i.
      const char last = ls > 0 ? s[ls - 1] : 0;
      // A word without letters ends on the letter that led to the block, so the ending comes off
      // the stem itself: bake reached at its e gives 4 - 1 = 3 letters, and baked goes on with ed.
      if (ls == 0) {
        if (hint == fe_lex_f_to_v || hint == fe_lex_drop_e || hint == fe_lex_y_to_i)
          c->add(ref, stem - 1, static_cast<std::uint8_t>(hint));
        else if (hint == fe_lex_fe_to_v)
          c->add(ref, stem - 2, fe_lex_fe_to_v);
      } else if (ls == 1 && last == 'e') {
        // The text needs at least one more letter, as a stem spelling is only of use before a
        // suffix. With bake in a block reached after bak, the text baking gives 3 letters.
        if (counted > 0) {
          if (hint == fe_lex_f_to_v && stem > 1)
            c->add(ref, stem - 1, fe_lex_fe_to_v);
          else
            c->add(ref, stem, fe_lex_drop_e);
        }
      } else if (last == 'f' || last == 'y') {
        if (ls - 1 <= counted && lex_starts(rest, rest_length, s, ls - 1))
          c->add(ref, stem + ls - 1, last == 'f' ? fe_lex_f_to_v : fe_lex_y_to_i);
      } else if (last == 'e' && ls >= 2 && s[ls - 2] == 'f') {
        // With knife stored as fe in a block reached after kni, the text knives needs no packed
        // letter to match, and the match is 3 + 2 - 2 = 3 letters.
        if (ls - 2 <= counted && lex_starts(rest, rest_length, s, ls - 2)) c->add(ref, stem + ls - 2, fe_lex_fe_to_v);
      } else if (last == 'e') {
        if (ls - 1 <= counted && lex_starts(rest, rest_length, s, ls - 1)) c->add(ref, stem + ls - 1, fe_lex_drop_e);
      }
    }
    p = lex_record_end(w, record, linear_end);
  }
  // The word ending at the leaf, then the ordered list (compared word by word: the same matches
  // as a search by halving).
  std::uint32_t p = linear_end;
  // A letter count of 0 right after the linear part marks the word that ends at the leaf. It has
  // no further letter words, so its list word or record begins at p + 1, and its length is the
  // stem alone.
  if (!done && context->status != 0 && p < end && ((w[p] >> 10) & 0xF) == 0) {
    std::uint32_t record = 0;
    const std::uint32_t ref = record_of(p, p + 1, &record);
    if (record + 2 <= end) {
      c->add(ref, stem, fe_lex_word);
      p = lex_record_end(w, record, end);
    } else {
      context->status = 0;
    }
  }
  while (!done && context->status != 0 && p < end) {
    if ((w[p] & 0x8000) != 0) {
      ++p;
      continue;
    }
    const std::uint32_t q = lex_unpack(w, p, end, s, &ls);
    std::uint32_t record = 0;
    const std::uint32_t ref = record_of(p, q, &record);
    if (record + 2 > end) {
      context->status = 0;
      break;
    }
    // A word equal to the whole run is added beside the shorter ones here and does not end the
    // search.
    if (ls > 0 && ls <= counted && lex_starts(rest, rest_length, s, ls)) whole(ref, ls, false);
    p = lex_record_end(w, record, end);
  }
  fe_free_low(context->heap, size);
}

// The extra list: every word equal to the whole letter run.
void lex_extra(fe_context* context, fe_lexicon* lex, const std::uint8_t* letters, int n, lex_collector* c) {
  fe_stream* x = lex->extra;
  std::uint8_t b[2];
  if (!lex_read(context, x, 0, b, 2)) return;
  const std::uint16_t count = lex_u16(b);
  // Entries vary in size and have no index, so off is moved from one to the next. A word of 5
  // letters takes 2 bytes of header, 6 of text and 16 of record, 24 in all.
  std::uint32_t off = 2;
  for (std::uint32_t e = 0; e < count && context->status != 0; ++e) {
    if (!lex_read(context, x, off, b, 2)) return;
    const int length = b[1];
    const std::uint32_t words = static_cast<std::uint32_t>(length + 1) / 2;
    // The length byte is at most 255, which makes 128 words and just fills this buffer.
    std::uint8_t text[256];
    if (words != 0 && !lex_read(context, x, off + 2, text, 2 * words)) return;
    const std::uint32_t record = off + 2 + 2 * words;
    bool same = length == n;
    // The words are little-endian, so the letters of cat are at bytes 1, 0 and 3.
    for (int i = 0; same && i < length; ++i) {
      // Two letters a word, the first in its high byte.
      const std::uint8_t letter = text[(i & ~1) + ((i & 1) == 0 ? 1 : 0)];
      same = lex_lower(letter) == letters[i];
    }
    if (same) {
      std::uint8_t r[16];
      // The content is not used here; the read shows that all 16 bytes exist before a reference to
      // them is given out. The loop then goes on, so further entries of the same spelling are
      // collected too.
      if (!lex_read(context, x, record, r, 16)) return;
      c->add(fe_lex_in_extra | record, length, fe_lex_word);
    }
    off = record + 16;
  }
}

// The stream and offset of a reference.
fe_stream* lex_locate(fe_lexicon* lex, std::uint32_t ref, std::uint32_t* offset, bool* extra) {
  *extra = (ref & fe_lex_in_extra) != 0;
  // In a main reference, bit 30 says that the bits from 19 up hold the list skip, so the offset is
  // the low 19 bits. Otherwise the whole value is the offset.
  if (*extra) {
    *offset = ref & 0x7fffffffu;
    return lex->extra;
  }
  *offset = (ref & 0x40000000u) != 0 ? (ref & 0x7ffffu) : ref;
  return lex->main;
}

// The head of an entry: w0 and (main) w1, or (extra) the whole record.
bool lex_head(fe_context* context, fe_lexicon* lex, std::uint32_t ref, std::uint8_t* r, bool* extra,
              std::uint32_t* offset) {
  // r needs room for 16 bytes, as the reference decides how much is read. A reference into a
  // section that is not open drops the status.
  fe_stream* s = lex_locate(lex, ref, offset, extra);
  if (s == nullptr) {
    context->status = 0;
    return false;
  }
  return lex_read(context, s, *offset, r, *extra ? 16 : 4);
}

// In a main record the fields 0 to 14 give the classes 1 to 15, and 15 sends the reader to the
// next word, where 20 gives 20 + 15 = 35. In an extra record the escape is 31, and 20 gives 51.
int lex_class_of(const std::uint8_t* r, bool extra) {
  const std::uint16_t w0 = lex_u16(r);
  if (extra) {
    const int field = (w0 >> 6) & 0x1F;
    return field == 31 ? static_cast<int>(lex_u32(r + 2) & 0x7F) + 30 + 1 : field + 1;
  }
  const int c = (w0 >> 6) & 0xF;
  return c == 15 ? (lex_u16(r + 2) & 0x7F) + 15 : c + 1;
}

int lex_weight_of(const std::uint8_t* r, bool extra) {
  return extra ? static_cast<int>((lex_u32(r + 2) >> 7) & 0xFF) : (lex_u16(r + 2) >> 7) & 0xFF;
}

}  // namespace

int fe_stress_pattern(int number, fe_pron* pron) {
  pron->primary = pron->second_primary = pron->secondary = 255;
  if (number < 0 || number >= 64) return 0;
  const char* p = fe_stress_patterns[number];
  int i = 0;
  for (; p[i] != 0; ++i) {
    // The first y goes to primary, a later one to second_primary. Pattern 8, zaya, gives secondary
    // 0, primary 2 and the length 4; pattern 9, yaya, gives primary 0 and second_primary 2.
    if (p[i] == 'y') (pron->primary == 255 ? pron->primary : pron->second_primary) = static_cast<std::uint8_t>(i);
    if (p[i] == 'z' && pron->secondary == 255) pron->secondary = static_cast<std::uint8_t>(i);
  }
  return i;
}

bool fe_lex_open(fe_context* context, fe_lexicon* lex, fe_stream_set* streams) {
  fe_memzero(sizeof(fe_lexicon), lex);
  lex->main = fe_find_section(streams, context, &fe_lexicon_id);
  if (lex->main == nullptr) return false;
  // This section may be absent: lex->extra is then null and lookups go straight to the trie.
  lex->extra = fe_find_section(streams, context, &fe_lexicon_extra_id);
  std::uint8_t b[4];
  if (!lex_read(context, lex->main, 0, b, 4)) {
    fe_lex_close(context, lex);
    return false;
  }
  lex->slots = lex_u32(b);
  // Worked out in 64 bits, because 0x40000000 slots would wrap to 4 in 32 bits and could pass the
  // size test.
  const std::uint64_t data = 4ull + 4ull * lex->slots;
  const std::uint32_t size = fe_section_size(lex->main);
  if (size == fe_unbounded || data > size) {
    context->status = 0;
    fe_lex_close(context, lex);
    return false;
  }
  lex->index = 4;
  lex->data = static_cast<std::uint32_t>(data);
  return true;
}

void fe_lex_close(fe_context* context, fe_lexicon* lex) {
  // The extra stream was opened after the main one: given back first.
  fe_stream_release(lex->extra, context);
  fe_stream_release(lex->main, context);
  // With main null, a later fe_lex_lookup answers 0 without reading.
  lex->extra = nullptr;
  lex->main = nullptr;
}

int fe_lex_lookup(fe_context* context, fe_lexicon* lex, const std::uint8_t* text, fe_lex_match* out) {
  fe_memzero(sizeof(fe_lex_match) * fe_lex_max_matches, out);
  if (context->status == 0 || lex->main == nullptr || text == nullptr) return 0;
  std::uint8_t letters[256];
  int n = 0;
  // A longer run is cut at 255 letters, which keeps n within the buffer and within the one-byte
  // length of a match.
  while (n < 255 && lex_letter(text[n])) {
    letters[n] = lex_lower(text[n]);
    ++n;
  }
  lex_collector c{out, 0};
  if (lex->extra != nullptr && n > 0) {
    lex_extra(context, lex, letters, n, &c);
    if (c.count != 0 || context->status == 0) return c.count;
  }
  std::uint32_t base = 1;
  for (int j = 0; j < n && context->status != 0; ++j) {
    const std::uint8_t ch = letters[j];
    const std::uint32_t v = lex_slot(context, lex, base + static_cast<std::uint32_t>(ch - 'a' + 1));
    if (context->status == 0 || v == lex_none) break;
    if ((v & 0x80000000u) != 0) {
      // The letter that led to the block is already used up and is not in the rest passed on, so
      // the hint tells lex_leaf which ending the stem may lose.
      int hint = 0;
      if (ch == 'f') hint = fe_lex_f_to_v;
      else if (ch == 'y') hint = fe_lex_y_to_i;
      else if (ch == 'e') hint = j >= 1 && letters[j - 1] == 'f' ? fe_lex_fe_to_v : fe_lex_drop_e;
      lex_leaf(context, lex, (v >> 11) & 0xFFFFFu, v & 0x7FFu, letters + j + 1, n - j - 1, j + 1, hint, &c);
      break;
    }
    base = v >> 5;
    // Read on arrival at the child, so trie matches come in rising length, one for each prefix of
    // the run that is a word.
    const std::uint32_t e = lex_slot(context, lex, base);
    if (context->status == 0) break;
    if (e == lex_none) continue;
    const std::uint32_t r = (e >> 11) & 0xFFFFFu;
    std::uint8_t b[4];
    // One read gets the flag word at r + 1 and the word after it, which is the list word when bit
    // 14 of the flag is set.
    if (!lex_read(context, lex->main, lex->data + 2u * r + 2u, b, 4)) break;
    const std::uint32_t g = lex_list_skip(lex_u16(b), lex_u16(b + 2));
    c.add(lex_ref(lex, r + 2 + (g & 0x3FFu), g), j + 1, fe_lex_word);
  }
  // Matches found before the status dropped may still be in out, but they are not counted.
  return context->status != 0 ? c.count : 0;
}

int fe_lex_entry(fe_lexicon* lex, fe_context* context, std::uint32_t ref, fe_pron* pron, const std::uint8_t* text,
                 int letters, const fe_lts_res* lts) {
  fe_memzero(sizeof(fe_pron), pron);
  std::uint8_t r[16];
  bool extra = false;
  std::uint32_t offset = 0;
  if (!lex_head(context, lex, ref, r, &extra, &offset)) return 0;
  const std::uint16_t w0 = lex_u16(r);
  pron->cls = static_cast<std::uint8_t>(lex_class_of(r, extra));
  pron->weight = static_cast<std::uint8_t>(lex_weight_of(r, extra));
  const int syllables = fe_stress_pattern(w0 & 0x3F, pron);
  // At most 15 + 1 = 16 phones, the size of pron->phones.
  const int count = (extra ? (w0 >> 11) & 0xF : (w0 >> 10) & 0xF) + 1;
  // Bit 14 has this meaning in main records only; in an extra record it belongs to the phone
  // count. Without rules or text the entry comes back with no phones, though its class, weight and
  // stress are set.
  if (!extra && (w0 & 0x4000) != 0) {
    std::uint8_t phones[2 * fe_lts_max_letters];
    std::uint32_t n = 0;
    if (lts != nullptr && text != nullptr && letters > 0)
      n = fe_lts(context, lts, phones, text, static_cast<std::uint32_t>(letters));
    if (context->status == 0) return 0;
    if (n > fe_lex_max_phones) n = fe_lex_max_phones;
    fe_memcpy(pron->phones, phones, n);
    pron->count = static_cast<std::uint8_t>(n);
    return syllables;
  }
  // The phone stream, most significant bit first.
  std::uint32_t bits = 0;
  int held = 0;
  std::uint32_t next = 0;  // the next stream word's byte offset in the record
  if (extra) {
    bits = (lex_u32(r + 2) >> 25) & 0x7Fu;
    held = 7;
    next = 6;
  } else {
    // An escaped class takes up the 7 bits that would begin the phone stream, so the stream then
    // begins with the next word.
    const bool escaped = ((w0 >> 6) & 0xF) == 15;
    bits = escaped ? 0 : (lex_u16(r + 2) & 0x7Fu);
    held = escaped ? 0 : 7;
    next = 4;
  }
  fe_stream* s = extra ? lex->extra : lex->main;
  for (int i = 0; i < count; ++i) {
    // From 7 bits the first phone leaves 1, a refill makes 16, and two more phones leave 4. At
    // most 5 bits are left before a refill, so held never passes 20 and the 32 bits suffice.
    while (held < 6) {
      std::uint16_t w = 0;
      if (extra) {
        // Five words fit from byte 6 on, so there are 7 + 75 = 82 bits, enough for 13 phones; a
        // larger count ends here.
        if (next + 2 > 16) {  // a record of more phones than its 16 bytes hold
          context->status = 0;
          return 0;
        }
        w = lex_u16(r + next);
      } else {
        std::uint8_t b[2];
        if (!lex_read(context, s, offset + next, b, 2)) return 0;
        w = lex_u16(b);
      }
      next += 2;
      bits = (bits << 15) | (w & 0x7FFFu);
      held += 15;
    }
    pron->phones[i] = static_cast<std::uint8_t>(((bits >> (held - 6)) & 0x3F) + 1);
    held -= 6;
    bits &= (1u << held) - 1u;
  }
  pron->count = static_cast<std::uint8_t>(count);
  return syllables;
}

int fe_lex_class(fe_context* context, fe_lexicon* lex, std::uint32_t ref) {
  std::uint8_t r[16];
  bool extra = false;
  std::uint32_t offset = 0;
  // Classes start at 1, so 0 can only mean that the entry was not read.
  return lex_head(context, lex, ref, r, &extra, &offset) ? lex_class_of(r, extra) : 0;
}

int fe_lex_weight(fe_context* context, fe_lexicon* lex, std::uint32_t ref) {
  std::uint8_t r[16];
  bool extra = false;
  std::uint32_t offset = 0;
  // Here 0 may be a stored weight as well as a failed read.
  return lex_head(context, lex, ref, r, &extra, &offset) ? lex_weight_of(r, extra) : 0;
}

}  // namespace txtfe

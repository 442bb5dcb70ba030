/*
 * Turns the bytes of a text source into tokens that hold characters of one kind. decoder_decode
 * feeds bytes one at a time to the step function of the code page, which answers -1 while a
 * character is unfinished, none to drop it, or the kind of the finished character with its output
 * bytes. Whatever spans bytes or calls stays in the decoder record, and setting a position clears
 * it. Code page 23456 goes around the steps with a plain byte table. Of the source's slots, 1
 * answers the position, 2 moves it, 3 gives the next stretch of bytes and 4 reports how many were
 * taken.
 */
#include <cstring>

#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"
#include "engine/text/normalise/text_input.h"

namespace {

const char* const gbk_table_id = "{79056e6e-f29d-430c-9e74-69979a5b8e50}";
const char* const gbk_four_byte_id = "{611c81aa-d141-4bbc-b13e-30a65098cb30}";
const char* const big5_table_id = "{2dce3fe5-19ea-4b6a-93f9-32ee72b2eecd}";
const char* const big5_extra_id = "{9a8130c2-eece-4d4d-8f89-42e7fe10dc2d}";

// Code page 23456, bytes 40..160.
const unsigned char cp23456[121] = {
    40,  41,  0,   0,   44,  45,  46,  47,  0,   0,   0,   0,   207, 205, 33,  206, 63,  206, 207, 59,  0,
    0,   0,   85,  83,  230, 97,  195, 0,   193, 197, 0,   0,   105, 117, 0,   0,   0,   192, 0,   204, 198,
    195, 195, 240, 117, 199, 204, 0,   196, 196, 193, 0,   0,   103, 0,   205, 97,  98,  99,  100, 101, 102,
    103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 45,
    124, 92,  0,   0,   0,   97,  97,  97,  97,  101, 101, 101, 101, 105, 105, 105, 105, 111, 111, 111, 111,
    117, 117, 117, 117, 117, 117, 117, 117, 109, 109, 109, 109, 110, 110, 110, 110};

// ops must stay the first field: the record is handed out as an fe_object, and decoder_attach
// recognises it by that pointer.
struct decoder {
  const fe_op* ops;
  std::uint16_t code_page;
  fe_object* source;
  char_tables* tables;
  fe_stream* table;        // 936 and 950 two-byte table
  fe_stream* extra;        // 936 four-byte ranges, 950 extra pairs
  std::uint32_t partial;   // bytes of a character under way (already taken from the source)
  // A finished character that did not fit the token: it starts the next call.
  int held_kind;
  unsigned char held[2];
  // Source bytes the held character took, which can differ from its output length; decoder_pos
  // subtracts them.
  std::uint32_t held_raw;
  // Per code page state.
  unsigned lead;
  unsigned saved[2];       // first pair of a four-byte sequence (936)
  int has_saved;
  int expected;            // UTF-8 continuation bytes still expected
  std::uint32_t code;      // UTF-8 code point so far; UTF-16 held unit
  std::uint32_t high;      // UTF-16 held high surrogate
  int has_unit;
  int big_endian;
};

// Forgets unfinished and held characters but keeps the code page, streams and byte order.
void drop_state(decoder* d) {
  d->partial = 0;
  d->held_kind = 0;
  d->held_raw = 0;
  d->lead = 0;
  d->has_saved = 0;
  d->expected = 0;
  d->code = 0;
  d->high = 0;
  d->has_unit = 0;
}

int map(tfe_env* env, decoder* d, std::uint32_t c, unsigned char* out) {
  if (d->tables == nullptr) {
    // Without tables only code points up to 0x80 and the euro sign, folded onto 0x80, can be
    // mapped; the rest become a full-width blank.
    if (c > 0x80 && c != 0x20ac) {
      out[0] = 0xa1;
      out[1] = 0xa1;
      return fe_kind_symbol;
    }
    return map_single_byte(c == 0x20ac ? 0x80 : c, out);
  }
  return map_code_point(env, d->tables, c, out);
}

// Code page 936: GBK pairs, directly or through the table, and GB18030 four-byte sequences.
// Double-byte pages: a byte 0x81..0xfe is held as the lead byte, any other single byte is mapped.
// Answers true with the lead byte taken (and cleared) when b is a trail byte.
bool trail_byte(tfe_env* env, decoder* d, unsigned b, unsigned char* out, int* kind, unsigned* lead) {
  if (d->lead != 0) {
    *lead = d->lead;
    // Cleared before the trail byte is judged, so an invalid trail ends the pair and cannot leave
    // a stale lead behind.
    d->lead = 0;
    return true;
  }
  // 0x80 and 0xff are no lead bytes and go through the single-byte mapping.
  if (b >= 0x81 && b <= 0xfe) {
    d->lead = b;
    *kind = -1;
  } else {
    *kind = map(env, d, b, out);
  }
  return false;
}

int step_936(tfe_env* env, decoder* d, unsigned b, unsigned char* out) {
  int kind = 0;
  unsigned lead = 0;
  if (!trail_byte(env, d, b, out, &kind, &lead)) return kind;
  if (b >= 0x40 && b <= 0xfe) {
    d->has_saved = 0;
    if (d->table != nullptr) {
      // The table has 64 bytes of header, then one row of 191 two-byte cells (382 bytes) per lead
      // byte, for trails 0x40..0xfe. The pair B0 A1 is at 64 + 47 * 382 + 97 * 2 = 18212.
      d->table->pos = d->table->base + 64 + (lead - 0x81) * 382 + (b - 0x40) * 2;
      std::uint16_t c = stream_read_u16(env, d->table);
      if (env->status == 0 || c == 0) return 0;
      return map(env, d, c, out);
    }
    // Without the table, full-width digits and letters are folded to ASCII by clearing the top
    // bit: A3 B5 gives 0x35, the digit 5.
    if (lead == 0xa3 && b >= 0xb0 && b <= 0xb9) {
      out[0] = static_cast<unsigned char>(b & 0x7f);
      return fe_kind_digit;
    }
    if (lead == 0xa3 && ((b >= 0xc1 && b <= 0xda) || (b >= 0xe1 && b <= 0xfa))) {
      out[0] = static_cast<unsigned char>(b & 0x7f);
      return fe_kind_letter;
    }
    // Other pairs in this range are already in the output form and pass unchanged; a lead below
    // 0xb0 marks a symbol.
    if (lead >= 0xa1 && lead <= 0xf7 && b >= 0xa1 && b <= 0xfe) {
      out[0] = static_cast<unsigned char>(lead);
      out[1] = static_cast<unsigned char>(b);
      return lead < 0xb0 ? fe_kind_symbol : fe_kind_hanzi;
    }
    return 0;
  }
  if (b >= '0' && b <= '9') {
    // A digit as trail byte means a four-byte sequence. The first pair is saved and the lead is
    // free again, so the third byte arrives as a new lead and the fourth lands here with has_saved
    // set.
    if (d->has_saved == 0) {
      d->saved[0] = lead;
      d->saved[1] = b;
      d->has_saved = 1;
      return -1;
    }
    d->has_saved = 0;
    if (d->table == nullptr || d->extra == nullptr) return 0;
    // Linear index of the sequence: the last byte has 10 values, the third 126, the second 10,
    // hence the weights 10, 1260 and 12600. 81 30 84 36 gives 3 * 10 + 6 = 36.
    const std::uint32_t index = (d->saved[0] - 0x81) * 12600 + (d->saved[1] - 0x30) * 1260 + (lead - 0x81) * 10 + (b - 0x30);
    fe_stream* s = d->extra;
    // The stream holds a count n, then n range starts, then n deltas, all four bytes wide. The
    // starts must be ascending for the search below.
    s->pos = s->base;
    std::uint32_t n = stream_read_u32(env, s);
    // The last range whose start is not above the index.
    std::uint32_t lo = 0;
    std::uint32_t hi = n;
    while (lo < hi && env->status != 0) {
      std::uint32_t mid = lo + (hi - lo) / 2;
      s->pos = s->base + 4 + mid * 4;
      if (stream_read_u32(env, s) <= index) lo = mid + 1;
      else hi = mid;
    }
    // The search leaves lo at the first start above the index, so the range is lo - 1; lo of 0
    // means the index lies before the first range.
    if (env->status == 0 || lo == 0) return 0;
    s->pos = s->base + 4 + n * 4 + (lo - 1) * 4;
    std::uint32_t delta = stream_read_u32(env, s);
    // A delta of 0 marks a range without a mapping, and the character is dropped.
    if (env->status == 0 || delta == 0) return 0;
    return map(env, d, index + delta, out);
  }
  d->has_saved = 0;
  return 0;
}

// Code page 950: Big5 pairs through the table and the extra pairs.
int step_950(tfe_env* env, decoder* d, unsigned b, unsigned char* out) {
  int kind = 0;
  unsigned lead = 0;
  if (!trail_byte(env, d, b, out, &kind, &lead)) return kind;
  if (b < 0x40 || b > 0xfe || d->table == nullptr) return 0;
  // Same row layout as the table of code page 936.
  d->table->pos = d->table->base + 64 + (lead - 0x81) * 382 + (b - 0x40) * 2;
  std::uint32_t c = stream_read_u16(env, d->table);
  if (env->status == 0) return 0;
  // An empty cell is looked up in the extra pairs: a count n, n four-byte code points, then n
  // two-byte keys with the trail in the high byte. The code points are read as 32 bits, so they
  // can lie above 0xffff.
  if (c == 0 && d->extra != nullptr) {
    fe_stream* s = d->extra;
    s->pos = s->base;
    std::uint32_t n = stream_read_u32(env, s);
    const std::uint16_t key = static_cast<std::uint16_t>(lead | (b << 8));
    for (std::uint32_t i = 0; i < n && env->status != 0; ++i) {
      s->pos = s->base + 4 + n * 4 + i * 2;
      if (stream_read_u16(env, s) == key) {
        s->pos = s->base + 4 + i * 4;
        c = stream_read_u32(env, s);
        break;
      }
    }
    if (env->status == 0) return 0;
  }
  if (c == 0) return 0;
  return map(env, d, c, out);
}

int step_437(tfe_env* env, decoder* d, unsigned b, unsigned char* out) {
  // map_single_byte does not get the tables, so the byte is recorded here; it is the raw byte, not
  // a converted code point.
  if (d->tables != nullptr) d->tables->last_code_point = b;
  (void)env;
  return map_single_byte(b, out);
}

// UTF-8: a cut sequence gives nothing; bytes F8-FF are dropped.
int step_65001(tfe_env* env, decoder* d, unsigned b, unsigned char* out) {
  if (b < 0x80) {
    d->expected = 0;
    return map(env, d, b, out);
  }
  if ((b & 0xc0) == 0x80) {
    // A continuation byte without a lead is dropped.
    if (d->expected == 0) return 0;
    // Each continuation byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4e2d.
    d->code = (d->code << 6) | (b & 0x3f);
    if (--d->expected > 0) return -1;
    return map(env, d, d->code, out);
  }
  if (d->expected != 0) d->partial = 0;  // a new lead drops the unfinished sequence
  if ((b & 0xe0) == 0xc0) {
    d->expected = 1;
    d->code = b & 0x1f;
  } else if ((b & 0xf0) == 0xe0) {
    d->expected = 2;
    d->code = b & 0x0f;
  } else if ((b & 0xf8) == 0xf0) {
    d->expected = 3;
    d->code = b & 0x07;
  } else {
    d->expected = 0;
    return 0;
  }
  return -1;
}

int step_utf16(tfe_env* env, decoder* d, unsigned b, unsigned char* out) {
  if (d->has_unit == 0) {
    // The first byte of a unit waits in code until the second arrives.
    d->code = b;
    d->has_unit = 1;
    return -1;
  }
  d->has_unit = 0;
  const std::uint32_t unit = d->big_endian != 0 ? (d->code << 8) | b : d->code | (b << 8);
  // A high surrogate waits for the next unit, so the character can span four source bytes, all
  // counted in partial.
  if (unit >= 0xd800 && unit <= 0xdbff) {
    d->high = unit;
    return -1;
  }
  std::uint32_t c = unit;
  // D83D DE00 gives 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
  if (unit >= 0xdc00 && unit <= 0xdfff && d->high != 0) c = 0x10000 + ((d->high - 0xd800) << 10) + (unit - 0xdc00);
  // Cleared even when the unit was no low surrogate, so an unpaired high one cannot join a later
  // unit.
  d->high = 0;
  return map(env, d, c, out);
}

int step(tfe_env* env, decoder* d, unsigned b, unsigned char* out) {
  switch (d->code_page) {
    case 936: return step_936(env, d, b, out);
    case 950: return step_950(env, d, b, out);
    case 437: return step_437(env, d, b, out);
    case 65001: return step_65001(env, d, b, out);
    // Only 1200 and 1201 get here: decoder_create refuses unknown pages, and 23456 branches off in
    // decoder_decode.
    default: return step_utf16(env, d, b, out);
  }
}

fe_word decoder_free(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* d = static_cast<decoder*>(self);
  // The source and the character tables are only borrowed and are not freed here.
  stream_free(env, d->extra);
  stream_free(env, d->table);
  pool_free(env->pool, d, sizeof(decoder));
  return 0;
}

fe_word decoder_pos(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* d = static_cast<decoder*>(self);
  auto pos = static_cast<std::uint32_t>(fe_call(env, d->source, 1));
  // Bytes taken from the source but not yet delivered are subtracted, so the answer is the start
  // of the pending character: source at 10 with a held two-byte character gives 8.
  return pos - d->partial - d->held_raw;
}

fe_word decoder_set(tfe_env* env, void* self, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* d = static_cast<decoder*>(self);
  drop_state(d);
  fe_call(env, d->source, 2, a);
  return 0;
}

// Code page 23456: one table byte per input byte, all of kind 8.
fe_word decode_23456(tfe_env* env, decoder* d, unsigned char* out, int* length) {
  const int capacity = *length;
  int written = 0;
  const char* text = nullptr;
  auto left = static_cast<std::uint32_t>(fe_call(env, d->source, 3, reinterpret_cast<fe_word>(&text)));
  std::uint32_t taken = 0;
  while (taken < left && written < capacity) {
    const auto b = static_cast<unsigned char>(text[taken++]);
    const unsigned char v = b >= 40 && b <= 160 ? cp23456[b - 40] : 0;
    // Bytes without a table value separate tokens: leading ones are skipped, and one after output
    // ends the token and counts as taken.
    if (v == 0) {
      if (written > 0) break;
      continue;
    }
    out[written++] = v;
  }
  fe_call(env, d->source, 4, taken);
  *length = written;
  return written > 0 ? fe_kind_cp23456 : fe_kind_none;
}

// On entry *length is the capacity of the buffer, on return the bytes written. The capacity must
// be at least 2, or a two-byte character would stay held.
fe_word decoder_decode(tfe_env* env, void* self, fe_word a, fe_word b, fe_word, fe_word, fe_word, fe_word) {
  auto* d = static_cast<decoder*>(self);
  auto* out = reinterpret_cast<unsigned char*>(a);
  auto* length = reinterpret_cast<int*>(b);
  if (d->code_page == 23456) return decode_23456(env, d, out, length);
  const int capacity = *length;
  int written = 0;
  int kind = fe_kind_none;
  const char* text = nullptr;
  std::uint32_t left = 0;
  std::uint32_t taken = 0;
  while (env->status != 0) {
    unsigned char bytes[2] = {0, 0};
    int k = 0;
    std::uint32_t raw = 0;
    // The held character comes first, since its bytes precede everything still in the source.
    if (d->held_kind != 0) {
      k = d->held_kind;
      std::memcpy(bytes, d->held, 2);
      raw = d->held_raw;
      d->held_kind = 0;
      d->held_raw = 0;
    } else {
      if (taken == left) {
        // Bytes used must be reported before the next stretch is requested; taken then restarts at
        // 0 for the new stretch.
        fe_call(env, d->source, 4, taken);
        taken = 0;
        left = static_cast<std::uint32_t>(fe_call(env, d->source, 3, reinterpret_cast<fe_word>(&text)));
        if (left == 0) break;
      }
      k = step(env, d, static_cast<unsigned char>(text[taken++]), bytes);
      if (k < 0) {
        ++d->partial;
        continue;
      }
      // raw also counts the earlier bytes of the character, so holding it moves decoder_pos back
      // to its first byte.
      raw = d->partial + 1;
      d->partial = 0;
      if (k == fe_kind_none) continue;
    }
    const int n = k == fe_kind_digit || k == fe_kind_letter || k == fe_kind_cp23456 ? 1 : 2;
    // A change of kind or a lack of room ends the token; the character is kept for the next call
    // because its bytes are already taken.
    if ((kind != fe_kind_none && k != kind) || n > capacity - written) {
      d->held_kind = k;
      std::memcpy(d->held, bytes, 2);
      d->held_raw = raw;
      break;
    }
    kind = k;
    std::memcpy(out + written, bytes, static_cast<std::size_t>(n));
    written += n;
    // A symbol ends its token at once. With one byte or less left no pair would fit, so the token
    // ends there too.
    if (kind == fe_kind_symbol || capacity - written <= 1) break;
  }
  fe_call(env, d->source, 4, taken);
  if (env->status == 0) {
    *length = 0;
    return fe_kind_none;
  }
  *length = written;
  return kind;
}

// The order is the slot numbering callers use: 0 destroy, 1 position, 2 set position, 3 decode.
const fe_op decoder_ops[4] = {&decoder_free, &decoder_pos, &decoder_set, &decoder_decode};

}  // namespace

// Objects with another operation table are ignored. Pending state is kept, not reset, when the
// source changes.
void decoder_attach(fe_object* object, fe_object* source) {
  if (object != nullptr && object->ops == decoder_ops) reinterpret_cast<decoder*>(object)->source = source;
}

fe_object* decoder_create(tfe_env* env, std::uint16_t code_page, fe_object* tables, section_set* sections) {
  switch (code_page) {
    case 936: case 950: case 437: case 23456: case 65001: case 1200: case 1201: break;
    default: return nullptr;
  }
  auto* d = static_cast<decoder*>(pool_alloc(env->pool, sizeof(decoder)));
  if (d == nullptr) return nullptr;
  // Zeroing gives the start state: nothing held, no streams, no surrogate.
  std::memset(d, 0, sizeof(*d));
  d->ops = decoder_ops;
  d->code_page = code_page;
  d->source = env->instance != nullptr ? reinterpret_cast<fe_object*>(&env->instance->text_source) : nullptr;
  d->tables = reinterpret_cast<char_tables*>(tables);
  d->big_endian = code_page == 1201 ? -1 : 0;
  if (code_page == 936 || code_page == 950) {
    d->table = section_find_printed(env, sections, code_page == 936 ? gbk_table_id : big5_table_id);
    // Missing sections are no error: 936 then passes its basic pairs directly and 950 drops its
    // pairs. The extra section is useful only beside the main table, so it is looked up second.
    if (d->table != nullptr) d->extra = section_find_printed(env, sections, code_page == 936 ? gbk_four_byte_id : big5_extra_id);
  }
  return reinterpret_cast<fe_object*>(d);
}

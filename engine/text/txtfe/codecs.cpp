/*
 * Decodes input bytes into runs of internal characters of one class, and re-encodes unit text for
 * the codecs that need it. codec_read pulls characters from codec_next, which takes blocks from
 * the input source and pushes them byte by byte through codec_feed into a feeder chosen by kind.
 * Unfinished sequences stay in the codec record, and a character that belongs to the next run
 * waits in held. codec_position subtracts both, so the selector can hand another codec the
 * position of the first undelivered character. A context status of 0 means that a call failed.
 */
#include "engine/text/txtfe/codecs.h"

namespace txtfe {

namespace {

// A phonetic-font byte without a mapping: ends a non-empty run, skipped otherwise.
constexpr std::uint8_t codec_run_end = 0xFF;

std::uint32_t buffer_position(fe_input* input) { return input->position; }
void buffer_set_position(fe_input* input, std::uint32_t position) {
  input->position = position < input->length ? position : input->length;
}
// Hands out the unread rest without moving the position; buffer_consume does that. A result of 0
// is what codec_next takes as the end of the input.
std::uint32_t buffer_get_block(fe_input* input, const std::uint8_t** bytes) {
  *bytes = input->text + input->position;
  return input->length - input->position;
}
// Does no clamping, so n must not exceed the length of the block just handed out. codec_next keeps
// to this by counting only bytes it took from that block.
void buffer_consume(fe_input* input, std::uint32_t n) { input->position += n; }

// The character a code point gives; false when it has no class.
bool codec_unicode(fe_context* context, fe_codec* codec, std::uint32_t u, fe_held_char* out) {
  out->cls = fe_from_unicode(u, context, codec->tables, out->bytes);
  return out->cls != fe_class_none;
}

// Reads a little-endian value. A failed read gives 0, the same as an unmapped entry, so only the
// context status tells the two apart.
std::uint16_t codec_u16_at(fe_context* context, fe_stream* table, std::uint32_t at) {
  std::uint8_t b[2] = {0, 0};
  if (fe_read(table->start + at, table->resource, 2, context, b) == 0) return 0;
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t codec_u32_at(fe_context* context, fe_stream* table, std::uint32_t at) {
  std::uint8_t b[4] = {0, 0, 0, 0};
  if (fe_read(table->start + at, table->resource, 4, context, b) == 0) return 0;
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The code point of a GB18030 four-byte linear index: the index plus the offset of the last range
// whose start is not above it (0: unmapped).
std::uint32_t codec_gb18030(fe_context* context, fe_stream* ranges, std::uint32_t index) {
  // The section holds a count n, then n range starts in ascending order, then n offsets, all
  // 32-bit. With starts 0 and 100 and offsets 128 and 512, index 150 ends the search at low = 2,
  // picks the second offset and gives 662.
  if (ranges == nullptr) return 0;
  const std::uint32_t n = codec_u32_at(context, ranges, 0);
  std::uint32_t low = 0;
  std::uint32_t high = n;
  while (low < high && context->status != 0) {  // first start above the index
    std::uint32_t middle = low + (high - low) / 2;
    if (codec_u32_at(context, ranges, 4 + 4 * middle) <= index)
      low = middle + 1;
    else
      high = middle;
  }
  // With low at 0 the index lies before the first range, and low - 1 below would wrap around.
  if (low == 0 || context->status == 0) return 0;
  const std::uint32_t offset = codec_u32_at(context, ranges, 4 + 4 * n + 4 * (low - 1));
  return offset == 0 ? 0 : index + offset;
}

// The section holds a count n, then n 32-bit code points, then n 16-bit keys. The keys are scanned
// from the first one on, and the position of the match selects the code point. The lead byte is
// the low half of the key.
std::uint32_t codec_big5_extra(fe_context* context, fe_stream* extra, std::uint8_t lead, std::uint8_t trail) {
  if (extra == nullptr) return 0;
  const std::uint32_t n = codec_u32_at(context, extra, 0);
  const std::uint16_t key = static_cast<std::uint16_t>(lead | trail << 8);
  for (std::uint32_t i = 0; i < n && context->status != 0; ++i)
    if (codec_u16_at(context, extra, 4 + 4 * n + 2 * i) == key) return codec_u32_at(context, extra, 4 + 4 * i);
  return 0;
}

// A state machine on the number of pending bytes. It returns true only when b completes a
// character; false means either that more bytes are needed or that the sequence was dropped, and
// pending_count tells which.
bool codec_feed_gbk(fe_context* context, fe_codec* c, std::uint8_t b, fe_held_char* out) {
  std::uint8_t* p = c->pending;
  switch (c->pending_count) {
    case 0:
      if (b >= 0x81 && b <= 0xFE) {
        p[c->pending_count++] = b;
        return false;
      }
      return codec_unicode(context, c, b, out);
    case 1:
      // A digit can't be the second byte of a two-byte pair, since those start at 0x40, so it
      // marks a four-byte sequence.
      if (b >= '0' && b <= '9') {
        p[c->pending_count++] = b;
        return false;
      }
      c->pending_count = 0;
      if (b < 0x40 || b == 0xFF) return false;  // the pair is dropped
      if (c->to_unicode == nullptr) {
        // GB2312 pairs as they are; the 0xA3 row's digits and letters become ASCII.
        if (p[0] >= 0xA1 && p[0] <= 0xF7 && b >= 0xA1) {
          out->cls = fe_gbk_class(p[0], b, false, out->bytes);
          return true;
        }
        return false;
      }
      {
        // A row has 191 trail positions, 0x40 to 0xFE, of two bytes each, which makes 382 bytes
        // per lead byte. The pair 0x82 0x41 is therefore read at 382 + 2 = 384.
        const std::uint16_t u = codec_u16_at(context, c->to_unicode, 382u * (p[0] - 0x81u) + 2u * (b - 0x40u));
        return u != 0 && codec_unicode(context, c, u, out);
      }
    case 2:
      if (b >= 0x81 && b <= 0xFE) {
        p[c->pending_count++] = b;
        return false;
      }
      c->pending_count = 0;
      return false;
    default: {
      c->pending_count = 0;
      if (b < '0' || b > '9') return false;
      // The bytes are digits of a mixed-radix number: the fourth has 10 values, the third 126 and
      // the second 10, which gives the weights 10, 1260 and 12600. The sequence 0x81 0x30 0x84
      // 0x36 has index 3 * 10 + 6 = 36.
      const std::uint32_t index = (p[0] - 0x81u) * 12600u + (p[1] - 0x30u) * 1260u + (p[2] - 0x81u) * 10u + (b - 0x30u);
      const std::uint32_t u = codec_gb18030(context, c->extra, index);
      return u != 0 && codec_unicode(context, c, u, out);
    }
  }
}

// Has two states only, as no four-byte form exists here. The second byte ends the sequence whether
// or not it maps, so an invalid trail byte is consumed together with its lead.
bool codec_feed_big5(fe_context* context, fe_codec* c, std::uint8_t b, fe_held_char* out) {
  if (c->pending_count == 0) {
    if (b >= 0x81 && b <= 0xFE) {
      c->pending[c->pending_count++] = b;
      return false;
    }
    return codec_unicode(context, c, b, out);
  }
  const std::uint8_t lead = c->pending[0];
  c->pending_count = 0;
  if (b < 0x40 || b == 0xFF || c->to_unicode == nullptr) return false;
  std::uint32_t u = codec_u16_at(context, c->to_unicode, 382u * (lead - 0x81u) + 2u * (b - 0x40u));
  // The extra section is asked only for pairs that the main table leaves at 0.
  if (u == 0) u = codec_big5_extra(context, c->extra, lead, b);
  return u != 0 && codec_unicode(context, c, u, out);
}

// The value is built in code_point, six bits for each continuation byte: 0xE4 0xB8 0x80 goes from
// 0x4 to 0x138 to 0x4E00. The bytes themselves are not stored; pending_count only counts them for
// codec_position. An ASCII byte or a new lead byte abandons an unfinished sequence.
bool codec_feed_utf8(fe_context* context, fe_codec* c, std::uint8_t b, fe_held_char* out) {
  if (b < 0x80) {
    c->pending_count = 0;
    c->utf8_expected = 0;
    return codec_unicode(context, c, b, out);
  }
  if ((b & 0xC0) == 0x80) {
    if (c->utf8_expected == 0) return false;  // no sequence pending: skipped
    c->code_point = c->code_point << 6 | (b & 0x3Fu);
    ++c->pending_count;
    if (--c->utf8_expected != 0) return false;
    c->pending_count = 0;
    return codec_unicode(context, c, c->code_point, out);
  }
  std::uint8_t expected = 0;
  std::uint32_t bits = 0;
  if ((b & 0xE0) == 0xC0) {
    expected = 1;
    bits = b & 0x1Fu;
  } else if ((b & 0xF0) == 0xE0) {
    expected = 2;
    bits = b & 0x0Fu;
  } else if ((b & 0xF8) == 0xF0) {
    expected = 3;
    bits = b & 0x07u;
  } else {
    c->pending_count = 0;
    c->utf8_expected = 0;
    return false;
  }
  c->utf8_expected = expected;
  c->code_point = bits;
  c->pending_count = 1;
  return false;
}

bool codec_feed_utf16(fe_context* context, fe_codec* c, std::uint8_t b, fe_held_char* out) {
  c->pending[c->pending_count++] = b;
  if (c->pending_count % 2 != 0) return false;
  // The newest unit is the last two pending bytes: at offset 0 normally, at offset 2 when a high
  // surrogate is waiting in front of it.
  const std::uint8_t* unit_bytes = c->pending + c->pending_count - 2;
  const std::uint32_t unit = c->big_endian != 0 ? static_cast<std::uint32_t>(unit_bytes[0] << 8 | unit_bytes[1])
                                                : static_cast<std::uint32_t>(unit_bytes[1] << 8 | unit_bytes[0]);
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // A high surrogate waits for its low half (a second high one replaces it).
    c->code_point = unit;
    // Moving the surrogate to the front keeps pending_count at 2, so the four-byte array can't
    // overflow on a series of high surrogates.
    c->pending[0] = unit_bytes[0];
    c->pending[1] = unit_bytes[1];
    c->pending_count = 2;
    return false;
  }
  std::uint32_t u = unit;
  // A count of 4 proves that a high surrogate came first. 0xD83D followed by 0xDE00 gives 0x10000
  // + (0x3D << 10 | 0x200) = 0x1F600. If another kind of unit follows, the high surrogate is
  // dropped and that unit is decoded alone.
  if (unit >= 0xDC00 && unit <= 0xDFFF && c->pending_count == 4)
    u = 0x10000 + ((c->code_point - 0xD800) << 10 | (unit - 0xDC00));
  c->pending_count = 0;
  return codec_unicode(context, c, u, out);
}

bool codec_feed(fe_context* context, fe_codec* c, std::uint8_t b, fe_held_char* out) {
  switch (c->kind) {
    case fe_codec_kind_gbk:
      return codec_feed_gbk(context, c, b, out);
    case fe_codec_kind_big5:
      return codec_feed_big5(context, c, b, out);
    case fe_codec_kind_utf8:
      return codec_feed_utf8(context, c, b, out);
    case fe_codec_kind_utf16:
      return codec_feed_utf16(context, c, b, out);
    case fe_codec_kind_ascii:
      out->cls = fe_ascii_class(b, out->bytes);
      return out->cls != fe_class_none;
    case fe_codec_kind_phonetic:
      out->bytes[0] = fe_phonetic_byte(b);
      out->cls = out->bytes[0] != 0 ? static_cast<std::uint8_t>(fe_class_phonetic) : codec_run_end;
      // Returns true even for an unmapped byte, because codec_read has to see the marker to end
      // its run.
      return true;
  }
  return false;
}

// The next character of the input, false when the input is exhausted (or a read failed).
bool codec_next(fe_context* context, fe_codec* c, fe_held_char* out) {
  fe_input* in = c->input;
  // Starts from the bytes already pending, so that source_length also covers a sequence begun in
  // an earlier call.
  std::uint8_t fed = c->pending_count;
  for (;;) {
    const std::uint8_t* bytes = nullptr;
    const std::uint32_t n = in->ops->get_block(in, &bytes);
    if (n == 0) return false;
    std::uint32_t used = 0;
    bool produced = false;
    while (used < n && !produced) {
      produced = codec_feed(context, c, bytes[used++], out);
      ++fed;
      if (context->status == 0) {
        in->ops->consume(in, used);
        return false;
      }
      // Skipped or dropped bytes don't count towards the length of the character that comes after
      // them.
      if (!produced && c->pending_count == 0) fed = 0;
    }
    in->ops->consume(in, used);
    if (produced) {
      out->source_length = fed;
      return true;
    }
  }
}

// Room for two bytes is required before a character is fetched, so none is taken from the input
// that might not fit. A run of single-byte characters thus fills only 4 of 5 bytes, and a room
// below 2 gives 0 bytes and fe_class_none, just as exhausted input does.
std::uint8_t codec_read(fe_context* context, fe_codec* c, std::uint8_t* destination, std::uint32_t* room) {
  const std::uint32_t space = *room;
  std::uint32_t written = 0;
  std::uint8_t run = fe_class_none;
  while (space - written >= 2) {
    fe_held_char ch{};
    if (c->held.cls != fe_class_none) {
      ch = c->held;
      c->held.cls = fe_class_none;
    } else if (!codec_next(context, c, &ch)) {
      break;
    }
    if (ch.cls == codec_run_end) {
      if (run != fe_class_none) break;
      continue;
    }
    if (run == fe_class_none) {
      run = ch.cls;
    } else if (ch.cls != run) {
      // The character is already consumed from the input, so it is kept and becomes the first one
      // of the next read.
      c->held = ch;
      break;
    }
    const bool single = ch.cls == fe_class_digits || ch.cls == fe_class_letters || ch.cls == fe_class_phonetic;
    destination[written++] = ch.bytes[0];
    if (!single) destination[written++] = ch.bytes[1];
    // Symbols are delivered one per call, even when several stand in a row.
    if (ch.cls == fe_class_symbol) break;
  }
  *room = written;
  return run;
}

// Gives the position of the first character not yet delivered. After two letters and a held
// three-byte character the input stands at 5, and the result is 5 - 0 - 3 = 2.
std::uint32_t codec_position(fe_context*, fe_codec* c) {
  std::uint32_t held = c->held.cls != fe_class_none ? c->held.source_length : 0;
  return c->input->ops->position(c->input) - c->pending_count - held;
}

// Pending and held data belong to the old position; if they were kept, the next read would begin
// with a character from there. code_point needs no reset, as a new sequence overwrites it before
// use.
void codec_set_position(fe_context*, fe_codec* c, std::uint32_t position) {
  c->input->ops->set_position(c->input, position);
  c->pending_count = 0;
  c->utf8_expected = 0;
  c->held.cls = fe_class_none;
}

void codec_release(fe_context* context, fe_codec* c) {
  // Sections were taken before the record: the record goes first, then the sections.
  fe_stream* to_unicode = c->to_unicode;
  // Both pointers are copied out first because the record that holds them is freed before the
  // sections are released.
  fe_stream* extra = c->extra;
  const bool own_tables = c->kind == fe_codec_kind_gbk || c->kind == fe_codec_kind_big5;
  if (own_tables && c->kind == fe_codec_kind_gbk && c->tables != nullptr) {
    // The shared tables point at this codec's sections, so the pointers are cleared before the
    // sections go.
    c->tables->gbk_to_unicode = nullptr;
    c->tables->gb18030_ranges = nullptr;
  }
  fe_free_high(sizeof(fe_codec), context->heap);
  if (own_tables) {
    fe_stream_release(extra, context);
    fe_stream_release(to_unicode, context);
  }
}

// Big5: the saved input bytes of the unit's hanzi, whole pairs only.
void codec_unit_big5(fe_unit_text* t) {
  std::uint16_t n = 0;
  while (n < t->saved_length && t->saved != nullptr) {
    const std::uint16_t size = t->saved[n] >= 0x81 && n + 1 < t->saved_length ? 2 : 1;
    if (n + size > t->capacity) break;
    n = static_cast<std::uint16_t>(n + size);
  }
  if (n != 0) fe_memmove(n, t->saved, t->text);
  t->length = n;
}

// UTF-16: single bytes below 0x80 as themselves, pairs through the GBK-to-Unicode section.
void codec_unit_utf16(fe_context* context, fe_codec* c, fe_unit_text* t) {
  constexpr std::uint16_t room_max = 1152;
  // A single byte grows to two, so writing straight into the text would overwrite input not yet
  // read. The local buffer also caps the result at 1152 bytes.
  std::uint8_t out[room_max];
  const std::uint16_t room = t->capacity < room_max ? t->capacity : room_max;
  // This section is opened by fe_codec_gbk, which stores it in the tables, and it is cleared when
  // that codec is released. While it is null, two-byte characters are dropped and single bytes
  // still convert.
  fe_stream* table = c->tables != nullptr ? c->tables->gbk_to_unicode : nullptr;
  std::uint16_t written = 0;
  for (std::uint16_t i = 0; i < t->length && context->status != 0;) {
    const std::uint8_t b = t->text[i];
    std::uint32_t u = 0;
    if (b < 0x80) {
      u = b;
      ++i;
    } else if (b >= 0x81 && b <= 0xFE && i + 1 < t->length && t->text[i + 1] >= 0x40 && t->text[i + 1] <= 0xFE) {
      if (table != nullptr) u = codec_u16_at(context, table, 382u * (b - 0x81u) + 2u * (t->text[i + 1] - 0x40u));
      i = static_cast<std::uint16_t>(i + 2);
    } else {
      ++i;
    }
    // A zero here means unmapped, except for a zero byte in the text, which is kept as a code unit
    // of 0.
    if (u == 0 && b != 0) continue;
    if (written + 2 > room) break;
    out[written++] = static_cast<std::uint8_t>(c->big_endian != 0 ? u >> 8 : u);
    out[written++] = static_cast<std::uint8_t>(c->big_endian != 0 ? u : u >> 8);
  }
  fe_memcpy(t->text, out, written);
  t->length = written;
}

void codec_unit_text(fe_context* context, fe_codec* c, fe_unit_text* t) {
  if (t->length > t->capacity) t->length = t->capacity;
  if (c->kind == fe_codec_kind_big5)
    codec_unit_big5(t);
  else if (c->kind == fe_codec_kind_utf16)
    codec_unit_utf16(context, c, t);
}

const fe_codec_ops codec_ops = {codec_release, codec_position, codec_set_position, codec_read, codec_unit_text};

fe_codec* codec_make(fe_context* context, fe_codec_kind kind, fe_conv_tables* tables, fe_input* input) {
  auto* c = static_cast<fe_codec*>(fe_alloc_high(sizeof(fe_codec), context->heap));
  if (c == nullptr) return nullptr;
  // The zero fill is the start state the feeders rely on: no pending bytes, no continuation
  // expected and no held character.
  fe_memzero(sizeof(fe_codec), c);
  c->ops = &codec_ops;
  c->kind = kind;
  c->tables = tables;
  c->input = input;
  return c;
}

// Opens the codec's two sections (the second only when asked for) before its record.
fe_codec* codec_with_sections(fe_context* context, fe_codec_kind kind, fe_stream_set* resources, fe_conv_tables* tables,
                              fe_input* input, const fe_id* first_id, const fe_id* second_id, bool second_needs_first) {
  // A section that is not found leaves a null pointer and the codec is still made; only a status
  // of 0 gives up. The failure paths release in reverse order of opening.
  fe_stream* first = fe_find_section(resources, context, first_id);
  if (context->status == 0) return nullptr;
  fe_stream* second = nullptr;
  if (first != nullptr || !second_needs_first) {
    second = fe_find_section(resources, context, second_id);
    if (context->status == 0) {
      fe_stream_release(first, context);
      return nullptr;
    }
  }
  fe_codec* c = codec_make(context, kind, tables, input);
  if (c == nullptr) {
    fe_stream_release(second, context);
    fe_stream_release(first, context);
    return nullptr;
  }
  c->to_unicode = first;
  c->extra = second;
  return c;
}

}  // namespace

const fe_input_ops fe_buffer_input_ops = {nullptr, buffer_position, buffer_set_position, buffer_get_block, buffer_consume};

// Also publishes its sections through the shared tables, where codec_unit_utf16 looks for its
// mapping. The ranges are opened even without the main table, since four-byte sequences are
// decoded without it.
fe_codec* fe_codec_gbk(fe_context* context, fe_stream_set* resources, fe_conv_tables* tables, fe_input* input) {
  fe_codec* c = codec_with_sections(context, fe_codec_kind_gbk, resources, tables, input, &fe_gbk_to_unicode_id,
                                    &fe_gb18030_ranges_id, false);
  if (c != nullptr && tables != nullptr) {
    tables->gbk_to_unicode = c->to_unicode;
    tables->gb18030_ranges = c->extra;
  }
  return c;
}

// The extra section is opened only if the main one exists, because codec_feed_big5 drops a pair
// before reaching the extra lookup when there is no main table.
fe_codec* fe_codec_big5(fe_context* context, fe_stream_set* resources, fe_conv_tables* tables, fe_input* input) {
  return codec_with_sections(context, fe_codec_kind_big5, resources, tables, input, &fe_big5_to_unicode_id,
                             &fe_big5_extra_id, true);
}

fe_codec* fe_codec_ascii(fe_context* context, fe_input* input) {
  return codec_make(context, fe_codec_kind_ascii, nullptr, input);
}

fe_codec* fe_codec_phonetic(fe_context* context, fe_input* input) {
  return codec_make(context, fe_codec_kind_phonetic, nullptr, input);
}

fe_codec* fe_codec_utf8(fe_context* context, fe_conv_tables* tables, fe_input* input) {
  return codec_make(context, fe_codec_kind_utf8, tables, input);
}

fe_codec* fe_codec_utf16(fe_context* context, fe_conv_tables* tables, fe_input* input, bool big_endian) {
  fe_codec* c = codec_make(context, fe_codec_kind_utf16, tables, input);
  if (c != nullptr) c->big_endian = big_endian ? 1 : 0;
  return c;
}

// The entries are not copied, so the array and its codecs must outlive the selector. With a count
// of 0 there is no current codec, and the position, read and unit-text calls, which go straight to
// it, must not be made.
fe_cp_selector* fe_cp_selector_create(fe_context* context, fe_codec_entry* entries, std::uint32_t count) {
  auto* s = static_cast<fe_cp_selector*>(fe_alloc_high(sizeof(fe_cp_selector), context->heap));
  if (s == nullptr) return nullptr;
  s->entries = entries;
  s->count = count;
  s->code_page = count != 0 ? entries[0].code_page : 0;
  s->current = count != 0 ? entries[0].codec : nullptr;
  return s;
}

void fe_cp_selector_release(fe_context* context, fe_cp_selector* selector) {
  if (selector != nullptr) fe_free_high(sizeof(fe_cp_selector), context->heap);
}

void fe_cp_select(fe_context* context, fe_cp_selector* selector, std::uint16_t code_page) {
  if (code_page == selector->code_page) return;
  for (std::uint32_t i = 0; i < selector->count; ++i) {
    if (selector->entries[i].code_page != code_page) continue;
    // The position is taken from the old codec before the switch. It excludes pending and held
    // bytes, so the new codec decodes those again in its own code page.
    const std::uint32_t position = selector->current->ops->position(context, selector->current);
    selector->current = selector->entries[i].codec;
    selector->code_page = code_page;
    selector->current->ops->set_position(context, selector->current, position);
    return;
  }
}

void fe_cp_rewind(fe_context* context, fe_cp_selector* selector) { fe_cp_set_position(context, selector, 0); }

std::uint32_t fe_cp_position(fe_context* context, fe_cp_selector* selector) {
  return selector->current->ops->position(context, selector->current);
}

void fe_cp_set_position(fe_context* context, fe_cp_selector* selector, std::uint32_t position) {
  selector->current->ops->set_position(context, selector->current, position);
}

std::uint8_t fe_cp_read(fe_context* context, fe_cp_selector* selector, std::uint8_t* destination, std::uint32_t* room) {
  return selector->current->ops->read(context, selector->current, destination, room);
}

void fe_cp_unit_text(fe_context* context, fe_cp_selector* selector, fe_unit_text* text) {
  selector->current->ops->unit_text(context, selector->current, text);
}

}  // namespace txtfe

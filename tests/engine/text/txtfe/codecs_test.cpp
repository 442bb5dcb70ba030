/*
 * Reads short byte strings through seven codecs behind one code page selector and compares the
 * classed runs with expected text. A resource built in memory supplies conversion tables with just
 * a handful of characters. The codecs share a single input whose block size can be lowered, which
 * splits characters across reads. Most tests call put to set the text and code page, then drain it
 * with runs. The last test goes the other way and turns internal text into the encoding of the
 * selected page.
 */
#include "engine/text/txtfe/codecs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/text/txtfe/testutil/resource_file.h"

namespace codecs_test {

using namespace txtfe;

// Stores v low byte first. The vector must already reach at + 1, since nothing is resized here.
void codecs_put_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A double-byte-to-Unicode section (191 trail bytes per lead byte from 0x81).
std::vector<std::uint8_t> to_unicode(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& pairs) {
  // 126 lead bytes (0x81 to 0xFE) times 191 trail bytes (0x40 to 0xFE) of two bytes each. Entries
  // left at zero count as unmapped, which the tests for dropped pairs rely on.
  std::vector<std::uint8_t> b(382 * 126, 0);
  // For 0xA3C1 the row is 0xA3 - 0x81 = 34 and the column 0xC1 - 0x40 = 129, so the value lands at
  // 382 * 34 + 2 * 129 = 13246. A lead below 0x81 or a trail below 0x40 would wrap to an index
  // outside the vector.
  for (const auto& p : pairs) codecs_put_u16(b, 382 * ((p.first >> 8) - 0x81) + 2 * ((p.first & 0xFF) - 0x40), p.second);
  return b;
}

// Puts a 16-byte head before the data: a zero word, then type, first code point and count.
std::vector<std::uint8_t> codecs_table(std::uint32_t type, std::uint32_t first, std::uint32_t count,
                                       const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b(16, 0);
  txtfe_testutil::put_u32(b, 4, type);
  txtfe_testutil::put_u32(b, 8, first);
  txtfe_testutil::put_u32(b, 12, count);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<std::uint8_t> codecs_resource() {
  using txtfe_testutil::section;
  // Further table from U+FF00, sparse: comma, A, B.
  std::vector<std::uint8_t> further = {3, 0, 0, 0, 0x0C, 0, 0xA3, 0xAC, 0x21, 0, 0xA3, 0xC1, 0x22, 0, 0xA3, 0xC2};
  // Four-byte ranges: index 0 gives U+0080 (the euro sign's byte), from index 100 unmapped.
  std::vector<std::uint8_t> ranges(4 + 8 + 8, 0);
  // The layout is a count, the starting indexes 0 and 100, then one code point for each range.
  // Bytes 81 30 81 31 have index 1 and give 0x80 + 1 = U+0081. Bytes 82 30 81 30 have index 12600,
  // fall into the second range and, its code point being 0, map to nothing.
  txtfe_testutil::put_u32(ranges, 0, 2);
  txtfe_testutil::put_u32(ranges, 4, 0);
  txtfe_testutil::put_u32(ranges, 8, 100);
  txtfe_testutil::put_u32(ranges, 12, 0x80);
  txtfe_testutil::put_u32(ranges, 16, 0);
  // Big5 extra: 0x8140 gives U+4E00.
  std::vector<std::uint8_t> extra = {1, 0, 0, 0, 0x00, 0x4E, 0, 0, 0x81, 0x40};
  // The table for U+4E00 is dense, two GBK bytes per character. The one from U+FF00 is sparse: its
  // data starts with its own count of 3, so the count in the head stays 0, and offset 0x0C stands
  // for U+FF0C, which gives A3 AC.
  return txtfe_testutil::resource_bytes({
      section{fe_range_table_ids[0], codecs_table(1, 0x4E00, 1, {0xD2, 0xBB})},
      section{fe_further_table_id, codecs_table(2, 0xFF00, 0, further)},
      section{fe_gbk_to_unicode_id, to_unicode({{0xA3C1, 0xFF21}, {0xA3C2, 0xFF22}, {0xA3AC, 0xFF0C}, {0xD2BB, 0x4E00}})},
      section{fe_gb18030_ranges_id, ranges},
      section{fe_big5_to_unicode_id, to_unicode({{0xA440, 0x4E00}, {0xA141, 0xFF0C}})},
      section{fe_big5_extra_id, extra},
  });
}

// An input source that hands out at most `block` bytes at a time.
struct chunked {
  // Must stay the first member: chunked_get_block casts the fe_input pointer it receives back to
  // the whole struct.
  fe_input input{};
  std::uint32_t block = 0;
};
// Points at the current position and returns what is left, capped at the block size. It does not
// advance; consume does that separately.
std::uint32_t chunked_get_block(fe_input* input, const std::uint8_t** bytes) {
  auto* self = reinterpret_cast<chunked*>(input);
  *bytes = input->text + input->position;
  // Unsigned, so the position must not be beyond the length.
  std::uint32_t left = input->length - input->position;
  return left < self->block ? left : self->block;
}
// Everything but the block fetch is borrowed from the plain buffer input, so position and
// consumption behave as they do there.
const fe_input_ops chunked_ops = {nullptr, fe_buffer_input_ops.position, fe_buffer_input_ops.set_position,
                                  chunked_get_block, fe_buffer_input_ops.consume};

// Holds the codecs, their tables and the one input they read from. The same world can take many
// texts in turn through put.
struct codecs_world : txtfe_testutil::resource_world {
  fe_stream_set* set = nullptr;
  fe_listener* listeners = nullptr;
  fe_conv_tables tables{};
  chunked source;
  fe_codec_entry entries[7]{};
  fe_cp_selector* selector = nullptr;
  // Owns the bytes that the input points into, so it must not change while a text is being read.
  std::string text;

  // Without sections the resource is valid but empty, and creating the conversion tables is still
  // expected to succeed.
  explicit codecs_world(bool with_sections = true)
      : resource_world(with_sections ? codecs_resource() : txtfe_testutil::resource_bytes({}), 0, 0, 0) {
    set = fe_stream_set_open(1, context, &resource);
    EXPECT_TRUE(fe_conv_tables_create(context, &tables, set, &listeners));
    source.input.ops = &chunked_ops;
    // Larger than any text here, so a text arrives in one block unless a test lowers the value.
    source.block = 1u << 30;
    fe_input* in = &source.input;
    // Runs parallel to the codec list below: entry i pairs pages[i] with codecs[i], so both must
    // keep the same order.
    const std::uint16_t pages[7] = {936, 950, 437, 23456, 65001, 1200, 1201};
    fe_codec* codecs[7] = {fe_codec_gbk(context, set, &tables, in), fe_codec_big5(context, set, &tables, in),
                           fe_codec_ascii(context, in),          fe_codec_phonetic(context, in),
                           fe_codec_utf8(context, &tables, in),  fe_codec_utf16(context, &tables, in, false),
                           fe_codec_utf16(context, &tables, in, true)};
    for (int i = 0; i < 7; ++i) entries[i] = {pages[i], codecs[i]};
    selector = fe_cp_selector_create(context, entries, 7);
  }
  // Copies the text before taking its address, then selects and rewinds. The rewind matters when a
  // world is reused, as the position would otherwise remain where the previous text ended.
  void put(const std::string& bytes, std::uint16_t code_page) {
    text = bytes;
    source.input.text = reinterpret_cast<const std::uint8_t*>(text.data());
    source.input.length = static_cast<std::uint32_t>(text.size());
    fe_cp_select(context, selector, code_page);
    fe_cp_rewind(context, selector);
  }
  // Every run as "class:bytes", joined by "|".
  std::string runs(std::uint32_t room = 64) {
    // Reads until class 0 marks the end of the text. The room given must not exceed the 64 bytes
    // of the local buffer.
    std::string all;
    // The bound turns a codec that never reports the end into a failed comparison instead of a
    // hang; a text with more than 100 runs would be cut.
    for (int guard = 0; guard < 100; ++guard) {
      std::uint8_t out[64];
      // Room on the way in, bytes written on the way out, so it is set again for each read.
      std::uint32_t n = room;
      int cls = fe_cp_read(context, selector, out, &n);
      if (cls == 0) break;
      if (!all.empty()) all += '|';
      all += std::to_string(cls) + ":" + std::string(reinterpret_cast<char*>(out), n);
    }
    return all;
  }
};

// Writes each code unit by itself without checking pairs, which lets a test pass a lone surrogate.
// The braced strings keep zero bytes: U+4E00 in little-endian order is 00 4E.
std::string utf16(const std::u16string& s, bool big_endian) {
  std::string b;
  for (char16_t c : s) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    b += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return b;
}

TEST(TxtfeCodecs, LettersThenDigitsInEveryCodePage) {
  codecs_world w;
  struct row {
    std::uint16_t code_page;
    std::string bytes;
  };
  const row rows[] = {{936, "ABC123"},
                      {950, "ABC123"},
                      {437, "ABC123"},
                      {65001, "ABC123"},
                      {1200, utf16(u"ABC123", false)},
                      {1201, utf16(u"ABC123", true)}};
  for (const row& r : rows) {
    w.put(r.bytes, r.code_page);
    EXPECT_EQ(w.runs(), "5:ABC|3:123") << r.code_page;
    // The position counts source bytes, not characters: 6 for the single-byte texts but 12 for
    // UTF-16.
    EXPECT_EQ(fe_cp_position(w.context, w.selector), r.bytes.size()) << r.code_page;
  }
}

TEST(TxtfeCodecs, RunsOfTheSameText) {
  codecs_world w;
  struct row {
    std::uint16_t code_page;
    std::string bytes;
    std::string runs;
  };
  // Expected bytes are in the internal GBK form, whatever the source page. Big5 A4 40 goes to
  // U+4E00 and from there to D2 BB, while full-width letters come out as plain ASCII. Some
  // literals are split because a hex escape would otherwise swallow a following letter such as a
  // or b.
  const row rows[] = {
      {936, ",,", "2:\xA3\xAC|2:\xA3\xAC"},                        // two marks, two reads
      {936, "\xA3\xC1\xA3\xC2", "5:AB"},                             // full-width letters
      {936, "\xD2\xBB" "a", "6:\xD2\xBB|5:a"},
      {936, "\x81\x30\x81\x30", "2:\xA2\xE3"},                      // four-byte index 0: U+0080
      {936, "\x81\x30\x81\x31" "x", "5:x"},                         // index 1 of the same range: U+0081, no class
      {936, "\x82\x30\x81\x30" "x", "5:x"},                         // unmapped range
      {936, "\xA3\x20" "x", "5:x"},                                 // a pair with a bad second byte is dropped
      {950, "\xA4\x40\xA1\x41", "6:\xD2\xBB|2:\xA3\xAC"},
      {950, "\x81\x40", "6:\xD2\xBB"},                              // from the extra table
      {950, "\x82\x40" "b", "5:b"},                                 // no mapping: dropped
      {65001, "\xEF\xBC\xA1\xEF\xBC\xA2" "1", "5:AB|3:1"},           // U+FF21 U+FF22
      {65001, "\x80\xBF" "a", "5:a"},                               // stray continuation bytes skipped
      {65001, "\xE4\xB8\x80", "6:\xD2\xBB"},
      {437, "a\rb", "5:ab"},                                        // control bytes skipped
      {23456, "abc\x44" "d", "8:abc|8:d"},                          // an unmapped byte ends the run
      {23456, "\x44\x34\x85", "8:\xCF" "e"},
      {1200, utf16(u"\xDC00" "a", false), "5:a"},                   // a lone low surrogate has no class
  };
  for (const row& r : rows) {
    w.put(r.bytes, r.code_page);
    EXPECT_EQ(w.runs(), r.runs) << r.code_page << " " << r.bytes;
  }
}

TEST(TxtfeCodecs, GbkWithoutTablesCopiesGb2312Pairs) {
  codecs_world w(false);
  // A3 C1 and A3 B1 are narrowed to A and 1, B0 A1 and A1 A2 are copied as they are, and 81 40 is
  // dropped because it lies outside GB2312.
  w.put("\xA3\xC1\xA3\xB1\xB0\xA1\xA1\xA2\x81\x40" "z", 936);
  EXPECT_EQ(w.runs(), "5:A|3:1|6:\xB0\xA1|2:\xA1\xA2|5:z");
}

TEST(TxtfeCodecs, ASurrogatePairSplitAcrossBlocksIsOneCharacter) {
  codecs_world w;
  // Blocks of 1 and 3 bytes end inside a code unit, blocks of 2 end between the two surrogates,
  // and 64 holds the whole text.
  for (std::uint32_t block : {1u, 2u, 3u, 64u}) {
    w.source.block = block;
    w.put(utf16(u"a\xD83D\xDE00" "b", false), 1200);
    EXPECT_EQ(w.runs(), "5:ab") << block;  // U+1F600 has no class: skipped whole
    // Ends with the pair so that the last code point is the emoji and not a letter after it:
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    w.put(utf16(u"a\xD83D\xDE00", false), 1200);
    EXPECT_EQ(w.runs(), "5:a");
    EXPECT_EQ(w.tables.last_code_point, 0x1F600u) << block;
  }
}

TEST(TxtfeCodecs, RunsStopWhenRoomRunsOut) {
  codecs_world w;
  w.put("abcdef", 437);
  // After abc one of the four bytes is left, too few for a two-byte character, so the run ends
  // there.
  EXPECT_EQ(w.runs(4), "5:abc|5:def");  // stops with under 2 bytes of room left
}

TEST(TxtfeCodecs, ChangingTheCodePageKeepsTheBytePosition) {
  codecs_world w;
  // One byte per block also splits the pair A4 40 across two fetches.
  w.source.block = 1;
  w.put("ab,\xA4\x40", 936);
  std::uint8_t out[16];
  std::uint32_t n = sizeof out;
  ASSERT_EQ(fe_cp_read(w.context, w.selector, out, &n), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "ab");
  EXPECT_EQ(fe_cp_position(w.context, w.selector), 2u);  // the comma is held, not counted
  fe_cp_select(w.context, w.selector, 950);
  EXPECT_EQ(fe_cp_position(w.context, w.selector), 2u);
  // The held comma is read again by the new codec, and A4 40 has a mapping only in the Big5
  // section, so the result shows that no byte was lost or decoded under the old page.
  EXPECT_EQ(w.runs(), "2:\xA3\xAC|6:\xD2\xBB");
  // Unknown code pages and the current one change nothing.
  fe_cp_select(w.context, w.selector, 1252);
  // 1252 is not among the seven entries, so the previous selection stays.
  EXPECT_EQ(w.selector->code_page, 950);
}

TEST(TxtfeCodecs, UnitTextInEachCodecsOwnEncoding) {
  codecs_world w;
  const std::string internal = "A\xD2\xBB" "1\xA3\xAC";  // A, U+4E00, 1, the full-width comma
  // Differs from the internal text on purpose: the Big5 rows must return these bytes, which shows
  // they are taken from the saved source and not converted.
  const std::string saved = "\xA4\x40\xA4\x40";
  struct row {
    std::uint16_t code_page;
    std::uint16_t capacity;
    std::string text;
  };
  // The capacity is in bytes. With 7, three UTF-16 characters take 6 and the comma would need 8,
  // so it is left out; with 1 not even one character fits.
  const row rows[] = {
      {936, 64, internal},
      {65001, 64, internal},
      {437, 64, internal},
      {23456, 64, internal},
      {950, 64, saved},
      {950, 3, "\xA4\x40"},  // whole pairs only
      {1200, 64, utf16(u"A\x4E00" "1\xFF0C", false)},
      {1201, 64, utf16(u"A\x4E00" "1\xFF0C", true)},
      {1200, 7, utf16(u"A\x4E00" "1", false)},  // cut at a character
      {1200, 1, ""},
  };
  for (const row& r : rows) {
    std::uint8_t buffer[64] = {};
    std::memcpy(buffer, internal.data(), internal.size());
    // The buffer is both source and destination, and length changes from the 6 internal bytes to
    // the size of the result, 8 for UTF-16 with enough room.
    fe_unit_text t{buffer, static_cast<std::uint16_t>(internal.size()), r.capacity,
                   reinterpret_cast<const std::uint8_t*>(saved.data()), static_cast<std::uint16_t>(saved.size())};
    // The empty text is there just to select the code page.
    w.put("", r.code_page);
    fe_cp_unit_text(w.context, w.selector, &t);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), t.length), r.text) << r.code_page << " " << r.capacity;
  }
  // A pair the GBK-to-Unicode section has no mapping for is dropped; so is a lone lead byte.
  std::uint8_t buffer[8] = {'a', 0xB0, 0xA1, 'b', 0x81};
  fe_unit_text t{buffer, 5, 8, nullptr, 0};
  w.put("", 1200);
  fe_cp_unit_text(w.context, w.selector, &t);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), t.length), utf16(u"ab", false));
}

}  // namespace codecs_test

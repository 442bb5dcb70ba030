#pragma once
// Character classes of the front end's internal text (GBK, ASCII letters and digits as single
// bytes) and the conversions into it: single bytes, Unicode code points through the resource's
// Unicode-to-GBK range tables, and the phonetic font's byte map.
#include <cstdint>

#include "engine/text/txtfe/heap.h"
#include "engine/text/txtfe/resource.h"

namespace txtfe {

enum fe_char_class : std::uint8_t {
  fe_class_none = 0,
  fe_class_symbol = 2,
  fe_class_digits = 3,
  fe_class_letters = 5,
  fe_class_hanzi = 6,
  fe_class_phonetic = 8,
};

// Section ids of the conversion tables.
extern const fe_id fe_range_table_ids[6];
extern const fe_id fe_further_table_id;
extern const fe_id fe_gbk_to_unicode_id;
extern const fe_id fe_big5_to_unicode_id;
extern const fe_id fe_gb18030_ranges_id;
extern const fe_id fe_big5_extra_id;

// A Unicode-to-GBK range table: dense (type 1, two GBK bytes per code point from first) or sparse
// (type 2, n sorted {u16 code point - first, two GBK bytes}). A missing section is absent.
struct fe_range_table {
  fe_stream* section;
  std::uint32_t type;
  std::uint32_t first;
  std::uint32_t count;
  std::uint32_t entries;  // sparse tables: n
};

struct fe_conv_tables {
  std::uint8_t hong_kong;
  std::uint8_t taiwan;
  fe_range_table ranges[6];
  fe_range_table further;
  fe_stream* gbk_to_unicode;  // set by the GBK codec
  fe_stream* gb18030_ranges;  // set by the GBK codec
  std::uint32_t last_code_point;
  fe_stream_set* resources;
  fe_listener** listeners;
};

// Opens the seven range tables and listens for the Hong Kong and Taiwan rules; false only when
// the work area is exhausted or a read failed (status word).
bool fe_conv_tables_create(fe_context* context, fe_conv_tables* tables, fe_stream_set* resources,
                           fe_listener** listeners);
void fe_conv_tables_release(fe_context* context, fe_conv_tables* tables);

// The GBK bytes of a code point in a table, false when the table has none.
bool fe_lookup_range_table(fe_context* context, const fe_range_table* table, std::uint32_t code_point,
                           std::uint8_t* gbk);

// Writes one or two bytes of the internal text for a byte or a code point and answers the class.
std::uint8_t fe_ascii_class(std::uint8_t c, std::uint8_t* destination);
std::uint8_t fe_from_unicode(std::uint32_t code_point, fe_context* context, fe_conv_tables* tables,
                             std::uint8_t* destination);
// The class of an internal double-byte character; digits and letters of the 0xA3 row are written
// back as single ASCII bytes (destination[0]).
std::uint8_t fe_gbk_class(std::uint8_t b0, std::uint8_t b1, bool hong_kong, std::uint8_t* destination);

// The phonetic font's byte map (bytes 40..160; 0 for the others).
std::uint8_t fe_phonetic_byte(std::uint8_t b);

}  // namespace txtfe

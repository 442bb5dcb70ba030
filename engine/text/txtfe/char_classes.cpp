/*
 * Turns one Unicode code point into a character class plus one or two bytes, using small built-in
 * lists and tables read from resource sections. The tables must be opened before any conversion
 * and released afterwards; in between, a parameter listener can switch the Hong Kong and Taiwan
 * flags that steer the conversion. A code point passes through the fixed replacements and
 * single-byte cases first, then the tables, and the pair found there is classified last. A failed
 * read shows up as a zero context status, which callers must tell apart from a plain miss.
 */
#include "engine/text/txtfe/char_classes.h"

#include "engine/text/txtfe/names.h"

namespace txtfe {

// The order matters: id i fills ranges[i], and a conversion takes the first range table that has
// the code point.
const fe_id fe_range_table_ids[6] = {
    {0x7f6d6595, 0xf281, 0x43b0, {0x9e, 0xe5, 0x6d, 0xd8, 0x9a, 0x42, 0x05, 0x48}},
    {0x6e492b86, 0x24a7, 0x4a41, {0xa9, 0xef, 0x6b, 0x79, 0x89, 0xb8, 0x96, 0x28}},
    {0x6c27173b, 0x61a9, 0x4a6f, {0xb2, 0x19, 0x7c, 0x17, 0x93, 0xd6, 0x1a, 0x8f}},
    {0x18c9471b, 0x457f, 0x4315, {0xb1, 0x77, 0x04, 0xc9, 0xa1, 0x1a, 0x14, 0x68}},
    {0xf75b8f6d, 0xd8f6, 0x4d92, {0xae, 0xe7, 0x1b, 0x95, 0x9e, 0x57, 0x72, 0x0b}},
    {0xee7f32a0, 0xd87d, 0x4d9d, {0xbd, 0x6c, 0x1a, 0x07, 0xcd, 0x96, 0xc4, 0xd2}}};
const fe_id fe_further_table_id = {0xc8b3a238, 0x7601, 0x4c05, {0x96, 0xe1, 0x02, 0x8e, 0x0e, 0x52, 0x97, 0xbb}};
const fe_id fe_gbk_to_unicode_id = {0x79056e6e, 0xf29d, 0x430c, {0x9e, 0x74, 0x69, 0x97, 0x9a, 0x5b, 0x8e, 0x50}};
const fe_id fe_big5_to_unicode_id = {0x2dce3fe5, 0x19ea, 0x4b6a, {0x93, 0xf9, 0x32, 0xee, 0x72, 0xb2, 0xee, 0xcd}};
const fe_id fe_gb18030_ranges_id = {0x611c81aa, 0xd141, 0x4bbc, {0xb1, 0x3e, 0x30, 0xa6, 0x50, 0x98, 0xcb, 0x30}};
const fe_id fe_big5_extra_id = {0x9a8130c2, 0xeece, 0x4d4d, {0x8f, 0x89, 0x42, 0xe7, 0xfe, 0x10, 0xdc, 0x2d}};

namespace {

// Names are compared by pointer, so only the shared name constants match, not an equal string
// stored elsewhere. Any nonzero value is stored as 1, and other parameters are ignored.
std::intptr_t classes_on_param(fe_context*, void* user, const char* name, std::intptr_t value) {
  auto* tables = static_cast<fe_conv_tables*>(user);
  if (name == fe_name_hong_kong) tables->hong_kong = value != 0 ? 1 : 0;
  if (name == fe_name_taiwan) tables->taiwan = value != 0 ? 1 : 0;
  return 0;
}

// Returns false only when the context status is 0. A section that is absent without an error still
// counts as success and leaves a zeroed table, which later lookups treat as a miss.
bool classes_open_table(fe_context* context, fe_stream_set* resources, const fe_id* id, fe_range_table* table) {
  fe_memzero(sizeof(fe_range_table), table);
  fe_stream* s = fe_find_section(resources, context, id);
  if (context->status == 0) return false;
  if (s == nullptr) return true;
  // Skips the first four bytes of the section; the three numbers read next end at offset 16, where
  // the data of a type 1 table starts.
  s->cursor = s->start + 4;
  table->type = fe_read_u32(s, context);
  table->first = fe_read_u32(s, context);
  table->count = fe_read_u32(s, context);
  // Only type 2 has this fourth number, so its entries start at offset 20 instead of 16.
  if (table->type == 2) table->entries = fe_read_u32(s, context);
  if (context->status == 0) {
    fe_stream_release(s, context);
    return false;
  }
  // Set only after the whole header was read, so a table that failed to open never points to the
  // section released above.
  table->section = s;
  return true;
}

struct small_form {
  std::uint16_t from;
  std::uint16_t to;
};

// Consulted only after the range tables gave no result, or were skipped for Hong Kong; the
// replacement is then sought in the further table alone. For example, 0xFE50 is looked up as
// 0xFF0C.
constexpr small_form small_forms[] = {
    {0xFE30, 0x2236}, {0xFE50, 0xFF0C}, {0xFE51, 0x3001}, {0xFE52, 0xFF0E}, {0xFE54, 0xFF1B}, {0xFE55, 0xFF1A},
    {0xFE56, 0xFF1F}, {0xFE57, 0xFF01}, {0xFE59, 0xFF08}, {0xFE5A, 0xFF09}, {0xFE5B, 0xFF5B}, {0xFE5C, 0xFF5D},
    {0xFE5D, 0x3014}, {0xFE5E, 0x3015}, {0xFE5F, 0xFF03}, {0xFE60, 0xFF06}, {0xFE61, 0xFF0A}, {0xFE62, 0xFF0B},
    {0xFE63, 0xFF0D}, {0xFE64, 0xFF1C}, {0xFE65, 0xFF1E}, {0xFE66, 0xFF1D}, {0xFE68, 0xFF3C}, {0xFE69, 0xFF04},
    {0xFE6A, 0xFF05}, {0xFE6B, 0xFF20}};

struct phonetic_point {
  std::uint16_t code_point;
  std::uint8_t byte;
};

// Each of these gives a single byte of the letters class and never reaches the tables, so 0x0259
// and 0x01DD both end as 0xC1.
constexpr phonetic_point phonetic_points[31] = {
    {0x0192, 0x83}, {0x0160, 0x8A}, {0x0152, 0x8C}, {0x0161, 0x9A}, {0x0153, 0x9C}, {0x0178, 0x9F}, {0x00A0, 0xA0},
    {0x00AD, 0xAD}, {0x00E6, 0xE6}, {0x00F0, 0xF0}, {0x014B, 0xC0}, {0x019F, 0xCC}, {0x01DD, 0xC1}, {0x01F3, 0xC8},
    {0x0251, 'a'},  {0x0254, 0xC3}, {0x0259, 0xC1}, {0x025B, 0xC4}, {0x0261, 'g'},  {0x026A, 'i'},  {0x0283, 0xC5},
    {0x028A, 'u'},  {0x028C, 0xC6}, {0x0292, 0xC7}, {0x02A3, 0xC8}, {0x02A4, 0xC9}, {0x02A6, 0xCA}, {0x02A7, 0xCB},
    {0x02C8, 0xCD}, {0x02CC, 0xCE}, {0x02D0, 0xCF}};

struct taiwan_form {
  std::uint16_t from;
  std::uint16_t to;
};

constexpr taiwan_form taiwan_forms[] = {{0x5D01, 0x574E}, {0x6F27, 0x524D}, {0x823A, 0x5CAC}, {0x8914, 0x798F}};

// The phonetic font's map for bytes 40..160 (index b - 40): pairs {byte, result} and runs.
std::uint8_t classes_phonetic_map(std::uint8_t b) {
  if (b >= 0x61 && b <= 0x7A) return b;
  if (b >= 0x81 && b <= 0x84) return 0x61;
  if (b >= 0x85 && b <= 0x88) return 0x65;
  if (b >= 0x89 && b <= 0x8C) return 0x69;
  if (b >= 0x8D && b <= 0x90) return 0x6F;
  if (b >= 0x91 && b <= 0x98) return 0x75;
  if (b >= 0x99 && b <= 0x9C) return 0x6D;
  if (b >= 0x9D && b <= 0xA0) return 0x6E;
  // The bytes that no run above covers, searched one by one. A byte in neither, such as 0x7E,
  // gives 0.
  static constexpr std::uint8_t pairs[][2] = {
      {0x28, 0x28}, {0x29, 0x29}, {0x2C, 0x2C}, {0x2D, 0x2D}, {0x2E, 0x2E}, {0x2F, 0x2F}, {0x34, 0xCF}, {0x35, 0xCD},
      {0x36, 0x21}, {0x37, 0xCE}, {0x38, 0x3F}, {0x39, 0xCE}, {0x3A, 0xCF}, {0x3B, 0x3B}, {0x3F, 0x55}, {0x40, 0x53},
      {0x41, 0xE6}, {0x42, 0x61}, {0x43, 0xC3}, {0x45, 0xC1}, {0x46, 0xC5}, {0x49, 0x69}, {0x4A, 0x75}, {0x4E, 0xC0},
      {0x50, 0xCC}, {0x51, 0xC6}, {0x52, 0xC3}, {0x53, 0xC3}, {0x54, 0xF0}, {0x55, 0x75}, {0x56, 0xC7}, {0x57, 0xCC},
      {0x59, 0xC4}, {0x5A, 0xC4}, {0x5B, 0xC1}, {0x5E, 0x67}, {0x60, 0xCD}, {0x7B, 0x2D}, {0x7C, 0x7C}, {0x7D, 0x5C}};
  for (const auto& p : pairs)
    if (p[0] == b) return p[1];
  return 0;
}

}  // namespace

std::uint8_t fe_phonetic_byte(std::uint8_t b) {
  if (b < 40 || b > 160) return 0;
  return classes_phonetic_map(b);
}

bool fe_conv_tables_create(fe_context* context, fe_conv_tables* tables, fe_stream_set* resources,
                           fe_listener** listeners) {
  fe_memzero(sizeof(fe_conv_tables), tables);
  tables->resources = resources;
  tables->listeners = listeners;
  for (int i = 0; i < 6; ++i)
    if (!classes_open_table(context, resources, &fe_range_table_ids[i], &tables->ranges[i])) {
      // Table i has already cleaned up after itself, so only the ones opened before it are
      // released, last first.
      for (int k = i - 1; k >= 0; --k) fe_stream_release(tables->ranges[k].section, context);
      return false;
    }
  // The listener is registered last, once every table is open, so a failure here leaves only
  // sections to give back.
  if (!classes_open_table(context, resources, &fe_further_table_id, &tables->further) ||
      !fe_listen(context, listeners, classes_on_param, tables)) {
    fe_stream_release(tables->further.section, context);
    tables->further.section = nullptr;
    for (int k = 5; k >= 0; --k) fe_stream_release(tables->ranges[k].section, context);
    return false;
  }
  return true;
}

void fe_conv_tables_release(fe_context* context, fe_conv_tables* tables) {
  // Unregistered before the sections go, so the listener's pointer to these tables does not
  // outlive them.
  fe_unlisten(tables->listeners, context->heap);
  fe_stream_release(tables->further.section, context);
  tables->further.section = nullptr;
  for (int k = 5; k >= 0; --k) {
    fe_stream_release(tables->ranges[k].section, context);
    tables->ranges[k].section = nullptr;
  }
}

// Type 1 is a dense array of two-byte results indexed by the distance from `first`; type 2 is a
// list of four-byte entries, key then result, which must be sorted by ascending key for the binary
// search. False means either a miss or a failed read.
bool fe_lookup_range_table(fe_context* context, const fe_range_table* table, std::uint32_t code_point,
                           std::uint8_t* gbk) {
  fe_stream* s = table->section;
  if (s == nullptr || code_point < table->first) return false;
  const std::uint32_t key = code_point - table->first;
  if (table->type == 1) {
    if (key >= table->count) return false;
    // With `first` 0x4E00, code point 0x4E02 has key 2 and is read at offset 16 + 2 * 2 = 20.
    return fe_read(s->start + 16 + 2 * key, s->resource, 2, context, gbk) != 0;
  }
  // Keys in the entries are 16 bits wide, so a larger distance cannot match.
  if (table->type != 2 || key > 0xFFFF) return false;
  std::uint32_t low = 0;
  std::uint32_t high = table->entries;
  while (low < high) {
    std::uint32_t middle = low + (high - low) / 2;
    std::uint8_t entry[4];
    if (fe_read(s->start + 20 + 4 * middle, s->resource, 4, context, entry) == 0) return false;
    // The key is stored low byte first, while the two result bytes are copied in their stored
    // order.
    std::uint32_t k = static_cast<std::uint32_t>(entry[0] | entry[1] << 8);
    if (k == key) {
      gbk[0] = entry[2];
      gbk[1] = entry[3];
      return true;
    }
    if (k > key)
      high = middle;
    else
      low = middle + 1;
  }
  return false;
}

// Symbols fill two bytes, digits and letters only the first, and the none class leaves the
// destination untouched.
std::uint8_t fe_ascii_class(std::uint8_t c, std::uint8_t* destination) {
  auto pair = [destination](std::uint8_t b0, std::uint8_t b1) {
    destination[0] = b0;
    destination[1] = b1;
    return static_cast<std::uint8_t>(fe_class_symbol);
  };
  // These cases must come before the control character test, which would drop tab and line feed,
  // and before the general rule at the end, which would give '$' the pair A3 A4.
  if (c == '\t' || c == '\v' || c == ' ') return pair(0xA1, 0xA1);
  if (c == '\n') return pair(0xDC, 0x87);
  if (c == '$') return pair(0xA1, 0xE7);
  if (c == '~') return pair(0xA1, 0xAB);
  if (c == 0x80) return pair(0xA2, 0xE3);
  if (c < 0x20 || c == 0x7F) return fe_class_none;
  if (c >= '0' && c <= '9') {
    destination[0] = c;
    return fe_class_digits;
  }
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c > 0x80) {
    destination[0] = c;
    return fe_class_letters;
  }
  // Remaining punctuation moves to row A3 by setting the top bit: '!' (0x21) becomes A3 A1.
  return pair(0xA3, static_cast<std::uint8_t>(c | 0x80));
}

// Both bytes are stored first, whatever the class. For digits and letters the first is then
// overwritten and the second keeps its old value, so a caller must use the class to know how many
// bytes count.
std::uint8_t fe_gbk_class(std::uint8_t b0, std::uint8_t b1, bool hong_kong, std::uint8_t* destination) {
  destination[0] = b0;
  destination[1] = b1;
  if (b0 == 0) return fe_class_none;
  if (b0 >= 0xB0 && b0 <= 0xF7 && b1 >= 0xA1) return fe_class_hanzi;
  if (b0 > 0x80 && b1 < 0x80) {
    const int row = (b0 - 0x81) * 8 + (b1 >> 4) - 1;
    const int low = b1 & 0x0F;
    if (hong_kong || (row < 696 && low >= 1 && low <= 9)) return fe_class_hanzi;
    if ((b0 == 0xA8 || b0 == 0xA9) && b1 >= 0x41 && b1 <= 0x7F) return fe_class_symbol;
    return fe_class_none;
  }
  // Full-width digits fold to ASCII by clearing the top bit: A3 B1 becomes 0x31, '1'. The letters
  // below work the same way.
  if (b0 == 0xA3 && b1 >= 0xB0 && b1 <= 0xB9) {
    destination[0] = static_cast<std::uint8_t>(b1 & 0x7F);
    return fe_class_digits;
  }
  if (b0 == 0xA3 && ((b1 >= 0xC1 && b1 <= 0xDA) || (b1 >= 0xE1 && b1 <= 0xFA))) {
    destination[0] = static_cast<std::uint8_t>(b1 & 0x7F);
    return fe_class_letters;
  }
  return fe_class_symbol;
}

std::uint8_t fe_from_unicode(std::uint32_t code_point, fe_context* context, fe_conv_tables* tables,
                             std::uint8_t* destination) {
  std::uint32_t u = code_point;
  // Keeps the code point as passed in, before any replacement below.
  tables->last_code_point = code_point;
  bool replaced = false;
  if (tables->taiwan != 0) {
    for (const taiwan_form& t : taiwan_forms)
      if (t.from == u) {
        u = t.to;
        replaced = true;
        break;
      }
  }
  if (!replaced) {
    if (u <= 0x80) return fe_ascii_class(static_cast<std::uint8_t>(u), destination);
    if (u == 0x20AC) {
      destination[0] = 0xA2;
      destination[1] = 0xE3;
      // The same pair that byte 0x80 gets in the ASCII rules.
      return fe_class_symbol;
    }
  }
  for (const phonetic_point& p : phonetic_points)
    if (p.code_point == u) {
      destination[0] = p.byte;
      return fe_class_letters;
    }
  // Replaced before the lookups, so the circle zero comes out as the character 0x96F6.
  if (u == 0x3007) u = 0x96F6;
  std::uint8_t gbk[2] = {0, 0};
  bool found = false;
  // With the Hong Kong flag set the range tables are skipped, and the further table alone decides.
  if (tables->hong_kong == 0) {
    for (const fe_range_table& t : tables->ranges) {
      if (fe_lookup_range_table(context, &t, u, gbk)) {
        found = true;
        break;
      }
      // A miss moves on to the next table, but a failed read must end the conversion here, or it
      // would pass for a missing character.
      if (context->status == 0) return fe_class_none;
    }
  }
  if (!found) {
    for (const small_form& f : small_forms)
      if (f.from == u) {
        u = f.to;
        break;
      }
    if (u > 0xFFFF) return fe_class_none;
    if (!fe_lookup_range_table(context, &tables->further, u, gbk)) return fe_class_none;
  }
  return fe_gbk_class(gbk[0], gbk[1], tables->hong_kong != 0, destination);
}

}  // namespace txtfe

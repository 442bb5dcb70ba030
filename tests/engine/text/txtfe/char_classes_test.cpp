/*
 * Checks how single bytes, Unicode code points and GBK pairs are sorted into classes and given
 * their GBK or phonetic bytes. The helpers build a small resource with three conversion tables;
 * classes_world opens it as a stream set and creates the tables from that set. The creation also
 * fills the listener list through which fe_notify switches the Taiwan and Hong Kong rules, so a
 * switch stays on for later conversions in the same world until it is taken back.
 */
#include "engine/text/txtfe/char_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/txtfe/names.h"
#include "tests/engine/text/txtfe/testutil/resource_file.h"

namespace char_classes_test {

using namespace txtfe;

// Writes a 16 byte header, with type, first code point and count from byte 4 on, and then the
// data. The dense table (type 1) holds two GBK bytes for each code point; the sparse ones (type 2)
// give count 0 here because their data starts with its own count.
std::vector<std::uint8_t> table_bytes(std::uint32_t type, std::uint32_t first, std::uint32_t count,
                                      const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b(16, 0);
  txtfe_testutil::put_u32(b, 4, type);
  txtfe_testutil::put_u32(b, 8, first);
  txtfe_testutil::put_u32(b, 12, count);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Sparse entries {code point - first, GBK bytes}, sorted.
std::vector<std::uint8_t> sparse(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& entries) {
  std::vector<std::uint8_t> b(4, 0);
  txtfe_testutil::put_u32(b, 0, static_cast<std::uint32_t>(entries.size()));
  for (const auto& e : entries) {
    // The offset goes low byte first, the GBK pair high byte first: {0x4E, 0xDBDC} becomes 4E 00
    // DB DC.
    b.push_back(static_cast<std::uint8_t>(e.first));
    b.push_back(static_cast<std::uint8_t>(e.first >> 8));
    b.push_back(static_cast<std::uint8_t>(e.second >> 8));
    b.push_back(static_cast<std::uint8_t>(e.second));
  }
  return b;
}

// Table 1: dense U+4E00..U+4E02; table 3: sparse from U+5700 (U+574E, U+5750) and U+96F6; the
// further table: sparse from U+FF00 (full-width A, comma).
std::vector<std::uint8_t> classes_resource() {
  using txtfe_testutil::section;
  // Offsets add to the first code point: 0x5700 + 0x3FF6 = 0x96F6. fe_range_table_ids[1] gets no
  // section, which the release test relies on.
  return txtfe_testutil::resource_bytes({
      section{fe_range_table_ids[0], table_bytes(1, 0x4E00, 3, {0xD2, 0xBB, 0xB6, 0xA1, 0xC6, 0xDF})},
      section{fe_range_table_ids[2], table_bytes(2, 0x5700, 0, sparse({{0x4E, 0xDBDC}, {0x50, 0xC7AE}, {0x3FF6, 0xC1E3}}))},
      section{fe_further_table_id, table_bytes(2, 0xFF00, 0, sparse({{0x0C, 0xA3AC}, {0x21, 0xA3C1}}))},
  });
}

struct classes_world : txtfe_testutil::resource_world {
  fe_stream_set* set = nullptr;
  fe_listener* listeners = nullptr;
  fe_conv_tables tables{};
  classes_world() : resource_world(classes_resource(), 0, 0, 0) {
    set = fe_stream_set_open(1, context, &resource);
    EXPECT_TRUE(fe_conv_tables_create(context, &tables, set, &listeners));
  }
  std::string convert(std::uint32_t u, int* cls) {
    std::uint8_t out[2] = {0, 0};
    *cls = fe_from_unicode(u, context, &tables, out);
    if (*cls == 0) return "";
    // Classes 3 and 5 have a one-byte form; the other classes that convert yield a two-byte GBK
    // pair.
    return *cls == 3 || *cls == 5 ? std::string(1, static_cast<char>(out[0])) : std::string(reinterpret_cast<char*>(out), 2);
  }
};

TEST(TxtfeCharClasses, SingleBytes) {
  struct row {
    std::uint8_t c;
    int cls;
    std::string out;
  };
  const row rows[] = {{'A', 5, "A"},         {'z', 5, "z"},          {'7', 3, "7"},          {' ', 2, "\xA1\xA1"},
                      {'\t', 2, "\xA1\xA1"}, {'\v', 2, "\xA1\xA1"},  {'\n', 2, "\xDC\x87"},  {'$', 2, "\xA1\xE7"},
                      {'~', 2, "\xA1\xAB"},  {0x80, 2, "\xA2\xE3"},  {'\r', 0, ""},          {0, 0, ""},
                      {0x7F, 0, ""},         {'(', 2, "\xA3\xA8"},   {'[', 2, "\xA3\xDB"},   {'<', 2, "\xA3\xBC"},
                      {0xC1, 5, "\xC1"},     {0xFF, 5, "\xFF"}};
  for (const row& r : rows) {
    std::uint8_t out[2] = {0, 0};
    int cls = fe_ascii_class(r.c, out);
    EXPECT_EQ(cls, r.cls) << int(r.c);
    if (cls != 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), r.out.size()), r.out) << int(r.c);
    }
  }
}

TEST(TxtfeCharClasses, CodePoints) {
  classes_world w;
  struct row {
    std::uint32_t u;
    int cls;
    std::string out;
  };
  // 4E03 is 4E00 + 3, one past the three dense entries. 10FF21 has the low 16 bits of the
  // full-width A, so its class 0 shows that code points are not cut to 16 bits.
  const row rows[] = {
      {0x4E00, 6, "\xD2\xBB"},   {0x4E02, 6, "\xC6\xDF"},  {0x4E03, 0, ""},  // past the dense count
      {0x4DFF, 0, ""},           {0x574E, 6, "\xDB\xDC"},  {0x5750, 6, "\xC7\xAE"},
      {0x3007, 6, "\xC1\xE3"},   // read as U+96F6
      {0x5D01, 0, ""},           // Taiwan rules off
      {0xFF21, 5, "A"},          {0xFE50, 2, "\xA3\xAC"},  // small comma as the full-width one
      {0x20AC, 2, "\xA2\xE3"},   {0x0259, 5, "\xC1"},      {0x0251, 5, "a"},
      {0x00AD, 5, "\xAD"},       {0x41, 5, "A"},           {0x80, 2, "\xA2\xE3"},
      {0x1F600, 0, ""},          {0x10FF21, 0, ""}};
  for (const row& r : rows) {
    int cls = -1;
    EXPECT_EQ(w.convert(r.u, &cls), r.out) << std::hex << r.u;
    EXPECT_EQ(cls, r.cls) << std::hex << r.u;
  }
  EXPECT_EQ(w.tables.last_code_point, 0x10FF21u);
}

TEST(TxtfeCharClasses, TaiwanAndHongKongRules) {
  classes_world w;
  int cls = 0;
  ASSERT_EQ(fe_notify(&w.listeners, 1, w.context, fe_name_taiwan), 1);
  EXPECT_EQ(w.convert(0x5D01, &cls), "\xDB\xDC");  // as U+574E
  // The code point as passed in is remembered, not the 574E it is read as.
  EXPECT_EQ(w.tables.last_code_point, 0x5D01u);
  // Taiwan is still on here. Hong Kong takes the range tables out, yet the full-width A goes on
  // converting.
  ASSERT_EQ(fe_notify(&w.listeners, 1, w.context, fe_name_hong_kong), 1);
  EXPECT_EQ(w.convert(0x4E00, &cls), "");  // range tables left out
  EXPECT_EQ(w.convert(0xFF21, &cls), "A");
  fe_notify(&w.listeners, 0, w.context, fe_name_hong_kong);
  fe_notify(&w.listeners, 0, w.context, fe_name_taiwan);
  EXPECT_EQ(w.convert(0x4E00, &cls), "\xD2\xBB");
}

TEST(TxtfeCharClasses, ReleaseGivesEverythingBack) {
  txtfe_testutil::resource_world w(classes_resource(), 0, 0, 0);
  fe_stream_set* set = fe_stream_set_open(1, w.context, &w.resource);
  // Both heap marks are taken after the set is opened, which keeps its memory out of the
  // comparison, and before the tables are created, so that whatever they keep would show.
  unsigned char* high = w.context->heap->high_bottom;
  unsigned char* low = w.context->heap->low_top;
  fe_listener* listeners = nullptr;
  fe_conv_tables tables{};
  ASSERT_TRUE(fe_conv_tables_create(w.context, &tables, set, &listeners));
  EXPECT_NE(tables.ranges[0].section, nullptr);
  EXPECT_EQ(tables.ranges[1].section, nullptr);
  fe_conv_tables_release(w.context, &tables);
  EXPECT_EQ(listeners, nullptr);
  EXPECT_EQ(w.context->heap->high_bottom, high);
  EXPECT_EQ(w.context->heap->low_top, low);
}

TEST(TxtfeCharClasses, DoubleByteClasses) {
  struct row {
    std::uint8_t b0, b1;
    bool hong_kong;
    int cls;
  };
  // The flag matters for 81 40, which has class 6 with Hong Kong on and class 0 otherwise.
  // Full-width digits and letters (A3 B0, A3 FA) get the classes 3 and 5 of their single-byte
  // forms.
  const row rows[] = {{0, 0x41, false, 0},    {0xB0, 0xA1, false, 6}, {0xF7, 0xFE, false, 6}, {0xF8, 0xA1, false, 2},
                      {0x81, 0x41, false, 6}, {0x81, 0x40, false, 0}, {0x81, 0x40, true, 6},  {0xA9, 0x5F, false, 2}, {0xA8, 0x40, false, 0},
                      {0xA8, 0x4A, false, 2}, {0xA1, 0xA1, false, 2}, {0xA3, 0xB0, false, 3}, {0xA3, 0xFA, false, 5},
                      {0xA3, 0xC0, false, 2}};
  for (const row& r : rows) {
    std::uint8_t out[2];
    EXPECT_EQ(fe_gbk_class(r.b0, r.b1, r.hong_kong, out), r.cls) << std::hex << int(r.b0) << " " << int(r.b1);
  }
}

TEST(TxtfeCharClasses, PhoneticFont) {
  // 0 means that there is no phonetic byte. 39 and 161 are decimal: 0x27 and 0xA1 lie just outside
  // 0x28 and 0xA0, the lowest and highest mapped bytes of the table.
  const std::pair<int, int> rows[] = {{0x28, 0x28}, {0x34, 0xCF}, {0x36, 0x21}, {0x5E, 0x67}, {0x61, 0x61}, {0x7A, 0x7A},
                                      {0x7D, 0x5C}, {0x81, 0x61}, {0x88, 0x65}, {0x98, 0x75}, {0xA0, 0x6E}, {0x44, 0},
                                      {0x30, 0},    {39, 0},      {161, 0},     {0xFF, 0}};
  for (const auto& r : rows) EXPECT_EQ(fe_phonetic_byte(static_cast<std::uint8_t>(r.first)), r.second) << std::hex << r.first;
}

}  // namespace char_classes_test

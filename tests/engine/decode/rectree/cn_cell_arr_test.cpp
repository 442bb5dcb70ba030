// The confusion-network cell array: its fixed 40-byte cells, appending reads and the refusals.
#include "engine/decode/rectree/cn_cell_arr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The text goes through set_text, which cuts a word too long for the field, while the numbers are
// assigned as given.
seri::cn_cell make(const char* text, std::int16_t a, std::int16_t b, std::int32_t id, float score) {
  seri::cn_cell c;
  c.set_text(text);
  c.value1 = a;
  c.value2 = b;
  c.word_id = id;
  c.score = score;
  return c;
}

// Asks for the size first, then offers serialize one byte more than that. The spare byte lets the
// check on len prove that serialize replaces the capacity passed in with the count written, and it
// keeps the buffer non-empty for an array without cells.
std::vector<char> bytes_of(seri::seri_cn_cell_arr& a) {
  std::int32_t size = -1;
  EXPECT_EQ(a.get_serialize_size(&size), 0);
  std::vector<char> out(static_cast<std::size_t>(size) + 1);
  std::int32_t len = static_cast<std::int32_t>(out.size());
  EXPECT_EQ(a.serialize(out.data(), &len), 0);
  EXPECT_EQ(len, size);
  out.resize(static_cast<std::size_t>(len));
  return out;
}

TEST(CnCellArr, EmptyArrayIsZeroBytes) {
  seri::seri_cn_cell_arr a;
  std::int32_t size = -1;
  EXPECT_EQ(a.get_serialize_size(&size), 0);
  EXPECT_EQ(size, 0);
  char buf[1];
  // A capacity of 0 is enough here, since an array without cells writes nothing.
  std::int32_t len = 0;
  EXPECT_EQ(a.serialize(buf, &len), 0);
  EXPECT_EQ(len, 0);
}

TEST(CnCellArr, EveryOffsetOfAHandWrittenCell) {
  // Zero filled, so the text field's unused bytes 9 to 27 are zero; the byte comparison at the end
  // relies on that.
  unsigned char cell[40] = {};
  // The length word does not count itself: 40 - 4 = 36.
  cell[0] = 36;                                // length word
  std::memcpy(cell + 4, "hello", 5);           // text
  // Numbers are stored low byte first and without padding, so the float begins at offset 30,
  // between the two 16-bit values.
  cell[28] = 0x34, cell[29] = 0x12;            // first value 0x1234
  const float score = -0.25f;                  // 0xBE800000
  cell[30] = 0x00, cell[31] = 0x00, cell[32] = 0x80, cell[33] = 0xBE;
  cell[34] = 0xFE, cell[35] = 0xFF;            // second value -2
  // 0x07 + 0x01 * 256 = 263.
  cell[36] = 0x07, cell[37] = 0x01, cell[38] = 0, cell[39] = 0;  // word id 263
  seri::seri_cn_cell_arr a;
  ASSERT_EQ(a.unserialize(reinterpret_cast<const char*>(cell), 40), 0);
  ASSERT_EQ(a.cells.size(), 1u);
  EXPECT_STREQ(a.cells[0].text, "hello");
  EXPECT_EQ(a.cells[0].value1, 0x1234);
  EXPECT_EQ(a.cells[0].value2, -2);
  EXPECT_EQ(a.cells[0].word_id, 263);
  EXPECT_EQ(a.cells[0].score, score);
  const std::vector<char> back = bytes_of(a);
  ASSERT_EQ(back.size(), 40u);
  EXPECT_EQ(std::memcmp(back.data(), cell, 40), 0);
}

TEST(CnCellArr, TwoCellsRoundTripAndAppend) {
  seri::seri_cn_cell_arr a;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN with payload bits, to show that the score travels as raw bits and is not normalised on
  // the way.
  std::uint32_t nan_bits = 0x7FC01234u;
  float odd_nan;
  std::memcpy(&odd_nan, &nan_bits, 4);
  a.cells.push_back(make("apple", 1, 2, 10, odd_nan));
  a.cells.push_back(make("a-very-long-word-that-does-not-fit", -1, 300, -5, 0.5f));
  EXPECT_EQ(std::strlen(a.cells[1].text), 23u);  // cut to fit the 24-byte field
  const std::vector<char> bytes = bytes_of(a);
  ASSERT_EQ(bytes.size(), 80u);

  seri::seri_cn_cell_arr b;
  // A cell already present shows that unserialize appends and does not clear the array first.
  b.cells.push_back(make("old", 0, 0, 0, 1.0f));
  ASSERT_EQ(b.unserialize(bytes.data(), static_cast<std::int32_t>(bytes.size())), 0);
  ASSERT_EQ(b.cells.size(), 3u);
  EXPECT_STREQ(b.cells[0].text, "old");
  EXPECT_STREQ(b.cells[1].text, "apple");
  EXPECT_EQ(b.cells[1].value1, 1);
  EXPECT_EQ(b.cells[1].value2, 2);
  EXPECT_EQ(b.cells[1].word_id, 10);
  EXPECT_TRUE(std::isnan(b.cells[1].score));
  // A NaN never compares equal to itself, so the bits are compared instead.
  EXPECT_EQ(std::memcmp(&b.cells[1].score, &nan_bits, 4), 0);
  (void)nan;
  EXPECT_STREQ(b.cells[2].text, a.cells[1].text);
  EXPECT_EQ(b.cells[2].value1, -1);
  EXPECT_EQ(b.cells[2].value2, 300);
  EXPECT_EQ(b.cells[2].word_id, -5);
  EXPECT_EQ(b.cells[2].score, 0.5f);
}

TEST(CnCellArr, RefusalsKeepWhatWasRead) {
  seri::seri_cn_cell_arr a;
  a.cells.push_back(make("x", 0, 0, 1, 0.1f));
  std::vector<char> one = bytes_of(a);

  struct row {
    const char* what;
    std::vector<char> data;
    // Kept apart from data so that a row can pass a length the vector does not have, such as 0 or
    // -3.
    std::int32_t length;
    int code;
    std::size_t cells;
  };
  std::vector<char> bad(40, 0);
  bad[0] = bad[1] = bad[2] = bad[3] = static_cast<char>(0xFF);  // length word -1
  std::vector<char> extra = one;
  extra.push_back(0);  // 41 bytes: one whole cell and a stray byte
  std::vector<char> huge = one;
  // After the length word only 36 bytes remain, fewer than the 100 claimed.
  huge[0] = 100;  // longer than the buffer minus 4
  const row rows[] = {
      {"length -1", bad, 40, 40, 0},
      {"41 bytes", extra, 41, 40, 1},
      {"length word past the end", huge, 40, 40, 0},
      {"length 0", one, 0, 6, 0},
      {"negative length", one, -3, 6, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh array for each row, so the cell count is what this one call read before it stopped.
    seri::seri_cn_cell_arr b;
    EXPECT_EQ(b.unserialize(r.data.data(), r.length), r.code);
    EXPECT_EQ(b.cells.size(), r.cells);
  }
  seri::seri_cn_cell_arr b;
  EXPECT_EQ(b.unserialize(nullptr, 40), 6);
  // Room enough for the one cell, so 516 comes from the null buffer and not from the capacity.
  std::int32_t len = 40;
  EXPECT_EQ(a.serialize(nullptr, &len), 516);
  char small[39];
  // One byte short of the single 40-byte cell.
  len = 39;
  EXPECT_EQ(a.serialize(small, &len), 6);
}

}  // namespace

/*
 * Tests the phone tables: numbers to labels and classes, syllable text to table rows and back, and
 * packed syllable codes to initial, final and tone. Two parallel sets of functions are covered,
 * for pinyin and for jyutping. A syllable code holds the row plus one above four tone bits, and
 * the split functions take it apart into phone numbers that the tests compare by label. The two
 * sets differ in what they return for a tone or a failed lookup, so their results can't be
 * swapped.
 */
#include "engine/text/normalise/phones.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Building a std::string from a null pointer is undefined, so a number without a label is turned
// into a text that can be compared.
std::string label(int n) { return phone_label(n) == nullptr ? "(null)" : phone_label(n); }

TEST(phones, NumbersNamesAndClasses) {
  EXPECT_EQ(label(0), "XX");
  EXPECT_EQ(label(22), "a");
  EXPECT_EQ(label(81), "s");
  EXPECT_EQ(label(128), "aa");
  EXPECT_EQ(label(242), "uet");
  EXPECT_EQ(label(243), "sp");
  EXPECT_EQ(label(246), "Tail");
  EXPECT_EQ(label(247), "(null)");
  EXPECT_EQ(label(-1), "(null)");
  struct case_ {
    int number, kind;
    bool initial, nucleus;
  };
  // Kind and role are independent: 22 and 19 are both kind 1, yet one is a nucleus and the other
  // an initial. Numbers 0 and 243 are neither.
  const case_ cases[] = {{22, 1, false, true}, {108, 2, false, true}, {1, 0, true, false},  {81, 3, true, false},
                         {19, 1, true, false}, {159, 2, true, false}, {156, 2, false, true}, {0, 0, false, false},
                         {243, 0, false, false}, {145, 3, true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(phone_kind(c.number), c.kind) << c.number;
    EXPECT_EQ(phone_is_initial(c.number), c.initial) << c.number;
    EXPECT_EQ(phone_is_nucleus(c.number), c.nucleus) << c.number;
  }
  EXPECT_STREQ(pos_name(0), "XX");
  EXPECT_STREQ(pos_name(24), "vb");
  EXPECT_STREQ(pos_name(54), "sym");
  EXPECT_STREQ(pos_name(55), "(error)");
  const char* mapped[] = {"k", "dr", "tr", "n", "ah", "aw", "iy", "oo", "oy", "ae",
                          "eh", "ey", "ar", "ng", "el", "ay", "ao", "dh", "er", "uh"};
  for (int code = 1; code <= 20; ++code) {
    // The number is checked as well as the label, because a label alone does not show which part
    // of the table the phone came from.
    EXPECT_GE(code_phone(code), 81) << code;
    EXPECT_EQ(label(code_phone(code)), mapped[code - 1]) << code;
  }
  EXPECT_EQ(code_phone(0), 0);
  EXPECT_EQ(code_phone(21), 0);
}

TEST(phones, RowsByTextAndBack) {
  EXPECT_EQ(pinyin_row("zhuang", 6), 399);
  // The length ends the key, not the terminator: five bytes of "zhuang" must find the row of
  // "zhuan".
  EXPECT_EQ(pinyin_row("zhuang", 5), pinyin_row("zhuan", 5));
  EXPECT_NE(pinyin_row("zhuan", 5), 399);
  EXPECT_EQ(pinyin_row("zhuangg", 7), 0xFFFF);
  EXPECT_NE(pinyin_row("char", 4), 0xFFFF);  // the r-coloured ch + ar row is written "char"
  EXPECT_EQ(pinyin_row("kvCharA", 7), 0xFFFF);
  char buffer[16];
  // The round trip also proves that no two rows share a text, since a lookup could return only one
  // of them. The text is used with its returned length and needs no terminator.
  for (int r = 0; r < pinyin_row_count; ++r) {
    const int n = pinyin_text(r, buffer);
    ASSERT_GT(n, 0) << r;
    EXPECT_EQ(pinyin_row(buffer, n), r) << std::string(buffer, static_cast<std::size_t>(n));
  }
  for (int r = 0; r < jyutping_row_count; ++r) {
    const int n = jyutping_text(r, buffer);
    ASSERT_GT(n, 0) << r;
    EXPECT_EQ(jyutping_row(buffer, n), r) << std::string(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(pinyin_text(pinyin_row_count, buffer), 0);
  EXPECT_EQ(jyutping_text(jyutping_row_count, buffer), 0);
}

// The initial and final of a syllable, by name.
std::string split(bool cantonese, const char* text, int tone = 1) {
  const int row = cantonese ? jyutping_row(text, static_cast<int>(std::string(text).size()))
                            : pinyin_row(text, static_cast<int>(std::string(text).size()));
  std::uint8_t i = 0, f = 0, t = 0;
  // Row 399 with tone 1 gives 400 * 16 + 1 = 6401. A text that is not found gives row 0xFFFF,
  // whose shifted part falls outside 16 bits and leaves just the tone.
  const auto code = static_cast<std::uint16_t>((row + 1) << 4 | tone);
  if (cantonese)
    jyutping_split(code, &i, &f, &t);
  else
    pinyin_split(code, &i, &f, &t);
  return label(i) + "+" + label(f);
}

TEST(phones, SyllablesSplitIntoInitialAndFinal) {
  // XX is the label of phone 0 and stands for a missing initial, as in "ya". A bare initial gets a
  // final of its own: "d" gives e, "j" gives i and "c" gives ii.
  const std::pair<const char*, const char*> mandarin[] = {
      {"zhuang", "zh+uang"}, {"zi", "z+ii"},     {"shi", "sh+iii"},  {"ju", "j+v"},     {"juan", "j+van"},
      {"jue", "j+ve"},       {"xun", "x+vn"},     {"yu", "XX+v"},     {"ya", "XX+ia"},   {"you", "XX+iou"},
      {"wei", "XX+uei"},     {"wu", "XX+u"},      {"weng", "XX+ueng"}, {"liu", "l+iou"}, {"gui", "g+uei"},
      {"dun", "d+uen"},      {"lue", "l+ve"},     {"nv", "n+v"},      {"hm", "h+fm"},    {"m", "m+o"},
      {"d", "d+e"},          {"j", "j+i"},        {"r", "r+iii"},     {"c", "c+ii"},     {"ui", "XX+uei"},
      {"yai", "XX+ie"},      {"char", "ch+ar"},   {"juar", "j+var"},  {"xuer", "x+ver"}, {"your", "XX+iour"},
      {"war", "XX+uar"},     {"beh", "b+eh"},     {"ki", "k+i"},      {"rI", "r+i"},     {"ra", "r+a"},
      {"ong", "XX+ong"},     {"nun", "n+uen"},    {"fm", "XX+fm"},    {"bo", "b+o"},     {"diur", "d+iour"}};
  for (const auto& [text, want] : mandarin) EXPECT_EQ(split(false, text), want) << text;
  // The final is not always the one spelled: "deu" gives au, and "gep" and "wak" give e and uat.
  const std::pair<const char*, const char*> cantonese[] = {
      {"gwaa", "g+uaa"}, {"kwai", "k+uai"}, {"jaa", "XX+iaa"}, {"jyu", "XX+iyu"}, {"waa", "XX+uaa"},
      {"wu", "XX+u"},    {"m", "XX+fm"},    {"ng", "XX+fng"},  {"hng", "h+fng"},  {"ngaa", "ng+aa"},
      {"deu", "d+au"},   {"gep", "g+e"},    {"jo", "XX+iu"},   {"wak", "XX+uat"}, {"soen", "s+eon"},
      {"cyu", "c+yu"},   {"bu", "b+u"}};
  for (const auto& [text, want] : cantonese) EXPECT_EQ(split(true, text), want) << text;
}

TEST(phones, CodesToneBytesAndRowLookups) {
  std::uint8_t i = 0, f = 0, t = 0;
  // Row 5 with tone 3 is code 99. The return value is 3 but the tone byte is 7, so the two are not
  // interchangeable.
  EXPECT_EQ(pinyin_split((5 + 1) << 4 | 3, &i, &f, &t), 3);
  EXPECT_EQ(label(i), "b");
  EXPECT_EQ(label(f), "a");
  EXPECT_EQ(t, 7);
  pinyin_split((5 + 1) << 4 | 12, &i, &f, &t);
  EXPECT_EQ(t, 181);
  pinyin_split((5 + 1) << 4, &i, &f, &t);
  EXPECT_EQ(t, 0);
  // Here the return value is not the tone from the code: tone 1 returns 14 and tone 13 returns 46.
  EXPECT_EQ(jyutping_split(1 << 4 | 1, &i, &f, &t), 14);
  EXPECT_EQ(label(f), "aa");
  EXPECT_EQ(jyutping_split(1 << 4 | 13, &i, &f, &t), 46);
  // A row past the table still writes the three outputs, so values from an earlier call do not
  // survive a failed split.
  EXPECT_EQ(jyutping_split((jyutping_row_count + 1) << 4 | 2, &i, &f, &t), 0);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(f, 128);
  EXPECT_EQ(t, 0);

  const int lve = pinyin_row("lve", 3);
  EXPECT_LT(pinyin_row("lue", 3), lve);
  EXPECT_EQ(pinyin_row_of(21, 36), lve);  // (l, ve) is lve although lue comes first
  EXPECT_EQ(pinyin_row_of(20, 36), pinyin_row("nue", 3));
  EXPECT_EQ(pinyin_row_of(11, 22), 5);
  // A failed pair lookup gives -1 for pinyin but 0xFFFF for jyutping, so callers need a different
  // test for each.
  EXPECT_EQ(pinyin_row_of(11, 128), -1);
  EXPECT_EQ(jyutping_row_of(145, 128), jyutping_row("baa", 3));
  EXPECT_EQ(jyutping_row_of(11, 22), 0xFFFF);
}

}  // namespace

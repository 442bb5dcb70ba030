#include "engine/text/txtfe/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/text/txtfe/testutil/recording.h"

namespace window_test {

using namespace txtfe;
using txtfe_testutil::gbk_to_utf8;
using txtfe_testutil::recording_world;

// The window's segments from its first as "type:text" (text in UTF-8).
std::string window_segments(const fe_window& w) {
  std::string out;
  for (int i = w.start; i < w.start + w.count; ++i) {
    const fe_segment& s = w.segments[i];
    const std::string text(reinterpret_cast<const char*>(w.text + s.offset), s.length);
    out += (out.empty() ? "" : " ") + std::to_string(s.type) + ":" + gbk_to_utf8(text);
  }
  return out;
}

// Fills once over the text (code page index 0 GBK, 1 UTF-8).
std::string window_fill_text(recording_world& world, const std::string& utf8, std::uint16_t codepage, bool marks) {
  world.put(codepage == 0 ? txtfe_testutil::utf8_to_gbk(utf8) : utf8, codepage);
  fe_set_param(0x0102, world.instance, marks ? 1 : 0);
  fe_window_fill(world.context(), &world.window());
  return window_segments(world.window());
}

TEST(TxtfeWindow, RepairsAndTagsInGbkAndUtf8) {
  struct row {
    const char* text;
    bool marks;
    const char* segments;
  };
  const row rows[] = {
      {"don't", false, "5:don't 0:"},
      {"well-known", false, "5:well-known 0:"},
      {"lo'-fi", false, "5:lo'-fi 0:"},
      {"3.14", false, "4:3.14 0:"},
      {"3.14 is", false, "4:3.14 2:\u3000 5:is 0:"},
      {"x 3.14", false, "5:x 2:\u3000 4:3.14 0:"},
      {"1.2.3", false, "3:1 2:\uff0e 3:2 2:\uff0e 3:3 0:"},
      {"students' ", false, "5:students 2:\u3000 0:"},
      {"students'5", false, "5:students 3:5 0:"},
      {"[c1]", false, "2:\uff3b 5:c 3:1 2:\uff3d 0:"},
      {"[w] [d]", true, "1:\uff3bw\uff3d 2:\u3000 1:\uff3bd\uff3d 0:"},
      {"[lm][b1][me12]", true, "1:\uff3blm\uff3d 1:\uff3bb1\uff3d 1:\uff3bme12\uff3d 0:"},
      {"[a1][q]", true, "2:\uff3b 5:a 3:1 2:\uff3d 2:\uff3b 5:q 2:\uff3d 0:"},
      {"[=((hh ax)1)]", true, "1:\uff3b\uff1d\uff08\uff08hh\u3000ax\uff091\uff09\uff3d 0:"},
      {"[=((hh qq)1)]", true,
       "2:\uff3b 2:\uff1d 2:\uff08 2:\uff08 5:hh 2:\u3000 5:qq 2:\uff09 3:1 2:\uff09 2:\uff3d 0:"},
      {"\u4e2d[=h\u01ceo]", true, "6:\u4e2d 1:\uff3b\uff1dhao3\uff3d 0:"},
      {"[i1]ma3 h\u01ceo", true, "0: 7:ma3 2:\u3000 7:hao3 0:"},
      {"[c1]abc", true, "5:abc 0:"},
  };
  for (std::uint16_t codepage : {0, 1}) {
    for (const row& r : rows) {
      recording_world world;
      ASSERT_EQ(world.created, fe_ok);
      EXPECT_EQ(window_fill_text(world, r.text, codepage, r.marks), r.segments) << r.text << " in " << codepage;
      EXPECT_EQ(world.context()->status, 1) << r.text;
    }
  }
}

TEST(TxtfeWindow, TagsActOnTheReading) {
  recording_world world;
  ASSERT_EQ(world.created, fe_ok);
  window_fill_text(world, "[c1]abc", 1, true);
  EXPECT_EQ(world.instance->selector->code_page, 950);  // the rest of the text is read as Big5
  EXPECT_EQ(world.window().live, 3);                    // the tag's six bytes are free again

  recording_world pinyin;
  window_fill_text(pinyin, "[i1]", 1, true);
  EXPECT_EQ(pinyin.window().pinyin, 1);
  window_fill_text(pinyin, "[d]", 1, true);
  EXPECT_EQ(pinyin.window().pinyin, 0);

  recording_world taiwan;
  window_fill_text(taiwan, "[j1]", 1, true);
  EXPECT_EQ(taiwan.instance->tables.taiwan, 1);
  window_fill_text(taiwan, "[m22]", 1, true);  // voice 22 is not installed: no change
  EXPECT_EQ(taiwan.instance->tables.taiwan, 1);
  window_fill_text(taiwan, "[m50]", 1, true);  // numbers above 49 always apply
  EXPECT_EQ(taiwan.instance->tables.taiwan, 0);
  EXPECT_EQ(taiwan.instance->tables.hong_kong, 0);
  taiwan.window().voice_mask = 1u << (31 - 14);  // voice 15 installed
  window_fill_text(taiwan, "[m15]", 1, true);
  EXPECT_EQ(taiwan.instance->tables.hong_kong, 1);
}

TEST(TxtfeWindow, WeightsAndTheEndSegment) {
  struct row {
    const char* text;
    bool marks;
    int weight;
  };
  const row rows[] = {{"\u4e2d\u6587", false, 2}, {"abc 12", false, 5}, {"a\uff0cb", false, 3},
                      {"[m12]", true, 0},          {"[m12]", false, 5}, {"[=ma3]", true, 0}};
  for (const row& r : rows) {
    recording_world world;
    window_fill_text(world, r.text, 1, r.marks);
    EXPECT_EQ(world.window().weight, r.weight) << r.text;
  }
  recording_world heavy;  // past 255: the weight does not wrap
  window_fill_text(heavy, std::string(300, '7'), 1, false);
  EXPECT_EQ(heavy.window().weight, 300);
  recording_world world;
  window_fill_text(world, "ab", 1, false);
  const int count = world.window().count;
  fe_window_fill(world.context(), &world.window());  // the input has ended: nothing more
  EXPECT_EQ(world.window().count, count);
  EXPECT_EQ(world.window().weight, 0);
}

TEST(TxtfeWindow, APinyinAnnotationBehindWideHanziGetsAPlaceholder) {
  const std::string placeholder = gbk_to_utf8("\xdf\xc0");
  recording_world utf8;
  EXPECT_EQ(window_fill_text(utf8, "\u4e2d[=ma3]", 1, true), "6:\u4e2d 1:\uff3b\uff1dma3\uff3d 6:" + placeholder + " 0:");
  recording_world gbk;  // the hanzi's input span equals its text: no placeholder
  EXPECT_EQ(window_fill_text(gbk, "\u4e2d[=ma3]", 0, true), "6:\u4e2d 1:\uff3b\uff1dma3\uff3d 0:");
}

TEST(TxtfeWindow, AFullWindowWaitsAndShiftsCompact) {
  recording_world world;
  std::string text;
  for (int i = 0; i < 70; ++i) text += i % 2 == 0 ? "ab" : ",";
  window_fill_text(world, text, 1, false);
  fe_window& w = world.window();
  EXPECT_EQ(w.count, 60);
  EXPECT_EQ(w.ended, 0);
  fe_window_fill(world.context(), &w);  // nothing until segments are consumed
  EXPECT_EQ(w.count, 60);

  // 40 segments of 2 bytes each: the 80 dead bytes stay in front, the slots move down.
  fe_window_shift(40, &w);
  EXPECT_EQ(w.front, 80);
  EXPECT_EQ(w.start, 0);
  EXPECT_EQ(w.count, 20);
  EXPECT_EQ(w.segments[0].offset, 80);
  fe_window_fill(world.context(), &w);
  EXPECT_EQ(w.ended, 1);
  std::string tail;
  for (int i = 40; i < 70; ++i) tail += i % 2 == 0 ? "5:ab " : "2:\uff0c ";
  EXPECT_EQ(window_segments(w), tail + "0:");
}

TEST(TxtfeWindow, ShiftCompactsTheBufferPast128DeadBytes) {
  recording_world world;
  std::string text;
  for (int i = 0; i < 20; ++i) text += i % 2 == 0 ? "abcdefghijklmn" : ",";  // 14 + 2 bytes per pair
  window_fill_text(world, text, 1, false);
  fe_window& w = world.window();
  fe_window_shift(8, &w);  // 64 bytes dead: kept
  EXPECT_EQ(w.front, 64);
  EXPECT_EQ(w.segments[w.start].offset, 64);
  fe_window_shift(9, &w);  // 136 dead bytes: the live text moves to the start
  EXPECT_EQ(w.front, 0);
  EXPECT_EQ(w.start, 0);  // 17 free head slots: the slots move down too
  EXPECT_EQ(w.segments[0].offset, 0);
  EXPECT_EQ(window_segments(w), "2:\uff0c 5:abcdefghijklmn 2:\uff0c 0:");
  fe_window_shift(100, &w);  // more than the window holds: all of it
  EXPECT_EQ(w.count, 0);
  EXPECT_EQ(w.start, 4);  // fewer than 16 free head slots: they stay
}

}  // namespace window_test

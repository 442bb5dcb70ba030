// The part splitters on numbered item lines (options, topic points with key words and answers) and
// the int array of the serialisable arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/text/textproc/part_spliter.h"
#include "engine/text/textproc/seri_arrays.h"

namespace {

using textproc::part_spliter_strategy;
using textproc::split_error;
using textproc::topic_point;

struct options_result {
  int rc;
  std::vector<std::string> items;
  split_error error;
};

// Type 1 selects the option splitter. Each call builds its own strategy, so neither numbering nor
// an error carries over from one text to the next.
options_result options_of(const std::string& text) {
  part_spliter_strategy s(1);
  s.init();
  options_result r;
  r.rc = s.split_options(text, r.items);
  s.get_error(r.error);
  s.fini();
  return r;
}

struct points_result {
  int rc;
  std::vector<topic_point> points;
  split_error error;
};

points_result points_of(const std::string& text) {
  part_spliter_strategy s(2);
  s.init();
  points_result r;
  r.rc = s.split_points(text, r.points);
  s.get_error(r.error);
  return r;
}

TEST(PartSpliter, LinesKeepTheirLineFeeds) {
  std::vector<std::string> lines;
  // The carriage returns and the blank lines vanish, but a kept line still ends in its one line
  // feed; "c" has none because the text has none there.
  textproc::part_spliter_base::split_lines("a\r\n\r\nb\n\nc", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"a\n", "b\n", "c"}));
  lines.clear();
  // A closing line feed leaves an extra empty line. The option splitter accepts it: "1. a\n2. b\n"
  // in the next test gives two items and no error.
  textproc::part_spliter_base::split_lines("a\n", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"a\n", ""}));
  lines.clear();
  textproc::part_spliter_base::split_lines("", lines);
  EXPECT_TRUE(lines.empty());
}

TEST(PartSpliter, OptionGrammar) {
  struct row {
    const char* text;
    int rc;
    std::vector<std::string> items;
    int error_index;
    const char* error_line;
    const char* log;
  };
  // A deeper level starts at 1 and the upper level then goes on where it stopped: 1, 1.1, 1.2, 2
  // passes, while 1.2 straight after 1 skips 1.1 and fails. The item text keeps the blank that
  // follows the number; without that blank, as in "1.text", the line is refused. Items before a
  // bad line stay in the result.
  const row rows[] = {
      {"1. a\n2. b\n", 0, {" a\n", " b\n"}, 0, "", nullptr},
      {"1. a\n3. b", 28693, {" a\n"}, 1, "3. b", "ID is not successive."},
      {"2. a", 28693, {}, 0, "2. a", "ID is not successive."},
      {"1. a\n1.1. x\n1.2. y\n2. b", 0, {" a\n", " x\n", " y\n", " b"}, 0, "", nullptr},
      {"1. a\n1.2. y", 28693, {" a\n"}, 1, "1.2. y", "ID is not successive."},
      {". text", 28693, {}, 0, ". text", "ID is missing."},
      {"a. text", 28693, {}, 0, "a. text", "Invalid format of item."},
      {"1.text", 28693, {}, 0, "1.text", "Invalid format of item."},
      {"1.", 28693, {}, 0, "1.", "Invalid format of item. - \"1.\""},
      {"1.2 apple", 0, {" apple"}, 0, "", nullptr},
      {"1. a\n\n\n2. b", 0, {" a\n", " b"}, 0, "", nullptr},
      {"1. a\n   \n2. b", 28693, {" a\n"}, 1, "   \n", "Invalid format of item."},
      // A level beyond 32 bits fails instead of wrapping into another number.
      {"12345678901234567890. a", 28693, {}, 0, "12345678901234567890. a", "Invalid format of item."},
      {"4294967297. a", 28693, {}, 0, "4294967297. a", "Invalid format of item."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    pexapi_test::test_log log;
    const options_result got = options_of(r.text);
    EXPECT_EQ(got.rc, r.rc);
    EXPECT_EQ(got.items, r.items);
    // Passing rows carry a null log, which must not reach the string concatenation below.
    if (r.rc != 0) {
      EXPECT_EQ(got.error.kind, 4);
      EXPECT_EQ(got.error.index, r.error_index);
      EXPECT_EQ(got.error.text, r.error_line);
      EXPECT_NE(log.text().find(std::string("part_spliter_base::parse_item_line ") + r.log), std::string::npos);
    }
  }
}

TEST(PartSpliter, TopicPointsKeyWordsAndAnswers) {
  // The line of two blanks does no harm here, whereas a line of three blanks fails in the option
  // splitter above.
  const points_result r = points_of("1. nature||tree|river\n1.1. answer\n1.2. second\n2. city| |road\n  \n2.1. late\n"
                                    "3. sky\n");
  ASSERT_EQ(r.rc, 0);
  ASSERT_EQ(r.points.size(), 3u);
  EXPECT_EQ(r.points[0].point, " nature");
  EXPECT_EQ(r.points[0].text, " nature||tree|river");
  // "||" ends the point and "|" separates the key words after it, while text keeps the whole line
  // behind the number. The "| |" of the second point divides in the same way.
  EXPECT_EQ(r.points[0].keywords.items, (std::vector<std::string>{"tree", "river"}));
  EXPECT_EQ(r.points[0].answers, (std::vector<std::string>{" answer", " second"}));
  EXPECT_EQ(r.points[1].point, " city");
  EXPECT_EQ(r.points[1].keywords.items, (std::vector<std::string>{"road"}));
  // The line of blanks vanished.
  EXPECT_EQ(r.points[1].answers, (std::vector<std::string>{" late"}));
  EXPECT_EQ(r.points[2].keywords.items, (std::vector<std::string>{"sky"}));
  EXPECT_TRUE(r.points[2].answers.empty());
}

TEST(PartSpliter, TopicFailures) {
  struct row {
    const char* text;
    int error_index;
    const char* error_line;
    const char* log;
  };
  // The first row fails in the line parser, the other two in the topic splitter: 1.1.1 has three
  // levels where at most two are allowed, and "||" has no key words behind it.
  const row rows[] = {
      {"1. nature||tree\n1.1 answer", 1, "1.1 answer", "part_spliter_base::parse_item_line ID is not successive."},
      {"1. a||b\n1.1. x\n1.1.1. y", 2, "1.1.1. y", "part_spliter_topic::add_topic_item number size is not in(0, 2]!"},
      {"1. nature||", 0, "1. nature||", "part_spliter_topic::add_topic_item The point keyword is empty!"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    pexapi_test::test_log log;
    const points_result got = points_of(r.text);
    EXPECT_EQ(got.rc, 28693);
    EXPECT_EQ(got.error.kind, 4);
    EXPECT_EQ(got.error.index, r.error_index);
    EXPECT_EQ(got.error.text, r.error_line);
    EXPECT_NE(log.text().find(r.log), std::string::npos);
  }
  // Without "||" or "| |" the whole text gives the key words.
  const points_result whole = points_of("1. tree|river");
  ASSERT_EQ(whole.rc, 0);
  EXPECT_EQ(whole.points[0].point, " tree|river");
  EXPECT_EQ(whole.points[0].keywords.items, (std::vector<std::string>{"tree", "river"}));
}

TEST(PartSpliter, StrategyTypes) {
  std::vector<std::string> items;
  std::vector<topic_point> points;
  // Asking a type for a result it does not produce is no error: it returns 0 and leaves the vector
  // empty. Type 0 makes no items and type 1 makes no points.
  part_spliter_strategy base(0);
  EXPECT_EQ(base.split_options("1. a", items), 0);
  EXPECT_TRUE(items.empty());
  part_spliter_strategy choice(1);
  EXPECT_EQ(choice.split_points("1. a||b", points), 0);
  EXPECT_TRUE(points.empty());
  part_spliter_strategy none(7);
  EXPECT_EQ(none.fini(), 0);
  // Back on the upper level just the first number counts: 2 follows 1, whatever stood below it. An
  // empty number follows nothing.
  EXPECT_TRUE(textproc::part_spliter_base::is_successive({2}, {1, 3, 0}));
  EXPECT_FALSE(textproc::part_spliter_base::is_successive({}, {0}));
}

TEST(SeriIntArray, BlockAndCodes) {
  seri::seri_arr<int> a;
  a.items = {1, -2, 0x01020304};
  std::int32_t size = 0;
  ASSERT_EQ(a.get_serialize_size(&size), 0);
  // Three ints of four bytes with no count in front, so 3 x 4 = 12; unserialize gets the number of
  // items from the byte length.
  EXPECT_EQ(size, 12);
  char buf[12];
  std::int32_t len = 12;
  ASSERT_EQ(a.serialize(buf, &len), 0);
  EXPECT_EQ(len, 12);
  // The third int starts at byte 2 x 4 = 8 and lies low byte first.
  EXPECT_EQ(std::string(buf + 8, 4), std::string("\x04\x03\x02\x01", 4));
  seri::seri_arr<int> back;
  ASSERT_EQ(back.unserialize(buf, 12), 0);
  EXPECT_EQ(back.items, a.items);

  pexapi_test::test_log log;
  len = 12;
  EXPECT_EQ(a.serialize(nullptr, &len), 516);
  len = 11;
  EXPECT_EQ(a.serialize(buf, &len), 6);
  // A null buffer gives 516 when writing but 6 when reading, the same 6 as a bad length.
  EXPECT_EQ(back.unserialize(nullptr, 4), 6);
  EXPECT_EQ(back.unserialize(buf, 0), 6);
  const std::string text = log.text();
  for (const char* line : {"seri::seri_arr::serialize-->buf is NULL!", "seri::seri_arr::serialize buf_len(11) < size(12)",
                           "seri::seri_arr::unserialize-->buf is NULL!", "seri::seri_arr::serialize buf_len(0) <= 0"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

}  // namespace

// Text utilities: lines, trimming by a set, and phrase segmentation through a scripted front end
// (statuses, boundaries, the holder's instance and over-long texts).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/text/paper/testutil/scripted_front_end.h"
#include "engine/text/paper/text_utils.h"

namespace {

using paper_test::front_end_script;
using paper_test::scripted_front_end;

// Runs the line and character helpers on small inputs, then drives tts_normalise_text through
// segment with a scripted front end in place of a real one. A script holds the units to answer
// with and records the texts it was started on, so a test can tell whether the front end was
// reached. The holder keeps a pointer to the script, which must therefore outlive it.
TEST(TextUtils, SplitsIntoTrimmedLines) {
  struct row {
    std::string text;
    std::vector<std::string> lines;
  } rows[] = {
      {"a\n\n  b \r\n", {"a", "b"}},
      {"  one line\t", {"one line"}},
      {"  \n \r\n\t", {}},
      {"", {}},
      {"x\ny", {"x", "y"}},
  };
  for (const row& r : rows) {
    std::vector<std::string> lines;
    EXPECT_EQ(pxe_text::split_lines(r.text, &lines), 0);
    EXPECT_EQ(lines, r.lines) << r.text;
  }
}

TEST(TextUtils, TrimsBySetAndTestsCharacters) {
  std::string s = "--x y--";
  pxe_text::trim_by_set("-", &s, false);
  EXPECT_EQ(s, "x y");
  s = "  z  ";
  // A null set trims blanks.
  pxe_text::trim_by_set(nullptr, &s, false);
  EXPECT_EQ(s, "z");
  EXPECT_TRUE(pxe_text::is_letter('Q'));
  EXPECT_FALSE(pxe_text::is_letter('1'));
  EXPECT_TRUE(pxe_text::is_digit('7'));
  EXPECT_TRUE(pxe_text::is_upper('A'));
  EXPECT_FALSE(pxe_text::is_upper('a'));
  EXPECT_TRUE(pxe_text::is_lower('a'));
}

// The output starts as "before" so that a call that leaves it alone can be told from one that
// clears it.
std::string segment(pexa::ctts_front_helper_imp* holder, const std::string& text, int* rc) {
  std::string out = "before";
  *rc = tts_normalise_text(holder, text.data(), static_cast<int>(text.size()), &out);
  return out;
}

TEST(TextUtils, SegmentsUnitsWithPhraseBoundariesOverTheWholeText) {
  front_end_script script;
  // Five words in two units, phrases ending after the second and the fifth word.
  script.units = {{0, "a b c", 3, {2}}, {0, "d,e", 2, {5}}};
  scripted_front_end holder(&script);
  int rc = -1;
  EXPECT_EQ(segment(&holder, "a b c d e", &rc), "a b / c d e / ");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(script.texts, std::vector<std::string>{"a b c d e"});
}

TEST(TextUtils, SegmentationStatusesAndItsRefusals) {
  struct row {
    const char* what;
    std::uint16_t start;
    std::vector<paper_test::scripted_unit> units;
    int code;
    std::string out;
  } rows[] = {
      {"no words", 0, {{0, "", 0, {}}}, 0, ""},
      {"content warning then a good unit", 0, {{0x0100, "x", 1, {}}, {0, "y", 1, {}}}, 28682, "x y "},
      {"a failing unit keeps the earlier units", 0, {{0, "x", 1, {}}, {0x0001, "y", 1, {}}}, 6, "x "},
      {"front end refuses the text", 32, {}, 32, ""},
  };
  // A start status of 32 is returned unchanged. Unit status 0x0100 keeps its word and reading goes
  // on, with 28682 as the final code, while 0x0001 drops its word and gives 6.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    front_end_script script;
    script.start_status = r.start;
    script.units = r.units;
    scripted_front_end holder(&script);
    int rc = -1;
    EXPECT_EQ(segment(&holder, "text", &rc), r.out);
    EXPECT_EQ(rc, r.code);
  }
}

TEST(TextUtils, SegmentationWaitsForTheHoldersLock) {
  front_end_script script;
  script.units = {{0, "a", 1, {}}};
  scripted_front_end holder(&script);
  // Taken before the thread starts, so segment has to wait in it. The lock must be released before
  // join, or both threads would wait forever.
  holder.enter();
  std::atomic<bool> done{false};
  int rc = -1;
  std::thread t([&] {
    segment(&holder, "a", &rc);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  EXPECT_TRUE(script.texts.empty());
  holder.leave();
  t.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(script.texts.size(), 1u);
}

TEST(TextUtils, NoInstanceAndOverLongTextsNeverReachTheFrontEnd) {
  {
    // The holder's destructor clears the shared script pointer, so this one ends with its scope
    // before the next holder sets it.
    scripted_front_end holder(nullptr);
    int rc = -1;
    EXPECT_EQ(segment(&holder, "a", &rc), "before");  // left as it was
    EXPECT_EQ(rc, 17);
    EXPECT_EQ(segment(nullptr, "a", &rc), "before");
    EXPECT_EQ(rc, 17);
  }
  front_end_script script;
  script.units = {{0, "a", 1, {}}};
  scripted_front_end holder(&script);
  int rc = -1;
  // One byte over the longest accepted text, 65535, the largest 16-bit unsigned value.
  segment(&holder, std::string(65536, 'a'), &rc);
  EXPECT_EQ(rc, 28682);
  EXPECT_TRUE(script.texts.empty());
  segment(&holder, std::string(65535, 'a'), &rc);
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(script.texts.size(), 1u);
  EXPECT_EQ(script.texts[0].size(), 65535u);
}

TEST(TextUtils, BoundaryTableIsReadOnlyWithinItsEntries) {
  // Two units of 200 words each: words past the 318 boundary entries are kept without marks.
  std::string first, second;
  for (int i = 0; i < 200; ++i) {
    first += "w ";
    second += "v ";
  }
  front_end_script script;
  // Mark 317 is the last entry of the table and falls on the 117th word of the second unit. Words
  // 318 to 400 have no entry and must come out plain.
  script.units = {{0, first, 200, {}}, {0, second, 200, {317}}};
  scripted_front_end holder(&script);
  int rc = -1;
  const std::string out = segment(&holder, "text", &rc);
  EXPECT_EQ(rc, 0);
  std::string expected = first;
  for (int i = 201; i <= 400; ++i) expected += i == 317 ? "v / " : "v ";
  EXPECT_EQ(out, expected);
}

}  // namespace

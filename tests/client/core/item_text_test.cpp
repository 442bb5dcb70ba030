// Word-score markup, text tests, JSON conversions, score colours and bands, word colouring,
// elapsed homework time, the recording check and bitmap files.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "client/core/bitmap_file.h"
#include "client/core/window_openers_front.h"
#include "client/core/homework_time.h"
#include "client/core/item_text.h"
#include "client/core/json_value.h"
#include "client/core/machine_info.h"
#include "client/core/module_names.h"
#include "client/core/record_files.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "platform/win/file.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// Records "word|score" joined as the engine writes them.
std::string Records(std::initializer_list<std::pair<const char*, const char*>> items) {
  std::string out;
  // A record is the word, 0x01, the score and 0x02, so {"go", "1"} becomes "go", 0x01, "1", 0x02.
  for (const auto& [word, score] : items) out += std::string(word) + "\x01" + score + "\x02";
  return out;
}

// The markup with its control characters made visible: 0x01 as "|", 0x02 as ";", tab as "\t".
std::string Visible(const CString& markup) {
  std::string out;
  for (char c : markup.str()) {
    if (c == '\x01')
      out += '|';
    else if (c == '\x02')
      out += ';';
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

// Returns the markup in its visible form and, if asked, the paragraph count. The count starts at
// -1, so a conversion that failed to set it would not pass for one that found no breaks.
std::string Convert(const std::string& scores, const char* text, int* paragraphs = nullptr) {
  int count = -1;
  CString markup = ItemText::ConvertRoleText(scores.c_str(), text, count);
  if (paragraphs) *paragraphs = count;
  return Visible(markup);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Word-score markup
// ---------------------------------------------------------------------------------------------

TEST(ConvertRoleText, WordsTakeTheirRecordsAsWritten) {
  int paragraphs = -1;
  // The record "hello" matches "Hello," although case and comma differ, and the markup keeps the
  // word as the text has it.
  EXPECT_EQ(Convert(Records({{"hello", "3.5"}, {"world", "4.2"}}), "Hello, world", &paragraphs),
            "Hello,|3.5;world|4.2;");
  EXPECT_EQ(paragraphs, 0);
}

TEST(ConvertRoleText, RepeatedWordsTakeTheirRecordsInOrderAndMissingWordsGetFour) {
  // Each record is used once: the first two "go" take 1 and 5, the third finds none left and gets
  // 4, as does "now".
  EXPECT_EQ(Convert(Records({{"go", "1"}, {"go", "5"}}), "Go go go now"), "Go|1;go|5;go|4;now|4;");
  // Dashes split words; a word without letters has no record of its own.
  EXPECT_EQ(Convert(Records({{"well", "2"}, {"known", "3"}}), "well-known !"), "well|2;known|3;!|4;");
  // A word whose record exists only as part of another word is not matched.
  EXPECT_EQ(Convert(Records({{"cat", "2"}}), "at"), "at|4;");
}

TEST(ConvertRoleText, ParagraphBreaksAndRoleLabels) {
  int paragraphs = -1;
  // A break standing between blanks goes in front of the following word, unlike one that touches
  // the word before it.
  EXPECT_EQ(Convert(Records({{"end", "2"}}), "end </p><p> next", &paragraphs), "end|2;<br><tab>next|4;");
  EXPECT_EQ(paragraphs, 1);
  // "</br>" counts as well; the break stays with the word before it.
  EXPECT_EQ(Convert(Records({{"one", "1"}}), "one</br>two", &paragraphs), "one<br><tab>|1;two|4;");
  EXPECT_EQ(paragraphs, 1);
  // A role label carries -1; "_" becomes a blank and "=" a dash; a break splits it.
  EXPECT_EQ(Convert(Records({{"hi", "5"}}), "[role]Mr_Li=A[/role] hi"), "Mr Li-A|-1;hi|5;");
  // The break cuts the label in two. "Tom" is the first part; nothing follows the break, so the
  // second part is a lone blank, and both carry -1.
  EXPECT_EQ(Convert("", "[role]Tom</p><p>[/role]", &paragraphs), "Tom|-1;<br><tab> |-1;");
  EXPECT_EQ(paragraphs, 1);
  EXPECT_EQ(Convert("", "[role]_[/role] ok"), "ok|4;") << "an empty label is skipped";
}

// ---------------------------------------------------------------------------------------------
// Text tests and JSON values
// ---------------------------------------------------------------------------------------------

TEST(ItemTextTests, TypesDigitsAndZipAddresses) {
  EXPECT_TRUE(ModuleNames::IsDubType("109"));
  EXPECT_TRUE(ModuleNames::IsDubType("110"));
  EXPECT_FALSE(ModuleNames::IsDubType("111"));
  EXPECT_FALSE(ModuleNames::IsDubType(""));

  // Blanks, tabs and line ends are passed over. The empty text counts as having a non-digit, so a
  // false result also means there is some text; signs, points and full-width digits count as
  // non-digits.
  const struct {
    const char* text;
    bool nonDigit;
  } digitCases[] = {{"12 34", false}, {"7", false}, {"1\t2\n", false}, {"12a", true},
                    {"", true},       {"-1", true}, {"1.5", true},      {"１２", true}};
  for (const auto& c : digitCases) EXPECT_EQ(ItemText::ContainsNonDigit(c.text), c.nonDigit) << c.text;

  // Only the first element's address is returned. An empty array, an object in place of the array,
  // broken JSON and an element that is no object all give the empty text.
  EXPECT_EQ(ItemText::GetFirstZipUrl(R"([{"zip_url":"https://cdn/a.zip"},{"zip_url":"b"}])"), "https://cdn/a.zip");
  EXPECT_EQ(ItemText::GetFirstZipUrl(R"([{"ZIP_URL":"x"}])"), "") << "member names are exact";
  EXPECT_EQ(ItemText::GetFirstZipUrl("[]"), "");
  EXPECT_EQ(ItemText::GetFirstZipUrl(R"({"zip_url":"x"})"), "");
  EXPECT_EQ(ItemText::GetFirstZipUrl("[{"), "");
  EXPECT_EQ(ItemText::GetFirstZipUrl(R"([7])"), "");
}

TEST(ItemTextTests, JsonMembersForwardTheConversions) {
  // The members each show one rule. 3.7 becomes the text "3", cut and not rounded, while 4.999995
  // is close enough to 5 to become 5 as a 64-bit integer. "12x" gives its leading number, and an
  // array has no text.
  cJSON* root = cJSON_Parse(R"({"a":3.7,"b":4.999995,"c":"12x","d":[1]})");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(jsonvalue::ToString(cJSON_GetObjectItem(root, "a")), "3");
  EXPECT_EQ(jsonvalue::ToInt64(cJSON_GetObjectItem(root, "b")), 5);
  EXPECT_EQ(jsonvalue::ToInt(cJSON_GetObjectItem(root, "c")), 12);
  EXPECT_DOUBLE_EQ(jsonvalue::ToDouble(cJSON_GetObjectItem(root, "a")), 3.7);
  EXPECT_EQ(jsonvalue::ToString(cJSON_GetObjectItem(root, "d")), "");
  EXPECT_EQ(jsonvalue::ToInt(nullptr), 0);
  cJSON_Delete(root);
}

// ---------------------------------------------------------------------------------------------
// Score colours and bands
// ---------------------------------------------------------------------------------------------

TEST(ScoreColour, BandsOfEveryStyle) {
  // The bands change at 60 and 80 with no rounding, so 79.99 stays in the middle one. Values below
  // 0 and above 100 fall into the outer bands. Styles 3 and 5 are styles 2 and 4 with the red and
  // blue bytes swapped (#FFA70E and #0EA7FF), and styles 0, 1 and 7 put FF in front of the colours
  // of style 2.
  const struct {
    double percentage;
    int style;
    const char* colour;
  } cases[] = {
      {60, 2, "#FFA70E"},       {79.99, 2, "#FFA70E"},   {80, 2, "#00CF6B"},   {59.99, 2, "#FA4F4F"},
      {100, 3, "#6BCF00"},      {70, 3, "#0EA7FF"},      {0, 3, "#4F4FFA"},    {85, 4, "#caf1d9"},
      {65, 4, "#ffe8cd"},       {-5, 4, "#fcd3d3"},      {90, 5, "#d9f1ca"},   {61, 5, "#cde8ff"},
      {10, 5, "#d3d3fc"},       {80, 1, "#FF00CF6B"},    {60, 0, "#FFFFA70E"}, {0, 7, "#FFFA4F4F"},
      {250, 2, "#00CF6B"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScoreBands::GetScoreColor(c.percentage, c.style), c.colour) << c.percentage << " style " << c.style;
  double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN fails each comparison, so it lands in no band and gives black, with eight digits for a
  // style outside the table's 2 to 5.
  EXPECT_EQ(ScoreBands::GetScoreColor(nan, 2), "#000000");
  EXPECT_EQ(ScoreBands::GetScoreColor(nan, 9), "#FF000000");

  EXPECT_EQ(ScoreBands::GetScoreColorByRatio(0, 50, 2), "#FA4F4F") << "full score 0 counts as 0 %";
  // The full score is the first argument: 4 out of 5 is 80 %, the lowest value of the top band,
  // and 3 out of 5 is 60 %, the lowest of the middle one.
  EXPECT_EQ(ScoreBands::GetScoreColorByRatio(5, 4, 2), "#00CF6B");
  EXPECT_EQ(ScoreBands::GetScoreColorByRatio(5, 3, 2), "#FFA70E");
}

TEST(ScoreColour, LevelsStarsAndStarImages) {
  // The image number is half the level, so level 7 gives "star_3.5.png". Levels step at the tens
  // up to 90, and level 10 starts at 95. Stars step at 30, 50, 70 and 90. A score outside 0 to 100
  // has level 0 like a low score, but its 0 stars and the bare "star_" tell the two apart.
  const struct {
    float score;
    int level;
    int stars;
    const char* image;
  } cases[] = {
      {0, 0, 1, "star_0.png"},      {9.99f, 0, 1, "star_0.png"},  {10, 1, 1, "star_0.5.png"},
      {29.9f, 2, 1, "star_1.png"},  {30, 3, 2, "star_1.5.png"},   {49, 4, 2, "star_2.png"},
      {50, 5, 3, "star_2.5.png"},   {69, 6, 3, "star_3.png"},     {70, 7, 4, "star_3.5.png"},
      {80, 8, 4, "star_4.png"},     {90, 9, 5, "star_4.5.png"},   {94.9f, 9, 5, "star_4.5.png"},
      {95, 10, 5, "star_5.png"},    {100, 10, 5, "star_5.png"},   {100.5f, 0, 0, "star_"},
      {-1, 0, 0, "star_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScoreBands::GetScoreLevel(c.score), c.level) << c.score;
    EXPECT_EQ(ScoreBands::GetStarLevel(c.score), c.stars) << c.score;
    EXPECT_EQ(ScoreBands::GetStarImageName(c.score), c.image) << c.score;
  }
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ScoreBands::GetScoreLevel(nan), 0);
  EXPECT_EQ(ScoreBands::GetStarImageName(nan), "star_");
}

// ---------------------------------------------------------------------------------------------
// Word colouring
// ---------------------------------------------------------------------------------------------

TEST(WordColour, AllWordsAndScoredWords) {
  // Without scores each word takes the low band's colour, of style 2 or, with the flag, style 4,
  // and a blank follows each span.
  EXPECT_EQ(CStringUtil::ColorAllWords("Hi you", false), "<c #FA4F4F>Hi</c> <c #FA4F4F>you</c> ");
  EXPECT_EQ(CStringUtil::ColorAllWords("Hi", true), "<c #fcd3d3>Hi</c> ");

  // The scores are out of five: 4.5 is 90 %, 3.5 is 70 % and 1 is 20 %, which gives the three
  // bands in turn. "hello" has two records, and the second one belongs to the second "hello".
  std::string list = Records({{"hello", "4.5"}, {"world", "3.5"}, {"hello", "1"}});
  // Words are found in order, case-blind, and keep their own case; the last span stays open.
  EXPECT_EQ(CStringUtil::ColorScoredWords(list.c_str(), "Hello world, hello!", false),
            "<c #00CF6B>Hello </c><c #FFA70E>world, </c><c #FA4F4F>hello!");
  // A word that is not found is passed over; the colours come from style 4 with the flag.
  EXPECT_EQ(CStringUtil::ColorScoredWords(Records({{"hi", "5"}, {"zzz", "5"}}).c_str(), "hi there", true),
            "<c #caf1d9>hi there");
}

TEST(WordColour, SpansOfScoredAndUnscoredSentences) {
  // "broken" has no 0x01 and so no score; it is passed over without shifting the records after it.
  std::vector<WordColorSpan> spans =
      CStringUtil::GetWordColorSpans((Records({{"Good", "5"}, {"bad", "1"}}) + "broken\x02" + Records({{"good", "3"}})).c_str(),
                                     "good BAD good", false);
  ASSERT_EQ(spans.size(), 3u);
  // The span's word is in lower case, whatever the case in the record or the text.
  EXPECT_EQ(spans[0].word, "good");
  EXPECT_EQ(spans[0].start, 0);
  // The end is one past the last letter: "good" covers 0 to 4, and "BAD" starts at 5 after the
  // blank.
  EXPECT_EQ(spans[0].end, 4);
  EXPECT_EQ(spans[0].color, "#6BCF00");
  EXPECT_EQ(spans[1].word, "bad");
  EXPECT_EQ(spans[1].start, 5);
  EXPECT_EQ(spans[1].color, "#4F4FFA");
  EXPECT_EQ(spans[2].start, 9);
  EXPECT_EQ(spans[2].color, "#0EA7FF");

  // With no records at all each word still gets a span, in the low colour.
  spans = CStringUtil::GetWordColorSpans("", "a b", true);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[1].start, 2);
  EXPECT_EQ(spans[1].color, "#d3d3fc");
  EXPECT_EQ(WordColorSpan().color, "#ff000000");
}

// ---------------------------------------------------------------------------------------------
// Elapsed homework time
// ---------------------------------------------------------------------------------------------

TEST(ElapsedTime, MinutesAndSecondsSinceTheStart) {
  // Repeated when the second changes while the text is made.
  CString text;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Whatever its name says, this call's value is used as a count of seconds here.
    std::int64_t now = static_cast<std::int64_t>(CTimeUtil::GetTickMs(false));
    // 3725 seconds are 62 minutes and 5 seconds; minutes run past 59 and no hours are split off.
    text = ItemText::FormatMinSec(now - 3725);
    if (static_cast<std::int64_t>(CTimeUtil::GetTickMs(false)) == now) break;
  }
  EXPECT_EQ(text, "62:05");

  CHomeworkTime keeper;
  EXPECT_EQ(ItemText::FormatMinSec(keeper.GetStartTime()), "") << "no start and no homework being timed";
  EXPECT_EQ(ItemText::FormatMinSec(-5), "");
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::int64_t now = static_cast<std::int64_t>(CTimeUtil::GetTickMs(false));
    // The start goes through the timer here, so the text also shows that the timer gives back what
    // was set.
    keeper.SetStartTime(now - 59);
    text = ItemText::FormatMinSec(keeper.GetStartTime());
    if (static_cast<std::int64_t>(CTimeUtil::GetTickMs(false)) == now) break;
  }
  EXPECT_EQ(text, "00:59") << "the homework timer's start";
}

TEST(ItemTextTests, InstalledMemoryIsReported) { EXPECT_GT(MachineInfo::GetTotalMemoryGB(), 0.0f); }

// ---------------------------------------------------------------------------------------------
// Recording check and bitmap files
// ---------------------------------------------------------------------------------------------

class FileHelpersTest : public ::testing::Test {
 protected:
  // The folder comes before dir_ and the recorder before openers_, since each later member is
  // built from the earlier one.
  testutil::ScratchDir scratch_{"/tmp/vek-itemtext-XXXXXX"};
  std::string dir_ = scratch_.path();
  RecordingOpeners frames_;
  WindowOpeners openers_{&frames_};
};

TEST_F(FileHelpersTest, RecordingCheckWarnsForFoldersAndMissingFiles) {
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/rec.wav", "RIFF"));
  // Whatever the name suggests, true means the recording is there and no warning is shown. False
  // comes with exactly one warning.
  EXPECT_TRUE(RecordFiles::IsRecordExpired(openers_, (dir_ + "/rec.wav").c_str(), nullptr));
  EXPECT_TRUE(frames_.calls.empty());

  // A folder is no recording even though the path exists, and the empty path is treated like a
  // missing file.
  for (const std::string& path : {dir_, dir_ + "/gone.wav", std::string()}) {
    frames_.calls.clear();
    EXPECT_FALSE(RecordFiles::IsRecordExpired(openers_, path.c_str(), nullptr)) << path;
    ASSERT_EQ(frames_.calls.size(), 1u) << path;
    EXPECT_EQ(frames_.calls[0].name, "ShowWarning");
    EXPECT_EQ(frames_.calls[0].text, "录音已经过期");
    EXPECT_EQ(frames_.calls[0].b, 3000);
  }
}

TEST_F(FileHelpersTest, BitmapFileLayout) {
  BitmapFile::CaptureBitmap bitmap;
  bitmap.width = 3;
  bitmap.height = 2;
  // Rows of 9 bytes padded to 12.
  for (int i = 0; i < 24; ++i) bitmap.bits.push_back(static_cast<unsigned char>(i + 1));
  std::string path = dir_ + "/shot.bmp";
  ASSERT_TRUE(BitmapFile::SaveBitmapToFile(bitmap, path.c_str()));
  std::string bytes;
  ASSERT_TRUE(win::ReadFileBytes(path, &bytes));
  // Numbers are little-endian, low byte first. The file size is 54 header bytes plus 24 of pixels,
  // so 78. The field for the picture's size stays 0, which the format allows for uncompressed
  // pixels.
  const unsigned char header[54] = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,              // file: size 54 + 24, offset 54
      40,  0,   0,  0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,        // size, width, height, planes, bits
      0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // the rest zero
      0,   0,   0,  0, 0, 0,
  };
  ASSERT_EQ(bytes.size(), 78u);
  EXPECT_EQ(bytes.substr(0, 54), std::string(reinterpret_cast<const char*>(header), 54));
  EXPECT_EQ(bytes.substr(54), std::string(bitmap.bits.begin(), bitmap.bits.end()));

  // Bits that do not fill the picture, an empty picture and an unwritable path are refused.
  BitmapFile::CaptureBitmap shortBits = bitmap;
  // 23 bytes where 24 are needed. The refusal comes without a file being left behind, as the next
  // checks show.
  shortBits.bits.pop_back();
  EXPECT_FALSE(BitmapFile::SaveBitmapToFile(shortBits, (dir_ + "/short.bmp").c_str()));
  EXPECT_FALSE(win::PathExists(dir_ + "/short.bmp"));
  EXPECT_FALSE(BitmapFile::SaveBitmapToFile(BitmapFile::CaptureBitmap(), (dir_ + "/empty.bmp").c_str()));
  EXPECT_FALSE(BitmapFile::SaveBitmapToFile(bitmap, (dir_ + "/no/such/folder/x.bmp").c_str()));
}

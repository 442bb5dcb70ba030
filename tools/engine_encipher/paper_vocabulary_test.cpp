// The read-aloud paper fixture's vocabulary element over a small dictionary: every reading of a
// word in the dictionary's order, blanks of any kind between phones, compounds read as two known
// words, unknown words reported, and a dictionary that changes on disk read again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/win/testutil/scratch.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace {

TEST(PaperVocabulary, ReadingsCompoundsAndUnknownWords) {
  testutil::ScratchDir dir{"/tmp/vek-vocab-XXXXXX"};
  const std::string dict = dir.path() + "/dict.txt";
  testutil::WriteText(dict,
                      "sand s ae n d\n"
                      "castle k ae s ah l\n"
                      "read r iy d\n"
                      "\n"
                      "reader r iy d er\n"
                      "read\tr  eh d\r\n"
                      "  the dh ah\n"
                      "lonely\n"
                      "the dh iy");  // no newline at the end
  std::vector<std::string> missing;
  const std::string v = paper_fixture::vocabulary_element(dict, {"read", "the", "sandcastle", "lonely", "zyx"}, &missing);
  // Words in order; a word's readings in its lines' order; a line without phones is no reading;
  // a compound takes its parts' first readings.
  EXPECT_EQ(v,
            "[vocabulary]\n"
            "read/r iy d|r eh d/\n"
            "sandcastle/s ae n d k ae s ah l/\n"
            "the/dh ah|dh iy/\n");
  EXPECT_EQ(missing, (std::vector<std::string>{"lonely", "zyx"}));
  // A prefix of a known word is not that word.
  missing.clear();
  EXPECT_EQ(paper_fixture::vocabulary_element(dict, {"rea"}, &missing), "[vocabulary]\n");
  EXPECT_EQ(missing, (std::vector<std::string>{"rea"}));
}

TEST(PaperVocabulary, ADictionaryChangedOnDiskIsReadAgainAndAMissingOneKnowsNothing) {
  testutil::ScratchDir dir{"/tmp/vek-vocab-XXXXXX"};
  const std::string dict = dir.path() + "/dict.txt";
  testutil::WriteText(dict, "cat k ae t\n");
  EXPECT_EQ(paper_fixture::vocabulary_element(dict, {"cat"}), "[vocabulary]\ncat/k ae t/\n");
  testutil::WriteText(dict, "cat k aa t\ndog d ao g\n");
  std::filesystem::last_write_time(dict, std::filesystem::last_write_time(dict) + std::chrono::seconds(2));
  EXPECT_EQ(paper_fixture::vocabulary_element(dict, {"cat", "dog"}), "[vocabulary]\ncat/k aa t/\ndog/d ao g/\n");
  std::vector<std::string> missing;
  EXPECT_EQ(paper_fixture::vocabulary_element(dir.path() + "/none.txt", {"cat"}, &missing), "[vocabulary]\n");
  EXPECT_EQ(missing, (std::vector<std::string>{"cat"}));
}

// The dictionary's lines in byte order of their words: several readings, a tab and doubled
// blanks between phones, a word with no phones, a blank line, the two halves of a compound.
const char* const k_sorted =
    "'bout b aw t\n"
    "a ah\n"
    "a ey\n"
    "\n"
    "bare\n"
    "castle k ae s ah l\n"
    "read r eh d\n"
    "read  r\tiy   d\n"
    "sand s ae n d\n"
    "the dh ah\n"
    "the dh iy";

// The same lines in another order.
const char* const k_unsorted =
    "the dh ah\n"
    "read r eh d\n"
    "sand s ae n d\n"
    "a ah\n"
    "castle k ae s ah l\n"
    "\n"
    "'bout b aw t\n"
    "bare\n"
    "read  r\tiy   d\n"
    "a ey\n"
    "the dh iy";

// The element does not hang on the file's order.
TEST(PaperVocabulary, SortedAndUnsortedDictionariesGiveTheSameReadings) {
  testutil::ScratchDir dir("/tmp/vek-paper-vocabulary-XXXXXX");
  const std::string sorted = dir.path() + "/sorted.txt", unsorted = dir.path() + "/unsorted.txt";
  testutil::WriteText(sorted, k_sorted);
  testutil::WriteText(unsorted, k_unsorted);
  const std::vector<std::string> words = {"the", "read", "a", "'bout", "sandcastle", "bare", "zebra", "readthe"};
  const std::string expected =
      "[vocabulary]\n"
      "'bout/b aw t/\n"
      "a/ah|ey/\n"
      "read/r eh d|r iy d/\n"
      "readthe/r eh d dh ah/\n"
      "sandcastle/s ae n d k ae s ah l/\n"
      "the/dh ah|dh iy/\n";
  for (const std::string& file : {sorted, unsorted}) {
    SCOPED_TRACE(file);
    std::vector<std::string> missing;
    EXPECT_EQ(paper_fixture::vocabulary_element(file, words, &missing), expected);
    EXPECT_EQ(missing, (std::vector<std::string>{"bare", "zebra"}));
  }
  // A missing file knows no word.
  std::vector<std::string> missing;
  EXPECT_EQ(paper_fixture::vocabulary_element(dir.path() + "/none.txt", {"the"}, &missing), "[vocabulary]\n");
  EXPECT_EQ(missing, std::vector<std::string>{"the"});
}

}  // namespace

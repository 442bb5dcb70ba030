// The read-aloud papers' vocabulary element from a dictionary file: the same element whether the
// file's words are in byte order (searched) or not (read into a map), and the staged dictionary's
// readings of a few words.
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/testutil/scratch.h"

namespace {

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

TEST(PaperVocabulary, TheStagedDictionaryIsSearched) {
  const auto dict = paper_fixture::readings_of(paper_fixture::staged_dictionary());
  ASSERT_FALSE(dict->readings("the").empty());
  EXPECT_EQ(dict->readings("'bout"), std::vector<std::string>{"b aw t"});
  EXPECT_TRUE(dict->readings("qqqxz").empty());
  // Kept for the process: the same file is not read again.
  EXPECT_EQ(paper_fixture::readings_of(paper_fixture::staged_dictionary()), dict);
}

}  // namespace

// The book index: the passages' normalisation and the built index of the staged package, which
// answers a reading of a passage with that passage first.
#include "tools/bookindex/bookindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/index_res.h"

namespace {

TEST(BookIndex, PassagesBecomeLinesOfLowerCaseWords) {
  struct row {
    const char* text;
    const char* line;
  } rows[] = {
      {"The old lighthouse stood.", "the old lighthouse stood"},
      {"  one,\ttwo;\n\nthree!  ", "one two three"},
      {"Don't stop: forty-two years", "don't stop forty two years"},
      {"", ""},
      {"?!", ""},
  };
  for (const row& r : rows) EXPECT_EQ(bookindex::normalise(r.text), r.line) << r.text;
  const std::string t = bookindex::index_text("book_index", {"A b.", "C"});
  EXPECT_NE(t.find("res_type = 30\n"), std::string::npos);
  EXPECT_NE(t.find("data_size = 2\n"), std::string::npos);
  // Taking everything from "[data]" to the end also checks that nothing follows the last passage.
  EXPECT_EQ(t.substr(t.find("[data]\n")), "[data]\na b\nc\n");
}

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BookIndex, TheStagedIndexFindsTheReadPassageFirst) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(BOOKS_PATH)) files.push_back(e.path());
  // directory_iterator promises no order, so sorting makes files[k] the same passage on each run.
  std::sort(files.begin(), files.end());
  // A fatal check, because files[11] is read below.
  ASSERT_EQ(files.size(), 12u);
  sres::dict_res stops;
  sres::sr_res_cfg c;
  c.set_file(STOPWORDS_PATH);
  c.set_mode(sres::res_mode_text);
  ASSERT_EQ(stops.load(&c), 0);
  sres::index_res index;
  sres::sr_res_cfg b;
  b.set_file(BOOK_INDEX_PATH);
  b.set_mode(sres::res_mode_binary);
  ASSERT_EQ(index.load(&b), 0);
  index.set_stopwords(&stops);
  index.set_styma(&stops);
  for (const std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{11}}) {
    const std::string passage = bookindex::normalise(read_all(files[k]));
    // Words are separated by single spaces, so "a b c" has two spaces and three words.
    const auto words = std::count(passage.begin(), passage.end(), ' ') + 1;
    EXPECT_GE(words, 150);
    EXPECT_LE(words, 300);
    // Twenty words from the middle of the passage.
    std::size_t at = passage.size() / 2;
    // The middle may fall inside a word, so the start moves past the next space: in "one two
    // three" position 6 is in "two" and the reading starts at "three".
    at = passage.find(' ', at) + 1;
    std::size_t end = at;
    // Each find stops at the space after one more word, so after twenty rounds end is the space
    // behind the twentieth word, which substr leaves out.
    for (int i = 0; i < 20; ++i) end = passage.find(' ', end + 1);
    std::string result;
    ASSERT_TRUE(index.GetOneItem(passage.substr(at, end - at).c_str(), &result));
    // Only the text before the first '|' is compared; a normalised passage cannot contain that
    // character itself.
    EXPECT_EQ(result.substr(0, result.find('|')), passage) << files[k];
  }
}

}  // namespace

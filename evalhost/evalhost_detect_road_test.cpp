// Road test of the error detection in the shipped read_sentence chain: the staged host scores one
// espeak-ng reading of a sentence, read straight through, against a paper that marks a sense-group
// end after "happily" ("|") and a link from "played" to "happily" ("(c0)"), and against the same
// paper without marks, in one host session. The result XML carries "werr_msg" 0x100 on "happily"
// (its pause is missing) only where the paper marks the group end, and no error bit on the words
// the paper does not mark.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "evalhost/testutil/mark_session.h"
#include "evalhost/testutil/staged_host.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

using evalhost_test::Received;

const char* const k_marked = "The children played (c0) happily | in the park after school.";
const char* const k_plain = "The children played happily in the park after school.";

// Each word element's "werr_msg" of the result XML by its content (-1 where the word has none).
std::map<std::string, int> word_marks(const std::string& xml) {
  std::map<std::string, int> out;
  for (std::size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) {
    const std::string tag = xml.substr(at, xml.find('>', at) - at);
    const std::size_t c = tag.find(" content=\"");
    if (c == std::string::npos) continue;
    const std::string content = tag.substr(c + 10, tag.find('"', c + 10) - c - 10);
    const std::size_t m = tag.find(" werr_msg=\"");
    out[content] = m == std::string::npos ? -1 : std::atoi(tag.c_str() + m + 11);
  }
  return out;
}

TEST(DetectRoad, AMissingPauseIsMarkedOnlyWhereThePaperEndsASenseGroup) {
  const std::vector<espeak_fixture::recording> readings = espeak_fixture::read_list("fluency_road");
  ASSERT_EQ(readings.size(), 3u) << "the build's espeak-ng readings (target espeak_fixtures)";
  const std::string wav = espeak_fixture::padded_wav(readings[1].samples);  // the sentence at 175 words a minute

  evalhost_test::staged_host staged;
  const std::vector<Received> results = evalhost_test::mark_session(staged, "VekDetectClient", {{k_marked, wav}, {k_plain, wav}});
  ASSERT_EQ(results.size(), 2u);
  std::vector<std::map<std::string, int>> marks;
  for (const Received& result : results) {
    EXPECT_EQ(result.c("msgcode"), "0") << result.text;
    marks.push_back(word_marks(result.c("resultxml")));
    ASSERT_EQ(marks.back().count("happily"), 1u) << result.c("resultxml");
    // Words the paper marks neither as a group end nor as linked carry no error bit.
    for (const char* w : {"children", "in", "park", "after", "school"})
      EXPECT_LE(marks.back()[w], 0) << w << "\n" << result.c("resultxml");
  }
  EXPECT_EQ(marks[0].at("happily"), 0x100) << "read straight through: the pause after \"happily\" is missing";
  EXPECT_LE(marks[1].at("happily"), 0) << "no group end on the paper";
  EXPECT_LE(marks[1].at("played"), 0) << "no link on the paper";
}

}  // namespace

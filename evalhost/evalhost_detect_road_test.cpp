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

#include "evalhost/testutil/peer.h"
#include "evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

using evalhost_test::Peer;
using evalhost_test::Received;

const char* const k_marked = "The children played (c0) happily | in the park after school.";
const char* const k_plain = "The children played happily in the park after school.";

// The result replies of one host session scoring each (paper text, wav bytes) in turn.
std::vector<Received> mark_all(const evalhost_test::staged_host& staged,
                               const std::vector<std::pair<std::string, std::string>>& items) {
  std::vector<Received> out;
  Peer client("VekDetectClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekDetectClient", "false", "false"});
  EXPECT_NE(pid, 0u);
  if (pid == 0) return out;
  if (!evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000)) {
    ADD_FAILURE() << "the host did not start";
    return out;
  }
  HWND host = FindWindow(nullptr, "RidiruVI");
  EXPECT_NE(host, nullptr);
  for (std::size_t i = 0; i < items.size(); ++i) {
    testutil::WriteText(staged.paper, paper_fixture::make_paper(paper_fixture::read_aloud_text(items[i].first)));
    testutil::WriteText(staged.wave, items[i].second);
    const std::size_t before = client.of("resultmark").size();
    win::SendCopyDataText(host, evalhost_test::Request(std::to_string(20 + i), "domark",
                                                       evalhost_test::MarkContent(staged.paper, staged.wave,
                                                                                  "read_sentence", ""),
                                                       "1", "VekDetectClient"));
    if (!evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 120000)) {
      ADD_FAILURE() << "no result for answer " << i << "\n" << staged.home.all_logs();
      break;
    }
    out.push_back(client.of("resultmark")[before]);
  }
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
  return out;
}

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
  const std::vector<Received> results = mark_all(staged, {{k_marked, wav}, {k_plain, wav}});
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

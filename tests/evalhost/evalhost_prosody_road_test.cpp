// Road test of the prosody marks on a chapter read aloud: the staged host, with the shipped
// read_chapter unit (the paper's words aligned, the reader adapted to, aligned again, then the
// error detection's whole list), scores "domark"s of a two-sentence read_chapter paper,
// "Is it ready | (t1)? I think so.", whose question's last word is marked for a rising tone
// ("(t1)") and ends a sense group ("|"), as the client's papers carry the marks.
//
// The answers are the build's espeak-ng readings (tools/espeakset/lists/prosody_road.tsv, a
// female voice, and the falling question also by a male one): the chapter read in one breath with
// the question read as a statement, the question read with a full stop (falling) and read rising,
// each followed by half a second of silence and the answer. Read in one breath, "ready" carries both marks: the missing pause at
// its sense group's end (0x100) and the question that does not rise (0x1000); read falling with
// the pause made, the tone mark alone. The client's reply reader hands the result XML on with its
// marks, and its chapter reader reads the chapter from it. With VEK_PROSODY_LOG_DUMP set to a file
// name, the home logs at the debug level (the tone check's features) and the logs go to that file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "client/paper/paper_util.h"
#include "client/scoring/engine_util.h"
#include "tests/evalhost/testutil/mark_session.h"
#include "tests/evalhost/testutil/result_marks.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

using evalhost_test::Received;
using evalhost_test::word_marks;

const char* const k_paper = "Is it ready | (t1)? I think so.";
constexpr int k_missing_pause = 0x100, k_not_rising = 0x1000;

// The pause and tone bits of a word's mark (none without a mark).
int prosody_bits(int mark) { return mark < 0 ? 0 : mark & (k_missing_pause | k_not_rising); }

// The question's reading, pause_ms of silence and the answer's reading, as a padded answer.
std::string joined(const espeak_fixture::recording& question, int pause_ms, const espeak_fixture::recording& answer) {
  return espeak_fixture::joined_wav(question.samples, pause_ms, answer.samples);
}

TEST(ProsodyRoad, TheToneAndPauseMarksOfAChapterQuestionReachTheClient) {
  const std::vector<espeak_fixture::recording> list = espeak_fixture::read_list("prosody_road");
  const auto named = [&](const std::string& name) {
    for (const espeak_fixture::recording& r : list)
      if (r.name == name) return r;
    return espeak_fixture::recording{};
  };
  const espeak_fixture::recording one_breath = named("ready_joined"), falling = named("ready_falling"),
                                  rising = named("ready_rising"), answer = named("think_so"),
                                  falling_m = named("ready_falling_m"), answer_m = named("think_so_m");
  for (const espeak_fixture::recording* r : {&one_breath, &falling, &rising, &answer, &falling_m, &answer_m})
    ASSERT_FALSE(r->samples.empty()) << "the build's espeak-ng readings (target espeak_fixtures)";

  evalhost_test::staged_host staged;
  const char* dump = std::getenv("VEK_PROSODY_LOG_DUMP");
  if (dump && *dump) {
    const std::string unit = (staged.home.root / "cfg" / "pexa.cfu").string();
    std::string text = testutil::ReadText(unit);
    const std::size_t level = text.find("level = ", text.find("[architecture\\logger]\n"));
    text.replace(level, text.find('\n', level) - level, "level = 34\nflush = 1");
    testutil::WriteText(unit, text);
  }
  const std::vector<Received> results = evalhost_test::mark_session(
      staged, "VekProsodyClient",
      {{k_paper, espeak_fixture::padded_wav(one_breath.samples)}, {k_paper, joined(falling, 500, answer)},
       {k_paper, joined(rising, 500, answer)}, {k_paper, joined(falling_m, 500, answer_m)}},
      {}, "read_chapter");
  if (dump && *dump) testutil::WriteText(dump, staged.home.all_logs());
  ASSERT_EQ(results.size(), 4u);
  std::vector<std::map<std::string, int>> marks;
  for (const Received& result : results) {
    const std::string xml = result.c("resultxml");
    ASSERT_EQ(result.c("msgcode"), "0") << result.text;
    marks.push_back(word_marks(xml));
    ASSERT_EQ(marks.back().count("ready"), 1u) << xml;
    // Words the paper marks neither as a group end nor for a tone carry no pause or tone bit.
    for (const char* w : {"is", "it", "i", "think", "so"})
      EXPECT_EQ(prosody_bits(marks.back()[w]), 0) << w << "\n" << xml;
  }
  // Read in one breath, the question as a statement: the pause left out and no rise, both on the
  // sense group's last word (the pause check writes 0x100, the rising-tone check adds its bit).
  EXPECT_EQ(prosody_bits(marks[0]["ready"]), k_missing_pause | k_not_rising) << results[0].c("resultxml");
  // The question read rising with a pause after it: neither mark.
  EXPECT_EQ(prosody_bits(marks[2]["ready"]), 0) << results[2].c("resultxml");
  // The question read falling with a pause after it: the tone mark alone (the male voice). The
  // female voice's falling question, whose last syllable falls only slightly, passes the tone
  // check as rising (docs/models.md); its pause is made and not marked.
  EXPECT_EQ(prosody_bits(marks[3]["ready"]), k_not_rising) << results[3].c("resultxml");
  EXPECT_EQ(prosody_bits(marks[1]["ready"]) & k_missing_pause, 0) << results[1].c("resultxml");

  // The client's reply reader hands the result XML on as the host sent it, marks included; its
  // chapter reader reads the chapter's words and scores from it.
  EngineReply reply;
  ASSERT_EQ(EngineUtil::ParseEngineReply(CString(results[0].text.c_str()), reply, nullptr), 0) << results[0].text;
  EXPECT_EQ(std::string(reply.category.GetString()), "read_chapter");
  EXPECT_EQ(std::string(reply.resultxml.GetString()), results[0].c("resultxml"));
  EXPECT_EQ(prosody_bits(word_marks(reply.resultxml.GetString()).at("ready")), k_missing_pause | k_not_rising);
  ScoreResultDetail detail;
  ASSERT_EQ(CPaperUtil::ParseResult(CString(), reply.resultxml, reply.category, detail, CString(), u"", nullptr), 0);
  EXPECT_GT(detail.totalScore, 0);
  EXPECT_FALSE(detail.isRejected);
  const std::string words = detail.wordScores.GetString();
  for (const char* w : {"is", "it", "ready", "think", "so"})
    EXPECT_NE(words.find(std::string(w) + '\x01'), std::string::npos) << w << " in " << words;
}

}  // namespace

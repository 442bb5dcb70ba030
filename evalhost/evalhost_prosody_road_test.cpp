// Road test of the prosody marks on a chapter read aloud: the staged host scores "domark"s of a
// two-sentence read_chapter paper, "Is it ready? | I think so.", whose question's last word is
// marked for a rising tone ("(t1)") and ends a sense group ("|"). The engine home's read_chapter
// unit is the read-aloud chain of the shipped read_sentence unit, compiling the paper as a chapter,
// with the rising-tone check after the shipped detection list; the shipped units stay as they are.
//
// The answers are the build's espeak-ng readings (tools/espeakset/lists/prosody_road.tsv): the
// chapter read in one breath with the question read as a statement, the question read with a full
// stop (falling) and read rising, each followed by half a second of silence and the answer. The
// result XML carries "werr_msg" only on "ready": 0x1000 (not rising) on the statement readings,
// no 0x100 where the pause was made. The client's reply reader hands the result XML on with its
// marks, and its chapter reader reads the chapter from it. What the checks do not yet tell on
// these readings (the missing pause across the sentence end, the rising question) is in
// docs/models.md.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "client/paper/paper_util.h"
#include "client/scoring/engine_util.h"
#include "engine/framework/cipher.h"
#include "evalhost/testutil/mark_session.h"
#include "evalhost/testutil/result_marks.h"
#include "evalhost/testutil/staged_host.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

using evalhost_test::Received;
using evalhost_test::word_marks;

const char* const k_paper = "Is it ready | (t1)? I think so.";
constexpr int k_none = -1, k_missing_pause = 0x100, k_not_rising = 0x1000;

// Replaces the one occurrence of from in text.
void replace_once(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// The home's read_chapter unit: the shipped read_sentence unit, named read_chapter in its
// parameters and result XML, its paper compiled as a chapter, with the rising-tone check after
// the shipped detection list (which runs the pause check first: the pause check replaces
// "werr_msg", the rising-tone check adds its bit).
void stage_chapter_unit(const std::filesystem::path& home) {
  std::string unit = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/read_sentence.cfu");
  replace_once(unit, "value = read_sentence|read_word|topic|retell|read_chapter|read_follow\n",
               "value = read_chapter|read_sentence|read_word|topic|retell|read_follow\n");
  replace_once(unit, "parser_type = read_sentence\n", "parser_type = read_chapter\n");
  replace_once(unit, "[module\\detectcalc\\sub_module]\nvalue = syll_error|sense_group_pause|word_stress\n",
               "[module\\detectcalc\\sub_module]\nvalue = syll_error|sense_group_pause|word_stress|rising_tone\n");
  replace_once(unit, "xml_result_type = read_sentence,", "xml_result_type = read_chapter,");
  testutil::WriteText((home / "cfg" / "category" / "read_chapter.cfu").string(),
                      encipher_for_engine(unit, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
}

// The question's reading, pause_ms of silence and the answer's reading, as a padded answer.
std::string joined(const espeak_fixture::recording& question, int pause_ms, const espeak_fixture::recording& answer) {
  return espeak_fixture::joined_wav(question.samples, pause_ms, answer.samples);
}

TEST(ProsodyRoad, TheToneAndPauseMarksOfAChapterQuestionReachTheClient) {
  const espeak_fixture::recording one_breath = espeak_fixture::find("prosody_road", "Is it ready I think so.");
  const espeak_fixture::recording falling = espeak_fixture::find("prosody_road", "Is it ready.");
  const espeak_fixture::recording rising = espeak_fixture::find("prosody_road", "Is it ready?");
  const espeak_fixture::recording answer = espeak_fixture::find("prosody_road", "I think so.");
  for (const espeak_fixture::recording* r : {&one_breath, &falling, &rising, &answer})
    ASSERT_FALSE(r->samples.empty()) << "the build's espeak-ng readings (target espeak_fixtures)";

  evalhost_test::staged_host staged;
  stage_chapter_unit(staged.home.root);
  const std::vector<Received> results = evalhost_test::mark_session(
      staged, "VekProsodyClient",
      {{k_paper, espeak_fixture::padded_wav(one_breath.samples)}, {k_paper, joined(falling, 500, answer)},
       {k_paper, joined(rising, 500, answer)}},
      {}, "read_chapter");
  ASSERT_EQ(results.size(), 3u);
  std::vector<std::map<std::string, int>> marks;
  for (const Received& result : results) {
    const std::string xml = result.c("resultxml");
    ASSERT_EQ(result.c("msgcode"), "0") << result.text;
    marks.push_back(word_marks(xml));
    ASSERT_EQ(marks.back().count("ready"), 1u) << xml;
    // Words the paper marks neither as a group end nor for a tone carry no error bit.
    for (const char* w : {"is", "it", "i", "think", "so"}) EXPECT_LE(marks.back()[w], 0) << w << "\n" << xml;
  }
  // Read in one breath, the question as a statement: not rising. (The pause the reading leaves
  // out is not marked: the aligner gives the question's last vowel the start of "I" and the pitch
  // track breaks there, so both of the pause check's measures read a pause; docs/models.md.)
  EXPECT_NE(marks[0]["ready"] & k_not_rising, 0) << results[0].c("resultxml");
  // The question read falling with a pause after it: the tone mark alone (the pause check
  // replaces "werr_msg" before the rising-tone check adds its bit, so the value is the bit).
  EXPECT_EQ(marks[1]["ready"], k_not_rising) << results[1].c("resultxml");
  // The question read rising with a pause after it: no pause mark. (The rising-tone verdict on
  // this reading is not asserted: the model judges it not rising; docs/models.md.)
  EXPECT_TRUE(marks[2]["ready"] == k_none || (marks[2]["ready"] & k_missing_pause) == 0) << results[2].c("resultxml");

  // The client's reply reader hands the result XML on as the host sent it, marks included; its
  // chapter reader reads the chapter's words and scores from it.
  EngineReply reply;
  ASSERT_EQ(EngineUtil::ParseEngineReply(CString(results[1].text.c_str()), reply), 0) << results[1].text;
  EXPECT_EQ(std::string(reply.category.GetString()), "read_chapter");
  EXPECT_EQ(std::string(reply.resultxml.GetString()), results[1].c("resultxml"));
  EXPECT_EQ(word_marks(reply.resultxml.GetString()).at("ready"), k_not_rising);
  ScoreResultDetail detail;
  ASSERT_EQ(CPaperUtil::ParseResult(CString(), reply.resultxml, reply.category, detail, CString(), u""), 0);
  EXPECT_GT(detail.totalScore, 0);
  EXPECT_FALSE(detail.isRejected);
  const std::string words = detail.wordScores.GetString();
  for (const char* w : {"is", "it", "ready", "think", "so"})
    EXPECT_NE(words.find(std::string(w) + '\x01'), std::string::npos) << w << " in " << words;
}

}  // namespace

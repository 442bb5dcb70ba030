// Road test of imitation reading through the staged host: "domark"s of an imitation item scored
// by the imitation category against the standard recording's recognised paper, and the client's
// result reader on the replies. The shipped units name no imitation category (and the client sends
// only the shipped units' names), so the engine home's read_chapter unit is the test's imitation
// unit (tests/engine/api/testutil/imitation_unit.h), its paper compiled as a chapter so that the
// recognised paper's root is the one the client's chapter reader reads; the shipped units stay as
// they are. The host finds its engine below its program folder, where the staged host links the
// test's home.
//
// The standard recording and the answers are the build's espeak-ng readings
// (tools/espeakset/lists/imitation_road.tsv). The imitation paper is the standard's: its reading
// evaluated once through the home's engine interface in this program, before the host starts,
// gives the paper with the recognised paper's image. The host then scores the standard's own voice
// answering, the same sentence read at about half the speed with its pitch range flattened, and
// the plain paper without the image.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/paper/paper_util.h"
#include "client/scoring/engine_util.h"
#include "tests/engine/api/testutil/imitation_unit.h"
#include "tests/evalhost/testutil/mark_session.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

using evalhost_test::Received;

// What a reply's result XML carries on the recognised paper's root (the one element below
// "rec_paper"): its total, the imitation's tone and rhythm scores (empty when not written).
struct imitation_result {
  bool parsed = false;
  std::string root, total, tone, rhythm;
  bool rejected = false;
};

imitation_result read_result(const std::string& xml) {
  imitation_result r;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return r;
  const tinyxml2::XMLElement* category = doc.RootElement()->FirstChildElement();
  const tinyxml2::XMLElement* rec = category ? category->FirstChildElement("rec_paper") : nullptr;
  const tinyxml2::XMLElement* root = rec ? rec->FirstChildElement() : nullptr;
  if (!root) return r;
  r.parsed = true;
  r.root = root->Name();
  auto value = [root](const char* name) { return std::string(root->Attribute(name) ? root->Attribute(name) : ""); };
  r.total = value("total_score");
  r.tone = value("tone_score");
  r.rhythm = value("speeking_speed");
  r.rejected = value("is_rejected") == "true";
  return r;
}

TEST(ImitationRoad, TheStandardsOwnVoiceScoresHighAndASlowFlatReadingLower) {
  namespace fs = std::filesystem;
  const fs::path list = espeak_fixture::list_dir("imitation_road");
  const std::string standard = espeak_fixture::padded_file(list / "imit_standard.wav");
  const std::string slow = espeak_fixture::padded_file(list / "imit_slow_flat.wav");
  ASSERT_FALSE(standard.empty()) << "the build's espeak-ng readings (target espeak_fixtures)";
  ASSERT_FALSE(slow.empty());

  evalhost_test::staged_host staged;
  pexapi_test::stage_imitation_unit(staged.home, true);
  std::string paper;
  {
    pexapi_test::pexapi_lib pxe(staged.home.root / "bin" / "libPexapi.so");
    ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
    paper = pexapi_test::imitation_paper(pxe, standard, pexapi_test::k_imitation_text);
    EXPECT_EQ(pxe.pxeUninitialize(), 0);
  }
  ASSERT_FALSE(paper.empty()) << staged.home.all_logs();
  const std::string plain = paper_fixture::make_paper(paper_fixture::read_aloud_text(pexapi_test::k_imitation_text));

  const std::vector<Received> replies = evalhost_test::mark_papers(
      staged, "VekImitationClient", {{paper, standard}, {paper, slow}, {plain, standard}}, {}, "read_chapter");
  ASSERT_EQ(replies.size(), 3u);
  std::vector<imitation_result> results;
  for (const Received& reply : replies) {
    results.push_back(read_result(reply.c("resultxml")));
    ASSERT_TRUE(results.back().parsed) << reply.c("resultxml");
    EXPECT_EQ(results.back().root, "read_chapter");
  }
  // The own voice is a clean answer. (The slow, flat reading is judged off-topic by the sentence
  // chain's exception check, 28676 with "is_rejected" "true": noted in docs/models.md.)
  EXPECT_EQ(replies[0].c("msgcode"), "0") << replies[0].text;
  EXPECT_EQ(replies[2].c("msgcode"), "0") << replies[2].text;
  const imitation_result& own = results[0];
  const imitation_result& other = results[1];
  for (const imitation_result* r : {&own, &other}) {
    ASSERT_FALSE(r->tone.empty()) << replies[0].c("resultxml") << staged.home.all_logs();
    ASSERT_FALSE(r->rhythm.empty()) << replies[1].c("resultxml");
  }
  const double own_tone = std::atof(own.tone.c_str()), own_rhythm = std::atof(own.rhythm.c_str());
  const double other_tone = std::atof(other.tone.c_str()), other_rhythm = std::atof(other.rhythm.c_str());
  std::printf("imitation road: own voice tone %.3f rhythm %.3f; slow flat tone %.3f rhythm %.3f (code %s)\n", own_tone,
              own_rhythm, other_tone, other_rhythm, replies[1].c("msgcode").c_str());
  // The standard's own voice: at least 4.5 on both.
  EXPECT_GE(own_tone, 4.5);
  EXPECT_GE(own_rhythm, 4.5);
  // Half the speed, flat pitch: lower on both. Reached 2.25 and 2.02, pinned below 3.
  EXPECT_LT(other_tone, own_tone);
  EXPECT_LT(other_rhythm, own_rhythm);
  EXPECT_LT(other_tone, 3.0);
  EXPECT_LT(other_rhythm, 3.0);
  // Without the standard's image the imitation category fails its step: no imitation scores,
  // the sentence's own scores stand.
  EXPECT_TRUE(results[2].tone.empty()) << replies[2].c("resultxml");
  EXPECT_TRUE(results[2].rhythm.empty()) << replies[2].c("resultxml");

  // The client's reply reader hands the result on as the host sent it; its chapter reader (the
  // category the item was sent as) takes the total and the words from it.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EngineReply reply;
    ASSERT_EQ(EngineUtil::ParseEngineReply(CString(replies[i].text.c_str()), reply, nullptr), 0) << replies[i].text;
    EXPECT_EQ(std::string(reply.category.GetString()), "read_chapter");
    ScoreResultDetail detail;
    ASSERT_EQ(CPaperUtil::ParseResult(CString(), reply.resultxml, reply.category, detail, CString(), u"", nullptr), 0);
    ASSERT_FALSE(results[i].total.empty()) << replies[i].c("resultxml");
    EXPECT_DOUBLE_EQ(detail.totalScore, std::atof(results[i].total.c_str()));
    EXPECT_GT(detail.totalScore, 0);
    EXPECT_EQ(detail.isRejected, results[i].rejected) << replies[i].c("resultxml");
    const std::string words = detail.wordScores.GetString();
    for (const char* w : {"little", "girl", "park", "mother"})
      EXPECT_NE(words.find(std::string(w) + '\x01'), std::string::npos) << w << " in " << words;
  }
}

}  // namespace

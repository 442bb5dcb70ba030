// Road test: the exception check's off-topic verdict from end to end. The staged host program over
// the shipped chain and package (the off-topic model "rej_svm" of package "en") scores two
// espeak-ng answers to one sentence in one run: another sentence read (off-topic) and the sentence
// read clean. The client's readers of the result XML (the paper's result parser and the practice
// window's score reader) see the verdict, and the second evaluation keeps nothing of the first.
// The audio-quality verdicts (silence, too quiet, clipped, noise alone) through the same road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/paper/paper_util.h"
#include "client/scoring/engine_util.h"
#include "evalhost/testutil/peer.h"
#include "evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "platform/win/testutil/scratch.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/answer_set.h"

namespace {

using evalhost_test::Peer;
using evalhost_test::Received;

// The score fitter's recording of answer index as a 16 kHz mono wav file's bytes, with a quarter
// second of silence on each side; empty when the build made none (target espeak_fixtures).
std::string answer_wav(std::size_t index) {
  return espeak_fixture::padded_file(espeak_fixture::list_dir("scorefit") / (scorefit::recording_name(index) + ".wav"));
}

// What the client's readers make of a result XML.
struct client_view {
  bool paper_rejected = false;
  int paper_msg_code = -1;
  bool practice_rejected = false;
};

client_view read_as_client(const std::string& xml) {
  client_view v;
  ScoreResultDetail detail;
  EXPECT_EQ(CPaperUtil::ParseResult(CString(), CString(xml.c_str()), CString("read_sentence"), detail, CString(), u""), 0);
  v.paper_rejected = detail.isRejected;
  v.paper_msg_code = detail.msgCode;
  int except = 0;
  double total = 0;
  EXPECT_EQ(EngineUtil::ParseResultXmlScore(CString(xml.c_str()), CString(), except, v.practice_rejected, total), 0);
  return v;
}

// Answers of the fitter's set to its first sentence ("The small boat drifted slowly towards the
// rocky shore."): index 7 reads sentence 7 (off-topic), index 0 the sentence itself. Both are held
// out of the models' fit; the shipped "rej_svm" rejects the first and passes the second.
constexpr int k_sentence = 0;
constexpr std::size_t k_offtopic = 7, k_clean = 0;

// The answers (wav files' bytes) scored one after the other in one run of the staged host, as
// read_sentence answers to its paper: their "resultmark" replies, ids "1", "2", ... (fewer when
// one does not come within 90 s).
std::vector<Received> mark_answers(const evalhost_test::staged_host& staged, const std::vector<std::string>& answers) {
  std::vector<Received> replies;
  Peer client("VekRoadClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekRoadClient", "false", "false"});
  EXPECT_NE(pid, 0u);
  if (pid == 0) return replies;
  HWND host = nullptr;
  if (evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000))
    host = FindWindow(nullptr, "RidiruVI");
  EXPECT_NE(host, nullptr);
  for (std::size_t i = 0; host && i < answers.size(); ++i) {
    const std::string id = std::to_string(i + 1);
    const std::string path = staged.dir / (id + ".wav");
    testutil::WriteText(path, answers[i]);
    const std::size_t before = client.of("resultmark").size();
    win::SendCopyDataText(host, evalhost_test::Request(id, "domark",
                                                       evalhost_test::MarkContent(staged.paper, path, "read_sentence", ""),
                                                       "1", "VekRoadClient"));
    if (!evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 90000)) break;
    replies.push_back(client.of("resultmark")[before]);
  }
  if (host) PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
  return replies;
}

TEST(RejectRoad, AnOffTopicAnswerIsRejectedAndACleanOneNotInOneHostRun) {
  const std::vector<scorefit::answer> set = scorefit::answer_set(k_sentence + 1);
  ASSERT_EQ(set[k_offtopic].kind, "offtopic");
  ASSERT_EQ(set[k_clean].kind, "clean");
  evalhost_test::staged_host staged;
  testutil::WriteText(staged.paper,
                      paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::k_set_texts[k_sentence])));
  const std::string offtopic = answer_wav(k_offtopic), clean = answer_wav(k_clean);
  ASSERT_FALSE(offtopic.empty()) << "no recordings (target espeak_fixtures)";
  ASSERT_FALSE(clean.empty());
  const std::vector<Received> results = mark_answers(staged, {offtopic, clean});
  ASSERT_EQ(results.size(), 2u) << staged.home.all_logs();

  // The off-topic answer: "resultmark" 28676, the recognised paper's root "true", and both of the
  // client's readers reject it.
  const Received& off = results[0];
  EXPECT_EQ(off["id"], "1");
  EXPECT_EQ(off.c("msgcode"), "28676") << off.text;
  const std::string off_xml = off.c("resultxml");
  EXPECT_NE(off_xml.find(" is_rejected=\"true\""), std::string::npos) << off.text;
  const client_view off_view = read_as_client(off_xml);
  EXPECT_TRUE(off_view.paper_rejected);
  EXPECT_EQ(off_view.paper_msg_code, 28676);
  EXPECT_TRUE(off_view.practice_rejected);

  // The clean answer after it: 0, "false", accepted by both readers.
  const Received& ok = results[1];
  EXPECT_EQ(ok["id"], "2");
  EXPECT_EQ(ok.c("msgcode"), "0") << ok.text;
  const std::string ok_xml = ok.c("resultxml");
  EXPECT_NE(ok_xml.find(" is_rejected=\"false\""), std::string::npos) << ok.text;
  EXPECT_EQ(ok_xml.find(" is_rejected=\"true\""), std::string::npos) << ok.text;
  const client_view ok_view = read_as_client(ok_xml);
  EXPECT_FALSE(ok_view.paper_rejected);
  EXPECT_EQ(ok_view.paper_msg_code, 0);
  EXPECT_FALSE(ok_view.practice_rejected);
}

// The answers the audio-quality checks judge, through the staged host over the shipped chain in
// one run, each answered with the code the client's item windows take as the engine's verdict on
// it, beside its score and result XML: the answer as digital silence (no input) and at 1/20 of
// its level (too quiet) with the silence code 28673, raised twelve times (clipped) with 28690,
// white noise alone (no speech) with 28673, and the answer as it is with 0.
TEST(RejectRoad, AudioQualityAnswersReachTheClientWithTheirCodes) {
  const std::string clean = answer_wav(k_clean);
  ASSERT_FALSE(clean.empty()) << "no recordings (target espeak_fixtures)";
  std::vector<std::int16_t> speech((clean.size() - 44) / 2);
  std::memcpy(speech.data(), clean.data() + 44, speech.size() * 2);
  auto scaled = [&](double gain) {
    std::vector<std::int16_t> out(speech.size());
    for (std::size_t i = 0; i < speech.size(); ++i)
      out[i] = static_cast<std::int16_t>(std::clamp(static_cast<double>(speech[i]) * gain, -32768.0, 32767.0));
    return espeak_fixture::wav16k(out);
  };
  // White noise (a fixed linear congruential sequence) of the answer's length.
  auto noise = [&](int amplitude) {
    std::vector<std::int16_t> out(speech.size());
    std::uint32_t state = 12345;
    for (auto& v : out) {
      state = state * 1664525u + 1013904223u;
      v = static_cast<std::int16_t>(static_cast<int>(state >> 16) % (2 * amplitude + 1) - amplitude);
    }
    return espeak_fixture::wav16k(out);
  };
  const struct {
    const char* what;
    std::string wav;
    const char* code;
    const char* text;
    bool scored;  // a score above 0
  } cases[] = {
      {"silence", espeak_fixture::wav16k(std::vector<std::int16_t>(speech.size(), 0)), "28673", "ORVO_EXCEP_SILENCE", false},
      {"too quiet", scaled(0.05), "28673", "ORVO_EXCEP_SILENCE", true},
      {"clipped", scaled(12.0), "28690", "ORVO_EXCEP_CUTRATE", true},
      {"noise only", noise(3000), "28673", "ORVO_EXCEP_SILENCE", false},
      {"clean", clean, "0", "", true},
  };
  evalhost_test::staged_host staged;
  testutil::WriteText(staged.paper,
                      paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::k_set_texts[k_sentence])));
  std::vector<std::string> answers;
  for (const auto& c : cases) answers.push_back(c.wav);
  const std::vector<Received> replies = mark_answers(staged, answers);
  ASSERT_EQ(replies.size(), std::size(cases)) << staged.home.all_logs();
  for (std::size_t i = 0; i < replies.size(); ++i) {
    const auto& c = cases[i];
    const Received& r = replies[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.c("msgcode"), c.code) << r.text;
    EXPECT_EQ(r.c("msgstr"), c.text);
    // Still a scored answer: its score and its result, which is no off-topic verdict.
    const std::string xml = r.c("resultxml");
    EXPECT_NE(xml.find("<rec_paper>"), std::string::npos) << r.text;
    EXPECT_EQ(xml.find(" is_rejected=\"true\""), std::string::npos);
    EXPECT_EQ(std::atof(r.c("resultfs").c_str()) > 0.0, c.scored) << r.c("resultfs");
  }
}

}  // namespace

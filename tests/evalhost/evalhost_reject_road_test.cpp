// Road test: the exception check's off-topic verdict from end to end. The staged host program over
// the shipped chain and package (the off-topic model "rej_svm" of package "en") scores two
// espeak-ng answers to one sentence in one run: another sentence read (off-topic) and the sentence
// read clean. The client's readers of the result XML (the paper's result parser and the practice
// window's score reader) see the verdict, and the second evaluation keeps nothing of the first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/paper/paper_util.h"
#include "client/scoring/engine_util.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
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
  EXPECT_EQ(CPaperUtil::ParseResult(CString(), CString(xml.c_str()), CString("read_sentence"), detail, CString(), u"", nullptr), 0);
  v.paper_rejected = detail.isRejected;
  v.paper_msg_code = detail.msgCode;
  int except = 0;
  double total = 0;
  EXPECT_EQ(EngineUtil::ParseResultXmlScore(CString(xml.c_str()), CString(), except, v.practice_rejected, total), 0);
  return v;
}

// Answers of the fitter's set to its sentence 1: index 15 reads another sentence (off-topic),
// index 8 the sentence itself; the shipped "rej_svm" (fitted on real speech over the alignment's
// and the speech network's features beside the set's training answers) rejects the first and
// passes the second. (Sentence 29's off-topic answer 239, which the model fitted before the
// network rejected, now passes: the real-speech set's held-out off-topic answers are rejected
// 73 % against 19 % before, docs/models.md, and real speech decides.)
constexpr int k_sentence = 1;
constexpr std::size_t k_offtopic = 15, k_clean = 8;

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
  const std::string offtopic_path = staged.dir / "offtopic.wav", clean_path = staged.dir / "clean.wav";
  testutil::WriteText(offtopic_path, offtopic);
  testutil::WriteText(clean_path, clean);

  Peer client("VekRoadClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekRoadClient", "false", "false"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000));
  HWND host = FindWindow(nullptr, "RidiruVI");
  ASSERT_NE(host, nullptr);
  std::vector<Received> results;
  for (const auto& [id, wav] : {std::pair<const char*, std::string>{"1", offtopic_path}, {"2", clean_path}}) {
    const std::size_t before = client.of("resultmark").size();
    win::SendCopyDataText(host, evalhost_test::Request(
                                    id, "domark", evalhost_test::MarkContent(staged.paper, wav, "read_sentence", ""), "1",
                                    "VekRoadClient"));
    ASSERT_TRUE(evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 90000))
        << staged.home.all_logs();
    results.push_back(client.of("resultmark")[before]);
  }
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));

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

}  // namespace

// The whole road of a scored answer: the recorder queues it, the score cycle reserves both file
// ids and reports the score, the file cycle posts the recording and the result XML to the object
// store (which checks the signed policy), and the UI thread applies every change.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <cstdint>
#include <string>

#include "client/core/md5.h"
#include "client/core/homework_time.h"
#include "client/server/ali_oss.h"
#include "tests/client/server/testutil/score_fixture.h"
#include "client/server/upload_cycles.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// One second of a 440 Hz tone, 16 kHz mono 16-bit PCM in a RIFF/WAVE file.
std::string ToneWav() {
  const std::uint32_t rate = 16000, samples = 16000;
  std::string pcm;
  for (std::uint32_t i = 0; i < samples; ++i) {
    auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
    pcm.push_back(static_cast<char>(v & 0xff));
    pcm.push_back(static_cast<char>((v >> 8) & 0xff));
  }
  auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  return "RIFF" + u32(36 + static_cast<std::uint32_t>(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
         u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(static_cast<std::uint32_t>(pcm.size())) + pcm;
}

class ScoreRoadTest : public ScoreFixture {};

TEST_F(ScoreRoadTest, ScoredAnswerReachesTheServiceAndTheStore) {
  const std::string sample =
      testutil::ReadText(VEK_SOURCE_DIR "/tests/engine/data/datatrees/testdata/result_read_sentence.xml");
  ASSERT_FALSE(sample.empty());
  const std::string wav = ToneWav();
  testutil::WriteText(dir_ + "/userdata/record/ans_0001.wav", wav);
  AddPaper(1, "P100", "Exam", {"read_sentence"});
  auto reserved = std::make_shared<std::atomic<int>>(0);
  service_->AddRoute("m/file/pre-upload", [reserved](const fake::ServiceCall&) {
    return fake::ServiceReply::Ok("{\"id\":\"id-" + std::to_string(++*reserved) + "\"}");
  });
  service_->Script("m/audio/sync-v2", {fake::ServiceReply::Ok(R"({"point":87.25,"complete":20})")});
  ServeStorePolicy();

  PracticeItemInfo item;
  item.Category = "read_sentence";
  item.PaperID = 1;
  item.SecID = 10;
  item.ItemID = 101;
  item.HomeworkID = "0";
  item.ResultXml = sample.c_str();
  HistoryScoreRow score;
  score.ItemID = 101;
  score.EngineScore = 87.25;
  score.Fluency = 90;
  score.Accuracy = 85.5;
  score.Integrity = 100;
  score.StandardScore = 88;
  score.SessionID = "sid-e2e";
  CHomeworkTime idle;  // no homework timed
  ASSERT_EQ(CAliOSS(services_.requests).InsertRecord(idle, &item, "ans_0001.wav", &score, false), 1);
  const std::string xmlFile = dir_ + "/userdata/xml/ans_0001.xml";
  ASSERT_EQ(testutil::ReadText(xmlFile), sample);

  EXPECT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 0);
  PumpUntilSettled();
  EXPECT_EQ(service_->CallCount("m/file/pre-upload"), 2);
  std::vector<fake::ServiceCall> syncs = service_->Calls("m/audio/sync-v2");
  ASSERT_EQ(syncs.size(), 1u);
  EXPECT_EQ(syncs[0].Param("upload_file_id"), "id-1");
  EXPECT_EQ(syncs[0].Param("detail_file_id"), "id-2");
  EXPECT_NE(syncs[0].Param("score_detail").find(R"("sid":"sid-e2e")"), std::string::npos);
  EXPECT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 1000) << "nothing left to report";

  EXPECT_EQ(RunFileUploadCycle(services_.requests), 0);
  PumpUntilSettled();
  EXPECT_EQ(store_->UploadCount(), 2);
  std::optional<fake::StoredObject> recording = store_->Object("rec/" + Md5Digest(wav).toString() + ".wav");
  ASSERT_TRUE(recording.has_value());
  EXPECT_EQ(recording->content, wav);
  ASSERT_TRUE(store_->Object("rec/" + Md5Digest(sample).toString() + ".xml").has_value());
  std::vector<fake::Request> policies = server_.Requests("GET", "/oss/config");
  ASSERT_EQ(policies.size(), 2u);
  EXPECT_EQ(policies[0].Query("pre_id"), "id-1");
  EXPECT_EQ(policies[1].Query("pre_id"), "id-2");

  EXPECT_EQ(Int("select IsUploadRec + IsUploadData + IsUploadXml from RecDataForUpload"), 3);
  EXPECT_EQ(Int("select Retry from RecDataForUpload"), 0);
  EXPECT_FALSE(win::PathExists(xmlFile)) << "the uploaded XML is deleted";
  EXPECT_TRUE(win::PathExists(dir_ + "/userdata/record/ans_0001.wav"));
  EXPECT_EQ(RunFileUploadCycle(services_.requests), 2000);
}

}  // namespace

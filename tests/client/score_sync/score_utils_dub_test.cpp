// Dub and word-homework score exchanges against the fake service.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include "client/core/dub_data.h"
#include "client/core/word_homework_progress.h"
#include "client/db/dub_video_table.h"
#include "client/db/homework_list.h"
#include "client/score_sync/score_utils.h"
#include "tests/client/server/testutil/score_fixture.h"

namespace {

class DubWordScoreTest : public ScoreFixture {
 protected:
  // The test's own dubbing data, as the run's context holds one.
  DubData dubs_;
  // The test's own word homework progress, as the run's word stores hold one.
  WordHomeworkProgress progress_;
  void TearDown() override {
    dubs_.SetResultHandler(nullptr);
    ScoreFixture::TearDown();
  }
  static std::shared_ptr<WordAnswerRecord> Answer(int question, bool send, const char* choose = "") {
    auto a = std::make_shared<WordAnswerRecord>();
    a->question_id = question;
    a->word_id = question * 10;
    a->send = send;
    a->choose = choose;
    a->score = 75;
    a->score_rate = 0.75;
    return a;
  }
};

TEST_F(DubWordScoreTest, DubReportTruncatesScoresAndRoundsTheAverage) {
  std::vector<std::tuple<int, int, int>> results;
  dubs_.SetResultHandler([&](int dub, int rate, int score) { results.emplace_back(dub, rate, score); });
  Exec("insert into homeworklist(HomeworkID, Set_ID) values('H3', 'P1')");
  service_->Script("m/score/sync", {fake::ServiceReply::Ok(R"({"complete_rate":100,"avg_point":84.5,"score":90})")});
  auto entry = std::make_shared<ScoreDetailEntry>();
  entry->real_score = 89.99;
  entry->audio = "https://f/s1.mp3";
  ASSERT_EQ(CScoreUtils(services_.requests).ScoreSync("H3", 2, 1, 30, {{"mat-1", entry}}, "vid-9", 4, "12\"3", dubs_, false), 0);
  fake::ServiceCall call = service_->Calls("m/score/sync").at(0);
  cJSON* detail = cJSON_Parse(call.Param("dub_detail").c_str());
  ASSERT_TRUE(cJSON_IsArray(detail)) << call.Param("dub_detail");
  const cJSON* first = cJSON_GetArrayItem(detail, 0);
  EXPECT_EQ(cJSON_GetObjectItem(first, "score")->valuedouble, 89);
  EXPECT_STREQ(cJSON_GetObjectItem(first, "dub_id")->valuestring, "12\"3");
  EXPECT_STREQ(cJSON_GetObjectItem(first, "upload_file_url")->valuestring, "https://f/s1.mp3");
  cJSON_Delete(detail);
  cJSON* video = cJSON_Parse(call.Param("video_file_id").c_str());
  ASSERT_TRUE(cJSON_IsObject(video)) << "a quote in the dub id still gives valid JSON";
  EXPECT_STREQ(cJSON_GetObjectItem(video, "12\"3")->valuestring, "vid-9");
  cJSON_Delete(video);
  EXPECT_EQ(call.Param("step_id"), "2");
  EXPECT_EQ(call.Param("sequence_id"), "4");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], std::make_tuple(12, 100, 85)) << "84.5 is stored as 85";
  EXPECT_EQ(Text("select Point from homeworklist where HomeworkID='H3'"), "") << "queued to the UI thread";
  PumpUntilSettled();
  EXPECT_EQ(Text("select Point from homeworklist where HomeworkID='H3'"), "90.0");
}

// "mark_service" tells the service which engine scored: 0 with the run's stream engine, else 1.
TEST_F(DubWordScoreTest, BothSyncsMarkTheEngineTheyAreHanded) {
  Exec("insert into homeworklist(HomeworkID, Set_ID) values('H5', 'P1')");
  for (const bool stream : {false, true}) {
    service_->Script("m/score/sync", {fake::ServiceReply::Ok(R"({"complete_rate":100,"avg_point":80,"score":80})")});
    service_->Script("g/homework/score-sync", {fake::ServiceReply::Ok(R"({"complete_rate":0.5,"score_rate":0.8})")});
    ASSERT_EQ(CScoreUtils(services_.requests).ScoreSync("H5", 0, 0, 10, {}, "vid", 1, "7", dubs_, stream), 0);
    ASSERT_EQ(CScoreUtils(services_.requests).HomeworkScoreSync("H5", 6, 10, {}, "seq", stream), 0);
    const std::string expected = stream ? "0" : "1";
    EXPECT_EQ(service_->Calls("m/score/sync").back().Param("mark_service"), expected) << stream;
    EXPECT_EQ(service_->Calls("g/homework/score-sync").back().Param("mark_service"), expected) << stream;
  }
}

TEST_F(DubWordScoreTest, DubDetailFillsTheRecordsAndStoresBesideAnUploadedVideo) {
  const char* reply =
      R"({"dub_detail":[{"dub_id":5,"score":88,"real_score":87.6,"score_id":"s1"}],)"
      R"("dub_video":[{"dub_id":"5","video_size":100,"video_url":"https://v/a/clip.mp4","video_file_id":"f1",)"
      R"("update_time":"2026-01-01 10:00:00"}]})";
  service_->Script("m/score/detail", {fake::ServiceReply::Ok(reply)});
  auto score = std::make_shared<DubScoreRecord>();
  auto video = std::make_shared<DubVideoRecord>();
  ASSERT_EQ(CScoreUtils(services_.requests).ScoreDetail("H4", score, video), 0);
  EXPECT_TRUE(score->loaded);
  EXPECT_EQ(score->dub_id, "5");
  EXPECT_EQ(score->score, 88);
  EXPECT_EQ(video->file_title, "clip");
  EXPECT_EQ(Int("select count(*) from DubVideo"), 0) << "no uploaded first video";

  DubVideoTbl::Insert("H4", "1", "f0", "first", 1, "t0");
  ASSERT_EQ(CScoreUtils(services_.requests).ScoreDetail("H4", score, video), 0);
  EXPECT_EQ(Int("select count(*) from DubVideo where HomeworkID='H4' and DubID='5' and Status=1"), 1);
  EXPECT_TRUE(DubVideoTbl::IsVideoUploaded("H4", "5"));
  EXPECT_FALSE(DubVideoTbl::IsVideoUploaded("H4'--", ""));
}

TEST_F(DubWordScoreTest, WordAttemptSendsFlaggedAnswersAndCompletesAboveTheLimit) {
  Exec("insert into homeworklist(HomeworkID, Set_ID) values('77', 'P1')");
  services_.requests.wordProgress = &progress_;  // as the job services' install points it
  const struct {
    double rate;
    bool stored;
  } cases[] = {{0.9999, false}, {1.0, true}};
  for (const auto& c : cases) {
    char reply[128];
    std::snprintf(reply, sizeof reply, R"({"complete_rate":%g,"score_rate":0.8,"update_time":"T1"})", c.rate);
    service_->Script("g/homework/score-sync", {fake::ServiceReply::Ok(reply)});
    ASSERT_EQ(CScoreUtils(services_.requests).HomeworkScoreSync("77", 1, 50, {}, "seq", false), 0);
    EXPECT_EQ(Text("select SubmitTime from homeworklist where HomeworkID='77'"), c.stored ? "T1" : "") << c.rate;
    EXPECT_EQ(progress_.Get(0).updateTime, c.stored ? "T1" : "") << c.rate;
  }
  EXPECT_EQ(Int("select Complete from homeworklist where HomeworkID='77'"), 100);
  EXPECT_EQ(progress_.Get(0).useTime, 50);
  fake::ServiceCall call = service_->Calls("g/homework/score-sync").at(0);
  EXPECT_NE(call.paramsJson.find("\"detail\":[]"), std::string::npos) << call.paramsJson;
  EXPECT_NE(call.paramsJson.find("\"homework_id\":77"), std::string::npos) << call.paramsJson;

  WordAnswerMap answers = {{2, Answer(2, true, "a\"b")}, {1, Answer(1, false)}, {3, Answer(3, true)}};
  ASSERT_EQ(CScoreUtils(services_.requests).HomeworkScoreSync("77", 1, 50, answers, "seq", false), 0);
  call = service_->Calls("g/homework/score-sync").back();
  cJSON* params = cJSON_Parse(call.paramsJson.c_str());
  const cJSON* detail = cJSON_GetObjectItem(params, "detail");
  ASSERT_EQ(cJSON_GetArraySize(detail), 2);
  EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(detail, 0), "question_id")->valueint, 2);
  cJSON* scoreDetail =
      cJSON_Parse(cJSON_GetObjectItem(cJSON_GetArrayItem(detail, 0), "score_detail")->valuestring);
  EXPECT_STREQ(cJSON_GetObjectItem(scoreDetail, "choose")->valuestring, "a\"b");
  EXPECT_EQ(cJSON_GetObjectItem(scoreDetail, "score")->valuedouble, 75);
  cJSON_Delete(scoreDetail);
  cJSON_Delete(params);
}

TEST_F(DubWordScoreTest, SubmitTimeTakesQuotesAsText) {
  Exec("insert into homeworklist(HomeworkID, Set_ID, SubmitTime) values('a''b', 'P1', ''), ('c', 'P2', '')");
  EXPECT_EQ(HomeworkList::SaveSubmitTime("a'b", "T' where 1=1 --"), 1);
  EXPECT_EQ(Text("select SubmitTime from homeworklist where HomeworkID='a''b'"), "T' where 1=1 --");
  EXPECT_EQ(Text("select SubmitTime from homeworklist where HomeworkID='c'"), "");
}

TEST_F(DubWordScoreTest, StoredAttemptsReadBackWithTheLaterAnswerWinning) {
  const char* reply =
      R"({"details":[null,{"seq_id":"s1","use_time":9,"complete_rate":1,"score_rate":0.5,"update_time":"T",)"
      R"("word":[{"question_id":4,"word_id":1,"score_rate":0.4,"score_detail":"{\"choose\":\"A\",\"score\":null}"},)"
      R"(null,{"question_id":4,"word_id":2,"score_rate":0.6,"score_detail":"{\"choose\":\"B\",\"score\":55}"},)"
      R"({"question_id":5,"score_rate":0.3,"score_detail":"not json"}]}]})";
  service_->Script("g/homework/score-detail", {fake::ServiceReply::Ok(reply)});
  std::vector<std::shared_ptr<HomeworkDetailRecord>> attempts;
  ASSERT_EQ(CScoreUtils(services_.requests).HomeworkScoreDetail("77", attempts), 0);
  ASSERT_EQ(attempts.size(), 1u);
  const HomeworkDetailRecord& a = *attempts[0];
  EXPECT_EQ(a.seq_id, "s1");
  ASSERT_EQ(a.answers.size(), 2u);
  EXPECT_EQ(a.answers.at(4)->word_id, 2) << "the later answer replaces the earlier";
  EXPECT_EQ(a.answers.at(4)->choose, "B");
  EXPECT_EQ(a.answers.at(4)->score, 55);
  EXPECT_TRUE(a.answers.at(4)->restored);
  EXPECT_DOUBLE_EQ(a.answers.at(5)->score, 30) << "no score_detail object: score_rate x 100";

  service_->Script("g/homework/score-detail", {fake::ServiceReply::Ok("[]")});
  attempts.clear();
  EXPECT_EQ(CScoreUtils(services_.requests).HomeworkScoreDetail("77", attempts), 0);
  EXPECT_TRUE(attempts.empty());
}

TEST_F(DubWordScoreTest, DropAndErrorsReturnTheCode) {
  service_->Script("g/homework/score-drop", {fake::ServiceReply::Ok("{}")});
  EXPECT_EQ(CScoreUtils(services_.requests).HomeworkScoreDrop("77", "s1"), 0);
  EXPECT_EQ(service_->Calls("g/homework/score-drop").at(0).Param("seq_id"), "s1");
  service_->Script("g/homework/score-drop", {fake::ServiceReply::Error(91007, "closed")});
  EXPECT_THROW(CScoreUtils(services_.requests).HomeworkScoreDrop("77", "s1"), int);
  service_->Script("m/score/detail", {fake::ServiceReply::Error(3, "no")});
  auto score = std::make_shared<DubScoreRecord>();
  EXPECT_EQ(CScoreUtils(services_.requests).ScoreDetail("H", score, nullptr), 3);
  EXPECT_FALSE(score->loaded);
  server_.Stop();
  EXPECT_EQ(CScoreUtils(services_.requests).HomeworkScoreDrop("77", "s1"), -9999);
}

}  // namespace

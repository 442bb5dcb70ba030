// The shared scoring-reply handler: the verdict of one reply (reject rule, adjustment, codes),
// the item points, the completion test and a run over a small section list whose store is
// recorded, on a copy of the built database (MarkLog rows).
#include "client/core/homework_time.h"
#include "client/db/vek_global_db.h"
#include "client/exam/score_reply.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "client/db/practice_item_info.h"
#include "client/db/resource_rows.h"
#include "client/db/score_tables.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/score_error_text.h"
#include "client/scoring/task_resource.h"
#include "gtest/gtest.h"

namespace {

CString Reply(const char* id, const char* task, int code, const char* category, const char* fs) {
  CString text;
  text.Format(
      "{\"id\":\"%s\",\"sender\":\"RidiruVI\",\"task\":\"%s\",\"content\":{\"msgcode\":\"%d\",\"msgstr\":\"m\","
      "\"category\":\"%s\",\"resultxml\":\"\",\"resultfs\":\"%s\",\"wav_url\":7,\"xml_url\":\"x\"}}",
      id, task, code, category, fs);
  return text;
}

TEST(ScoreReplyCodes, Sets) {
  for (int code : {0, 28673, 28676, 28678, 28680, 28690, 28707}) EXPECT_TRUE(IsResultCode(code)) << code;
  for (int code : {12, 17, 28682, 28689, -1}) EXPECT_FALSE(IsResultCode(code)) << code;
  for (int code : {17, 28682, 28684, 28693, 100010114, INT_MIN, 8207, 1282, EngineHostWatch::kHostLostCode})
    EXPECT_TRUE(IsFailedCode(code)) << code;
  EXPECT_FALSE(IsFailedCode(12));
  // The engine's verdicts on an answer it scored, the audio-quality ones (signal-to-noise ratio,
  // clipping) among them, which the engine host passes on.
  for (int code : {28673, 28676, 28678, 28680, 28690}) EXPECT_TRUE(IsRejectCode(code)) << code;
  EXPECT_FALSE(IsRejectCode(28707));
  EXPECT_FALSE(IsRejectCode(0));
}

TEST(ScoreReplyParse, MembersAndBadText) {
  ScoreReply r;
  ASSERT_TRUE(ParseScoreReply(Reply("SCORE_1_2", "resultmark", 28676, "read_sentence", "1.2"), r, nullptr));
  EXPECT_EQ(r.msgCode, 28676);
  EXPECT_STREQ(r.wavUrl.GetString(), "7");  // a number member reads as "%d" text
  EXPECT_STREQ(r.category.GetString(), "read_sentence");
  EXPECT_FALSE(ParseScoreReply("not json", r, nullptr));
  EXPECT_FALSE(ParseScoreReply("[1,2]", r, nullptr));
}

TEST(ScoreReplyVerdict, RejectRuleTable) {
  struct Case {
    int code;
    const char* task;
    const char* category;
    const char* fs;
    double threshold;
    bool engineError, handled, rejected;
    double score;
  } cases[] = {
      {28676, "resultmark", "read_sentence", "1.2", 1.5, false, true, true, 0},     // under the threshold
      {28676, "resultmark", "read_sentence", "1.2", 0, false, true, false, 1.2},    // no threshold
      {28676, "resultmark", "read_word", "1.2", 1.5, false, true, false, 1.2},      // category not rejected
      {28690, "resultmark", "read_sentence", "1.2", 1.5, false, true, true, 0},     // clipped, under it
      {28690, "resultmark", "read_sentence", "3.3", 1.5, false, true, false, 3.3},  // clipped, over it
      {28673, "resultmark", "read_chapter", "0", 1.5, false, true, true, 0},        // silence
      {0, "resultmark", "read_chapter", "1.2", 1.5, false, true, false, 1.2},       // not a reject code
      {28707, "resultmark", "read_chapter", "3.456", 0, false, true, false, 3.46},  // two decimals
      {0, "callback", "read_chapter", "3", 0, false, false, false, 0},              // not handled
      {12, "resultmark", "read_chapter", "3", 0, true, true, false, 0},             // engine error
      {28682, "callback", "read_chapter", "3", 0, true, true, false, 0},
  };
  for (const Case& c : cases) {
    ScoreReply r;
    ASSERT_TRUE(ParseScoreReply(Reply("SCORE_1_1", c.task, c.code, c.category, c.fs), r, nullptr));
    const ScoreVerdict v = JudgeReply(r, c.threshold, "", JobServices::Scores());
    SCOPED_TRACE(std::to_string(c.code) + " " + c.category + " " + c.fs);
    EXPECT_EQ(v.engineError, c.engineError);
    EXPECT_EQ(v.handled, c.handled);
    EXPECT_EQ(v.rejected, c.rejected);
    EXPECT_DOUBLE_EQ(v.score, c.score);
  }
}

// The total goes through the run's score rules (the window's score services) with the paper's set
// type and the reply's category; a rejected answer is not adjusted.
TEST(ScoreReplyVerdict, TotalGoesThroughTheScoreServices) {
  std::vector<std::string> asked;
  JobServices::Scores scores;
  scores.adjustScore = [&asked](const CString& resId, const CString& setType, const CString& category, double s) {
    asked.push_back(std::string(resId.GetString()) + "|" + setType.GetString() + "|" + category.GetString());
    return s + 1.004;
  };
  ScoreReply r;
  ASSERT_TRUE(ParseScoreReply(Reply("SCORE_1_1", "resultmark", 0, "read_chapter", "2.5"), r, nullptr));
  EXPECT_DOUBLE_EQ(JudgeReply(r, 0, "4", scores).score, 3.5) << "adjusted, then two decimals";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "|4|read_chapter") << "an empty resource: the rules take the account's";
  ASSERT_TRUE(ParseScoreReply(Reply("SCORE_1_1", "resultmark", 28676, "read_sentence", "1.2"), r, nullptr));
  EXPECT_DOUBLE_EQ(JudgeReply(r, 1.5, "4", scores).score, 0);
  EXPECT_EQ(asked.size(), 1u) << "a rejected answer is not adjusted";
}

TEST(ScoreReplyPoints, FullScoreShare) {
  EXPECT_DOUBLE_EQ(TaskPoint(2.0, 4.0, 0), 1.6);
  EXPECT_DOUBLE_EQ(TaskPoint(2.0, 3.0, 0), 1.2);
  EXPECT_DOUBLE_EQ(TaskPoint(2.0, 6.0, 0), 2.0);  // never above the full score
  EXPECT_DOUBLE_EQ(TaskPoint(2.0, 3.1, 0), 1.24);
  EXPECT_DOUBLE_EQ(TaskPoint(2.0, 3.1, 1), 1.25) << "the rate scale rounds up to eighths";
  EXPECT_DOUBLE_EQ(TaskPoint(2.0, 6.0, 1), 2.0);
}

TEST(ScoreReplyCompletion, Table) {
  struct Case {
    int scored, failed, total;
    bool waiting;
    int chDone, chTotal, expect;
  } cases[] = {
      {2, 0, 2, true, 1, 1, 0}, {2, 0, 2, false, 1, 1, 1}, {2, 0, 2, true, 0, 1, 1},  // a choice missing holds
      {1, 1, 2, true, 0, 0, -1}, {1, 0, 2, true, 0, 0, 1},  {0, 0, 0, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompletionParam(c.scored, c.failed, c.total, c.waiting, c.chDone, c.chTotal), c.expect)
        << c.scored << "/" << c.failed << "/" << c.total;
  }
}

class ScoreReplyRun : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    for (int s = 0; s < 2; ++s) {
      auto section = std::make_unique<PracticeItemInfo>();
      auto task = std::make_shared<TaskResource>();
      task->id.Format("SCORE_20260101_%d", s + 1);
      task->itemId = 10 + s;
      task->sectionId = 5 + s;
      task->paperId = 1;
      task->fullScore = 2.0;
      task->recordFile = "r.wav";
      section->Tasks[task->itemId] = task;
      state_.sections.push_back(section.get());
      sections_.push_back(std::move(section));
    }
    state_.pubNo = "S1";
    state_.voiceTotal = 2;
    state_.waiting = true;
    policy_.homeworkTime = &keeper_;
    policy_.store = [this](PracticeItemInfo&, TaskResource&, HistoryScoreRow& row) {
      stored_.push_back(row);
      return true;
    };
  }
  int MarkLogs() { return Int("select count(*) from MarkLog"); }

  std::vector<std::unique_ptr<PracticeItemInfo>> sections_;
  ScoreReplyState state_;
  // The run's homework use-time keeper the default store's upload rows read (nothing timed).
  CHomeworkTime keeper_;
  ScoreReplyPolicy policy_;
  std::vector<HistoryScoreRow> stored_;
};

TEST_F(ScoreReplyRun, ScoresStoresOnceAndCompletes) {
  const CString first = Reply("SCORE_20260101_1", "resultmark", 0, "read_sentence", "4.0");
  ScoreReplyOutcome o = HandleScoreReply(first, policy_, state_);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.completion, 1);
  ASSERT_EQ(stored_.size(), 1u);
  EXPECT_DOUBLE_EQ(stored_[0].Score, 1.6);
  EXPECT_DOUBLE_EQ(stored_[0].EngineScore, 4.0);
  EXPECT_EQ(stored_[0].SecID, 5);
  EXPECT_STREQ(stored_[0].RecordFileUrl.GetString(), "7");
  // The same reply again is a duplicate: refused, nothing logged or stored.
  EXPECT_EQ(HandleScoreReply(first, policy_, state_).result, -1);
  EXPECT_EQ(MarkLogs(), 1);
  EXPECT_EQ(stored_.size(), 1u);

  o = HandleScoreReply(Reply("SCORE_20260101_2", "resultmark", 0, "read_sentence", "0"), policy_, state_);
  EXPECT_EQ(o.completion, 0);
  EXPECT_EQ(state_.scored, 2);
  EXPECT_EQ(Int("select ResultStatus from MarkLog order by LogID desc limit 1"), 0);
}

// The task's points round up to eighths when the active item of the rows the policy's score
// services carry asks for it: 2 × 3.1 ÷ 5 = 1.24 becomes 1.25; without rows, 1.24.
TEST_F(ScoreReplyRun, PointsFollowTheRateScaleOfTheScoreServicesRows) {
  SignedInSessionRecord session;
  ResourceRows rows(&session);
  ResourceRow active;
  active.ID = "item1";
  active.rate_scale = 1;
  rows.SetCurrentUserInfo(active);
  policy_.scores.requests.rows = &rows;
  ASSERT_EQ(HandleScoreReply(Reply("SCORE_20260101_1", "resultmark", 0, "read_sentence", "3.1"), policy_, state_).result,
            0);
  policy_.scores.requests.rows = nullptr;
  ASSERT_EQ(HandleScoreReply(Reply("SCORE_20260101_2", "resultmark", 0, "read_sentence", "3.1"), policy_, state_).result,
            0);
  ASSERT_EQ(stored_.size(), 2u);
  EXPECT_DOUBLE_EQ(stored_[0].Score, 1.25);
  EXPECT_DOUBLE_EQ(stored_[1].Score, 1.24);
}

// A reply without a score says why: the message of its code for the window to show, the task
// kept for the retry where the code is a failed one (28682: a paper the engine cannot take) and
// scored 0 otherwise (28683: a recording in a format the engine cannot take, 8205: an empty one);
// a verdict on a scored answer carries no message.
TEST_F(ScoreReplyRun, AReplyWithoutAScoreCarriesTheMessageOfItsCode) {
  const struct {
    int code;
    const char* message;  // the start of the window's message; empty: none
    bool kept;            // for the retry
  } cases[] = {
      {28683, "录音格式有误", false}, {8205, "录音为空", false},     {28682, "试卷内容有误", true},
      {-1406, "录音过长", false},     {12, "评分失败, 请重试 (错误码 12)", false},
      {28676, "", false},             {0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ScoreReplyState state = state_;
    state.sections = {sections_[0].get()};
    state.voiceTotal = 1;
    TaskResource& task = *sections_[0]->Tasks[10];
    task.scored = false;
    task.errorCode = 0;
    stored_.clear();
    const ScoreReplyOutcome o =
        HandleScoreReply(Reply("SCORE_20260101_1", "resultmark", c.code, "read_sentence", "3"), policy_, state);
    EXPECT_EQ(std::string(o.errorText.GetString()).rfind(c.message, 0), 0u) << o.errorText.GetString();
    EXPECT_EQ(o.errorText.IsEmpty(), *c.message == '\0');
    EXPECT_EQ(task.scored, !c.kept);
    EXPECT_EQ(stored_.size(), c.kept ? 0u : 1u);
    if (c.kept) EXPECT_EQ(task.errorCode, c.code);
  }
}

TEST_F(ScoreReplyRun, FailedAndEngineErrors) {
  // 28682 counts the task as failed; code 12 is an engine error scored 0.
  ScoreReplyOutcome o = HandleScoreReply(Reply("SCORE_20260101_1", "resultmark", 28682, "", ""), policy_, state_);
  EXPECT_EQ(state_.failed, 1);
  EXPECT_EQ(sections_[0]->Tasks[10]->errorCode, 28682);
  EXPECT_EQ(o.completion, 1);
  o = HandleScoreReply(Reply("SCORE_20260101_2", "resultmark", 12, "read_chapter", ""), policy_, state_);
  EXPECT_EQ(o.completion, -1);
  ASSERT_EQ(stored_.size(), 1u);
  EXPECT_DOUBLE_EQ(stored_[0].Score, 0);
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus = -3"), 2);
  EXPECT_EQ(Text("select MarkType from MarkLog order by LogID desc limit 1"), "read_chapter");
}

// A score row the database refuses (another process holds VEK.db): the task stays unscored, its
// answer kept; with failed codes it counts as failed (the retry is offered once every task has
// answered), without them it stays outstanding. The same reply once the lock is gone is stored.
TEST_F(ScoreReplyRun, ARefusedScoreRowLeavesTheTaskForTheRetry) {
  Exec("insert into paper(PaperID, Publish_no) values(1, 'S1')");
  policy_.store = nullptr;  // the score table itself
  VekGlobal::GetSqlite()->setBusyTimeout(20);
  for (const bool failedCodes : {true, false}) {
    SCOPED_TRACE(failedCodes);
    ScoreReplyState state = state_;
    state.sections = {sections_[0].get()};
    state.voiceTotal = 1;
    policy_.failedCodes = failedCodes;
    TaskResource& task = *sections_[0]->Tasks[10];
    task.scored = false;
    task.errorCode = 0;
    const CString reply = Reply("SCORE_20260101_1", "resultmark", 0, "read_sentence", "4.0");
    ScoreReplyOutcome o;
    {
      ExclusiveHolder other;
      o = HandleScoreReply(reply, policy_, state);
    }
    EXPECT_TRUE(o.notStored);
    EXPECT_EQ(o.result, 0);
    EXPECT_FALSE(task.scored);
    EXPECT_EQ(task.errorCode, kScoreNotStored);
    EXPECT_EQ(state.scored, 0);
    EXPECT_EQ(state.failed, failedCodes ? 1 : 0);
    EXPECT_EQ(o.completion, failedCodes ? -1 : 1);
    EXPECT_EQ(Int("select count(*) from historyscore"), 0);
    EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 0);

    if (failedCodes) state.failed = 0;  // as the window's retry does before it sends the task again
    o = HandleScoreReply(reply, policy_, state);
    EXPECT_FALSE(o.notStored);
    EXPECT_TRUE(task.scored);
    EXPECT_EQ(o.completion, 0);
    EXPECT_EQ(Text("select Score from historyscore where ItemID = 10"), "1.6");
    Exec("delete from historyscore");
    Exec("delete from RecDataForUpload");
  }
}

// An answer the engine could not judge (busy, its model unavailable, its host ended with the
// task) is never stored, whatever the window's policy: no row, nothing queued, the task unscored
// with its code (its recording kept for the retry or a new recording) and counted as failed, the
// code's message for the window, and the section answered with it once the other task is scored.
TEST_F(ScoreReplyRun, AnAnswerTheEngineCouldNotJudgeIsNeverStored) {
  Exec("insert into paper(PaperID, Publish_no) values(1, 'S1')");
  policy_.store = nullptr;  // the score table itself
  for (const bool failedCodes : {true, false}) {
    for (const int code : {8207, 1282, EngineHostWatch::kHostLostCode}) {
      SCOPED_TRACE(testing::Message() << "failed codes " << failedCodes << ", code " << code);
      PracticeItemInfo section;
      for (int n = 0; n < 2; ++n) {
        auto task = std::make_shared<TaskResource>();
        task->id.Format("SCORE_20260101_1_%d", n);
        task->itemId = 20 + n;
        task->sectionId = 5;
        task->paperId = 1;
        task->fullScore = 2.0;
        task->recordFile = "r.wav";
        section.Tasks[task->itemId] = task;
      }
      ScoreReplyState state = state_;
      state.sections = {&section};
      state.currentSectionOnly = true;
      policy_.failedCodes = failedCodes;
      TaskResource& task = *section.Tasks[20];
      const ScoreReplyOutcome o =
          HandleScoreReply(Reply("SCORE_20260101_1_0", "resultmark", code, "read_sentence", "4.0"), policy_, state);
      EXPECT_EQ(o.result, 0);
      EXPECT_TRUE(o.unjudged);
      EXPECT_EQ(std::string(o.errorText.GetString()), ScoreErrorText(code).GetString());
      EXPECT_FALSE(task.scored);
      EXPECT_EQ(task.errorCode, code);
      EXPECT_STREQ(task.recordFile.GetString(), "r.wav");
      EXPECT_EQ(state.scored, 0);
      EXPECT_EQ(state.failed, 1);
      EXPECT_EQ(Int("select count(*) from historyscore"), 0);
      EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 0);
      EXPECT_FALSE(AnsweredWithUnjudged(section)) << "the other task has not answered";

      const ScoreReplyOutcome second =
          HandleScoreReply(Reply("SCORE_20260101_1_1", "resultmark", 0, "read_sentence", "4.0"), policy_, state);
      EXPECT_FALSE(second.unjudged);
      EXPECT_EQ(second.completion, -1);
      EXPECT_EQ(Int("select count(*) from historyscore"), 1);
      EXPECT_TRUE(AnsweredWithUnjudged(section));
      task.errorCode = 0;  // recorded again
      EXPECT_FALSE(AnsweredWithUnjudged(section));
      Exec("delete from historyscore");
      Exec("delete from RecDataForUpload");
    }
  }
}

// The default store of a wrongbook correction's answer (the exam and practice windows): the row
// is stored and queued for upload naming its mistake, which the upload reports revised; the
// window's hook sees the row named; the sequence id is not the mistake's. Without a mistake the
// queued row names none ("0").
TEST_F(ScoreReplyRun, ACorrectionsAnswerIsQueuedWithItsMistake) {
  Exec("insert into paper(PaperID, Publish_no) values(1, 'S1')");
  policy_.store = nullptr;  // the score table itself
  const struct {
    const char* mistake;
    const char* queued;
  } cases[] = {{"9101", "9101"}, {"", "0"}};
  for (const auto& c : cases) {
    const std::string mistake = c.mistake;
    SCOPED_TRACE(mistake);
    ScoreReplyState state = state_;
    state.sections = {sections_[0].get()};
    state.voiceTotal = 1;
    sections_[0]->Tasks[10]->scored = false;
    policy_.mistakeId = c.mistake;
    std::vector<std::string> hooked;
    policy_.stored = [&](PracticeItemInfo&, const HistoryScoreRow& row) { hooked.push_back(row.MistakeID.GetString()); };
    const ScoreReplyOutcome o =
        HandleScoreReply(Reply("SCORE_20260101_1", "resultmark", 0, "read_sentence", "4.0"), policy_, state);
    EXPECT_EQ(o.completion, 0);
    EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1);
    EXPECT_EQ(Text("select MistakeID from RecDataForUpload"), c.queued);
    EXPECT_NE(Text("select SeqID from RecDataForUpload"), "9101");
    EXPECT_EQ(hooked, std::vector<std::string>{mistake});
    Exec("delete from historyscore");
    Exec("delete from RecDataForUpload");
  }
}

TEST_F(ScoreReplyRun, RefusalsAndCallbacks) {
  for (const char* id : {"SCORE_1", "SCORE_1_0", "SCORE_1_3"}) {
    EXPECT_EQ(HandleScoreReply(Reply(id, "resultmark", 0, "read_word", "3"), policy_, state_).result, -1) << id;
  }
  ScoreReplyOutcome o = HandleScoreReply("{broken", policy_, state_);
  EXPECT_EQ(o.result, -1);
  EXPECT_TRUE(o.badText);
  EXPECT_EQ(HandleScoreReply(Reply("SCORE_20260101_1", "callback", 0, "read_word", "3"), policy_, state_).result, 0);
  EXPECT_TRUE(stored_.empty());
  EXPECT_EQ(MarkLogs(), 0);
}

}  // namespace

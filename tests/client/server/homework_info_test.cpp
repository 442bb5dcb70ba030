// Homework submission and information against the fake service: the reply written into the
// homework's row, 91007 returned as the code with nothing written, the attempt chosen with
// prefer-last, incomplete elements dropped, entity sums and reading-writing answers reloaded.
#include "client/core/frame_state.h"
#include "client/server/homework_info.h"

#include <stdlib.h>
#include <time.h>

#include <string>

#include "client/core/vek_global.h"
#include "client/db/homework_practice_state.h"
#include "tests/client/server/testutil/net_fixture.h"

namespace {

using fake::ServiceReply;

// Runs HomeworkList's submit and info calls against scripted replies. Each test starts with one
// homework, h1, whose seeded Point 7 and Complete 20 show whether a reply was written, and with a
// practice state of its own.
class HomeworkInfoTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    session_.SetToken("tok-i");  // the request services' session, none installed
    // The flag is process-wide and changes which attempt is read, so a value left by another test
    // must not leak in.
    FrameState::homeworkResultView.store(false);
    requests_.homeworkPractice = &practice_;  // the run's practice state, the test's own
    // Exec returns the number of rows changed; without this row the tests would have nothing to
    // update.
    ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, ResID, Point, TotalPoint, Complete, Status) "
                   "values('h1', 'r1', 7, 10, 20, 0)"),
              1);
  }
  void Reply(const char* route, const std::string& body) { service_->Script(route, {ServiceReply::Ok(body)}); }
  // Clears the three containers so that old entries cannot pass for new ones, but leaves useTime_
  // alone: a test sees by the -1 that the call did not write it.
  int Info(int kind, bool preferLast) {
    details_.clear();
    questions_.clear();
    entities_.clear();
    return HomeworkList::RequestHomeworkInfo(requests_, "h1", details_, questions_, entities_, useTime_, kind, preferLast);
  }
  // Builds one element of the "score" array as JSON text. Leaving out "timestamp" makes the
  // element incomplete, so the reader must drop it.
  static std::string Detail(const char* entity, double score, bool withTimestamp = true) {
    std::string e = std::string(R"({"entity_id":")") + entity + R"(","order":1,"client_time":100,"real_score":)" +
                    std::to_string(score) + R"(,"standard_score":5,"detail":"d","audio":"a","detail_file":"f")";
    if (withTimestamp) e += R"(,"timestamp":1)";
    return e + "}";
  }

  HomeworkPracticeState practice_;
  std::vector<ScoreDetailEntry> details_;
  std::vector<RwResultRow> questions_;
  std::map<CString, HomeworkEntityInfo> entities_;
  int useTime_ = -1;
};

// The submission time is stored as a time text of the machine's zone (here five hours west of UTC).
TEST_F(HomeworkInfoTest, SubmissionWritesTheReplyIntoTheRow) {
  const char* zone = getenv("TZ");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string oldZone = zone != nullptr ? zone : "";
  setenv("TZ", "EST5", 1);
  // Makes the C library take up the new zone. EST5 has no summer time, so the offset is five hours
  // whatever the date.
  tzset();
  Reply("m/homework/submit",
        R"({"complete":100,"total_point":10,"complete_count":2,"pass":1,"submit_time":1709596800})");
  const int code = HomeworkList::SubmitHomework(requests_, "h1", 75, "s9");
  // The zone is put back before the first assertion, because a failing ASSERT leaves the test at
  // once and would pass the changed zone on to later ones.
  if (zone != nullptr) {
    setenv("TZ", oldZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  ASSERT_EQ(code, 0);
  const fake::ServiceCall call = service_->Calls("m/homework/submit").back();
  EXPECT_EQ(call.Param("id"), "h1");
  EXPECT_EQ(call.Param("use_time"), "75");
  EXPECT_EQ(call.Param("seq_id"), "s9");
  EXPECT_EQ(call.Param("resource_id"), "r1");
  const tag_HomeworkItem h = HomeworkList::GetHomework("h1");
  // A missing "point" is written as 0 over the seeded 7; it does not mean "keep".
  EXPECT_DOUBLE_EQ(h.Point, 0);  // no "point"
  EXPECT_DOUBLE_EQ(h.Complete, 100);
  EXPECT_EQ(h.Status, 1);
  EXPECT_EQ(h.CompleteCount, 2);
  // 1709596800 is 2024-03-05 00:00:00 UTC, and five hours less falls on the evening before.
  EXPECT_EQ(h.SubmitTime, "2024-03-04 19:00:00");
}

TEST_F(HomeworkInfoTest, RaisedCodeComesBackAndNothingIsWritten) {
  service_->Script("m/homework/submit", {ServiceReply::Error(91007, "done elsewhere")});
  // Here 91007 arrives as the return value, whereas EssayReq::SubmitAndMark lets it out as an
  // exception.
  EXPECT_EQ(HomeworkList::SubmitHomework(requests_, "h1", 75, "s9"), 91007);
  service_->Script("m/homework/info", {ServiceReply::Error(91007, "x")});
  EXPECT_EQ(Info(1, false), 91007);
  const tag_HomeworkItem h = HomeworkList::GetHomework("h1");
  EXPECT_DOUBLE_EQ(h.Point, 7);
  EXPECT_DOUBLE_EQ(h.Complete, 20);
  EXPECT_EQ(useTime_, -1);
  // The practice state is left out too: it must not take over a homework whose reply was refused.
  EXPECT_EQ(practice_.GetCurrentScore(), nullptr);
}

TEST_F(HomeworkInfoTest, PreferLastTakesACompleteLastAttempt) {
  const std::string own = "[" + Detail("own", 1) + "]";
  const std::string last = "[" + Detail("last", 2) + "]";
  struct Case {
    const char* name;
    std::string lastComplete;  // "" leaves "last_complete" out
    bool preferLast;
    const char* entity;        // nullptr: no details
    // The use time comes from the same attempt as the details: 30 from the last one, 50 from the
    // reply itself, and -1 where neither was read.
    int useTime;
  } cases[] = {
      {"complete 100", R"({"complete":100,"use_time":30,"score":)" + last + "}", true, "last", 30},
      {"complete 60", R"({"complete":60,"use_time":30,"score":)" + last + "}", true, "own", 50},
      {"missing", "", true, nullptr, -1},
      {"not asked", R"({"complete":100,"use_time":30,"score":)" + last + "}", false, "own", 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = R"({"use_time":50,"seq_id":"s1","score":)" + own;
    if (!c.lastComplete.empty()) body += R"(,"last_complete":)" + c.lastComplete;
    Reply("m/homework/info", body + "}");
    // Info does not reset this, so without the line a value from the previous case could pass for
    // this one's.
    useTime_ = -1;
    ASSERT_EQ(Info(1, c.preferLast), 0);
    EXPECT_EQ(useTime_, c.useTime);
    if (c.entity == nullptr) {
      EXPECT_TRUE(details_.empty());
    } else {
      ASSERT_EQ(details_.size(), 1u);
      EXPECT_EQ(details_[0].entity_id, c.entity);
    }
  }
  // The item player's result-shown flag asks for the last attempt as well.
  FrameState::homeworkResultView.store(true);
  Reply("m/homework/info", R"({"score":)" + own + R"(,"last_complete":{"complete":100,"score":)" + last + "}}");
  // preferLast is false here, so only the flag can have chosen the last attempt.
  ASSERT_EQ(Info(1, false), 0);
  ASSERT_EQ(details_.size(), 1u);
  EXPECT_EQ(details_[0].entity_id, "last");
  FrameState::homeworkResultView.store(false);
}

TEST_F(HomeworkInfoTest, IncompleteDetailsAreDroppedAndEntitiesSummed) {
  // Three kinds of entity: e1 has two complete details and an info entry, e2 an info entry but an
  // incomplete detail, and e3 a detail without an info entry.
  Reply("m/homework/info", R"({"seq_id":"q7","score":[)" + Detail("e1", 3) + "," + Detail("e1", 4) + "," +
                               Detail("e2", 9, false) + "," + Detail("e3", 1) +
                               R"(],"entity_info":[{"entity_foreign_id":"e1","total_point":10,"order_count":2},)"
                               R"({"entity_foreign_id":"e2","total_point":5}],"last_complete":{}})");
  ASSERT_EQ(Info(1, false), 0);
  ASSERT_EQ(details_.size(), 3u);  // e2 has no "timestamp"
  // The id stands once at the top of the reply and is copied into each detail.
  EXPECT_EQ(details_[0].seq_id, "q7");
  EXPECT_EQ(details_[0].client_time, 100);
  ASSERT_EQ(entities_.count("e1"), 1u);
  // 3 and 4 make 7 over two details. The sum covers only details that were kept, so e2 counts
  // none.
  EXPECT_DOUBLE_EQ(entities_["e1"].scoreSum, 7);
  EXPECT_EQ(entities_["e1"].scoredCount, 2);
  EXPECT_EQ(entities_["e1"].orderCount, 2);
  EXPECT_EQ(entities_["e2"].scoredCount, 0);
  // Tested with count, because operator[] would insert the entry it looks for. A detail alone does
  // not create an entity.
  EXPECT_EQ(entities_.count("e3"), 0u);
  EXPECT_EQ(practice_.GetHomeworkID(), "h1");  // the practice state took the reply
}

TEST_F(HomeworkInfoTest, EssayDraftsAndLastScoresGoToTheirRows) {
  ASSERT_EQ(Exec("insert into Essay_HW(HomeworkID, EssayID, Draft, Point) values('h1', 'c1', 'old', 1)"), 1);
  // Drafts stand at the top of the reply and scores inside "last_complete", so one row is filled
  // from two places: text and sub-topic from the first, SeqID and Point from the second.
  Reply("m/homework/info",
        R"({"composition_draft":[{"composition_id":"c1","text":"草稿 'x'","sub_composition_id":"c1a"},)"
        R"({"composition_id":"none","text":"t"}],"last_complete":{"complete":100,"submit_time":"2024-03-01 09:00:00",)"
        R"("composition_score":[{"composition_id":"c1","seq_id":"s2","point":12,"avg_point":80}]}})");
  ASSERT_EQ(Info(1, true), 0);
  EXPECT_EQ(Text("select Draft||'|'||ActiveChildID||'|'||SeqID from Essay_HW where EssayID='c1'"), "草稿 'x'|c1a|s2");
  // The row takes "point", not the average of 80.
  EXPECT_EQ(Int("select Point from Essay_HW where EssayID='c1'"), 12);
  EXPECT_EQ(Int("select count(*) from Essay_HW"), 1);  // elements without a row are skipped
  // Here the reply gives the time as a text, and it is stored unchanged; the submission's reply
  // gives seconds, which are converted.
  EXPECT_EQ(HomeworkList::GetHomework("h1").SubmitTime, "2024-03-01 09:00:00");
}

TEST_F(HomeworkInfoTest, ReloadWritesAnswersOverClearedOnes) {
  // The question's Order in the result table is put together from PreOrder and Order, 3 and 2
  // giving "3_2". The reply names only the 2, so this row is needed to find the answer's place.
  ASSERT_EQ(Exec("insert into RW_Info(CombID, QuesID, [Order], PreOrder) values('c', 'q', 2, 3)"), 1);
  ASSERT_EQ(Exec("insert into RW_Result(HomeworkID, CombID, QuesID, [Order], Input, Point, IsHandled) values"
                 "('h1', 'c', 'q', '3_2', 'old', 1, 1), ('h1', 'c', 'q0', '1', 'stale', 2, 1)"),
            2);
  // The element for q9 has no "timestamp", and there is no result row for it either.
  Reply("m/homework/info", R"({"use_time":40,"score":[{"combination_id":"c","question_id":"q","order":2,)"
                           R"("timestamp":1,"client_time":0,"real_score":4,"answer":"B"},)"
                           R"({"combination_id":"c","question_id":"q9","order":1,"real_score":1,"answer":"A"}]})");
  int used = 0;
  ASSERT_EQ(HomeworkList::ReloadHomeworkInfo(requests_, "h1", used, false), 0);
  EXPECT_EQ(used, 40);
  EXPECT_EQ(Text("select Input||'|'||Point from RW_Result where QuesID='q'"), "B|4.0");
  // q0 is not in the reply, and its old answer is gone: the reload resets all answers of the
  // homework first and then fills in those it received.
  EXPECT_EQ(Text("select Input||'|'||Point||'|'||IsHandled from RW_Result where QuesID='q0'"), "|0.0|0");

  std::vector<RwResultRow> rows;
  Reply("m/homework/info", R"({"score":[{"combination_id":"c","question_id":"q","order":2,)"
                           R"("timestamp":1,"client_time":3600,"real_score":4,"answer":"B"}]})");
  ASSERT_EQ(HomeworkList::GetQuestionScores(requests_, "h1", rows, used, false), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Order, "3_2");
  // 3600 seconds is 01:00 UTC; the expected text is eight hours later and leaves out the seconds.
  EXPECT_EQ(rows[0].CTime, "1970-01-01 09:00");

  service_->Script("m/homework/info", {ServiceReply::Error(500, "busy")});
  // The answers must therefore be cleared only after a good reply has come in; clearing them
  // before the request would lose them here.
  EXPECT_EQ(HomeworkList::ReloadHomeworkInfo(requests_, "h1", used, false), -1);
  EXPECT_EQ(Text("select Input from RW_Result where QuesID='q'"), "B");  // a failure keeps the answers
}

}  // namespace

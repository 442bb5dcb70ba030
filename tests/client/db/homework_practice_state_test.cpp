// The homework practice state read from info replies: the attempt percentage, the choice between
// the last completed and the current attempt, the repetition kept over two loads, and the
// below-average rule that reads it.
#include "client/db/homework_practice_state.h"

#include <cjson/cJSON.h>

#include <memory>

#include "tests/client/db/testutil/db_fixture.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Feeds replies to one practice state, as text parsed into a JSON tree.
class PracticeStateTest : public DbFixture {
 protected:
  void Load(const char* json, const char* id = "h1") {
    JsonPtr body(cJSON_Parse(json), &cJSON_Delete);
    ASSERT_NE(body, nullptr) << json;
    // The tree is freed when this helper returns, so the state has to copy what it needs and may
    // not keep pointers into it.
    state_.Load(body.get(), id);
  }
  HomeworkPracticeState& State() { return state_; }
  // Each test gets a new fixture object and so an empty state, but loads within one test build on
  // each other.
  HomeworkPracticeState state_;  // a run's practice state of the test's own
};

TEST_F(PracticeStateTest, AttemptPercentage) {
  struct Case {
    const char* json;
    double avg;
  } cases[] = {
      {R"({"point":45,"total_point":50})", 90},
      {R"({"point":"45","total_point":"50"})", 90},   // texts read as numbers
      {R"({"total_point":0,"avg_point":0.9})", 90},
      {R"({"point":3})", 0},
  };
  // With a total the result is point / total * 100, so 45 of 50 gives 90. With a total of 0,
  // avg_point is used as a fraction: 0.9 gives 90. With neither, the result is 0.
  for (const Case& c : cases) {
    auto score = std::make_shared<HomeworkScore>();
    JsonPtr body(cJSON_Parse(c.json), &cJSON_Delete);
    HomeworkPracticeState::ParseScore(body.get(), score);
    EXPECT_DOUBLE_EQ(score->AvgPoint, c.avg) << c.json;
  }
  HomeworkPracticeState::ParseScore(nullptr, nullptr);  // no target: nothing
}

TEST_F(PracticeStateTest, EveryReaderAnswersEmptyBeforeALoad) {
  EXPECT_EQ(State().ChooseScore(), nullptr);
  EXPECT_FALSE(State().HasLastCompleteScores());
  EXPECT_DOUBLE_EQ(State().GetCurrentComplete(), 0);
  EXPECT_EQ(State().GetSubmitTime(), "");
  EXPECT_EQ(State().GetLatestClientTime(), 0);
  EXPECT_FALSE(State().IsPassed());
}

TEST_F(PracticeStateTest, LastCompleteScoresAreChosen) {
  // The last completed attempt has scores, so it supplies the submit time (not "top"), the pass
  // mark and the sequence id, whose number 7 becomes text. The completion of 60 still comes from
  // the outer, current attempt. The largest client time stands in the middle, so taking the first
  // or last entry would fail; 900.7 is cut to 900.
  Load(R"({"complete":60,"submit_time":"top","last_complete":{"submit_time":"2024-03-01","pass":1,"seq_id":7,)"
       R"("score":[{"entity_id":"e1","client_time":300},{"entity_id":"e2","client_time":900.7},)"
       R"({"entity_id":"e3","client_time":"500"}],"dimension_score":{"fluency_score":"88"}}})");
  const auto chosen = State().ChooseScore();
  ASSERT_NE(chosen, nullptr);
  // Compares pointers: the choice is the stored record itself, not a copy.
  EXPECT_EQ(chosen, State().GetLastCompleteScore());
  EXPECT_EQ(State().GetSubmitTime(), "2024-03-01");
  EXPECT_EQ(chosen->SeqID, "7");
  EXPECT_EQ(State().GetLatestClientTime(), 900);  // the largest whatever the order
  EXPECT_TRUE(State().IsPassed());
  EXPECT_TRUE(State().HasLastCompleteScores());
  ASSERT_NE(chosen->Dimensions, nullptr);
  EXPECT_DOUBLE_EQ(chosen->Dimensions->FluencyScore, 88);
  EXPECT_DOUBLE_EQ(State().GetCurrentComplete(), 60);
  EXPECT_EQ(State().GetHomeworkID(), "h1");
}

TEST_F(PracticeStateTest, NoScoresAnywhere) {
  // Both attempts say pass, but neither has score entries, so nothing is chosen and the pass marks
  // do not count.
  Load(R"({"complete":100,"pass":1,"score":[],"last_complete":{"pass":1}})");
  EXPECT_EQ(State().ChooseScore(), nullptr);
  EXPECT_FALSE(State().IsPassed());
  EXPECT_EQ(State().GetSubmitTime(), "");
  Load(R"({"pass":1,"score":[{"entity_id":"a"}]})");  // no "last_complete": an empty record
  EXPECT_EQ(State().ChooseScore(), State().GetCurrentScore());
  EXPECT_TRUE(State().IsPassed());
}

TEST_F(PracticeStateTest, PerSentenceFinishedAttemptWithoutLastScoresCountsAsNotBegun) {
  // Column 9 together with OnSentence 1 makes this a per-sentence homework; the rule needs this
  // row, since the reply does not carry the kind.
  ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, FirstColumnID, OnSentence) values('ps', '9', 1)"), 1);
  Load(R"({"complete":100,"status":1,"last_complete":{}})", "ps");
  EXPECT_DOUBLE_EQ(State().GetCurrentComplete(), 0);
  // One empty entry is enough for the last attempt to count as having scores, so the 100 stands.
  // The id "other" has no row, is therefore not per-sentence, and keeps its 100 without them.
  Load(R"({"complete":100,"status":1,"last_complete":{"score":[{}]}})", "ps");
  EXPECT_DOUBLE_EQ(State().GetCurrentComplete(), 100);
  Load(R"({"complete":100,"status":1,"last_complete":{}})", "other");
  EXPECT_DOUBLE_EQ(State().GetCurrentComplete(), 100);
}

TEST_F(PracticeStateTest, TwoLoadsKeepTheEarlierChoiceAsRepetition) {
  Load(R"({"point":40,"total_point":50,"score":[{"entity_id":"a"}],"last_complete":{}})");
  // Taken before the second load, because that load moves this choice to the repetition and leaves
  // no current choice, its reply having no scores.
  const auto first = State().ChooseScore();
  ASSERT_NE(first, nullptr);
  Load(R"({"point":10,"total_point":50,"last_complete":{}})");
  EXPECT_EQ(State().GetRepetitionScore(), first);
  EXPECT_EQ(State().ChooseScore(), nullptr);
}

TEST_F(PracticeStateTest, BelowAverageByTheHomeworkKind) {
  // Both rows ask for 80; they differ in kind. "plain" is judged by its own row, "reads" is
  // follow-reading with three readings.
  ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, AvgPoint, FirstColumnID, PractiseCount) values"
                 "('plain', 80, '4', 1), ('reads', 80, '9', 3)"),
            2);
  EXPECT_TRUE(HomeworkList::IsBelowAvgPoint(state_, "plain"));  // no result
  // 40 of 50 is exactly the required 80, and equal is not below; 39 of 50 gives 78, which is.
  Load(R"({"point":40,"total_point":50,"score":[{}],"last_complete":{}})", "plain");  // 80
  EXPECT_FALSE(HomeworkList::IsBelowAvgPoint(state_, "plain"));
  Load(R"({"point":39,"total_point":50,"score":[{}],"last_complete":{}})", "plain");  // 78
  EXPECT_TRUE(HomeworkList::IsBelowAvgPoint(state_, "plain"));

  // A follow-reading homework of several readings: the previous reading against the record the
  // practice began with.
  tag_HomeworkItem began;
  // Differs from the 80 in the row on purpose: 78 is below 80 but not below 70, so the false
  // expected below shows that the record set here is used.
  began.AvgPoint = 70;
  State().SetPractiseHomework(began);
  // Having no scores, this reply only pushes the previous choice into the repetition, which
  // carries over although the homework id changes.
  Load(R"({"last_complete":{}})", "reads");  // the repetition is the 78 attempt
  EXPECT_FALSE(HomeworkList::IsBelowAvgPoint(state_, "reads"));
  // Only the limit changes: the repetition is still 78, now below 79.
  began.AvgPoint = 79;
  State().SetPractiseHomework(began);
  EXPECT_TRUE(HomeworkList::IsBelowAvgPoint(state_, "reads"));
}

// The number 1 and the text "true" do not count as true, and neither a missing member nor a null
// object is an error; both read as false.
TEST_F(PracticeStateTest, BooleanMembersOnlyWhenLiterallyTrue) {
  JsonPtr o(cJSON_Parse(R"({"t":true,"f":false,"n":1,"s":"true"})"), &cJSON_Delete);
  EXPECT_TRUE(JsonGetBool(o.get(), "t"));
  for (const char* name : {"f", "n", "s", "missing"}) EXPECT_FALSE(JsonGetBool(o.get(), name)) << name;
  EXPECT_FALSE(JsonGetBool(nullptr, "t"));
}

}  // namespace

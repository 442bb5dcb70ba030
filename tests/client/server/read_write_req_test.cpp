// The read-write exam requests against the fake writing routes: the structure rebuilding the
// read-write and essay tables.
#include <functional>
#include <memory>

#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"
#include "client/db/resource_tables.h"
#include "client/server/read_write_req.h"
#include "tests/client/server/testutil/write_fixture.h"

namespace {

using fake::ServiceReply;

// Loads exam structures from scripted replies and compares the rebuilt tables. The score tests
// further down derive from it and use Load to prepare their answer rows.
class ReadWriteReqTest : public WriteFixture {
 protected:
  // Passes an empty resource id, so the request falls back to the account's r1.
  int Load(const std::string& body, std::vector<CString> ids = {"x1"}) {
    routes_->Script("m/exam/struct", {ServiceReply::Ok(body)});
    return ReadWriteReq::LoadExamStruct(requests_, ids, "");
  }
  // Rows in the five read-write tables.
  int RwRows() {
    return Int("select (select count(*) from rw_comb)+(select count(*) from rw_ques)+(select count(*) from rw_info)+"
               "(select count(*) from rw_result)+(select count(*) from rw_result_sub)");
  }
  // One old row in each of the five tables, so RwRows gives 5 as long as nothing was emptied.
  void Seed() {
    Exec("insert into rw_comb (ID) values ('old')");
    Exec("insert into rw_ques (ID) values ('old')");
    Exec("insert into rw_info (QuesID) values ('old')");
    Exec("insert into rw_result (CombID) values ('old')");
    Exec("insert into rw_result_sub (CombID) values ('old')");
  }

};

TEST_F(ReadWriteReqTest, StructureBuildsCombinationsQuestionsItemsAndAnswerRows) {
  Seed();
  // The reply mixes value types on purpose. The id 17 is a number, order comes as the text "5" and
  // as the number 3, and the question of c2 is a text where a list belongs. Item 5 is plain, item
  // 3 has two sub-questions, item 4 has an empty list and item 6 has a sub-question without an
  // order.
  ASSERT_EQ(Load(R"({"combination":[{"id":17,"name":"阅读","content":"passage","point":0.1,"total_point":10,
      "module_name":"Reading","question":[
        {"id":"q1","name":"plain name","module_name":"模块名","content":"c","type":3,"info":[
          {"order":"5","answer":"A","choose":["A","B"],"tag":{"k":"v"},"type":2,"point":0.1,"analysis":"an",
           "translate":"tr","keyword":"kw","content":"ic"},
          {"order":3,"type":6,"point":4,"sub_question_info":[{"order":1,"answer":"x","type":9},{"order":2}]},
          {"order":4,"sub_question_info":[]},
          {"order":6,"sub_question_info":[{"answer":"no order"}]}]}]},
      {"id":"c2","question":"text"}]})",
                 {"x1", "x2"}),
            0);
  const fake::ServiceCall call = routes_->Calls("m/exam/struct").back();
  // The ids are joined inside brackets without quotes, so this is not a JSON list of texts.
  EXPECT_EQ(call.Param("exam_id"), "[x1,x2]");
  EXPECT_EQ(call.Param("resource_id"), "r1");
  EXPECT_EQ(call.Param("token"), "tok-rw");
  EXPECT_EQ(call.ParamNames()[0], "resource_id");

  // Counts cannot be negative, so a sum of 0 means that both old rows are gone.
  EXPECT_EQ(Int("select count(*) from rw_comb where ID='old'") + Int("select count(*) from rw_result where CombID='old'"),
            0);
  // Two exams were asked for, yet the combinations are stored under the first id. The unusable
  // question of c2 does not keep the combination itself from being stored; its missing values
  // become empty and 0.
  EXPECT_EQ(Text("select group_concat(ID||'/'||ExamID||'/'||ModuleName||'/'||TotalPoint, ';') from rw_comb"),
            "17/x1/Reading/10.0;c2/x1//0.0");
  EXPECT_EQ(Text("select Point from rw_comb where ID='17'"), "0.1") << "points are stored with two decimals";
  // The module name takes the place of the question's name, and the ModuleName column stays empty.
  EXPECT_EQ(Text("select Name||'/'||ifnull(ModuleName,'')||'/'||Type||'/'||CombID from rw_ques"), "模块名//3/17");
  // The plain item.
  EXPECT_EQ(Text("select Answer||'|'||Choose||'|'||Tag||'|'||Type||'|'||HasNext||'|'||PreOrder||'|'||keyword from "
                 "rw_info where [Order]=5"),
            R"(A|["A","B"]|{"k":"v"}|2|0|-1|kw)");
  // The point is read back as a floating-point number, and 0.1 has no exact binary form, so it is
  // compared with a tolerance.
  EXPECT_NEAR(CBaseOpr::execQuery("select Point from rw_info where [Order]=5").getFloatField("Point"), 0.1, 1e-6);
  // Parent of order 3: one row with HasNext, two sub-questions under it with its type.
  EXPECT_EQ(Text("select HasNext from rw_info where [Order]=3 and PreOrder=-1"), "1");
  // Both sub-questions take type 6 from their parent: the 9 that the first one brings is ignored
  // and the second has none. Their order key joins the parent's order and their own, as in 3_1.
  EXPECT_EQ(Text("select group_concat(PreOrder||'_'||[Order]||':'||Type, ',') from rw_info where PreOrder=3"),
            "3_1:6,3_2:6");
  // Items 5, 3, 4 and 6 make four rows, the two sub-questions of item 3 and the one of item 6 make
  // three more.
  EXPECT_EQ(Int("select count(*) from rw_info"), 7);
  // Answer rows: one per answerable item, in both result tables; none for the parent.
  for (const char* table : {"rw_result", "rw_result_sub"}) {
    // Five answer rows stand against seven items, because parents 3 and 6 cannot be answered
    // themselves. The inner select sorts by rowid so that the joined text shows the order of
    // insertion.
    EXPECT_EQ(Text(std::string("select group_concat([Order], ',') from (select [Order] from ") + table +
                   " order by rowid)"),
              "5,3_1,3_2,4,-1")
        << table;
  }
  EXPECT_EQ(Text("select Answer||'|'||ExamID||'|'||IsHandled||'|'||MaxPoint||'|'||ifnull(Input,'') from rw_result "
                 "where [Order]='3_1'"),
            "x|x1|0|0.0|")
      << "a sub-question's own point is its maximum";
  EXPECT_EQ(Text("select HasNext from rw_info where [Order]=4"), "0") << "an empty sub-question list is a plain item";
  // A sub-question without an order is not linked to parent 6. It keeps PreOrder -1, and its
  // answer row has the plain key -1.
  EXPECT_EQ(Text("select PreOrder||'/'||Answer from rw_info where Answer='no order'"), "-1/no order");
}

TEST_F(ReadWriteReqTest, CompositionsGoToTheEssayTablesAfterTheCombinations) {
  // The reply no longer lists this essay for x1, so its row has to go. The same essay id under x9
  // must survive.
  auto other = std::make_shared<EssayWriteRow>();
  other->ExamID = "x1";
  other->EssayID = "gone";
  EssayTbl::AddExRow(other);
  auto elsewhere = std::make_shared<EssayWriteRow>();
  elsewhere->ExamID = "x9";
  elsewhere->EssayID = "gone";
  EssayTbl::AddExRow(elsewhere);
  // This one is in the reply again, so the row is updated in place and the student's draft is not
  // lost.
  auto kept = std::make_shared<EssayWriteRow>();
  kept->ExamID = "x1";
  kept->EssayID = "e1";
  kept->Draft = "student's draft";
  EssayTbl::AddExRow(kept);
  // module_id comes once as a number and once as a text, and the quote in e'2 checks that ids are
  // escaped when they are put into SQL.
  ASSERT_EQ(Load(R"({"composition":[{"id":"e1","name":"作文","module_id":44,"module_name":"写作","total_point":15,
                     "description":"d"},{"id":"e'2","name":"two","module_id":"45","module_name":"读写"}]})"),
            0);
  // The one row left is that of x9; without the cleanup of x1 there would be two.
  EXPECT_EQ(Int("select count(*) from Essay_Write where EssayID='gone'"), 1) << "other exams keep their rows";
  // A stored row keeps its draft and module; a new one takes the module.
  EXPECT_EQ(Text("select Draft||'|'||ModuleID||'|'||ModuleName||'|'||MaxScore||'|'||name from Essay_Write where "
                 "ExamID='x1' and EssayID='e1'"),
            "student's draft|||15.0|作文");
  EXPECT_EQ(Text("select ModuleID||'|'||ModuleName||'|'||name from Essay_Write where EssayID='e''2'"), "45|读写|two");
  // The two rows are the kept e1 and the new e'2.
  EXPECT_EQ(Int("select count(*) from Essay_Write where ExamID='x1'"), 2);
  EXPECT_EQ(Text("select Name||'|'||[Desc]||'|'||MaxScore from essay where EssayID='e1'"), "作文|d|15.0");
  EXPECT_EQ(Int("select count(*) from essay where EssayID='e''2'"), 1);
}

TEST_F(ReadWriteReqTest, EveryReplyEmptiesTheTablesAndFailuresWriteNothingElse) {
  // The row is added empty and then given its keys. No reply below lists compositions, so it must
  // still be there after every case.
  EssayTbl::AddExRow(std::make_shared<EssayWriteRow>());
  Exec("update Essay_Write set ExamID='x1', EssayID='e1'");
  // What decides is whether the reply has the service's envelope. With one, even a refusal empties
  // the five tables; without one the code is -9999 and the five seeded rows stay.
  struct Case {
    const char* name;
    ServiceReply reply;
    int code;
    int rwRows;
  } cases[] = {
      {"neither key", ServiceReply::Ok(R"({"other":1})"), 0, 0},
      {"login expired", ServiceReply::Error(20004, "expired"), 20004, 0},
      {"refused", ServiceReply::Error(3, "no"), 3, 0},
      {"body not an object", ServiceReply::Ok(R"("just text")"), 0, 0},
      {"no envelope", ServiceReply::Raw(500, "down"), -9999, 5},
  };
  for (const Case& c : cases) {
    Seed();
    routes_->Script("m/exam/struct", {c.reply});
    EXPECT_EQ(ReadWriteReq::LoadExamStruct(requests_, {"x1"}, "given"), c.code) << c.name;
    EXPECT_EQ(RwRows(), c.rwRows) << c.name;
    EXPECT_EQ(Int("select count(*) from Essay_Write"), 1) << c.name;
    // The case without an envelope keeps its rows, so the tables are cleared here to let each
    // round start from exactly five.
    for (const char* table : {"rw_comb", "rw_ques", "rw_info", "rw_result", "rw_result_sub"}) {
      Exec(std::string("delete from ") + table);
    }
  }
  // A resource id passed by the caller is sent as it is, without falling back to the account's.
  EXPECT_EQ(routes_->Calls("m/exam/struct").back().Param("resource_id"), "given");
  // Over all cases just the refusal with code 3 writes this log line.
  EXPECT_EQ(Count(Log(), "Request Mark fail, errCode=3"), 1);
}

// An empty resource id is the current resource of the study context the request services carry
// (none is installed for the process), and without one the account's.
TEST_F(ReadWriteReqTest, AnEmptyResourceIdIsTheHandedStudyContextsCurrentOne) {
  // Lives on the stack of this test, so requests_ may point to it only during the loop. Each round
  // ends with the pointer set back to null.
  CStudyContext study;
  study.SetCurrentValue("rs9");
  struct Case {
    const char* name;
    const char* route;
    // The lambdas capture this and read requests_ when they are called, so one send serves both
    // with and without a study context.
    std::function<int()> send;
  } cases[] = {
      {"structure", "m/exam/struct", [this] { return ReadWriteReq::LoadExamStruct(requests_, {"x1"}, ""); }},
      {"score detail", "m/exam/get-score-detail",
       [this] { return ReadWriteReq::GetScoreDetail(requests_, "x1", "", false); }},
      {"submission", "m/exam/submit", [this] { return ReadWriteReq::SubmitExam(requests_, 1, "x1", ""); }},
  };
  for (const Case& c : cases) {
    // The first call runs with the context and expects its rs9; the second, after the pointer is
    // cleared, expects the account's r1.
    requests_.study = &study;
    routes_->Script(c.route, {ServiceReply::Ok("{}")});
    c.send();
    EXPECT_EQ(routes_->Calls(c.route).back().Param("resource_id"), "rs9") << c.name;
    requests_.study = nullptr;
    routes_->Script(c.route, {ServiceReply::Ok("{}")});
    c.send();
    EXPECT_EQ(routes_->Calls(c.route).back().Param("resource_id"), "r1") << c.name << ": the account's";
  }
}

// ---- score detail and submission ------------------------------------------------------------------

class ScoreDetailTest : public ReadWriteReqTest {
 protected:
  // Prepares exam x1 with answer rows 5, 3_1 and 3_2 in both result tables, a summary row and one
  // essay with a draft.
  void SetUp() override {
    ReadWriteReqTest::SetUp();
    ASSERT_EQ(Load(R"({"combination":[{"id":"c1","question":[{"id":"q1","info":[{"order":5,"point":2},
        {"order":3,"sub_question_info":[{"order":1},{"order":2}]}]}]}]})"),
              0);
    // Each number differs from the others, so a value written to the wrong column is noticed.
    ASSERT_EQ(Exec("insert into RW_Struct (ExamID, Type, Point, PointLast, AvgPoint, AvgPointLast, Complete, "
                   "TotalPoint, SubmitTime) values ('x1', '1', 5, 6, 7, 8, 9, 10, 'old time')"),
              1);
    auto essay = std::make_shared<EssayWriteRow>();
    essay->ExamID = "x1";
    essay->EssayID = "e1";
    essay->Draft = "mine";
    essay->MaxScore = 15;
    essay->Name = "作文";
    EssayTbl::AddExRow(essay);
    // Remembered so that a test can show that updating a score does not replace the essay row.
    created_ = Text("select CreateTime from Essay_Write");
  }
  // The current attempt's points come first, then those of the last one, then completeness, total
  // and time.
  std::string Struct() {
    return Text("select Point||'|'||AvgPoint||'|'||PointLast||'|'||AvgPointLast||'|'||Complete||'|'||TotalPoint||'|'||"
                "SubmitTime from RW_Struct where ExamID='x1'");
  }
  // Gives input, point and handled flag of one answer row; an untouched row reads as an empty
  // input, 0.0 and 0.
  std::string Result(const char* table, const char* order) {
    return Text(std::string("select ifnull(Input,'')||'|'||Point||'|'||IsHandled from ") + table +
                " where [Order]='" + order + "'");
  }
  std::string created_;
};

TEST_F(ScoreDetailTest, SummaryTakesTheLastAttemptOnlyWhenComplete) {
  // The last attempt's points are taken at 100 percent and not at 99.9999, where 6 and 8 stay,
  // though its submit_time is still stored. A missing point or time keeps the old value, while a
  // missing complete or total_point becomes 0.
  struct Case {
    const char* name;
    const char* body;
    const char* summary;
  } cases[] = {
      {"almost complete", R"({"point":50,"avg_point":60,"total_point":100,"complete":40,
          "last_complete":{"complete":99.9999,"point":1,"avg_point":2,"submit_time":"t1"}})",
       "50.0|60.0|6.0|8.0|40.0|100.0|t1"},
      {"complete", R"({"point":50,"last_complete":{"complete":100,"point":90,"avg_point":95}})",
       "50.0|7.0|90.0|95.0|0.0|0.0|old time"},
      {"no last attempt", R"({})", "5.0|7.0|6.0|8.0|0.0|0.0|old time"},
  };
  for (const Case& c : cases) {
    // Complete and TotalPoint need no reset, because each reply writes them, with 0 if they are
    // missing.
    Exec("update RW_Struct set Point=5, PointLast=6, AvgPoint=7, AvgPointLast=8, SubmitTime='old time'");
    routes_->Script("m/exam/get-score-detail", {ServiceReply::Ok(c.body)});
    ASSERT_EQ(ReadWriteReq::GetScoreDetail(requests_, "x1", "", false), 0) << c.name;
    EXPECT_EQ(Struct(), c.summary) << c.name;
  }
  const fake::ServiceCall call = routes_->Calls("m/exam/get-score-detail").back();
  std::vector<std::string> names = call.ParamNames();
  // Only the first four parameters and their order are compared.
  names.resize(4);
  EXPECT_EQ(names, (std::vector<std::string>{"exam_id", "resource_id", "token", "sn"}));
  EXPECT_EQ(call.Param("resource_id"), "r1");
}

TEST_F(ScoreDetailTest, AnswersLandOnTheirOrderKeysAndScoresOnStoredEssays) {
  // An answer names its question and an order but not the parent. Order 2 of q1 therefore has to
  // be matched to the stored key 3_2. The entry for an unknown question must not overwrite the
  // answer x of order 5.
  routes_->Script("m/exam/get-score-detail",
                  {ServiceReply::Ok(R"({"score":[
      {"combination_id":"c1","question_id":"q1","order":2,"answer":"B's","real_score":1.5},
      {"combination_id":"c1","question_id":"q1","order":5,"answer":"x","real_score":2},
      {"combination_id":"c1","question_id":"nope","order":5,"answer":"y"}],
    "composition_score":[{"composition_id":"e1","seq_id":"s1","point":12,"avg_point":80},
                         {"composition_id":"unknown","seq_id":"s2","point":3}],
    "last_complete":{"complete":50,"score":[{"combination_id":"c1","question_id":"q1","order":1,"answer":"L"}]}})")});
  ASSERT_EQ(ReadWriteReq::GetScoreDetail(requests_, "x1", "", false), 0);
  EXPECT_EQ(Result("rw_result", "3_2"), "B's|1.5|1");
  EXPECT_EQ(Result("rw_result", "5"), "x|2.0|1");
  EXPECT_EQ(Result("rw_result", "3_1"), "|0.0|0") << "the last attempt's answers stay out";
  // This load fills rw_result alone; rw_result_sub keeps its blank rows.
  EXPECT_EQ(Result("rw_result_sub", "3_2"), "|0.0|0");
  // The score changes just SeqID, Point and AvgPoint. Draft, maximum, name and creation time stay
  // as they were.
  EXPECT_EQ(Text("select Draft||'|'||SeqID||'|'||Point||'|'||AvgPoint||'|'||MaxScore||'|'||name||'|'||CreateTime "
                 "from Essay_Write"),
            "mine|s1|12.0|80.0|15.0|作文|" + created_);
  EXPECT_EQ(Int("select count(*) from Essay_Write"), 1) << "unknown compositions are ignored";

  // Without "composition_score" the essays stay; with useLast the last attempt's answers count.
  routes_->Script("m/exam/get-score-detail",
                  {ServiceReply::Ok(R"({"score":[],"last_complete":{"complete":50,"score":[
      {"combination_id":"c1","question_id":"q1","order":1,"answer":"L","real_score":1}]}})")});
  // The last attempt is only 50 percent complete. That keeps its points out of the summary but not
  // its answers, which are taken because useLast is true.
  ASSERT_EQ(ReadWriteReq::GetScoreDetail(requests_, "x1", "", true), 0);
  EXPECT_EQ(Result("rw_result", "3_1"), "L|1.0|1");
  EXPECT_EQ(Text("select SeqID||'|'||Point from Essay_Write"), "s1|12.0");
}

TEST_F(ScoreDetailTest, WithLastSplitsTheAttemptsBetweenTheResultTables) {
  // The composition values differ in all three places, 1, 2 and 9, so the stored point shows which
  // list was read.
  routes_->Script("m/exam/get-score-detail", {ServiceReply::Ok(R"({
      "score":[{"combination_id":"c1","question_id":"q1","order":5,"answer":"now","real_score":2}],
      "last_complete":{"complete":100,"point":70,
        "score":[{"combination_id":"c1","question_id":"q1","order":2,"answer":"then","real_score":1}],
        "composition_score":[{"composition_id":"e1","point":1}]},
      "composition_score":[{"composition_id":"e1","point":2}],
      "composition":[{"composition_id":"e1","seq_id":"w","point":9,"avg_point":45}]})")});
  ASSERT_EQ(ReadWriteReq::GetScoreDetailWithLast(requests_, "x1", ""), 0);
  // The current attempt goes to rw_result and the last one to rw_result_sub. The two checks that
  // follow make sure that neither answer also lands in the other table.
  EXPECT_EQ(Result("rw_result", "5"), "now|2.0|1");
  EXPECT_EQ(Result("rw_result_sub", "3_2"), "then|1.0|1");
  EXPECT_EQ(Result("rw_result", "3_2"), "|0.0|0");
  EXPECT_EQ(Result("rw_result_sub", "5"), "|0.0|0");
  // The marks come from the composition list; both composition_score lists are passed over.
  EXPECT_EQ(Text("select SeqID||'|'||Point||'|'||AvgPoint from Essay_Write"), "w|9.0|45.0");
  EXPECT_EQ(Text("select PointLast from RW_Struct"), "70.0");
}

TEST_F(ScoreDetailTest, FailedRequestsWriteNothing) {
  const std::string before = Struct();
  // One reply is a refusal with an envelope and the other a bare server error. Neither may change
  // the summary, whichever request receives it.
  for (const ServiceReply& reply : {ServiceReply::Error(7, "no"), ServiceReply::Raw(500, "down")}) {
    routes_->Script("m/exam/get-score-detail", {reply});
    routes_->Script("m/exam/submit", {reply});
    EXPECT_NE(ReadWriteReq::GetScoreDetail(requests_, "x1", "", false), 0);
    EXPECT_NE(ReadWriteReq::GetScoreDetailWithLast(requests_, "x1", ""), 0);
    EXPECT_NE(ReadWriteReq::SubmitExam(requests_, 1, "x1", ""), 0);
  }
  EXPECT_EQ(Struct(), before);
}

TEST_F(ScoreDetailTest, SubmissionKeepsOrRestartsTheAttemptByExamType) {
  // Type 1 moves the result to the last attempt, 80 and 70, and sets the current points and
  // completeness to 0 so that the exam can start again. Type 10 keeps the result as the current
  // attempt as well.
  struct Case {
    const char* type;
    const char* summary;
  } cases[] = {
      {"1", "0.0|0.0|80.0|70.0|0.0|100.0|2024-05-01"},
      {"10", "80.0|70.0|80.0|70.0|100.0|100.0|2024-05-01"},
  };
  for (const Case& c : cases) {
    Exec(std::string("update RW_Struct set Type='") + c.type + "'");
    routes_->Script("m/exam/submit", {ServiceReply::Ok(
        R"({"point":80,"avg_point":70,"total_point":100,"complete":100,"submit_time":"2024-05-01"})")});
    ASSERT_EQ(ReadWriteReq::SubmitExam(requests_, 1, "x1", "c1"), 0) << c.type;
    EXPECT_EQ(Struct(), c.summary) << c.type;
  }
  fake::ServiceCall call = routes_->Calls("m/exam/submit").back();
  std::vector<std::string> names = call.ParamNames();
  names.resize(5);
  EXPECT_EQ(names, (std::vector<std::string>{"sn", "token", "exam_id", "combination_id", "resource_id"}));

  routes_->Script("m/exam/submit", {ServiceReply::Ok("{}")});
  // A mistake is named by mistake_id alone, so the c1 passed in is not sent.
  ASSERT_EQ(ReadWriteReq::SubmitExam(requests_, 2, "m1", "c1"), 0);
  call = routes_->Calls("m/exam/submit").back();
  EXPECT_EQ(call.Param("mistake_id"), "m1");
  EXPECT_FALSE(call.HasParam("exam_id"));
  EXPECT_FALSE(call.HasParam("combination_id"));
  ASSERT_EQ(ReadWriteReq::SubmitExam(requests_, 1, "x1", ""), 0);
  // An empty combination is left out of the request altogether instead of being sent as an empty
  // value.
  EXPECT_FALSE(routes_->Calls("m/exam/submit").back().HasParam("combination_id"));
  EXPECT_EQ(Text("select SubmitTime from RW_Struct"), "2024-05-01") << "a reply without a time keeps the stored one";
}

}  // namespace

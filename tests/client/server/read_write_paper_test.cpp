// A read-write paper handed in against the fake writing routes (the calls in their order), the
// composition drafts, and a mistake loaded for redoing.
#include <cjson/cJSON.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/core/vek_global.h"
#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"
#include "client/db/resource_tables.h"
#include "client/server/essay_req.h"
#include "client/server/read_write_req.h"
#include "tests/client/server/testutil/write_fixture.h"

namespace {

using fake::ServiceReply;
using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The fixture scripts the server's replies, writes rows straight into the client tables and then
// runs ReadWriteReq. Tests judge the result from two sides: the calls the fake service recorded
// and the rows left in the database. The first number handed to ReadWriteReq picks the kind of
// paper: 0 is homework, 1 an exam, 2 a mistake.
class ReadWritePaperTest : public WriteFixture {
 protected:
  void SetUp() override {
    WriteFixture::SetUp();
    // The polled mark carries the sequence id s-1, which the mistake test later finds stored as
    // SeqID.
    routes_->ScriptPolls({fake::WriteRoutes::PollReply(0, "s-1", "", 15)});
    service_->Script("m/homework/submit", {ServiceReply::Ok("{}")});
    // Ties homework h1 to resource hr1. Homework requests are expected to send hr1, while exams
    // send the account's r1, so the two sources cannot be confused.
    ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, ResID) values('h1', 'hr1')"), 1);
  }

  // One answer row of a question of the type (owned by the homework, or by the exam with byExam).
  void Answer(bool byExam, const char* owner, const char* comb, const char* ques, int questionType, int itemType,
              int order, const char* answer, const char* input) {
    RwQuesRow q;
    q.ID = ques;
    q.CombID = comb;
    q.Type = questionType;
    // Several items may share one question, so its row is written with the first item and skipped
    // afterwards: q4 with orders 1 and 2 gives one rw_ques row and two rw_info rows.
    if (Int(std::string("select count(*) from rw_ques where ID='") + ques + "'") == 0) CReadWriteTable::insertQues(q);
    RwInfoRow info;
    info.CombID = comb;
    info.QuesID = ques;
    info.Order = order;
    info.Type = itemType;
    info.Answer = answer;
    (byExam ? info.ExamID : info.HomeworkID) = owner;
    CReadWriteTable::insertInfo(info);
    // The answer row is derived from the item, so both carry the same owner, question and order.
    // The owner must therefore be set on info before this call.
    RwResultRow row = CReadWriteTable::makeResultRow(info);
    row.Input = input;
    // An empty input stands for an unanswered item and scores 0; an answered one scores 1.
    row.Point = *input != '\0' ? 1 : 0;
    CReadWriteTable::insertResult(row, false);
  }
  // Puts essay e1 into the essay table and gives homework h1 a row for it with the draft. With
  // such a row, submitting the homework starts with the composition calls.
  void HomeworkEssay(const char* draft) {
    EssayRow essay;
    essay.EssayID = "e1";
    EssayTbl::AddEssay(essay);
    auto hw = std::make_shared<EssayHwRow>();
    hw->HomeworkID = "h1";
    hw->EssayID = "e1";
    hw->Draft = draft;
    EssayTbl::AddExRow(hw);
  }
  // One history entry. std::to_string prints 16 as 16.000000, which is still a valid JSON number,
  // and the fixed total of 20 is what later shows up as MaxScore.
  static ServiceReply History(const char* seq, double point) {
    return ServiceReply::Ok(std::string(R"({"detail":[{"seq_id":")") + seq + R"(","point":)" + std::to_string(point) +
                            R"(,"avg_point":0.75,"total_point":20}]})");
  }
  // A reply that arrives but carries a refusal code, as opposed to a request that gets no answer.
  static ServiceReply Code(int code) {
    ServiceReply r;
    r.code = code;
    r.body = "{}";
    return r;
  }
  // The calls of the routes of a submission, in order.
  std::vector<std::string> Submission() const {
    // Only these routes are compared. Side requests such as m/composition/info are dropped by
    // Submission, so they do not disturb the expected order.
    static const char* const kRoutes[] = {"m/composition/recognize", "m/composition/mark", "m/exam/sync",
                                           "m/homework/submit", "m/exam/submit", "m/composition/history",
                                           "m/mistake/update"};
    std::vector<std::string> out;
    for (const std::string& r : service_->CallRoutes()) {
      if (std::find(std::begin(kRoutes), std::end(kRoutes), r) != std::end(kRoutes)) out.push_back(r);
    }
    return out;
  }
  // The answers a "m/exam/sync" sent: "question order answer" each.
  std::vector<std::string> Synced() const {
    // Reads the most recent sync call only, and gives an empty list if there was none or if its
    // detail does not parse.
    std::vector<std::string> out;
    const auto calls = routes_->Calls("m/exam/sync");
    if (calls.empty()) return out;
    // The unique_ptr owns the parsed tree, so the entries walked below are valid until this
    // function returns.
    Json detail(cJSON_Parse(calls.back().Param("detail").c_str()), &cJSON_Delete);
    for (const cJSON* e = detail ? detail->child : nullptr; e != nullptr; e = e->next) {
      // Each entry must hold question_id and answer as texts and order as a number, because the
      // fields are read without a check.
      out.push_back(std::string(cJSON_GetObjectItem(e, "question_id")->valuestring) + " " +
                    std::to_string(cJSON_GetObjectItem(e, "order")->valueint) + " " +
                    cJSON_GetObjectItem(e, "answer")->valuestring);
    }
    return out;
  }
  // Rows with IsHandled=0 are the ones still waiting to be sent, so a count of 0 means that the
  // whole paper was accepted.
  int Unhandled() { return Int("select count(*) from rw_result where IsHandled=0"); }

};

TEST_F(ReadWritePaperTest, HomeworkGoesInInTheFixedOrder) {
  HomeworkEssay("My day was fun.");
  // Question type 4 with item type 1 counts the words of the answer, so the empty input should be
  // sent as three blanks.
  Answer(false, "h1", "c1", "q4", 4, 1, 1, "one two three", "");
  Answer(false, "h1", "c1", "q4", 4, 1, 2, "yes", R"([{"value":"yes"}])");
  // The history mark of 16 under s-h differs from the polled values, which shows which of the two
  // ends up in the homework's essay row.
  routes_->Script("m/composition/history", {History("s-h", 16)});
  routes_->Script("m/mistake/update", {ServiceReply::Ok(R"({"correct_count":4})")});

  // The result is 0 although the update reports a correct_count of 4: homework does not return
  // that count. The combination argument has no effect on homework either.
  EXPECT_EQ(ReadWriteReq::SubmitPaper(requests_, 0, "h1", "ignored", 95), 0);
  // The composition is marked before the answers are synced, the submission closes the homework,
  // and the history is read after that. The mistake update comes last.
  EXPECT_EQ(Submission(), (std::vector<std::string>{"m/composition/recognize", "m/composition/mark", "m/exam/sync",
                                                     "m/homework/submit", "m/composition/history", "m/mistake/update"}));
  // The first poll already brings a finished mark, so no second one may follow.
  EXPECT_EQ(routes_->PollCount(), 1);
  // The plain draft is wrapped in a paragraph element before it is sent for marking.
  EXPECT_EQ(routes_->Calls("m/composition/mark").back().Param("text"), "<P>My day was fun.</P>");
  // The unanswered item of three words goes as three empty values.
  EXPECT_EQ(Synced(), (std::vector<std::string>{R"(q4 1 [{"value":""},{"value":""},{"value":""}])",
                                                 R"(q4 2 [{"value":"yes"}])"}));
  const fake::ServiceCall sync = routes_->Calls("m/exam/sync").back();
  EXPECT_EQ(sync.Param("homework_id"), "h1");
  // The same 95 goes out with the answers and again with the submission.
  EXPECT_EQ(sync.Param("use_time"), "95");
  EXPECT_EQ(service_->Calls("m/homework/submit").back().Param("use_time"), "95");
  EXPECT_EQ(Unhandled(), 0);
  // The blanks made up for the unanswered item are also written back to its row, so the stored
  // answer equals the one sent.
  EXPECT_EQ(Text("select Input from rw_result where [Order]='1'"), R"([{"value":""},{"value":""},{"value":""}])");
  // The homework's essay takes its mark from the history.
  EXPECT_EQ(Text("select ifnull(Draft,'')||'|'||SeqID||'|'||Point||'|'||MaxScore from Essay_HW where EssayID='e1'"),
            "|s-h|16.0|20.0");
  // The update names the paper by homework_id, leaves exam_id empty and takes its resource from
  // homeworklist.
  const fake::ServiceCall mistake = routes_->Calls("m/mistake/update").back();
  EXPECT_EQ(mistake.Param("type"), "2");
  EXPECT_EQ(mistake.Param("homework_id"), "h1");
  EXPECT_EQ(mistake.Param("resource_id"), "hr1");
  EXPECT_EQ(mistake.Param("exam_id"), "");
}

TEST_F(ReadWritePaperTest, ASingleCombinationOfAnExamGoesAlone) {
  // The exam does have a composition with a draft, so its absence from the calls below comes from
  // asking for the single combination c1.
  auto write = std::make_shared<EssayWriteRow>();
  write->ExamID = "x1";
  write->EssayID = "e2";
  write->Draft = "text";
  EssayTbl::AddExRow(write);
  // How many blanks an unanswered item gets depends on the types and not just on the words.
  // Question type 9 gives one blank for three words; in question type 10, item type 7 gives one
  // per word, here two, and item type 6 gives one.
  Answer(true, "x1", "c1", "q9", 9, 1, 1, "a b c", "");
  Answer(true, "x1", "c1", "q10", 10, 7, 1, "x y", "");
  Answer(true, "x1", "c1", "q10", 10, 6, 2, "x y", "");
  // A second combination of the same exam, which must stay untouched.
  Answer(true, "x1", "c2", "q5", 4, 1, 1, "other", "");

  EXPECT_EQ(ReadWriteReq::SubmitPaper(requests_, 1, "x1", "c1", 300), 0);
  EXPECT_EQ(Submission(), (std::vector<std::string>{"m/exam/sync", "m/exam/submit", "m/mistake/update"}))
      << "no composition";
  EXPECT_EQ(Synced(), (std::vector<std::string>{R"(q9 1 [{"value":""}])", R"(q10 1 [{"value":""},{"value":""}])",
                                                 R"(q10 2 [{"value":""}])"}));
  EXPECT_EQ(routes_->Calls("m/exam/sync").back().Param("use_time"), "0") << "an exam sends no use time";
  EXPECT_EQ(routes_->Calls("m/exam/submit").back().Param("combination_id"), "c1");
  // The rows of c1 are handled now and the one of c2 still waits. group_concat would list any
  // further unhandled combination too.
  EXPECT_EQ(Text("select group_concat(CombID) from rw_result where IsHandled=0"), "c2");
  const fake::ServiceCall mistake = routes_->Calls("m/mistake/update").back();
  EXPECT_EQ(mistake.Param("exam_id"), "x1");
  EXPECT_EQ(mistake.Param("combination_id"), "c1");
  // An exam has no homeworklist row and falls back to the account's resource.
  EXPECT_EQ(mistake.Param("resource_id"), "r1");
}

TEST_F(ReadWritePaperTest, EverythingHandledStillSubmits) {
  Answer(true, "x1", "c1", "q1", 3, 1, 1, "a", R"([{"value":"a"}])");
  // With no unhandled row left there is nothing to sync. The submission must go out all the same,
  // or the exam would never be closed.
  Exec("update rw_result set IsHandled=1");
  EXPECT_EQ(ReadWriteReq::SubmitPaper(requests_, 1, "x1", "", 0), 0);
  EXPECT_EQ(routes_->CallCount("m/exam/sync"), 0);
  EXPECT_EQ(routes_->CallCount("m/exam/submit"), 1);
}

TEST_F(ReadWritePaperTest, FailuresStopWithTheirCodesAndLeaveTheRowsUnhandled) {
  // Each case lets one route fail and lists the calls up to and including it. A composition
  // failure gives -2, a failed sync or submission -1 and a failed history refresh -3, while 91007
  // is handed through unchanged.
  const struct {
    const char* name;
    const char* route;
    ServiceReply reply;
    int result;
    std::vector<std::string> calls;
  } cases[] = {
      {"composition", "m/composition/recognize", Code(5001), -2, {"m/composition/recognize"}},
      {"sync", "m/exam/sync", Code(5002), -1, {"m/composition/recognize", "m/composition/mark", "m/exam/sync"}},
      {"submission", "m/homework/submit", Code(5003), -1,
       {"m/composition/recognize", "m/composition/mark", "m/exam/sync", "m/homework/submit"}},
      // An expired homework comes back as its own code from either request.
      {"sync expired", "m/exam/sync", Code(91007), 91007, {"m/composition/recognize", "m/composition/mark", "m/exam/sync"}},
      {"submission expired", "m/homework/submit", Code(91007), 91007,
       {"m/composition/recognize", "m/composition/mark", "m/exam/sync", "m/homework/submit"}},
      // The homework's essay has no history: the answers are in, the refresh fails.
      {"history", "m/composition/history", ServiceReply::Ok(R"({"detail":[]})"), -3,
       {"m/composition/recognize", "m/composition/mark", "m/exam/sync", "m/homework/submit",
        "m/composition/history"}},
  };
  for (const auto& c : cases) {
    // Each case needs exactly one unhandled answer and one unmarked draft, so the rows of the
    // previous case go first.
    Exec("delete from rw_result");
    Exec("delete from Essay_HW");
    HomeworkEssay("draft");
    Answer(false, "h1", "c1", "q1", 4, 1, 1, "a b", "");
    // The service keeps its calls over all cases, so the size at this point marks where the calls
    // of this case begin.
    const int before = static_cast<int>(service_->CallRoutes().size());
    routes_->Script(c.route, {c.reply});
    EXPECT_EQ(ReadWriteReq::SubmitPaper(requests_, 0, "h1", "", 10), c.result) << c.name;
    std::vector<std::string> calls;
    const std::vector<std::string> all = service_->CallRoutes();
    for (std::size_t i = static_cast<std::size_t>(before); i < all.size(); ++i) {
      // Here just one side request is left out, so this check is stricter than Submission: any
      // other unexpected call makes the lists differ.
      if (all[i] != "m/composition/info") calls.push_back(all[i]);
    }
    EXPECT_EQ(calls, c.calls) << c.name;
    // By the time the history is read the answers have been synced and submitted, so -3 leaves no
    // row waiting. The earlier failures leave the one row unhandled and it can be sent again.
    EXPECT_EQ(Unhandled(), c.result == -3 ? 0 : 1) << c.name;
    // Takes the scripted failure away before the next case. The homework submission also needs its
    // reply from SetUp back, since the history case gets that far only if the submission succeeds.
    routes_->Script(c.route, {});
    if (std::string(c.route) == "m/homework/submit") service_->Script(c.route, {ServiceReply::Ok("{}")});
  }
}

TEST_F(ReadWritePaperTest, AMistakeIsMarkedUnderItsIdAndReportsItsCorrectedCount) {
  auto write = std::make_shared<EssayWriteRow>();
  // The mistake's id is stored in the ExamID column, so a mistake's composition lives in
  // Essay_Write like that of an exam.
  write->ExamID = "m5";
  write->EssayID = "Mistake_88";
  write->Draft = "again";
  EssayTbl::AddExRow(write);
  EssayRow essay;
  essay.EssayID = "Mistake_88";
  EssayTbl::AddEssay(essay);
  routes_->Script("m/mistake/update", {ServiceReply::Ok(R"({"correct_count":3})")});
  // For a mistake a successful result is the correct_count of the reply, here 3, and not 0.
  EXPECT_EQ(ReadWriteReq::SubmitPaper(requests_, 2, "m5", "c9", 77), 3);
  EXPECT_EQ(Submission(), (std::vector<std::string>{"m/composition/recognize", "m/composition/mark",
                                                     "m/mistake/update"}))
      << "a mistake has no answers here and is never submitted as homework or exam";
  const fake::ServiceCall mark = routes_->Calls("m/composition/mark").back();
  // The Mistake_ prefix exists just in the local tables: Mistake_88 is sent as composition 88,
  // together with the mistake's own id.
  EXPECT_EQ(mark.Param("composition_id"), "88");
  EXPECT_EQ(mark.Param("mistake_id"), "m5");
  const fake::ServiceCall mistake = routes_->Calls("m/mistake/update").back();
  EXPECT_EQ(mistake.Param("mistake_id"), "m5");
  // The c9 passed in is not sent on, because the mistake id alone names what was redone.
  EXPECT_EQ(mistake.Param("combination_id"), "");
  EXPECT_EQ(Text("select SeqID from Essay_Write where EssayID='Mistake_88'"), "s-1");
  // A refused update is reported as such.
  routes_->Script("m/mistake/update", {Code(4004)});
  EXPECT_EQ(ReadWriteReq::SubmitPaper(requests_, 2, "m5", "", 0), 4004);
}

TEST_F(ReadWritePaperTest, DraftsGoToTheChosenTopicAsFormattedDetail) {
  EssayRow essay;
  essay.EssayID = "e1";
  // A composition with a choice of topics: e1 is the parent and k1 and k2 are its children.
  essay.HasChild = 1;
  essay.ChildIDList = "k1,k2";
  EssayTbl::AddEssay(essay);
  auto hw = std::make_shared<EssayHwRow>();
  hw->HomeworkID = "h1";
  hw->EssayID = "e1";
  EssayTbl::AddExRow(hw);
  EssayTbl::SetActiveChild("h1", "", "e1", "k2");  // the topic the student chose
  // The quotes in the text check that the draft is escaped inside the JSON detail, and the Chinese
  // characters that it survives encoding.
  EXPECT_EQ(ReadWriteReq::SaveCompositionDraft(requests_, 0, "h1", "e1", "我的\"草稿\"", 42), 0);
  const fake::ServiceCall call = routes_->Calls("m/composition/save-draft").back();
  const std::vector<std::string> names = call.ParamNames();
  // Guards the slice below, which would run past the end of a shorter list. Just the first six
  // names and their order are fixed.
  ASSERT_GE(names.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
            (std::vector<std::string>{"homework_id", "detail", "use_time", "resource_id", "token", "sn"}));
  EXPECT_EQ(call.Param("homework_id"), "h1");
  EXPECT_EQ(call.Param("resource_id"), "hr1");
  EXPECT_EQ(call.Param("use_time"), "42");
  const std::string detail = call.Param("detail");
  // The draft has no line break of its own, so one found here comes from the formatted printing.
  EXPECT_NE(detail.find('\n'), std::string::npos) << "printed formatted";
  Json parsed(cJSON_Parse(detail.c_str()), &cJSON_Delete);
  // Must stop the test on failure, as the entry is dereferenced in the next lines.
  ASSERT_TRUE(cJSON_IsArray(parsed.get()));
  const cJSON* entry = cJSON_GetArrayItem(parsed.get(), 0);
  // The chosen child is the composition and e1 moves to parent_composition_id.
  EXPECT_STREQ(cJSON_GetObjectItem(entry, "composition_id")->valuestring, "k2");
  EXPECT_STREQ(cJSON_GetObjectItem(entry, "parent_composition_id")->valuestring, "e1");
  EXPECT_STREQ(cJSON_GetObjectItem(entry, "text")->valuestring, "我的\"草稿\"");
  // Checks the length only: a date and time such as 2024-05-01 12:30:00 has 19 characters.
  EXPECT_EQ(std::string(cJSON_GetObjectItem(entry, "client_time")->valuestring).size(), 19u);

  // An exam: its id and the student's resource; a mistake sends nothing.
  EXPECT_EQ(ReadWriteReq::SaveCompositionDraft(requests_, 1, "x1", "e3", "t", 0), 0);
  EXPECT_EQ(routes_->Calls("m/composition/save-draft").back().Param("exam_id"), "x1");
  EXPECT_EQ(routes_->Calls("m/composition/save-draft").back().Param("resource_id"), "r1");
  // The call returns 0 without a request, so the count stays at 2: one for the homework and one
  // for the exam.
  EXPECT_EQ(ReadWriteReq::SaveCompositionDraft(requests_, 2, "m1", "e3", "t", 0), 0);
  EXPECT_EQ(routes_->CallCount("m/composition/save-draft"), 2);
  routes_->Script("m/composition/save-draft", {Code(7)});
  EXPECT_EQ(ReadWriteReq::SaveCompositionDraft(requests_, 1, "x1", "e3", "t", 0), 7);
}

// ---- mistakes ------------------------------------------------------------------------------------

class MistakeDetailTest : public ReadWritePaperTest {
 protected:
  // Scripts the body as a successful reply and returns the code of the load. isQuestion tells the
  // loader which part of the reply to read.
  int Load(const std::string& body, bool isQuestion, const char* id = "m1") {
    routes_->Script("m/mistake/detail", {ServiceReply::Ok(body)});
    return ReadWriteReq::LoadMistakeDetail(requests_, id, isQuestion);
  }
  // Adds up the five read-write tables, so 0 proves that each of them is empty.
  int RwRows() {
    return Int("select (select count(*) from rw_comb)+(select count(*) from rw_ques)+(select count(*) from rw_info)+"
               "(select count(*) from rw_result)+(select count(*) from rw_result_sub)");
  }
};

TEST_F(MistakeDetailTest, AQuestionBecomesAOneCombinationExamWithItsEarlierAnswer) {
  Exec("insert into rw_comb (ID) values ('old')");
  // Only the item of order 2 has an earlier answer. Its detail is JSON kept as a text inside the
  // JSON, and it must be stored as that text without being unpacked.
  const std::string body = R"({"question_struct":{"real_group_name":"阅读","id":"q7","name":"n","content":"c","type":3,
      "module_name":"完形填空","info":[{"order":2,"answer":"went","point":4,"type":1},{"order":"3","answer":"x"}]},
      "score_detail":[{"entity_id":"q7","detail":"[{\"value\":\"go\"}]","standard_score":0,"order":2}]})";
  ASSERT_EQ(Load(body, true), 0);
  const fake::ServiceCall call = routes_->Calls("m/mistake/detail").back();
  const std::vector<std::string> names = call.ParamNames();
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"mistake_id", "parent_account_id", "token", "sn"}));
  EXPECT_EQ(call.Param("parent_account_id"), "p9");
  EXPECT_EQ(Int("select count(*) from rw_comb where ID='old'"), 0) << "the read-write tables were emptied";
  // A mistake has no combination of its own, so its id serves as both exam and combination id, and
  // the group name becomes the combination's name.
  EXPECT_EQ(Text("select ExamID||'|'||ID||'|'||Name from rw_comb"), "m1|m1|阅读");
  // The question is named after module_name, not after the name n in the reply.
  EXPECT_EQ(Text("select ID||'|'||CombID||'|'||Name||'|'||Type from rw_ques"), "q7|m1|完形填空|3");
  // The order must be a number: the text "3" gives 0; the points are no maximum.
  EXPECT_EQ(Text("select group_concat([Order], ',') from rw_info"), "2,0");
  // The earlier answer counts as handled even with a score of 0. MaxPoint stays 0.0 although the
  // item has 4 points.
  EXPECT_EQ(Text("select ifnull(Input,'')||'|'||IsHandled||'|'||MaxPoint from rw_result where [Order]='2'"),
            R"([{"value":"go"}]|1|0.0)");
  // The second item has no score entry and remains open.
  EXPECT_EQ(Text("select IsHandled from rw_result where [Order]='0'"), "0");
  EXPECT_EQ(Int("select count(*) from RW_Struct where ExamID='m1'"), 1);
  // Loading it again keeps one RW_Struct row.
  ASSERT_EQ(Load(body, true), 0);
  EXPECT_EQ(Int("select count(*) from RW_Struct where ExamID='m1'"), 1);
  EXPECT_EQ(Int("select count(*) from rw_comb"), 1);
}

TEST_F(MistakeDetailTest, ACompositionTakesTheMistakeKeyAndItsEarlierScore) {
  // The same essay id under two owners shows that the cleanup goes by ExamID: the row of 5 is
  // removed and the row of 6 stays.
  for (const char* exam : {"5", "6"}) {
    auto row = std::make_shared<EssayWriteRow>();
    row->ExamID = exam;
    row->EssayID = "other";
    EssayTbl::AddExRow(row);
  }
  // The second score entry belongs to a composition that is not in the reply and must not create a
  // row.
  const std::string body = R"({"composition_struct":{"id":"88","name":"My Family","module_id":"m-1",
      "module_name":"写作","total_point":20,"description":"Write about your family."},
      "score_detail":[{"entity_id":"88","sequence_id":"s-old","standard_score":12,"score_rate":0.6},
                      {"entity_id":"99","sequence_id":"s-x","standard_score":1}]})";
  ASSERT_EQ(Load(body, false, "5"), 0);
  EXPECT_EQ(Text("select Name||'|'||[Desc]||'|'||MaxScore from essay where EssayID='Mistake_88'"),
            "My Family|Write about your family.|20.0");
  EXPECT_EQ(Text("select group_concat(EssayID) from Essay_Write where ExamID='5'"), "Mistake_88")
      << "the mistake's other rows go";
  EXPECT_EQ(Int("select count(*) from Essay_Write where ExamID='6'"), 1);
  // total_point becomes MaxScore, sequence_id becomes SeqID, standard_score becomes Point and
  // score_rate becomes AvgPoint.
  EXPECT_EQ(Text("select ModuleID||'|'||ModuleName||'|'||MaxScore||'|'||SeqID||'|'||Point||'|'||AvgPoint "
                 "from Essay_Write where ExamID='5'"),
            "m-1|写作|20.0|s-old|12.0|0.6");
  EXPECT_EQ(Int("select count(*) from Essay_Write where EssayID='Mistake_99'"), 0) << "no row, nothing written";
  // Loaded again after the student wrote: the draft stays, the earlier score is written again.
  EssayTbl::UpdateExDraft(EssayTbl::kExamTable, "5", "Mistake_88", "new draft", "");
  // A point other than 12 is needed here, or the second load could not be seen to write the score
  // again.
  EssayTbl::UpdateExPoint(EssayTbl::kExamTable, "5", "Mistake_88", 3);
  ASSERT_EQ(Load(body, false, "5"), 0);
  EXPECT_EQ(Text("select Draft||'|'||Point from Essay_Write where ExamID='5'"), "new draft|12.0");
}

TEST_F(MistakeDetailTest, MissingPartsWrongTypesAndFailures) {
  // No question where a question was asked for: only RW_Struct.
  Exec("insert into rw_comb (ID) values ('old')");
  // The reply holds a composition but a question was asked for, so the composition is ignored.
  ASSERT_EQ(Load(R"({"composition_struct":{"id":"88"}})", true), 0);
  EXPECT_EQ(RwRows(), 0);
  EXPECT_EQ(Int("select count(*) from essay where EssayID='Mistake_88'"), 0);
  EXPECT_EQ(Int("select count(*) from RW_Struct where ExamID='m1'"), 1);
  // A number where a text belongs reads as empty.
  ASSERT_EQ(Load(R"({"question_struct":{"id":7,"real_group_name":5,"info":[{"order":1,"answer":9}]}})", true), 0);
  // The brackets tell an empty text from NULL: in SQL, joining NULL to a text gives NULL and the
  // brackets would vanish.
  EXPECT_EQ(Text("select '['||ID||']' from rw_ques"), "[]");
  EXPECT_EQ(Text("select '['||Answer||']' from rw_info"), "[]");
  // A reply that is no object: emptied and the RW_Struct row, code 0.
  ASSERT_EQ(Load("[1,2]", true), 0);
  EXPECT_EQ(RwRows(), 0);
  // A refused or failed request changes nothing.
  Exec("insert into rw_comb (ID) values ('kept')");
  routes_->Script("m/mistake/detail", {Code(4001)});
  EXPECT_EQ(ReadWriteReq::LoadMistakeDetail(requests_, "m2", true), 4001);
  // From here on no request gets an answer, so this has to be the last step that uses the server.
  server_.Stop();
  EXPECT_EQ(ReadWriteReq::LoadMistakeDetail(requests_, "m3", true), -9999);
  // The tables are emptied only after a successful reply, so the earlier content survives both
  // failures.
  EXPECT_EQ(Int("select count(*) from rw_comb where ID='kept'"), 1);
  EXPECT_EQ(Int("select count(*) from RW_Struct where ExamID in ('m2','m3')"), 0);
}

}  // namespace

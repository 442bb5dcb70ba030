// Homework structure and answer synchronisation against the fake service: the reading-writing
// tables replaced from the reply (sub-questions, derived answers), the essays and their links,
// the dubbing and word hand-overs, failures that keep the stored structure, and the answers
// sent with their orders and the scores stored.
#include "client/server/homework_struct.h"

#include <cjson/cJSON.h>

#include "tests/client/server/testutil/net_fixture.h"

namespace {

using fake::ServiceReply;

class HomeworkStructTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    session_.SetToken("tok-s");  // the request services' session, none installed
    ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, ResID, FirstColumnID, Point, Complete, Status) "
                   "values('77', 'r1', '4', 1, 10, 0)"),
              1);
  }
  // The run's structure feeds the request hands to (empty unless a test fills them).
  HomeworkStructFeeds feeds_;
  void Reply(const char* route, const std::string& body) { service_->Script(route, {ServiceReply::Ok(body)}); }
  int Count(const std::string& sql) { return CBaseOpr::getFirstFieldAsInt(sql.c_str()); }
  std::string Text(const std::string& sql) {
    CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
    return q.eof() ? "<none>" : std::string(q.getStringField(0));
  }

  static constexpr const char* kReadWrite = R"({"combination":[{"id":5,"name":"C","content":"cc","point":2,
      "total_point":10,"module_name":"m","question":[{"id":9,"name":"Q","content":"qc","type":3,"module_name":"m",
      "info":[{"analysis":"a","content":"i1","order":1,"answer":["A"],"choose":{"A":"x"},"tag":"t","type":2,
               "point":4,"sub_question_info":[]},
              {"analysis":"b","content":"i2","order":2,"answer":"B","type":6,"point":6,
               "sub_question_info":[{"content":"s1","order":1,"answer":"C","point":3,"type":9},
                                    {"content":"s2","order":2,"answer":"D","point":3}]}]}]}]})";
};

TEST_F(HomeworkStructTest, ReadingWritingTablesAreReplacedFromTheReply) {
  Exec("insert into rw_comb(ID, HomeworkID) values('old', '77')");
  Exec("insert into rw_result(HomeworkID, CombID, QuesID, [Order]) values('77', 'old', 'q', '1')");
  Reply("m/homework/struct", kReadWrite);
  ASSERT_EQ(HomeworkStruct::RequestStruct(requests_, "77", false, feeds_), 0);
  const fake::ServiceCall call = service_->Calls("m/homework/struct").back();
  std::vector<std::string> names = call.ParamNames();
  names.resize(4);  // the transport's own follow
  EXPECT_EQ(names, (std::vector<std::string>{"sn", "token", "id", "resource_id"}));
  EXPECT_NE(call.paramsJson.find(R"("id":77)"), std::string::npos) << "the id travels as a number";
  EXPECT_EQ(call.Param("resource_id"), "r1");

  EXPECT_EQ(Count("select count(*) from rw_comb"), 1);
  EXPECT_EQ(Text("select HomeworkID||'/'||ID||'/'||Name||'/'||TotalPoint from rw_comb"), "77/5/C/10.0");
  EXPECT_EQ(Text("select ID||'/'||CombID||'/'||Type from rw_ques"), "9/5/3");
  // Parent 1 without sub-questions, parent 2 with two: four infos, three answers.
  EXPECT_EQ(Count("select count(*) from rw_info"), 4);
  EXPECT_EQ(Text("select Answer||'|'||Choose||'|'||Tag||'|'||HasNext from rw_info where [Order]=1 and PreOrder=-1"),
            R"(["A"]|{"A":"x"}|"t"|0)");
  EXPECT_EQ(Count("select HasNext from rw_info where [Order]=2 and PreOrder=-1"), 1);
  // A sub-question: the parent's order as previous order, the parent's type, no next.
  EXPECT_EQ(Text("select PreOrder||'/'||Type||'/'||HasNext||'/'||Content from rw_info where PreOrder=2 and [Order]=1"),
            "2/6/0/s1");
  EXPECT_EQ(Count("select count(*) from rw_result where CombID='old'"), 0);
  EXPECT_EQ(Text("select group_concat([Order], ',') from (select [Order] from rw_result where HomeworkID='77' "
                 "order by [Order])"),
            "1,2_1,2_2");
}

TEST_F(HomeworkStructTest, CompositionsWriteEssaysChildrenAndLinks) {
  Exec("insert into Essay_HW(HomeworkID, EssayID) values('77', 'gone')");
  Exec("insert into Essay_HW(HomeworkID, EssayID, Draft, Point) values('77', 'e1', 'my draft', 8)");
  Exec("insert into Essay_HW(HomeworkID, EssayID) values('other', 'gone')");
  Reply("g/homework/struct", R"({"composition":[
      {"id":"e1","name":"E1","total_point":12.5,"description":"d","instruction":"i",
       "children":[{"id":"c1","description":"cd1"},{"id":"c2","description":"cd2"}]},
      {"id":"e2","name":"E2","total_point":10,"description":"d2","instruction":"i2"}]})");
  ASSERT_EQ(HomeworkStruct::RequestStruct(requests_, "77", true, feeds_), 0);
  EXPECT_EQ(service_->CallCount("m/homework/struct"), 0);
  EXPECT_EQ(Text("select HasChild||'/'||ChildIDList||'/'||MaxScore from essay where EssayID='e1'"), "1/c1,c2/12.5");
  EXPECT_EQ(Text("select HasChild||'/'||ifnull(ChildIDList,'')||'/'||Name from essay where EssayID='e2'"), "0//E2");
  EXPECT_EQ(Text("select [Desc] from EssayChild where EssayID='c2'"), "cd2");
  // Links of essays no longer in the homework go; an existing link keeps the student's draft.
  EXPECT_EQ(Count("select count(*) from Essay_HW where HomeworkID='77' and EssayID='gone'"), 0);
  EXPECT_EQ(Count("select count(*) from Essay_HW where HomeworkID='other'"), 1);
  EXPECT_EQ(Text("select Draft||'/'||Point||'/'||MaxScore||'/'||name from Essay_HW where HomeworkID='77' and "
                 "EssayID='e1'"),
            "my draft/8.0/12.5/E1");
  EXPECT_EQ(Text("select MaxScore||'/'||name from Essay_HW where HomeworkID='77' and EssayID='e2'"), "10.0/E2");
  // Asked again: still one link per essay.
  ASSERT_EQ(HomeworkStruct::RequestStruct(requests_, "77", true, feeds_), 0);
  EXPECT_EQ(Count("select count(*) from Essay_HW where HomeworkID='77'"), 2);
}

TEST_F(HomeworkStructTest, DubbingAndWordStructuresGoToTheirModules) {
  std::vector<std::string> words, dubs;
  feeds_.wordStruct = [&](const CString& id, const std::string& json) { words.push_back(id.str() + ":" + json); };
  feeds_.dubStruct = [&](const CString& id, const cJSON* dub) {
    dubs.push_back(id.str() + ":" + cJSON_GetObjectItem(dub, "name")->valuestring);
  };
  struct Case {
    const char* column;
    const char* reply;
    size_t words, dubs;
  } cases[] = {
      {"127", R"({"combination":[{"id":1}],"word":[1]})", 1, 0},  // the word module despite "combination"
      {"109", R"({"dub":{"name":"d"}})", 0, 1},
      {"110", R"({"dub":{"name":"d"}})", 0, 1},
      {"110", R"({"dub":[]})", 0, 0},
      {"4", R"({"dub":{"name":"d"}})", 0, 0},
  };
  for (const Case& c : cases) {
    words.clear();
    dubs.clear();
    Exec(std::string("update homeworklist set FirstColumnID='") + c.column + "'");
    Reply("m/homework/struct", c.reply);
    ASSERT_EQ(HomeworkStruct::RequestStruct(requests_, "77", false, feeds_), 0) << c.column;
    EXPECT_EQ(words.size(), c.words) << c.column << c.reply;
    EXPECT_EQ(dubs.size(), c.dubs) << c.column << c.reply;
  }
  Exec("update homeworklist set FirstColumnID='127'");
  Reply("m/homework/struct", R"({"combination":[{"id":1}],"word":[1]})");
  words.clear();
  ASSERT_EQ(HomeworkStruct::RequestStruct(requests_, "77", false, feeds_), 0);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0], R"(77:{"combination":[{"id":1}],"word":[1]})");
  EXPECT_EQ(Count("select count(*) from rw_comb"), 1) << "the combination is stored as well";

  // Without a reader the hand-over is logged.
  feeds_ = HomeworkStructFeeds{};
  ASSERT_EQ(HomeworkStruct::RequestStruct(requests_, "77", false, feeds_), 0);
  EXPECT_NE(Log().find("word structure not taken"), std::string::npos);
}

TEST_F(HomeworkStructTest, FailedRequestsKeepTheStoredStructure) {
  Exec("insert into rw_comb(ID, HomeworkID) values('kept', '77')");
  Exec("insert into Essay_HW(HomeworkID, EssayID) values('77', 'kept')");
  struct Case {
    ServiceReply reply;
    int code;
  } cases[] = {
      {ServiceReply::Error(91007, "x"), 91007},
      {ServiceReply::Error(5, "x"), 5},
      {ServiceReply::Ok(R"("just text")"), 0},  // not a JSON object: nothing cleared
  };
  for (const Case& c : cases) {
    service_->Script("m/homework/struct", {c.reply});
    EXPECT_EQ(HomeworkStruct::RequestStruct(requests_, "77", false, feeds_), c.code);
    EXPECT_EQ(Count("select count(*) from rw_comb where ID='kept'"), 1) << c.code;
    EXPECT_EQ(Count("select count(*) from Essay_HW where EssayID='kept'"), 1) << c.code;
  }
  // A closed port.
  const std::string base = service_->BaseUrl();
  server_.Stop();
  EXPECT_NE(HomeworkStruct::RequestStruct(requests_, "77", false, feeds_), 0);
  EXPECT_EQ(Count("select count(*) from rw_comb where ID='kept'"), 1);
  // The connection is free afterwards: no transaction was left open.
  EXPECT_EQ(Exec("insert into rw_comb(ID) values('after')"), 1);
}

TEST_F(HomeworkStructTest, SyncSendsAnswersWithTheirOrdersAndStoresTheScores) {
  EXPECT_EQ(HomeworkStruct::SyncOrderOf("3_2"), 2);
  EXPECT_EQ(HomeworkStruct::SyncOrderOf("5"), 5);
  std::vector<RwResultRow> rows(2);
  rows[0].CombID = "c";
  rows[0].QuesID = "q";
  rows[0].Order = "3_2";
  rows[0].Input = "ans";
  rows[0].Point = 1.5;
  rows[0].CTime = "2024-01-02 03:04";
  rows[1].Order = "5";
  rows[1].Extra = 1;

  // Kind 0: the homework's row; complete 100 with "submit" 1 sets Status 1.
  Reply("m/exam/sync", R"({"point":8,"avg_point":80,"total_point":10,"complete":100,"submit":1})");
  ASSERT_EQ(HomeworkStruct::SyncExam(requests_, 0, "77", rows, 42), 0);
  fake::ServiceCall call = service_->Calls("m/exam/sync").back();
  std::vector<std::string> names = call.ParamNames();
  names.resize(6);  // the transport's own follow
  EXPECT_EQ(names, (std::vector<std::string>{"sn", "token", "homework_id", "resource_id", "detail", "use_time"}));
  EXPECT_EQ(call.Param("resource_id"), "r1");
  EXPECT_EQ(call.Param("use_time"), "42");
  EXPECT_EQ(call.Param("detail"),
            R"([{"combination_id":"c","question_id":"q","order":2,"real_score":1.5,"answer":"ans","delete":0,)"
            R"("client_time":"2024-01-02 03:04"},{"combination_id":"","question_id":"","order":5,"real_score":0,)"
            R"("answer":"","delete":1,"client_time":""}])");
  tag_HomeworkItem h = HomeworkList::GetHomework("77");
  EXPECT_DOUBLE_EQ(h.Point, 8);
  EXPECT_DOUBLE_EQ(h.AvgPoint, 80);
  EXPECT_EQ(h.Status, 1);

  // Kind 2: "mistake_id", scores into RW_Struct.
  Exec("insert into rw_struct(ExamID, Point, Complete) values('m1', -1, 0)");
  Reply("m/exam/sync", R"({"point":3,"avg_point":30,"total_point":10,"complete":50})");
  ASSERT_EQ(HomeworkStruct::SyncExam(requests_, 2, "m1", rows, 7), 0);
  call = service_->Calls("m/exam/sync").back();
  EXPECT_TRUE(call.HasParam("mistake_id"));
  EXPECT_FALSE(call.HasParam("homework_id"));
  EXPECT_EQ(call.Param("mistake_id"), "m1");
  EXPECT_EQ(Text("select Point||'/'||AvgPoint||'/'||TotalPoint||'/'||Complete from rw_struct where ExamID='m1'"),
            "3.0/30.0/10.0/50.0");

  // 91007 comes back as the code; nothing stored.
  service_->Script("m/exam/sync", {ServiceReply::Error(91007, "x")});
  EXPECT_EQ(HomeworkStruct::SyncExam(requests_, 2, "m1", rows, 7), 91007);
  EXPECT_EQ(Text("select Point from rw_struct where ExamID='m1'"), "3.0");
}

}  // namespace

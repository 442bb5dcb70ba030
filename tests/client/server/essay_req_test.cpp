// The essay requests against the fake writing routes: the submission's parameters and text, the
// score poll on the manual clock (pauses, time-out, end codes), what a mark writes to the homework,
// exam and mistake rows, the history filter, and the codes the service may answer.
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "client/core/program_config.h"
#include "client/core/service_hosts.h"
#include "client/core/vek_global.h"
#include "client/db/essay_table.h"
#include "client/db/resource_tables.h"
#include "client/server/essay_req.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/win/clock.h"
#include "platform/win/process.h"
#include "tools/fakeservice/write_routes.h"

namespace {

using fake::ServiceReply;
using fake::WriteRoutes;

// Runs EssayReq in-process against WriteRoutes: Submit calls SubmitAndMark on a worker thread
// while the manual clock is moved for it, and the tests then read the requests from routes_ and
// the written rows from the database. The account set up here has ResID "r1", which the requests
// carry as resource_id.
class EssayReqTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    session_.SetToken("tok-e");  // the request services' session, none installed
    ResourceRow account;
    account.ID = "u1";
    account.ResID = "r1";
    resourceRows_.SetCurrentUserInfo(account);
    routes_ = std::make_unique<WriteRoutes>(*service_, server_);
    const CString poll = routes_->PollHost().c_str();
    // Both scoring hosts lead to the fake poll, so a poll reaches it whichever way the
    // configuration's test switch stands.
    serviceConfig_.Update([&poll](ProgramConfig& c) { c.hosts.essayScoreTestHost = c.hosts.essayScoreHost = poll; });
    // The process keeps a bare pointer to this fixture member, so TearDown has to take it back
    // before clock_ is destroyed.
    win::SetClock(&clock_);
  }
  void TearDown() override {
    win::SetClock(nullptr);
    // The server was handed to the routes object, so it stops first; a request still being served
    // must not meet destroyed routes.
    server_.Stop();
    routes_.reset();
    NetFixture::TearDown();
  }

  // The run's configuration the fixture's requests carry: its scoring hosts at the fake poll.
  ProgramConfig Polled() const { return serviceConfig_.Get(); }

  // Runs a polling call on its own thread, moving the manual clock one second whenever the
  // caller waits between rounds.
  template <typename Result>
  Result Polling(const std::function<Result()>& call) {
    // Zero means the worker has not published its id yet. The loop below asks the clock about the
    // thread only once the id is there.
    std::atomic<DWORD> thread{0};
    std::atomic<bool> done{false};
    Result result{};
    std::thread worker([&] {
      thread = GetCurrentThreadId();
      result = call();
      done = true;
    });
    // Time moves only while the worker is waiting in the clock, so a call that pauses n times gets
    // n steps of 1000 ms and takes next to no real time. The loop ends when the call returns, so a
    // call that waited on something other than this clock would have to finish by itself.
    while (!done) {
      if (thread != 0 && clock_.IsSleeping(thread)) {
        clock_.Advance(1000);
      } else {
        // The worker is still starting or is busy with a request; a short real pause lets it run
        // without moving its time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    // The join also makes the worker's write to result visible here before it is returned.
    worker.join();
    return result;
  }
  int Submit(int type, const CString& id, const CString& essay, const CString& mistake, const CString& text) {
    // Result has to be spelled out, because it cannot be deduced from a lambda through
    // std::function. The id is the homework's for type 0, the exam's for type 1 and the mistake's
    // for type 2.
    return Polling<int>([&] { return EssayReq::SubmitAndMark(requests_, type, id, essay, mistake, text); });
  }
  // Wall-clock seconds, the form in which CheckMark takes its caller's start time; this value does
  // not follow the manual clock.
  static std::int64_t Now() { return static_cast<std::int64_t>(time(nullptr)); }
  // Point and SeqID are left unset and read back as 0.0 and null, which is how the failure tests
  // see that no mark was written.
  void AddHwRow(const char* homework, const char* essay, const char* draft) {
    auto row = std::make_shared<EssayHwRow>();
    row->HomeworkID = homework;
    row->EssayID = essay;
    row->Draft = draft;
    EssayTbl::AddExRow(row);
  }
  // Serves exam rows and mistake rows alike; a mistake's row differs only in its EssayID, which is
  // "Mistake_" followed by the essay's id.
  void AddWriteRow(const char* exam, const char* essay, const char* draft) {
    auto row = std::make_shared<EssayWriteRow>();
    row->ExamID = exam;
    row->EssayID = essay;
    row->Draft = draft;
    EssayTbl::AddExRow(row);
  }
  // At least one mark request must have arrived, since back() on an empty list is undefined.
  fake::ServiceCall LastMark() { return routes_->Calls("m/composition/mark").back(); }

  win::ManualClock clock_{1'000'000};
  std::unique_ptr<WriteRoutes> routes_;
};

TEST_F(EssayReqTest, SubmissionSendsWrappedTextAndStoresTheMark) {
  AddHwRow("h1", "e1", "my draft");
  // The first reply, -2, keeps the poll going for another round; the second ends it with a
  // sequence id and a score.
  routes_->ScriptPolls({WriteRoutes::PollReply(-2), WriteRoutes::PollReply(0, "s-final", "", 86.5)});
  ASSERT_EQ(Submit(0, "h1", "e1", "", "a\r\nb"), 0);

  const fake::ServiceCall recognize = routes_->Calls("m/composition/recognize").back();
  std::vector<std::string> recognizeNames = recognize.ParamNames();
  // Cuts off whatever parameters follow the first four. A shorter list would be padded with empty
  // names and so still fail the comparison.
  recognizeNames.resize(4);
  EXPECT_EQ(recognizeNames, (std::vector<std::string>{"resource_id", "upload_file_id", "token", "sn"}));
  EXPECT_EQ(recognize.Param("upload_file_id"), "-2");
  const fake::ServiceCall mark = LastMark();
  std::vector<std::string> names = mark.ParamNames();
  names.resize(10);
  EXPECT_EQ(names, (std::vector<std::string>{"resource_id", "homework_id", "version", "composition_id",
                                             "parent_composition_id", "sequence_id", "text", "token", "need_mark",
                                             "sn"}));
  // The carriage return closes one paragraph and opens the next, while the line feed stays as the
  // first character of the new one: "a\r\nb" becomes "a" and "\nb", each in its own P element.
  EXPECT_EQ(mark.Param("text"), "<P>a</P><P>\nb</P>");
  EXPECT_EQ(mark.Param("sequence_id"), "seq-1");
  EXPECT_EQ(mark.Param("need_mark"), "1");
  EXPECT_EQ(mark.Param("homework_id"), "h1");
  EXPECT_EQ(mark.Param("parent_composition_id"), "");
  EXPECT_EQ(mark.Param("token"), "tok-e");
  // Both rounds ask for the id that recognize gave out, not for the id found in a poll reply.
  EXPECT_EQ(routes_->PolledSeqIds(), (std::vector<std::string>{"seq-1", "seq-1"}));
  // The final reply's "s-final" takes the place of "seq-1", and the draft is emptied. In SQL,
  // joining with a null gives null, so the closing bar shows that Draft is an empty text and not
  // null.
  EXPECT_EQ(Text("select Point||'|'||SeqID||'|'||Draft from Essay_HW"), "86.5|s-final|");
}

TEST_F(EssayReqTest, EmptyTextStoresTheSequenceIdWithoutPolling) {
  AddWriteRow("x1", "e1", "old draft");
  // Gives the row a chosen sub-topic and an old score, so that the last check can tell kept
  // columns from written ones.
  Exec("update Essay_Write set ActiveChildID='k1', Point=5");
  ASSERT_EQ(Submit(1, "x1", "e1", "", ""), 0);
  // The parameter has to be present although it is empty; Param alone might not tell an empty
  // value from an absent one.
  EXPECT_TRUE(LastMark().HasParam("text"));
  EXPECT_EQ(LastMark().Param("text"), "");
  EXPECT_EQ(LastMark().Param("exam_id"), "x1");
  EXPECT_EQ(routes_->PollCount(), 0);
  // With no text there is no score to wait for: the id from recognize is stored at once and the
  // draft emptied, while the old Point of 5 and the sub-topic stay.
  EXPECT_EQ(Text("select SeqID||'|'||Draft||'|'||ActiveChildID||'|'||Point from Essay_Write"), "seq-1||k1|5.0");
}

TEST_F(EssayReqTest, MistakeRedoWritesTheMistakeRowOnBothPaths) {
  // The quotes in the ids would break any statement that pasted them in unescaped. Both rows share
  // the same ExamID, so only the "Mistake_" prefix of EssayID tells them apart.
  AddWriteRow("m'1", "Mistake_e'1", "draft");
  AddWriteRow("m'1", "e'1", "exam row");  // not the mistake's row
  // First path: with empty text the id from recognize goes straight into the mistake's row.
  ASSERT_EQ(Submit(2, "m'1", "e'1", "m'1", ""), 0);
  EXPECT_EQ(LastMark().Param("mistake_id"), "m'1");
  EXPECT_FALSE(LastMark().HasParam("exam_id"));
  EXPECT_EQ(Text("select SeqID||'|'||Draft from Essay_Write where EssayID='Mistake_e''1'"), "seq-1|");

  // Second path: the text is polled for, and the score and the reply's own id replace what the
  // first path stored.
  routes_->ScriptPolls({WriteRoutes::PollReply(0, "done", "", 40)});
  ASSERT_EQ(Submit(2, "m'1", "e'1", "m'1", "text"), 0);
  EXPECT_EQ(Text("select Point||'|'||SeqID from Essay_Write where EssayID='Mistake_e''1'"), "40.0|done");
  // The exam's row keeps its draft and its null SeqID through both submissions, so the update
  // matches on EssayID as well as ExamID.
  EXPECT_EQ(Text("select Draft||'|'||ifnull(SeqID,'') from Essay_Write where EssayID='e''1'"), "exam row|");
}

TEST_F(EssayReqTest, EssayWithSubTopicsIsMarkedAsItsChosenSubTopic) {
  EssayRow essay;
  essay.EssayID = "e1";
  essay.HasChild = 1;
  essay.ChildIDList = "k1,k2";
  EssayTbl::AddEssay(essay);
  AddHwRow("h1", "e1", "");
  // With k2 chosen, the request names k2 as the composition and e1 as its parent; an essay without
  // sub-topics sends an empty parent.
  EssayTbl::SetActiveChild("h1", "", "e1", "k2");
  ASSERT_EQ(Submit(0, "h1", "e1", "", ""), 0);
  EXPECT_EQ(LastMark().Param("composition_id"), "k2");
  EXPECT_EQ(LastMark().Param("parent_composition_id"), "e1");
  EXPECT_EQ(Text("select SeqID from Essay_HW where EssayID='e1'"), "seq-1") << "the essay's own row is written";
}

TEST_F(EssayReqTest, PollEndsOnItsCodesAndAMarkWithoutScoreStoresNothing) {
  struct Case {
    const char* name;
    std::string reply;
    int result;
    const char* data;
    const char* msg;
    // The score expected afterwards; -5 is the value set before the call and means that CheckMark
    // left it alone.
    double score;
  } cases[] = {
      {"marked", WriteRoutes::PollReply(0, "s9", "", 77.5), 0, "s9", "", 77.5},
      {"mismatch", WriteRoutes::PollReply(0, "mismatch", "不是英文"), -3, "mismatch", "不是英文", -5},
      {"failed", WriteRoutes::PollReply(0, "failed", "x"), -1, "failed", "", -5},
      {"service gave up", WriteRoutes::PollReply(-1), -1, "", "", -5},
      {"no score", WriteRoutes::PollReply(0, "s9"), -1, "s9", "", -5},
      {"no data, no score", WriteRoutes::PollReply(0), -1, "", "", -5},
  };
  for (const Case& c : cases) {
    routes_->ScriptPolls({c.reply});
    const int before = routes_->PollCount();
    // Starts with old text to show that CheckMark clears the message even when it has none to
    // give.
    CString data, msg = "stale";
    double score = -5;
    EXPECT_EQ(Polling<int>([&] { return EssayReq::CheckMark("q", Now(), data, msg, score, Polled()); }), c.result)
        << c.name;
    // Every reply in the table ends the poll in its first round; one that was taken for "not yet"
    // would raise the count further.
    EXPECT_EQ(routes_->PollCount(), before + 1) << c.name;
    EXPECT_EQ(data, c.data) << c.name;
    EXPECT_EQ(msg, c.msg) << c.name;
    EXPECT_DOUBLE_EQ(score, c.score) << c.name;
  }

  AddHwRow("h1", "e1", "keep me");
  routes_->ScriptPolls({WriteRoutes::PollReply(0, "s9")});
  // The same reply through the whole submission: the mark request succeeded and gave an id, yet
  // the row keeps its draft and gets no SeqID, because storing waits for the score.
  EXPECT_EQ(Submit(0, "h1", "e1", "", "text"), -1);
  EXPECT_EQ(Text("select Draft||'|'||Point||'|'||ifnull(SeqID,'') from Essay_HW"), "keep me|0.0|");
}

TEST_F(EssayReqTest, PollRoundsAreOneSecondApart) {
  // The first four replies all mean "ask again": a body that is not JSON, one without a code, the
  // code -2 and an unknown code, 7. Only the fifth ends the poll.
  routes_->ScriptPolls({"not json", R"({"data":"no code"})", WriteRoutes::PollReply(-2), WriteRoutes::PollReply(7),
                        WriteRoutes::PollReply(0, "s", "", 50)});
  // The thread is run by hand here, not through Polling, because that would move the clock by a
  // whole second and hide when exactly the next request goes out.
  std::atomic<DWORD> thread{0};
  std::atomic<int> result{99};
  std::thread worker([&] {
    thread = GetCurrentThreadId();
    CString data, msg;
    double score = 0;
    result = EssayReq::CheckMark("q", Now(), data, msg, score, Polled());
  });
  auto waitSleeping = [&] {
    // Gives the worker about twenty seconds of real time at the least, so that a poll which never
    // pauses fails the test and does not hang it.
    for (int i = 0; i < 20000 && !(thread != 0 && clock_.IsSleeping(thread)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return thread != 0 && clock_.IsSleeping(thread);
  };
  // One pass for each of the four pauses between five polls. When the worker sleeps for the nth
  // time, exactly n requests have gone out.
  for (int round = 1; round <= 4; ++round) {
    ASSERT_TRUE(waitSleeping()) << round;
    EXPECT_EQ(routes_->PollCount(), round);
    clock_.Advance(999);
    // Real time for a worker that woke too early to send its request; without it the next check
    // could pass before the worker had run.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(routes_->PollCount(), round) << "no poll before the second is over";
    clock_.Advance(1);
  }
  worker.join();
  // No pause follows the fifth reply, so the worker ends without another step of the clock.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(routes_->PollCount(), 5);
}

TEST_F(EssayReqTest, PollGivesUpSixtySecondsAfterTheCallersStart) {
  CString data, msg;
  double score = 0;
  // The time is checked before the request: with the start 61 seconds back, the call ends without
  // asking once.
  EXPECT_EQ(Polling<int>([&] { return EssayReq::CheckMark("q", Now() - 61, data, msg, score, Polled()); }), -1);
  EXPECT_EQ(routes_->PollCount(), 0) << "no GET after the time is up";

  routes_->ScriptPolls({WriteRoutes::PollReply(-2)});
  // At 57, 58, 59 and 60 seconds it still asks, so the limit itself is included, and the next
  // round gives up.
  EXPECT_EQ(Polling<int>([&] { return EssayReq::CheckMark("q", Now() - 57, data, msg, score, Polled()); }), -1);
  // Rounds at 57..60 s from the start (one fewer when a wall-clock second ends meanwhile).
  EXPECT_GE(routes_->PollCount(), 3);
  EXPECT_LE(routes_->PollCount(), 4);
  // One line for each of the two calls; giving up is logged whether or not a request was sent.
  EXPECT_EQ(Count(Log(), "essay CheckMark, timeout (60s) seq_id:q"), 2);
}

TEST_F(EssayReqTest, SequenceIdIsPercentEncodedAndTheHostFollowsTheServiceSwitch) {
  routes_->ScriptPolls({WriteRoutes::PollReply(-1)});
  CString data, msg;
  double score = 0;
  // The result does not matter here; -1 ends the poll after one request. Sent raw, the "&" would
  // end the parameter and the "#" would cut off the rest, but the fake gets the whole id back.
  Polling<int>([&] { return EssayReq::CheckMark("a&b=c d#e/f", Now(), data, msg, score, Polled()); });
  EXPECT_EQ(routes_->PolledSeqIds(), (std::vector<std::string>{"a&b=c d#e/f"}));

  ProgramConfig set;
  // One host lacks the closing slash and the other has it; both must give exactly one slash before
  // "score".
  set.hosts.essayScoreTestHost = "http://test.example";
  set.hosts.essayScoreHost = "https://prod.example/";
  ProgramConfig setTest = set;
  setTest.testVersion = true;
  EXPECT_EQ(EssayReq::GetScoreUrl("s 1", setTest), "http://test.example/score?seq_id=s%201");
  EXPECT_EQ(EssayReq::GetScoreUrl("s1", set), "https://prod.example/score?seq_id=s1");
  // The installation's config.ini names the host; an address that is not http(s) is not taken.
  std::filesystem::create_directories(dir_ + "/essaycfg");
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before GetScoreUrl reads it.
  std::ofstream(dir_ + "/essaycfg/config.ini")
      << "[Web]\nEssayScoreBaseUrl=http://127.0.0.1:8080\nEssayScoreTestBaseUrl=file:///etc/\n";
  ProgramConfig installed = set;
  installed.dataFolder = (dir_ + "/essaycfg").c_str();
  ProgramConfig installedTest = setTest;
  installedTest.dataFolder = installed.dataFolder;
  // The file wins over the host in the configuration. In the test case its file: address is passed
  // over and the configuration's own test host is used.
  EXPECT_EQ(EssayReq::GetScoreUrl("s1", installed), "http://127.0.0.1:8080/score?seq_id=s1");
  EXPECT_EQ(EssayReq::GetScoreUrl("s1", installedTest), "http://test.example/score?seq_id=s1");
  // A deployment with its own service (the demo school) polls the marking there in place of the
  // built-in host; a host set apart stays.
  ProgramConfig deployment = set;
  deployment.serverName = "http://127.0.0.1:52299";
  EXPECT_EQ(EssayReq::GetScoreUrl("s1", deployment), "https://prod.example/score?seq_id=s1");
  // With the hosts back at their defaults, serverName takes over; the host set above was kept
  // although serverName was already there.
  deployment.hosts = ServiceHosts();  // the built-in hosts
  EXPECT_EQ(EssayReq::GetScoreUrl("s1", deployment), "http://127.0.0.1:52299/score?seq_id=s1");
  EXPECT_EQ(EssayReq::GetScoreUrl("s1", ProgramConfig()), std::string(kDefaultEssayScoreHost) + "score?seq_id=s1");
}

// The submission polls the scoring host its request services' configuration picks: the test host
// with the configuration's test switch on, the production one with it off.
TEST_F(EssayReqTest, SubmissionPollsTheHostOfTheHandedConfiguration) {
  AddHwRow("h1", "e1", "my draft");
  ProgramConfigRecord config;
  // Starts as a copy of the fixture's configuration, so the test host still leads to the fake poll
  // and only the production host is a dead end.
  config.Update([this](ProgramConfig& c) {
    c = serviceConfig_.Get();
    c.hosts.essayScoreHost = "http://127.0.0.1:1/";  // production: closed
    c.testVersion = true;
  });
  // The requests hold a pointer to the record, so the later Update takes effect without handing it
  // over again; the record has to outlive both submissions.
  requests_.config = &config;
  routes_->ScriptPolls({WriteRoutes::PollReply(0, "s-test", "", 70)});
  EXPECT_EQ(Submit(0, "h1", "e1", "", "t"), 0);
  EXPECT_EQ(routes_->PollCount(), 1);
  config.Update([](ProgramConfig& c) { c.testVersion = false; });
  EXPECT_GT(Submit(0, "h1", "e1", "", "t"), 0) << "the closed production host: a transfer code";
  // The count stands still, which proves that the second poll went to the other host.
  EXPECT_EQ(routes_->PollCount(), 1);
}

TEST_F(EssayReqTest, TransferFailureEndsThePollWithItsCode) {
  // TearDown stops the server again, so Stop has to bear being called twice.
  server_.Stop();
  CString data, msg;
  double score = 0;
  const int rc = Polling<int>([&] { return EssayReq::CheckMark("q", Now(), data, msg, score, Polled()); });
  // Transfer codes are positive, which keeps them apart from the negative results of CheckMark.
  EXPECT_GT(rc, 0) << "a libcurl code";
  // One log line shows that a failed transfer is not tried again until the time is up.
  EXPECT_EQ(Count(Log(), "essay CheckMark get url fail"), 1);
}

TEST_F(EssayReqTest, MarkCodesReachTheCallerAndNothingIsWrittenOnFailure) {
  AddHwRow("h1", "e1", "draft");
  // Of the three refusals, 91009 becomes -2 without a log line, 500 becomes -1 and is logged, and
  // 91007 leaves SubmitAndMark as a thrown int.
  routes_->Script("m/composition/mark", {ServiceReply::Error(91009, "busy")});
  EXPECT_EQ(Submit(0, "h1", "e1", "", "t"), -2);
  routes_->Script("m/composition/mark", {ServiceReply::Error(500, "no")});
  EXPECT_EQ(Submit(0, "h1", "e1", "", "t"), -1);
  routes_->Script("m/composition/mark", {ServiceReply::Error(91007, "refused")});
  int thrown = 0;
  try {
    // Called on the test's own thread, because an exception leaving a std::thread function ends
    // the process. No clock is needed, as the throw comes before any poll.
    EssayReq::SubmitAndMark(requests_, 0, "h1", "e1", "", "t");
  } catch (int code) {
    thrown = code;
  }
  EXPECT_EQ(thrown, 91007);
  EXPECT_EQ(routes_->PollCount(), 0);

  routes_->Script("m/composition/recognize", {ServiceReply::Ok(R"({"other":1})")});
  // Taken after the three submissions above, so that the later comparison covers only the calls in
  // which recognize gives no id.
  const int marks = routes_->CallCount("m/composition/mark");
  EXPECT_EQ(Submit(0, "h1", "e1", "", "t"), -1);
  routes_->Script("m/composition/recognize", {ServiceReply::Error(40001, "x")});
  // Recognize turns a service error into an empty id, and the same goes for an OK reply that lacks
  // the id; the submission ends with -1 on it.
  EXPECT_EQ(EssayReq::Recognize(requests_, 0, "h1"), "");
  EXPECT_EQ(routes_->CallCount("m/composition/mark"), marks) << "no sequence id, no submission";
  EXPECT_EQ(Text("select Draft||'|'||ifnull(SeqID,'') from Essay_HW"), "draft|");
  EXPECT_EQ(Count(Log(), "Request Mark fail, errCode=500"), 1);
  EXPECT_EQ(Count(Log(), "errCode=91009"), 0);
}

TEST_F(EssayReqTest, HistoryFilterAndParameters) {
  // The list mixes a null, a number and an item with only an id: entries that are not objects are
  // dropped, and missing numbers are read as -1.
  routes_->Script("m/composition/history",
                  {ServiceReply::Ok(R"({"detail":[null,{"seq_id":"a","point":10,"total_point":20,"avg_point":9.5,)"
                                    R"("create":"2024"},{"seq_id":"b"},{"seq_id":"b","point":3},5]})")});
  std::vector<EssayHistoryItem> all = EssayReq::GetHistory(requests_, 0, "h1", "e1", "");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_FLOAT_EQ(all[0].AvgPoint, 9.5f);
  EXPECT_EQ(all[0].Create, "2024");
  EXPECT_FLOAT_EQ(all[1].Point, -1.0f);
  EXPECT_FLOAT_EQ(all[1].TotalPoint, -1.0f);
  std::vector<EssayHistoryItem> one = EssayReq::GetHistory(requests_, 1, "x1", "e1", "b");
  // Two items carry "b". The one without a point comes first and is returned, so Point is -1 and
  // not 3.
  ASSERT_EQ(one.size(), 1u);
  EXPECT_FLOAT_EQ(one[0].Point, -1.0f) << "the first match only";
  EXPECT_TRUE(EssayReq::GetHistory(requests_, 2, "m1", "e1", "zz").empty());

  const std::vector<fake::ServiceCall> calls = routes_->Calls("m/composition/history");
  EXPECT_EQ(calls[0].Param("homework_id"), "h1");
  EXPECT_EQ(calls[1].Param("exam_id"), "x1");
  // For type 2 no owner id is sent at all, unlike the mark request, which carries mistake_id.
  EXPECT_FALSE(calls[2].HasParam("exam_id") || calls[2].HasParam("homework_id") || calls[2].HasParam("mistake_id"));
  EXPECT_EQ(calls[1].ParamNames()[0], "exam_id");
  EXPECT_EQ(calls[1].Param("resource_id"), "r1");

  routes_->Script("m/composition/history", {ServiceReply::Error(3, "x")});
  // A service error gives an empty list, so a caller cannot tell it from an essay without history.
  EXPECT_TRUE(EssayReq::GetHistory(requests_, 0, "h1", "e1", "").empty());
}

TEST_F(EssayReqTest, InfoWithoutInstructionStoresOnlyTheSubTopics) {
  EssayRow essay;
  essay.EssayID = "e1";
  essay.Instruction = "kept";
  EssayTbl::AddEssay(essay);
  // One sub-topic id is a number and the other a text with a quote; both must end up as text keys.
  routes_->Script("m/composition/info",
                  {ServiceReply::Ok(R"({"name":"n","description":"d","total_point":5,)"
                                    R"("children":[{"id":7,"description":"seven"},{"id":"8'","description":"e"}]})")});
  EXPECT_EQ(EssayReq::GetEssayInfo(requests_, "e1", true), 0);
  EXPECT_EQ(Text("select group_concat(EssayID||'='||[Desc], ';') from EssayChild"), "7=seven;8'=e");
  // Without "instruction" the call still returns 0 and adds the sub-topics, but the essay's own
  // row stays as it was: no id list, and HasChild still 0.
  EXPECT_EQ(Text("select Instruction||'|'||ifnull(ChildIDList,'')||'|'||HasChild from essay"), "kept||0");
}

}  // namespace

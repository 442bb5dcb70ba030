// The score tip and the excellent list: texts, placement, the homework and plan loads against
// loopback fakes of the web service, and results for a closed window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/db/homework_list.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "client/db/user_tables.h"
#include "client/server/srv_interface.h"
#include "client/popups/score_rank_data.h"
#include "client/popups/score_rank_frames.h"
#include "platform/dui/harness.h"
#include "platform/win/window.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/rank_routes.h"
#include "tools/fakeservice/signed_service.h"
#include "vek_paths.h"

using namespace DuiLib;

namespace {

class RankFrames : public IWindowOpeners {
 public:
  int ShowLoading(HWND, int, int) override { return 0; }
  int CloseLoading(int) override { return 0; }
  void CloseTransLayoutFrame() override {}
  int ShowScoreBestTips(HWND, int, double, bool) override { return 0; }
  // Text and duration go into one string, so a warning shown for 3000 ms is stored as the text, a
  // space and 3000, and a single comparison checks both.
  void ShowWarning(HWND, int, const std::string& text, int ms, int, int) override {
    warnings.push_back(text + " " + std::to_string(ms));
  }
  void ShowTranslationGuide(HWND) override {}
  std::vector<std::string> warnings;
};

// Ties a test database, a loopback server and a signed-in student to the windows under test. The
// members are handed to the windows by reference or pointer, so TearDown has to destroy the
// windows before the members go.
class ScoreRankTest : public DbFixture {
 protected:
  // The server starts before its address is read, and the signed service is built on top of it.
  // The account 1001 set here is the one the tests expect to be recognised as the student's own.
  void SetUp() override {
    DbFixture::SetUp();
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    CMessageWindow::Instance();
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    // The test environment keeps the plain address (production ones are switched to TLS).
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(server_.BaseUrl().c_str());
    UserRow user;
    user.Account = "1001";
    user.Name = "小明";
    session_.SetAccount(user);
    session_.SetToken("tok-rank");  // the plan list's request services carry the test's session
  }
  // The order matters: windows go first, while the server still answers; the first pump handles
  // their destruction, the wait lets loads finish, and the second pump handles what those loads
  // posted. Only then can the server stop. Tests destroy most windows themselves, hence the
  // IsWindow check.
  void TearDown() override {
    for (HWND h : windows_)
      if (::IsWindow(h)) ::DestroyWindow(h);
    ui_.PumpUntilIdle();
    // Loads still running finish against the fakes before these go.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ui_.PumpUntilIdle();
    server_.Stop();
    service_.reset();
    DbFixture::TearDown();
  }
  // The test's signed-in student, which the windows are handed.
  SignedInSessionRecord session_;
  // A homework id with an empty plan id opens the homework list, the reverse opens plan mode. The
  // fixture keeps only the window handle for TearDown, and the tests stop using the returned
  // pointer once the window is destroyed.
  CScoreRankFrame* OpenRank(const std::string& homework, const std::string& plan) {
    auto* frame = new CScoreRankFrame(homework, plan, plans_, WindowOpeners(&frames_), requests_, session_);
    windows_.push_back(frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 480, 420));
    return frame;
  }
  // Pumps until the rows are there (all come in one fill; bounded in real time).
  void WaitFilled(CScoreRankFrame* frame) {
    auto* heads = static_cast<CContainerUI*>(frame->PaintManager().FindControl("RankHeads"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && heads->GetCount() == 0) {
      ui_.PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ui_.PumpUntilIdle();
  }
  // Gives the names in display order, with a star after each row whose head picture has Yellow in
  // its path. The tests expect that mark on the signed-in student. The lookup starts from the row
  // because every row uses the same control names.
  std::vector<std::string> Names(CScoreRankFrame* frame) {
    std::vector<std::string> out;
    auto* heads = static_cast<CContainerUI*>(frame->PaintManager().FindControl("RankHeads"));
    for (int i = 0; i < heads->GetCount(); ++i) {
      CControlUI* row = heads->GetItemAt(i);
      CControlUI* name = frame->PaintManager().FindSubControlByName(row, "Name");
      CControlUI* head = frame->PaintManager().FindSubControlByName(row, "Head");
      out.push_back(std::string(name->GetText()) + (std::string(head->GetBkImage()).find("Yellow") != std::string::npos ? "*" : ""));
    }
    return out;
  }
  // A control that isn't found yields a marker text, so the comparison fails with a readable
  // message instead of a null pointer crash.
  std::string TextOf(FrameSkeleton* frame, const char* name) {
    CControlUI* c = frame->PaintManager().FindControl(name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }

  CUiHarness ui_;
  // The run's study plan cache the rank windows are handed (it outlives them).
  SPCache plans_;
  // The run's configuration, whose base address (the fake service) the rank requests read.
  ProgramConfigRecord config_;
  // Built before SetUp runs, so it is given pointers: the base address and the token set later
  // still reach the requests. Both objects are declared above it.
  const JobServices::Requests requests_ = SignedRequests(&session_, nullptr, &config_);
  RankFrames frames_;
  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  std::vector<HWND> windows_;
};

TEST_F(ScoreRankTest, TipShowsTheRoundedScoreAndClosesAfterThreeSeconds) {
  EXPECT_EQ(CScoreBestTipsFrame::MessageOf(91.6, true), "本次练习成绩为92分，超过历史最佳成绩，总分已同步更新");
  EXPECT_EQ(CScoreBestTipsFrame::MessageOf(60.2, false), "本次练习成绩为60分，未超过上次，已保留最佳成绩");
  // The owner: a plain kit window at (100, 100), 800 x 600.
  struct Owner : CWindowWnd {
    LPCTSTR GetWindowClassName() const override { return "TipOwnerProbe"; }
  } ownerWnd;
  HWND ownerHwnd = ownerWnd.Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 100, 100, 800, 600);
  auto* tip = new CScoreBestTipsFrame(ownerHwnd, nullptr, 91.6, true);
  HWND hwnd = tip->Create(ownerHwnd, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 360, 120);
  windows_.push_back(hwnd);
  ui_.PumpUntilIdle();
  EXPECT_EQ(std::string(tip->PaintManager().FindControl("HorMain")->GetBkImage()), "Common\\Bg_ScoreGood.png");
  RECT rc = frametest::RectOf(hwnd);
  // The owner spans 100 to 900 across, so its centre is 500; half the tip's width of 360 is taken
  // off, which gives 320.
  EXPECT_EQ(rc.left, 100 + 400 - 180);
  // The owner's bottom edge is 100 + 600 = 700, and the tip's top stands 200 above it, at 500.
  EXPECT_EQ(rc.top, 700 - 200);
  // ShowModal blocks, so the clock has to be moved from a task queued beforehand, which runs
  // inside the modal loop. It takes 310 steps of 10 ms, 3100 ms in all, just past the three
  // seconds.
  CMessageWindow::Post(nullptr, [this] {
    for (int t = 0; t < 3100; t += 10) ui_.Clock().Advance(10);
  });
  EXPECT_EQ(tip->ShowModal(), 1u);

  // With an anchor: centred under it, 50 pixels above its bottom edge, and inside the screen (the
  // anchor near the screen's left edge would put it 20 pixels past it).
  CControlUI anchor;
  anchor.SetPos(RECT{10, 20, 110, 60}, false);
  auto* anchored = new CScoreBestTipsFrame(ownerHwnd, &anchor, 50, false);
  HWND second = anchored->Create(ownerHwnd, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 360, 120);
  windows_.push_back(second);
  ui_.PumpUntilIdle();
  rc = frametest::RectOf(second);
  // The anchor's 10 to 110 lies inside an owner at 100, so on screen it spans 110 to 210 with its
  // centre at 160. Taking off 180 gives -20, which is moved to the screen edge at 0.
  EXPECT_EQ(rc.left, 0) << "centred under the anchor it would stand at " << 110 + 50 - 180;
  EXPECT_EQ(rc.top, 160 - 50);
  EXPECT_EQ(std::string(anchored->PaintManager().FindControl("HorMain")->GetBkImage()), "Common\\Bg_ScoreBad.png");
  ::DestroyWindow(second);
  ::DestroyWindow(ownerHwnd);
  ui_.PumpUntilIdle();
}

// The plan cache is empty here, so any plan id is unknown. The recorded warning returns at once,
// and the modal loop ends without the clock being moved.
TEST_F(ScoreRankTest, UnknownPlanWarnsClosesAndAsksNothing) {
  auto* frame = OpenRank("", "plan-x");
  EXPECT_TRUE(frame->PlanMode());
  const UINT result = frame->ShowModal();
  EXPECT_EQ(result, 1u);
  ASSERT_EQ(frames_.warnings.size(), 1u);
  EXPECT_EQ(frames_.warnings[0], "数据异常, 请重试 3000");
  EXPECT_EQ(server_.Requests().size(), 0u) << "no request";
}

TEST_F(ScoreRankTest, HomeworkOwnStudentByAveragePoint) {
  fake::AddRankRoutes(server_, R"({"data":[{"name":"李雷","score":95,"rank":1,"user_id":7,"account_id":2002},
      {"name":"韩梅梅","score":70,"rank":2,"user_id":8,"account_id":2003}]})");
  struct Case {
    double avg;
    // The reply doesn't contain the signed-in student; that row comes from the local AvgPoint, is
    // put first at exactly 80 and is left out at 79.99. The entry with score 70 is dropped in both
    // rounds.
    std::vector<std::string> names;
  } cases[] = {{80, {"小明*", "李雷"}}, {79.99, {"李雷"}}};
  for (const Case& c : cases) {
    Exec("delete from homeworklist");
    Exec("insert into homeworklist(HomeworkID, AvgPoint, ParentHWID) values('hw1', " + std::to_string(c.avg) +
         ", 'parent1')");
    // Forgets the previous round's requests, so that the count of one below belongs to this window
    // alone.
    server_.ClearRecords();
    CScoreRankFrame* frame = OpenRank("hw1", "");
    // Title and rate are read before waiting, so they must be set when the window is created and
    // not when the reply arrives.
    EXPECT_EQ(TextOf(frame, "TxtTitle"), "优秀作业排行榜");
    EXPECT_EQ(TextOf(frame, "Rate"), "得分率≥80%,名单不分先后");
    WaitFilled(frame);
    EXPECT_EQ(Names(frame), c.names) << c.avg;
    const auto asked = server_.Requests("GET", "/point-service/homework/rank/list");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Query("homework_id"), "parent1") << "the parent homework is asked";
    EXPECT_EQ(asked[0].Query("token"), "tok-rank");
    ::DestroyWindow(frame->GetHWND());
    ui_.PumpUntilIdle();
  }
}

TEST_F(ScoreRankTest, PlanTitlesAndTheCurrentStudentOnce) {
  fake::AddPlanExcellentRoute(*service_, R"({"list":[{"user_id":1,"account_id":1001,"name":"小明"},
      {"user_id":2,"account_id":1002,"name":"王芳"}]})");
  struct Case {
    int classId;
    bool excellent;
    const char* title;
    // The reply lists the signed-in student both times, but the plan's own average decides: with
    // 90 the student appears once, starred; with 70 the reply's entry is left out too.
    std::vector<std::string> names;
  } cases[] = {{0, true, "市区优秀榜", {"小明*", "王芳"}}, {7, false, "班级优秀榜", {"王芳"}}};
  for (const Case& c : cases) {
    // The plan as the list request leaves it in the cache: complete, its average at or below the
    // rate.
    char body[256];
    // Three of three homeworks done makes the plan complete, so only the average, 90 or 70 against
    // the 80 given to the parser, differs. Both rounds use the id p1, so the second reply must
    // replace the first for the class title to appear.
    std::snprintf(body, sizeof body,
                  R"({"class_id":%d,"count":1,"plan":[{"id":"p1","complete_count":3,"homework_count":3,"avg_point":%s}]})",
                  c.classId, c.excellent ? "90" : "70");
    SPListReply reply;
    ASSERT_TRUE(ParsePlanListReply(body, 1, 80, reply));
    plans_.ApplyListReply(reply, 1);
    CScoreRankFrame* frame = OpenRank("", "p1");
    EXPECT_EQ(TextOf(frame, "TxtTitle"), c.title);
    EXPECT_EQ(TextOf(frame, "TxtNoData"), "暂无同学进入优秀榜");
    WaitFilled(frame);
    EXPECT_EQ(Names(frame), c.names) << c.classId;
    const auto calls = service_->Calls("g/es/plan-excellent");
    ASSERT_FALSE(calls.empty());
    // Calls pile up over the rounds because nothing clears them here; the last one belongs to the
    // current window.
    EXPECT_EQ(calls.back().Param("class_id"), std::to_string(c.classId));
    EXPECT_EQ(calls.back().Param("page_index"), "1");
    EXPECT_EQ(calls.back().Param("page_size"), "100");
    EXPECT_EQ(calls.back().Param("token"), "tok-rank");
    ::DestroyWindow(frame->GetHWND());
    ui_.PumpUntilIdle();
  }
}

TEST_F(ScoreRankTest, NothingToShowSelectsTheEmptyPageAndAClosedWindowDropsItsResult) {
  fake::AddRankRoutes(server_, R"({"data":[]})");
  // An average of 10 keeps the student's own row out, so the empty reply really leaves nothing to
  // show.
  Exec("insert into homeworklist(HomeworkID, AvgPoint) values('hw2', 10)");
  CScoreRankFrame* frame = OpenRank("hw2", "");
  auto* tab = static_cast<CTabLayoutUI*>(frame->PaintManager().FindControl("tab_main"));
  // Page 1 is selected first so that a later page 0 proves the load switched it, and isn't just
  // the starting state.
  tab->SelectItem(1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (tab->GetCurSel() != 0 && std::chrono::steady_clock::now() < until) {
    ui_.PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(tab->GetCurSel(), 0);
  EXPECT_EQ(TextOf(frame, "TxtNoData"), "暂无完成优秀作业的同学");
  ::DestroyWindow(frame->GetHWND());
  ui_.PumpUntilIdle();

  // A slow reply arrives after its window has gone: dropped.
  fake::AddRankRoutes(server_, R"({"data":[{"name":"甲","score":99,"account_id":5}]})", 300);
  CScoreRankFrame* gone = OpenRank("hw2", "");
  ::DestroyWindow(gone->GetHWND());
  ui_.PumpUntilIdle();
  // Twice the 300 ms the reply is held back, so it has arrived by the time the next pump would
  // deliver a result to the closed window.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ui_.PumpUntilIdle();
  // There is no value to compare: the step passes if handling the late result doesn't crash.
  SUCCEED();
}

TEST_F(ScoreRankTest, SubmitRankReportsThePointOfTheModuleAndTakesTheRank) {
  UserRow user = session_.Account();
  user.Cover = "https://cdn.example/c.png";
  session_.SetAccount(user);
  // A percent-scored module reports AvgPoint, another Point; the id travels percent-encoded.
  struct Case {
    const char* column;
    const char* reply;
    const char* point;
    // A reply without a rank still counts as success: score and portrait are filled in and the
    // rank stays 0. With -1 the reply is refused and the whole entry stays untouched.
    int rank;  // expected own rank (-1: the own entry stays as it was)
  } cases[] = {
      {"9", R"({"code":0,"data":{"rank":3}})", "87.50", 3},
      {"1", R"({"code":0,"data":{"rank":12}})", "43.25", 12},
      {"1", R"({"code":0,"data":{}})", "43.25", 0},  // no rank: the own one kept (0)
      {"1", R"({"code":5,"data":{"rank":1}})", "43.25", -1},
      {"1", "not json", "43.25", -1},
  };
  for (const Case& c : cases) {
    Exec("delete from homeworklist");
    // The id holds a space, an ampersand and an equals sign. Sent unencoded, it would break into a
    // second query parameter, and the homework_id check below would fail.
    Exec(std::string("insert into homeworklist(HomeworkID, Point, AvgPoint, FirstColumnID) values('hw 1&x=2', 43.25, "
                     "87.5, '") + c.column + "')");
    fake::AddSubmitRankRoute(server_, c.reply);
    server_.ClearRecords();
    RankEntry own;
    own.name = "me";
    // The result tells only whether the transfer worked, so it is 0 even for an error code or a
    // body that isn't JSON. Callers must look at the entry to see whether a rank was taken.
    EXPECT_EQ(HomeworkList::SubmitRank("hw 1&x=2", own, session_.Account(), &config_), 0) << c.reply;
    const auto asked = server_.Requests("GET", "/point-service/homework/rank");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Query("homework_id"), "hw 1&x=2");
    EXPECT_EQ(asked[0].Query("point"), c.point) << c.column;
    EXPECT_EQ(asked[0].Query("token"), "tok-rank");
    EXPECT_EQ(own.name, "me");
    if (c.rank < 0) {
      EXPECT_EQ(own.score, 0) << c.reply;
      EXPECT_EQ(own.portrait, "") << c.reply;
    } else {
      EXPECT_EQ(own.rank, c.rank) << c.reply;
      EXPECT_DOUBLE_EQ(own.score, std::stod(c.point)) << c.reply;
      EXPECT_EQ(own.portrait, "https://cdn.example/c.png");
    }
  }
  const std::string log = Log();
  EXPECT_NE(log.find("point-service/homework/rank?homework_id=hw%201%26x%3D2&point=43.25"), std::string::npos);
  EXPECT_EQ(log.find("tok-rank"), std::string::npos) << "the token is never logged";

  // A transfer that fails returns its code; the own entry stays.
  const std::string base = server_.BaseUrl();
  // With the server stopped nobody answers at the saved address, so the transfer itself fails.
  // TearDown calls Stop a second time after this.
  server_.Stop();
  config_.requestBase.Set(base.c_str());
  RankEntry own;
  EXPECT_NE(HomeworkList::SubmitRank("hw 1&x=2", own, session_.Account(), &config_), 0);
  EXPECT_EQ(own.rank, 0);
  EXPECT_EQ(own.portrait, "");
}

// The ranking keeps students by their score rate: a homework scored in points turns the score
// into a rate of its TotalPoint, a percent-scored one (and one without a total) takes the score.
TEST_F(ScoreRankTest, RankListKeepsStudentsByTheRateOfTheHomeworkTotal) {
  fake::AddRankRoutes(server_, R"({"data":[{"name":"p40","score":40,"account_id":2001},
      {"name":"p39","score":39.99,"account_id":2002},{"name":"p80","score":80,"account_id":2003},
      {"name":"p79","score":79.99,"account_id":2004}]})");
  struct Case {
    const char* id;
    const char* row;  // the homework's columns, nullptr: no row
    // With a total of 50 the scores become 80, 79.98, 160 and 159.98 percent, so only p39 falls
    // below 80. Taken as percentages, 79.99 is too low and p80 alone stays. The order is that of
    // the reply.
    std::vector<std::string> kept;
  } cases[] = {
      {"pts", "'1', 50", {"p40", "p80", "p79"}},  // 40 of 50 is 80 percent; 39.99 is below
      {"pct", "'9', 50", {"p80"}},                // scored in percent already
      {"none", nullptr, {"p80"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    if (c.row != nullptr) {
      // The insert must report one row. If it failed unnoticed, the percent case would still pass,
      // because a homework without a row keeps the same single student.
      ASSERT_EQ(Exec(std::string("insert into homeworklist(HomeworkID, FirstColumnID, TotalPoint) values('") + c.id +
                     "', " + c.row + ")"),
                1);
    }
    std::vector<RankEntry> list;
    RankEntry own;
    own.name = "me";
    ASSERT_EQ(HomeworkList::GetRankList(c.id, list, own, session_.Account(), &config_), 0);
    std::vector<std::string> names;
    for (const RankEntry& e : list) names.push_back(e.name);
    EXPECT_EQ(names, c.kept);
    EXPECT_EQ(own.name, "me") << "no entry is the student's: the own entry stays";
  }
}

TEST(RankReplies, ParsersKeepQualifiedStudentsAndRefuseOtherDocuments) {
  std::vector<RankEntry> list;
  RankEntry own;
  // Against 80, the score 79.999995 is short by 0.000005 and stays, while 79.9 is short by 0.1 and
  // goes. The entry of account 9 fills the own entry instead of the list, and the bare number 5 is
  // skipped without failing the reply.
  ASSERT_TRUE(ParseRankReply(R"({"data":[{"name":"a","score":80,"account_id":"1"},{"name":"b","score":79.999995,"account_id":"2"},
      {"name":"c","score":79.9,"account_id":"3"},{"name":"me","score":90,"account_id":"9"}, 5]})",
                             "9", 80.0f, list, own));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "a");
  EXPECT_EQ(list[1].name, "b") << "within 0.00001 of the threshold";
  EXPECT_EQ(own.accountId, "9");
  EXPECT_FALSE(ParseRankReply("not json", "", 80, list, own));
  // Valid JSON is not enough: data has to be an array.
  EXPECT_FALSE(ParseRankReply(R"({"data":{}})", "", 80, list, own));
  std::vector<SPExcellentItem> plan;
  ASSERT_TRUE(ParseExcellentReply(R"({"list":[{"user_id":3,"account_id":12345678901,"name":"x"}]})", plan));
  ASSERT_EQ(plan.size(), 1u);
  // This id is larger than 4294967295, so it would be cut if it passed through a 32-bit integer on
  // the way.
  EXPECT_EQ(plan[0].account_id, 12345678901);
  EXPECT_FALSE(ParseExcellentReply("[]", plan));
}

}  // namespace

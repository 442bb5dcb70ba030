// The homework home page as the program's maker builds it, on a copy of the database and the
// fake service: its header, ring, rank area, stars and messages; its buttons' rules and the
// hand-over of a work to the main window (1177); the three lists with their loads.
#include "client/core/frame_state.h"
#include "client/core/homework_time.h"
#include "client/core/job_services.h"
#include "client/mainframe/main_frame_feeds.h"
#include "client/practice/homework/homework_home_page.h"

#include <gtest/gtest.h>

#include "client/app/frame_factory.h"
#include "client/core/message_window.h"
#include "client/db/resource_tables.h"
#include "client/practice/Word/word_data.h"
#include "client/practice/homework/homework_frames.h"
#include "client/practice/homework/listen_class_util.h"
#include "tests/client/practice/homework/testutil/homework_fixture.h"
#include "client/ui/frame_makers.h"
#include "client/ui/own_controls.h"
#include "client/ui/sound_wave_ui.h"
#include "platform/dui/pixel_surface.h"
#include "tools/fakeservice/rank_routes.h"
#include "tests/client/server/testutil/signed_requests.h"

using namespace DuiLib;

namespace {

// The fixture owns the run-wide objects the page makers are given and adds helpers to open a page,
// press its buttons and read its controls by name. The tests share one pattern: Store a record,
// Open its page, then check the controls or what reached the main window through Posts.
class HomeworkPageTest : public hwtest::HomeworkFixture {
 protected:
  MainFrameFeeds feeds_;  // the run's feeds the classroom frame ends the program by
  SignedInSessionRecord session_;  // the run's signed-in session its request services carry
  JobServices services_;  // the run's services the classroom frame downloads with
  CHomeworkTime homeworkTime_;  // the run's keeper the fail notice ends a homework's timing on
  WordStructStore words_;  // the run's word set a word homework's page lists the parts of
  ListenClassState classroom_;  // the run's classroom record the lesson window keeps its place in
  void SetUp() override {
    HomeworkFixture::SetUp();
    RegisterOwnControls();
    SetOwnControlFactory("Cef", nullptr);  // the entity pages need the browser loop these tests do not run
    session_.SetToken("tok-hw");
    services_.requests = SignedRequests(&session_, nullptr, &config_);  // the signed request to the fake service
    // The rows pointer has to be set after the assignment above, which replaces the whole requests
    // object and would wipe an earlier value.
    services_.requests.rows = &resourceRows_;         // the run's rows (the fixture's)
    // Registration comes last, once services_ has been filled. Tests change words_ and openers_
    // after this call and the pages built later follow the change, so replace their contents
    // rather than the objects themselves.
    RegisterHomeworkFrames(makers_, feeds_, services_, homeworkTime_, words_, openers_, classroom_);
  }
  void TearDown() override {
    HomeworkFixture::TearDown();
  }
  // The page of a stored homework, built by its maker as the window factory does; null when the
  // page closed while it was built.
  CHomeworkHomePageFrame* Open(const char* id, bool autoPractise = false) {
    // The set id is looked up in the homework list by the homework's id, so a test must Store the
    // record before it opens the page.
    MadeFrame made = makers_.Make("CHomeworkHomePageFrame",
                                  FrameArgs::Of(CString(id), HomeworkList::GetHomework(id).SetID, autoPractise));
    auto* page = static_cast<CHomeworkHomePageFrame*>(made.window);
    if (page == nullptr) return nullptr;
    const HWND w = page->Create(nullptr, "homework page", frame_styles::kHiddenOverlapped, 0, 0, 0, 960, 630);
    // The handle is noted before the pump because building can close the page. After the pump
    // IsWindow is asked through the handle, and the page pointer is used again once the window is
    // known to exist.
    frames().push_back(w);
    ui_.PumpUntilIdle();
    if (!::IsWindow(w)) return nullptr;
    // The window is created hidden, so the layout is run here instead of waiting for a paint; the
    // checks on visibility and row heights then see a laid-out page.
    page->PaintManager().LayoutNow();
    return page;
  }
  static CControlUI* Find(CHomeworkHomePageFrame* page, const char* name) {
    return page->PaintManager().FindControl(name);
  }
  // A missing control gives "<missing>" instead of an empty string, so a failed comparison tells a
  // wrong control name from a control without text.
  static std::string TextOf(CHomeworkHomePageFrame* page, const char* name) {
    CControlUI* c = Find(page, name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }
  // False stands for both a hidden control and one that is not on the page. Where that difference
  // matters, check the text with TextOf as well.
  static bool Shown(CHomeworkHomePageFrame* page, const char* name) {
    CControlUI* c = Find(page, name);
    return c != nullptr && c->IsVisible();
  }
  // The notification goes straight to the page's manager, so no mouse position or visible window
  // is needed. The pump afterwards lets the page post its work and close itself, so a caller that
  // wants to test for the closing must take the window handle before the click. The ASSERT leaves
  // this helper, not the calling test.
  void Click(CHomeworkHomePageFrame* page, const char* name) {
    CControlUI* c = Find(page, name);
    ASSERT_NE(c, nullptr) << name;
    page->PaintManager().SendNotify(c, "click");
    ui_.PumpUntilIdle();
  }
  // A click on a control of the list that carries the user data.
  void ClickRow(CHomeworkHomePageFrame* page, const char* name, const char* userData) {
    // The button is not part of the page's tree; it merely carries the name and user data the
    // handler reads. It is deleted as soon as SendNotify returns, before the pump, so the handler
    // must not keep the sender for later.
    auto* button = new CButtonUI;
    button->SetName(name);
    button->SetUserData(userData);
    page->PaintManager().SendNotify(button, "click");
    delete button;
    ui_.PumpUntilIdle();
  }
  // Gives the ends of the five star images, searched under root when one is passed and on the
  // whole page otherwise. The part after the last '_' is kept, so a name ending in "_On.png" gives
  // "On.png". Without a '_' rfind returns npos, npos + 1 wraps to 0 and the whole string stays,
  // which makes a missing star an empty string.
  std::vector<std::string> StarImages(CHomeworkHomePageFrame* page, CControlUI* root) {
    std::vector<std::string> images;
    for (int i = 1; i <= 5; ++i) {
      CString name;
      name.Format("Homework_ItemStar%d", i);
      CControlUI* star = root != nullptr ? page->PaintManager().FindSubControlByName(root, name.GetString())
                                         : Find(page, name.GetString());
      std::string image = star != nullptr ? std::string(star->GetBkImage()) : "";
      images.push_back(image.substr(image.rfind('_') + 1));
    }
    return images;
  }
};

// ---- header -----------------------------------------------------------------------------------

TEST_F(HomeworkPageTest, HeaderShowsTheDeadlinePassLineMessageAndTag) {
  tag_HomeworkItem h = Record("a1", "5");
  h.Name = "Unit 3 听力作业";
  h.FirstColumnName = "听说同步";
  h.Remark = "认真听";
  // The pass line is stored as a fraction and shown as a percentage: 0.6 becomes 60%.
  h.PassLine = 0.6;
  h.DifficultyRate = 0.35;
  // Seconds: 125 is 2 * 60 + 5, shown as 02:05.
  h.UseTime = 125;
  Store({h});
  CHomeworkHomePageFrame* page = Open("a1");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, "LbUnitName"), "Unit 3 听力作业");
  EXPECT_EQ(TextOf(page, "LbUnitTag"), "听说同步");
  EXPECT_EQ(TextOf(page, "LbUnitWords"), "老师留言:认真听");
  EXPECT_EQ(TextOf(page, "LbUnitInfo"), "2100-01-01 08:00截止  |  作业得分率必须达到60%");
  EXPECT_EQ(TextOf(page, "LbDifficultyRate"), "难度系数 0.35");
  EXPECT_TRUE(Shown(page, "LbDifficultyRate"));
  EXPECT_EQ(TextOf(page, "LbUseTime"), "已耗时 02:05");
  EXPECT_NE(std::string(Find(page, "LbUseTime")->GetBkImage()).find("Homework/Bg_Finish.png"), std::string::npos);
  EXPECT_FALSE(Shown(page, "LbContest"));
  EXPECT_FALSE(Shown(page, "LbRegion"));

  // The same id is stored again and opened as a new page, now for the empty forms: no remark, a
  // pass line of 0 for "no requirement" and a negative difficulty that hides its label.
  // FirstColumnName stays set, so the tag checked below is hidden although it has a text; the
  // region is shown in its place.
  h.Remark = "";
  h.PassLine = 0;
  h.DifficultyRate = -1;
  h.RegionName = "海淀区";
  Store({h});
  page = Open("a1");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, "LbUnitWords"), "暂无老师留言");
  EXPECT_EQ(TextOf(page, "LbUnitInfo"), "2100-01-01 08:00截止  |  无作业要求");
  EXPECT_FALSE(Shown(page, "LbDifficultyRate"));
  EXPECT_TRUE(Shown(page, "LbRegion"));
  EXPECT_EQ(TextOf(page, "LbRegion"), "海淀区");
  EXPECT_FALSE(Shown(page, "LbUnitTag"));
}

// Three records cover the ring: expired without late submission, expired with it, and a homework
// to be read more than once. Status 2 is the expired state in these tests.
TEST_F(HomeworkPageTest, RingShowsExpiryCompletionAndTheReadingsRecord) {
  tag_HomeworkItem expired = Record("r1", "5");
  expired.Status = 2;
  expired.Complete = 30;
  tag_HomeworkItem twice = Record("r2", "5");
  twice.PractiseCount = 2;
  twice.Complete = 100;  // the computed completion is the answered items' rate: none here
  // A copy of the expired record that differs in its id and AllowOvertime alone, so the different
  // ring colour and the working practise button can come from nothing else.
  tag_HomeworkItem late = expired;
  late.HomeworkID = "r3";
  late.AllowOvertime = 1;
  Store({expired, twice, late});

  CHomeworkHomePageFrame* page = Open("r1");
  ASSERT_NE(page, nullptr);
  auto* ring = dynamic_cast<CCircularUI*>(Find(page, "CirComRate"));
  ASSERT_NE(ring, nullptr);
  EXPECT_NE(ring->GetText().find("已过期"), std::string::npos) << ring->GetText();
  EXPECT_NE(ring->GetText().find("30%"), std::string::npos);
  EXPECT_EQ(ring->SolidColor(), ParseGdiColor("#FFDADADA")) << "no late submission: greyed";
  EXPECT_FLOAT_EQ(ring->GetPercent(), 30);
  EXPECT_EQ(TextOf(page, "BtnDisabled"), "作业已经截止");

  page = Open("r3");
  ASSERT_NE(page, nullptr);
  ring = dynamic_cast<CCircularUI*>(Find(page, "CirComRate"));
  EXPECT_NE(ring->SolidColor(), ParseGdiColor("#FFDADADA")) << "late submission allowed: the layout's colour";
  EXPECT_EQ(TextOf(page, "BtnPractice"), "继续补交30%");

  page = Open("r2");
  ASSERT_NE(page, nullptr);
  // The page's own completion and the ring's percentage are two separate values. With
  // PractiseCount 2 the first stays at 0 while the ring takes the 100 stored in the record.
  EXPECT_FLOAT_EQ(page->Completion(), 0);
  ring = dynamic_cast<CCircularUI*>(Find(page, "CirComRate"));
  EXPECT_FLOAT_EQ(ring->GetPercent(), 100) << "more than one reading: the record's completion";
  EXPECT_NE(ring->GetText().find("完成度"), std::string::npos);
}

TEST_F(HomeworkPageTest, RankAreaLastScoreAndStars) {
  // The settings must be in place before a page is opened. The rate of 80 is the average from
  // which the rank line says the student is on the list; it is inclusive, as k1 with exactly 80
  // shows.
  config_.clientSettings.Update([](ClientSettingValues& v) {
    v.homework_show_rank = 1;
    v.homework_rank_rate = 80;
  });
  fake::AddRankRoutes(server_, R"({"code":0,"data":[]})");
  // The reported rank is 2 for each of the four cases, yet k3 and k4 get the "see details" text.
  // The line therefore follows the average against the configured rate, not the rank that came
  // back.
  fake::AddSubmitRankRoute(server_, R"({"code":0,"data":{"rank":2}})");
  const struct {
    const char* id;
    double avg;
    const char* rank;
    // A star stands for 20 points. 80 gives four. 95 leaves 15 after four stars, which lights the
    // fifth. 50 leaves 10 after two, which gives the half star, while 49.9 leaves 9.9 and gives
    // none.
    std::vector<std::string> stars;
  } cases[] = {
      {"k1", 80, "我已上榜  >", {"On.png", "On.png", "On.png", "On.png", "Off.png"}},
      {"k2", 95, "我已上榜  >", {"On.png", "On.png", "On.png", "On.png", "On.png"}},
      {"k3", 50, "查看详情  >", {"On.png", "On.png", "Half.png", "Off.png", "Off.png"}},
      {"k4", 49.9, "查看详情  >", {"On.png", "On.png", "Off.png", "Off.png", "Off.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    tag_HomeworkItem h = Record(c.id, "1");
    h.Status = 1;
    h.Complete = 100;
    h.AvgPoint = c.avg;
    // Points out of 20 that match the average out of 100, so k3 with 50 has 10 points and its
    // score reads 10/20.
    h.Point = c.avg / 5;
    h.TotalPoint = 20;
    Store({h});
    // The recorded window calls pile up over the loop; without clearing them the count of one
    // loading window would hold for the first case alone.
    frames_.Clear();
    CHomeworkHomePageFrame* page = Open(c.id);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TextOf(page, "LblRank"), c.rank);
    EXPECT_TRUE(Shown(page, "BtnRank"));
    EXPECT_EQ(StarImages(page, nullptr), c.stars);
    EXPECT_EQ(TextOf(page, "LbLastScoreName"), "练习成绩");
    EXPECT_EQ(frames_.Calls("loading").size(), 1u) << "the rank requests run under the loading window";
    EXPECT_EQ(page->RankInfo().rank, 2) << "the score report's rank";
  }
  // The percentage and points forms of the score.
  CControlUI* score = Find(Open("k3"), "Homework_Score");
  // The k3 record stored in the loop is opened once more, after k4 has been stored. Module "1"
  // shows its points, 50 / 5 = 10, against the total of 20.
  EXPECT_EQ(std::string(score->GetText()), "10/20分");
  tag_HomeworkItem percent = Record("k5", "5");
  percent.Status = 1;
  percent.Complete = 100;
  // The fraction is not shown: 72.4 reads as 72. The value does not tell rounding from cutting
  // off, so a change between the two would go unnoticed here.
  percent.AvgPoint = 72.4;
  percent.TotalPoint = 100;
  Store({percent});
  CHomeworkHomePageFrame* page = Open("k5");
  EXPECT_EQ(TextOf(page, "Homework_Score"), "72/100分");
  EXPECT_EQ(TextOf(page, "LbLastScoreName"), "练习成绩");

  // Not handed in: the hint instead of the rank; no request.
  tag_HomeworkItem open = Record("k6", "1");
  Store({open});
  // Cleared so that the empty loading list below proves that opening this page sent no rank
  // request under a loading window.
  frames_.Clear();
  page = Open("k6");
  EXPECT_EQ(TextOf(page, "LblRank"), "完成作业后即可查看优秀作业榜");
  EXPECT_FALSE(Shown(page, "BtnRank"));
  EXPECT_FALSE(Shown(page, "HorLastScore"));
  EXPECT_TRUE(frames_.Calls("loading").empty());
}

// The average is on a scale of 100 and the pass line is a fraction, so 59 lies below 0.6 and 60
// meets it. The record p4 fixes the bound as inclusive. The message depends on the module: "1"
// also offers correcting the answers, "5" offers a redo alone.
TEST_F(HomeworkPageTest, BelowThePassLineShowsTheFailMarkAndTheModulesMessage) {
  const struct {
    const char* id;
    const char* module;
    int exam;
    bool fail;
    const char* message;
  } cases[] = {
      {"p1", "5", 0, true, "成绩未达到老师要求, 请通过重做提高分数"},
      {"p2", "1", 0, true, "成绩未达到老师要求, 请通过重做或订正提高分数"},
      {"p3", "5", 1, false, ""},  // an exam homework shows neither
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    tag_HomeworkItem h = Record(c.id, c.module);
    h.Status = 1;
    h.Complete = 100;
    h.AvgPoint = 59;
    h.PassLine = 0.6;
    h.Exam = c.exam;
    Store({h});
    CHomeworkHomePageFrame* page = Open(c.id);
    ASSERT_NE(page, nullptr);
    // Passed() looks at the score and is false for the exam homework too; the exam flag merely
    // keeps the mark and the message off the page.
    EXPECT_FALSE(page->Passed());
    EXPECT_EQ(Shown(page, "LblFail"), c.fail);
    EXPECT_EQ(Shown(page, "LblMsg"), c.fail);
    if (c.fail) EXPECT_EQ(TextOf(page, "LblMsg"), c.message);
  }
  tag_HomeworkItem passed = Record("p4", "5");
  passed.Status = 1;
  passed.Complete = 100;
  passed.AvgPoint = 60;
  passed.PassLine = 0.6;
  Store({passed});
  CHomeworkHomePageFrame* page = Open("p4");
  EXPECT_TRUE(page->Passed()) << "at the pass line";
  EXPECT_FALSE(Shown(page, "LblFail"));
}

// SC_CLOSE is what Alt+F4 and the system menu send. It quits the message loop, unlike BtnClose,
// which goes back to the main window.
TEST_F(HomeworkPageTest, SystemCloseEndsTheProgramAndMessage1289IsTaken) {
  Store({Record("c1", "5")});
  CHomeworkHomePageFrame* page = Open("c1");
  ASSERT_NE(page, nullptr);
  const HWND w = page->GetHWND();
  // The answer is 0 whatever the parameters carry, and the page stays open; 7 and 9 are arbitrary.
  EXPECT_EQ(::SendMessage(w, WM_HOMEPAGE_IGNORED, 7, 9), 0);
  EXPECT_TRUE(::IsWindow(w));
  ::SendMessage(w, WM_SYSCOMMAND, win::SC_CLOSE, 0);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(ui_.QuitSeen()) << "Alt+F4 ends the client's message loop";
}

// ---- buttons ----------------------------------------------------------------------------------

TEST_F(HomeworkPageTest, PractiseHandsTheListeningWorkToTheMainWindowAndCloses) {
  tag_HomeworkItem h = Record("w1", "5");
  h.Name = "听力一";
  Store({h});
  CHomeworkHomePageFrame* page = Open("w1");
  ASSERT_NE(page, nullptr);
  // The handle is taken now because the click closes the page, after which the page pointer must
  // not be used.
  const HWND w = page->GetHWND();
  EXPECT_EQ(TextOf(page, "BtnPractice"), "开始作业");
  Click(page, "BtnPractice");
  const auto works = Posts(WM_MAIN_OPEN_MODULE_WORK);
  ASSERT_EQ(works.size(), 1u);
  EXPECT_EQ(works[0].request.moduleName, "Listen");
  EXPECT_EQ(works[0].request.homeworkId, "w1");
  EXPECT_EQ(works[0].request.text2, "听力一");
  EXPECT_EQ(works[0].request.text3, "Sw1");
  EXPECT_FALSE(works[0].request.flags[1]) << "no redo";
  EXPECT_EQ(works[0].lParam, 1) << "a homework not begun starts afresh";
  // The flag is shared by the whole process and tells the module window whether to show results or
  // to practise. Starting the work leaves it false; pressing the last score sets it to true, as
  // the second half checks.
  EXPECT_FALSE(FrameState::homeworkResultView.load());
  EXPECT_FALSE(::IsWindow(w)) << "the page closes";

  // The score of a handed-in homework: the result view, not afresh.
  h.Status = 1;
  h.Complete = 100;
  Store({h});
  page = Open("w1");
  ASSERT_NE(page, nullptr);
  Click(page, "BtnLastScore");
  // Posts keeps the messages of the whole test, so the second page's work is entry 1 and the count
  // goes on from the first click.
  ASSERT_EQ(Posts(WM_MAIN_OPEN_MODULE_WORK).size(), 2u);
  EXPECT_EQ(Posts(WM_MAIN_OPEN_MODULE_WORK)[1].lParam, 0);
  EXPECT_TRUE(FrameState::homeworkResultView.load());
}

TEST_F(HomeworkPageTest, CloseGoesBackToTheMainWindow) {
  Store({Record("b1", "5")});
  CHomeworkHomePageFrame* page = Open("b1");
  ASSERT_NE(page, nullptr);
  const HWND w = page->GetHWND();
  Click(page, "BtnClose");
  // One return message with lParam 0 and then the closed window: the page leaves without handing
  // over a work.
  ASSERT_EQ(Posts(WM_RETURN_TO_MAIN).size(), 1u);
  EXPECT_EQ(Posts(WM_RETURN_TO_MAIN)[0].lParam, 0);
  EXPECT_FALSE(::IsWindow(w));
}

TEST_F(HomeworkPageTest, LateSubmissionAsksOncePerStudentAlsoAfterARestart) {
  tag_HomeworkItem h = Record("l1", "5");
  // Status 2 together with AllowOvertime is what makes this a late submission. Without
  // AllowOvertime the page shows the disabled button instead, as r1 does in the ring test.
  h.Status = 2;
  h.AllowOvertime = 1;
  Store({h});
  CHomeworkHomePageFrame* page = Open("l1");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, "BtnPractice"), "补交作业");
  Click(page, "BtnPractice");
  ASSERT_EQ(frames_.Calls("confirm").size(), 1u);
  EXPECT_NE(frames_.Calls("confirm")[0].find("补交机会只有一次"), std::string::npos);
  // The confirmed question is stored as "1" under the homework's id at the service. The next part
  // of the test relies on this entry.
  EXPECT_EQ(records_->Content("l1", "0", "0"), "1") << "the record lives with the service";
  EXPECT_EQ(Posts(WM_MAIN_OPEN_MODULE_WORK).size(), 1u);

  // Another start, with a database that has never seen the homework's record (a restart on
  // another computer): the service's record keeps the box away.
  DbFixture::TearDown();
  // The database part of the fixture is called by name so that it alone starts over. The fake
  // service, the recorded boxes and the posted messages live on, which is why the counts below
  // continue. The new database lacks the homework, so it has to be stored again before the page is
  // opened.
  DbFixture::SetUp();
  Store({h});
  page = Open("l1");
  ASSERT_NE(page, nullptr);
  Click(page, "BtnPractice");
  EXPECT_EQ(frames_.Calls("confirm").size(), 1u) << "asked once only";
  EXPECT_EQ(Posts(WM_MAIN_OPEN_MODULE_WORK).size(), 2u);

  // Cancelling the box stays on the page.
  tag_HomeworkItem other = h;
  // A new id has no entry at the service, so the question is asked again. Under "l1" no box would
  // appear and there would be nothing to cancel.
  other.HomeworkID = "l2";
  Store({other});
  frames_.confirmAnswer = 0;
  page = Open("l2");
  ASSERT_NE(page, nullptr);
  Click(page, "BtnPractice");
  EXPECT_EQ(frames_.Calls("confirm").size(), 2u);
  EXPECT_EQ(Posts(WM_MAIN_OPEN_MODULE_WORK).size(), 2u);
  EXPECT_TRUE(::IsWindow(page->GetHWND()));
}

TEST_F(HomeworkPageTest, OnceOnlyHomeworkAsksBeforeItsFirstStart) {
  tag_HomeworkItem h = Record("e1", "5");
  h.Exam = 1;
  Store({h});
  frames_.confirmAnswer = 0;
  CHomeworkHomePageFrame* page = Open("e1");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, "BtnPractice"), "开始作业 (限完成一次)");
  Click(page, "BtnPractice");
  ASSERT_EQ(frames_.Calls("confirm").size(), 1u);
  EXPECT_NE(frames_.Calls("confirm")[0].find("只能完成一次"), std::string::npos);
  EXPECT_TRUE(Posts(WM_MAIN_OPEN_MODULE_WORK).empty()) << "cancelled";
  // Cancelling left the page open, so the same pointer serves for a second click, this time with
  // the question accepted.
  frames_.confirmAnswer = 1;
  Click(page, "BtnPractice");
  EXPECT_EQ(Posts(WM_MAIN_OPEN_MODULE_WORK).size(), 1u);
}

TEST_F(HomeworkPageTest, RedoResetsTheScoreFirstAndStaysWhenTheResetFails) {
  tag_HomeworkItem h = Record("s4", "4");
  h.Status = 1;
  h.Complete = 100;
  Store({h});
  // The replies are used up in order: the first redo click gets the error, the second the success.
  // This lets one page show both outcomes.
  service_->Script("m/set/reset-score-v2", {fake::ServiceReply::Error(500, "busy"), fake::ServiceReply::Ok("{}")});
  CHomeworkHomePageFrame* page = Open("s4");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Shown(page, "BtnRePractice"));
  // Clears what opening the page recorded, so the loading window compared below belongs to the
  // reset request.
  frames_.Clear();
  Click(page, "BtnRePractice");
  EXPECT_EQ(frames_.Calls("loading"), std::vector<std::string>{"loading 1000"});
  EXPECT_EQ(frames_.Calls("warn"), std::vector<std::string>{"warn 重置分数失败, 请重试 3000 100"});
  // The reset has to succeed before the work is handed over. On failure nothing is posted and the
  // page stays open for another try.
  EXPECT_TRUE(Posts(WM_MAIN_OPEN_MODULE_WORK).empty());
  EXPECT_TRUE(::IsWindow(page->GetHWND()));
  EXPECT_EQ(service_->Calls("m/set/reset-score-v2")[0].Param("homework_id"), "s4");

  Click(page, "BtnRePractice");
  const auto works = Posts(WM_MAIN_OPEN_MODULE_WORK);
  ASSERT_EQ(works.size(), 1u);
  EXPECT_EQ(works[0].request.moduleName, "Practice");
  EXPECT_TRUE(works[0].request.flags[1]) << "the redo flag";
  EXPECT_EQ(works[0].lParam, 1);
}

TEST_F(HomeworkPageTest, AutoPractisePressesThePractiseButton300msLater) {
  Store({Record("u1", "5")});
  CHomeworkHomePageFrame* page = Open("u1", true);
  ASSERT_NE(page, nullptr);
  // 290 ms lie short of the 300 ms delay and the next 20 bring the sum to 310, so the press is
  // pinned between the two steps. The time is moved by the test, not waited for.
  AdvanceAndSettle(290);
  EXPECT_TRUE(Posts(WM_MAIN_OPEN_MODULE_WORK).empty());
  AdvanceAndSettle(20);
  EXPECT_EQ(Posts(WM_MAIN_OPEN_MODULE_WORK).size(), 1u);

  // A page closed before the press is not touched.
  Store({Record("u2", "5")});
  page = Open("u2", true);
  ::DestroyWindow(page->GetHWND());
  // 400 ms is well past the delay, so the press left over from the destroyed page has had its
  // chance to run. The count staying at 1 shows that it started no work.
  AdvanceAndSettle(400);
  EXPECT_EQ(Posts(WM_MAIN_OPEN_MODULE_WORK).size(), 1u);
}

// ---- lists ------------------------------------------------------------------------------------

TEST_F(HomeworkPageTest, PartListOfSectionsSumsTheirScores) {
  // A paper with two sections whose marks are 0: the header counts 100.
  ASSERT_GT(Exec("insert into Paper (PaperID, Publish_no, Paper_mc) values (9901, 'Sq1', 'P')"), 0);
  // The sections refer to the paper by PaperID, and the paper's Publish_no is the homework's set
  // id, "S" followed by "q1". Both links must hold, or the page finds no parts.
  ASSERT_GT(Exec("insert into Section (SecID, PaperID, Sec_mc, Score_max, Sec_order) values (1, 9901, '第一部分', 0, 1),"
                 " (2, 9901, '第二部分', 0, 2)"),
            0);
  // One item for each section, again with a mark of 0, so no mark anywhere adds up to a total. The
  // header then falls back to 100.0 while the section's own row still reads 0.0.
  ASSERT_GT(Exec("insert into Item (ItemID, PaperID, SecID, PublishID, Item_mc, Category, Score_max) values "
                 "(11, 9901, 1, 'i1', 'subitem', 'read_sentence', 0), (12, 9901, 2, 'i2', 'subitem', 'read_sentence', 0)"),
            0);
  tag_HomeworkItem h = Record("q1", "1");
  // Required and finished readings, shown in the header's second label as 3 and 1.
  h.PractiseCount = 3;
  h.CompleteCount = 1;
  Store({h});
  CHomeworkHomePageFrame* page = Open("q1");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Parts().size(), 2u);
  EXPECT_EQ(page->Parts()[0].name, "第一部分");
  // Child 0 of this layout is the header and child 1 holds the rows. In a row, child 0 is the name
  // and child 2 the points or the word count. The essay and word tests use the same positions, so
  // a change to the layout has to be followed there too.
  auto* category = static_cast<CContainerUI*>(Find(page, "LayoutCategory")->GetInterface("Container"));
  ASSERT_EQ(category->GetCount(), 2);
  auto* header = static_cast<CContainerUI*>(category->GetItemAt(0)->GetInterface("Container"));
  ASSERT_EQ(header->GetCount(), 2);
  EXPECT_EQ(std::string(header->GetItemAt(0)->GetText()), "共分为2个部分, 100.0分");
  EXPECT_EQ(std::string(header->GetItemAt(1)->GetText()), "要求读3遍, 已读1遍");
  auto* rows = static_cast<CContainerUI*>(category->GetItemAt(1)->GetInterface("Container"));
  ASSERT_EQ(rows->GetCount(), 2);
  auto* first = static_cast<CContainerUI*>(rows->GetItemAt(0)->GetInterface("Container"));
  EXPECT_EQ(std::string(first->GetItemAt(0)->GetText()), "第一部分");
  EXPECT_EQ(std::string(first->GetItemAt(2)->GetText()), "0.0分");
}

// An essay homework's row is named: the homework list stores the essay's link without a name, so
// the essay's own name stands in for it, and the homework's name when the essay has none either.
TEST_F(HomeworkPageTest, EssayHomeworkNamesItsEssayRow) {
  // The names in order of preference: the link's, the essay's own, the essay's service name, the
  // homework's. Each case leaves the earlier ones empty, so the shown text tells which source was
  // used.
  const struct {
    const char* name;
    const char* linkName;
    const char* essayName;
    const char* backendName;
    const char* shown;
  } cases[] = {
      {"the structure named the link", "My Best Friend", "", "", "My Best Friend"},
      {"the essay's own name", "", "My Family", "", "My Family"},
      {"the essay's service name", "", "", "Essay 12", "Essay 12"},
      {"nothing named: the homework's name", "", "", "", "作文作业 My Best Friend"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tag_HomeworkItem h = Record("e1", "12", 2);
    h.Name = "作文作业 My Best Friend";
    h.EssayID = "8101";
    h.TotalPoint = 100;
    Store({h});
    // Store has written the link and essay rows, and the page reads them when it is built, so the
    // updates belong between the two. At least one changed row is required; otherwise the case
    // would run on names it did not set.
    ASSERT_GE(Exec(("update Essay_HW set name='" + std::string(c.linkName) + "' where HomeworkID='e1'").c_str()), 1);
    ASSERT_GE(Exec(("update essay set Name='" + std::string(c.essayName) + "', BackendName='" + c.backendName +
                    "' where EssayID='8101'").c_str()),
              1);
    CHomeworkHomePageFrame* page = Open("e1");
    ASSERT_NE(page, nullptr);
    auto* category = static_cast<CContainerUI*>(Find(page, "LayoutCategory")->GetInterface("Container"));
    auto* rows = static_cast<CContainerUI*>(category->GetItemAt(1)->GetInterface("Container"));
    ASSERT_EQ(rows->GetCount(), 1);
    auto* row = static_cast<CContainerUI*>(rows->GetItemAt(0)->GetInterface("Container"));
    EXPECT_EQ(std::string(row->GetItemAt(0)->GetText()), c.shown);
    EXPECT_EQ(std::string(row->GetItemAt(2)->GetText()), "100.0分");
    ::DestroyWindow(page->GetHWND());
    // The cases reuse the id "e1", so the page is closed and its messages are drained before the
    // next round rewrites its rows.
    ui_.PumpUntilIdle();
  }
}

// A word homework's parts are the question kinds of the word set its preparation loaded, each
// with its count ("%d个单词"), and its completion is the shown pass's; a set of another homework
// lists nothing and keeps the homework's own completion.
TEST_F(HomeworkPageTest, WordHomeworkListsTheKindsOfItsWordSetAndThePassCompletion) {
  // Two words and three questions: type 19 is asked for both words and type 17 for word 7 alone.
  // That makes two parts with counts of 2 and 1. Type 19 is listed first although its number is
  // larger, so the parts are not in ascending order of type.
  const char* text = R"({"word":[{"id":7},{"id":8}],"word_question":[
      {"id":70,"word_id":7,"question_type":19,"type_name":"认读"},{"id":80,"word_id":8,"question_type":19,"type_name":"认读"},
      {"id":72,"word_id":7,"question_type":17,"type_name":"跟读"}]})";
  struct Case {
    const char* storeHomework;  // the homework the word set was loaded for
    double firstRate, secondRate;
    size_t parts;
    float completion;
  } cases[] = {
      {"w1", 0.5, 0.0, 2, 50.0f},   // the first pass under way
      {"w1", 1.0, 0.3, 2, 100.0f},  // the first pass done: it is the one shown
      {"w1", 0.5, 0.5, 2, 40.0f},   // neither pass shown: the homework's own completion
      {"w2", 1.0, 0.0, 0, 40.0f},   // another homework's set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.storeHomework) + " " + std::to_string(c.firstRate) + "/" + std::to_string(c.secondRate));
    WordStructStore& store = words_;
    // The store is shared by the cases and by the makers, so it is emptied in place; the set and
    // scores of the previous case would otherwise still count.
    store.ResetForTest();
    ASSERT_EQ(store.LoadHomeworkStruct(text, c.storeHomework), 0);
    auto first = std::make_shared<QuesScoreList>();
    first->complete_rate = c.firstRate;
    auto second = std::make_shared<QuesScoreList>();
    second->complete_rate = c.secondRate;
    // Position in the list decides the pass: the first entry is the first pass, the second the
    // second. The rates are fractions, so 0.5 appears as a completion of 50.
    store.LoadHomeworkScores({first, second});
    tag_HomeworkItem h = Record("w1", "127");
    // 40 differs from the pass results of 50 and 100, so a completion of 40 can only be the
    // homework's own value.
    h.Complete = 40;
    Store({h});
    CHomeworkHomePageFrame* page = Open("w1");
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(page->Completion(), c.completion);
    ASSERT_EQ(page->Parts().size(), c.parts);
    // A set loaded for "w2" gives this page no parts, so there are no rows to look at.
    if (c.parts == 0) continue;
    EXPECT_EQ(page->Parts()[0].name, "认读");
    EXPECT_EQ(page->Parts()[0].wordCount, 2);
    EXPECT_EQ(page->Parts()[1].name, "跟读");
    auto* category = static_cast<CContainerUI*>(Find(page, "LayoutCategory")->GetInterface("Container"));
    auto* header = static_cast<CContainerUI*>(category->GetItemAt(0)->GetInterface("Container"));
    EXPECT_EQ(std::string(header->GetItemAt(0)->GetText()), "共分为2个部分, 100.0分");
    auto* rows = static_cast<CContainerUI*>(category->GetItemAt(1)->GetInterface("Container"));
    auto* row = static_cast<CContainerUI*>(rows->GetItemAt(1)->GetInterface("Container"));
    EXPECT_EQ(std::string(row->GetItemAt(0)->GetText()), "跟读");
    EXPECT_EQ(std::string(row->GetItemAt(2)->GetText()), "1个单词");
  }
}

// The holiday homework "h1": week 1 with a child handed in and one at 100 % not handed in, week
// 2 open, week 3 locked while week 2 is unfinished; a graded-reading child in week 1.
class HolidayPageTest : public HomeworkPageTest {
 protected:
  // The base set-up must run first because it provides the service routes filled here. The
  // children are given to the service and the parent alone is stored, so the page has to load the
  // weeks itself when it opens.
  void SetUp() override {
    HomeworkPageTest::SetUp();
    // The time the plan dates are measured against: a plan_begin of 0 has passed, 99999 is still
    // to come.
    homeworkRoutes_->SetServerTime(1000);
    auto child = [](const char* id, int week, const char* module, int status, double complete, double order,
                    long long planBegin) {
      // snprintf cuts a longer text to 511 bytes, and the result would no longer be complete JSON.
      // Keep this in mind when adding fields or longer names.
      char json[512];
      std::snprintf(json, sizeof json,
                    R"({"id":"%s","set_id":"S%s","name":"练习%s","first_column_id":"%s","status":%d,"complete":%g,)"
                    R"("week":%d,"order":%g,"plan_begin":%lld,"plan_type":"阅读","avg_point":85,"point":17,)"
                    R"("total_point":20,"operation":2,"end":4102444800})",
                    id, id, id, module, status, complete, week, order, planBegin);
      return fake::HomeworkEntry{1, "data", json, "h1"};
    };
    homeworkRoutes_->Add({1, "data",
                          R"({"id":"h1","set_id":"0","name":"寒假作业","first_column_id":"112","status":0,)"
                          R"("complete":40,"operation":2,"end":4102444800,"use_time":0})"});
    // Added before c11 although its order is 2 and c11's is 1, so the sorted week cannot simply be
    // the order of arrival.
    homeworkRoutes_->Add(child("c12", 1, "1", 0, 100, 2, 0));
    homeworkRoutes_->Add(child("c11", 1, "1", 1, 100, 1, 0));
    homeworkRoutes_->Add(child("c13", 1, "119", 0, 0, 3, 0));
    homeworkRoutes_->Add(child("c21", 2, "1", 0, 30, 1, 0));
    homeworkRoutes_->Add(child("c31", 3, "1", 0, 0, 2, 99999));
    tag_HomeworkItem parent = Record("h1", "112");
    parent.Type = 0;
    Store({parent});
  }
  // Groups are counted from 0, so week 1 is group 0 and week 3 is group 2. Null is returned past
  // the end, which the tests check before using the group.
  CControlUI* Group(CHomeworkHomePageFrame* page, int index) {
    auto* list = static_cast<CContainerUI*>(Find(page, "LyHolidayList")->GetInterface("Container"));
    return index < list->GetCount() ? list->GetItemAt(index) : nullptr;
  }
  CControlUI* Sub(CHomeworkHomePageFrame* page, CControlUI* root, const char* name) {
    return page->PaintManager().FindSubControlByName(root, name);
  }
};

TEST_F(HolidayPageTest, WeeksAreLoadedGroupedSortedAndLocked) {
  CHomeworkHomePageFrame* page = Open("h1");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->HolidayMode());
  EXPECT_EQ(frames_.loadingOwners, std::vector<HWND>{main_}) << "the load runs under the loading window";
  ASSERT_EQ(page->WeekGroups().size(), 3u);
  const auto& week1 = page->WeekGroups().at(1);
  ASSERT_EQ(week1.size(), 3u);
  EXPECT_EQ(week1[0].HomeworkID, "c11") << "sorted by order";
  // Week 1 still has unfinished children, yet week 2 is open: its plan date has passed. Week 3 has
  // both a later date and an unfinished week before it.
  EXPECT_FALSE(page->IsWeekLocked(2));
  EXPECT_TRUE(page->IsWeekLocked(3));

  CControlUI* group1 = Group(page, 0);
  ASSERT_NE(group1, nullptr);
  EXPECT_EQ(std::string(Sub(page, group1, "TxtGroupName")->GetText()), "第1周 - 阅读");
  auto* items = static_cast<CContainerUI*>(Sub(page, group1, "LyHolidayItemList")->GetInterface("Container"));
  ASSERT_EQ(items->GetCount(), 3);
  CControlUI* handedIn = items->GetItemAt(0);
  EXPECT_TRUE(Sub(page, handedIn, "score_layout")->IsVisible());
  EXPECT_NE(std::string(Sub(page, handedIn, "score")->GetText()).find("17{/c}{c #969696} / 20分"), std::string::npos);
  // The child's id and a 1 for handed in, joined by '_'. The row's button finds its child through
  // this text, so its form must match what the click handler takes apart.
  EXPECT_EQ(std::string(Sub(page, handedIn, "check_detail")->GetUserData()), "c11_1");
  CControlUI* notHandedIn = items->GetItemAt(1);
  EXPECT_FALSE(Sub(page, notHandedIn, "score_layout")->IsVisible());
  EXPECT_EQ(std::string(Sub(page, notHandedIn, "TxtCompRate")->GetText()), "未交卷");
  // The row shrinks by the 30 units of the score line it does not show.
  EXPECT_EQ(notHandedIn->GetFixedHeight(), handedIn->GetFixedHeight() - 30);

  CControlUI* group3 = Group(page, 2);
  ASSERT_NE(group3, nullptr);
  EXPECT_TRUE(Sub(page, group3, "LyLock")->IsVisible());
  EXPECT_FALSE(Sub(page, group3, "LyHolidayItemList")->IsVisible());
  Click(page, "BtnHolHWLock");
  EXPECT_EQ(frames_.Calls("warn"), std::vector<std::string>{"warn 请先完成之前的作业来解锁本作业 3000 100"});
}

TEST_F(HolidayPageTest, RowsOpenTheirChildUnderTheRules) {
  CHomeworkHomePageFrame* page = Open("h1");
  ASSERT_NE(page, nullptr);
  ClickRow(page, "check_detail", "abc");
  ClickRow(page, "check_detail", "a_b_c");
  EXPECT_TRUE(frames_.Calls("info").empty());
  EXPECT_TRUE(Posts(WM_MAIN_OPEN_MODULE_WORK).empty()) << "user data without exactly one '_' does nothing";

  // The user data is well formed this time, but c13 belongs to module "119", graded reading, so
  // the click ends in the information box and hands over no work.
  ClickRow(page, "check_detail", "c13_0");
  ASSERT_EQ(frames_.Calls("info").size(), 1u);
  EXPECT_NE(frames_.Calls("info")[0].find("分级阅读作业不支持在电脑端练习"), std::string::npos);
  EXPECT_NE(frames_.Calls("info")[0].find("我知道了"), std::string::npos);
  EXPECT_TRUE(Posts(WM_MAIN_OPEN_MODULE_WORK).empty());
}

TEST_F(HolidayPageTest, PractiseOpensTheNextChildAndNotALockedOne) {
  // The first unfinished child by order is c21 (week 2, open): its paper comes first, then its work.
  CHomeworkHomePageFrame* page = Open("h1");
  ASSERT_NE(page, nullptr);
  // The order value counts across the weeks. c11 and c21 both have 1, but c11 is at 100 %, which
  // leaves c21 with 30 %. c12 is passed over as well: at 100 % it counts as finished even though
  // it is not handed in.
  EXPECT_EQ(page->GetNextHolidayChild(), "c21");
  EXPECT_EQ(page->GetFirstHolidayChild(), "c11");

  // A holiday homework whose next child sits in a locked week: nothing to practise yet.
  homeworkRoutes_->Add({1, "data",
                        R"({"id":"h2","set_id":"0","name":"暑假作业","first_column_id":"112","status":0,"complete":10,)"
                        R"("operation":2,"end":4102444800})"});
  // d11 is unfinished and in an open week, but its order is 2, behind d21 with 1. The search stops
  // at the locked d21 and gives an empty id; it does not go on to d11.
  homeworkRoutes_->Add({1, "data",
                        R"({"id":"d11","set_id":"Sd11","first_column_id":"1","status":0,"complete":50,"week":1,)"
                        R"("order":2,"operation":2,"end":4102444800})",
                        "h2"});
  homeworkRoutes_->Add({1, "data",
                        R"({"id":"d21","set_id":"Sd21","first_column_id":"1","status":0,"complete":0,"week":2,)"
                        R"("order":1,"plan_begin":99999,"operation":2,"end":4102444800})",
                        "h2"});
  tag_HomeworkItem parent = Record("h2", "112");
  parent.Type = 0;
  Store({parent});
  frames_.Clear();
  page = Open("h2");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsWeekLocked(2));
  EXPECT_EQ(page->GetNextHolidayChild(), "") << "d21 comes first and its week is locked";
  Click(page, "BtnPractice");
  EXPECT_EQ(frames_.Calls("warn"), std::vector<std::string>{"warn 请先完成之前的作业来解锁本作业 3000 100"});
  EXPECT_TRUE(Posts(WM_MAIN_OPEN_MODULE_WORK).empty()) << "the holiday parent is no module's work";
  EXPECT_TRUE(::IsWindow(page->GetHWND()));
}

// ---- wrong-question sets ----------------------------------------------------------------------

class WrongbookPageTest : public HomeworkPageTest {
 protected:
  // The sets reach the page in one of two fields of the stored homework: structs is a JSON array
  // of sets, structText a single set object. Callers fill one and leave the other empty.
  void StoreWrongbook(const std::string& structs, const std::string& structText) {
    // The homework list stores its package's row with the sets.
    tag_HomeworkItem h = Record("m1", "103");
    h.SetID = "W1";
    h.ResID = "r1";
    h.Structs = structs.c_str();
    h.Struct = structText.c_str();
    h.BaseURL = "http://cdn.example/";
    Store({h});
  }
};

TEST_F(WrongbookPageTest, SetsComeFromStructsWithTheirScores) {
  // Four sets, of which two are kept. The third has an id with path characters and the fourth an
  // address that is neither http nor https; both are left out of the list and of the resource
  // table.
  StoreWrongbook(R"([{"set_id":"ws1","set_name":"Set 1","group_name":"第一题","follow_type":1,)"
                 R"("zip_url":"http://cdn.example/ws1.zip","contents":[{"real_id":"e1","entity_type":"5","read_type":1}]},)"
                 R"({"set_id":"ws2","set_name":"Set 2","group_name":"第二题","zip_url":"https://cdn.example/ws2.zip",)"
                 R"("contents":[{"real_id":"e2","entity_type":"5","read_type":3}]},)"
                 R"({"set_id":"../up","group_name":"坏的","contents":[{"real_id":"e3"}]},)"
                 R"({"set_id":"ws4","group_name":"坏地址","zip_url":"file:///etc/passwd","contents":[{"real_id":"e4"}]}])",
                 "");
  // Both entities expect two scores. e1 has orders 1 and 2 and is finished; e2 has none and stays
  // open, which makes ws2 the next set to practise.
  service_->Script("m/homework/info",
                   {fake::ServiceReply::Ok(
                       R"({"score":[{"entity_id":"e1","order":1,"timestamp":1,"client_time":1,"real_score":8,)"
                       R"("standard_score":0,"detail":"","audio":"","detail_file":""},{"entity_id":"e1","order":2,)"
                       R"("timestamp":1,"client_time":1,"real_score":7,"standard_score":0,"detail":"","audio":"",)"
                       R"("detail_file":""}],"entity_info":[{"entity_foreign_id":"e1","total_point":10,"order_count":2},)"
                       R"({"entity_foreign_id":"e2","total_point":10,"order_count":2}]})")});
  CHomeworkHomePageFrame* page = Open("m1");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->WrongbookMode());
  ASSERT_EQ(page->Parts().size(), 2u) << "the unsafe id and address are skipped";
  EXPECT_EQ(page->Parts()[0].key, "ws1");
  EXPECT_EQ(page->Parts()[1].readType, 3);
  ResourceDetailRow stored;
  ASSERT_EQ(CResourceDetailTable::getRowByPubNo("ws1", &stored, "", false, ""), 1);
  EXPECT_EQ(stored.Link, "http://cdn.example/ws1.zip");
  // Taken from the entity_type of the set's content, while BaseURL below comes from the homework
  // record and is written to the set's row.
  EXPECT_EQ(stored.Type, "5");
  EXPECT_EQ(stored.NewStruct, 1);
  EXPECT_EQ(stored.BaseURL, "http://cdn.example/");
  EXPECT_EQ(Int("select count(*) from ResourceDetail where PaperPubNo='../up' or PaperPubNo='ws4'"), 0);
  EXPECT_EQ(TextOf(page, "LbItemCount"), "共2道题");
  EXPECT_EQ(page->GetNextWrongSet(), "ws2") << "e1 is done, e2 is not";

  auto* list = static_cast<CContainerUI*>(Find(page, "LyItemList")->GetInterface("Container"));
  ASSERT_EQ(list->GetCount(), 2);
  CControlUI* done = list->GetItemAt(0);
  auto sub = [&](CControlUI* row, const char* name) { return page->PaintManager().FindSubControlByName(row, name); };
  EXPECT_TRUE(sub(done, "score_layout")->IsVisible());
  // 8 + 7 above the total of 10: the total is what was earned.
  EXPECT_NE(std::string(sub(done, "score")->GetText()).find("{c #00CF6B}10{/c}{c #969696} / 10分"), std::string::npos)
      << sub(done, "score")->GetText();
  // The content area is 52 high when the score line is shown and 70 when it is not.
  EXPECT_EQ(sub(done, "cef")->GetFixedHeight(), 52);
  EXPECT_EQ(std::string(sub(done, "check_detail")->GetUserData()), "ws1_1");
  CControlUI* open = list->GetItemAt(1);
  EXPECT_FALSE(sub(open, "score_layout")->IsVisible());
  EXPECT_EQ(sub(open, "cef")->GetFixedHeight(), 70);
  // The title comes from group_name; the set_name, here "Set 2", is not used for it.
  EXPECT_EQ(std::string(sub(open, "paper_type")->GetText()), "第二题");
}

TEST_F(WrongbookPageTest, ASingleStructIsOneSetAndAFailedLoadClosesThePage) {
  StoreWrongbook("", R"({"set_id":"ws9","group_name":"唯一","contents":[{"real_id":"e9","entity_type":"9"}]})");
  // No scores at all, so the one set is unfinished and also the next to practise. It has no
  // zip_url either and is still listed: a missing address does not drop a set, unlike one of the
  // wrong kind.
  service_->Script("m/homework/info", {fake::ServiceReply::Ok(R"({"score":[],"entity_info":[]})")});
  CHomeworkHomePageFrame* page = Open("m1");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Parts().size(), 1u);
  EXPECT_EQ(page->Parts()[0].key, "ws9");
  EXPECT_EQ(page->GetNextWrongSet(), "ws9");

  // The loading window gives up (shutting down): the toast, the main window again, no page.
  ::ShowWindow(main_, SW_HIDE);
  // Stands in for the usual frames and answers -1 from ShowLoading, so the load counts as given
  // up. The main window was hidden just before, so finding it visible later proves that the
  // failing page brought it back.
  struct GivingUp : hwtest::PageFrames {
    using PageFrames::PageFrames;
    int ShowLoading(HWND, int, int) override { return -1; }
  } givingUp(ui_.Clock());
  // The openers are replaced in place after the makers were registered, and the page opened next
  // already uses the new frames.
  openers_ = WindowOpeners(&givingUp, &mainWindow_);
  EXPECT_EQ(Open("m1"), nullptr);
  ui_.PumpUntilIdle();
  // Work the page gave to the pool may outlast the page. It has to end before the calls are
  // compared and before givingUp goes out of scope.
  WaitPoolIdle();
  EXPECT_EQ(givingUp.Calls("warn"), std::vector<std::string>{"warn 获取失败, 请重试 3000 100"});
  EXPECT_TRUE(::IsWindowVisible(main_));
  // givingUp is local to this test, so the openers must point to the fixture's frames again before
  // it is destroyed; the tear-down would otherwise run with a dangling pointer.
  openers_ = WindowOpeners(&frames_, &mainWindow_);
}

}  // namespace

// The notices after a homework practice: the pass-line notice and its "practise again", the
// feedback handler's decision and rank request, the feedback window's pages, stays and closes,
// and the time-limit tip's texts.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "client/core/frame_state.h"
#include "client/core/job_services.h"
#include "client/mainframe/main_frame_feeds.h"
#include "client/app/frame_factory.h"
#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/practice/homework/homework_fail_frame.h"
#include "client/practice/homework/homework_feedback_frame.h"
#include "client/practice/homework/homework_feedback_handler.h"
#include "client/practice/homework/homework_frames.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/practice/Word/word_data.h"
#include "client/practice/homework/homework_replies.h"
#include "client/practice/homework/limit_time_tip_frame.h"
#include "tests/client/practice/homework/testutil/homework_fixture.h"
#include "client/ui/frame_makers.h"
#include "tools/fakeservice/rank_routes.h"
#include "tests/client/server/testutil/signed_requests.h"

using namespace DuiLib;

namespace {

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A window procedure is a plain function with no link to the fixture, so it reaches the running
// test's record through this pointer. While it is null, nothing is recorded.
std::vector<UINT>* g_ownerGot = nullptr;
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages below WM_USER are the system's own and are left out. That lets a test compare the
  // record with an exact list, or expect it to be empty.
  if (msg >= WM_USER && g_ownerGot != nullptr) g_ownerGot->push_back(msg);
  return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

// Makes a visible top-level window from 100,100 to 1060,730. When the class name is already
// registered, RegisterClass fails and the earlier registration is used, so a class name keeps the
// procedure of its first call.
HWND PlainWindow(const char* windowClass, WNDPROC proc) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = windowClass;
  ::RegisterClass(&wc);
  return ::CreateWindowEx(0, windowClass, "", WS_VISIBLE, 100, 100, 960, 630, nullptr, nullptr, nullptr, nullptr);
}

class HomeworkNoticesTest : public hwtest::HomeworkFixture {
 protected:
  MainFrameFeeds feeds_;  // the run's feeds the classroom frame ends the program by
  SignedInSessionRecord session_;  // the run's signed-in session its request services carry
  JobServices services_;  // the run's services the classroom frame downloads with
  CHomeworkTime homeworkTime_;  // the run's keeper the fail notice ends a homework's timing on
  WordStructStore words_;  // the run's word set a word homework's page lists the parts of
  ListenClassState classroom_;  // the run's classroom record the lesson window keeps its place in
  void SetUp() override {
    HomeworkFixture::SetUp();
    session_.SetToken("tok-hw");
    // This assignment replaces the whole requests value, so the rows pointer has to be set after
    // it; set earlier, it would be overwritten.
    services_.requests = SignedRequests(&session_, nullptr, &config_);  // the signed request to the fake service
    services_.requests.rows = &resourceRows_;         // the run's rows (the fixture's)
    // Comes once services_ is filled in, so the makers are registered with complete services.
    RegisterHomeworkFrames(makers_, feeds_, services_, homeworkTime_, words_, openers_, classroom_);
    g_ownerGot = &ownerGot_;
    owner_ = PlainWindow("HomeworkPracticeStandIn", &OwnerProc);
    frames().push_back(owner_);
  }
  void TearDown() override {
    // Cleared before the base tears down, so messages that reach the owner window during that step
    // are not recorded and the pointer does not outlive ownerGot_.
    g_ownerGot = nullptr;
    HomeworkFixture::TearDown();
  }
  // A frame made by its maker and created hidden at the owner's rectangle, as the openers do.
  template <class T>
  T* Make(const char* frameClass, const FrameArgs& args) {
    // The maker is found by the class name and its window is then cast to T. Null comes back when
    // no window was made or when it is of another type, which the tests' ASSERT_NE turns into a
    // failure.
    MadeFrame made = makers_.Make(frameClass, args);
    auto* frame = dynamic_cast<T*>(made.window);
    if (frame == nullptr) return nullptr;
    RECT own{};
    ::GetWindowRect(owner_, &own);
    // GetWindowRect gives edges in screen coordinates while Create takes a position and a size,
    // hence the subtractions: 1060 - 100 gives a width of 960.
    const HWND w = frame->Create(owner_, "notice", frame_styles::kHiddenPopup, 0, own.left, own.top,
                                 own.right - own.left, own.bottom - own.top);
    frames().push_back(w);
    return frame;
  }
  // A control that isn't there reads as "<missing>", so it can't be mistaken for one whose text is
  // empty.
  static std::string TextOf(FrameSkeleton* frame, const char* name) {
    CControlUI* c = frame->PaintManager().FindControl(name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }
  // For a frame whose layout has a tab layout named "TabPage". The result is the zero-based index
  // of the page selected now, whether or not the window is visible.
  static int PageOf(FrameSkeleton* frame) {
    auto* tab = static_cast<CTabLayoutUI*>(frame->PaintManager().FindControl("TabPage")->GetInterface("TabLayout"));
    return tab->GetCurSel();
  }
  // Sends the click notification straight to the frame, with no mouse input, so it also works on a
  // window that is still hidden. The pumping lets the work the click posted finish before the test
  // looks at the outcome. The frame may be gone on return, which is why tests take its window
  // handle beforehand.
  void Click(FrameSkeleton* frame, const char* name) {
    frame->PaintManager().SendNotify(frame->PaintManager().FindControl(name), "click");
    ui_.PumpUntilIdle();
  }

  HWND owner_ = nullptr;
  std::vector<UINT> ownerGot_;
};

// ---- the pass-line notice ---------------------------------------------------------------------

TEST_F(HomeworkNoticesTest, FailNoticeFormatsThePassLineAndPractisesAgainOnTheHomePage) {
  tag_HomeworkItem h = Record("f1", "5");
  h.Status = 1;
  h.Complete = 100;
  Store({h});
  std::vector<std::string> ended;
  homeworkTime_.SetEndSink([&ended](const CString& id, bool reset, bool last, bool final) {
    // Only flags that are true add a word, so the expected "f1 final" also proves that reset and
    // last were false.
    ended.push_back(id.str() + (reset ? " reset" : "") + (last ? " last" : "") + (final ? " final" : ""));
  });
  auto* notice = Make<CHomeworkFailFrame>("CHomeworkFailFrame", FrameArgs::Of(0.6, CString("f1")));
  ASSERT_NE(notice, nullptr);
  // Taken while the notice lives: the click below destroys the frame, and afterwards only the
  // handle can still be asked about.
  const HWND w = notice->GetHWND();
  EXPECT_EQ(TextOf(notice, "LblMsg"), "老师要求得分率达到60%, 本次成绩还未达到要求, 再练一次吧");
  Click(notice, "BtnPrac");
  // The sink refers to the local vector, so it is taken away before that vector goes out of scope.
  homeworkTime_.SetEndSink(nullptr);
  EXPECT_EQ(ended, std::vector<std::string>{"f1 final"}) << "the use timing ends";
  EXPECT_EQ(frames_.loadingOwners, std::vector<HWND>{w}) << "the score synchronisation under the loading window";
  const auto pages = Posts(WM_MAIN_PAGE_JUMP);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].request.homeworkId, "f1");
  EXPECT_EQ(pages[0].request.text3, "Sf1");
  EXPECT_FALSE(::IsWindow(w));

  // "BtnClose" only closes.
  notice = Make<CHomeworkFailFrame>("CHomeworkFailFrame", FrameArgs::Of(0.855, CString("f1")));
  // The pass line is shown as a rounded whole percentage: 0.855 is 85.5 %, which reads 86% here,
  // where cutting off the fraction would give 85%.
  EXPECT_EQ(TextOf(notice, "LblMsg"), "老师要求得分率达到86%, 本次成绩还未达到要求, 再练一次吧");
  const HWND second = notice->GetHWND();
  Click(notice, "BtnClose");
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(second));
  // The one jump is still that of the first notice's "BtnPrac", so closing the second notice added
  // none.
  EXPECT_EQ(Posts(WM_MAIN_PAGE_JUMP).size(), 1u);
}

// ---- the feedback handler ---------------------------------------------------------------------

TEST(HomeworkRankReply, OnlyAnIntegerRankOfASuccessfulReplyCounts) {
  // Rank 0 stands for "no rank", and every malformed reply has to end there without an error. The
  // code must be the number 0 and the rank a whole number: the strings "0" and "3" are refused, as
  // are 2.5, an array as data, missing data and text that isn't JSON.
  const struct {
    const char* body;
    int rank;
  } cases[] = {
      {R"({"code":0,"data":{"rank":5}})", 5},
      {R"({"code":0,"data":{"rank":"3"}})", 0},
      {R"({"code":0,"data":{"rank":2.5}})", 0},
      {R"({"code":1,"data":{"rank":5}})", 0},
      {R"({"code":"0","data":{"rank":5}})", 0},
      {R"({"code":0,"data":[5]})", 0},
      {R"({"code":0})", 0},
      {"not json", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HomeworkReplies::ReadFeedbackRank(c.body), c.rank) << c.body;
}

// What one feedback request answered. The rank starts at -1, a value different from the 0 for "no
// rank", so a callback that never ran shows up in the checks.
struct Answer {
  bool celebrate = false, notCompetition = false;
  int rank = -1;
  std::thread::id thread;
};

TEST_F(HomeworkNoticesTest, FeedbackCelebratesOnceAfterAFreshOpenAndAsksForTheRank) {
  // Switched on for the whole test, so a rank of 0 further down comes from the homework's state
  // and not from the setting.
  config_.clientSettings.Update([](ClientSettingValues& v) { v.homework_show_rank = 1; });
  fake::AddSubmitRankRoute(server_, R"({"code":0,"data":{"rank":4}})");
  tag_HomeworkItem essay = Record("es1", "8", 2);
  essay.Complete = 0;  // an essay counts as complete whatever its completion
  tag_HomeworkItem contest = Record("ct1", "1");
  contest.Complete = 100;
  contest.Competition = 1;
  contest.Point = 12.5;
  tag_HomeworkItem open = Record("op1", "1");
  open.Complete = 50;
  Store({essay, contest, open});
  // Runs the handler's work directly on the test's thread. The callback writes into the local
  // answer, which is returned after Run, so this relies on the callback being called before Run
  // returns.
  auto run = [this](const char* id) {
    Answer a;
    HomeworkFeedbackHandler::Run(
        id,
        [&a](bool c, bool n, int r) {
          a.celebrate = c;
          a.notCompetition = n;
          a.rank = r;
        },
        "tok-hw", &config_);
    return a;
  };

  FrameState::homeworkLaunched = true;
  Answer a = run("es1");
  EXPECT_TRUE(a.celebrate);
  EXPECT_TRUE(a.notCompetition);
  EXPECT_EQ(a.rank, 4);
  EXPECT_FALSE(FrameState::homeworkLaunched.load()) << "a complete result clears the fresh-open flag";
  // The first run cleared the flag, so the celebration is gone, yet the rank is asked again. The
  // two parts of the answer are decided separately.
  a = run("es1");
  EXPECT_FALSE(a.celebrate) << "the second request has nothing to celebrate";
  EXPECT_EQ(a.rank, 4);

  // At 50 % the homework brings neither a celebration nor a rank, and the flag is left set.
  FrameState::homeworkLaunched = true;
  a = run("op1");
  EXPECT_FALSE(a.celebrate) << "not complete";
  EXPECT_EQ(a.rank, 0) << "no rank asked";
  EXPECT_TRUE(FrameState::homeworkLaunched.load()) << "kept for the complete result";
  // Celebrates on the flag that the incomplete "op1" left standing; it is not set again here. Its
  // Competition of 1 is what turns notCompetition to false.
  a = run("ct1");
  EXPECT_TRUE(a.celebrate);
  EXPECT_FALSE(a.notCompetition);
  // An empty id still gets its callback, with both flags false and rank 0 in place of the initial
  // -1.
  a = run("");
  EXPECT_FALSE(a.celebrate);
  EXPECT_FALSE(a.notCompetition);
  EXPECT_EQ(a.rank, 0);

  // The logged address: the point with four decimals, no token.
  const std::string log = Log();
  EXPECT_NE(log.find("rank info request -> " + service_->BaseUrl() + "/point-service/homework/rank?homework_id=ct1"
                     "&point=12.5000"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("tok-hw"), std::string::npos);
}

TEST_F(HomeworkNoticesTest, FeedbackRequestsRunOnTheHandlersOwnThreadInOrder) {
  Store({Record("t1", "1"), Record("t2", "1")});
  std::mutex lock;
  std::vector<std::string> seen;
  std::atomic<int> done{0};
  const std::thread::id ui = std::this_thread::get_id();
  {
    // The inner block ends the handler's life before seen is read below without the lock.
    HomeworkFeedbackHandler handler{JobServices::Requests()};
    for (const char* id : {"t1", "t2"}) {
      // The callback runs on the worker thread. It captures the locals by reference, but id by
      // value, because the loop variable has moved on by the time the callback runs.
      EXPECT_TRUE(handler.RequestFeedback(id, [&, id](bool, bool, int) {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(std::string(id) + (std::this_thread::get_id() == ui ? " ui" : " worker"));
        ++done;
      }));
    }
    // Bounded at 2000 rounds of 2 ms, at least 4 seconds in all, so a lost callback ends in a
    // failed comparison and not in a hang.
    for (int i = 0; i < 2000 && done.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The order is part of the check: "t2" was queued second and must be answered second.
  EXPECT_EQ(seen, (std::vector<std::string>{"t1 worker", "t2 worker"}));
}

// ---- the feedback window ----------------------------------------------------------------------

TEST(HomeworkFeedbackPages, RankedNotRankedOrNoRanking) {
  // The bound is inclusive: 80 against 80 gives page 0, while 79.5 gives page 1. With a first
  // argument of 0 the points no longer matter, and even 100 leads to page 3.
  EXPECT_EQ(CHomeworkFeedbackFrame::CongratulationPage(1, 80.0f, 80.0), 0);
  EXPECT_EQ(CHomeworkFeedbackFrame::CongratulationPage(1, 80.0f, 93.0), 0);
  EXPECT_EQ(CHomeworkFeedbackFrame::CongratulationPage(1, 80.0f, 79.5), 1);
  EXPECT_EQ(CHomeworkFeedbackFrame::CongratulationPage(0, 80.0f, 100.0), 3);
}

TEST_F(HomeworkNoticesTest, ACongratulationWithARankStaysAndOneWithoutClosesAfterTheDelay) {
  config_.clientSettings.Update([](ClientSettingValues& v) {
    v.homework_show_rank = 1;
    v.homework_rank_rate = 80;
  });
  fake::AddSubmitRankRoute(server_, R"({"code":0,"data":{"rank":5}})");
  tag_HomeworkItem h = Record("g1", "1");
  h.Complete = 100;
  // Exactly the rank rate set above, so the window takes page 0 at the lowest value that reaches
  // it.
  h.AvgPoint = 80;
  Store({h});
  // Set before the frame is made, since the feedback request starts with the window and needs the
  // flag to find something to celebrate.
  FrameState::homeworkLaunched = true;
  auto* feedback = Make<CHomeworkFeedbackFrame>("CHomeworkFeedbackFrame", FrameArgs::Of(0, owner_, CString("g1"), 3000));
  ASSERT_NE(feedback, nullptr);
  const HWND w = feedback->GetHWND();
  // The frame is created hidden and shows itself once its answer has arrived, so its texts and
  // page are read only after this.
  ASSERT_TRUE(AdvanceUntil([w] { return ::IsWindowVisible(w); }));
  EXPECT_EQ(TextOf(feedback, "LabTitle0"), "恭喜完成作业");
  EXPECT_EQ(PageOf(feedback), 0);
  // More than three times the 3000 handed to the frame, so a closing timer started by mistake
  // would have fired by now.
  AdvanceAndSettle(10000);
  EXPECT_TRUE(::IsWindow(w)) << "rank 5: it stays";

  // Its ranking button: the excellent list of the homework, then it closes.
  Click(feedback, "BtnRanking");
  ASSERT_TRUE(PumpUntil([this] { return !frames_.Calls("ShowScoreRank").empty(); }));
  EXPECT_EQ(frames_.Calls("ShowScoreRank")[0], "ShowScoreRank [g1] []");
  EXPECT_FALSE(::IsWindow(w));

  // Rank 0 (no ranking asked): page 3, closed after the opener's delay.
  config_.clientSettings.Update([](ClientSettingValues& v) { v.homework_show_rank = 0; });
  // The first window's complete result cleared the flag. Without setting it again this window
  // would close unseen and page 3 would never be reached.
  FrameState::homeworkLaunched = true;
  feedback = Make<CHomeworkFeedbackFrame>("CHomeworkFeedbackFrame", FrameArgs::Of(0, owner_, CString("g1"), 3000));
  const HWND second = feedback->GetHWND();
  ASSERT_TRUE(AdvanceUntil([second] { return ::IsWindowVisible(second); }));
  EXPECT_EQ(PageOf(feedback), 3);
  // The two steps stand on either side of the delay of 3000: at 2900 the window must still be
  // there, and 200 later, at 3100, it must close.
  AdvanceAndSettle(2900);
  EXPECT_TRUE(::IsWindow(second));
  AdvanceAndSettle(200);
  EXPECT_TRUE(PumpUntil([second] { return !::IsWindow(second); }));
}

TEST_F(HomeworkNoticesTest, NothingToCongratulateIsGoneWithoutBeingShown) {
  tag_HomeworkItem h = Record("n1", "4");
  h.Complete = 100;
  Store({h});
  // The homework is complete, but without a fresh open there is nothing to celebrate, and that
  // alone has to make the window go.
  FrameState::homeworkLaunched = false;
  auto* feedback = Make<CHomeworkFeedbackFrame>("CHomeworkFeedbackFrame", FrameArgs::Of(0, owner_, CString("n1"), 3000));
  ASSERT_NE(feedback, nullptr);
  const HWND w = feedback->GetHWND();
  EXPECT_TRUE(PumpUntil([w] { return !::IsWindow(w); }));
  // The owner hears nothing from a window that was never shown, although the closing of a shown
  // one for a homework recorded with the same "4" does send it a message, as the fixed-page test
  // expects.
  EXPECT_TRUE(ownerGot_.empty());
}

TEST_F(HomeworkNoticesTest, AResultAfterTheWindowClosedChangesNothing) {
  config_.clientSettings.Update([](ClientSettingValues& v) { v.homework_show_rank = 1; });
  // The point service holds its answer until the window is gone.
  std::mutex lock;
  std::condition_variable changed;
  bool asked = false, released = false;
  // Reports that the request has arrived and then holds the answer until released is set. Waiting
  // on the condition gives up the lock, which lets the test's other threads take it. After 10
  // seconds it answers anyway, so a failed test can't block the server for good.
  server_.AddRoute("GET", "/point-service/homework/rank", [&](const fake::Request&) {
    std::unique_lock<std::mutex> guard(lock);
    asked = true;
    changed.notify_all();
    changed.wait_for(guard, std::chrono::seconds(10), [&] { return released; });
    return fake::Reply::Json(200, R"({"code":0,"data":{"rank":5}})");
  });
  tag_HomeworkItem h = Record("z1", "1");
  h.Complete = 100;
  Store({h});
  FrameState::homeworkLaunched = true;
  auto* feedback = Make<CHomeworkFeedbackFrame>("CHomeworkFeedbackFrame", FrameArgs::Of(0, owner_, CString("z1"), 3000));
  ASSERT_NE(feedback, nullptr);
  {
    std::unique_lock<std::mutex> guard(lock);
    // Makes sure the request is really under way before the window is destroyed. The predicate
    // also covers a request that came in before this wait began.
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return asked; }));
  }
  // The student closes it while the request runs; its answer comes after (the window's handler
  // waits for its running task as the window goes).
  std::thread answer([&] {
    // The release has to come from a second thread, because this one is held inside DestroyWindow
    // until the running task ends. The pause gives the destruction time to begin first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> guard(lock);
    released = true;
    changed.notify_all();
  });
  ::DestroyWindow(feedback->GetHWND());
  answer.join();
  EXPECT_FALSE(FrameState::homeworkLaunched.load()) << "the request ran to its end";
  AdvanceAndSettle(500);
  // Looks by window class, so it would also find a feedback window brought up by the late answer.
  EXPECT_EQ(::FindWindow(CHomeworkFeedbackFrame::kClassName, nullptr), nullptr);
  // The holding route refers to this test's locals, so a route without captures is added in its
  // place before they go out of scope.
  server_.AddRoute("GET", "/point-service/homework/rank",
                   [](const fake::Request&) { return fake::Reply::Json(200, "{}"); });
}

TEST_F(HomeworkNoticesTest, FixedPageShowsTheStudyPlansPageAndStays) {
  tag_HomeworkItem h = Record("x4", "4");
  h.Expire = 1;
  Store({h});
  // The feedback frame's page depends on whether a window of this class exists: with it page 4 is
  // expected, and after it is destroyed page 2.
  const HWND plan = PlainWindow("StudyPlanFrame", &::DefWindowProc);
  frames().push_back(plan);
  // The first argument is 1 here, where the congratulation tests pass 0. The window then shows its
  // fixed page, and this test sets neither the fresh-open flag nor a rank route.
  auto* feedback = Make<CHomeworkFeedbackFrame>("CHomeworkFeedbackFrame", FrameArgs::Of(1, owner_, CString("x4"), 3000));
  ASSERT_NE(feedback, nullptr);
  const HWND w = feedback->GetHWND();
  // Brackets the moment of showing: still hidden after 290, and due by 310.
  AdvanceAndSettle(290);
  EXPECT_FALSE(::IsWindowVisible(w));
  AdvanceAndSettle(20);
  ASSERT_TRUE(PumpUntil([w] { return ::IsWindowVisible(w); }));
  EXPECT_EQ(PageOf(feedback), 4);
  // Far beyond the 3000 passed in, which therefore does not close the fixed page.
  AdvanceAndSettle(20000);
  EXPECT_TRUE(::IsWindow(w)) << "it stays until closed";
  // A synchronised-practice homework tells its owner on closing.
  Click(feedback, "BtnClose");
  EXPECT_TRUE(PumpUntil([w] { return !::IsWindow(w); }));
  // Compares the whole record, so the confirmation must be sent exactly once and with no other
  // message from WM_USER up.
  EXPECT_EQ(ownerGot_, std::vector<UINT>{WM_SCORE_CONFIRMED});

  // Without the study plan: page 2.
  ::DestroyWindow(plan);
  feedback = Make<CHomeworkFeedbackFrame>("CHomeworkFeedbackFrame", FrameArgs::Of(1, owner_, CString("x4"), 3000));
  const HWND second = feedback->GetHWND();
  AdvanceAndSettle(310);
  ASSERT_TRUE(PumpUntil([second] { return ::IsWindowVisible(second); }));
  EXPECT_EQ(PageOf(feedback), 2);
}

// Both notices dim the whole practice window they stand over, whatever its size: the layouts'
// own size does not replace the rectangle they are created at.
TEST_F(HomeworkNoticesTest, TheNoticesCoverTheirPracticeWindow) {
  tag_HomeworkItem h = Record("c4", "4");
  h.Expire = 1;
  h.Complete = 100;
  Store({h});
  const RECT sizes[] = {{40, 60, 1320, 860}, {100, 100, 1060, 730}, {0, 0, 800, 560}};
  for (const RECT& at : sizes) {
    ::SetWindowPos(owner_, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top, SWP_NOZORDER);
    // Made after the owner was moved, because Make reads the owner's rectangle at creation and the
    // notices don't follow later moves here.
    auto* fail = Make<CHomeworkFailFrame>("CHomeworkFailFrame", FrameArgs::Of(0.6, CString("c4")));
    ASSERT_NE(fail, nullptr);
    auto* feedback =
        Make<CHomeworkFeedbackFrame>("CHomeworkFeedbackFrame", FrameArgs::Of(1, owner_, CString("c4"), 3000));
    ASSERT_NE(feedback, nullptr);
    const HWND w = feedback->GetHWND();
    // Past the delay before the fixed page shows, so the feedback window is measured after it
    // became visible and a resize on showing would be caught.
    AdvanceAndSettle(310);
    ASSERT_TRUE(PumpUntil([w] { return ::IsWindowVisible(w); }));
    for (HWND notice : {fail->GetHWND(), w}) {
      RECT rc{};
      ::GetWindowRect(notice, &rc);
      // The right edge, 1320, 1060 or 800, differs for each size and tells in the failure message
      // which one it was.
      EXPECT_EQ(rc.left, at.left) << at.right;
      EXPECT_EQ(rc.top, at.top) << at.right;
      EXPECT_EQ(rc.right, at.right) << at.right;
      EXPECT_EQ(rc.bottom, at.bottom) << at.right;
    }
    ::DestroyWindow(fail->GetHWND());
    ::DestroyWindow(w);
  }
}

TEST_F(HomeworkNoticesTest, AHolidayHomeworkIsReloadedBeforeItsFeedback) {
  // The served row has status 1, which the test does not set on the stored record, so the status
  // read at the end tells whether the reload replaced it.
  homeworkRoutes_->Add({1, "data", R"({"id":"hd1","set_id":"0","first_column_id":"112","complete":100,"status":1})"});
  tag_HomeworkItem h = Record("hd1", "112", 0);
  h.Complete = 100;
  Store({h});
  FrameState::homeworkLaunched = true;
  auto* feedback = Make<CHomeworkFeedbackFrame>("CHomeworkFeedbackFrame", FrameArgs::Of(0, owner_, CString("hd1"), 3000));
  const HWND w = feedback->GetHWND();
  ASSERT_TRUE(AdvanceUntil([w] { return ::IsWindowVisible(w); }));
  // An assertion, because the next line indexes the first call. The count also demands that the
  // list is fetched only once.
  ASSERT_EQ(service_->CallCount("g/homework/list"), 1);
  EXPECT_EQ(service_->Calls("g/homework/list")[0].Param("homework_id"), "hd1");
  EXPECT_EQ(HomeworkList::GetHomework("hd1").Status, 1) << "the reloaded row";
}

// ---- the time-limit tip -----------------------------------------------------------------------

TEST_F(HomeworkNoticesTest, TimeLimitTipNamesTheLimitOrTheTimeLeft) {
  // The time shown is the limit less the time used, never below zero: 600 - 65 = 535 seconds is
  // 08:55, and 1800 - 2000 gives 00:00. From a whole day left it stays blank, as for 86400 and
  // 90061 - 1. The message goes by completion and not by time used: "lt4" has used a second at 0 %
  // and still reads as not begun.
  const struct {
    const char* id;
    int limit, used;
    double complete;
    bool plan;
    const char* shown;
    const char* message;
  } cases[] = {
      {"lt1", 1800, 0, 0, false, "30:00", "请在限定时间内完成作业，倒计时结束后作业将会被提交"},
      {"lt2", 1800, 2000, 20, false, "00:00", "请在剩余时间内完成作业，倒计时结束后作业将会被提交"},
      {"lt3", 86400, 0, 0, false, "", "请在限定时间内完成作业，倒计时结束后作业将会被提交"},
      {"lt4", 90061, 1, 0, false, "", "请在限定时间内完成作业，倒计时结束后作业将会被提交"},
      {"lt5", 600, 65, 5, true, "08:55", "请在剩余时间内完成练习，倒计时结束后练习将会被提交"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    tag_HomeworkItem h = Record(c.id, "1");
    h.LimitTime = c.limit;
    h.UseTime = c.used;
    h.Complete = c.complete;
    Store({h});
    // Created before the tip, whose wording changes from homework to practice when a window of
    // this class exists. It is destroyed at the end of the round so that it can't affect the next
    // tip.
    HWND plan = c.plan ? PlainWindow("StudyPlanFrame", &::DefWindowProc) : nullptr;
    auto* tip = Make<CLimitTimeTipFrame>("CLimitTimeTipFrame", FrameArgs::Of(CString(c.id)));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(TextOf(tip, "LblLimit"), c.shown);
    EXPECT_EQ(TextOf(tip, "LblMsg"), c.message);
    EXPECT_EQ(TextOf(tip, "LblTitle"), c.plan ? "本练习为限时练习" : "本作业为限时作业");
    EXPECT_EQ(TextOf(tip, "BtnClose"), c.plan ? "开始做练习" : "开始做作业");
    ::DestroyWindow(tip->GetHWND());
    if (plan != nullptr) ::DestroyWindow(plan);
  }
  // Run modally over its owner until "BtnClose" ends it with 1.
  auto* tip = Make<CLimitTimeTipFrame>("CLimitTimeTipFrame", FrameArgs::Of(CString("lt1")));
  CPaintManagerUI& pm = tip->PaintManager();
  // Posted before ShowModal, which does not return until the window ends. The modal loop is what
  // runs the click, and the captured reference stays valid because the frame lives until then.
  CMessageWindow::Post(nullptr, [&pm] { pm.SendNotify(pm.FindControl("BtnClose"), "click"); });
  EXPECT_EQ(tip->ShowModal(), 1u);
}

}  // namespace

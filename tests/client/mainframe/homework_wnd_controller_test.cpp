// The homework tab: card texts, badges and stars, when the list is requested, the cards of each
// sub-tab, the late-submission hint and the opening of a homework.
#include "client/core/module_names.h"
#include "client/core/window_messages.h"
#include "client/mainframe/homework_wnd_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <string>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/core/time_util.h"
#include "client/db/homework_context.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/page_frame_openers.h"
#include "tests/client/mainframe/testutil/test_frame.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/own_controls.h"

using namespace DuiLib;

namespace {

// The card's deadline is the service's time, UTC+8, whatever the machine's zone, and agrees with
// the homework's own page (which shows it through the same shift).
TEST(HomeworkCard, TheDeadlineIsTheServicesTimeOnAnyMachineZone) {
  const char* saved = std::getenv("TZ");
  // The value is copied because setenv may overwrite the storage that getenv returned. After this,
  // saved only tells a variable that was unset from one that was set but empty.
  const std::string before = saved != nullptr ? saved : "";
  struct Case {
    std::int64_t end;
    const char* text;
  } cases[] = {
      {1700000000, "11月15日06:13分截止"},  // 2023-11-14 22:13:20 UTC
      {1704038400, "1月1日00:00分截止"},    // 2023-12-31 16:00 UTC: the next year in UTC+8
      {1688140799, "6月30日23:59分截止"},   // 2023-06-30 15:59:59 UTC, summer time in New York
  };
  // These zones lie on both sides of UTC+8, so a text made from local time would agree only in
  // Asia/Shanghai. The C library rereads TZ at tzset, so both calls are needed for each zone.
  for (const char* zone : {"UTC", "America/New_York", "Asia/Shanghai", "Pacific/Kiritimati"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    for (const Case& c : cases) {
      tag_HomeworkItem h;
      // Expire = 1 selects the calendar form of the deadline instead of the countdown.
      h.Expire = 1;
      h.End = c.end;
      // The clock is an hour past the deadline, yet the date still shows. For 1700000000 the shift
      // gives 06:13:20 on 15 November, and the seconds are dropped.
      EXPECT_EQ(homework_card::DeadlineText(h, c.end + 3600), c.text) << zone << " " << c.end;
      // The homework's own page: "%Y-%m-%d %H:%M" of the same instant.
      const CString page = CTimeUtil::FormatTimestamp(c.end, true, "%H:%M");
      // Only hour and minute are compared, because the two pages write the date differently: the
      // card has "1月1日" where the other has "01-01".
      EXPECT_NE(homework_card::DeadlineText(h, c.end).Find(page.GetString()), -1) << zone;
    }
  }
  // TZ belongs to the whole process, so later tests would inherit the last zone of the loop. The
  // checks above are EXPECTs, which do not return early, so this restore is reached even when one
  // fails.
  if (saved != nullptr) {
    ::setenv("TZ", before.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(HomeworkCard, BadgesHintsDeadlinesAndScores) {
  struct Badge {
    int count;
    const char* text;
    bool isLong;
  };
  // The cases sit at the edges: nothing for 0, the long form from two digits on, and the cap from
  // 100 on.
  for (const Badge& b : {Badge{0, "", false}, Badge{9, "9", false}, Badge{10, "10", true}, Badge{99, "99", true},
                         Badge{100, "99+", true}}) {
    bool isLong = false;
    EXPECT_EQ(homework_card::BadgeText(b.count, &isLong), b.text) << b.count;
    // With a count of 0 the text is empty, so the value of the flag is left open.
    if (b.count > 0) EXPECT_EQ(isLong, b.isLong) << b.count;
  }
  EXPECT_EQ(homework_card::RepayHintText(5), "5个作业可以补交");
  EXPECT_EQ(homework_card::RepayHintText(100), "99+个作业可以补交");

  tag_HomeworkItem h;
  const std::int64_t now = 1700000000;
  // A negative remainder is shown as zeros, not as minus ten minutes.
  h.End = now - 600;  // passed while the list was shown
  EXPECT_EQ(homework_card::DeadlineText(h, now), "0天0小时0分后截止");
  // The odd 30 seconds are dropped, not rounded up to a fourth minute.
  h.End = now + 86400 + 2 * 3600 + 3 * 60 + 30;
  EXPECT_EQ(homework_card::DeadlineText(h, now), "1天2小时3分后截止");
  // The same item and clock now give the calendar form. The countdown ends in "分后截止", so finding
  // "分截止" tells the two apart.
  h.Expire = 1;
  EXPECT_NE(homework_card::DeadlineText(h, now).Find("分截止"), -1);

  struct Score {
    const char* first;
    double point, avg, total;
    const char* score;
    const char* full;
  };
  // FirstColumnID decides which numbers count. "9" shows the average, 80.4 as 80, out of 100
  // although TotalPoint is 50. "4" shows the zero Point and not the average of 70. "8" rounds 21.6
  // to 22 out of its own total, while "30" keeps the half of 12.5.
  for (const Score& s : {Score{"9", 40, 80.4, 50, "80", "100"}, Score{"4", 0, 70, 0, "0", "100"},
                         Score{"8", 21.6, 0, 30, "22", "30"}, Score{"30", 12.5, 0, 20, "12.5", "20"}}) {
    tag_HomeworkItem item;
    item.FirstColumnID = s.first;
    item.Point = s.point;
    item.AvgPoint = s.avg;
    item.TotalPoint = s.total;
    CString score, full;
    homework_card::ScoreTexts(item, &score, &full);
    EXPECT_EQ(score, s.score) << s.first;
    EXPECT_EQ(full, s.full) << s.first;
  }
  // The name becomes part of an image file name, so one with a path step or a quote gives an empty
  // string instead of an image.
  EXPECT_EQ(homework_card::SymbolPaperImage("../x"), "");
  EXPECT_EQ(homework_card::SymbolPaperImage("a'b"), "");
  EXPECT_NE(homework_card::SymbolPaperImage("P12").Find("Icon_Paper_P12.png"), -1);
}

class HomeworkPageTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    RegisterOwnControls();
    RegisterHomeworkController(controllerMakers_);
    // The ClassID makes this a student with a class. A row without one leads to the add-teacher
    // page instead of the list.
    ResourceRow row;
    row.ID = "item1";
    row.ClassID = "c1";
    row.ClassName = "3";
    resourceRows_.SetCurrentUserInfo(row);
    frame_ = OpenMain();
    // The page has to stand in "SortOption" before a tab is selected, because the controls are
    // looked up by name in the frame.
    static_cast<CContainerUI*>(Find(frame_, "SortOption"))->Add(new CCommonControlUI("Homework"));
    ui_.PumpUntilIdle();
    // The controller reads the same page_ that the scripted feed below fills, and shares the run's
    // hint flag. The fixture keeps a plain pointer to call it by and does not delete it.
    controller_ = new CHomeworkWndController(&frame_->PaintManager(), MainOpeners(), session_, resourceRows_, &page_,
                                             run_.repayHintDue);
    frame_->Pages().SetController(controller_);
    // This stands in for the request to the service. It notes "page/status" and publishes rows_,
    // repay_ and badge_ before it returns, so a test sets those three first and then selects a
    // tab.
    HomeworkPageFeeds::postLoad = [this](int page, int status, int, int pageSize, const CString&) {
      requests_.push_back(std::to_string(page) + "/" + std::to_string(status));
      EXPECT_EQ(pageSize, 10);
      HomeworkContext& ctx = page_;
      // The lock is held to the end of the lambda, so a reader that takes it sees the items and
      // their counts change together.
      vek::MutexLock lock(ctx.lock);
      ctx.offset = page;
      ctx.status = status;
      ctx.items = rows_;
      ctx.allCount = static_cast<int>(rows_.size());
      ctx.toOvertimeCount = repay_;
      ctx.todoCount = badge_;
    };
  }
  void TearDown() override {
    // Work still queued runs while the feed and the frame exist. The feed is reset next because
    // its lambda captures this fixture, and the base takes down the window last.
    ui_.PumpUntilIdle();
    HomeworkPageFeeds::Reset();
    MainFrameFixture::TearDown();
  }
  void Select(const char* tab) {
    // No click is simulated: the notification is built by hand and given straight to the
    // controller. For "ToBeDone" the sender is the control "Homework_ToBeDone".
    TNotifyUI msg;
    msg.sType = "selectchanged";
    msg.pSender = Find(frame_, (std::string("Homework_") + tab).c_str());
    controller_->Notify(tab, 0, msg);
  }
  static tag_HomeworkItem Row(const char* id, const char* first, double avg) {
    tag_HomeworkItem h;
    h.HomeworkID = id;
    h.FirstColumnID = first;
    h.FirstColumnName = "听力";
    h.Name = id;
    // Both scores get the same value, so the card shows it whichever of the two its column uses.
    h.AvgPoint = avg;
    h.Point = avg;
    h.TotalPoint = 100;
    h.Status = 1;
    // The deadline is an hour ahead and Expire is left alone, so these cards show the countdown.
    h.End = static_cast<std::int64_t>(std::time(nullptr)) + 3600;
    return h;
  }
  // The card of a homework id.
  CControlUI* Card(const char* id) {
    auto* list = static_cast<CContainerUI*>(Find(frame_, "Homework_ItemListLayout"));
    if (list == nullptr) return nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
      // The id is kept as user data on the inner button, but the whole list entry is returned so
      // that Sub can search all parts of the card.
      CControlUI* item = frame_->PaintManager().FindSubControlByName(list->GetItemAt(i), "Homework_WorkItem");
      if (item != nullptr && item->GetUserData() == id) return list->GetItemAt(i);
    }
    return nullptr;
  }
  std::string Sub(CControlUI* card, const char* name) {
    CControlUI* c = card != nullptr ? frame_->PaintManager().FindSubControlByName(card, name) : nullptr;
    // The marker keeps an absent control apart from one whose text is empty.
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }
  bool Called(const std::string& text) const {
    // Any recorded call containing the text counts, however old, so a check that something did not
    // happen again needs frames_.calls cleared first.
    for (const std::string& c : frames_.calls) {
      if (c.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The controller is given the address of this table, so it is a member and not a local of the
  // one test that uses it.
  PageFrameOpeners pageFrames_;
  CMainFrameWnd* frame_ = nullptr;
  CHomeworkWndController* controller_ = nullptr;
  std::vector<std::string> requests_;
  // The run's homework list page in view: the scripted loads publish into it, the tab shows it.
  HomeworkContext page_;
  // What the next scripted load publishes: the rows, then the late-submission count and the to-do
  // count.
  std::vector<tag_HomeworkItem> rows_;
  int repay_ = 0;
  int badge_ = 0;
};

TEST_F(HomeworkPageTest, SameTabAndPageAreNotRequestedTwice) {
  Select("ToBeDone");
  Select("ToBeDone");
  EXPECT_EQ(requests_, (std::vector<std::string>{"0/1"}));
  // RefreshTabs drops the memory of what was last requested, so the same tab loads again: "0/1"
  // appears a second time before the "0/2" of the completed tab.
  controller_->RefreshTabs();
  Select("ToBeDone");
  Select("Completed");
  EXPECT_EQ(requests_, (std::vector<std::string>{"0/1", "0/1", "0/2"}));
}

TEST_F(HomeworkPageTest, CardsShowScoresStarsAndBadges) {
  // 50 and 49.9 lie on either side of a step: the third star is half at 50 and off at 49.9, so the
  // score must not be rounded before the stars are chosen.
  rows_ = {Row("h95", "30", 95), Row("h50", "30", 50), Row("h49", "30", 49.9)};
  badge_ = 10;
  Select("ToBeDone");
  struct Stars {
    const char* id;
    const char* last;
    const char* third;
  };
  for (const Stars& s : {Stars{"h95", "Star_On", "Star_On"}, Stars{"h50", "Star_Off", "Star_Half"},
                         Stars{"h49", "Star_Off", "Star_Off"}}) {
    CControlUI* card = Card(s.id);
    ASSERT_NE(card, nullptr) << s.id;
    CControlUI* five = frame_->PaintManager().FindSubControlByName(card, "Homework_ItemStar5");
    CControlUI* three = frame_->PaintManager().FindSubControlByName(card, "Homework_ItemStar3");
    EXPECT_NE(std::string(five->GetBkImage()).find(s.last), std::string::npos) << s.id;
    EXPECT_NE(std::string(three->GetBkImage()).find(s.third), std::string::npos) << s.id;
  }
  // The score text carries markup, so the number is looked for between its tags, which also rules
  // out a longer number that contains 95.
  EXPECT_NE(Sub(Card("h95"), "Homework_Score").find(">95<"), std::string::npos);
  EXPECT_EQ(Sub(Card("h95"), "Homework_Type"), "听力");
  EXPECT_NE(Sub(Card("h95"), "Homework_Time").find("后截止"), std::string::npos);
  // Ten has two digits, so the long badge shows and the short one is hidden.
  EXPECT_TRUE(Find(frame_, "Homework_BadgeLong")->IsVisible());
  EXPECT_EQ(TextOf(frame_, "Homework_BadgeLong"), "10");
  EXPECT_FALSE(Find(frame_, "Homework_BadgeShort")->IsVisible());
  // The count of homework to do sits beside its tab, not beside the expired one.
  ui_.PumpUntilIdle();
  const RECT todo = Find(frame_, "Homework_ToBeDone")->GetPos();
  const RECT badge = Find(frame_, "Homework_BadgeLong")->GetPos();
  EXPECT_EQ(badge.left, todo.right);
  // The +1 allows the badge to touch the next tab but not to overlap it.
  EXPECT_LT(badge.right, Find(frame_, "Homework_Completed")->GetPos().left + 1);
}

TEST_F(HomeworkPageTest, AFinishedCardOffersItsResultAndAnOpenOneTheWork) {
  rows_ = {Row("done", "30", 80), Row("half", "30", 0), Row("new", "30", 0)};
  // Status 0 marks unfinished work. Complete then picks the line: 40 gives "已完成40%", and a row
  // where it was never set gives "待完成".
  rows_[1].Status = 0;
  rows_[1].Complete = 40;
  rows_[2].Status = 0;
  Select("ToBeDone");
  const struct {
    const char* id;
    const char* button;
    const char* state;  // the completion line of an unfinished one
  } cards[] = {{"done", "查看详情", nullptr}, {"half", "去完成", "已完成40%"}, {"new", "去完成", "待完成"}};
  for (const auto& c : cards) {
    ASSERT_NE(Card(c.id), nullptr) << c.id;
    EXPECT_EQ(Sub(Card(c.id), "Homework_WorkItem"), c.button) << c.id;
    if (c.state != nullptr) EXPECT_EQ(Sub(Card(c.id), "Homework_Complete_Rate"), c.state) << c.id;
  }
}

TEST_F(HomeworkPageTest, LateSubmissionTabLeavesOutWithdrawnHomework) {
  rows_ = {Row("on", "30", 0), Row("off", "30", 0)};
  rows_[0].AllowOvertime = 1;
  // The load delivers both rows, so it is the tab itself that leaves out the one with Offline set.
  rows_[1].Offline = 1;
  Select("Repay");
  EXPECT_NE(Card("on"), nullptr);
  EXPECT_EQ(Card("off"), nullptr);
  EXPECT_EQ(Sub(Card("on"), "ExtInfo"), "补交");
  EXPECT_FALSE(Find(frame_, "Homework_BadgeShort")->IsVisible()) << "no badge in the late tab";
}

TEST_F(HomeworkPageTest, EmptyTabsAndTheStudentWithoutClass) {
  Select("Completed");
  EXPECT_EQ(TextOf(frame_, "Homework_NoItemTip"), "没有已完成的作业");
  EXPECT_EQ(Find(frame_, "Homework_GetWork"), nullptr) << "an empty list offers nothing to click";
  // The date and 刷新 keep their place at the right of their line, whatever shows beside them.
  for (const char* side : {"Homework_TeacherInfoLayout", "Homework_ToBeRepayLayout"}) Find(frame_, side)->SetVisible(false);
  ui_.PumpUntilIdle();
  CControlUI* refresh = Find(frame_, "Homework_Refresh");
  EXPECT_EQ(refresh->GetPos().right, refresh->GetParent()->GetPos().right);
  ResourceRow row;
  row.ID = "item1";
  // This replaces the fixture's row by one without a ClassID, so the next selection shows the page
  // for adding a teacher.
  resourceRows_.SetCurrentUserInfo(row);
  Select("ToBeDone");
  EXPECT_NE(Find(frame_, "Homework_AddTeacher2"), nullptr);
  EXPECT_EQ(TextOf(frame_, "Homework_TeacherInfo"), "未绑定老师");
}

TEST_F(HomeworkPageTest, LateSubmissionHintOnceAndCapped) {
  // 100 is just above the cap: the passing hint says "99+", while the line on the page gives the
  // exact number.
  repay_ = 100;
  Select("ToBeDone");
  EXPECT_TRUE(Called("ShowTips Homework\\Bg_Orange.png 99+个作业可以补交"));
  frames_.calls.clear();
  Select("Expired");
  EXPECT_FALSE(Called("ShowTips")) << "once per run";
  EXPECT_TRUE(Find(frame_, "Homework_ToBeRepayLayout")->IsVisible());
  EXPECT_EQ(TextOf(frame_, "Homework_ToBeSubmitCount"), "你有100个作业待补交，去看看");
  // The tab opened again in the same run is a new controller over the run's flag: no second hint.
  controller_ = new CHomeworkWndController(&frame_->PaintManager(), MainOpeners(), session_, resourceRows_, &page_,
                                           run_.repayHintDue);
  frame_->Pages().SetController(controller_);
  Select("ToBeDone");
  // The calls were last cleared before the expired tab was selected, so this covers that tab and
  // the new controller together.
  EXPECT_FALSE(Called("ShowTips")) << "once per run, not once per tab";
}

TEST_F(HomeworkPageTest, OpeningRefusesGradedReadingAndPendingRecordings) {
  // Exec gives the number of rows changed, so a failed insert stops the test here and not in a
  // later, misleading check.
  ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, FirstColumnID, Type) values('g1', '119', 1)"), 1);
  TNotifyUI msg;
  msg.sType = "click";
  // The button is in no window, so the test owns it and deletes it at the end. The handler needs
  // only its user data, the id of the homework to open.
  auto* button = new CButtonUI;
  button->SetUserData("g1");
  msg.pSender = button;
  controller_->Notify("WorkItem", 0, msg);
  EXPECT_TRUE(Called("分级阅读作业不支持在电脑端练习"));

  // The queue's rows are the active resource's account's (stu1), not the signed-in phone's.
  UserRow user;
  user.Account = "13800000000";
  session_.SetAccount(user);
  ResourceRow resource;
  resource.ID = "r1";
  resource.Account = "stu1";
  resourceRows_.SetCurrentUserInfo(resource);
  ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, FirstColumnID, Type) values('p1', '30', 1)"), 1);
  // The waiting recording is filed under stu1. A search by the signed-in phone number would find
  // nothing and let the homework open.
  ASSERT_EQ(Exec("insert into RecDataForUpload(UserID, HomeworkID, IsUploadRec, IsMissed) values('stu1', 'p1', 0, 0)"), 1);
  button->SetUserData("p1");
  controller_->Notify("WorkItem", 0, msg);
  EXPECT_TRUE(Called("ShowWarning 分数同步中，请稍候再试 3000"));
  MSG posted;
  // A refusal must also leave no page jump in the main window's queue.
  EXPECT_FALSE(::PeekMessage(&posted, main_, WM_MAIN_PAGE_JUMP, WM_MAIN_PAGE_JUMP, PM_NOREMOVE));
  delete button;
  resourceRows_.ClearCurrentUserInfo();
  session_.SetAccount(UserRow());
}

TEST_F(HomeworkPageTest, OpeningAPaperHomeworkPostsItsPage) {
  // Set_ID 777 leads to the resource whose PaperPubNo is 777. That row supplies the type, which
  // gives the module name, and the paper's title.
  ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, FirstColumnID, Type, Set_ID) values('w1', '30', 1, '777')"), 1);
  ASSERT_EQ(Exec("insert into ResourceDetail(ResID, PaperPubNo, Type, PaperName) values('R1', '777', '3', 'Paper')"), 1);
  Select("ToBeDone");
  TNotifyUI msg;
  msg.sType = "click";
  auto* button = new CButtonUI;
  button->SetUserData("w1");
  msg.pSender = button;
  controller_->Notify("WorkItem", 0, msg);
  delete button;
  MSG posted;
  // The message is taken off the queue because its wParam owns a heap object. The unique_ptr frees
  // it here, and the main window must not receive the same pointer later.
  ASSERT_TRUE(::PeekMessage(&posted, main_, WM_MAIN_PAGE_JUMP, WM_MAIN_PAGE_JUMP, PM_REMOVE));
  std::unique_ptr<PageJumpRequest> jump(reinterpret_cast<PageJumpRequest*>(posted.wParam));
  EXPECT_EQ(jump->homeworkId, "w1");
  EXPECT_EQ(jump->text3, "777");
  EXPECT_EQ(jump->moduleName, ModuleNames::GetModuleNameByType("3"));
  EXPECT_EQ(jump->text2, "Paper");
  EXPECT_TRUE(controllerMakers_.IsInstanceOf("CHomeworkWndController", controller_));
}

TEST_F(HomeworkPageTest, ExpiredAtSubmitNoticeOverAnOpenWorkWindow) {
  controller_->ShowExpiredAtSubmit();  // no work window open: no notice
  EXPECT_FALSE(Called("提交作业时过期或失效"));
  controller_->HandOpeners(controller_->FrameOpeners(), &pageFrames_);  // a table whose row the test replaces
  // Opener 1261 now shows a plain test window, which serves as the open work window that the
  // notice requires.
  pageFrames_.Set(1261, [](const MainWndMsgParam&, const MainWndMsgExtra*, LPARAM) {
    mainframetest::TestFrame* frame = mainframetest::TestFrame::Open();
    ::ShowWindow(frame->GetHWND(), SW_SHOW);
    return frame;
  });
  ASSERT_TRUE(controller_->ShowFrame(1261, new MainWndMsgParam, 0));
  ::SendMessage(main_, 1266, 0, 0);
  // The notice waits on a helper thread until no loading window is open.
  for (int i = 0; i < 500 && !Called("提交作业时过期或失效"); ++i) {
    // The wait is at most 500 rounds of 10 ms, about five seconds. Pumping in each round lets the
    // window thread run what the helper thread hands to it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ui_.PumpUntilIdle();
  }
  EXPECT_TRUE(Called("ShowInfo 提交作业时过期或失效，无法继续练习。 我知道了 modal"));
  int notices = 0;
  // The loop above ends at the first match, so the matches are counted to show that the notice was
  // not given twice.
  for (const std::string& c : frames_.calls) notices += c.find("提交作业时过期") != std::string::npos;
  EXPECT_EQ(notices, 1);
}

}  // namespace

namespace {

// The shipped homework and module page layouts hold every control the controllers look up.
class HomeworkLayoutsTest : public mainframetest::MainFrameFixture {};

TEST_F(HomeworkLayoutsTest, ShippedLayoutsNameEveryControlUsed) {
  RegisterOwnControls();
  CMainFrameWnd* frame = OpenMain();
  auto* sort = static_cast<CContainerUI*>(Find(frame, "SortOption"));
  sort->Add(new CCommonControlUI("Homework"));
  // These parts are separate layouts, so they are put beside the page to let one search of the
  // frame find every name below.
  for (const char* part : {"Homework\\Homework_NoTeacher", "Homework\\Homework_NoListItem",
                           "Homework\\Homework_HwToRepay", "Homework\\Homework_WorkListItem",
                           "Homework\\Homework_WorkSingleItem"}) {
    auto* built = new CCommonControlUI(part);
    EXPECT_GT(built->GetCount(), 0) << part;
    sort->Add(built);
  }
  for (const char* name :
       {"Homework_TeacherInfo", "Homework_BadgeLong", "Homework_BadgeShort", "Homework_DateInfo", "Homework_ToBeDone",
        "Homework_Completed", "Homework_Expired", "Homework_Repay", "Homework_TabHomeworkOption", "PagHomeworkLayout",
        "Homework_SortListItemCtrl", "Homework_TeacherInfoLayout", "Homework_ToBeRepayLayout",
        "Homework_ToBeSubmitCount", "SortOptionItems", "Homework_AddTeacher2", "Homework_NoItemTip",
        "Homework_RepayTip", "Homework_ItemListLayout", "Homework_WorkItemLayout", "Homework_WorkItem",
        "Homework_WorkItemContainer", "Homework_Type", "Homework_Name_Layout", "Homework_Name", "Homework_Score",
        "Homework_Complete_Rate", "Homework_Time", "Homework_Price", "Homework_Region", "TbUnderPannel", "ExtInfo",
        "LblFail", "Homework_ItemStar1", "Homework_ItemStar5"}) {
    EXPECT_NE(Find(frame, name), nullptr) << name;
  }
  // GetInterface gives null for a control of another kind, so this checks the control's type and
  // not just its name.
  EXPECT_NE(Find(frame, "PagHomeworkLayout")->GetInterface("PagingLayout"), nullptr);
  for (const char* page : {"Examine", "Write", "Listen", "Practice", "Follow", "Word", "Text", "Essay", "ListenClass"}) {
    auto* built = new CCommonControlUI(page);
    sort->Add(built);
    // The search starts at the page just built: the pages share these names and stay in the frame,
    // so a search of the whole frame could find an earlier page's control.
    CControlUI* bar = frame->PaintManager().FindSubControlByName(built, "FloatSortItems");
    ASSERT_NE(bar, nullptr) << page;
    EXPECT_NE(bar->GetInterface("FloatLayout"), nullptr) << page;
    EXPECT_NE(frame->PaintManager().FindSubControlByName(built, "Content_Title"), nullptr) << page;
  }
}

// The to-do list's later pages carry the deadline of the list's current homework; other lists
// and a first page after a tab change carry none.
TEST_F(HomeworkPageTest, ToDoPagesCarryTheEndTimeCursor) {
  std::vector<std::string> cursors;
  // This copy is taken before the feed is replaced. A wrapper that called
  // HomeworkPageFeeds::postLoad itself would recurse without end.
  auto recorded = HomeworkPageFeeds::postLoad;
  HomeworkPageFeeds::postLoad = [&](int page, int status, int less, int size, const CString& cursor) {
    recorded(page, status, less, size, cursor);
    cursors.push_back(cursor.str());
    HomeworkContext& ctx = page_;
    // The fixture's feed released this lock when it returned, so taking it again here cannot
    // deadlock.
    vek::MutexLock lock(ctx.lock);
    // Only a first page sets the current homework, so a later page has to send the deadline that
    // the first one left.
    if (page == 0) {
      ctx.current = tag_HomeworkItem();
      ctx.current.End = 1709251200;
    }
  };
  Select("ToBeDone");
  controller_->LoadPage(1);
  Select("Completed");
  controller_->LoadPage(1);
  // In order: to-do pages 0 and 1, then completed pages 0 and 1. The last is empty although its
  // first page set the same End, so the status decides and not merely a stored deadline.
  EXPECT_EQ(cursors, (std::vector<std::string>{"", "1709251200", "", ""}));
}

}  // namespace

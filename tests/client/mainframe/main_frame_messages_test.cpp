// The main window's message table: its own rows, the rows of features still to come (each frees
// what it is given: ASan reports a leak or a double free) and what falls through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/homework_time.h"
#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/update_choose_thread.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/msg_detail.h"
#include "client/mainframe/page_frame_openers.h"
#include "client/mainframe/prediction_controller.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/server/log_collector.h"
#include "client/server/user_account.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tools/fakeservice/http_server.h"

#include <chrono>
#include <mutex>
#include <thread>

using namespace DuiLib;
using mainframetest::MainFrameFixture;

namespace {

// Makes the new[] copy that the char text rows take over and free. A test must not use or free the
// pointer once it is sent; rows that expect a CString need a new CString instead.
char* HeapText(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = '\0';
  return copy;
}

class MainFrameMessagesTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    frame_ = OpenMain();
  }
  // Returns the result of the message itself. The queue is run afterwards, so whatever the row
  // posted has also been done when the test looks at the window.
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    LRESULT r = ::SendMessage(main_, message, wParam, lParam);
    ui_.PumpUntilIdle();
    return r;
  }
  // Lev1_mc is the module by which record commands find their practice window. The paper id is the
  // number read from the publish number, so publish numbers given here should be numeric.
  void AddPaper(const char* pubNo, const char* lev1) {
    PaperRow paper;
    paper.PaperID = std::atoi(pubNo);
    paper.Publish_no = pubNo;
    paper.Lev1_mc = lev1;
    ASSERT_EQ(CPaperTable::insertPaper(paper), 1);
  }

  CMainFrameWnd* frame_ = nullptr;
};

TEST_F(MainFrameMessagesTest, CaptionDoubleClickNeverMaximises) {
  EXPECT_EQ(Send(WM_NCLBUTTONDBLCLK, HTCAPTION, 0), 0);
  EXPECT_FALSE(::IsZoomed(main_));
}

// A practice window of the test: keeps what 1137 relays to it.
struct Receiver {
  std::vector<std::vector<std::string>> texts;
  std::vector<LPARAM> commands;
  // The lambda captures this, and the window is given the address of the handler, so a Receiver
  // must stay where it is and outlive its window.
  wintest::Handler handler = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // Everything else gets the default treatment, which the window needs for its creation,
    // activation and destruction.
    if (m != WM_RECORD_COMMAND) return DefWindowProc(h, m, w, l);
    auto* relayed = reinterpret_cast<std::vector<CString>*>(w);
    std::vector<std::string> row;
    for (const CString& t : *relayed) row.push_back(t.GetString());
    // The relayed vector belongs to the receiving window, so it is freed here once its texts are
    // copied.
    delete relayed;
    texts.push_back(row);
    commands.push_back(l);
    return 1;
  };
};

TEST_F(MainFrameMessagesTest, RecordCommandGoesToThePracticeWindowOfThePapersModule) {
  AddPaper("123", "Practice");
  AddPaper("124", "Examine");
  Receiver sync, mode, active;
  // The two titles are what the main window searches by: this one for papers of the Practice
  // module, the next for Examine. The third window has a title that matches neither.
  HWND syncWnd = wintest::MakeWindow(&sync.handler, ProductTexts::PageTitle("-同步练习"), nullptr, WS_VISIBLE);
  HWND modeWnd = wintest::MakeWindow(&mode.handler, ProductTexts::PageTitle("-练习模式"), nullptr, WS_VISIBLE);
  HWND activeWnd = wintest::MakeWindow(&active.handler, "some window", nullptr, WS_VISIBLE);
  ::SetForegroundWindow(activeWnd);
  // The last resort for an unknown paper is the active window, so the test makes sense only if
  // activation really worked.
  ASSERT_EQ(::GetActiveWindow(), activeWnd);

  // Traced: 123_4 is split into paper 123 and the rest 4, paper 123 has the module Practice, so
  // the first window gets the two parts, then the whole text, and the command 1 as lParam.
  EXPECT_EQ(Send(WM_RECORD_COMMAND, reinterpret_cast<WPARAM>(HeapText("123_4")), 1), 1);
  EXPECT_EQ(Send(WM_RECORD_COMMAND, reinterpret_cast<WPARAM>(HeapText("124_2_7")), 3), 1);
  EXPECT_EQ(Send(WM_RECORD_COMMAND, reinterpret_cast<WPARAM>(HeapText("999_1")), 2), 1) << "unknown paper";
  ASSERT_EQ(sync.texts.size(), 1u);
  EXPECT_EQ(sync.texts[0], (std::vector<std::string>{"123", "4", "123_4"}));
  EXPECT_EQ(sync.commands[0], 1);
  ASSERT_EQ(mode.texts.size(), 1u);
  EXPECT_EQ(mode.texts[0], (std::vector<std::string>{"124", "2_7", "124_2_7"})) << "split at the first _";
  ASSERT_EQ(active.texts.size(), 1u) << "no module: the active window";
  EXPECT_EQ(active.texts[0], (std::vector<std::string>{"999", "1", "999_1"}));
  EXPECT_EQ(Send(WM_RECORD_COMMAND, 0, 1), 0) << "no text";
  // Destroyed before the Receivers leave scope, since the windows still point at their handlers.
  for (HWND h : {syncWnd, modeWnd, activeWnd}) ::DestroyWindow(h);
}

TEST_F(MainFrameMessagesTest, HomeworkBadgeFollowsTheCounts) {
  // One digit fits the small 17 pixel picture, 10 needs the 26 pixel one, and 100 takes a picture
  // of its own without a text. The second count matters only when the first is 0 and then gives a
  // plain 10 pixel dot. Without a class nothing shows, even with counts of 5 and 3.
  const struct {
    bool hasClass;
    int count, second;
    bool visible;
    const char* image;
    const char* text;
    int width, height;
  } cases[] = {
      {true, 9, 0, true, "NewMain\\Icon_RedPoint.png", "9", 17, 17},
      {true, 10, 0, true, "NewMain\\Icon_RedPoint_Big.png", "10", 26, 17},
      {true, 100, 0, true, "NewMain\\Icon_RedPoint_Other.png", "", 26, 17},
      {false, 5, 3, false, nullptr, nullptr, 0, 0},
      {true, 0, 0, false, nullptr, nullptr, 0, 0},
      {true, 0, 2, true, "NewMain\\Icon_RedPoint.png", "", 10, 10},
  };
  for (const auto& c : cases) {
    ResourceRow record;
    record.ClassName = c.hasClass ? "三" : "";
    resourceRows_.SetCurrentUserInfo(record);
    feeds_.homeworkNewCount.store(c.count);
    feeds_.homeworkSecondCount.store(c.second);
    Send(1154);
    CControlUI* badge = Find(frame_, "Homework_Dot");
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->IsMouseEnabled());
    EXPECT_EQ(badge->IsVisible(), c.visible) << c.count << " " << c.second;
    // Hidden rows have null for image and text, which must not reach the string comparisons below.
    if (!c.visible) continue;
    EXPECT_EQ(std::string(badge->GetBkImage()), c.image) << c.count;
    EXPECT_EQ(std::string(badge->GetText()), c.text) << c.count;
    EXPECT_EQ(badge->GetFixedWidth(), c.width) << c.count;
    EXPECT_EQ(badge->GetFixedHeight(), c.height) << c.count;
  }
}

TEST_F(MainFrameMessagesTest, ReturnButtonKeepsItsPageOnAnEmptyText) {
  CControlUI* back = Find(frame_, "Return");
  ASSERT_NE(back, nullptr);
  // The wParam is a heap CString with the page to return to, which the row frees; the lParam shows
  // or hides the button. The page name is kept as the button's user data.
  EXPECT_EQ(Send(1246, reinterpret_cast<WPARAM>(new CString("Homework")), 1), 1);
  EXPECT_TRUE(back->IsVisible());
  EXPECT_EQ(std::string(back->GetUserData()), "Homework");
  // The current tab: an option outside the tab bars, whose selection opens no page.
  auto* home = static_cast<COptionUI*>(Find(frame_, "Main_ExamineBtn"));
  ASSERT_NE(home, nullptr);
  // The second argument keeps the selection from raising its event, so only the mark is set and no
  // page change starts from here.
  home->Selected(true, false);
  frame_->Pages().SetCurrentOption(home);
  EXPECT_EQ(Send(1246, reinterpret_cast<WPARAM>(new CString()), 1), 1);
  EXPECT_EQ(std::string(back->GetUserData()), "Homework") << "an empty text keeps the page";
  EXPECT_FALSE(home->IsSelected()) << "the current tab is deselected";
  EXPECT_EQ(Send(1246, reinterpret_cast<WPARAM>(new CString("Me")), 0), 1);
  EXPECT_FALSE(back->IsVisible());
  EXPECT_EQ(std::string(back->GetUserData()), "Me");

  // The home tab of the tab bar under a module page opened from the home page: it loses its mark,
  // and the module's page and controller stay (the deselection switches to no page).
  auto* homepage = static_cast<COptionUI*>(Find(frame_, "Homepage"));
  ASSERT_NE(homepage, nullptr);
  homepage->Selected(true, false);
  frame_->Pages().SetCurrentOption(homepage);
  // Kept only to compare the addresses afterwards: a reopened page would show up as a different
  // controller or a different first item.
  const CWndController* module = frame_->Pages().Current();
  CContainerUI* pages = static_cast<CContainerUI*>(Find(frame_, "SortOption"));
  ASSERT_NE(pages, nullptr);
  const int shown = pages->GetCount();
  // The page container may be empty here, so the first item is read, and compared at the end, only
  // if there is one.
  const CControlUI* page = shown > 0 ? pages->GetItemAt(0) : nullptr;
  EXPECT_EQ(Send(1246, reinterpret_cast<WPARAM>(new CString()), 1), 1);
  EXPECT_FALSE(homepage->IsSelected());
  EXPECT_TRUE(back->IsVisible());
  EXPECT_EQ(frame_->Pages().Current(), module);
  ASSERT_EQ(pages->GetCount(), shown);
  if (shown > 0) EXPECT_EQ(pages->GetItemAt(0), page);
}

TEST_F(MainFrameMessagesTest, SmallRowsShowAndHideTheirControls) {
  // For 1144 the lParam is a switch: 1 shows, 0 hides, and 7 must leave the dot as it was, which
  // is why it is sent while the dot is visible.
  Send(1144, 0, 1);
  EXPECT_TRUE(Visible(frame_, "Homework_Dot"));
  Send(1144, 0, 7);
  EXPECT_TRUE(Visible(frame_, "Homework_Dot")) << "other values do nothing";
  Send(1144, 0, 0);
  EXPECT_FALSE(Visible(frame_, "Homework_Dot"));
  // Here the wParam decides, and any count above zero such as 3 shows the dot, unlike the strict 1
  // of the row before.
  Send(1161, 3);
  EXPECT_TRUE(Visible(frame_, "RedDot_DropmenuBtn"));
  Send(1161, 0);
  EXPECT_FALSE(Visible(frame_, "RedDot_DropmenuBtn"));
  Send(1249, 0, 1);
  EXPECT_TRUE(Visible(frame_, "MessageLayout"));
  Send(1248, 2, 0);
  EXPECT_TRUE(Visible(frame_, "Main_Message_Dot"));
  Send(1248, 0, 0);
  EXPECT_FALSE(Visible(frame_, "Main_Message_Dot"));
  // 1159 carries no value of its own; it reads the feed's flag again, so the flag has to be
  // changed before the message is sent.
  feeds_.examineEntry.store(true);
  EXPECT_EQ(Send(1159), 1);
  EXPECT_TRUE(Visible(frame_, "Main_ExamineBtn"));
  feeds_.examineEntry.store(false);
  Send(1159);
  EXPECT_FALSE(Visible(frame_, "Main_ExamineBtn"));
  // The wParam 2 is the prediction kind. It travels as a value on the Track option, is picked up
  // by the page that the selection opens, and ends as the kind of its web window.
  EXPECT_EQ(Send(1244, 2), 1);
  auto* track = static_cast<COptionUI*>(Find(frame_, "Track"));
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(track->IsSelected());
  // The prediction page took the kind that rode on the option.
  auto* prediction = dynamic_cast<CPredictionController*>(frame_->Pages().Current());
  ASSERT_NE(prediction, nullptr);
  ASSERT_NE(prediction->WebWindow(), nullptr);
  EXPECT_EQ(prediction->WebWindow()->Kind(), 2);
  // Taking a value removes it, so a second take returns the given default -1. A kind left behind
  // would be used again at the next selection of the tab.
  EXPECT_EQ(PageRouter::TakeOptionValue(track, -1), -1) << "the kind is consumed";
}

TEST_F(MainFrameMessagesTest, MarkLogAndUploadRowsAreMarkedByTheirIds) {
  Exec("insert into MarkLog(LogID, IsHandled) values(7, 0)");
  Exec("insert into MarkLog(LogID, IsHandled) values(8, 0)");
  // The wParam is the log id and the lParam the new mark. Row 8 is there to show that the update
  // is limited to that id.
  Send(1148, 7, 1);
  EXPECT_EQ(Int("select IsHandled from MarkLog where LogID=7"), 1);
  EXPECT_EQ(Int("select IsHandled from MarkLog where LogID=8"), 0);
  // Marked missed, so the main window's own upload loops leave it alone.
  Exec("insert into RecDataForUpload(RecID, UserID, IsUploadData, IsUploadRec, IsUploadXml, IsMissed) "
       "values(5, 'u', 0, 0, 0, 1)");
  Send(1165, 0, 5);
  // All three upload flags started at 0, so a sum of 3 means that each of them was set to 1.
  EXPECT_EQ(Int("select IsUploadData + IsUploadRec + IsUploadXml from RecDataForUpload where RecID=5"), 3);
}

TEST_F(MainFrameMessagesTest, AccountNameLabelIsTwentyPixelsPerCharacterAndTwenty) {
  UserRow user;
  user.Account = "stu01";
  user.Name = "李小明";
  session_.SetAccount(user);
  Send(1136);
  CControlUI* name = Find(frame_, "NickName");
  EXPECT_EQ(std::string(name->GetText()), CUserUtil::GetDisplayName(session_).GetString());
  // Three characters give 20 * 3 + 20 = 80 pixels. The count is of characters, not of the bytes
  // that encode them.
  EXPECT_EQ(name->GetFixedWidth(), 20 * 3 + 20);
  session_.SetAccount(UserRow{});
}

TEST_F(MainFrameMessagesTest, SubmitQuestionAsksOverTheWorkersWindowAndSignalsTheAnswer) {
  EXPECT_EQ(Send(1178, 0), 0) << "no job";
  // Both answers take the same path: the loading window is closed first, so that it doesn't stand
  // in front of the question, and the question is then owned by the job's target window.
  for (int answer : {1, 0}) {
    frames_.calls.clear();
    frames_.confirmAnswer = answer;
    // The job lives on the stack and is passed by address: unlike the heap payloads of other rows,
    // it is not freed by the message.
    CUpdateChooseThread job{JobServices::Tables()};
    Send(1178, reinterpret_cast<WPARAM>(&job));
    ASSERT_EQ(frames_.calls.size(), 2u);
    EXPECT_EQ(frames_.calls[0], "CloseLoading 0");
    EXPECT_EQ(frames_.calls[1], "ShowConfirm {g 1}{f 0}还有题目没做完，确认提交？{/f}{/g} 提交 取消");
    EXPECT_EQ(frames_.confirmOwner, job.GetTargetWindow());
  }
}

TEST_F(MainFrameMessagesTest, LoginExpiredTellsAndRestartsIntoTheLogin) {
  // Code 20004 is the expired login: the text must be shown before the shutdown is asked for, and
  // the order of the two recorded calls checks this.
  Send(1292, 0, 20004);
  ASSERT_EQ(frames_.calls.size(), 2u);
  EXPECT_EQ(frames_.calls[0],
            "ShowInfo <p 5>您的登录已失效，如果不是您的操作，请尽快重新登录并且修改您的密码</p> 确定 modal");
  EXPECT_EQ(frames_.calls[1], "Shutdown relogin");
  frames_.calls.clear();
  Send(1292, 0, 500);
  EXPECT_EQ(frames_.calls[0], "ShowInfo  确定 modal") << "other codes: an empty text";
}

TEST_F(MainFrameMessagesTest, SymbolPaperUnknownToTheResourcesIsComingSoon) {
  // No ResourceDetail row has the publish number S77, so the lookup fails, the notice is shown and
  // the result is 0. The text is freed on this path too.
  EXPECT_EQ(Send(1185, reinterpret_cast<WPARAM>(HeapText("S77"))), 0);
  ASSERT_EQ(frames_.calls.size(), 1u);
  EXPECT_EQ(frames_.calls[0], "ShowWarning 即将开放, 敬请期待 3000");
}

// A known paper goes to the phonetic-symbol tab's feed, as does a closed answer card's text.
TEST_F(MainFrameMessagesTest, SymbolPaperAndCardTextReachTheSymbolTab) {
  // This row makes S78 a known paper; the lookup goes by PaperPubNo.
  CBaseOpr::execSql("insert into ResourceDetail(ResID, PaperPubNo, Type, PaperName) values ('R1', 'S78', '6', 'P')");
  std::vector<std::pair<UINT, std::string>> got;
  // Returning true is what makes both messages answer 1. The message number is passed along so the
  // tab can tell a paper to open from a closed card.
  feeds_.symbolPaper = [&](CWndController*, UINT message, const CString& publishNo) {
    got.emplace_back(message, publishNo.GetString());
    return true;
  };
  EXPECT_EQ(Send(1185, reinterpret_cast<WPARAM>(HeapText("S78"))), 1);
  EXPECT_EQ(Send(1195, reinterpret_cast<WPARAM>(new CString("S78"))), 1);
  // Takes away the lambda, which refers to the local vector got, and at the same time sets up the
  // case without a feed.
  feeds_.symbolPaper = nullptr;
  EXPECT_EQ(Send(1195, reinterpret_cast<WPARAM>(new CString("S78"))), 0) << "no symbol tab: nothing";
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_pair(UINT{1185}, std::string("S78")));
  EXPECT_EQ(got[1], std::make_pair(UINT{1195}, std::string("S78")));
  EXPECT_TRUE(frames_.calls.empty());
}

TEST_F(MainFrameMessagesTest, ProfileCompletionOnlyForAClassWithoutStudentName) {
  // The question needs both a class and a missing student name. A student without a class has
  // nothing to complete, and one with a name has already done it.
  const struct {
    const char* className;
    const char* student;
    bool asks;
  } cases[] = {{"3", "", true}, {"3", "小明", false}, {"", "", false}};
  for (const auto& c : cases) {
    frames_.calls.clear();
    ResourceRow record;
    record.ClassName = c.className;
    record.StudentName = c.student;
    record.Name = "七年级";
    record.TeacherFirstName = "王";
    record.TeacherGivenName = "芳";
    record.ResID = "R42";
    resourceRows_.SetCurrentUserInfo(record);
    EXPECT_EQ(Send(1285), 1);
    EXPECT_EQ(frames_.calls.size(), c.asks ? 1u : 0u) << c.className << c.student;
    if (c.asks) {
      // The frame's order: the class text, the teacher text, the resource id the change is for.
      EXPECT_EQ(frames_.calls[0], "ShowUpgradeStuInfo 七年级3班 王芳 R42");
    }
  }
}

// Rows of features still to come take their payloads: run under ASan, a leak or a double free
// fails the test.
TEST_F(MainFrameMessagesTest, EveryPayloadIsFreedWithoutTheFeature) {
  // A fresh payload for every call, because each message takes ownership of what it gets and a
  // shared one would be freed twice.
  auto param = [] { return reinterpret_cast<WPARAM>(new MainWndMsgParam); };
  auto extra = [] { return reinterpret_cast<LPARAM>(new MainWndMsgExtra); };
  auto text = [] { return reinterpret_cast<WPARAM>(new CString("x")); };
  EXPECT_EQ(Send(1202, param()), 0) << "no controller";
  EXPECT_EQ(Send(1207, param(), extra()), 0);
  EXPECT_EQ(Send(1264, param(), extra()), 0);
  EXPECT_EQ(Send(1265, param(), extra()), 0);
  // Here the lParam is the number 1 and no pointer, so the row must free the request only;
  // treating it as an extra would delete address 1.
  EXPECT_EQ(Send(1253, param(), 1), 0) << "a plain lParam stays a number";
  EXPECT_EQ(Send(1177, reinterpret_cast<WPARAM>(new PageJumpRequest), 1), 0);
  EXPECT_EQ(Send(1256, reinterpret_cast<WPARAM>(new PageJumpRequest)), 1) << "no home page made here: freed";
  EXPECT_EQ(Send(1150, text()), 1);
  // The lParam tells which type the wParam has: with 127 it is a CString, with 4 on the next line
  // a char array. Each must be freed in its own way.
  EXPECT_EQ(Send(1140, text(), 127), 1) << "paper rows free the key and find no clicked row";
  EXPECT_EQ(Send(1140, reinterpret_cast<WPARAM>(HeapText("P1")), 4), 1);
  EXPECT_EQ(Send(1213, reinterpret_cast<WPARAM>(HeapText("unknown"))), 1) << "the import job's step";
  EXPECT_EQ(Send(1195, text()), 0) << "another module";
  EXPECT_EQ(Send(1255, text()), 1);
  EXPECT_EQ(Send(1255, 0), 0);
  EXPECT_EQ(Send(1287, text()), 1);
  EXPECT_EQ(Send(1199, reinterpret_cast<WPARAM>(new MainWndTwoTexts)), 0);
  EXPECT_EQ(Send(1200, reinterpret_cast<WPARAM>(new MainWndTwoTexts)), 0);
  EXPECT_EQ(Send(1221, reinterpret_cast<WPARAM>(new int(0))), 1);
  EXPECT_EQ(Send(1157, 0, 5), 0);
  EXPECT_EQ(Send(1157, 3, 5), 1);
  EXPECT_EQ(Send(1228), 0) << "no controller";
  EXPECT_EQ(Send(1305), 1);
}

// The main window goes before its queue runs: every payload posted to it is freed once, through
// the message table (a leak or a double free is reported by the sanitizer).
TEST_F(MainFrameMessagesTest, PayloadsStillQueuedWhenTheWindowGoesAreFreed) {
  // Checks that the window the rest of the program would post to is the one under test.
  ASSERT_EQ(mainWindow_.Get(), main_);
  // From here to the destruction nothing runs the queue, so all these messages are still waiting
  // when the window goes. Send would not do: it delivers at once.
  MainRequests::PostMainMessage1246(main_, "home", true);
  MainRequests::PostOpenModuleItem(main_, "paper", "name", "sub", "extra");
  MainRequests::PostStudyPlanRequest(main_);
  auto* detail = new MSG_Detail;
  detail->homeworkIds = {"h1"};
  ASSERT_TRUE(::PostMessage(main_, WM_OPEN_NOTIFICATION, reinterpret_cast<WPARAM>(detail), 0));
  ASSERT_TRUE(::PostMessage(main_, WM_MAIN_PAGE_JUMP, reinterpret_cast<WPARAM>(new PageJumpRequest), 0));
  ASSERT_TRUE(::PostMessage(main_, WM_PAPER_ROW_REFRESH, reinterpret_cast<WPARAM>(new CString("P1")),
                            kPaperRowKeyMark));
  // This message owns two payloads, the step text and the list of failed names, and both have to
  // be freed.
  ASSERT_TRUE(::PostMessage(main_, WM_LOCAL_PAPER_PROGRESS, reinterpret_cast<WPARAM>(HeapText("endProgress")),
                            reinterpret_cast<LPARAM>(new std::vector<CString>{"a.zip"})));
  ASSERT_TRUE(::PostMessage(main_, WM_UPLOAD_STATUS, reinterpret_cast<WPARAM>(new int(2)), 0));
  ASSERT_TRUE(::PostMessage(main_, WM_RECORD_COMMAND, reinterpret_cast<WPARAM>(HeapText("1_2")), 1));
  ASSERT_TRUE(::DestroyWindow(main_));
  EXPECT_FALSE(::IsWindow(main_));
  // Runs what is left of the queue after the destruction. There is nothing further to expect here;
  // the sanitizer gives the verdict.
  ui_.PumpUntilIdle();
}

// The page frames the main window forwards carry a request, and an extra where the page-frame
// table says so: the payload table names the same kinds.
TEST(MainFramePayloadTable, PageFrameRowsMatchThePayloadTable) {
  // The frame is only constructed and never opened as a window, which is enough for its class
  // name. The objects it is given are declared before it and so outlive it.
  MainFrameFeeds feeds;
  JobServices services;
  const ProgramConfigRecord config;
  CHomeworkTime homeworkTime;
  RunState run;
  const TimerConfigRecord timers;
  SignedInSessionRecord session;
  FrameMakers makers;
  ControllerMakers controllers;
  CMainFrameWnd frame(feeds, services, WindowOpeners(), config, homeworkTime, run, timers, session, makers,
                      controllers);
  EXPECT_STREQ(frame.GetWindowClassName(), kMainWindowClass);
  // Opener rows and payload rows are separate tables. A page frame added to one and not the other,
  // or with a different extra, fails here instead of leaking a queued payload.
  for (const PageFrameRow& frame_row : PageFrameOpeners::Rows()) {
    const PayloadRow* row = PayloadRowFor(frame_row.message, kMainWindowClass);
    ASSERT_NE(row, nullptr) << frame_row.message;
    EXPECT_EQ(row->wParam, Payload::kRequest) << frame_row.message;
    EXPECT_EQ(row->lParam, frame_row.carriesExtra ? Payload::kExtra : Payload::kNone) << frame_row.message;
  }
}

// A message filter of the paint manager: sees what the table leaves unhandled.
struct Filter : IMessageFilterUI {
  std::vector<UINT> seen;
  LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& bHandled) override {
    // Numbers below WM_USER are the system's own, such as painting and mouse messages, and would
    // make the recorded list depend on the desktop.
    if (uMsg >= WM_USER) seen.push_back(uMsg);
    // The filter only watches: leaving the message unhandled lets the paint manager go on with it.
    bHandled = false;
    return 0;
  }
};

TEST_F(MainFrameMessagesTest, UnlistedNumbersAndUnhandledRowsReachThePaintManager) {
  Filter filter;
  frame_->PaintManager().AddMessageFilter(&filter);
  EXPECT_EQ(Send(1130), 0);
  Send(1144, 0, 1);  // handled, but left not handled for the paint manager
  Send(1142, 0, SW_SHOW);  // handled
  // 1130 has no row and 1144 leaves itself unhandled, so both arrive. 1142 is handled by its row
  // and must be missing.
  EXPECT_EQ(filter.seen, (std::vector<UINT>{1130, 1144}));
  // The paint manager holds the address of a local object, so it is removed before the test
  // returns.
  frame_->PaintManager().RemoveMessageFilter(&filter);
}

// Polls every 10 milliseconds for up to 20 seconds and returns false on timeout. It doesn't run
// the window queue, so it suits only work done on other threads.
bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST_F(MainFrameMessagesTest, AdvertClickIsReportedToTheLogCollector) {
  fake::HttpServer server;
  std::mutex lock;
  std::vector<std::string> bodies;
  server.AddRoute("POST", "/prod/log_collector", [&](const fake::Request& r) {
    // The route may be served on another thread than the test's, so bodies is read and written
    // under the lock.
    std::lock_guard<std::mutex> lk(lock);
    bodies.push_back(r.body);
    return fake::Reply::Text(200, "ok");
  });
  ASSERT_TRUE(server.Start());
  // Test and production host get different paths on the same server. Only the production path has
  // a route, so a report sent to the test host would never be recorded.
  LogCollector::SetLogCollectorHosts((server.BaseUrl() + "/test").c_str(), (server.BaseUrl() + "/prod").c_str());
  config_.Update([](ProgramConfig& c) { c.version = "5.1.0"; });
  UserRow user;
  user.Account = "stu01";
  session_.SetAccount(user);
  ResourceRow record;
  record.ResID = "R/9";
  resourceRows_.SetCurrentUserInfo(record);
  Filter filter;
  frame_->PaintManager().AddMessageFilter(&filter);
  // The space in the advert id and the slash in the resource id are chosen to need escaping: they
  // must arrive as ad%207 and R%2F9.
  Send(1302, reinterpret_cast<WPARAM>(new CString("ad 7")));
  EXPECT_EQ(filter.seen, (std::vector<UINT>{1302})) << "not handled";
  frame_->PaintManager().RemoveMessageFilter(&filter);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lk(lock);
    return !bodies.empty();
  }));
  // A body has arrived, but its sender may still be reading the reply; the server is stopped only
  // when no report is in flight.
  EXPECT_TRUE(WaitFor([] { return LogCollector::ReportsInFlight() == 0; }));
  const std::string body = bodies.at(0);
  // rfind with position 0 is a test for the beginning of the text. The time that follows differs
  // from run to run, so the part after it is searched for separately.
  EXPECT_EQ(body.rfind("type=Event_Click_AD&ad_id=ad%207&date_time=", 0), 0u) << body;
  EXPECT_NE(body.find("&location=4&version=5.1.0&account_id=idstu01&resourceid=R%2F9"), std::string::npos) << body;
  server.Stop();
  // The hosts are static and outlive this test, so the address of the stopped server is taken out
  // again.
  LogCollector::SetLogCollectorHosts("", "");
  session_.SetAccount(UserRow{});
}

}  // namespace

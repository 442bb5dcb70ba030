// Page switching by message and the title-bar items and badges of the main window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/core/homework_time.h"
#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "tests/client/mainframe/testutil/test_frame.h"

using namespace DuiLib;

namespace {

// Stands in for a page and turns each notification into a "type|suffix|sender" string, so a test
// can compare kind, target and order in one list. A notification without a sender leaves the last
// part empty.
class Noted : public CWndController {
 public:
  void Notify(const CString& suffix, int, TNotifyUI& msg) override {
    notes.push_back(std::string(msg.sType) + "|" + std::string(suffix) + "|" +
                    (msg.pSender != nullptr ? std::string(msg.pSender->GetName()) : ""));
  }
  std::vector<std::string> notes;
};
// A type of its own, so that a dynamic_cast can tell the registered maker's controller from any
// other page.
class MeLike : public Noted {};

class SwitchTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    frame_ = OpenMain();
  }
  void TearDown() override {
    MainFrameFixture::TearDown();
    run_.mistakesToCorrect.store(0);
    session_.SetAccount(UserRow{});
  }
  // What the page router hands the homework page: the main window's paint manager and the run's
  // session.
  ControllerInputs Homework() {
    // The inputs point into the current frame, so they are built anew for each controller and must
    // not be kept across a ReopenMain.
    ControllerInputs inputs{"", &frame_->PaintManager()};
    inputs.session = &session_;
    inputs.run = &run_;  // the run's flags (the late-submission hint's), as the page router hands them
    return inputs;
  }
  // Posted follow-ups (1246 with its heap text) are delivered before the next step.
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) {
    // The handler's own result is taken before pumping. A test that wants to find a posted message
    // still in the queue has to call ::SendMessage directly, because the pump here would already
    // have delivered it.
    const LRESULT result = ::SendMessage(main_, msg, w, l);
    ui_.PumpUntilIdle();
    return result;
  }
  // The named options in the layout's "MainOption" row (added when the row lacks them).
  void MainOptions(std::initializer_list<const char*> names) {
    auto* row = static_cast<CContainerUI*>(Find(frame_, "MainOption"));
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(row, nullptr);
    for (const char* name : names) {
      // A name already in the row is skipped, so a lookup by name cannot meet a second option of
      // the same name.
      if (frame_->PaintManager().FindSubControlByName(row, name) != nullptr) continue;
      auto* option = new COptionUI;
      option->SetName(name);
      // DuiLib keeps one selected option per group, so selecting one of the options added here
      // deselects the others.
      option->SetGroup("MainTab");
      row->Add(option);
    }
  }
  // The name must exist, since the result of Find is used at once. GetInterface gives null for a
  // control that is not an option.
  COptionUI* Opt(const char* name) { return static_cast<COptionUI*>(Find(frame_, name)->GetInterface("Option")); }

  CMainFrameWnd* frame_ = nullptr;
};

TEST_F(SwitchTest, MePageEntryThreeClicksTheMailChange) {
  controllerMakers_.Register<MeLike>("CMeWndController", [](const ControllerInputs&) { return new MeLike; });
  // The 3 in lParam leads to the mail change: the page is opened, its profile tab selected, then
  // the mail button clicked.
  EXPECT_EQ(Send(1129, 0, 3), 0);
  auto* me = dynamic_cast<MeLike*>(frame_->Pages().Current());
  ASSERT_NE(me, nullptr);
  // The profile's selection and then the click reach the new controller, by the part after "Me_".
  EXPECT_EQ(me->notes, (std::vector<std::string>{"selectchanged|Profile|Me_Profile",
                                                 "click|MyInfoModifyEmail|Me_MyInfoModifyEmail"}));
  EXPECT_EQ(TextOf(frame_, "Me_LblTitle"), "我的资料");
}

TEST_F(SwitchTest, OptionByNameUnknownLeavesNoControllerAndKnownReselects) {
  MainOptions({"Homework", "Wrongbook", "OpStudyCenter"});
  // A page is put in first, so the null controller below shows that the unknown name removed it
  // rather than that none was ever there.
  frame_->Pages().SetController(new Noted);
  // The text travels as a heap CString that the test neither keeps nor frees. The result is 1 for
  // an unknown name too, so only the router's state tells the two outcomes apart.
  EXPECT_EQ(Send(1150, reinterpret_cast<WPARAM>(new CString("Nope"))), 1);
  EXPECT_EQ(frame_->Pages().Current(), nullptr);
  EXPECT_EQ(frame_->Pages().CurrentOption(), nullptr);
  EXPECT_EQ(Send(1150, reinterpret_cast<WPARAM>(new CString("Track"))), 1);
  EXPECT_EQ(frame_->Pages().CurrentOption(), Opt("Track"));
  EXPECT_TRUE(Opt("Track")->IsSelected());
}

TEST_F(SwitchTest, HomePageJumpSelectsTheStudyCentre) {
  frame_->Identity().ShowLayout(0);
  EXPECT_EQ(Send(1237), 1);
  EXPECT_TRUE(Visible(frame_, "LyMain"));
  EXPECT_TRUE(Opt("OpStudyCenter")->IsSelected());
  EXPECT_FALSE(Opt("Homepage")->IsSelected());
}

TEST_F(SwitchTest, WrongbookTabCarriesTheValue) {
  // Static because the maker below captures nothing yet has to write to it. It outlives the test
  // body, hence the reset before use. Null means the page was never made, which an empty string
  // could not tell from a page made without a value.
  static std::unique_ptr<std::string> flag;
  flag.reset();
  controllerMakers_.Register<Noted>("CWrongbookWndController", [](const ControllerInputs& in) {
    flag = std::make_unique<std::string>(in.typeText.GetString());
    return new Noted;
  });
  const std::unique_ptr<std::string>& wrongbookFlag = flag;
    MainOptions({"Wrongbook"});
  // The page receives the text "1" although wParam is 7, so the number is not passed on as it
  // stands.
  EXPECT_EQ(Send(1286, 7), 1);
  EXPECT_EQ(frame_->Pages().CurrentOption(), Opt("Wrongbook"));
  EXPECT_TRUE(Opt("Wrongbook")->IsSelected());
  ASSERT_NE(wrongbookFlag, nullptr) << "the wrongbook page was opened";
  EXPECT_EQ(*wrongbookFlag, "1") << "with the value attached";
  // Taking a value removes it from the option: a second take falls back to the given default, here
  // -1.
  EXPECT_EQ(PageRouter::TakeOptionValue(Opt("Wrongbook"), -1), -1) << "the page took the value";
}

TEST_F(SwitchTest, ReturnToMainNeedsAController) {
  EXPECT_EQ(Send(1228, 0, 1), 0);
  frame_->Pages().SetController(new Noted);
  ::ShowWindow(main_, SW_HIDE);
  // The window was hidden just before, so its being visible afterwards is the work of this
  // message. Without a controller the same message returned 0.
  EXPECT_EQ(Send(1228, 0, 1), 1);
  EXPECT_TRUE(::IsWindowVisible(main_));
}

TEST_F(SwitchTest, TrackOptionShowsOnlyForOne) {
  // The order matters: the closing 1 follows two hiding values, so it proves that the option comes
  // back and is not just left visible from the first step.
  for (const auto& [value, visible] : std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {0, false}, {1, true}}) {
    Send(1241, static_cast<WPARAM>(value));
    EXPECT_EQ(Visible(frame_, "Track"), visible) << value;
  }
}

TEST_F(SwitchTest, WrongbookBadgesByCount) {
  // A non-empty value stands for a wrongbook already opened; with it the count goes to the dot and
  // the "new" marker stays hidden.
  CConfigTable::SetValueNow("UIConfig", "WrongbookNew", "1");
  // The cases sit where the look changes: 9 is the last one-digit count with the narrow image, 10
  // the first with the wide one, and 100 has an image of its own and no text.
  struct Case {
    int count;
    const char* image;
    const char* text;
    int width;
  } cases[] = {{9, "NewMain\\Icon_RedPoint.png", "9", 17},
               {10, "NewMain\\Icon_RedPoint_Big.png", "10", 26},
               {100, "NewMain\\Icon_RedPoint_Other.png", "", 26}};
  CControlUI* dot = Find(frame_, "Wrongbook_Dot");
  for (const Case& c : cases) {
    run_.mistakesToCorrect.store(c.count);
    EXPECT_EQ(Send(1268), 1);
    EXPECT_TRUE(dot->IsVisible()) << c.count;
    EXPECT_EQ(std::string(dot->GetBkImage()), c.image);
    EXPECT_EQ(TextOf(frame_, "Wrongbook_Dot"), c.text);
    EXPECT_EQ(dot->GetFixedWidth(), c.width);
    EXPECT_EQ(dot->GetFixedHeight(), 17);
    EXPECT_FALSE(Visible(frame_, "Wrongbook_New"));
  }
  run_.mistakesToCorrect.store(0);
  Send(1268);
  EXPECT_FALSE(dot->IsVisible());

  // Before the student opened the wrongbook: only the "new" marker; the dot keeps its state.
  CConfigTable::SetValueNow("UIConfig", "WrongbookNew", "");
  // The zero count above hid the dot. A count of 5 would show it again if the empty setting did
  // not keep the dot from being updated.
  run_.mistakesToCorrect.store(5);
  Send(1268);
  EXPECT_TRUE(Visible(frame_, "Wrongbook_New"));
  EXPECT_FALSE(dot->IsVisible());
}

// 1268 also hands the current page to the page's count dispatch (the study centre's 错题本 card);
// without a page nothing is handed on.
TEST_F(SwitchTest, WrongbookCountReachesTheCurrentPage) {
  std::vector<CWndController*> handed;
  // The feed holds a reference to the local list, so it is cleared at the end of the test, before
  // the list goes out of scope.
  feeds_.wrongbookCount = [&handed](CWndController* current) { handed.push_back(current); };
  run_.mistakesToCorrect.store(2);
  // The message counts as handled, with result 1, even when there is no page to hand the count to.
  EXPECT_EQ(Send(1268), 1);
  EXPECT_TRUE(handed.empty());
  auto* page = new Noted;
  frame_->Pages().SetController(page);
  EXPECT_EQ(Send(1268), 1);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], page);
  feeds_.wrongbookCount = nullptr;
}

TEST_F(SwitchTest, MailButtonFollowsTheBindingAndEduAccountsHidePhone) {
  CControlUI* phone = Find(frame_, "ChangePhoneLayout");
  ASSERT_NE(phone, nullptr) << "the phone button's place in the shipped layout";
  EXPECT_TRUE(phone->IsVisible());
  CControlUI* mail = Find(frame_, "Main_Mail");
  Send(1240);
  EXPECT_EQ(std::string(mail->GetToolTip()), "未绑定安全邮箱，点击绑定");
  UserRow user;
  user.Mail = "a@b.c";
  session_.SetAccount(user);
  Send(1240);
  EXPECT_EQ(std::string(mail->GetToolTip()), "已绑定安全邮箱，点击修改");
  session_.SetSpecial(true);
  // The new account has no mail address. Had the mail button been updated for it, the tooltip
  // would have gone back to the "not bound" text, so the unchanged text shows that this branch
  // leaves the button alone.
  session_.SetAccount(UserRow{});
  Send(1240);
  EXPECT_FALSE(phone->IsVisible());
  EXPECT_TRUE(mail->IsVisible()) << "mail button untouched";
  EXPECT_EQ(std::string(mail->GetToolTip()), "已绑定安全邮箱，点击修改") << "mail button untouched";
}

// The message window factory of this test makes a real (empty) window.
class TinyWnd : public CWindowWnd {
 public:
  LPCTSTR GetWindowClassName() const override { return "TinyMessageFrame"; }
  // The object deletes itself with its window's last message, so it must be created with new and
  // not be touched once the window is destroyed.
  void OnFinalMessage(HWND) override { delete this; }
};
// Records calls like its base but also hands back a live frame for the message window, which the
// main window needs to notice that one is already open.
class MessageFrames : public mainframetest::RecordingFrames {
 public:
  int ShowSimple(const std::string& opener, HWND owner, const std::vector<std::string>& texts, const std::vector<int>& n,
                 const std::shared_ptr<void>& o, CWindowWnd** frame, HWND* window) override {
    RecordingFrames::ShowSimple(opener, owner, texts, n, o, frame, window);
    // Other openers, and callers that want no frame back, are recorded and nothing more.
    if (opener != "CreateMessageFrame" || frame == nullptr) return 0;
    auto* wnd = new TinyWnd;
    // As a popup owned by the main window it is destroyed along with it, so the test need not
    // close it.
    wnd->Create(owner, "messages", WS_POPUP, 0, 0, 0, 100, 100);
    *frame = wnd;
    return 0;
  }
};

TEST_F(SwitchTest, MessageWindowOpensOnce) {
  MessageFrames frames;
  frame_ = ReopenMain(frames);
  Send(1251);
  Send(1251);
  int opened = 0;
  // Comparing rfind at position 0 with 0 is a prefix test; the arguments after the opener's name
  // do not matter.
  for (const std::string& line : frames.calls) opened += line.rfind("CreateMessageFrame", 0) == 0;
  EXPECT_EQ(opened, 1);
}

// ---- return refreshes: the homework's use time, the study centre and the skill advance ----------

class Refreshed : public CWndController {
 public:
  void Refresh() override { ++refreshes; }
  int refreshes = 0;
};
// Separate types, because the main window tells the pages apart by the type each class name was
// registered with.
class StudyCenterLike : public Refreshed {};
class SkillAdvanceLike : public Refreshed {};

TEST_F(SwitchTest, ReturnFromAHomeworkStopsItsUseTimeUnlessTimedElsewhere) {
  RegisterHomeworkController(controllerMakers_);
  ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, FirstColumnID, Type) values('t10', '30', 10)"), 1);
  ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, FirstColumnID, Type) values('t12', '30', 12)"), 1);
  ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, FirstColumnID, Type) values('t1', '30', 1)"), 1);
  std::vector<std::string> ended;
  // Writes a report as the id followed by the flags that are set: "t1 final" means neither reset
  // nor last use, but final.
  homeworkTime_.SetEndSink([&](const CString& id, bool reset, bool lastUse, bool final) {
    ended.push_back(std::string(id.GetString()) + (reset ? " reset" : "") + (lastUse ? " last-use" : "") +
                    (final ? " final" : ""));
  });
  struct Case {
    const char* homework;
    bool itemWindowRuns;
    LPARAM lParam;
    std::vector<std::string> ended;
    bool refreshPosted;
  } cases[] = {
      {"t1", false, 0, {"t1 final"}, true},
      {"t1", false, 1, {"t1 final"}, false},
      {"gone", false, 1, {"gone final"}, false},  // not in the table: its type is none of the two
      {"t10", false, 0, {}, true},
      {"t12", false, 0, {}, true},
      {"t1", true, 0, {}, true},
      {"0", false, 0, {}, true},
      {"", false, 0, {}, true},
  };
  // Example: "t1" has type 1 and no item window runs, so returning reports "t1 final", and lParam
  // 1 suppresses the 1133 refresh. Types 10 and 12, a running item window, and the ids "0" and ""
  // report nothing, yet with lParam 0 the refresh is still posted.
  for (const Case& c : cases) {
    auto* homework = static_cast<CHomeworkWndController*>(
        controllerMakers_.Make("CHomeworkWndController", Homework()));
    ASSERT_NE(homework, nullptr);
    homework->SetCurrentHomeworkId(c.homework);
    frame_->Pages().SetController(homework);
    ui_.PumpUntilIdle();
    run_.itemWindowRunning.store(c.itemWindowRuns);
    run_.homeworkScoreTables.store(true);  // a homework's scores were synchronised: the score tables' switch only
    // Cleared after the page change, so that only what the return message itself reports is
    // compared.
    ended.clear();
    // Sent directly and not through Send, whose pump would deliver the posted 1133 before the next
    // lines can look for it.
    EXPECT_EQ(::SendMessage(main_, 1228, 0, c.lParam), 1);
    MSG msg;
    EXPECT_EQ(::PeekMessage(&msg, main_, 1133, 1133, PM_REMOVE) != 0, c.refreshPosted) << c.homework << " " << c.lParam;
    EXPECT_EQ(ended, c.ended) << c.homework << " " << c.lParam;
    ui_.PumpUntilIdle();
  }
  run_.homeworkScoreTables.store(false);
  run_.itemWindowRunning.store(false);
  // The sink refers to the local list and must not outlive it.
  homeworkTime_.SetEndSink(nullptr);
  frame_->Pages().SetController(nullptr);
}

TEST_F(SwitchTest, ReturnRefreshesTheStudyCentreAndTheSkillAdvanceOnlyOnTheirPages) {
  controllerMakers_.Register<StudyCenterLike>("CStudyCenterController", [](const ControllerInputs&) {
    return new StudyCenterLike;
  });
  controllerMakers_.Register<SkillAdvanceLike>("CSkillAdvanceController", [](const ControllerInputs&) {
    return new SkillAdvanceLike;
  });
  auto* study = new StudyCenterLike;
  frame_->Pages().SetController(study);
  EXPECT_EQ(Send(1228, 0, 0), 1);
  EXPECT_EQ(study->refreshes, 1);
  auto* skill = new SkillAdvanceLike;
  frame_->Pages().SetController(skill);
  EXPECT_EQ(Send(1228, 0, 0), 1);
  EXPECT_EQ(skill->refreshes, 1);
  // This type is registered under no name, so the same message succeeds without refreshing it.
  auto* other = new Refreshed;
  frame_->Pages().SetController(other);
  EXPECT_EQ(Send(1228, 0, 0), 1);
  EXPECT_EQ(other->refreshes, 0);
  frame_->Pages().SetController(nullptr);
}

// ---- 1256: the homework home page ----------------------------------------------------------

class HomePageFrames : public mainframetest::RecordingFrames {
 public:
  // Returns false for an opener it does not handle. True means handled, even when no window was
  // made, and the caller has to look at the frame to know.
  bool OpenPage(const std::string& opener, PageCall& call) override {
    if (opener != "OpenHomeworkHomePage") return false;
    std::string line = opener;
    // Texts are bracketed so that an empty one stays visible in the recorded line; numbers follow
    // bare.
    for (const std::string& t : call.texts) line += " [" + t + "]";
    for (int n : call.numbers) line += " " + std::to_string(n);
    calls.push_back(line);
    if (!makeWindow) return true;
    auto* page = mainframetest::TestFrame::Open();
    call.frame = page;
    call.window = page->GetHWND();
    pages.push_back(page->GetHWND());
    return true;
  }
  bool makeWindow = true;
  std::vector<HWND> pages;
};

TEST_F(SwitchTest, HomeworkHomePageOpensOverTheHiddenMainWindow) {
  HomePageFrames pages;
  frame_ = ReopenMain(pages);
  pages.calls.clear();  // the window's initialisation
  ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, FirstColumnID, Type, Set_ID) values('hw1', '30', 1, '555')"), 1);
  EXPECT_EQ(Send(1256, 0, 0), 0) << "no request";
  EXPECT_TRUE(pages.calls.empty());

  // The request goes over with the message: the test does not free it and reuses only the pointer
  // variable for the next one.
  auto* request = new PageJumpRequest;
  request->homeworkId = "hw1";
  request->flags[2] = true;
  EXPECT_EQ(Send(1256, reinterpret_cast<WPARAM>(request), 0), 1);
  ASSERT_EQ(pages.calls.size(), 1u);
  // The set id 555 was looked up from the stored homework, and the closing 1 comes from flags[2];
  // the second request leaves that flag unset and ends in 0.
  EXPECT_EQ(pages.calls[0], "OpenHomeworkHomePage [555] [hw1] 1");
  ASSERT_EQ(pages.pages.size(), 1u);
  EXPECT_TRUE(::IsWindowVisible(pages.pages[0]));
  EXPECT_FALSE(::IsWindowVisible(main_));

  // A homework not stored: its set id is empty. Without a page the main window stays.
  ::ShowWindow(main_, SW_SHOW);
  // From here the opener reports success without a frame, so hiding the main window has to depend
  // on the frame and not on the result.
  pages.makeWindow = false;
  request = new PageJumpRequest;
  request->homeworkId = "unknown";
  EXPECT_EQ(Send(1256, reinterpret_cast<WPARAM>(request), 0), 1);
  ASSERT_EQ(pages.calls.size(), 2u);
  EXPECT_EQ(pages.calls[1], "OpenHomeworkHomePage [] [unknown] 0");
  EXPECT_TRUE(::IsWindowVisible(main_));
  // The test closes the pages itself and pumps once more while the local window factory still
  // exists.
  for (HWND page : pages.pages) ::DestroyWindow(page);
  ui_.PumpUntilIdle();
}

}  // namespace

// The controller factory and the page openers of the main window, with test controllers
// registered under the class keys of the module features.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/db/user_tables.h"
#include "client/mainframe/controller_factory.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"

using namespace DuiLib;
using mainframetest::MainFrameFixture;

namespace {

// A controller that records what it was built with and the notifications it got.
class RecordingController : public CWndController {
 public:
  // Keeps the type text the factory passed to the maker, so a test can read which code the
  // requested type was turned into.
  explicit RecordingController(CString built) : built_(std::move(built)) {}
  // Flattens a notification to "type|suffix|number": a click on Listen_Item_3 becomes
  // "click|Item|3", and a missing suffix or number shows as empty or 0.
  void Notify(const CString& suffix, int number, TNotifyUI& msg) override {
    notes.push_back(std::string(msg.sType) + "|" + std::string(suffix) + "|" + std::to_string(number));
  }
  CString built_;
  // In order of arrival and not cleared by the tests, so an expected list covers everything since
  // the controller was built.
  std::vector<std::string> notes;
};
// Adds no behaviour: the separate types let a dynamic_cast tell which registered maker the factory
// used.
class ExamineLike : public RecordingController {
 public:
  using RecordingController::RecordingController;
};
class ListenLike : public RecordingController {
 public:
  using RecordingController::RecordingController;
};
class WrongbookLike : public RecordingController {
 public:
  using RecordingController::RecordingController;
};

class ControllerFactoryTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    controllerMakers_.Register<ExamineLike>("CExamineWndController",
                                            [](const ControllerInputs& in) { return new ExamineLike(in.typeText); });
    controllerMakers_.Register<ListenLike>("CListenWndController",
                                           [](const ControllerInputs& in) { return new ListenLike(in.typeText); });
    controllerMakers_.Register<WrongbookLike>("CWrongbookWndController",
                                              [](const ControllerInputs& in) { return new WrongbookLike(in.typeText); });
    frame_ = OpenMain();
  }
  void TearDown() override {
    MainFrameFixture::TearDown();
  }
  // Null both when the page has no controller and when it has one that is not a
  // RecordingController. Fetch it again after a step that may replace the controller.
  RecordingController* Current() { return dynamic_cast<RecordingController*>(frame_->Pages().Current()); }

  CMainFrameWnd* frame_ = nullptr;
};

// One controller is carried through the cases in order, so each expectation depends on what the
// steps before it left current.
TEST_F(ControllerFactoryTest, RowsKeepReplaceOrLeaveTheController) {
  frame_->Pages().CreateController("NoSuchModule", "1");
  EXPECT_EQ(frame_->Pages().Current(), nullptr);

  // The first argument picks the controller class, the second becomes its type text: here
  // "Examine" turns into "1".
  frame_->Pages().CreateController("Examine", "Examine");
  RecordingController* examine = Current();
  ASSERT_NE(examine, nullptr);
  EXPECT_EQ(std::string(examine->built_), "1");
  EXPECT_TRUE(examine->notes.empty()) << "the factory sends no notification";

  // Special on its own would bring type text "3" (see below), but the current controller already
  // has the class wanted, so neither the object nor its "1" changes.
  frame_->Pages().CreateController("Special", "Special");  // same class: kept as built
  EXPECT_EQ(Current(), examine);
  // ListenExam leaves the current controller in place, as does the unknown name after it.
  frame_->Pages().CreateController("ListenExam", "x");
  EXPECT_EQ(Current(), examine);
  frame_->Pages().CreateController("NoSuchModule", "1");
  EXPECT_EQ(Current(), examine);

  frame_->Pages().CreateController("Listen", "88");  // a type code passes unchanged
  ASSERT_NE(dynamic_cast<ListenLike*>(Current()), nullptr);
  EXPECT_EQ(std::string(Current()->built_), "88");

  // Listen is current by now, so the class differs and a new controller is built, this time with
  // the code for Special.
  frame_->Pages().CreateController("Examine", "Special");
  EXPECT_EQ(std::string(Current()->built_), "3");

  // Unlike an unknown module name, which leaves the current controller alone, a known module
  // without a maker clears it.
  frame_->Pages().CreateController("Follow", "");  // its class not registered: no controller
  EXPECT_EQ(frame_->Pages().Current(), nullptr);
}

TEST_F(ControllerFactoryTest, ModuleWithoutTabsGetsNoColInit) {
  CControlUI* sender = Find(frame_, "Return");
  ASSERT_NE(sender, nullptr);
  TNotifyUI msg;
  msg.sType = "click";
  msg.pSender = sender;
  // The click itself is not passed on: the new controller's only note is no_col_init, and the
  // sender's user data is set to the module name.
  frame_->Pages().OpenModuleController("Listen", msg, "Listen");
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->notes, std::vector<std::string>{"no_col_init||0"});
  EXPECT_EQ(std::string(sender->GetUserData()), "Listen");
}

TEST_F(ControllerFactoryTest, WrongbookMarkerIsStoredOnlyWhenShown) {
  CControlUI* marker = Find(frame_, "Wrongbook_New");
  ASSERT_NE(marker, nullptr);
  // Starts without the stored entry, so the Exists check below can only see what this page opening
  // writes.
  Exec("delete from Config where Section='UIConfig' and Entry='WrongbookNew'");
  marker->SetVisible(false);
  frame_->Pages().ShowWrongbookPage(true);
  EXPECT_FALSE(CConfigTable::Exists("UIConfig", "WrongbookNew"));
  ASSERT_NE(dynamic_cast<WrongbookLike*>(Current()), nullptr);
  EXPECT_EQ(Current()->notes, std::vector<std::string>{"InitMessage||0"});

  // With the marker showing, opening the page hides it and stores "1", the counterpart of the
  // hidden case above.
  marker->SetVisible(true);
  frame_->Pages().ShowWrongbookPage(false);
  EXPECT_FALSE(marker->IsVisible());
  CString value;
  CConfigTable::GetValue("UIConfig", "WrongbookNew", value);
  EXPECT_EQ(std::string(value), "1");
  auto* page = static_cast<CContainerUI*>(Find(frame_, "SortOption"));
  // The page has been opened twice by now, yet the container must hold a single child.
  ASSERT_EQ(page->GetCount(), 1);
  EXPECT_EQ(std::string(page->GetItemAt(0)->GetClass()), "CommonControlUI");
}

TEST_F(ControllerFactoryTest, KeybookOptionOpensTheWrongbookOnlyForItsOption) {
  frame_->Pages().CreateController("Listen", "5");
  RecordingController* listen = Current();
  frame_->Pages().OnKeybookOption("OpKeybook");
  EXPECT_EQ(Current(), listen);
  frame_->Pages().OnKeybookOption("OpWrongbook");
  EXPECT_NE(dynamic_cast<WrongbookLike*>(Current()), nullptr);
}

TEST_F(ControllerFactoryTest, TakeOptionValueDetachesOnce) {
  CControlUI* option = Find(frame_, "Return");
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(PageRouter::TakeOptionValue(option, -1), -1);
  // Zero is a real value: after the attach, take returns 0 and not the fallback -1. The next take
  // finds nothing and returns the fallback again.
  PageRouter::AttachOptionValue(option, 0);
  EXPECT_EQ(PageRouter::TakeOptionValue(option, -1), 0);
  EXPECT_EQ(PageRouter::TakeOptionValue(option, -1), -1);
  // A negative value comes back intact too; the fallback is now 3 so that the two cannot be
  // confused.
  PageRouter::AttachOptionValue(option, -7);
  EXPECT_EQ(PageRouter::TakeOptionValue(option, 3), -7);
  EXPECT_EQ(PageRouter::TakeOptionValue(option, 3), 3);
}

}  // namespace

namespace {

TEST_F(ControllerFactoryTest, CodeCountDownTicksReachTheController) {
  frame_->Pages().CreateController("Listen", "5");
  RecordingController* listen = Current();
  ASSERT_NE(listen, nullptr);
  ::SetTimer(main_, 1041, 1000, nullptr);
  // A 1000 ms timer fires at 1000 and 2000 within 2050 ms, hence exactly two notes; the 50 ms over
  // keeps the second tick clear of the edge.
  ui_.Advance(2050, 50);
  ::KillTimer(main_, 1041);
  EXPECT_EQ(listen->notes, (std::vector<std::string>{"RequestCodeTimer||0", "RequestCodeTimer||0"}));
}

}  // namespace

// ---- notifications -------------------------------------------------------------------------------

#include "client/mainframe/page_frame_openers.h"

namespace {

class MeLike : public RecordingController {
 public:
  using RecordingController::RecordingController;
};
class TeacherLike : public RecordingController {
 public:
  using RecordingController::RecordingController;
};

class MainNotifyTest : public ControllerFactoryTest {
 protected:
  void SetUp() override {
    ControllerFactoryTest::SetUp();
    // Registered after the window is open, which is early enough because a maker is looked up when
    // a page asks for its controller.
    controllerMakers_.Register<MeLike>("CMeWndController", [](const ControllerInputs&) { return new MeLike(""); });
    controllerMakers_.Register<TeacherLike>("CTeacherWndController",
                                            [](const ControllerInputs&) { return new TeacherLike(""); });
  }
  // A notification from a control of that name and user data (not in any layout).
  void Send(const char* type, const char* name, const char* userData = "") {
    // Lives only for this call, so nothing handled later may still refer to the sender.
    CControlUI control;
    control.SetName(name);
    control.SetUserData(userData);
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = &control;
    frame_->Notify(msg);
  }
};

TEST_F(MainNotifyTest, ClicksReachTheModuleControllerByPrefix) {
  Send("click", "Listen", "Listen");  // a bare module name makes its controller, then hands it the click
  RecordingController* listen = Current();
  ASSERT_NE(dynamic_cast<ListenLike*>(listen), nullptr);
  EXPECT_EQ(std::string(listen->built_), "5");
  Send("click", "Listen_Item_3");
  Send("click", "Listen_Play");
  EXPECT_EQ(Current(), listen);
  EXPECT_EQ(listen->notes, (std::vector<std::string>{"click||0", "click|Item|3", "click|Play|0"}));

  // A row of another module still goes to the page's controller; the module's bare name
  // switches the controller.
  Send("click", "Examine_Item_2", "Examine");
  EXPECT_EQ(Current(), listen);
  EXPECT_EQ(listen->notes.back(), "click|Item|2");
  Send("click", "Examine", "Examine");
  ASSERT_NE(dynamic_cast<ExamineLike*>(Current()), nullptr);
  EXPECT_EQ(std::string(Current()->built_), "1");
  // The new controller starts with an empty list and gets the very click that created it.
  EXPECT_EQ(Current()->notes, std::vector<std::string>{"click||0"});
}

TEST_F(MainNotifyTest, FocusNotificationsReachOnlyTheirPages) {
  frame_->Pages().CreateController("Me", "");
  RecordingController* me = Current();
  Send("killfocus", "Me_Phone");
  Send("killfocus", "Listen_Item_1");
  Send("killfocus", "OpTbBook");
  Send("setfocus", "Me_Phone");
  Send("return", "Me_Phone");
  EXPECT_EQ(Current(), me);
  // Of the five notifications two arrive. Me_Phone's setfocus and return are not among them,
  // whereas the teacher page below does get its setfocus.
  EXPECT_EQ(me->notes, (std::vector<std::string>{"killfocus|Phone|0", "killfocus||0"}));

  frame_->Pages().CreateController("Teacher", "");
  Send("setfocus", "Teacher_Search");
  EXPECT_EQ(Current()->notes, std::vector<std::string>{"setfocus|Search|0"});
}

TEST_F(MainNotifyTest, ReturnMovesTheFocusToTheHeadButton) {
  Send("return", "Anything_Else");
  EXPECT_EQ(frame_->PaintManager().GetFocus(), Find(frame_, "MeHeadBtn"));
}

TEST_F(MainNotifyTest, TextAdvertBeforeAnyIsShownOpensNothing) {
  Send("click", "TextAD");
  EXPECT_EQ(Count(Log(), "TextAD URL =  "), 1);
}

TEST_F(MainNotifyTest, ZxxlModuleAsksForItsFrameWithTheNumber) {
  frame_->Pages().CreateController("Listen", "5");
  // Stays -1 if the opener is never called, so 42 proves both the call and the number.
  int seen = -1;
  controllerMakers_.PageFrames().Set(1311, [&](const MainWndMsgParam& r, const MainWndMsgExtra*, LPARAM) -> CWindowWnd* {
    seen = r.number3;
    return nullptr;
  });
  Send("click", "BtnZxxlModule", "42");
  // The request may be handled after Send has returned and its control is gone, so the queue is
  // drained before the check.
  ui_.PumpUntilIdle();
  EXPECT_EQ(seen, 42);
}

}  // namespace

namespace {

TEST_F(ControllerFactoryTest, ReselectWithoutAColumnTabSendsNoColInit) {
  frame_->Pages().CreateController("Listen", "5");
  // Creating a controller sends no notification, so the single note comes from this call.
  frame_->Pages().ReselectModuleTab();
  EXPECT_EQ(Current()->notes, std::vector<std::string>{"no_col_init||0"});
}

}  // namespace

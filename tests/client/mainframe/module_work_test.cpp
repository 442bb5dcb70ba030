// Message 1177: which page-frame message a module work becomes and what its request carries.
#include "client/core/frame_state.h"
#include "client/mainframe/module_work.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/core/window_messages.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/mainframe/page_frame_openers.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/mainframe/wnd_controller.h"

namespace {

// Holds copies, because the request and the extra are only lent to the opener for the call.
// hasExtra tells a missing extra from one that has default values.
struct Opened {
  UINT message;
  MainWndMsgParam request;
  bool hasExtra;
  MainWndMsgExtra extra;
  LPARAM lParam;
};

class ModuleWorkTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    frame_ = OpenMain();
    auto* controller = new CWndController;
    controller->HandOpeners(WindowOpeners(), &pageFrames_);  // the table whose rows the test replaces
    frame_->Pages().SetController(controller);
    // Messages outside this list aren't recorded, so a test for a new page-frame message has to
    // add its number here, or Open returns null.
    for (UINT m : {1173u, 1187u, 1196u, 1207u, 1208u, 1223u, 1225u, 1226u, 1257u, 1261u, 1264u, 1265u, 1295u, 1296u,
                   1297u, 1298u, 1309u}) {
      pageFrames_.Set(m, [this, m](const MainWndMsgParam& r, const MainWndMsgExtra* e, LPARAM l) {
        opened_.push_back(Opened{m, r, e != nullptr, e != nullptr ? *e : MainWndMsgExtra{}, l});
        return static_cast<DuiLib::CWindowWnd*>(nullptr);
      });
    }
    // The line is the homework id, a blank and the two numbers without a gap: "mock 10" means 1
    // and 0.
    ModuleWorkFeeds::startHomeworkTime = [this](const CString& id, int a, int b) {
      timing_.push_back(id.str() + " " + std::to_string(a) + std::to_string(b));
    };
    // A real message box would wait for a user and stop the run; this one keeps the text and
    // answers OK.
    SetMessageBoxPresenter([this](HWND, const std::string& text, const std::string&, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The presenter and the feeds capture this fixture, and the FrameState flags are shared by the
    // whole process. Left set, they would reach into the next test.
    SetMessageBoxPresenter(nullptr);
    ModuleWorkFeeds::Reset();
    FrameState::homeworkResultView = false;
    FrameState::practiseAgain = false;
    MainFrameFixture::TearDown();
  }
  // Inserts the row from which the opening is chosen: first column, completion in percent, mock
  // flag and by-sentence flag.
  void Homework(const std::string& id, const std::string& firstColumn, double complete, int mock = 0,
                int onSentence = 0) {
    ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, FirstColumnID, Complete, Mock, OnSentence) values('" + id +
                   "', '" + firstColumn + "', " + std::to_string(complete) + ", " + std::to_string(mock) + ", " +
                   std::to_string(onSentence) + ")"),
              1);
  }
  // Posts 1177 as a page does and runs the main window's queue.
  const Opened* Open(const char* module, const char* homeworkId, LPARAM mode = 0, bool resultView = false) {
    // Returns the single recorded opening, or null if there was none or more than one. The pointer
    // leads into opened_, which the next call clears, so its values have to be checked before
    // opening again.
    FrameState::homeworkResultView = resultView;
    auto* r = new PageJumpRequest;
    r->moduleName = module;
    r->text2 = "Paper name";
    r->text3 = "P100";
    r->targetId = "E7";
    r->homeworkId = homeworkId;
    r->text6 = "from";
    r->flags[0] = true;
    r->flags[1] = true;
    opened_.clear();
    // The record goes with the posted message and isn't freed here; the receiving side takes it
    // over.
    EXPECT_TRUE(::PostMessage(main_, WM_MAIN_OPEN_MODULE_WORK, reinterpret_cast<WPARAM>(r), mode));
    ui_.PumpUntilIdle();
    return opened_.size() == 1 ? &opened_[0] : nullptr;
  }

  PageFrameOpeners pageFrames_;
  CMainFrameWnd* frame_ = nullptr;
  std::vector<Opened> opened_;
  std::vector<std::string> timing_;
  std::vector<std::string> boxes_;
};

// The same homework opens with 1309 by sentence and with 1207 in result view. A homework without
// the sentence flag opens with 1208.
TEST_F(ModuleWorkTest, FollowBySentenceAndInResultView) {
  Homework("hf", "9", 50, 0, 1);
  const Opened* o = Open("Follow", "hf", 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->message, 1309u);
  // Shows where the fields of the page's record go: text3 becomes the id, the homework id becomes
  // the name and text6 the source title.
  EXPECT_EQ(o->request.id, "P100");
  EXPECT_EQ(o->request.name, "hf");
  EXPECT_EQ(o->request.sourceTitle, "from");
  EXPECT_TRUE(o->request.option3);
  EXPECT_TRUE(o->request.recreate);
  o = Open("Follow", "hf", 0, true);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->message, 1207u);
  ASSERT_TRUE(o->hasExtra);
  EXPECT_NE(o->extra.kind, 0) << "flag A is the sentence flag";
  EXPECT_EQ(o->extra.flag, 0);
  EXPECT_TRUE(o->request.option5);
  Homework("hf2", "9", 50);
  o = Open("Follow", "hf2", 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->message, 1208u);
  // Three openings but two entries: the one in result view started no timing.
  EXPECT_EQ(timing_, (std::vector<std::string>{"hf 00", "hf2 00"})) << "no timing in result view";
}

// The homework id "0" has no row, so mode and result view alone decide: result view gives 1226,
// mode 0 gives 1223 and mode 1 gives 1225. Just 1226 and 1225 carry the follow-up message 1230.
TEST_F(ModuleWorkTest, WriteByModeAndResultView) {
  struct Case {
    LPARAM mode;
    bool resultView;
    UINT message;
    unsigned followUp;
    const char* id;
  };
  for (const Case& c : {Case{0, true, 1226, 1230, ""}, Case{0, false, 1223, 0, ""}, Case{1, false, 1225, 1230, ""}}) {
    const Opened* o = Open("Write", "0", c.mode, c.resultView);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->message, c.message);
    EXPECT_EQ(o->request.followUpMsg, c.followUp);
    if (c.followUp != 0) EXPECT_EQ(o->request.followUpWParam, 2);
    EXPECT_TRUE(o->request.recreate);
  }
}

// The mock homework opened with mode 1 goes to 1264. The ordinary one goes to 1265, where the
// extra separates answering (text "yes", kind 3) from result view (empty text, kind 1).
TEST_F(ModuleWorkTest, ExamOpeningByMockAndCompletion) {
  Homework("mock", "30", 50, 1);
  const Opened* o = Open("Examine", "mock", 1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->message, 1264u) << "a finished mock goes to the voice test";
  EXPECT_EQ(o->extra.text, "no");
  EXPECT_EQ(o->extra.kind, 2);
  EXPECT_EQ(o->request.subId, "Paper name");
  // The voice test starts timing twice for one opening, and the first number differs between the
  // two calls.
  EXPECT_EQ(timing_, (std::vector<std::string>{"mock 00", "mock 10"}));
  Homework("exam", "30", 40);
  o = Open("ListenExam", "exam", 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->message, 1265u);
  EXPECT_EQ(o->extra.text, "yes");
  EXPECT_EQ(o->extra.kind, 3);
  o = Open("UnitExam", "exam", 0, true);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->message, 1265u);
  EXPECT_EQ(o->extra.kind, 1);
  EXPECT_EQ(o->extra.text, "");
}

// For "Listen" the limit is full completion: 100 clears the flag and 99 sets it.
TEST_F(ModuleWorkTest, PractiseAgainByCompletion) {
  Homework("h100", "80", 100);
  Homework("h99", "80", 99);
  ASSERT_NE(Open("Listen", "h100"), nullptr);
  EXPECT_EQ(opened_[0].message, 1173u);
  // The flag is also false before the first opening, so it is the 99 percent case below that shows
  // it being written.
  EXPECT_FALSE(FrameState::practiseAgain.load());
  Open("Listen", "h99");
  EXPECT_TRUE(FrameState::practiseAgain.load());
  // Completion isn't the whole rule: "Follow" with first column 9 practises again even at 100,
  // while with column 103 it doesn't.
  EXPECT_TRUE(PractiseAgainFor("Follow", "9", 100));
  EXPECT_FALSE(PractiseAgainFor("Follow", "103", 100));
  EXPECT_TRUE(PractiseAgainFor("Symbol", "6", 99.99));
}

TEST_F(ModuleWorkTest, OtherModulesByFirstColumnAndTheUndefinedType) {
  struct Case {
    const char* module;
    const char* firstColumn;
    bool resultView;
    UINT message;
  };
  const Case cases[] = {{"Practice", "10", false, 1261}, {"Symbol", "6", true, 1257}, {"Symbol", "6", false, 1187},
                        {"Essay", "8", false, 1196},     {"Dub", "110", true, 1296},   {"Dub", "110", false, 1295},
                        {"Word", "127", true, 1298},     {"Word", "127", false, 1297}};
  int n = 0;
  for (const Case& c : cases) {
    // The ids follow the order of the table, so "k3" is the Essay row and "k7" the Word row
    // without result view. The checks after the loop rely on this; a row inserted earlier would
    // shift them.
    const std::string id = "k" + std::to_string(n++);
    Homework(id, c.firstColumn, 10);
    const Opened* o = Open(c.module, id.c_str(), 0, c.resultView);
    ASSERT_NE(o, nullptr) << c.module;
    EXPECT_EQ(o->message, c.message) << c.module;
  }
  EXPECT_EQ(Open("Essay", "k3")->request.text2, "E7");
  EXPECT_TRUE(Open("Word", "k7")->request.option1) << "the request's first flag";
  EXPECT_TRUE(boxes_.empty());
  Homework("u", "77", 10);
  // Null alone could also mean several openings, so the empty list is checked as well.
  EXPECT_EQ(Open("Unknown", "u"), nullptr);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(boxes_, (std::vector<std::string>{"试题类型未定义"}));
}

TEST_F(ModuleWorkTest, HomeworkControllerLearnsTheOpenedHomework) {
  auto* homework = new CHomeworkWndController(&frame_->PaintManager(), MainOpeners(), session_, resourceRows_, nullptr,
                                              run_.repayHintDue);
  // Keeps the controller's own frame openers and swaps just the page-frame table, so that the
  // opening is recorded here too.
  homework->HandOpeners(homework->FrameOpeners(), &pageFrames_);
  frame_->Pages().SetController(homework);
  Homework("hw7", "80", 10);
  ASSERT_NE(Open("Listen", "hw7"), nullptr);
  EXPECT_EQ(homework->CurrentHomeworkId(), "hw7");
}

// The essay question opens with the essay as the essay and the homework as the homework: 1177
// puts the homework id in the request's name and the essay id in its text2.
TEST_F(ModuleWorkTest, EssayQuestionGetsEssayAndHomeworkInTheirPlaces) {
  // Accepts the essay page alone and keeps its arguments; any other opener name is refused, which
  // would leave texts empty.
  struct Factory : RecordingOpeners {
    std::vector<std::string> texts;
    std::vector<int> numbers;
    bool OpenPage(const std::string& opener, PageCall& call) override {
      if (opener != "OpenEssayPractice") return false;
      texts = call.texts;
      numbers = call.numbers;
      return true;
    }
  } factory;
  Homework("hw5", "8", 10);
  const Opened* o = Open("Essay", "hw5", 1);
  ASSERT_NE(o, nullptr);
  // Passes the recorded request on to the opener registered for 1196, so both steps are tested
  // together: what 1177 writes and what the essay page reads.
  PageFrameOpeners::Find(1196, WindowOpeners(&factory))(o->request, nullptr, o->lParam);
  ASSERT_EQ(factory.texts.size(), 4u);
  EXPECT_EQ(factory.texts[0], "E7");   // essay
  EXPECT_EQ(factory.texts[1], "hw5");  // homework
  EXPECT_EQ(factory.texts[3], "from");  // the module the page came from
  // The mode given to Open travels as lParam through both steps and arrives as the page's number.
  EXPECT_EQ(factory.numbers, std::vector<int>{1});
}

}  // namespace

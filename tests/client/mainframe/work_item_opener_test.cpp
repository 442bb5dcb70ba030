// Message 1250: a notification's work item is checked, refused or opened; message 1215 opens
// the homework tab on a sub-tab.
#include "client/core/window_messages.h"
#include "client/mainframe/work_item_opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/db/homework_context.h"
#include "client/db/homework_list.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/msg_detail.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "tests/client/mainframe/testutil/test_frame.h"

using namespace DuiLib;

namespace {

// Stands in for the retry box: it logs the paper id and answers with downloadReady, so a test
// decides whether the opening goes past the paper step.
class RetryFrames : public mainframetest::RecordingFrames {
 public:
  bool AskRetryDownload(HWND, const std::string& paperId) override {
    calls.push_back("AskRetryDownload " + paperId);
    return downloadReady;
  }
  bool downloadReady = true;
};

// Samples the pending sub-tab inside the notification, because the frame has put it back to 0 once
// message 1215 is done. One 1215 leaves two entries, one for the unselect and one for the select.
class SelectionLog : public INotifyUI {
 public:
  explicit SelectionLog(CMainFrameWnd* frame) : frame_(frame) {}
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == "selectchanged" && msg.pSender != nullptr && msg.pSender->GetName() == "Homework")
      seen.push_back(frame_->PendingHomeworkTab());
  }
  std::vector<int> seen;

 private:
  CMainFrameWnd* frame_;
};

class WorkItemTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    mainOpeners_ = &frames_;
    frame_ = OpenMain();
    messageWnd_ = mainframetest::TestFrame::Open()->GetHWND();
    frame_->SetMessageWindow(messageWnd_);
    // Answers with records_ whatever ids are asked for, so a test must set records that fit its
    // ids. The ids' text is kept as it was passed, which shows how several ids were joined.
    WorkItemFeeds::refreshHomework = [this](const CString& ids, HomeworkContext& out) {
      fetched_.push_back(ids.str());
      out.items = records_;
      return fetchResult_;
    };
    WorkItemFeeds::syncReadingWork = [this](const CString& id) {
      frames_.calls.push_back("syncReadingWork " + id.str());
      return 0;
    };
    WorkItemFeeds::getEssayInfo = [this](const CString& id, int) {
      frames_.calls.push_back("getEssayInfo " + id.str());
      return essayResult_;
    };
    // The homework tab of the navigation bar is current; 1215 unselects and selects it.
    auto* option = static_cast<COptionUI*>(Find(frame_, "Homework")->GetInterface("Option"));
    option->Selected(true, false);
    // Added after the option is selected, so this first selection leaves no entry in the log.
    frame_->PaintManager().AddNotifier(&selections_);
  }
  void TearDown() override {
    // The paint manager holds a plain pointer to this member, so it is taken out while the frame
    // is still there.
    frame_->PaintManager().RemoveNotifier(&selections_);
    // A test whose work item opened has already closed this window.
    if (::IsWindow(messageWnd_)) ::DestroyWindow(messageWnd_);
    // The feeds are static and their lambdas capture this fixture; left in place, they would
    // outlive it.
    WorkItemFeeds::Reset();
    MainFrameFixture::TearDown();
  }
  static tag_HomeworkItem Record(const char* id, const char* setId, int type, const char* firstColumn) {
    tag_HomeworkItem h;
    h.HomeworkID = id;
    h.SetID = setId;
    h.Type = type;
    h.FirstColumnID = firstColumn;
    return h;
  }
  void Open(int kind, std::vector<CString> ids) {
    auto* detail = new MSG_Detail;
    detail->kind = kind;
    detail->homeworkIds = std::move(ids);
    frame_->OpenWorkItem(detail);
  }
  // The page jump posted to the main window, taken off its queue (null when none).
  std::unique_ptr<PageJumpRequest> TakeJump() {
    // Looks without waiting, and for this one message only. Call it before pumping: a pump hands
    // the jump to the main window and nothing is left to take.
    MSG msg;
    if (!::PeekMessage(&msg, main_, WM_MAIN_PAGE_JUMP, WM_MAIN_PAGE_JUMP, PM_REMOVE)) return nullptr;
    // The message carries the request as a raw pointer in wParam; whoever takes the message off
    // the queue has to free it.
    return std::unique_ptr<PageJumpRequest>(reinterpret_cast<PageJumpRequest*>(msg.wParam));
  }
  // Matches part of a line, and the calls pile up over a whole test: "getEssayInfo" fits any id,
  // and a hit may come from an earlier Open.
  bool Called(const std::string& line) const {
    for (const std::string& c : frames_.calls) {
      if (c.find(line) != std::string::npos) return true;
    }
    return false;
  }
  // The close takes effect only when messages are pumped. The pump also delivers everything else
  // queued, a page jump included.
  bool MessageWindowClosing() {
    ui_.PumpUntilIdle();
    return !::IsWindow(messageWnd_);
  }

  RetryFrames frames_;
  CMainFrameWnd* frame_ = nullptr;
  HWND messageWnd_ = nullptr;
  SelectionLog selections_{nullptr};
  std::vector<tag_HomeworkItem> records_;
  std::vector<std::string> fetched_;
  // What the homework fetch returns: 0 lets the checks on the records go on, -9999 is reported as
  // deleted homework.
  int fetchResult_ = 0;
  int essayResult_ = 0;
};

TEST_F(WorkItemTest, WithoutIdsTheKindOpensTheHomeworkTab) {
  // The list loads, so the tab stays (no class page asked for).
  services_.requests.sendRequest = [](const CString& route, std::vector<CString>, CString& body, int& code, CString&) {
    if (route != "g/homework/list") return false;
    body = "{}";
    code = 0;
    return true;
  };
  // Assigned into the member already registered as notifier, so its address stays valid while it
  // gets the frame and an empty log.
  selections_ = SelectionLog(frame_);
  Open(1, {});
  EXPECT_TRUE(fetched_.empty());
  EXPECT_TRUE(MessageWindowClosing());
  // Kind 1 asks for sub-tab 0, seen at the unselect and again at the select; kind 7 below adds 2,
  // 2 to the same log.
  EXPECT_EQ(selections_.seen, (std::vector<int>{0, 0}));
  Open(7, {});
  ui_.PumpUntilIdle();
  EXPECT_EQ(selections_.seen, (std::vector<int>{0, 0, 2, 2})) << "over_time opens sub-tab 2";
  EXPECT_EQ(frame_->PendingHomeworkTab(), 0);
}

TEST_F(WorkItemTest, SeveralIdsAreFetchedInOneTextAndNothingOpensDirectly) {
  selections_ = SelectionLog(frame_);
  // Type 4 in column 30 does open when it is the only id, so here it is the number of ids that
  // prevents the jump.
  records_ = {Record("a", "11", 4, "30"), Record("b", "12", 4, "30")};
  Open(2, {"a", "b"});
  ui_.PumpUntilIdle();
  EXPECT_EQ(fetched_, (std::vector<std::string>{"[a,b]"}));
  EXPECT_EQ(TakeJump(), nullptr);
  EXPECT_EQ(selections_.seen, (std::vector<int>{2, 2}));
}

TEST_F(WorkItemTest, RefusalsKeepTheMessageWindow) {
  fetchResult_ = -9999;
  Open(1, {"a"});
  EXPECT_TRUE(Called("ShowWarning 作业已被删除 3000"));
  fetchResult_ = 0;
  records_ = {Record("a", "11", 1, "30")};
  records_[0].Offline = 1;
  Open(1, {"a"});
  EXPECT_TRUE(Called("ShowWarning 试题内容已下架 3000"));
  // A new record, so the Offline mark set above is gone and column 119 alone causes this refusal.
  records_ = {Record("a", "11", 1, "119")};
  Open(1, {"a"});
  EXPECT_TRUE(Called("分级阅读作业不支持在电脑端练习"));
  EXPECT_FALSE(MessageWindowClosing());
}

TEST_F(WorkItemTest, DubbingAndWordHomeworkAreNotOpenedDirectly) {
  for (const char* column : {"127", "110", "109"}) {
    records_ = {Record("a", "11", 1, column)};
    Open(0, {"a"});
    EXPECT_EQ(TakeJump(), nullptr) << column;
  }
  // Set 11 would otherwise lead to the paper step, so these columns are turned away before it.
  EXPECT_FALSE(Called("AskRetryDownload"));
}

TEST_F(WorkItemTest, SingleHomeworkOpensItsPageAfterPaperAndTypeSteps) {
  records_ = {Record("r1", "0", 4, "30")};
  Open(1, {"r1"});
  std::unique_ptr<PageJumpRequest> jump = TakeJump();
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->targetId, "r1");
  EXPECT_EQ(jump->homeworkId, "r1") << "the homework's page is opened by its homework id";
  EXPECT_EQ(jump->text3, "") << "Set_ID 0 carries no paper";
  EXPECT_FALSE(Called("AskRetryDownload")) << "no paper step without a paper";
  EXPECT_TRUE(Called("syncReadingWork r1"));
  EXPECT_TRUE(MessageWindowClosing());

  // Set 55 brings in the paper step and travels on as text3; type 3 takes the essay step where
  // type 4 took the reading one.
  records_ = {Record("e1", "55", 3, "30")};
  Open(1, {"e1"});
  EXPECT_TRUE(Called("AskRetryDownload 55"));
  jump = TakeJump();
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->text3, "55");
  // The same record has just opened, so the failing essay step alone stops the jump, although the
  // paper step succeeds.
  essayResult_ = -1;
  Open(1, {"e1"});
  EXPECT_TRUE(Called("ShowWarning 作文信息同步失败, 请重试"));
  EXPECT_EQ(TakeJump(), nullptr);
}

TEST_F(WorkItemTest, CancelledDownloadOpensNothing) {
  frames_.downloadReady = false;  // "取消" in the retry box
  records_ = {Record("e1", "55", 3, "30")};
  Open(1, {"e1"});
  EXPECT_TRUE(Called("AskRetryDownload 55"));
  // The essay step comes after the paper step, so a cancelled download never reaches it.
  EXPECT_FALSE(Called("getEssayInfo"));
  EXPECT_EQ(TakeJump(), nullptr);
  frames_.downloadReady = true;  // "重试" until the download went through
  Open(1, {"e1"});
  EXPECT_NE(TakeJump(), nullptr);
}

// Reports its own deletion through the flag, which must outlive it; the ones the maker builds get
// no flag.
class HomeworkTestController : public CWndController {
 public:
  explicit HomeworkTestController(bool* deleted = nullptr) : deleted_(deleted) {}
  ~HomeworkTestController() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }

 private:
  bool* deleted_;
};

TEST_F(WorkItemTest, HomeworkTabMessageReplacesTheHomeworkController) {
  selections_ = SelectionLog(frame_);
  // Told by the old one's end and the maker's count: the fresh controller may take the address
  // the deleted one had.
  int made = 0;
  controllerMakers_.Register<HomeworkTestController>("CHomeworkWndController", [&made](const ControllerInputs&) {
    ++made;
    return new HomeworkTestController;
  });
  bool oldDeleted = false;
  frame_->Pages().SetController(new HomeworkTestController(&oldDeleted));
  ::SendMessage(main_, 1215, 0, 2);
  // SendMessage returns only after the handler has run, so the results can be checked without
  // pumping.
  EXPECT_TRUE(oldDeleted) << "the old controller goes";
  EXPECT_GE(made, 1) << "the selection builds a fresh one";
  EXPECT_NE(dynamic_cast<HomeworkTestController*>(frame_->Pages().Current()), nullptr);
  EXPECT_EQ(selections_.seen, (std::vector<int>{2, 2}));
  EXPECT_EQ(frame_->PendingHomeworkTab(), 0);
  ui_.PumpUntilIdle();  // the reselection's return-button requests (1246) are handled and freed
  // Brackets appear only around several ids; a single id stays bare.
  EXPECT_EQ(WorkItemIdsText({"a", "b", "c"}), "[a,b,c]");
  EXPECT_EQ(WorkItemIdsText({"a"}), "a");
}

}  // namespace

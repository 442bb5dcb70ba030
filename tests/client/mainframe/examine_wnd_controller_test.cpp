// The plain list pages: each factory type reaches its rows, the column-less list, rebuilding on
// every column choice, and opening a paper from a row.
#include "client/mainframe/examine_wnd_controller.h"

#include <gtest/gtest.h>

#include "client/core/main_wnd_records.h"
#include "client/core/study_context.h"
#include "client/db/base_opr.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/examine_handler.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/ui/common_control_ui.h"

using namespace DuiLib;

namespace {

// The resume question answered "yes" in mode 1, each question recorded.
class ResumingOpeners : public RecordingOpeners {
 public:
  // The mode goes back through the reference and the answer as the return value. Both reach the
  // posted request, where the row click below expects them as the closing "yes 1".
  std::string AskResumePractice(const std::string& paperId, int& mode, const std::string&) override {
    Record({"AskResumePractice", paperId});
    mode = 1;
    return "yes";
  }
};

// A popup that takes the main window's place as the receiver of requests to open a paper. It
// deletes itself once its window is gone, so it must be made with new and ended with
// DestroyWindow, never with delete.
class OpenSink : public CWindowWnd {
 public:
  static OpenSink* Open() {
    auto* s = new OpenSink;
    s->Create(nullptr, "ExamSink", WS_POPUP, 0, 0, 0, 10, 10);
    return s;
  }
  // One line for each 1264 or 1265 received, in order of arrival, so comparing the whole vector
  // also shows that nothing else was posted.
  std::vector<std::string> posted;

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekExamSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == 1264 || uMsg == 1265) {
      // The payload arrives as a raw pointer in wParam and belongs to the receiver. The unique_ptr
      // frees it at the end of this block, after its texts have been copied into the line.
      std::unique_ptr<MainWndMsgParam> p(reinterpret_cast<MainWndMsgParam*>(wParam));
      std::unique_ptr<MainWndMsgExtra> e(uMsg == 1265 ? reinterpret_cast<MainWndMsgExtra*>(lParam) : nullptr);
      // The parts are message, id, subId, text and kind: "1265 1000 paper 1000 yes 1" has id
      // "1000", subId "paper 1000", text "yes" and kind 1. The hw= and host= parts appear only
      // when their fields are filled.
      posted.push_back(std::to_string(uMsg) + " " + p->id.GetString() + " " + p->subId.GetString() +
                       (e ? std::string(" ") + e->text.GetString() + " " + std::to_string(e->kind) : std::string()) +
                       (p->name.IsEmpty() ? "" : " hw=" + std::string(p->name.GetString())) +
                       (p->sourceTitle.IsEmpty() ? "" : " host=" + std::string(p->sourceTitle.GetString())));
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

// The first text of a row that names a paper.
std::string TitleOf(CControlUI* control) {
  if (control == nullptr) return "";
  const std::string text = control->GetText();
  // rfind with position 0 matches only at the start, so a text that merely contains "paper "
  // further on is not taken for a title.
  if (text.rfind("paper ", 0) == 0) return text;
  // GetInterface gives null for a control that is not a container, which ends the descent there.
  // Children are searched depth first, and the first title found wins.
  if (auto* box = static_cast<CContainerUI*>(control->GetInterface("Container"))) {
    for (int i = 0; i < box->GetCount(); ++i) {
      std::string found = TitleOf(box->GetItemAt(i));
      if (!found.empty()) return found;
    }
  }
  return "";
}

class ExaminePageTest : public mainframetest::MainFrameFixture {
 protected:
  // Writes 5 types with 2 columns of 2 papers each, numbered 1000 to 1019 in that order. Each type
  // starts 4 after the one before: type "3" has 1004 and 1005 without a column, then 1006 and 1007
  // under C1.
  void SetUp() override {
    MainFrameFixture::SetUp();
    mainFeeds_->study.SetCurrentResource("R1", 0);
    int order = 0;
    for (const char* type : {"1", "3", "88", "92", "104"}) {
      for (const char* column : {"", "C1"}) {
        for (int i = 0; i < 2; ++i) {
          const std::string pub = std::to_string(1000 + order);
          CBaseOpr::execSql(("insert into ResourceDetail (ResID,PaperPubNo,Type,[Column],PaperName,Hide,Lock,Show,[Order]) "
                             "values ('R1','" + pub + "','" + type + "','" + column + "','paper " + pub + "',0,0,1," +
                             std::to_string(order) + ")").c_str());
          ++order;
        }
      }
    }
    // This row fits type "1" and the empty column but has Hide set, so a list that ignored Hide
    // would show three rows for that type instead of two.
    CBaseOpr::execSql("insert into ResourceDetail (ResID,PaperPubNo,Type,[Column],PaperName,Hide,Lock,Show,[Order]) "
                      "values ('R1','1999','1','','hidden',1,0,1,99)");
    frame_ = OpenMain();
    sink_ = OpenSink::Open();
    // From here the openers made with &mainWindow_ post to the sink and not to the real frame.
    mainWindow_.Set(sink_->GetHWND());
    static_cast<CContainerUI*>(Find(frame_, "SortOption"))->Add(new CCommonControlUI("Examine"));
    ui_.PumpUntilIdle();
  }
  // The controller goes first, while the frame and the sink still exist. The record is cleared
  // after the sink is destroyed, so it holds no dead window handle when the base class tears down.
  void TearDown() override {
    frame_->Pages().SetController(nullptr);
    ::DestroyWindow(sink_->GetHWND());
    mainWindow_.Set(nullptr);
    MainFrameFixture::TearDown();
  }
  int Rows() { return static_cast<CContainerUI*>(Find(frame_, "Examine_List"))->GetCount(); }
  CMainFrameWnd* frame_ = nullptr;
  OpenSink* sink_ = nullptr;
};

TEST_F(ExaminePageTest, EachFactoryTypeListsItsOwnRows) {
  const struct {
    const char* type;
    int firstPub;
  } types[] = {{"1", 1000}, {"3", 1004}, {"88", 1008}, {"92", 1012}, {"104", 1016}};
  for (const auto& t : types) {
    auto* c = new CExamineWndController(&frame_->PaintManager(), t.type, mainFeeds_->study,
                                    WindowOpeners(nullptr, &mainWindow_));
    frame_->Pages().SetController(c);
    EXPECT_EQ(c->PageKind(), 4);
    TNotifyUI init;
    init.sType = "no_col_init";
    c->Notify(CString(), 0, init);  // no sender: the controller's own paint manager
    // This has to be an ASSERT, because the lines below take item 0 of the list.
    ASSERT_EQ(Rows(), 2) << t.type;  // the column-less rows only, the hidden one left out
    auto* list = static_cast<CContainerUI*>(Find(frame_, "Examine_List"));
    EXPECT_EQ(TitleOf(list->GetItemAt(0)), "paper " + std::to_string(t.firstPub)) << t.type;
  }
  // The factory's rows reach this class with their types.
  for (const char* module : {"Examine", "Special", "ListenExam", "UnitExam", "ListenSync"}) {
    const ControllerRow* row = FindControllerRow(module);
    ASSERT_NE(row, nullptr) << module;
    EXPECT_STREQ(row->classKey, "CExamineWndController") << module;
  }
}

TEST_F(ExaminePageTest, ColumnChoiceRebuildsFromTheDatabaseAndRowsOpenPapers) {
  ResumingOpeners resume;
  auto* c = new CExamineWndController(&frame_->PaintManager(), "1", mainFeeds_->study,
                                   WindowOpeners(&resume, &mainWindow_));
  frame_->Pages().SetController(c);
  // The option lives on the stack and is in no container. It gets the frame's paint manager and
  // the column's text because it serves as the sender of the notification.
  COptionUI option;
  option.SetManager(&frame_->PaintManager(), nullptr, false);
  option.SetText("C1");
  TNotifyUI select;
  select.sType = "selectchanged";
  select.pSender = &option;
  c->Notify("C1", 0, select);
  EXPECT_EQ(Rows(), 2);
  // C1 of type "1" holds 1002 and 1003, so hiding 1002 must leave one row when the same column is
  // chosen again.
  CBaseOpr::execSql("update ResourceDetail set Hide=1 where PaperPubNo='1002'");
  c->Notify("C1", 0, select);
  EXPECT_EQ(Rows(), 1);  // read again, not kept

  TNotifyUI click;
  click.sType = "click";
  c->Notify("ItemTag", 1000, click);  // not a work item
  // Paper 1000 has no column, while the list now shows C1. It still opens, so the number passed
  // decides which paper it is, not the rows on show.
  c->Notify("WorkItem", 1000, click);
  ui_.PumpUntilIdle();
  // The page's openers ask whether to go on from the last attempt.
  EXPECT_EQ(sink_->posted, std::vector<std::string>{"1265 1000 paper 1000 yes 1"});
  // One question for two notifications: the "ItemTag" click neither asked nor posted anything.
  ASSERT_EQ(resume.calls.size(), 1u);
  EXPECT_EQ(resume.calls[0].text, "1000");

  // A host window's text travels as the request's host name; the homework id stays empty. Over
  // no window factory nobody is asked: the paper opens afresh.
  CExamineHandler(WindowOpeners(nullptr, &mainWindow_)).OpenPaper("1001", "ZxxlDetailFrame");
  ui_.PumpUntilIdle();
  // back() is used because the line from the row click is still in the vector.
  EXPECT_EQ(sink_->posted.back(), "1265 1001 paper 1001 no 3 host=ZxxlDetailFrame");
}

}  // namespace

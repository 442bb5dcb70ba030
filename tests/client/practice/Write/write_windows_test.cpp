// The read-write tab's controller, the exam's home page and the part selection window on the
// program's window factory (the real loading window) against the fake writing routes, on a copy
// of the built database with generated read-write rows: the rows each module type lists, the
// paper a row opens and the windows that opens, the score refresh; the home page's texts and
// buttons by mode and homework state, its part list and its start; the selection's groups,
// states, scores and buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/module_names.h"
#include "client/core/product_texts.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/page_frame_openers.h"
#include "tests/client/practice/Write/testutil/write_exam_fixture.h"
#include "tests/client/practice/Write/testutil/write_window_fixture.h"
#include "client/practice/Write/write_home_page_frame.h"
#include "client/practice/Write/write_select_frame.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/practice/Write/write_util.h"
#include "client/practice/Write/write_wnd_controller.h"
#include "platform/dui/builder.h"

// Checks the read-write tab, the exam's home page and the part selection at three depths: static
// helpers called with plain values, real windows opened through context_.openers, and layout files
// compared with the control names in the source text. Window cases store an exam, replace the
// record in context_.writeShared and then open, because the windows take the paper from those two
// places. Results are read from the controls, from RW_Result in the database and from main_->got.
// Messages to the main window are posted, so a case pumps the queue before it compares them.
[[maybe_unused]] static ::testing::Environment* const kWindowsIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace write_windows_test {

using namespace DuiLib;
using fake::ServiceReply;
using writetest::CombSpec;
using writetest::EssaySpec;

class WriteWindowsTest : public writetest::WriteWindowFixture {
 protected:
  // The test's registry of page controller makers.
  ControllerMakers controllerMakers_;
  // Closes leftover home and selection windows first, while the context and database of the base
  // fixture are still there for them.
  void TearDown() override {
    for (const char* cls : {CWriteHomePageFrame::kClassName, CWriteSelectFrame::kClassName}) {
      while (HWND w = ::FindWindow(cls, nullptr)) ::DestroyWindow(w);
    }
    WriteWindowFixture::TearDown();
  }
  // The shared data as the exam loading leaves it for an exam practised on its own.
  void ShareExam(const std::string& examId, const std::string& name, double completion, double last,
                 double total = 35) {
    auto data = std::make_shared<RWDataStruct::UISharedData>();
    data->homeworkId = examId.c_str();
    data->name = name.c_str();
    data->completion = completion;
    // -1 stands for no last score; the home page then hides its last score area. A score of 0 or
    // more counts as a real result.
    data->pointOrNone = last;
    data->totalPoint = total;
    data->unitName = "Unit 1";
    data->column = "七年级";
    context_.writeShared.Replace(data);
  }
  void ShareHomework(const tag_HomeworkItem& h) {
    auto data = std::make_shared<RWDataStruct::UISharedData>();
    // SetHomework fills the whole record from the item, so a homework case varies the item and not
    // the shared fields.
    data->SetHomework(h);
    context_.writeShared.Replace(data);
  }
  // Three parts of 10, 5 and 20 points, which add up to the 35 that ShareExam takes as its default
  // total. Both items of c1 and the one item of c2 have stored answers, three in all.
  static void StandardExam() {
    writetest::StoreExam("x1", "期中读写", {{"c1", "阅读", "阅读理解", 10, 2, 2, 6}, {"c2", "写作", "完形填空", 5, 1}},
                         {{"e1", "写作", "My Day", 20}});
  }
  // A null window passes through as null, as does one of another type, so callers check the result
  // with ASSERT_NE before using it.
  template <class F>
  static F* OpenFrame(CWindowWnd* made) {
    return made != nullptr ? dynamic_cast<F*>(made) : nullptr;
  }
  CWriteHomePageFrame* OpenHome() { return OpenFrame<CWriteHomePageFrame>(context_.openers.OpenWriteHomePage()); }
  CWriteSelectFrame* OpenSelect(const char* origin) {
    MainWndMsgParam request;
    // The origin travels in the request's source title and comes back from Origin(); it later
    // decides where closing the selection leads.
    request.sourceTitle = origin;
    return OpenFrame<CWriteSelectFrame>(context_.openers.OpenWriteSelect(request));
  }
  static std::string TextOf(CPaintManagerUI& pm, const char* name) {
    // A control that is absent reads "<missing>", which keeps it apart from one that is there with
    // an empty text.
    CControlUI* c = pm.FindControl(name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }

};

// ---- the read-write tab ----------------------------------------------------------------------------

// The tab's page (Write.xml) in a window of its own, its controller made by the factory.
class WriteTabTest : public WriteWindowsTest {
 protected:
  // The page must exist before Make, which hands its paint manager to the controller. The makers
  // must be registered before Make too, as it asks the registry for the controller by class key.
  void SetUp() override {
    WriteWindowsTest::SetUp();
    // Held by a raw pointer because the window deletes itself once it is destroyed; page_ must not
    // be used after DestroyWindow in TearDown.
    page_ = new PageWindow;
    page_->Create(nullptr, "WritePage", WS_POPUP, 0, 0, 0, 960, 630);
    RegisterWriteController(controllerMakers_, context_.feeds, context_.openers, context_.services.requests, context_.writeShared);
    // Two papers of type 10 in different columns and one of type 12 that shares a column with the
    // first, so a list that ignored either the type or the column would show a wrong row.
    for (const auto& [id, type, column, order] : std::vector<std::tuple<const char*, const char*, const char*, int>>{
             {"101", "10", "七年级", 1}, {"102", "10", "八年级", 2}, {"201", "12", "七年级", 1}}) {
      RWStructRow row;
      row.ExamID = id;
      row.Type = type;
      row.column = column;
      row.Name = (std::string("试卷") + id).c_str();
      row.Order = order;
      CReadWriteTable::saveStructRow(row);
    }
  }
  void TearDown() override {
    // The feed is emptied before the page goes, so no refresh callback of this case can be reached
    // afterwards.
    context_.feeds.reloadExamScores = nullptr;
    ::DestroyWindow(page_->GetHWND());
    WriteWindowsTest::TearDown();
  }
  // A bare host for the tab's layout. It ignores the notifications of its controls; the tests call
  // the controller's Notify themselves, which keeps each step explicit.
  class PageWindow : public CWindowWnd, public INotifyUI {
   public:
    CPaintManagerUI pm;

   protected:
    LPCTSTR GetWindowClassName() const override { return "VekWritePage"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
      if (uMsg == WM_CREATE) {
        // The paint manager needs the window handle before a dialog is attached, so Init comes
        // first. Returning 0 from WM_CREATE lets the creation go on.
        pm.Init(m_hWnd);
        CDialogBuilder builder;
        pm.AttachDialog(builder.Create("Layout\\Write.xml", nullptr, nullptr, &pm, nullptr));
        pm.AddNotifier(this);
        return 0;
      }
      LRESULT result = 0;
      // The paint manager sees each later message first; when it reports one as handled, its
      // result is returned and the default handling is skipped.
      if (pm.MessageHandler(uMsg, wParam, lParam, result)) return result;
      return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    void Notify(TNotifyUI&) override {}
    // DuiLib calls this after the last window message, so deleting here is the end of the object's
    // life. It requires the window to have been made with new.
    void OnFinalMessage(HWND) override { delete this; }
  };
  // Makes a controller from its module's row: the row gives the class key for the registry and,
  // where it has one, a fixed type. Without a fixed type the type is looked up by module name.
  std::unique_ptr<CWndController> Make(const char* moduleName) {
    const ControllerRow* row = FindControllerRow(moduleName);
    EXPECT_NE(row, nullptr);
    ControllerInputs in;
    in.paintManager = &page_->pm;
    in.openers = context_.openers;  // the main window's
    in.services = &context_.services;  // the main window's
    in.typeText = row->fixedType != nullptr ? CString(row->fixedType) : ModuleNames::GetModuleTypeByName(moduleName);
    return std::unique_ptr<CWndController>(controllerMakers_.Make(row->classKey, in));
  }
  // Reads the list as the user would see it, top to bottom. A row without an open button is
  // reported as "?", so it still counts and shows up in a failed comparison; a missing list gives
  // an empty result.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    auto* list = static_cast<CContainerUI*>(page_->pm.FindControl("Write_List"));
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
      CControlUI* row = list->GetItemAt(i);
      // The search goes through the row's own tree instead of the paint manager's name map, and
      // the callback has no captures because FindControl takes a plain function pointer.
      CControlUI* button = row->FindControl(
          [](CControlUI* c, LPVOID) -> CControlUI* {
            return std::string(c->GetName()).find("_WorkItem_") != std::string::npos ? c : nullptr;
          },
          nullptr, UIFIND_ALL);
      names.push_back(button != nullptr ? std::string(button->GetName()) : "?");
    }
    return names;
  }
  void Select(CWndController& controller, const char* column) {
    COptionUI option;
    // The option is never added to the page; it gets the manager and serves as the sender. It can
    // live on the stack because Notify is called directly and has returned before the option goes
    // out of scope.
    option.SetManager(&page_->pm, nullptr, false);
    option.SetText(column);
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_SELECTCHANGED;
    msg.pSender = &option;
    controller.Notify(column, 0, msg);
  }
  PageWindow* page_ = nullptr;
};

TEST_F(WriteTabTest, EachModuleTypeListsItsOwnRowsByColumn) {
  std::unique_ptr<CWndController> write = Make("Write");
  // Both controllers fill the same list of the same page, so each Notify below must replace the
  // other's rows and not add to them.
  std::unique_ptr<CWndController> exam = Make("WriteExam");
  ASSERT_NE(write, nullptr);
  ASSERT_NE(exam, nullptr);
  EXPECT_EQ(static_cast<CWriteWndController*>(write.get())->ModuleType(), "10");
  EXPECT_EQ(static_cast<CWriteWndController*>(exam.get())->ModuleType(), "12");
  TNotifyUI init;
  init.sType = "no_col_init";
  write->Notify(CString(), 0, init);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Write_WorkItem_101", "Write_WorkItem_102"}));
  exam->Notify(CString(), 0, init);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"WriteExam_WorkItem_201"}));
  // Only the column differs between the two papers of type 10: 102 is in the chosen one, 101 is
  // not.
  Select(*write, "八年级");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Write_WorkItem_102"}));
  Select(*write, "");
  EXPECT_EQ(Listed().size(), 2u) << "an empty column lists every paper of the type";
}

TEST_F(WriteTabTest, ARowLoadsItsExamAndTheMainWindowOpensTheRegisteredWindow) {
  std::unique_ptr<CWndController> exam = Make("WriteExam");
  routes_->Script("m/exam/struct", {ServiceReply::Ok(R"({"combination":[]})")});
  CString prefix, suffix;
  int number = 0;
  // Splits the button's name the way the click below needs it: the suffix names the kind of
  // control and the number is the paper id, here 201.
  CWndController::SplitControlName("WriteExam_WorkItem_201", prefix, suffix, number);
  TNotifyUI click;
  click.sType = "click";
  exam->Notify(CString("ItemTag"), number, click);  // not the open button
  EXPECT_EQ(routes_->CallCount("m/exam/struct"), 0);
  exam->Notify(suffix, number, click);
  EXPECT_EQ(static_cast<CWriteWndController*>(exam.get())->CurrentPaperId(), "201");
  ASSERT_TRUE(PumpUntil([&] { return ::FindWindow(CWriteHomePageFrame::kClassName, nullptr) != nullptr; }));
  // A single message although two clicks were sent: the one on "ItemTag" neither loads nor opens
  // anything.
  EXPECT_EQ(main_->got, std::vector<std::string>{"1227 first origin=201"});
  char title[128] = {};
  ::GetWindowText(::FindWindow(CWriteHomePageFrame::kClassName, nullptr), title, sizeof title);
  EXPECT_EQ(std::string(title), ProductTexts::PageTitle("-读写同步-首页").str());
  EXPECT_EQ(routes_->Calls("m/exam/struct").back().Param("exam_id"), "[201]");

  // A paper id that is not a number becomes "0" (the number the main window reads from it).
  exam->Notify(CString("WorkItem"), std::atoi("abc"), click);
  EXPECT_EQ(static_cast<CWriteWndController*>(exam.get())->CurrentPaperId(), "0");
  EXPECT_EQ(routes_->Calls("m/exam/struct").back().Param("exam_id"), "[0]");
}

TEST_F(WriteTabTest, TheScoreRefreshReopensTheSelectionOnlyWhenItSucceeds) {
  StandardExam();
  ShareExam("x1", "old name", 0, -1);
  routes_->Script("m/exam/get-score-detail", {ServiceReply::Error(5002, "no")});
  // The service's error code is passed on to the caller. No window is opened and the shared record
  // keeps its old name.
  EXPECT_EQ(WriteUtil::ReloadExamScores(context_.openers, "x1", context_.services.requests, context_.writeShared), 5002);
  Pump();
  EXPECT_TRUE(main_->got.empty());
  EXPECT_EQ(context_.writeShared.Current(false)->name, "old name") << "unchanged on a failure";
  EXPECT_EQ(Text("select count(*) from RW_Result where Input!=''"), "0") << "the stored answers were rewritten";

  routes_->Script("m/exam/get-score-detail",
                  {ServiceReply::Ok(R"({"point":7,"avg_point":6,"total_point":35,"complete":40,
                      "score":[{"combination_id":"c1","question_id":"qc1","order":1,"answer":"[{\"value\":\"a\"}]","real_score":2}]})")});
  // The main window's 1255 reaches the refresh through the feed the tab installs.
  ASSERT_TRUE(context_.feeds.reloadExamScores);
  // The feed takes just the exam id; reading the scores, replacing the shared record and asking
  // for the selection window all follow from it.
  context_.feeds.reloadExamScores("x1");
  ASSERT_TRUE(PumpUntil([&] { return ::FindWindow(CWriteSelectFrame::kClassName, nullptr) != nullptr; }));
  EXPECT_EQ(main_->got, std::vector<std::string>{"1252 first"});
  auto shared = context_.writeShared.Current(false);
  // The reply carries no name, so this one comes from the stored exam and takes the place of "old
  // name".
  EXPECT_EQ(shared->name, "期中读写");
  EXPECT_DOUBLE_EQ(shared->point, 7);
  EXPECT_DOUBLE_EQ(shared->completion, 40);
  // The answer arrives as JSON text inside the JSON reply and is stored unescaped, in the row of
  // its combination and order.
  EXPECT_EQ(Text("select Input from RW_Result where CombID='c1' and [Order]='1'"), R"([{"value":"a"}])");
}

// ---- the home page ---------------------------------------------------------------------------------

TEST(WriteHomePageTexts, PracticeButtonByModeCompletionAndTime) {
  const struct {
    int mode;
    // A last score of -1 means there is none. With nothing completed yet in mode 1, the last score
    // decides between "开始练习" and "重新练习".
    double completion, last;
    // Used and limit are seconds. 300 of 600 leaves 300, shown as 05:00. 700 of 600 leaves -100,
    // which unfinished homework shows as 00:00; completed homework shows -1:-40, because -100 / 60
    // is -1 and -100 % 60 is -40 in C++.
    int status, used, limit;
    const char* text;
    bool showLast;
  } cases[] = {
      {1, 0, -1, 0, 0, 0, "开始练习", false},
      {1, 0, 80, 0, 0, 0, "重新练习", true},
      {1, 40, 80, 0, 0, 0, "继续练习\n(已完成40% )", true},
      {1, 100, -1, 0, 0, 0, "继续练习\n(已完成100% (未交卷))", false},
      {0, 50, 80, 0, 0, 600, "继续练习\n(已完成50%)", false},          // a limit without use: no time
      {0, 50, 80, 0, 300, 600, "继续练习\n(已完成50%,剩余05:00)", false},
      {0, 50, 80, 0, 700, 600, "继续练习\n(已完成50%,剩余00:00)", false},  // overrun: clamped
      {0, 0, 80, 1, 700, 600, "重新练习(剩余-1:-40)", true},             // completed: as %02d writes it
      {0, 0, 80, 1, 0, 0, "重新练习", true},
      {0, 0, 80, 0, 0, 0, "开始练习", false},
      {0, 0, 80, 2, 0, 0, "", false},
  };
  for (const auto& c : cases) {
    // A static function of its arguments, so the button's rules can be tried without a window, a
    // database or a shared record.
    const CWriteHomePageFrame::ButtonState s =
        CWriteHomePageFrame::PracticeButton(static_cast<WriteMode>(c.mode), c.completion, c.last, c.status, c.used, c.limit);
    EXPECT_EQ(s.text, c.text) << c.mode << " " << c.completion << " " << c.status;
    EXPECT_EQ(s.showLast, c.showLast) << c.text;
  }
}

TEST(WriteHomePageTexts, HomeworkConditionsLine) {
  // Parsed from text and formatted back by the function under test, so the expected line shows the
  // same local time; the seconds are dropped.
  const std::int64_t deadline = CTimeUtil::ParseTimestamp("2024-06-01 18:30:00");
  // A limit of 0 leaves the time condition out of the line altogether. In the next call 1500
  // seconds become 25 minutes.
  EXPECT_EQ(CWriteHomePageFrame::HomeworkInfoLine(0, 0, deadline, 0, false, 2),
            "待完成 | 2024-06-01 18:30截止 | 可重复练习 | 完成后公布答案");
  EXPECT_EQ(CWriteHomePageFrame::HomeworkInfoLine(1, 0, deadline, 1500, true, 1),
            "已完成 | 2024-06-01 18:30截止 | 限25分钟之内完成 | 只能练习一次 | 截止后公布答案");
  // Being expired outranks the status: a completed homework whose second argument is 1 reads as
  // expired, and so does status 2. Left(9) takes bytes, and the three characters have three bytes
  // each in UTF-8.
  EXPECT_EQ(CWriteHomePageFrame::HomeworkInfoLine(1, 1, deadline, 0, false, 1).Left(9), "已过期");
  EXPECT_EQ(CWriteHomePageFrame::HomeworkInfoLine(2, 0, deadline, 0, false, 1).Left(9), "已过期");
}

TEST(WriteHomePageTexts, CompletionCountsAnsweredRowsAndWrittenCompositions) {
  std::vector<WriteNaviEntry> parts;
  // The empty list matters because the percentage is a quotient by the number of items.
  EXPECT_FLOAT_EQ(CWriteHomePageFrame::ComputeCompletion(parts), 0) << "no items: 0";
  auto comb = std::make_shared<HomeworkStruct::Combination>();
  auto question = std::make_shared<HomeworkStruct::Question>();
  // One answered row out of three; together with the composition below that makes 2 of 4 items,
  // hence 50.
  for (bool answered : {true, false, false}) {
    auto row = std::make_shared<HomeworkStruct::Info>();
    row->Answered = answered;
    question->Infos.push_back(row);
  }
  comb->Questions.push_back(question);
  WriteNaviEntry combination;
  combination.combination = comb;
  parts.push_back(combination);
  WriteNaviEntry essay;
  essay.isComposition = true;
  essay.essay.exRow = std::make_shared<EssayWriteRow>();
  // A draft alone counts as written; the composition needs no score or submission for this figure.
  // It weighs as much as a single answer row.
  essay.essay.exRow->Draft = "I went";
  parts.push_back(essay);
  EXPECT_FLOAT_EQ(CWriteHomePageFrame::ComputeCompletion(parts), 50);
}

TEST_F(WriteWindowsTest, HomePageShowsThePaperItsPartsAndTheLastScore) {
  StandardExam();
  // The name holds a line break, which the home page keeps. The selection window, in contrast,
  // puts the name on one line.
  ShareExam("x1", "期中读写\n(一)", 0, 82.5);
  CWriteHomePageFrame* home = OpenHome();
  ASSERT_NE(home, nullptr);
  CPaintManagerUI& pm = home->PaintManager();
  EXPECT_EQ(TextOf(pm, "LbUnitName"), "期中读写\n(一)");
  EXPECT_EQ(home->CatalogueLine(), " > 七年级 > Unit 1") << "no product module list: an empty module name";
  EXPECT_FALSE(pm.FindControl("LbDifficultyRate")->IsVisible());
  // Completion is 0 and there is a last score, so the button offers a new attempt and not a first
  // one.
  EXPECT_EQ(TextOf(pm, "BtnPractice"), "重新练习");
  EXPECT_EQ(TextOf(pm, "LbLastScore"), "上次成绩: 82.5分");
  EXPECT_TRUE(pm.FindControl("LayoutLast")->IsVisible());
  EXPECT_EQ(pm.FindControl("LayoutUnderPannel")->GetFixedHeight(), 100);
  EXPECT_EQ(pm.FindControl("LyHomeworkInfo")->GetFixedHeight(), 50) << "own practice: the short info bar";
  // The part list: a header and the three parts with their points.
  auto* box = static_cast<CContainerUI*>(pm.FindControl("LayoutCategory"));
  // The box holds two children whatever the exam: a header with the totals, then the list of
  // parts.
  ASSERT_EQ(box->GetCount(), 2);
  auto* header = static_cast<CContainerUI*>(box->GetItemAt(0));
  EXPECT_EQ(std::string(header->GetItemAt(0)->GetText()), "共分为3个部分,35.0分");
  auto* list = static_cast<CContainerUI*>(box->GetItemAt(1));
  ASSERT_EQ(list->GetCount(), 3);
  std::vector<std::string> rows;
  for (int i = 0; i < list->GetCount(); ++i) {
    auto* inner = static_cast<CContainerUI*>(static_cast<CContainerUI*>(list->GetItemAt(i))->GetItemAt(0));
    // In a part's row, child 0 holds the name and child 2 the points. Both are reached by
    // position, so a change to the row's build order shows up here.
    rows.push_back(std::string(inner->GetItemAt(0)->GetText()) + " " + std::string(inner->GetItemAt(2)->GetText()));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"阅读理解 10.0分", "完形填空 5.0分", "My Day 20.0分"}));
}

TEST_F(WriteWindowsTest, HomePageWithoutPartsAndForHomework) {
  // No exam is stored under this id, so there are no parts. The page still opens, with its header
  // and an empty list.
  ShareExam("none", "空试卷", 0, -1, 0);
  CWriteHomePageFrame* empty = OpenHome();
  ASSERT_NE(empty, nullptr);
  auto* box = static_cast<CContainerUI*>(empty->PaintManager().FindControl("LayoutCategory"));
  EXPECT_EQ(std::string(static_cast<CContainerUI*>(box->GetItemAt(0))->GetItemAt(0)->GetText()), "共分为0个部分,0.0分");
  EXPECT_EQ(static_cast<CContainerUI*>(box->GetItemAt(1))->GetCount(), 0);
  EXPECT_EQ(TextOf(empty->PaintManager(), "BtnPractice"), "开始练习");
  EXPECT_FALSE(empty->PaintManager().FindControl("LayoutLast")->IsVisible());
  ::DestroyWindow(empty->GetHWND());

  tag_HomeworkItem h;
  h.HomeworkID = "h1";
  h.Name = "周末读写作业";
  h.Status = 0;
  h.Complete = 30;
  h.End = CTimeUtil::ParseTimestamp("2024-06-01 18:30:00");
  h.LimitTime = 1800;
  // 600 of 1800 seconds are used, so 1200 are left: the button shows 20:00, while the info line
  // gives the whole limit as 30 minutes.
  h.UseTime = 600;
  h.ShowAnswerTime = 1;
  h.DifficultyRate = 0.65;
  Exec("insert into homeworklist(HomeworkID, exam) values('h1', 1)");
  ShareHomework(h);
  CWriteHomePageFrame* home = OpenHome();
  ASSERT_NE(home, nullptr);
  CPaintManagerUI& pm = home->PaintManager();
  EXPECT_EQ(TextOf(pm, "LbUnitInfo"), "待完成 | 2024-06-01 18:30截止 | 限30分钟之内完成 | 只能练习一次 | 截止后公布答案");
  EXPECT_EQ(TextOf(pm, "LbUnitWords"), "练习留言: 暂无");
  EXPECT_EQ(TextOf(pm, "BtnPractice"), "继续练习\n(已完成30%,剩余20:00)");
  EXPECT_TRUE(pm.FindControl("LbDifficultyRate")->IsVisible());
  EXPECT_EQ(TextOf(pm, "LbDifficultyRate"), "难度系数: 0.65");
}

TEST_F(WriteWindowsTest, StartingOwnPracticeClearsTheStoredAnswersBeforeTheScoresArrive) {
  StandardExam();
  ShareExam("x1", "期中读写", 0, -1);
  CWriteHomePageFrame* home = OpenHome();
  ASSERT_NE(home, nullptr);
  // The service's record names one answer: every other stored answer of the exam is gone.
  routes_->Script("m/exam/get-score-detail",
                  {ServiceReply::Ok(R"({"point":2,"total_point":35,"complete":20,
                      "score":[{"combination_id":"c2","question_id":"qc2","order":1,"answer":"[{\"value\":\"b\"}]","real_score":5}]})")});
  // Makes sure there is something to clear; without it the count of 0 after the start could also
  // come from an exam stored without answers.
  ASSERT_EQ(Text("select count(*) from RW_Result where Input!='' and CombID='c1'"), "2");
  // The stored answers are emptied and then filled from the service's record. That record names c2
  // alone, so both answers of c1 vanish and c2 gets "b". Answers the service does not return are
  // therefore lost locally.
  home->StartPractice();
  EXPECT_EQ(Text("select count(*) from RW_Result where Input!='' and CombID='c1'"), "0");
  EXPECT_EQ(Text("select Input from RW_Result where CombID='c2'"), R"([{"value":"b"}])");
  Pump();
  EXPECT_EQ(main_->got, std::vector<std::string>{"1223 first"});
  EXPECT_DOUBLE_EQ(context_.writeShared.Current(false)->point, 2);
  // The wrongbook was asked about the paper's questions and compositions.
  const fake::ServiceCall check = service_->Calls("m/mistake/check").back();
  EXPECT_EQ(check.Param("composition_id"), R"([{"id":"e1"}])");
  EXPECT_TRUE(check.HasParam("question"));

  // A failed load warns and opens nothing; the last report asks for the last attempt.
  main_->got.clear();
  routes_->Script("m/exam/get-score-detail", {ServiceReply::Error(5002, "no")});
  home->StartPractice();
  Pump();
  EXPECT_TRUE(main_->got.empty());
  // The list holds all notices since the window opened, so this also proves that the successful
  // start above gave no warning.
  EXPECT_EQ(frames_.shown, std::vector<std::string>{"warning 获取数据失败, 请重试 3000"});
  // Two points in one reply, 2 for the current attempt and 9 for the last complete one, so the
  // checks below can tell which of them was taken.
  routes_->Script("m/exam/get-score-detail",
                  {ServiceReply::Ok(R"({"point":2,"last_complete":{"complete":100,"point":9,"avg_point":8,
                      "score":[{"combination_id":"c1","question_id":"qc1","order":1,"answer":"[{\"value\":\"last\"}]","real_score":5}]}})")});
  home->OpenLastReport();
  Pump();
  EXPECT_EQ(main_->got, std::vector<std::string>{"1226 first then 1230/1"});
  EXPECT_EQ(Text("select Input from RW_Result where CombID='c1' and [Order]='1'"), R"([{"value":"last"}])")
      << "the last complete attempt's answers";
  EXPECT_DOUBLE_EQ(context_.writeShared.Current(false)->point, 9) << "its point in place of the current one";
}

// ---- the part selection ----------------------------------------------------------------------------

TEST_F(WriteWindowsTest, SelectionGroupsByModuleWithStatesAndScores) {
  writetest::StoreExam("x1", "期中读写",
                       {{"c1", "阅读", "阅读理解", 10, 2, 2, 0},   // answered, no points: 0.00分
                        {"c2", "写作", "完形填空", 5, 2, 1, 5},
                        {"c3", "阅读", "任务型阅读", 10, 1, 0, 0}},
                       {{"e1", "写作", "My Day", 20, "I went", "s1", 17},
                        {"e2", "写作", "No Row", 20, "", "", 0, false},
                        {"e3", "听力", "Draft only", 20, "Some", "", 0}});
  // Lists the parts from the stored exam alone; no window or shared record is needed yet. c3 is
  // stored after c2 but comes before it here, because its module was already opened by c1.
  const std::vector<CWriteSelectFrame::Part> parts = CWriteSelectFrame::ListParts("x1");
  std::vector<std::string> listed;
  for (const auto& p : parts) listed.push_back(p.group.str() + "/" + p.name.str());
  EXPECT_EQ(listed, (std::vector<std::string>{"阅读/阅读理解", "阅读/任务型阅读", "写作/完形填空", "写作/My Day",
                                              "听力/Draft only"}))
      << "one group per module in first-appearance order; a composition without its row is left out";
  // The star picture is the score's share of the part's points in tenths, rounded down: 5 of 5
  // gives 10, and 17 of 20 is 8.5 and gives 8. A score of 0 still has a picture and an enabled
  // state button; a part without a score has neither, even when its draft counts as 100%.
  const struct {
    std::size_t part;
    const char* state;
    const char* action;
    bool enabled;
    const char* stars;
  } cases[] = {
      {0, "0.00分", "继续练习", true, "file='TreeNavi/star_0.png' dest='50,14,109,24'"},
      {1, "未练习", "开始练习", false, ""},
      {2, "5.00分", "继续练习", true, "file='TreeNavi/star_10.png' dest='50,14,109,24'"},
      {3, "17.00分", "继续练习", true, "file='TreeNavi/star_8.png' dest='50,14,109,24'"},
      {4, "已完成100%", "继续练习", false, ""},
  };
  for (const auto& c : cases) {
    const CWriteSelectFrame::Buttons b = CWriteSelectFrame::ButtonsOf(parts[c.part]);
    EXPECT_EQ(b.state, c.state) << c.part;
    EXPECT_EQ(b.action, c.action) << c.part;
    EXPECT_EQ(b.stateEnabled, c.enabled) << c.part;
    EXPECT_EQ(b.stars, c.stars) << c.part;
  }
  // A scored part not practised since: "重新练习".
  CWriteSelectFrame::Part redo;
  // The remaining fields keep their defaults, so a score without any current progress is what
  // turns the action into "重新练习".
  redo.score = 3;
  redo.percent = 30;
  EXPECT_EQ(CWriteSelectFrame::ButtonsOf(redo).action, "重新练习");

  // The window: the paper's name on one line, a header per group and a row per part.
  ShareExam("x1", "期中读写\r\n(一)", 0, -1);
  CWriteSelectFrame* select = OpenSelect("x1");
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->Origin(), "x1");
  CPaintManagerUI& pm = select->PaintManager();
  // The carriage return and line feed together become one space, not two.
  EXPECT_EQ(TextOf(pm, "PaperName"), "期中读写 (一)");
  auto* list = static_cast<CContainerUI*>(pm.FindControl("MainFrame"));
  // Headers and parts share one flat list, so positions count both: 0 阅读, 1 c1, 2 c3, 3 写作, 4 c2,
  // 5 e1, 6 听力, 7 e3. That is why the composition's button is looked up at 5.
  ASSERT_EQ(list->GetCount(), 3 + 5);
  EXPECT_EQ(list->GetItemAt(0)->GetFixedHeight(), 56);
  EXPECT_EQ(std::string(pm.FindSubControlByName(list->GetItemAt(0), "LbModuleName")->GetText()), "阅读");
  EXPECT_EQ(list->GetItemAt(1)->GetFixedHeight(), 100);
  EXPECT_EQ(std::string(pm.FindSubControlByName(list->GetItemAt(1), "LbCombName")->GetText()), "阅读理解");
  CControlUI* practise = pm.FindSubControlByName(list->GetItemAt(1), "BtnPratice");
  // The user data is the part's kind followed by its id. PracticePart and ShowPartResult take this
  // same text and choose their path by the prefix.
  EXPECT_EQ(std::string(practise->GetUserData()), "Combc1");
  EXPECT_EQ(std::string(pm.FindSubControlByName(list->GetItemAt(5), "BtnPratice")->GetUserData()), "Essaye1");
}

TEST_F(WriteWindowsTest, SelectionPractisesAPartAfterClearingTheWholeExam) {
  StandardExam();
  ShareExam("x1", "期中读写", 0, -1);
  CWriteSelectFrame* select = OpenSelect("x1");
  ASSERT_NE(select, nullptr);
  // Practising one combination reloads the whole exam, so the answers of c1 are emptied as well.
  // The prefix is cut off for the selection key: "Combc2" gives "c2".
  select->PracticePart("Combc2");
  EXPECT_EQ(Text("select count(*) from RW_Result where Input!=''"), "0") << "every combination's answers cleared";
  EXPECT_EQ(context_.writeShared.Current(false)->selectionKey, "c2");
  select->ShowPartResult("Combc1");
  EXPECT_EQ(context_.writeShared.Current(false)->selectionKey, "c1");
  // A composition goes to a window of its own, asked for with the part and exam ids. Showing its
  // result sends the same request with l=1 added. Neither call touches the selection key.
  select->PracticePart("Essaye1");
  select->ShowPartResult("Essaye1");
  Pump();
  EXPECT_EQ(main_->got, (std::vector<std::string>{"1223 first", "1226 first then 1230/8", "1253 first part=e1 exam=x1",
                                                  "1253 first part=e1 exam=x1 l=1"}));
  // A failed load keeps the key and opens nothing.
  main_->got.clear();
  routes_->Script("m/exam/get-score-detail", {ServiceReply::Error(5002, "no")});
  select->PracticePart("Combc2");
  Pump();
  // Still the key set by ShowPartResult: the composition calls left it alone, and the failed load
  // returned before it could become "c2".
  EXPECT_EQ(context_.writeShared.Current(false)->selectionKey, "c1");
  EXPECT_TRUE(main_->got.empty());
  EXPECT_EQ(frames_.shown, std::vector<std::string>{"warning 获取数据失败, 请重试 3000"});
}

TEST_F(WriteWindowsTest, SelectionClosesToTheTabOrTheTrainingDetail) {
  ShareExam("x1", "期中读写", 0, -1);
  // The selection remembers who opened it. From an exam id it closes to the tab; from the training
  // detail it posts a pair of messages that lead back there.
  for (const auto& [origin, expected] : std::vector<std::pair<const char*, const char*>>{
           {"x1", "1228"}, {"ZxxlDetailFrame", "1311 then 1310/0"}}) {
    main_->got.clear();
    CWriteSelectFrame* select = OpenSelect(origin);
    ASSERT_NE(select, nullptr);
    TNotifyUI click;
    click.sType = "click";
    // The click is handed straight to Notify with the real button as its sender, so the handler's
    // choice by control is tested without mouse input.
    click.pSender = select->PaintManager().FindControl("CloseBtn");
    select->Notify(click);
    Pump();
    EXPECT_EQ(main_->got, std::vector<std::string>{expected}) << origin;
    ::DestroyWindow(select->GetHWND());
    Pump();
  }
}

}  // namespace write_windows_test

namespace write_windows_test {

// Every control name the read-write tab and windows look up by a literal is in the layouts they
// build: the tab's page, the home page, the selection window and its row template.
TEST(WriteLayouts, HoldEveryControlTheCodeLooksUp) {
  // Must be in place before the builder runs, as the layouts below are given by paths relative to
  // the skin folder.
  apptest::SkinFolder skin(VEK_SOURCE_DIR "/data/Skin");
  // Pairs each source file with the layouts it builds. The report and the answer sheet share one
  // layout, so a control removed for one of them can break the other.
  const struct {
    const char* source;
    std::vector<const char*> layouts;
  } cases[] = {
      {"write_wnd_controller.cpp", {"Layout\\Write.xml"}},
      {"write_home_page_frame.cpp", {"Layout\\Write\\WriteHomePage.xml"}},
      {"write_select_frame.cpp", {"Layout\\Write\\WriteSelect.xml", "Layout\\Write\\WriteSelectItem.xml"}},
      {"write_item_frame.cpp", {"Layout\\Write\\WriteItemFrame.xml"}},
      {"write_navi_frame.cpp", {"Layout\\Write\\WriteNaviFrame.xml"}},
      {"write_report_frame.cpp", {"Layout\\Write\\WriteNaviFrame.xml"}},
  };
  // FindControl(...) anywhere; the windows' own Find(...) and Child(...), not a text's .Find(...).
  const std::regex lookup(R"re((?:FindControl\(|(?:^|[^.\w])(?:Find|Child)\()(?:[^(),"]+,\s*)*"([^"]+)"\))re");
  // The tab's row template is looked up as every module page's is; the module pages hold none.
  // The practice window's page host is an own control the builder makes only with the program's
  // callback (not built here): its tag is checked by name below.
  // So is the tree of the answer sheet and the report.
  const std::set<std::string> notInLayouts = {"Write_SortListItemCtrl", "CefContent", "TreeNavi"};
  for (const auto& c : cases) {
    std::ifstream in(std::string(VEK_SOURCE_DIR "/client/practice/Write/") + c.source);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // The iterator refers into code, which therefore has to be a named string that outlives the
    // loop. The set folds repeated lookups of a name into one check.
    for (auto it = std::sregex_iterator(code.begin(), code.end(), lookup); it != std::sregex_iterator(); ++it) {
      names.insert((*it)[1]);
    }
    // Guards against an empty pass: a source file that cannot be opened reads as empty text, gives
    // no names and would otherwise meet the check below without testing anything.
    EXPECT_GE(names.size(), 2u) << c.source;
    std::vector<std::unique_ptr<CControlUI>> roots;
    for (const char* layout : c.layouts) {
      CDialogBuilder builder;
      // Built without a paint manager, so there is no name map to ask and the names are searched
      // in the control tree. The unique pointers own the trees until the source's names are
      // checked.
      roots.emplace_back(builder.Create(layout, nullptr, nullptr, nullptr, nullptr));
      ASSERT_NE(roots.back(), nullptr) << layout;
    }
    for (const std::string& name : names) {
      if (notInLayouts.count(name) != 0) continue;
      bool found = false;
      for (const auto& root : roots) {
        // One layout holding the name is enough, since a source with several layouts looks up some
        // controls in the window and others in the row template. The cast only fits the name to
        // the callback's untyped argument; the callback does not write to it.
        found |= root->FindControl(
                     [](CControlUI* control, LPVOID wanted) -> CControlUI* {
                       return std::string(control->GetName()) == static_cast<const char*>(wanted) ? control : nullptr;
                     },
                     const_cast<char*>(name.c_str()), UIFIND_ALL) != nullptr;
      }
      EXPECT_TRUE(found) << name << " of " << c.source;
    }
  }
}

}  // namespace write_windows_test

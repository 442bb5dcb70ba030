// The read-write road through the program's own window factory, on a copy of the built database,
// the headless browser engine and the fake service: the main window's "WriteExam" module lists the
// set list's read-write exams of its type, a row's button loads the exam behind the real loading
// window (structure, score detail) and the main window opens its home page with the paper's parts;
// closing it returns to the tab. The "Write" module's row opens the part selection window, whose
// practise button reloads the exam and asks for the practice window with the part as the key.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/client/app/testutil/writing_road_fixture.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "client/practice/Write/write_answer_sheet_frame.h"
#include "client/practice/Write/write_home_page_frame.h"
#include "client/practice/Write/write_item_frame.h"
#include "client/practice/Write/write_report_frame.h"
#include "client/practice/Write/write_select_frame.h"
#include "client/practice/Write/write_shared_data.h"

using namespace DuiLib;

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

// The set list of the account's resource: two read-write exams, one of each module type.
constexpr const char* kSetList = R"({"engine_area":"","data":[],
  "rw_data":[{"id":"101","type":"10","column":"七年级下册","name":"期中读写A"},
             {"id":"201","type":"12","column":"模拟卷","name":"读写模拟一"}],
  "rw_score":[{"exam_id":"201","point":0,"total_point":30,"avg_point":0,"complete":0}]})";

// An exam of two combinations (two modules) and a composition.
constexpr const char* kStruct = R"({"combination":[
  {"id":"c1","name":"阅读理解A","module_name":"阅读","total_point":10,"question":[{"id":"q1","type":3,"info":[
    {"order":1,"answer":"went","point":5},{"order":2,"answer":"saw","point":5}]}]},
  {"id":"c2","name":"完形填空","module_name":"完形","total_point":10,"question":[{"id":"q2","type":3,"info":[
    {"order":1,"answer":"a","point":10}]}]}],
  "composition":[{"id":"e7","name":"My Day","total_point":10,"module_name":"写作"}]})";

class WriteRoadTest : public apptest::WritingRoadFixture {
 protected:
  void SetUp() override {
    WritingRoadFixture::SetUp();
    service_->Script("g/set/list", {fake::ServiceReply::Ok(kSetList)});
    routes_->Script("m/exam/struct", {fake::ServiceReply::Ok(kStruct)});
  }
  void TearDown() override { WritingRoadFixture::TearDown(); }

  template <class F>
  static F* WindowOf(const char* windowClass) {
    HWND w = ::FindWindow(windowClass, nullptr);
    return w != nullptr ? dynamic_cast<F*>(apptest::FrameOf(w)) : nullptr;
  }
  static std::string Title(HWND w) {
    char title[256] = {};
    ::GetWindowText(w, title, sizeof title);
    return title;
  }

  // A control of the main window's page by name (the list's rows are named after they are added,
  // which the paint manager's name map does not see).
  static CControlUI* Named(CMainFrameWnd* main, const char* name) {
    CControlUI* page = main->PaintManager().FindControl("SortOption");
    if (page == nullptr) return nullptr;
    return page->FindControl(
        [](CControlUI* c, LPVOID wanted) -> CControlUI* {
          return std::string(c->GetName()) == static_cast<const char*>(wanted) ? c : nullptr;
        },
        const_cast<char*>(name), UIFIND_ALL);
  }

  // The home page's module entry of a module, clicked; true once the row's button is listed.
  bool OpenModule(CMainFrameWnd* main, const char* module, const char* rowButton) {
    auto* entry = new CButtonUI;
    entry->SetName("work_module");
    entry->SetText("读写");
    entry->SetUserData(module);
    entries_.emplace_back(entry);
    CMessageWindow::Post(nullptr, [main, entry] {
      TNotifyUI click;
      click.sType = "click";
      click.pSender = entry;
      main->Notify(click);
    });
    return PumpUntil([&] { return Named(main, rowButton) != nullptr; }, 20000);
  }

  std::vector<std::unique_ptr<CButtonUI>> entries_;
};

TEST_F(WriteRoadTest, TabRowOpensTheHomePageAndTheSelection) {
  bool reachedTheEnd = false;
  OnUi([&] {
    CMainFrameWnd* main = OpenMainWindow();
    ASSERT_NE(main, nullptr);
    // The exam module lists its one exam; the tab's controller is the read-write one.
    ASSERT_TRUE(OpenModule(main, "WriteExam", "WriteExam_WorkItem_201"));
    EXPECT_EQ(Named(main, "Write_WorkItem_101"), nullptr) << "the other module type's exam";
    ClickOn(main->PaintManager(), Named(main, "WriteExam_WorkItem_201"));
    ASSERT_TRUE(PumpUntil([&] { return WindowOf<CWriteHomePageFrame>(CWriteHomePageFrame::kClassName) != nullptr; },
                          20000));
    CWriteHomePageFrame* home = WindowOf<CWriteHomePageFrame>(CWriteHomePageFrame::kClassName);
    EXPECT_EQ(Title(home->GetHWND()), ProductTexts::PageTitle("-读写同步-首页").str());
    CPaintManagerUI& hpm = home->PaintManager();
    EXPECT_EQ(std::string(hpm.FindControl("LbUnitName")->GetText()), "读写模拟一");
    EXPECT_EQ(home->Parts().size(), 3u);
    EXPECT_EQ(std::string(hpm.FindControl("BtnPractice")->GetText()), "开始练习");
    EXPECT_EQ(routes_->Calls("m/exam/struct").back().Param("exam_id"), "[201]");
    EXPECT_EQ(routes_->CallCount("m/exam/get-score-detail"), 1);

    // Closing the home page goes back to the tab (1228), whose list is there again.
    ClickOn(hpm, hpm.FindControl("BtnClose"));
    ASSERT_TRUE(PumpUntil([&] { return ::FindWindow(CWriteHomePageFrame::kClassName, nullptr) == nullptr; }, 20000))
        << "the main window closes its frames on 1228";
    EXPECT_NE(Named(main, "WriteExam_WorkItem_201"), nullptr);

    // The "Write" module's exam opens the part selection with its parts by module.
    ASSERT_TRUE(OpenModule(main, "Write", "Write_WorkItem_101"));
    ClickOn(main->PaintManager(), Named(main, "Write_WorkItem_101"));
    ASSERT_TRUE(PumpUntil([&] { return WindowOf<CWriteSelectFrame>(CWriteSelectFrame::kClassName) != nullptr; }, 20000));
    CWriteSelectFrame* select = WindowOf<CWriteSelectFrame>(CWriteSelectFrame::kClassName);
    EXPECT_EQ(Title(select->GetHWND()), ProductTexts::PageTitle("-读写同步-大题选择").str());
    EXPECT_EQ(select->Origin(), "101");
    CPaintManagerUI& spm = select->PaintManager();
    EXPECT_EQ(std::string(spm.FindControl("PaperName")->GetText()), "期中读写A");
    auto* list = static_cast<CContainerUI*>(spm.FindControl("MainFrame"));
    ASSERT_EQ(list->GetCount(), 3 + 3) << "three modules, three parts";
    CControlUI* practise = spm.FindSubControlByName(list->GetItemAt(1), "BtnPratice");
    ASSERT_NE(practise, nullptr);
    EXPECT_EQ(std::string(practise->GetUserData()), "Combc1");
    const int details = routes_->CallCount("m/exam/get-score-detail");
    ClickOn(spm, practise);
    ASSERT_TRUE(PumpUntil([&] { return context_.writeShared.Current(false)->selectionKey == "c1"; }, 20000));
    EXPECT_EQ(routes_->CallCount("m/exam/get-score-detail"), details + 1) << "the exam reloaded for the part";

    // The practice window on the part; its page hands both answers back (acting as the page's
    // PCreg) when the answer sheet is asked for, which the main window then opens.
    ASSERT_TRUE(PumpUntil([&] { return WindowOf<CWriteItemFrame>(CWriteItemFrame::kClassName) != nullptr; }, 20000));
    CWriteItemFrame* practice = WindowOf<CWriteItemFrame>(CWriteItemFrame::kClassName);
    EXPECT_EQ(practice->PageCount(), 1);
    const std::string answers = R"([{"id":"c1_q1_1","answer":[{"value":"went"}]},{"id":"c1_q1_2","answer":[{"value":"see"}]}])";
    char* copy = new char[answers.size() + 1];
    std::memcpy(copy, answers.c_str(), answers.size() + 1);
    ::PostMessage(practice->GetHWND(), WM_PC_REG, reinterpret_cast<WPARAM>(copy), 0);
    ClickOn(practice->PaintManager(), practice->PaintManager().FindControl("BtnNavi"));
    const auto sheetWindow = [] {
      HWND w = ::FindWindow(nullptr, ProductTexts::PageTitle(CWriteAnswerSheetFrame::kTitleSuffix).GetString());
      return w != nullptr ? dynamic_cast<CWriteAnswerSheetFrame*>(apptest::FrameOf(w)) : nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return sheetWindow() != nullptr; }, 20000));
    EXPECT_EQ(routes_->Calls("m/exam/sync").size(), 1u) << "the page's answers went out once";
    CWriteAnswerSheetFrame* sheet = sheetWindow();
    EXPECT_EQ(sheet->UnansweredCount(), 0);

    // Everything answered: the paper goes in without a question and the report follows (1230/4).
    ClickOn(sheet->PaintManager(), sheet->PaintManager().FindControl("BtnSubmit"));
    ASSERT_TRUE(PumpUntil(
        [&] {
          // The sheet and the report share their window class: the report by its title.
          HWND w = ::FindWindow(nullptr, ProductTexts::PageTitle(CWriteReportFrame::kTitleSuffix).GetString());
          auto* report = w != nullptr ? dynamic_cast<CWriteReportFrame*>(apptest::FrameOf(w)) : nullptr;
          return report != nullptr && report->OpenFlag() == 4;
        },
        20000));
    EXPECT_EQ(routes_->CallCount("m/exam/submit"), 1);
    EXPECT_EQ(routes_->Calls("m/exam/submit").back().Param("combination_id"), "c1");

    main->StopUploading();
    ::DestroyWindow(main->GetHWND());
    Settle();
    reachedTheEnd = true;
  });
  EXPECT_TRUE(reachedTheEnd);
}

}  // namespace

// The read-write practice window on the program's window factory (the real loading window)
// against the fake writing routes, on a copy of the built database with generated read-write
// rows: the page it opens on, its pages with a selection key, the title by mode, the answers the
// page hands back (1231) saved and sent while the loading window waits on next, previous and the
// answer sheet, the expired homework, and exit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/window_openers_front.h"
#include "client/core/main_wnd_records.h"
#include "tests/client/core/testutil/leak_check.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "tests/client/practice/Write/testutil/write_exam_fixture.h"
#include "tests/client/practice/Write/testutil/write_window_fixture.h"
#include "client/practice/Write/write_item_frame.h"
#include "client/practice/Write/write_shared_data.h"
#include "platform/win/imm.h"

[[maybe_unused]] static ::testing::Environment* const kItemIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace write_item_frame_test {

using namespace DuiLib;
using fake::ServiceReply;
using writetest::CombSpec;
using writetest::EssaySpec;

TEST(WriteItemResume, FirstPageRules) {
  // Three generated papers: a group with answer rows; groups without rows before compositions
  // (one without a saved row, passed over and not counted); every composition drafted.
  auto group = [](const char* id, int rows, bool answered) {
    auto comb = std::make_shared<HomeworkStruct::Combination>();
    comb->ID = id;
    auto ques = std::make_shared<HomeworkStruct::Question>();
    for (int i = 0; i < rows; ++i) {
      auto info = std::make_shared<HomeworkStruct::Info>();
      info->Answered = answered;
      ques->Infos.push_back(info);
    }
    comb->Questions.push_back(ques);
    return comb;
  };
  auto essay = [](bool withRow, const char* draft) {
    EssayRow e;
    if (withRow) {
      e.exRow = std::make_shared<EssayWriteRow>();
      e.exRow->Draft = draft;
    }
    return e;
  };
  const struct {
    const char* name;
    RwCombList groups;
    std::vector<EssayRow> essays;
    unsigned page;
  } cases[] = {
      {"rows in the first group", {group("a", 2, false), group("b", 1, false)}, {essay(true, "")}, 0},
      {"first group answered in this window", {group("a", 2, true), group("b", 1, false)}, {}, 1},
      {"no rows: first composition without a draft",
       {group("a", 0, false), group("b", 0, false)},
       {essay(true, "text"), essay(false, ""), essay(true, "")},
       3},
      {"every composition drafted", {group("a", 0, false)}, {essay(true, "x"), essay(true, "y")}, 0},
      {"no page at all", {}, {}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CWriteItemFrame::FindResumePage(c.groups, c.essays), c.page) << c.name;
}

class WriteItemFrameTest : public writetest::WriteWindowFixture {
 protected:
  void TearDown() override {
    while (HWND w = ::FindWindow(CWriteItemFrame::kClassName, nullptr)) ::DestroyWindow(w);
    Pump();
    WriteWindowFixture::TearDown();
  }
  // Exam x1: groups c1 (2 rows, the first one stored and synchronised) and c2 (1 row), and one
  // composition.
  static void StoreExam() {
    writetest::StoreExam("x1", "期中读写", {CombSpec{"c1", "阅读", "阅读理解", 10, 2, 1, 5}, CombSpec{"c2", "写作", "完形填空", 4, 1}},
                         {EssaySpec{"e1", "写作", "My Day", 20}});
    CReadWriteTable::setHandled(true, "x1", "c1", "qc1", -1, 1, true);
  }
  void Share(int mode, const char* selectionKey = "") {
    auto data = std::make_shared<RWDataStruct::UISharedData>();
    data->mode = static_cast<WriteMode>(mode);
    data->homeworkId = "x1";
    data->name = "期中读写";
    data->selectionKey = selectionKey;
    context_.writeShared.Replace(data);
  }
  // The window on the shared paper of that mode and selection key.
  CWriteItemFrame* Open(int mode, const char* selectionKey = "") {
    Share(mode, selectionKey);
    CWindowWnd* made = context_.openers.OpenWriteItem(0);
    auto* frame = made != nullptr ? dynamic_cast<CWriteItemFrame*>(made) : nullptr;
    Pump();
    return frame;
  }
  static std::string TextOf(CWriteItemFrame* f, const char* name) {
    CControlUI* c = f->PaintManager().FindControl(name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }
  // What the page's getAns() hands back, queued before the window asks for it.
  static void PageAnswers(CWriteItemFrame* f, const std::string& json) {
    char* copy = new char[json.size() + 1];
    std::memcpy(copy, json.c_str(), json.size() + 1);
    ::PostMessage(f->GetHWND(), WM_PC_REG, reinterpret_cast<WPARAM>(copy), 0);
  }
  static void Close(CWriteItemFrame* f) {
    ::DestroyWindow(f->GetHWND());
    Pump();
  }
  // From page 1 of exam x1 to its composition page (the question pages hand back nothing).
  void ToComposition(CWriteItemFrame* f) {
    for (int i = 0; i < 2; ++i) {
      PageAnswers(f, "[]");
      Click(f, "BtnNextItem");
    }
  }
  void Click(CWriteItemFrame* f, const char* name) {
    TNotifyUI click;
    click.sType = "click";
    click.pSender = f->PaintManager().FindControl(name);
    ASSERT_NE(click.pSender, nullptr) << name;
    f->Notify(click);
    Pump();
  }
  std::string Stored(const char* comb, int order) {
    return Text(std::string("select Input||'|'||IsHandled||'|'||Point from rw_result where ExamID='x1' and CombID='") +
                comb + "' and [Order]='" + std::to_string(order) + "'");
  }
};

TEST_F(WriteItemFrameTest, OpensOnTheFirstGroupWithItsTitleAndPages) {
  StoreExam();
  for (int mode : {1, 2}) {
    CWriteItemFrame* f = Open(mode);
    ASSERT_NE(f, nullptr);
    char title[256] = {};
    ::GetWindowText(f->GetHWND(), title, sizeof title);
    EXPECT_TRUE(std::string(title).ends_with(CWriteItemFrame::kTitleSuffix)) << title;
    EXPECT_EQ(f->PageCount(), 3);
    EXPECT_EQ(f->PageIndex(), 0u);
    EXPECT_EQ(TextOf(f, "ItemName"), mode == 2 ? "错题订正" : "期中读写");
    EXPECT_EQ(TextOf(f, "SelectIdxTxt"), "1/3");
    EXPECT_EQ(TextOf(f, "UnitName"), "阅读理解");
    EXPECT_FALSE(f->PaintManager().FindControl("BtnPrevItem")->IsEnabled());
    Close(f);
  }
}

TEST_F(WriteItemFrameTest, NextSavesThePageAnswersInOneSyncAndTheLastPageOpensTheAnswerSheet) {
  StoreExam();
  CWriteItemFrame* f = Open(1);
  ASSERT_NE(f, nullptr);
  // Row 1 unchanged and synchronised, row 2 new: only row 2 is stored and sent.
  PageAnswers(f, R"([{"id":"c1_qc1_1","answer":[{"value":"went"}]},{"id":"c1_qc1_2","answer":[{"value":"went"}]}])");
  Click(f, "BtnNextItem");
  EXPECT_EQ(f->PageIndex(), 1u);
  EXPECT_EQ(TextOf(f, "SelectIdxTxt"), "2/3");
  ASSERT_EQ(routes_->Calls("m/exam/sync").size(), 1u);
  EXPECT_EQ(Stored("c1", 2), R"([{"value":"went"}]|1|5.0)");
  EXPECT_NE(routes_->Calls("m/exam/sync")[0].Param("detail").find("\"order\":2"), std::string::npos);
  EXPECT_EQ(routes_->Calls("m/exam/sync")[0].Param("detail").find("\"order\":1"), std::string::npos);

  // Page 2 to the composition page, then next on the last page: the answer sheet, no move.
  PageAnswers(f, "[]");
  Click(f, "BtnNextItem");
  EXPECT_EQ(f->PageIndex(), 2u);
  main_->got.clear();
  Click(f, "BtnNextItem");
  EXPECT_EQ(f->PageIndex(), 2u);
  EXPECT_EQ(main_->got, std::vector<std::string>{"1225 first"});
}

TEST_F(WriteItemFrameTest, PreviousCollectsEvenWhenSavingFailsAndAnExpiredHomeworkStopsTheMove) {
  StoreExam();
  CWriteItemFrame* f = Open(1);
  ASSERT_NE(f, nullptr);
  PageAnswers(f, "[]");
  Click(f, "BtnNextItem");
  ASSERT_EQ(f->PageIndex(), 1u);

  // The sync fails: the answer is kept unsynchronised and the move happens.
  routes_->Script("m/exam/sync", {ServiceReply::Error(500, "x")});
  PageAnswers(f, R"([{"id":"c2_qc2_1","answer":[{"value":"a"}]}])");
  Click(f, "BtnPrevItem");
  EXPECT_EQ(f->PageIndex(), 0u);
  EXPECT_EQ(Stored("c2", 1), R"([{"value":"a"}]|0|0.0)");

  // 91007: 1266 to the main window and the page stays.
  routes_->Script("m/exam/sync", {ServiceReply::Error(91007, "x")});
  main_->got.clear();
  PageAnswers(f, R"([{"id":"c1_qc1_2","answer":[{"value":"b"}]}])");
  Click(f, "BtnNextItem");
  EXPECT_EQ(f->PageIndex(), 0u);
  EXPECT_EQ(main_->got, std::vector<std::string>{"1266"});
}

TEST_F(WriteItemFrameTest, ASelectionKeyShowsThatGroupOnlyAndExitReloadsTheSelection) {
  StoreExam();
  for (const char* key : {"c2", ""}) {
    CWriteItemFrame* f = Open(1, key);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->PageCount(), *key != '\0' ? 1 : 3) << key;
    if (*key != '\0') EXPECT_EQ(TextOf(f, "UnitName"), "完形填空");
    main_->got.clear();
    frames_.shown.clear();
    PageAnswers(f, "[]");
    Click(f, "BtnClose");
    EXPECT_EQ(main_->got, std::vector<std::string>{*key != '\0' ? "1255 x1" : "1228"}) << key;
    EXPECT_EQ(frames_.shown, std::vector<std::string>{"confirm {g 1}还没完成及交卷，确定退出吗？{/g}"}) << key;
    Close(f);
  }
}

// With no main window to take it (the program is closing), the exit's request to reload the
// selection is freed, not left on the heap.
TEST_F(WriteItemFrameTest, ExitWithASelectionKeyAndNoMainWindowLeavesNothingBehind) {
  StoreExam();
  CWriteItemFrame* f = Open(1, "c2");
  ASSERT_NE(f, nullptr);
  ASSERT_FALSE(testutil::HeapHasLeaks()) << "the program leaked before this case";
  context_.mainWindow.Set(nullptr);
  main_->got.clear();
  PageAnswers(f, "[]");
  Click(f, "BtnClose");
  EXPECT_TRUE(main_->got.empty());
  EXPECT_FALSE(testutil::HeapHasLeaks()) << "the reload request of the selection was left behind";
  context_.mainWindow.Set(main_->GetHWND());
  Close(f);
}

TEST_F(WriteItemFrameTest, ExitWarnsWhileAnswersAreUnsynchronisedAndStaysWhenNotConfirmed) {
  StoreExam();
  CReadWriteTable::setHandled(true, "x1", "c1", "qc1", -1, 1, false);
  CWriteItemFrame* f = Open(1);
  ASSERT_NE(f, nullptr);
  frames_.answers = {0, 0};  // "继续退出", then not confirmed
  Click(f, "BtnClose");
  EXPECT_EQ(frames_.shown, (std::vector<std::string>{"confirm {g 1}练习进度保存失败, 请检查网络{/g}",
                                                     "confirm {g 1}还没完成及交卷，确定退出吗？{/g}"}));
  EXPECT_TRUE(main_->got.empty());
  EXPECT_TRUE(::IsWindow(f->GetHWND()));
}

TEST_F(WriteItemFrameTest, CompositionPageCountsWordsAndSavesTheDraftLocallyAndToTheService) {
  StoreExam();
  for (int mode : {1, 2}) {
    CWriteItemFrame* f = Open(mode);
    ASSERT_NE(f, nullptr);
    ToComposition(f);
    ASSERT_EQ(f->PageIndex(), 2u) << mode;
    EXPECT_EQ(TextOf(f, "UnitName"), "My Day");
    CControlUI* edit = f->PaintManager().FindControl("EdPratice");
    CControlUI* save = f->PaintManager().FindControl("BtnSave");
    for (const auto& [text, words] : std::vector<std::pair<const char*, const char*>>{
             {"", "字数:  0"}, {"  one  two \r\nthree", "字数:  3"}, {"\r\n", "字数:  0"}, {"My day was long.", "字数:  4"}}) {
      edit->SetText(text);
      f->UpdateWordCount();
      EXPECT_EQ(TextOf(f, "LbTextCount"), words) << text;
      EXPECT_EQ(save->IsEnabled(), std::string(words) != "字数:  0") << text;
    }
    const size_t before = routes_->Calls("m/composition/save-draft").size();
    Click(f, "BtnPratice");
    Click(f, "BtnSave");
    EXPECT_EQ(Text("select Draft from Essay_Write where ExamID='x1' and EssayID='e1'"), "My day was long.") << mode;
    // Correction mode keeps the draft locally only.
    const auto calls = routes_->Calls("m/composition/save-draft");
    ASSERT_EQ(calls.size(), before + (mode == 2 ? 0 : 1)) << mode;
    if (mode != 2) EXPECT_NE(calls.back().Param("detail").find("My day was long."), std::string::npos);
    Close(f);
  }
}

TEST_F(WriteItemFrameTest, CompositionTopicsAreChosenKeptAndChangedOnlyWhenTheStudentAgrees) {
  StoreExam();
  CBaseOpr::execSql("update essay set HasChild=1, ChildIDList='t1,t2' where EssayID='e1'");
  for (const char* topic : {"t1", "t2"}) {
    EssayRow child;
    child.EssayID = topic;
    child.Desc = (std::string("Task of ") + topic).c_str();
    EssayTbl::SaveEssayChild(child);
  }
  CWriteItemFrame* f = Open(1);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(ImmGetContext(f->GetHWND()), nullptr) << "a question page types with the input method";
  ToComposition(f);
  ASSERT_EQ(f->PageIndex(), 2u);
  EXPECT_EQ(ImmGetContext(f->GetHWND()), nullptr) << "a composition is typed without it";
  auto option = [&f](const char* name) {
    return static_cast<COptionUI*>(f->PaintManager().FindControl(name)->GetInterface("Option"));
  };
  ASSERT_TRUE(f->PaintManager().FindControl("VerSelect")->IsVisible());
  ASSERT_NE(option("OpDesc_t1"), nullptr);
  EXPECT_EQ(std::string(option("OpDesc_t2")->GetText()), "选题2");
  EXPECT_TRUE(option("OpDesc_t1")->IsSelected()) << "an empty draft opens on the first topic";
  EXPECT_EQ(TextOf(f, "LbPratice"), "开始写作（选题1）");
  const char* kActive = "select ActiveChildID from Essay_Write where ExamID='x1' and EssayID='e1'";
  EXPECT_EQ(Text(kActive), "t1");

  // Words written: "no" keeps the old topic (the kit selects the clicked one after the click).
  f->PaintManager().FindControl("EdPratice")->SetText("Three short words");
  // A click as the kit makes it: the click, then the option selected, then the loop runs.
  auto clickTopic = [&](const char* name) {
    TNotifyUI click;
    click.sType = "click";
    click.pSender = option(name);
    f->Notify(click);
    option(name)->Selected(true);
    Pump();
  };
  frames_.answers = {0};
  frames_.shown.clear();
  clickTopic("OpDesc_t2");
  EXPECT_EQ(frames_.shown,
            std::vector<std::string>{"confirm {g 1}更换作文选题将会清空编辑中的作文\n是否确定更换选题?{/g}"});
  EXPECT_TRUE(option("OpDesc_t1")->IsSelected());
  EXPECT_EQ(TextOf(f, "EdPratice"), "Three short words");
  // "yes" clears the text and takes the new topic.
  frames_.answers = {1};
  clickTopic("OpDesc_t2");
  EXPECT_TRUE(option("OpDesc_t2")->IsSelected());
  EXPECT_EQ(TextOf(f, "EdPratice"), "");
  EXPECT_EQ(TextOf(f, "LbTextCount"), "字数:  0");
  EXPECT_EQ(Text(kActive), "t2");
  // A saved draft opens on its saved topic, and the label names it.
  f->PaintManager().FindControl("EdPratice")->SetText("About my school");
  Click(f, "BtnPratice");
  Click(f, "BtnSave");
  EXPECT_EQ(TextOf(f, "LbPratice"), "修改作文 (选题2)");
  Close(f);
  f = Open(1);
  ASSERT_NE(f, nullptr);
  ToComposition(f);
  EXPECT_TRUE(option("OpDesc_t2")->IsSelected());
  EXPECT_EQ(TextOf(f, "LbPratice"), "修改作文（选题2）");
  // Back on a question page the window has its input method again.
  PageAnswers(f, "[]");
  Click(f, "BtnPrevItem");
  EXPECT_EQ(f->PageIndex(), 1u);
  EXPECT_NE(ImmGetContext(f->GetHWND()), nullptr);
  Close(f);
}

TEST_F(WriteItemFrameTest, AFailedDraftSaveKeepsTheLocalDraftAndWarns) {
  StoreExam();
  CWriteItemFrame* f = Open(1);
  ASSERT_NE(f, nullptr);
  ToComposition(f);
  // A loading window's closer looks for a window for up to 2 s: the page moves' closers are done
  // before the save opens its own (else a late one could end it with their 0).
  PumpUntil([] { return false; }, 2200);
  routes_->Script("m/composition/save-draft", {ServiceReply::Error(500, "x")});
  frames_.shown.clear();
  f->PaintManager().FindControl("EdPratice")->SetText("Kept text");
  EXPECT_EQ(f->SaveComposition(), 500);
  EXPECT_EQ(Text("select Draft from Essay_Write where ExamID='x1' and EssayID='e1'"), "Kept text");
  EXPECT_EQ(frames_.shown, std::vector<std::string>{"warning 作文保存失败, 请检查网络 3000"});
}

TEST_F(WriteItemFrameTest, JumpShowsTheNamedCompositionOrGroupAndIgnoresWhatThePaperLacks) {
  StoreExam();
  CWriteItemFrame* f = Open(1);
  ASSERT_NE(f, nullptr);
  auto jump = [f](const char* composition, const char* combination) {
    auto* request = new WriteJumpRequest;
    request->compositionId = composition;
    request->combinationId = combination;
    request->questionId = "qc2";
    request->order = 1;
    ::SendMessage(f->GetHWND(), WM_WRITE_JUMP, reinterpret_cast<WPARAM>(request), 0);
    return f->PageIndex();
  };
  EXPECT_EQ(jump("e1", ""), 2u);
  EXPECT_EQ(TextOf(f, "UnitName"), "My Day");
  EXPECT_EQ(jump("", "c2"), 1u);
  EXPECT_EQ(TextOf(f, "SelectIdxTxt"), "2/3");
  EXPECT_EQ(jump("nope", ""), 1u);
  EXPECT_EQ(jump("", "nope"), 1u);
  ::SendMessage(f->GetHWND(), WM_WRITE_JUMP, 0, 0);
  EXPECT_EQ(f->PageIndex(), 1u);
  ::SendMessage(f->GetHWND(), WM_WRITE_FIRST_PAGE, 0, 0);
  EXPECT_EQ(f->PageIndex(), 0u);
}

}  // namespace write_item_frame_test

// The essay's road through the program's own window factory, on a copy of the built database, the
// headless browser engine and the fake writing routes: the main window's "Essay" module lists the
// column of the essay table, an item opens the practice window, the student picks the second
// topic, types the essay and submits it behind the real loading window; the job recognises, marks
// and polls at the fakes, the result page's address is loaded, and closing refreshes the score
// from the history, which the list item shows. A homework essay opened by 1196 stores its mark in
// Essay_HW and the homework list.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/app/homework_prepare.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "tests/client/app/testutil/writing_road_fixture.h"
#include "client/core/program_config.h"
#include "client/core/main_window_timers.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/essay_table.h"
#include "client/db/user_tables.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/practice/Essay/essay_prac_frame.h"
#include "client/practice/Essay/essay_wnd_controller.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "tests/client/ui/testutil/browser_fixture.h"
#include "platform/win/file.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakeservice/write_routes.h"
#include "tools/paperfixture/common_pages.h"

using namespace DuiLib;

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

constexpr const char* kColumn = "记叙文";

class EssayRoadTest : public apptest::WritingRoadFixture {
 protected:
  void SetUp() override {
    WritingRoadFixture::SetUp();
    // The data folder holds the common web package's task page and the web hosts' settings: the
    // result pages of the test environment come from a loopback host.
    ASSERT_TRUE(win::WriteFileBytes(commonDir() + "/pc-paper.html", paperfix::kEssayTaskPage));
    ASSERT_TRUE(win::WriteFileBytes(dir_.path() + "/config.ini",
                                    "[Web]\nEssayTestBaseUrl=" + server_.BaseUrl() + "/web\n"));
    context_.config.Update([this](ProgramConfig& c) { c.dataFolder = dir_.path().c_str(); });
    const CString poll = routes_->PollHost().c_str();  // the run's essay marking hosts
    context_.config.Update([&poll](ProgramConfig& c) { c.hosts.essayScoreTestHost = c.hosts.essayScoreHost = poll; });
    service_->Script("g/set/list", {fake::ServiceReply::Ok(R"({"engine_area":"","data":[]})")});

    // The essay table of the database copy: one column of two essays, the second with two topics.
    const struct {
      const char* id;
      const char* name;
      const char* children;
    } essays[] = {{"E1", "My Best Friend", ""}, {"E2", "A Day Out", "k1,k2"}};
    int order = 0;
    for (const auto& e : essays) {
      EssayRow row;
      row.EssayID = e.id;
      row.Column = kColumn;
      row.Name = e.name;
      row.Instruction = "Write about 80 words.";
      row.MaxScore = 100;
      row.Order = ++order;
      row.HasChild = *e.children != '\0' ? 1 : 0;
      row.ChildIDList = e.children;
      ASSERT_GE(EssayTbl::AddEssay(row), 0);
    }
    for (const char* child : {"k1", "k2"}) {
      EssayRow row;
      row.EssayID = child;
      row.Desc = std::string("task of ") + child;
      EssayTbl::SaveEssayChild(row);
    }
  }
  void TearDown() override { WritingRoadFixture::TearDown(); }

  static CEssayPraticeFrame* EssayWindow() {
    HWND w = ::FindWindow("EssayPraticeWnd", nullptr);
    return w != nullptr ? dynamic_cast<CEssayPraticeFrame*>(apptest::FrameOf(w)) : nullptr;
  }
  // Typed text: characters to the focused control.
  static void TypeInto(HWND window, const std::string& text) {
    for (unsigned char c : text) ::PostMessage(window, WM_CHAR, c, 1);
  }
  CControlUI* ItemPart(CMainFrameWnd* main, const char* essay, const char* part) {
    CControlUI* item = main->PaintManager().FindControl(essay);
    return item != nullptr ? main->PaintManager().FindSubControlByName(item, part) : nullptr;
  }
  std::string ItemText(CMainFrameWnd* main, const char* essay, const char* part) {
    CControlUI* c = ItemPart(main, essay, part);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }

  // The main window as the factory makes it, its "Essay" module opened on the first column.
  CMainFrameWnd* OpenEssayModule() {
    CMainFrameWnd* main = OpenMainWindow();
    if (main == nullptr) return nullptr;
    // The module entry of the home page, clicked.
    auto* entry = new CButtonUI;
    entry->SetName("work_module");
    entry->SetText("作文");
    entry->SetUserData("Essay");
    entry_ = entry;
    CMessageWindow::Post(nullptr, [main, entry] {
      TNotifyUI click;
      click.sType = "click";
      click.pSender = entry;
      main->Notify(click);
    });
    EXPECT_TRUE(PumpUntil([&] { return ItemPart(main, "E2", "btnPratice") != nullptr; }, 20000))
        << "the column's essays are listed";
    return main;
  }

  CButtonUI* entry_ = nullptr;
};

TEST_F(EssayRoadTest, AnEssayWrittenMarkedAndRefreshedShowsItsScoreInTheList) {
  routes_->ScriptPolls({fake::WriteRoutes::PollReply(0, "s-85", "", 85)});
  routes_->Script("m/composition/history",
                  {fake::ServiceReply::Ok(R"({"detail":[{"seq_id":"s-85","point":85,"avg_point":0.85,"total_point":100}]})")});
  bool reachedTheEnd = false;
  OnUi([&] {
    std::unique_ptr<CButtonUI> entry;
    CMainFrameWnd* main = OpenEssayModule();
    entry.reset(entry_);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ItemText(main, "E2", "btnPratice"), "开始答题");
    EXPECT_FALSE(ItemPart(main, "E2", "lbStar")->IsVisible());
    EXPECT_EQ(service_->Calls("g/set/list").size(), 1u);

    // The item's button opens the practice window over the main window (1196, the factory).
    ClickOn(main->PaintManager(), ItemPart(main, "E2", "btnPratice"));
    ASSERT_TRUE(PumpUntil([] { return EssayWindow() != nullptr; }, 10000));
    CEssayPraticeFrame* essay = EssayWindow();
    CPaintManagerUI& pm = essay->PaintManager();
    char title[256] = {};
    ::GetWindowText(essay->GetHWND(), title, sizeof title);
    EXPECT_EQ(std::string(title), std::string(ProductTexts::Name().GetString()) + "-作文题");
    EXPECT_EQ(essay->Param().Mode, 2);
    EXPECT_TRUE(PumpUntil([&] {
      engine_->Flush();
      return LoadedIn(pm, "cefSubject").find("common/pc-paper.html") != std::string::npos;
    })) << LoadedIn(pm, "cefSubject");

    // Topic 2, the editing panel, the essay typed.
    ClickOn(pm, pm.FindControl("OpDesc_k2"));
    ASSERT_TRUE(PumpUntil([&] { return essay->Param().ActiveChildID == "k2"; }));
    EXPECT_TRUE(PumpUntil([&] {
      engine_->Flush();
      const auto scripts = ScriptsIn(pm, "cefSubject");
      return !scripts.empty() && scripts.back() == "setPaper(\"task of k2\")";
    }));
    ClickOn(pm, pm.FindControl("btnPratice"));
    ASSERT_TRUE(PumpUntil([&] { return essay->UnderPanel() == 1; }));
    ClickOn(pm, pm.FindControl("edPratice"));
    TypeInto(essay->GetHWND(), "I went to the park with my family.");
    ASSERT_TRUE(PumpUntil([&] { return pm.FindControl("lbTextCount")->GetText() == "字数:  8"; }))
        << pm.FindControl("lbTextCount")->GetText();
    EXPECT_TRUE(pm.FindControl("btnSubmit")->IsEnabled());

    // Submitted behind the real loading window: recognise, mark, poll; then the result page.
    ClickOn(pm, pm.FindControl("btnSubmit"));
    ASSERT_TRUE(PumpUntil([&] { return routes_->PollCount() > 0 && essay->MarkedFlag(); }, 30000));
    const std::string resultUrl = server_.BaseUrl() + "/web/zw/pc-result.html?seq_id=s-85";
    EXPECT_TRUE(PumpUntil([&] {
      engine_->Flush();
      return LoadedIn(pm, "cefResult") == resultUrl && ::FindWindow("NorvVekLoadingFrameWnd", nullptr) == nullptr;
    }, 30000)) << LoadedIn(pm, "cefResult");
    EXPECT_EQ(essay->ViewPage(), 1);
    EXPECT_EQ(routes_->CallCount("m/composition/recognize"), 1);
    const auto marks = routes_->Calls("m/composition/mark");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].Param("sequence_id"), "seq-1");
    EXPECT_EQ(marks[0].Param("text"), "<P>I went to the park with my family.</P>");
    EXPECT_EQ(routes_->PolledSeqIds(), std::vector<std::string>{"seq-1"});
    EXPECT_EQ(routes_->CallCount("m/mistake/update"), 1);

    // Closing from the result page refreshes the score from the history; the list shows it.
    ClickOn(pm, pm.FindControl("btnClose"));
    ASSERT_TRUE(PumpUntil([&] { return EssayWindow() == nullptr; }, 30000)) << "the main window closes it (1228)";
    EXPECT_EQ(routes_->CallCount("m/composition/history"), 1);
    EXPECT_TRUE(PumpUntil([&] { return ItemText(main, "E2", "lbScore") == "85分 / 100分"; }));
    EXPECT_TRUE(ItemPart(main, "E2", "lbStar")->IsVisible());
    EXPECT_NE(std::string(ItemPart(main, "E2", "lbStar")->GetBkImage()).find("star_8.png"), std::string::npos);
    EXPECT_FALSE(ItemPart(main, "E2", "lbDraft")->IsVisible());
    EssayRow stored;
    ASSERT_EQ(EssayTbl::GetEssay("E2", stored), 1);
    EXPECT_EQ(stored.SeqID, "s-85");
    EXPECT_EQ(stored.ActiveChildID, "k2");
    EXPECT_EQ(stored.Draft, "");
    EXPECT_DOUBLE_EQ(stored.Point, 85);

    // A homework essay opened by 1196: its mark goes to Essay_HW and the homework list.
    ASSERT_GT(CBaseOpr::execSql("insert into homeworklist (HomeworkID, FirstColumnID, Type, ResID, TotalPoint) "
                                "values ('hw1', '8', 2, 'HR1', 100)"),
              0);
    auto hw = std::make_shared<EssayHwRow>();
    hw->HomeworkID = "hw1";
    hw->EssayID = "E1";
    hw->Draft = "My friend is tall.";
    ASSERT_GE(EssayTbl::AddExRow(hw), 0);
    routes_->ScriptPolls({fake::WriteRoutes::PollReply(0, "s-hw", "", 70)});
    routes_->Script("m/composition/history",
                    {fake::ServiceReply::Ok(R"({"detail":[{"seq_id":"s-hw","point":70,"avg_point":0.7,"total_point":100}]})")});
    auto* request = new MainWndMsgParam;  // the receiver frees it
    request->text2 = "E1";
    request->name = "hw1";
    ASSERT_TRUE(::PostMessage(main->GetHWND(), WM_OPEN_ESSAY_QUESTION, reinterpret_cast<WPARAM>(request), 0));
    ASSERT_TRUE(PumpUntil([] { return EssayWindow() != nullptr; }, 10000));
    essay = EssayWindow();
    CPaintManagerUI& hpm = essay->PaintManager();
    EXPECT_EQ(essay->Param().Mode, 0);
    EXPECT_EQ(essay->Param().HomeworkID, "hw1");
    EXPECT_EQ(hpm.FindControl("edPratice")->GetText(), "My friend is tall.");
    ClickOn(hpm, hpm.FindControl("btnPratice"));
    ASSERT_TRUE(PumpUntil([&] { return essay->UnderPanel() == 1; }));
    ClickOn(hpm, hpm.FindControl("btnSubmit"));
    ASSERT_TRUE(PumpUntil([&] { return essay->MarkedFlag() && ::FindWindow("NorvVekLoadingFrameWnd", nullptr) == nullptr; },
                          30000));
    const fake::ServiceCall mark = routes_->Calls("m/composition/mark").back();
    EXPECT_EQ(mark.Param("homework_id"), "hw1");
    EXPECT_EQ(routes_->Calls("m/composition/recognize").back().Param("resource_id"), "HR1");
    ClickOn(hpm, hpm.FindControl("btnClose"));
    ASSERT_TRUE(PumpUntil([&] { return EssayWindow() == nullptr; }, 30000));
    EXPECT_EQ(CBaseOpr::getFirstFieldAsString(
                  "select Draft||'|'||SeqID||'|'||Point from Essay_HW where HomeworkID='hw1' and EssayID='E1'"),
              "|s-hw|70.0");
    EXPECT_EQ(CBaseOpr::getFirstFieldAsString("select SeqID||'|'||Point from homeworklist where HomeworkID='hw1'"),
              "s-hw|70.0");

    main->StopUploading();
    ::DestroyWindow(main->GetHWND());
    Settle();
    reachedTheEnd = true;
  });
  EXPECT_TRUE(reachedTheEnd);
}

}  // namespace

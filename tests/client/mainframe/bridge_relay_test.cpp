// End to end: a frame built from a layout whose browser shows a local page of the data folder's
// common folder; the page's record command travels the bridge to the main window, which relays
// it to the practice window of the paper's module (the paper table of a copy of the built
// database says which).
#include <gtest/gtest.h>

#include "client/core/homework_time.h"
#include "client/core/product_texts.h"
#include "client/core/script_literal.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/paper_tables.h"
#include "client/db/vek_global_db.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/ui/frame_makers.h"
#include "tests/client/ui/testutil/browser_fixture.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace {

class BridgeRelayTest : public browsertest::BrowserFixture {
 protected:
  void SetUp() override {
    BrowserFixture::SetUp();
    std::string db;
    ASSERT_TRUE(win::ReadFileBytes(VEK_STAGED_DB, &db));
    win::CreateDirectories(dir_.path() + "/localdata");
    ASSERT_TRUE(win::WriteFileBytes(dir_.path() + "/localdata/VEK.db", db));
    CBaseOpr::SetAppDirectoryForTest(dir_.path());
    VekGlobal::InitCore();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  }
  void TearDown() override {
    VekGlobal::ResetDatabaseForTest();
    CBaseOpr::SetAppDirectoryForTest("");
    BrowserFixture::TearDown();
  }
};

TEST_F(BridgeRelayTest, APagesRecordCommandReachesThePracticeWindowOfThePaper) {
  testutil::WriteText(commonDir() + "/page.html",
                      "<html><head><title>练习</title></head><body>"
                      "<button onclick=\"PlayRecord('123_4')\">录音</button></body></html>");
  PaperRow paper;
  paper.PaperID = 123;
  paper.Publish_no = "123";
  paper.Lev1_mc = "Practice";
  ASSERT_EQ(CPaperTable::insertPaper(paper), 1);
  std::vector<std::vector<std::string>> relayed;  // what the practice window got
  std::vector<LPARAM> commands;
  // The practice window of the module: takes the relayed record (a heap vector of three texts).
  wintest::Handler practice = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_RECORD_COMMAND) return DefWindowProc(h, m, w, l);
    auto* texts = reinterpret_cast<std::vector<CString>*>(w);
    std::vector<std::string> row;
    for (const CString& t : *texts) row.push_back(t.GetString());
    delete texts;
    relayed.push_back(row);
    commands.push_back(l);
    return 1;
  };

  MainFrameFeeds feeds;
  const JobServices services;  // none: the fixture fills none
  const ProgramConfigRecord config;
  CHomeworkTime homeworkTime;
  RunState run;
  const TimerConfigRecord timers;
  SignedInSessionRecord session;
  FrameMakers makers;
  ControllerMakers controllers;
  OnUi([&] {
    // The main window notes itself in the run's record, which the pages' bridge reads.
    auto* main = new CMainFrameWnd(feeds, services, WindowOpeners(nullptr, &mainWindow_), config, homeworkTime, run,
                                   timers, session, makers, controllers);
    HWND mainWnd = main->Create(nullptr, ProductTexts::Name().GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0, 960, 630);
    HWND practiceWnd =
        wintest::MakeWindow(&practice, ProductTexts::PageTitle("-同步练习").GetString(), nullptr, WS_VISIBLE);
    ASSERT_NE(mainWnd, nullptr);
    ASSERT_NE(practiceWnd, nullptr);
    ASSERT_EQ(mainWindow_.Get(), mainWnd);
    itemWindowKind_.SetKind("Practice");

    engine_->SetManualLoads(true);
    const std::string page = PageUrl("page.html");
    auto* frame = OpenFrame("<VerticalLayout><Cef name=\"web\" homepage=\"" + page + "\"/></VerticalLayout>");
    auto* web = static_cast<CCefBrowserUI*>(frame->pm.FindControl("web"));
    ASSERT_NE(web, nullptr);
    web->ExecuteJavaScriptFormat("start(%s)", ScriptStringLiteral(std::string("第1题")).c_str());
    ASSERT_TRUE(PumpUntil([&] { return !engine_->BrowserIds().empty(); }));
    const int id = engine_->BrowserIds().front();
    ASSERT_TRUE(engine_->FinishLoad(id));  // about:blank
    ASSERT_TRUE(PumpUntil([&] { return web->LoadNumber() == 1; }));
    Settle();
    EXPECT_TRUE(engine_->State(id).scripts.empty()) << "the script waits for the page";
    ASSERT_TRUE(engine_->FinishLoad(id));  // the page
    ASSERT_TRUE(PumpUntil([&] { return !engine_->State(id).scripts.empty(); }));
    EXPECT_EQ(engine_->State(id).scripts[0].code, "start(\"第1题\")");
    EXPECT_EQ(engine_->State(id).url, page);

    EXPECT_EQ(engine_->CallFunction(id, 0, "PlayRecord", {CefV8Value::CreateString("123_4")}).outcome,
              cef::PageCall::kRan);
    ASSERT_TRUE(PumpUntil([&] { return !relayed.empty(); }));
    EXPECT_EQ(relayed[0], (std::vector<std::string>{"123", "4", "123_4"}));
    EXPECT_EQ(commands[0], 1);
    CloseFrames();
    DestroyWindow(practiceWnd);
    main->StopUploading();
    DestroyWindow(mainWnd);
  });
}

}  // namespace

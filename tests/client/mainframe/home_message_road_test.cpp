// End to end: the main window on a copy of the built database and the fake service opens the home
// tab (the cover stored in load/image, the banner script run in the banner's browser, the "Track"
// option asked for), then the message tab lists a page and a notification opened goes to the
// main window as 1250.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include "client/core/app_paths.h"
#include "client/core/homework_time.h"
#include "client/core/md5.h"
#include "client/core/product_texts.h"
#include "client/core/script_literal.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/db/vek_global_db.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/homepage_handler.h"
#include "client/mainframe/homepage_wnd_controller.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/message_wnd_controller.h"
#include "client/server/srv_interface.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "tests/client/ui/testutil/browser_fixture.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/notify_routes.h"
#include "tools/fakeservice/signed_service.h"

using namespace DuiLib;

namespace {

class HomeMessageRoadTest : public browsertest::BrowserFixture {
 protected:
  // The test's registry of page controller makers, which its main window makes its pages from.
  ControllerMakers controllerMakers_;
  void SetUp() override {
    BrowserFixture::SetUp();
    std::string db;
    ASSERT_TRUE(win::ReadFileBytes(VEK_STAGED_DB, &db));
    win::CreateDirectories(dir_.path() + "/localdata");
    ASSERT_TRUE(win::WriteFileBytes(dir_.path() + "/localdata/VEK.db", db));
    CBaseOpr::SetAppDirectoryForTest(dir_.path());
    VekGlobal::InitCore();
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    notes_ = std::make_unique<fake::NotifyRoutes>(*service_);
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(service_->BaseUrl().c_str());
    ResourceRow active;
    active.ID = "item1";
    active.ResID = "R1";
    rows_.SetCurrentUserInfo(active);
    RegisterHomepageController(controllerMakers_);  // the real classes, in the test's own registry
    RegisterMessageController(controllerMakers_);
  }
  void TearDown() override {
    server_.Stop();
    notes_.reset();
    service_.reset();
    rows_.SetCurrentUserInfo(ResourceRow());
    VekGlobal::ResetDatabaseForTest();
    CBaseOpr::SetAppDirectoryForTest("");
    BrowserFixture::TearDown();
  }
  // A selection of an option of the main window's bars.
  void Select(CMainFrameWnd* main, const char* bar, const char* name) {
    auto box = std::make_unique<CHorizontalLayoutUI>();
    box->SetName(bar);
    auto* option = new COptionUI;
    option->SetName(name);
    box->Add(option);
    TNotifyUI msg;
    msg.sType = "selectchanged";
    msg.pSender = option;
    main->Notify(msg);
    bars_.push_back(std::move(box));
  }
  // The browser whose page address holds the text, or 0.
  int BrowserShowing(const std::string& text) {
    for (int id : engine_->BrowserIds()) {
      if (engine_->State(id).url.find(text) != std::string::npos) return id;
    }
    return 0;
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  std::unique_ptr<fake::NotifyRoutes> notes_;
  // The run's signed-in session and its resource rows, which the main window's services carry.
  SignedInSessionRecord session_;
  ProgramConfigRecord config_;  // the run's configuration: its base address is the fake service
  const NetworkTest network_{[] { return true; }};  // the run's network test: up (the service answers on the loopback)
  ResourceRows rows_{&session_};
  std::vector<std::unique_ptr<CHorizontalLayoutUI>> bars_;
};

TEST_F(HomeMessageRoadTest, HomeTabThenMessageTab) {
  fake::FileHost host(server_);
  const std::string png = "cover bytes";
  const std::string digest = Md5Digest(png).toString();
  const std::string cover = host.AddFile("/img/" + digest + ".png", png);
  const std::string link = "http://l/?a='x'\\y</script>";
  cJSON* advert = cJSON_CreateObject();
  cJSON_AddStringToObject(advert, "id", "a1");
  cJSON_AddNumberToObject(advert, "jump_type", 1);
  cJSON_AddStringToObject(advert, "type", "1");
  cJSON_AddStringToObject(advert, "url", link.c_str());
  cJSON_AddStringToObject(advert, "cover", cover.c_str());
  char* advertText = cJSON_PrintUnformatted(advert);
  service_->Script("m/resource/home", {fake::ServiceReply::Ok(std::string("{\"advertisement\":[") + advertText +
                                                              "],\"recommend_column\":[],\"predict_available\":1}")});
  cJSON_free(advertText);
  cJSON_Delete(advert);
  service_->Script("m/info/list", {fake::ServiceReply::Ok(R"({"total_count":0,"info":[]})")});
  fake::Notification note;
  note.id = "77";
  note.title = "作业";
  note.status = 0;
  note.action = "homework_unfinished";
  note.detail = R"({"homework_id":"h1"})";
  notes_->Add(note);

  MainFrameFeeds feeds;
  SignedInSessionRecord& session = session_;
  JobServices services;  // the signed requests and the resource rows, as the start-up fills them
  servertest::FillSignedRequests(services.requests, &session, &config_, nullptr, &network_);
  services.accounts.rows = &rows_;
  const ProgramConfigRecord& config = config_;
  CHomeworkTime homeworkTime;
  RunState run;
  const TimerConfigRecord timers;
  FrameMakers makers;

  MainWindowRecord mainWindow;  // the run's main window's record, which the main window notes itself in
  OnUi([&] {
    auto* main = new CMainFrameWnd(feeds, services, WindowOpeners(nullptr, &mainWindow), config, homeworkTime, run,
                                   timers, session, makers, controllerMakers_);
    HWND mainWnd = main->Create(nullptr, ProductTexts::Name().GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0, 960, 630);
    ASSERT_NE(mainWnd, nullptr);

    Select(main, "MainOption", "Homepage");
    auto* home = dynamic_cast<CHomepageWndController*>(main->Pages().Current());
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return BrowserShowing("pc-banner.html") != 0; }, 10000));
    const int banner = BrowserShowing("pc-banner.html");
    ASSERT_TRUE(PumpUntil([&] { return !engine_->State(banner).scripts.empty(); }, 10000));
    const std::string script = engine_->State(banner).scripts.back().code;
    const std::string stored = AppPaths::GetAppDirectory().str() + "/load/image/" + digest + ".png";
    EXPECT_NE(script.find(ScriptStringLiteral("file://" + stored)), std::string::npos) << script;
    EXPECT_NE(script.find(ScriptStringLiteral(link)), std::string::npos) << script;
    EXPECT_TRUE(win::PathExists(stored));
    EXPECT_EQ(service_->CallCount("m/resource/home"), 1);
    ASSERT_TRUE(PumpUntil([&] { return BrowserShowing("pc-index-forecast-rank.html") != 0; }, 10000));
    EXPECT_NE(engine_->State(BrowserShowing("pc-index-forecast-rank.html")).url.find("resource_id=R1"),
              std::string::npos);

    // The message tab: the page arrives, and an opened notification goes to the main window.
    Select(main, "MessageLayout", "Message");
    ASSERT_NE(dynamic_cast<CMessageWndController*>(main->Pages().Current()), nullptr);
    CControlUI* list = main->PaintManager().FindControl("Message_MainLayout");
    ASSERT_NE(list, nullptr);
    auto* rows = static_cast<CContainerUI*>(list->GetInterface("Container"));
    ASSERT_TRUE(PumpUntil([&] { return rows->GetCount() == 1; }, 10000));
    std::vector<std::string> opened;
    wintest::Handler sink = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m != 1250) return DefWindowProc(h, m, w, l);
      std::unique_ptr<MSG_Detail> detail(reinterpret_cast<MSG_Detail*>(w));
      opened.push_back(std::string(detail->id.GetString()) + ":" + detail->homeworkIds.at(0).GetString());
      return 0;
    };
    HWND sinkWnd = wintest::MakeWindow(&sink, "", nullptr, 0);
    mainWindow.Set(sinkWnd);  // what the tab posts, seen before the main window acts on it
    TNotifyUI click;
    click.sType = "click";
    click.pSender = main->PaintManager().FindSubControlByName(rows->GetItemAt(0), "BtnDetail");
    main->Pages().Current()->Notify(CString(), 0, click);
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{"77:h1"});
    mainWindow.Set(mainWnd);
    DestroyWindow(sinkWnd);
    main->StopUploading();
    DestroyWindow(mainWnd);
  });
}

}  // namespace

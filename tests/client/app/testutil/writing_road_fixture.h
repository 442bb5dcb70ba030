#pragma once
// Fixture of the writing roads (essays, read-write papers) through the program's own window
// factory: the headless browser engine with the UI loop on the test thread, a program folder with
// a copy of the built database, the fake service with the writing routes on a loopback port as
// the service base address, a logged-in student (token "tok-road", item "u1" of resource "R1",
// parent account "P1"), and the program's services, frame makers and window factory installed as
// its start-up installs them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/app/app_context.h"
#include "client/app/frame_factory.h"
#include "client/app/homework_prepare.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/message_window.h"
#include "client/core/window_openers_front.h"
#include "client/core/main_window_timers.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/user_tables.h"
#include "client/db/vek_global_db.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/server/homework_list_load.h"
#include "client/server/homework_struct.h"
#include "client/server/srv_interface.h"
#include "tests/client/ui/testutil/browser_fixture.h"
#include "platform/win/file.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakeservice/write_routes.h"

namespace apptest {

class WritingRoadFixture : public browsertest::BrowserFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  CFrameFactory frameFactory_;  // the test's own window factory
  void SetUp() override {
    BrowserFixture::SetUp();
    std::string db;
    ASSERT_TRUE(win::ReadFileBytes(VEK_STAGED_DB, &db));
    win::CreateDirectories(dir_.path() + "/localdata");
    ASSERT_TRUE(win::WriteFileBytes(dir_.path() + "/localdata/VEK.db", db));
    CBaseOpr::SetAppDirectoryForTest(dir_.path());
    VekGlobal::InitCore();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    routes_ = std::make_unique<fake::WriteRoutes>(*service_, server_);
    CConfigTable::SetValueNow("System", "EnvType", "1");
    context_.config.requestBase.Set(service_->BaseUrl().c_str());  // the run's base address
    context_.networkTest = NetworkTest([] { return true; });  // the run's, which its services carry
    context_.session.SetToken("tok-road");  // the run's session, which the request services carry
    ResourceRow account;
    account.ID = "u1";
    account.ResID = "R1";
    account.ParentID = "P1";
    context_.resourceRows.SetCurrentUserInfo(account);  // the run's rows, which its services carry
    InstallJobServices(context_);
    InstallHomeworkServices(context_);
    InstallFrameMakers(context_);
    CMessageWindow::Instance();  // the UI thread's task window
    frameFactory_.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    frameFactory_.UseMainWindow(&context_.mainWindow);
    frameFactory_.UseHomeworkSteps(&context_.homeworkSteps);  // as the start-up hands the run's
    frameFactory_.UseListenClassSteps(&context_.listenClassSteps);
    frameFactory_.UseWriteShared(&context_.writeShared);
    context_.openers = WindowOpeners(&frameFactory_, &context_.mainWindow);
    // As the start-up registers them: the pages' calls to the main window go to the run's.
    RegisterOwnControls(&itemWindowKind_, &context_.mainWindow);
  }
  void TearDown() override {
    routes_.reset();
    service_.reset();
    server_.Stop();
    VekGlobal::ResetDatabaseForTest();
    CBaseOpr::SetAppDirectoryForTest("");
    BrowserFixture::TearDown();
  }

  // The main window as the factory makes it (its start-up notices, not the roads', stopped).
  CMainFrameWnd* OpenMainWindow() {
    HWND mainWnd = context_.openers.OpenMainFrame();
    EXPECT_NE(mainWnd, nullptr);
    if (mainWnd == nullptr) return nullptr;
    ::KillTimer(mainWnd, main_timers::kStartupNotices);
    auto* main = dynamic_cast<CMainFrameWnd*>(FrameOf(mainWnd));
    EXPECT_NE(main, nullptr);
    EXPECT_EQ(context_.mainWindow.Get(), mainWnd) << "the main window notes itself in the run's record";
    return main;
  }
  // A click of the mouse at a control, as the window's own loop (or a modal one) takes it.
  static void ClickOn(DuiLib::CPaintManagerUI& pm, DuiLib::CControlUI* control) {
    ASSERT_NE(control, nullptr);
    frametest::PostClickAt(pm, frametest::CenterOfControl(pm, control));
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  std::unique_ptr<fake::WriteRoutes> routes_;
};

}  // namespace apptest

// The main window's road through the program's own window factory: it opens, its start-up notices
// ask for a newer privacy policy in the real privacy window, which the student accepts; the
// start-up continuation runs for the account; the exit runs the shared release job behind the
// real busy window and closes the window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "client/app/testutil/app_test_support.h"
#include "client/core/client_settings.h"
#include "client/core/common_util.h"
#include "client/core/message_window.h"
#include "client/core/release_res_thread.h"
#include "client/core/vek_global.h"
#include "client/db/testutil/db_fixture.h"
#include "client/db/user_tables.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "client/exam/listen_item_frame.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/paper/paper_util.h"
#include "client/server/srv_interface.h"
#include "platform/win/testutil/scratch.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/paperfixture/listen_papers.h"

using namespace DuiLib;

namespace {

void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_QUIT) ::DispatchMessage(&msg);
  }
}

class MainWindowRoadTest : public DbFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    DbFixture::SetUp();
    CConfigTable::SetValueNow("System", "EnvType", "1");
    CSrvInterface::SetCachedServerName(service_->BaseUrl().c_str());
    InstallFrameMakers();
    CFrameFactory::Install();
    CReleaseResThread::SetRelease([this] { ++released_; });
    CCommonUtil::SetProcessFilterForTest([](DWORD, const std::string&) { return false; });
    MainFrameFeeds::forceClose = [this] { ++forcedClose_; };
    UserRow user;
    user.Account = "road-student";
    ASSERT_GE(CUserTable::saveUser(user), 0);
    CUserTable::setPrivacyVersion(user.Account, "2");
    VekGlobal::SetActiveUser(user);
    CConfigTable::SetValueNow(user.Account, "IdentityAndDistrict", "1");
    CClientSettings::Update([](ClientSettingValues& v) { v.pc_privacy_version = "3"; });
    CCommonUtil::commonPackageReady.store(false);
  }
  void TearDown() override {
    student_->active.store(false);
    if (::IsWindow(main_)) ::DestroyWindow(main_);
    Pump();
    CReleaseResThread::SetRelease(nullptr);
    apptest::EndOnlyOwnProcesses();
    MainFrameFeeds::forceClose = nullptr;
    MainFrameFeeds::exiting.store(false);
    CClientSettings::ResetForTest();
    VekGlobal::SetActiveUser(UserRow{});
    VekGlobal::mainWindow.store(nullptr);
    CSrvInterface::SetCachedServerName("");
    FrameMakers::Clear();
    FrameUtil::Install(nullptr);
    DbFixture::TearDown();
    server_.Stop();
    service_.reset();
  }
  // Pumps in real time until done (bounded).
  bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      Pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // What the student does while the windows run modally on the way: the privacy window is
  // accepted with its own button, the information boxes (missing start-up data) are closed. A
  // task on the UI thread every 20 ms, inside any modal loop, until the state is switched off;
  // the state is shared, so a tick still queued after the test finds it off.
  struct Student {
    std::atomic<bool> active{true};
    bool privacyAnswered = false;
    int infoBoxes = 0;
  };
  static void Tick(std::shared_ptr<Student> student) {
    if (!student->active.load()) return;
    if (HWND privacy = ::FindWindow("NorvPrivacyWnd", nullptr)) {
      if (::IsWindowVisible(privacy) && !student->privacyAnswered) {
        student->privacyAnswered = true;
        if (FrameSkeleton* frame = apptest::FrameOf(privacy)) apptest::PostClick(frame->PaintManager(), "btnConfirm");
      }
    }
    if (HWND info = ::FindWindow("InfoFrame", nullptr)) {
      if (::IsWindowVisible(info)) ++student->infoBoxes;
      ::PostMessage(info, WM_CLOSE, 0, 0);
    }
    CMessageWindow::PostDelayed(nullptr, 20, [student] { Tick(student); });
  }
  void StartStudent() {
    CMessageWindow::Post(nullptr, [student = student_] { Tick(student); });
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  HWND main_ = nullptr;
  std::atomic<int> released_{0};
  int forcedClose_ = 0;
  std::shared_ptr<Student> student_ = std::make_shared<Student>();
  testutil::ScratchDir scratchDir_{"/tmp/vek-road-XXXXXX"};
  std::string scratch_ = scratchDir_.path();
  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};
};

TEST_F(MainWindowRoadTest, PrivacyAcceptedStartupContinuesExitReleasesAndCloses) {
  StartStudent();
  main_ = FrameUtil::OpenMainFrame();
  ASSERT_NE(main_, nullptr);
  auto* frame = dynamic_cast<CMainFrameWnd*>(apptest::FrameOf(main_));
  ASSERT_NE(frame, nullptr);

  // The start-up notices (timer 1037): the newer policy is asked for and accepted.
  EXPECT_TRUE(PumpUntil([&] { return CUserTable::getPrivacyVersion("road-student") == "3"; }))
      << "the accepted version is stored";
  EXPECT_TRUE(student_->privacyAnswered) << "the real privacy window was shown";
  EXPECT_EQ(forcedClose_, 0) << "accepted: the program goes on";
  EXPECT_EQ(::FindWindow("NorvPrivacyWnd", nullptr), nullptr);

  // The start-up continuation runs for the account: the main layout shows and the message badge
  // asks the service for the unread notifications.
  EXPECT_TRUE(PumpUntil([&] { return Log().find("send request start:m/notify/list") != std::string::npos; }))
      << Log();
  // Without modules and web resources (none in this test) both notices showed, one after the
  // other, and the continuation went on.
  EXPECT_EQ(student_->infoBoxes, 2);
  CControlUI* layout = frame->PaintManager().FindControl("LyMain");
  ASSERT_NE(layout, nullptr);
  EXPECT_TRUE(layout->IsVisible());
  student_->active.store(false);

  // The exit: the release job runs behind the real busy window, which it closes; the window goes.
  CMessageWindow::Post(main_, [frame] { frame->ExitApplication(false); });
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(main_); }));
  EXPECT_EQ(released_.load(), 1);
  EXPECT_TRUE(MainFrameFeeds::exiting.load());
  EXPECT_EQ(::FindWindow("NorvVekLoadingFrameWnd", nullptr), nullptr) << "the busy window is gone";
}

// A listening paper of the local database opened from the main window with 1173, as the paper
// list asks for it: the window factory makes the listening window over the paper's items.
TEST_F(MainWindowRoadTest, ListeningPaperOpensThroughTheWindowFactory) {
  const std::string data = scratch_ + "/data";
  ASSERT_TRUE(paperfix::Write(paperfix::ListenPaperV1("7301"), scratch_ + "/pkg", data));
  CCommonUtil::SetDataFolder(data.c_str());
  ASSERT_EQ(CPaperUtil::ImportAPaper((scratch_ + "/pkg").c_str(), "Paper", "L1", "L2", ""), 0);
  CCommonUtil::SetDataFolder("");
  CConfigTable::SetGuideShown("Translate");  // the item windows' one-time guide is not the road's
  StartStudent();
  main_ = FrameUtil::OpenMainFrame();
  ASSERT_NE(main_, nullptr);
  auto* frame = dynamic_cast<CMainFrameWnd*>(apptest::FrameOf(main_));
  ASSERT_NE(frame, nullptr);
  // The main window hands 1173 to its page controller: once the start-up has made one.
  ASSERT_TRUE(PumpUntil([&] { return frame->CurrentController() != nullptr; }));
  auto* request = new MainWndMsgParam;  // the receiver frees it
  request->id = "7301";
  ASSERT_TRUE(::PostMessage(main_, WM_OPEN_LISTEN_ITEM, reinterpret_cast<WPARAM>(request), 0));
  HWND listen = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (listen = ::FindWindow(CListenItemFrameWnd::kClassName, nullptr)) != nullptr; }));
  char title[256] = {};
  ::GetWindowText(listen, title, sizeof(title));
  EXPECT_EQ(std::string(title), std::string(ProductTexts::Name().GetString()) + "-听说同步");
  auto* window = dynamic_cast<CListenItemFrameWnd*>(apptest::FrameOf(listen));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->ItemCount(), 7);
  EXPECT_EQ(window->CurrentIndex(), 1);
  student_->active.store(false);
  ::DestroyWindow(listen);
  Pump();
}

}  // namespace

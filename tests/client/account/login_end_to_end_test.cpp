// The login window as the program opens it: the openers' OpenLogin through the window factory, the
// registered makers, requests behind the factory's loading window, the fake service on loopback;
// a refused device is verified by phone and the student is signed in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "client/core/window_openers_front.h"
#include "client/frame/message_frame_makers.h"
#include "tests/client/frame/testutil/frame_test_support.h"
#include "tests/client/account/testutil/login_fixture.h"
#include "client/account/user_info_file.h"
#include "client/app/frame_factory.h"
#include "client/server/signed_requester.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "client/core/product_texts.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

class LoginEndToEndTest : public logintest::LoginFixture {
 protected:
  void SetUp() override {
    LoginFixture::SetUp();
    frameFactory_.UseFrameMakers(&makers_);
    openers_ = WindowOpeners(&frameFactory_);
    // The requests on the UI thread wait in the loading window of the test's factory, as the
    // run's requester's do.
    requester_ = SignedRequester({&session_, &config_, openers_});
    services_.requests = RequesterRequests(requester_);
    RegisterMessageFrameMakers(makers_);
    CLoginFrame::RegisterMaker(makers_, services_, run_, session_, openers_, facts_, config_, signInOrigins_,
                               KeepStartupJobs());
    makers_.Register("CStartupFrameWnd", [this](const FrameArgs&) {
      ++startupOpened_;
      return MadeFrame{};
    });
  }
  void TearDown() override {
    CSrvInterface::uiStarted = false;
    LoginFixture::TearDown();
  }
  // A reply that notes whether the factory's loading window was up while the request ran. The job
  // can reach the service before the UI thread has made the window, so the reply waits for it a
  // while (bounded) before answering.
  fake::ServiceHandler Noting(fake::ServiceReply reply) {
    return [this, reply](const fake::ServiceCall&) {
      for (int i = 0; i < 300 && !::IsWindow(CFrameFactory::LoadingWindow()); ++i) ::usleep(10000);
      if (::IsWindow(CFrameFactory::LoadingWindow())) ++behindLoading_;
      return reply;
    };
  }

  // The test's own registry of frame makers and window factory: the windows and the requests'
  // loading windows open in it.
  FrameMakers makers_;
  CFrameFactory frameFactory_;
  SignedRequester requester_;  // the login's requests
  // The openers over the real factory the makers keep by reference.
  WindowOpeners openers_;
  int startupOpened_ = 0;
  std::atomic<int> behindLoading_{0};
};

TEST_F(LoginEndToEndTest, NewDeviceVerifiedByPhoneSignsIn) {
  SetSettings(R"({"pc_device_number":"2"})");
  service_->AddRoute("user/login", Noting(fake::ServiceReply::Error(30008, "new device")));
  service_->AddRoute("user/info", Noting(fake::ServiceReply::Ok(R"({"email":"kid@x.cn"})")));
  service_->AddRoute("code/send-user-exist", Noting(fake::ServiceReply::Ok("{}")));
  service_->AddRoute("user/rebind-code", Noting(fake::ServiceReply::Ok(R"({"token":"tok-e2e","name":"小明"})")));

  openers_.OpenLogin(0, "");
  ui_.PumpUntilIdle();
  hwnd_ = ::FindWindow("NorvLoginWnd", nullptr);
  ASSERT_NE(hwnd_, nullptr);
  frame_ = dynamic_cast<CLoginFrame*>(frametest::FrameOf(hwnd_));
  ASSERT_NE(frame_, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hwnd_));
  EXPECT_TRUE(CSrvInterface::uiStarted.load());
  char title[128] = {};
  ::GetWindowText(hwnd_, title, sizeof title);
  EXPECT_EQ(std::string(title), ProductTexts::PageTitle("-登录").str());
  RECT rc{};
  ::GetWindowRect(hwnd_, &rc);
  EXPECT_EQ(rc.right - rc.left, 420);  // the layout's size, centred in the work area
  EXPECT_EQ(rc.bottom - rc.top, 520);
  EXPECT_EQ(rc.left, (1920 - 420) / 2);
  EXPECT_EQ(rc.top, (1040 - 520) / 2);
  EXPECT_NE(::GetWindowLongPtr(hwnd_, GWL_STYLE) & WS_THICKFRAME, 0);
  EXPECT_EQ(::GetWindowLongPtr(hwnd_, GWL_STYLE) & WS_CAPTION, 0);
  auto& pm = frame_->PaintManager();

  // Typed as a student types.
  InPage("login_frame", "phone")->SetFocus();
  ui_.Type(pm, "13800001111");
  InPage("login_frame", "password")->SetFocus();
  ui_.Type(pm, "secret1");
  Click("login");
  EXPECT_EQ(service_->CallCount("user/login"), 1);
  ASSERT_EQ(frame_->CurrentTab(), 6);  // rebind page: the device limit is 2

  ClickIn("device_rebind_frame", "go_varify");
  ASSERT_EQ(frame_->CurrentTab(), 2);
  EXPECT_TRUE(InPage("risk_frame", "validate_mail")->IsEnabled());  // the account has a mail address
  ClickIn("risk_frame", "validate_phone");
  ASSERT_EQ(frame_->CurrentTab(), 3);
  EXPECT_EQ(service_->CallCount("code/send-user-exist"), 1);
  InPage("risk_code_frame", "code")->SetFocus();
  ui_.Type(pm, "2468");
  ClickIn("risk_code_frame", "risk_send_code");
  ui_.PumpUntilIdle();

  auto rebind = service_->Calls("user/rebind-code");
  ASSERT_EQ(rebind.size(), 1u);
  EXPECT_EQ(rebind[0].Param("phone"), "13800001111");
  EXPECT_EQ(rebind[0].Param("code"), "2468");
  EXPECT_EQ(startupOpened_, 1);
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_EQ(session_.Token(), "tok-e2e");
  // The requests of the UI thread ran behind the loading window.
  EXPECT_GE(behindLoading_.load(), 1);

  std::string text;
  ASSERT_TRUE(
      win::ReadFileBytes(win::ResolvePath(CUserInfoFile::UserInfoPath(config_.Get().dataFolder).GetString()), &text));
  std::vector<UserRow> users;
  ASSERT_TRUE(CUserInfoFile::DecodeUsers(text.c_str(), &users));
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].Account, "13800001111");
}

}  // namespace

// Closing the account and the practice disclaimer, against the fake service on loopback with a
// copy of the shipped database.
#include <gtest/gtest.h>

#include "client/account/disclaimer_frame.h"
#include "client/account/edu_ext_login_frame.h"
#include "client/account/me_info_frame.h"
#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/account/me_unregister_wnd.h"
#include "tests/client/account/testutil/login_fixture.h"
#include "client/core/window_messages.h"

using namespace DuiLib;
using logintest::LoginFixture;

namespace {

// Stands in for the main window: records the messages it is posted.
class MainStandIn : public CWindowWnd {
 public:
  std::vector<std::pair<UINT, LPARAM>> seen;
  LPCTSTR GetWindowClassName() const override { return "UnregisterTestMain"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg >= WM_USER) seen.push_back({msg, lParam});
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
};

class UnregisterTest : public LoginFixture {
 protected:
  void SetUp() override {
    LoginFixture::SetUp();
    main_.Create(nullptr, "main", WS_POPUP, 0, 0, 0, 100, 100);
    mainWindow_.Set(main_.GetHWND());
    UseAccount("13800000021");
  }
  void TearDown() override {
    if (::IsWindow(window_)) ::DestroyWindow(window_);
    ::DestroyWindow(main_.GetHWND());
    ui_.PumpUntilIdle();
    mainWindow_.Set(nullptr);
    CSrvInterface::accountClosed = false;
    CSrvInterface::shuttingDown = false;
    LoginFixture::TearDown();
  }
  void UseAccount(const std::string& account) {
    StoreActiveUser(account, "secret1", 1, 0);
    session_.SetAccount(CUserTable::getUser(account.c_str()));
  }
  template <class Frame>
  Frame* OpenFrame(Frame* frame) {
    pm_ = &frame->PaintManager();
    window_ = frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0);
    EXPECT_NE(window_, nullptr);
    ui_.PumpUntilIdle();
    pm_->LayoutNow();
    return frame;
  }
  CControlUI* C(const char* name) { return pm_->FindControl(name); }
  std::string T(const char* name) { return C(name) != nullptr ? std::string(C(name)->GetText()) : "<missing>"; }
  int Page() { return static_cast<CTabLayoutUI*>(C("TabPage"))->GetCurSel(); }
  void Press(const char* name) {
    pm_->LayoutNow();
    ASSERT_TRUE(ui_.Click(*pm_, name)) << name;
    ui_.PumpUntilIdle();
  }
  // Opens the closing frame on its verification page with the code typed.
  void OnVerificationPage(const std::string& code) {
    OpenFrame(new CMeUnRegisterWnd(session_, WindowOpeners(&frames_, &mainWindow_), services_.requests));
    Press("BtnConfirm");
    C("EdtVertifyCode")->SetText(code.c_str());
  }

  MainStandIn main_;
  // The run's main window's record (the stand-in while the test runs) the openers carry.
  MainWindowRecord mainWindow_;
  CPaintManagerUI* pm_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(UnregisterTest, TheAccountIsShownMaskedAndShortAccountsNotAtAll) {
  struct Case {
    const char* account;
    const char* shown;
  } cases[] = {{"13800000021", "账号：138****0021"}, {"1380000002", "账号："}};
  for (const Case& c : cases) {
    UseAccount(c.account);
    OpenFrame(new CMeUnRegisterWnd(session_, WindowOpeners(&frames_, &mainWindow_), services_.requests));
    EXPECT_EQ(T("LabAccount"), c.shown);
    EXPECT_EQ(T("BtnConfirm"), "申请注销");
    ::DestroyWindow(window_);
    ui_.PumpUntilIdle();
  }
}

TEST_F(UnregisterTest, TheFirstConfirmOnlySwitchesPagesAndAnEmptyCodeSendsNothing) {
  service_->Script("user/close", {fake::ServiceReply::Ok("{}")});
  OpenFrame(new CMeUnRegisterWnd(session_, WindowOpeners(&frames_, &mainWindow_), services_.requests));
  EXPECT_EQ(Page(), 0);
  Press("BtnConfirm");
  EXPECT_EQ(Page(), 1);
  EXPECT_EQ(T("BtnConfirm"), "确定注销");
  EXPECT_EQ(service_->CallCount("user/close"), 0);
  Press("BtnConfirm");
  EXPECT_EQ(T("LabTip"), "请输入验证码");
  EXPECT_EQ(service_->CallCount("user/close"), 0);
  EXPECT_FALSE(CSrvInterface::accountClosed.load());
}

TEST_F(UnregisterTest, TheCodeButtonCountsDownFrom60AndAnswersItsErrors) {
  service_->Script("code/send", {fake::ServiceReply::Error(60002, "busy"), fake::ServiceReply::Error(1, "x"),
                                 fake::ServiceReply::Ok("{}")});
  OnVerificationPage("");
  Press("BtnVertifyCode");
  EXPECT_EQ(T("LabTip"), "获取验证码太频繁");
  EXPECT_TRUE(C("BtnVertifyCode")->IsEnabled());
  Press("BtnVertifyCode");
  EXPECT_EQ(T("LabTip"), "网络异常, 请重试");
  Press("BtnVertifyCode");
  EXPECT_EQ(T("LabTip"), "");
  auto calls = service_->Calls("code/send");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].Param("phone"), "13800000021");
  EXPECT_EQ(calls[2].Param("email"), "");
  EXPECT_EQ(calls[2].Param("use"), "7");
  EXPECT_EQ(calls[2].Param("class_id"), "2");

  EXPECT_EQ(T("BtnVertifyCode"), "60 s");
  EXPECT_FALSE(C("BtnVertifyCode")->IsEnabled());
  ui_.Clock().Advance(1000);
  ui_.PumpUntilIdle();
  EXPECT_EQ(T("BtnVertifyCode"), "59 s");
  for (int i = 0; i < 59; ++i) {
    ui_.Clock().Advance(1000);
    ui_.PumpUntilIdle();
  }
  EXPECT_EQ(T("BtnVertifyCode"), "获取验证码");
  EXPECT_TRUE(C("BtnVertifyCode")->IsEnabled());
}

TEST_F(UnregisterTest, AnExpiredLoginShowsTheMessageAndTellsTheMainWindow) {
  service_->Script("user/close", {fake::ServiceReply::Error(20004, "expired")});
  OnVerificationPage("5678");
  Press("BtnConfirm");
  auto calls = service_->Calls("user/close");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Param("code"), "5678");
  EXPECT_EQ(calls[0].Param("class_id"), "2");
  EXPECT_EQ(T("LabTip"), "登录已失效，请重新登录");
  EXPECT_TRUE(CSrvInterface::shuttingDown.load());
  EXPECT_FALSE(CSrvInterface::accountClosed.load());
  ui_.PumpUntilIdle();
  ASSERT_FALSE(main_.seen.empty());
  EXPECT_EQ(main_.seen.back().first, WM_LOGIN_EXPIRED);
  EXPECT_EQ(main_.seen.back().second, 20004);
  EXPECT_TRUE(::IsWindow(window_));
}

TEST_F(UnregisterTest, ARefusedClosingShowsTheServiceMessageAndClearsTheFlag) {
  struct Case {
    fake::ServiceReply reply;
    const char* tip;
  } cases[] = {{fake::ServiceReply::Error(30001, "验证码错误"), "验证码错误"},
               {fake::ServiceReply::Error(30002, ""), "errCode: 30002"}};
  for (const Case& c : cases) {
    service_->Script("user/close", {c.reply});
    OnVerificationPage("1234");
    Press("BtnConfirm");
    EXPECT_EQ(T("LabTip"), c.tip);
    EXPECT_FALSE(CSrvInterface::accountClosed.load());
    EXPECT_EQ(frames_.Count("Logout"), 0);
    ::DestroyWindow(window_);
    ui_.PumpUntilIdle();
  }
  EXPECT_EQ(CUserTable::getUser("13800000021").Account, "13800000021");
}

TEST_F(UnregisterTest, ASuccessfulClosingDeletesTheAccountAndLogsOutWithoutUserLogout) {
  service_->Script("user/close", {fake::ServiceReply::Ok("{}")});
  service_->Script("user/logout", {fake::ServiceReply::Ok("{}")});
  OnVerificationPage("1234");
  Press("BtnConfirm");
  ui_.PumpUntilIdle();
  EXPECT_EQ(service_->CallCount("user/close"), 1);
  EXPECT_TRUE(CSrvInterface::accountClosed.load());
  EXPECT_EQ(CUserTable::getUser("13800000021").Account, "");
  EXPECT_EQ(frames_.Count("Logout"), 1);
  EXPECT_EQ(service_->CallCount("user/logout"), 0);
}

// ---- disclaimer ----------------------------------------------------------------------------------

class DisclaimerTest : public UnregisterTest {
 protected:
  std::string Stored(const char* kind) {
    CString value;
    CConfigTable::GetValue(kind, "ConfirmDisclaimer", value);
    return value.str();
  }
  UINT Confirm(const char* kind, int page, bool noRemind) {
    auto* frame = OpenFrame(new CDisclaimerFrame(kind, page));
    EXPECT_EQ(static_cast<CTabLayoutUI*>(C("tab"))->GetCurSel(), page);
    if (noRemind) static_cast<COptionUI*>(C("no_remind"))->Selected(true);
    frametest::PostClick(*pm_, "confirm");
    return frame->ShowModal();
  }
};

TEST_F(DisclaimerTest, NoRemindIsRememberedPerKind) {
  EXPECT_EQ(Confirm("Practice", 1, false), 1u);
  EXPECT_EQ(Stored("Practice"), "");
  EXPECT_EQ(Confirm("Practice", 0, true), 1u);
  EXPECT_EQ(Stored("Practice"), "1");
  EXPECT_EQ(Stored("Follow"), "");
  EXPECT_EQ(Stored("Text"), "");
}

TEST_F(DisclaimerTest, BordersSizeTheWindowAndButtonsStayClient) {
  OpenFrame(new CDisclaimerFrame("Text", 0));
  RECT rc{};
  ::GetWindowRect(window_, &rc);
  pm_->LayoutNow();
  const RECT button = C("confirm")->GetPos();
  struct Case {
    int x, y;
    LRESULT hit;
  } cases[] = {{1, 1, HTTOPLEFT},          {200, 1, HTTOP},         {518, 1, HTTOPRIGHT},
               {1, 200, HTLEFT},           {518, 200, HTRIGHT},     {1, 358, HTBOTTOMLEFT},
               {200, 358, HTBOTTOM},       {518, 358, HTBOTTOMRIGHT}, {100, 20, HTCAPTION},
               {(button.left + button.right) / 2, (button.top + button.bottom) / 2, HTCLIENT}};
  for (const Case& c : cases) {
    const LPARAM at = MAKELPARAM(rc.left + c.x, rc.top + c.y);
    EXPECT_EQ(::SendMessage(window_, WM_NCHITTEST, 0, at), c.hit) << c.x << "," << c.y;
  }
}

}  // namespace

// ---- education-platform web login ----------------------------------------------------------------

namespace {

TEST_F(UnregisterTest, TheWebLoginWindowHidesTheLoginWindowWhileItExists) {
  MainStandIn login;
  login.Create(nullptr, "login", WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
  ASSERT_TRUE(::IsWindowVisible(login.GetHWND()));
  auto* frame = OpenFrame(new CEduExtLoginFrame(login.GetHWND(), "第三方账号登录", "http://127.0.0.1:1/sign-in"));
  (void)frame;
  EXPECT_FALSE(::IsWindowVisible(login.GetHWND()));
  EXPECT_EQ(T("Title"), "第三方账号登录");
  frametest::PostClick(*pm_, "close");
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(window_));
  EXPECT_TRUE(::IsWindowVisible(login.GetHWND()));
  ::DestroyWindow(login.GetHWND());
  ui_.PumpUntilIdle();
}

}  // namespace

// ---- the avatar menu -------------------------------------------------------------------------------

namespace {

class MeMenuTest : public UnregisterTest {
 protected:
  CMeInfoFrame* OpenMenu() {
    auto* frame = new CMeInfoFrame(session_, WindowOpeners(&frames_, &mainWindow_));
    pm_ = &frame->PaintManager();
    window_ = frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 300, 300, 160, 96);
    ui_.PumpUntilIdle();
    pm_->LayoutNow();
    return frame;
  }
  void Tick() {
    ui_.Clock().Advance(1000);
    ui_.PumpUntilIdle();
  }
};

TEST_F(MeMenuTest, AnArmedMenuClosesOnceThePointerLeavesItAndAnUnarmedOneStays) {
  OpenMenu();
  ::SetCursorPos(10, 10);  // elsewhere
  Tick();
  EXPECT_TRUE(::IsWindow(window_)) << "never armed";
  ::SetCursorPos(350, 340);  // over the menu
  EXPECT_EQ(::SendMessage(window_, WM_ME_INFO_ARM, 0, 0), 1);
  Tick();
  EXPECT_TRUE(::IsWindow(window_));
  ::SetCursorPos(10, 10);
  Tick();
  EXPECT_FALSE(::IsWindow(window_));
  ::SetCursorPos(0, 0);
}

TEST_F(MeMenuTest, TheIncompleteProfileHintFollowsUserTypeAndMail) {
  struct Case {
    int type;
    const char* mail;
    bool shown;
  } cases[] = {{0, "", true}, {7, "", false}, {101, "", false}, {0, "kid@x.cn", false}};
  for (const Case& c : cases) {
    UserRow user = session_.Account();
    user.UserType = c.type;
    user.Mail = c.mail;
    session_.SetAccount(user);
    OpenMenu();
    EXPECT_EQ(C("profile_status")->IsVisible(), c.shown) << c.type << " " << c.mail;
    EXPECT_EQ(C("profile_arrow")->IsVisible(), c.shown);
    ::DestroyWindow(window_);
    ui_.PumpUntilIdle();
  }
}

TEST_F(MeMenuTest, ProfileShowsTheMePageAndClosesWhileLogoutRunsTheLogoutLater) {
  OpenMenu();
  Press("logout");
  EXPECT_EQ(frames_.Count("Logout"), 1);
  EXPECT_TRUE(::IsWindow(window_));
  Press("profile_pic");
  ui_.PumpUntilIdle();
  ASSERT_FALSE(main_.seen.empty());
  EXPECT_EQ(main_.seen.back().first, WM_OPEN_ME_PAGE);
  EXPECT_EQ(main_.seen.back().second, 2);
  EXPECT_FALSE(::IsWindow(window_));
}

TEST_F(MeMenuTest, HoverSwapsTheRowImages) {
  OpenMenu();
  pm_->SendNotify(C("profile_pic"), DUI_MSGTYPE_MOUSEENTER);
  EXPECT_NE(std::string(C("profile_pic")->GetBkImage()).find("Icon_Profile_Hover.png"), std::string::npos);
  pm_->SendNotify(C("profile_pic"), DUI_MSGTYPE_MOUSELEAVE);
  EXPECT_EQ(std::string(C("profile_pic")->GetBkImage()).find("Hover"), std::string::npos);
  pm_->SendNotify(C("logout"), DUI_MSGTYPE_MOUSEENTER);
  EXPECT_NE(std::string(C("logout")->GetBkImage()).find("Icon_Exit_Hover.png"), std::string::npos);
}

}  // namespace

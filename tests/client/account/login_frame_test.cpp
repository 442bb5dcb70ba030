// The login window's login page and login request against the fake service, on the window kit's
// harness.
#include <gtest/gtest.h>

#include "tests/client/account/testutil/login_fixture.h"
#include "client/account/user_info_file.h"
#include "client/core/client_config.h"
#include "client/core/companion_programs.h"
#include "client/core/value_scrambler.h"
#include "client/db/user_tables.h"
#include "client/server/tips_records.h"
#include "platform/crypt/protect.h"

using namespace DuiLib;
using logintest::LoginFixture;

namespace {

class LoginPageTest : public LoginFixture {};

TEST_F(LoginPageTest, LayoutHoldsEveryPageAtItsIndexAndEveryNamedControl) {
  Open();
  auto* tab = static_cast<CTabLayoutUI*>(Control("TabCtrlLayout"));
  ASSERT_NE(tab, nullptr);
  const std::pair<int, const char*> pages[] = {
      {0, "login_frame"},         {1, "reg_frame"},           {2, "risk_frame"},
      {3, "risk_code_frame"},     {5, "device_exceed_frame"}, {6, "device_rebind_frame"},
      {7, "email_warning"},       {8, "TxtEduExtNoPhone"},    {9, "TxtEduExtInvalidPhone"},
      {9, "invalid_phone"},       {10, "login_edu_vz"},       {10, "login_edu_kq"},
  };
  auto& pm = frame_->PaintManager();
  for (const auto& [index, name] : pages) {
    SCOPED_TRACE(name);
    CControlUI* item = tab->GetItemAt(index);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->GetName() == name || pm.FindSubControlByName(item, name) != nullptr);
  }
  for (const char* name : {"auto_login", "save_pwd", "register", "find_pwd", "title", "OpLogin", "OpRegister",
                            "LyChoose", "login_head", "LbVersion", "CloseBtn", "login", "ext_return_login",
                            "BtnLoginEduExt", "LblSpace_0", "change_phone_entrance", "change_phone_entrance_2",
                            "validate_phone", "validate_mail", "risk_send_code", "risk_phone", "risk_text",
                            "go_varify", "cancel_rebind", "cancel_login", "return_login", "return_email",
                            "return_ext_edu_login"}) {
    EXPECT_NE(Control(name), nullptr) << name;
  }
  // The controls looked up again inside each page.
  const std::pair<const char*, const char*> inPages[] = {
      {"login_frame", "phone"},    {"login_frame", "password"}, {"login_frame", "info"},
      {"reg_frame", "phone"},      {"reg_frame", "password"},   {"reg_frame", "code"},
      {"reg_frame", "real_name"},  {"reg_frame", "info"},       {"reg_frame", "get_code"},
      {"risk_code_frame", "code"}, {"risk_code_frame", "info"}, {"risk_code_frame", "get_code"},
      {"device_exceed_frame", "remind_content"},                {"device_rebind_frame", "remind_content"},
  };
  for (const auto& [page, name] : inPages) EXPECT_NE(InPage(page, name), nullptr) << page << "/" << name;
}

TEST_F(LoginPageTest, ZeroByteHeadPictureIsDeletedAndTheDefaultStays) {
  StoreActiveUser("13800001111", "secret1", 1, 1);
  win::CreateDirectories(dir_ + "/Temp");
  const std::string head = dir_ + "/Temp/MyHead_13800001111.png";
  ASSERT_TRUE(win::WriteFileBytes(head, ""));
  Open();
  EXPECT_FALSE(win::PathExists(head));
  EXPECT_EQ(std::string(Control("login_head")->GetBkImage()), "Login/Icon_Head.png");

  // A picture with content is shown.
  ::DestroyWindow(hwnd_);
  ui_.PumpUntilIdle();
  ASSERT_TRUE(win::WriteFileBytes(head, "png"));
  Open();
  EXPECT_TRUE(win::PathExists(head));
  EXPECT_NE(std::string(Control("login_head")->GetBkImage()).find("MyHead_13800001111.png"), std::string::npos);
}

TEST_F(LoginPageTest, EnterLogsInOnlyFromTheFocusedPasswordEdit) {
  service_->Script("user/login", {fake::ServiceReply::Error(30001, "unknown")});
  Open();
  SetText("login_frame", "phone", "13800001111");
  SetText("login_frame", "password", "secret1");
  InPage("login_frame", "phone")->SetFocus();
  ui_.Key(frame_->PaintManager(), VK_RETURN);
  EXPECT_EQ(service_->CallCount("user/login"), 0);

  // (Leaving the account edit empties the password of an unknown number: type it after.)
  InPage("login_frame", "password")->SetFocus();
  SetText("login_frame", "password", "secret1");
  ui_.Key(frame_->PaintManager(), VK_RETURN);
  EXPECT_EQ(service_->CallCount("user/login"), 1);
}

// Ctrl+A in the password edit, as the keyboard sends it, selects that edit's text only: the next
// key typed replaces it, Backspace clears it; the account edit keeps its number and nothing is
// requested.
TEST_F(LoginPageTest, CtrlASelectsTheFocusedEditsTextOnly) {
  Open();
  auto* password = static_cast<CEditUI*>(InPage("login_frame", "password"));
  auto* phone = static_cast<CEditUI*>(InPage("login_frame", "phone"));
  frame_->PaintManager().SetFocus(password);
  SetText("login_frame", "phone", "13800001111");
  SetText("login_frame", "password", "secret1");
  auto ctrlA = [&] {
    const HWND w = frame_->GetHWND();
    ::PostMessage(w, WM_KEYDOWN, win::VK_CONTROL, 1);
    ::PostMessage(w, WM_KEYDOWN, 'A', 1);
    ::PostMessage(w, WM_CHAR, 0x01, 1);  // the control character the desktop sends with it
    ::PostMessage(w, WM_KEYUP, 'A', 1);
    ::PostMessage(w, WM_KEYUP, win::VK_CONTROL, 1);
    ui_.PumpUntilIdle();
  };
  ctrlA();
  EXPECT_TRUE(password->IsAllSelected());
  EXPECT_FALSE(phone->IsAllSelected());
  EXPECT_EQ(std::string(password->GetText()), "secret1");
  ui_.Type(frame_->PaintManager(), "n");
  EXPECT_EQ(std::string(password->GetText()), "n") << "the typed key replaces the selection";
  SetText("login_frame", "password", "secret1");
  ctrlA();
  ui_.Key(frame_->PaintManager(), VK_BACK);
  EXPECT_EQ(std::string(password->GetText()), "");
  EXPECT_EQ(std::string(phone->GetText()), "13800001111");
  EXPECT_EQ(service_->CallCount("user/login"), 0);
}

TEST_F(LoginPageTest, LeavingTheAccountEditFollowsTheStoredRowOfThatNumber) {
  StoreActiveUser("13800002222", "stored2", 1, 1);
  CConfigTable::SetValueNow("System", "ActiveUser", "");
  Open();
  auto& pm = frame_->PaintManager();
  CControlUI* phone = InPage("login_frame", "phone");

  // A number without a row: the typed password goes, both options off.
  phone->SetFocus();
  phone->SetText("13800009999");
  SetText("login_frame", "password", "typed");
  static_cast<COptionUI*>(Control("auto_login"))->Selected(true, false);
  static_cast<COptionUI*>(Control("save_pwd"))->Selected(true, false);
  InPage("login_frame", "password")->SetFocus();
  ui_.PumpUntilIdle();
  EXPECT_EQ(Text("login_frame", "password"), "");
  EXPECT_FALSE(Selected("auto_login"));
  EXPECT_FALSE(Selected("save_pwd"));

  // A stored number: its password (in the clear) and its options.
  phone->SetFocus();
  phone->SetText("13800002222");
  InPage("login_frame", "password")->SetFocus();
  ui_.PumpUntilIdle();
  EXPECT_EQ(Text("login_frame", "password"), "stored2");
  EXPECT_TRUE(Selected("auto_login"));
  EXPECT_TRUE(Selected("save_pwd"));
  (void)pm;
}

TEST_F(LoginPageTest, OptionClicksKeepAutoLoginWithinSavePassword) {
  struct Case {
    const char* name;
    bool autoBefore, saveBefore;
    const char* click;
    bool autoAfter, saveAfter;
  } cases[] = {
      {"auto-login on selects both", false, false, "auto_login", true, true},
      {"save-password off deselects both", true, true, "save_pwd", false, false},
      {"auto-login off leaves save-password", true, true, "auto_login", false, true},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static_cast<COptionUI*>(Control("auto_login"))->Selected(c.autoBefore, false);
    static_cast<COptionUI*>(Control("save_pwd"))->Selected(c.saveBefore, false);
    Click(c.click);
    EXPECT_EQ(Selected("auto_login"), c.autoAfter);
    EXPECT_EQ(Selected("save_pwd"), c.saveAfter);
    EXPECT_EQ(session_.Account().AutoLogin, c.autoAfter ? 1 : 0);
  }
}

TEST_F(LoginPageTest, StartMessageShowsOnlyTheFirstTime) {
  Open(1, "登录已过期, 请重新登录");
  EXPECT_EQ(Text("login_frame", "info"), "登录已过期, 请重新登录");
  frame_->ShowResetPage();
  frame_->ShowLoginPage();
  EXPECT_EQ(Text("login_frame", "info"), "");
}

TEST_F(LoginPageTest, WaitCursorEndsAsTheArrowAfterAFailedCheck) {
  Open();
  ::SetCursor(nullptr);
  Click("login");  // nothing typed
  EXPECT_EQ(Text("login_frame", "info"), "请输入手机号");
  EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(service_->CallCount("user/login"), 0);

  SetText("login_frame", "phone", "13800001111");
  Click("login");
  EXPECT_EQ(Text("login_frame", "info"), "请输入密码");
  SetText("login_frame", "phone", "1380000111");
  SetText("login_frame", "password", "secret1");
  Click("login");
  EXPECT_EQ(Text("login_frame", "info"), "请输入正确的手机号");
  EXPECT_EQ(service_->CallCount("user/login"), 0);
}

TEST_F(LoginPageTest, RegisterHeaderOpensRegistrationOnlyAfterThePrivacyWindowAgrees) {
  struct Case {
    int privacy;
    int mode;
    bool registerSelected;
  } cases[] = {{1, CLoginFrame::kModeRegister, true}, {0, CLoginFrame::kModeLogin, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.privacy);
    frames_.privacyResult = c.privacy;
    Open();
    Click("OpRegister");
    EXPECT_EQ(frames_.Count("ShowPrivacy"), 1);
    EXPECT_EQ(frames_.LastText("ShowPrivacy"), "PrivacyWnd.xml");
    EXPECT_EQ(frame_->Mode(), c.mode);
    EXPECT_EQ(Selected("OpRegister"), c.registerSelected);
    EXPECT_EQ(Selected("OpLogin"), !c.registerSelected);
    EXPECT_TRUE(::IsWindowVisible(hwnd_));
    if (c.registerSelected) {
      EXPECT_EQ(frame_->CurrentTab(), 1);
      EXPECT_TRUE(InPage("reg_frame", "real_name")->IsVisible());
      EXPECT_EQ(std::string(Control("register")->GetText()), "注册");
    }
    ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
    frames_.calls.clear();
  }
}

TEST_F(LoginPageTest, WindowIsTopMostForHalfASecondAndResizable) {
  Open();
  EXPECT_NE(::GetWindowLongPtr(hwnd_, GWL_STYLE) & WS_THICKFRAME, 0);
  EXPECT_NE(::GetWindowLongPtr(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ui_.Advance(400);
  EXPECT_NE(::GetWindowLongPtr(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ui_.Advance(200);
  // The delayed task comes from the task window's timer thread.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((::GetWindowLongPtr(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ui_.PumpUntilIdle();
  }
  EXPECT_EQ(::GetWindowLongPtr(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(LoginPageTest, VersionLabelFollowsTheEnvironment) {
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/test.ini", "[test]\nversion=5.1.2\n"));
  struct Case {
    const char* env;
    bool visible;
    const char* text;
  } cases[] = {{"3", false, ""}, {"1", true, "(测试V5.1.2)"}, {"2", true, "(灰度V5.1.2)"}, {"4", true, ""}};
  // Production leaves the layout's hidden label; the window is opened there first.
  CConfigTable::SetValueNow("System", "EnvType", "3");
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    CConfigTable::SetValueNow("System", "EnvType", c.env);
    frame_->ShowLoginPage();
    EXPECT_EQ(Control("LbVersion")->IsVisible(), c.visible);
    EXPECT_EQ(std::string(Control("LbVersion")->GetText()), c.text);
  }
}

TEST_F(LoginPageTest, ChangePhoneEntranceFollowsTheSettingThePageAndThePartnerFlow) {
  service_->Script("system/config", {fake::ServiceReply::Ok(R"({"pc_show_change_phone_entrance":"1"})")});
  config_.systemSettings.Set("");
  Open();
  RunStartupJobs();
  frame_->ShowResetPage();
  ui_.PumpUntilIdle();
  EXPECT_TRUE(Visible("change_phone_entrance"));
  frame_->ShowRegisterPage();
  ui_.PumpUntilIdle();
  EXPECT_FALSE(Visible("change_phone_entrance"));
  // The second entrance, on the risk code page, is hidden in the partner flow.
  frame_->ShowRiskCodePage();
  ui_.PumpUntilIdle();
  EXPECT_TRUE(Visible("change_phone_entrance_2"));
  frame_->ShowEduChoicePage();
  frame_->ShowRiskCodePage();
  ui_.PumpUntilIdle();
  EXPECT_TRUE(frame_->EduFlow());
  EXPECT_FALSE(Visible("change_phone_entrance_2"));
}

// The window's start-up job reads the address file's service address into the run's configuration,
// where the signed requests take their base from: a stale base of the run is replaced.
TEST_F(LoginPageTest, StartUpJobTakesTheServiceAddressOfTheAddressFile) {
  config_.requestBase.Set("http://127.0.0.1:9");
  config_.systemSettings.Set("");
  const int before = service_->CallCount("system/config");
  Open();
  RunStartupJobs();
  EXPECT_EQ(std::string(config_.requestBase.Get().GetString()), service_->BaseUrl());
  EXPECT_GT(service_->CallCount("system/config"), before) << "the job's settings request went there";
}

// ---- the login reply ---------------------------------------------------------------------------

class LoginReplyTest : public LoginFixture {
 protected:
  void Login(const std::string& account = "13800001111", const std::string& password = "secret1") {
    SetText("login_frame", "phone", account);
    SetText("login_frame", "password", password);
    Click("login");
  }
};

TEST_F(LoginReplyTest, SuccessStoresTheAccountEverywhereAndHandsOver) {
  service_->Script("user/login", {fake::ServiceReply::Ok(
                                     R"({"token":"tok-1","name":"小明","email":"m@x.cn","grade_id":8,"city_id":"12",
                                         "recent_account_id":456,"user_type":"101","grade_name":"八年级"})")});
  facts_.Update([](MachineFacts& f) { f.deviceId = "a1b2|c3d4"; });
  Open();
  Login();

  // The request: seven texts in order, the device code the run's machine facts'.
  auto calls = service_->Calls("user/login");
  ASSERT_EQ(calls.size(), 1u);
  std::vector<std::string> names = calls[0].ParamNames();
  names.resize(7);  // the transport appends its own
  EXPECT_EQ(names,
            (std::vector<std::string>{"sn", "phone", "password", "device_code", "device_name", "version", "local_ip"}));
  EXPECT_EQ(calls[0].Param("phone"), "13800001111");
  EXPECT_EQ(calls[0].Param("password"), "secret1");
  EXPECT_EQ(calls[0].Param("version"), "3");
  EXPECT_EQ(calls[0].Param("device_code"), "a1b2|c3d4");

  // The record: scrambled password, reply fields, the process-wide token and flag.
  UserRow active = session_.Account();
  EXPECT_EQ(active.Account, "13800001111");
  EXPECT_EQ(active.Password, ValueScrambler::ScrambleValue("secret1"));
  EXPECT_EQ(active.Name, "小明");
  EXPECT_EQ(active.Grade_id, 8);
  EXPECT_EQ(active.City_id, 12);
  EXPECT_EQ(active.CurResItemID, "456");
  EXPECT_EQ(active.UserType, 101);
  EXPECT_EQ(active.GradeName, "八年级");
  EXPECT_EQ(session_.Token(), "tok-1");
  EXPECT_TRUE(session_.Get().special);

  // Config, the User row (password protected, not in the clear), both list files.
  CString activeAccount;
  CConfigTable::GetValue("System", "ActiveUser", activeAccount);
  EXPECT_EQ(activeAccount, "13800001111");
  const std::string storedPassword = DbFixture::Text("select Password from User where Account='13800001111'");
  EXPECT_FALSE(storedPassword.empty());
  EXPECT_EQ(storedPassword.find("secret1"), std::string::npos);
  EXPECT_EQ(CUserTable::getUser("13800001111").Password, ValueScrambler::ScrambleValue("secret1"));
  EXPECT_TRUE(win::PathExists(CUserInfoFile::UserInfoPath(config_.Get().dataFolder).GetString()));
  EXPECT_TRUE(win::PathExists(CUserInfoFile::ConfigInfoPath(config_.Get().dataFolder).GetString()));

  EXPECT_EQ(frames_.Count("OpenStartup"), 1);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd_));
}

// The options as the window shows them are the account's: a new account signed in with both
// boxes left off keeps neither (its password is not filled in at the next sign-in), with
// "记住密码" ticked the password is kept.
TEST_F(LoginReplyTest, TheShownOptionsAreWhatTheAccountKeeps) {
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "password kept" : "both off");
    CUserTable::deleteUser("13800001111");
    session_.SetAccount(UserRow());
    service_->Script("user/login", {fake::ServiceReply::Ok(R"({"token":"tok-1","name":"小明"})")});
    Open();
    EXPECT_FALSE(Selected("auto_login"));
    EXPECT_FALSE(Selected("save_pwd"));
    if (save) Click("save_pwd");
    Login();
    const UserRow stored = CUserTable::getUser("13800001111");
    EXPECT_EQ(stored.SavePwd, save ? 1 : 0);
    EXPECT_EQ(stored.AutoLogin, 0);
    ui_.PumpUntilIdle();
  }
}

TEST_F(LoginReplyTest, SuccessWithABodyThatDoesNotParseStoresNothing) {
  service_->Script("user/login", {fake::ServiceReply::Ok(R"("not an object)")});
  Open();
  Login();
  EXPECT_EQ(Text("login_frame", "info"), "网络异常, 请重试");
  EXPECT_TRUE(CUserTable::getUser("13800001111").Account.IsEmpty());
  EXPECT_FALSE(win::PathExists(CUserInfoFile::UserInfoPath(config_.Get().dataFolder).GetString()));
  EXPECT_EQ(frames_.Count("OpenStartup"), 0);
  EXPECT_TRUE(::IsWindow(hwnd_));
}

TEST_F(LoginReplyTest, RefusalCodesShowTheirTextsOrPages) {
  struct Case {
    int code;
    int deviceLimit;
    int tab;  // -1: the login page stays
    const char* info;
    int rebindCalls;
  } cases[] = {
      {30006, 0, -1, "{c #000000}手机号或密码错误,请重新输入或者{/c}{a forget_passwd}{c #E70012}<u>重置密码</u>{/c}{/a}", 0},
      {20003, 0, -1, "{c #000000}手机号或密码错误,请重新输入或者{/c}{a forget_passwd}{c #E70012}<u>重置密码</u>{/c}{/a}", 0},
      {30001, 0, -1, "{c #E70012}该手机号未注册{/c}", 0},
      {30010, 3, 5, nullptr, 0},
      {30008, 0, 2, nullptr, 0},
      {30008, 2, 6, nullptr, 0},
      {30011, 0, 2, nullptr, 0},
      {30014, 0, -1, nullptr, 1},
      {30014, 2, 6, nullptr, 0},
      {40001, 0, -1, "服务说不", 0},
  };
  service_->Script("user/info", {fake::ServiceReply::Ok(R"({"email":"m@x.cn"})")});
  service_->Script("user/rebind-code", {fake::ServiceReply::Error(50000, "")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SetSettings("{\"pc_device_number\":\"" + std::to_string(c.deviceLimit) + "\"}");
    service_->Script("user/login", {fake::ServiceReply::Error(c.code, "服务说不")});
    const int rebinds = service_->CallCount("user/rebind-code");
    Open();
    Login();
    if (c.tab < 0) {
      EXPECT_EQ(frame_->CurrentTab(), 0);
    } else {
      EXPECT_EQ(frame_->CurrentTab(), c.tab);
    }
    if (c.info != nullptr) EXPECT_EQ(Text("login_frame", "info"), c.info);
    EXPECT_EQ(service_->CallCount("user/rebind-code") - rebinds, c.rebindCalls);
    if (c.code == 30010) {
      EXPECT_NE(Text("device_exceed_frame", "remind_content").find("<c #FA4F4F>3</c>"), std::string::npos);
    }
    if (c.code == 30008 || c.code == 30014) {
      EXPECT_EQ(frame_->VerifyAccount(), "13800001111");
      EXPECT_EQ(session_.Account().Mail, "m@x.cn");
    }
    ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
  }
  // The direct rebind of 30014 sends the kept account with the code "0".
  auto rebind = service_->Calls("user/rebind-code");
  ASSERT_EQ(rebind.size(), 1u);
  EXPECT_EQ(rebind[0].Param("phone"), "13800001111");
  EXPECT_EQ(rebind[0].Param("code"), "0");
  EXPECT_EQ(frames_.LastText("ShowWarning"), "err code: 50000");
}

TEST_F(LoginReplyTest, NoReplyShowsTheNetworkNotice) {
  service_->Script("user/login", {fake::ServiceReply::Raw(200, "<html>gateway</html>")});
  Open();
  Login();
  EXPECT_EQ(Text("login_frame", "info"), "网络异常, 请重试");
  EXPECT_TRUE(::IsWindow(hwnd_));
}

TEST_F(LoginReplyTest, CloseButtonEndsTheLoopWhenTheWindowGoes) {
  std::atomic<bool> released{false};
  services_.release = [&released] { released = true; };
  Open();
  Click("CloseBtn");
  // The release ran on the pool behind the loading window.
  EXPECT_TRUE(released.load());
  EXPECT_EQ(frames_.Count("ShowLoading"), 1);
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_TRUE(ui_.QuitSeen());
  EXPECT_TRUE(run_.scoreUploadEnded.load());
  EXPECT_TRUE(run_.fileUploadEnded.load());
}

TEST_F(LoginReplyTest, CloseFromOutsideEndsTheLoopButTheHandOverDoesNot) {
  service_->Script("user/login", {fake::ServiceReply::Ok(R"({"token":"t"})")});
  Open();
  Login();
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_FALSE(ui_.QuitSeen());

  Open();
  ::PostMessage(hwnd_, WM_CLOSE, 0, 0);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_TRUE(ui_.QuitSeen());
}

// The urgent announcement: the window is never shown and the process ends (in a child, since
// ending it is the point).
TEST_F(LoginPageTest, UrgentAnnouncementEndsTheProgramBeforeTheWindowShows) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CompanionPrograms::SetProcessFilterForTest([](DWORD, const std::string&) { return false; });
        texts_.SetAnnouncementTexts(true, "停服通知", "系统维护中");
        frames_.onAnnouncement = [this] {
          std::fprintf(stderr, "announcement over a %s login window\n",
                       ::IsWindowVisible(hwnd_) ? "visible" : "hidden");
        };
        Open();
        std::fprintf(stderr, "login window went on\n");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "announcement over a hidden login window");
}

TEST_F(LoginPageTest, OrdinaryAnnouncementShowsOnceWithKindOne) {
  texts_.SetAnnouncementTexts(false, "通知", "新学期快乐");
  Open();
  EXPECT_EQ(frames_.Count("ShowAnnouncement"), 1);
  EXPECT_EQ(frames_.calls[0].number, 1);
  CString title, text;
  texts_.GetAnnouncementTexts(false, title, text);
  EXPECT_TRUE(title.IsEmpty());
  EXPECT_TRUE(::IsWindowVisible(hwnd_));
}

}  // namespace

// The login window's registration, reset, verification-code and device pages against the fake
// service.
#include <gtest/gtest.h>

#include "client/account/login_text.h"
#include "tests/client/account/testutil/login_fixture.h"

using namespace DuiLib;
using logintest::LoginFixture;

namespace {

class LoginPagesTest : public LoginFixture {
 protected:
  void OpenRegister() {
    Open();
    frame_->ShowRegisterPage();
    ui_.PumpUntilIdle();
    ASSERT_EQ(frame_->Mode(), CLoginFrame::kModeRegister);
  }
  void OpenReset() {
    Open();
    frame_->ShowResetPage();
    ui_.PumpUntilIdle();
    ASSERT_EQ(frame_->Mode(), CLoginFrame::kModeReset);
  }
  std::string Info() { return Text("reg_frame", "info"); }
};

TEST_F(LoginPagesTest, CodeDestinationsUpTo63CharactersAreSentAndLongerOnesRefused) {
  service_->Script("code/send-user-exist", {fake::ServiceReply::Ok("{}")});
  OpenReset();
  const std::string at = "@x.cn";
  SetText("reg_frame", "phone", std::string(63 - at.size(), 'a') + at);
  ClickIn("reg_frame", "get_code");
  EXPECT_EQ(service_->CallCount("code/send-user-exist"), 1);

  frame_->ShowResetPage();
  SetText("reg_frame", "phone", std::string(64 - at.size(), 'a') + at);
  ClickIn("reg_frame", "get_code");
  EXPECT_EQ(service_->CallCount("code/send-user-exist"), 1);
  EXPECT_EQ(Info(), "请输入正确的手机号或邮箱地址");

  SetText("reg_frame", "phone", "   ");
  ClickIn("reg_frame", "get_code");
  EXPECT_EQ(service_->CallCount("code/send-user-exist"), 1);
}

TEST_F(LoginPagesTest, MailAccountsAreRefusedForRegistrationAndSentAsMailForReset) {
  service_->Script("code/send-user", {fake::ServiceReply::Ok("{}")});
  service_->Script("code/send-user-exist", {fake::ServiceReply::Ok("{}")});
  service_->Script("user/reset-password", {fake::ServiceReply::Ok("{}")});
  OpenRegister();
  SetText("reg_frame", "phone", "kid@x.cn");
  ClickIn("reg_frame", "get_code");
  EXPECT_EQ(Info(), "请输入正确的手机号");
  EXPECT_EQ(service_->CallCount("code/send-user"), 0);

  frame_->ShowResetPage();
  SetText("reg_frame", "phone", "kid@x.cn");
  ClickIn("reg_frame", "get_code");
  auto codes = service_->Calls("code/send-user-exist");
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0].Param("phone"), "");
  EXPECT_EQ(codes[0].Param("email"), "kid@x.cn");
  EXPECT_EQ(codes[0].Param("class_id"), "0");
  EXPECT_EQ(codes[0].Param("use"), "2");
  EXPECT_NE(Info().find("{a show_email_tip}"), std::string::npos);

  SetText("reg_frame", "code", "1234");
  SetText("reg_frame", "password", "newpass1");
  ClickIn("reg_frame", "register");
  auto resets = service_->Calls("user/reset-password");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].Param("email"), "kid@x.cn");
  EXPECT_FALSE(resets[0].HasParam("phone"));
  EXPECT_EQ(resets[0].Param("code"), "1234");
  // A reset ends on the login page with a toast.
  EXPECT_EQ(frames_.LastText("ShowWarning"), "密码修改成功");
  EXPECT_EQ(frame_->Mode(), CLoginFrame::kModeLogin);
}

TEST_F(LoginPagesTest, SubmitChecksStopAtTheFirstFault) {
  struct Case {
    bool reset;
    const char* account;
    const char* code;
    const char* password;
    const char* name;
    const char* info;  // null: the request is sent
  } cases[] = {
      {false, "", "1", "secret1", "小明", "请输入正确的手机号"},
      {true, "", "1", "secret1", "", "请输入正确的手机号或邮箱地址"},
      {false, "13800001111", "", "secret1", "小明", "请输入验证码"},
      {false, "13800001111", "1", "      ", "小明", "密码少于6位"},
      {false, "13800001111", "1", "12345", "小明", "密码少于6位"},
      {false, "13800001111", "1", "secret1", "", "请输入真实姓名"},
      {false, "13800001111", "1", "secret1", "12 34", "请输入真实姓名"},
      {true, "13800001111", "1", "secret1", "", nullptr},  // the reset page hides the name
      {false, "13800001111", "1", "secret1", "小明2", nullptr},
  };
  service_->Script("user/register", {fake::ServiceReply::Error(30005, "")});
  service_->Script("user/reset-password", {fake::ServiceReply::Error(30001, "")});
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.account) + "/" + c.password + "/" + c.name);
    if (c.reset) {
      frame_->ShowResetPage();
    } else {
      frame_->ShowRegisterPage();
    }
    ui_.PumpUntilIdle();
    const int before = service_->CallCount("user/register") + service_->CallCount("user/reset-password");
    SetText("reg_frame", "phone", c.account);
    SetText("reg_frame", "code", c.code);
    SetText("reg_frame", "password", c.password);
    SetText("reg_frame", "real_name", c.name);
    frame_->PaintManager().SendNotify(Control("register"), DUI_MSGTYPE_CLICK);
    ui_.PumpUntilIdle();
    const int sent = service_->CallCount("user/register") + service_->CallCount("user/reset-password") - before;
    if (c.info != nullptr) {
      EXPECT_EQ(Info(), c.info);
      EXPECT_EQ(sent, 0);
    } else {
      EXPECT_EQ(sent, 1);
      EXPECT_EQ(Info(), c.reset ? "该号码未注册" : "注册失败(该手机号已注册)");
    }
  }
}

TEST_F(LoginPagesTest, CountdownRunsSixtyTicksAndAPageSwitchStopsIt) {
  service_->Script("code/send-user", {fake::ServiceReply::Ok("{}")});
  OpenRegister();
  SetText("reg_frame", "phone", "13800001111");
  ClickIn("reg_frame", "get_code");
  CControlUI* button = InPage("reg_frame", "get_code");
  EXPECT_EQ(std::string(button->GetText()), "60s");
  EXPECT_FALSE(button->IsEnabled());
  auto calls = service_->Calls("code/send-user");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Param("use"), "1");
  EXPECT_EQ(calls[0].Param("phone"), "13800001111");

  std::vector<std::string> shown;
  for (int tick = 0; tick < 60; ++tick) {
    ui_.Advance(1000, 1000);
    shown.push_back(button->GetText());
  }
  EXPECT_EQ(shown.front(), "59s");
  EXPECT_EQ(shown[58], "1s");
  EXPECT_EQ(shown.back(), "获取验证码");
  EXPECT_TRUE(button->IsEnabled());
  for (int tick = 0; tick < 59; ++tick) EXPECT_FALSE(shown[tick].empty());

  // A new countdown is stopped by showing another page; the page's button is usable.
  ClickIn("reg_frame", "get_code");
  ui_.Advance(3000, 1000);
  EXPECT_EQ(std::string(button->GetText()), "57s");
  frame_->ShowResetPage();
  ui_.Advance(5000, 1000);
  EXPECT_EQ(std::string(button->GetText()), "获取验证码");
  EXPECT_TRUE(button->IsEnabled());
}

TEST_F(LoginPagesTest, CodeRefusalsShowTheirTexts) {
  struct Case {
    bool reset;
    int code;
    const char* account;
    const char* info;
  } cases[] = {
      {false, 20003, "13800001111", "请输入正确的手机号"},
      {false, 60002, "13800001111", "验证码获取太频繁，请1分钟后再试"},
      {false, 60005, "13800001111", "今日验证码已达上限"},  // from the tips table
      {true, 30001, "13800001111", "该手机未注册"},
      {true, 40002, "kid@x.cn", "该邮箱未被用户绑定"},
      {true, 30012, "13800001111", "该邮箱未被用户绑定"},
      {true, 30003, "13800001111", "网络异常, 请重试"},
      {false, 99999, "13800001111", "网络异常, 请重试"},
  };
  service_->Script("system/tips-config",
                   {fake::ServiceReply::Ok(R"({"data":[{"route":"code/send-user","code":60005,"msg":"今日验证码已达上限"}]})")});
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    service_->Script(c.reset ? "code/send-user-exist" : "code/send-user", {fake::ServiceReply::Error(c.code, "x")});
    if (c.reset) {
      frame_->ShowResetPage();
    } else {
      frame_->ShowRegisterPage();
    }
    SetText("reg_frame", "phone", c.account);
    ClickIn("reg_frame", "get_code");
    EXPECT_EQ(Info(), c.info);
  }
}

TEST_F(LoginPagesTest, TakenNumberLinksToTheLoginPageWithTheNumberAndBothOptions) {
  service_->Script("code/send-user", {fake::ServiceReply::Error(30003, "taken")});
  OpenRegister();
  SetText("reg_frame", "phone", "13800001111");
  ClickIn("reg_frame", "get_code");
  EXPECT_NE(Info().find("{a jump_to_login}"), std::string::npos);
  FollowLink("reg_frame", "info");
  EXPECT_EQ(frame_->Mode(), CLoginFrame::kModeLogin);
  EXPECT_EQ(frame_->CurrentTab(), 0);
  EXPECT_EQ(Text("login_frame", "phone"), "13800001111");
  EXPECT_TRUE(Selected("auto_login"));
  EXPECT_TRUE(Selected("save_pwd"));
}

TEST_F(LoginPagesTest, EmailTipTogglesBackAndShowsTheCompanyMailLiterally) {
  SetSettings(R"({"pc_device_number":"0","company_mail":"%s%n"})");
  OpenReset();
  frame_->ToggleEmailTip();
  EXPECT_EQ(frame_->CurrentTab(), 7);
  const std::string shown = Control("email_warning")->GetText();
  EXPECT_NE(shown.find("请将 %s%n 加入"), std::string::npos);
  frame_->ToggleEmailTip();
  EXPECT_EQ(frame_->CurrentTab(), 1);

  // A second opening starts from the layout's text again.
  SetSettings(R"({"pc_device_number":"0","company_mail":"help@vek.cn"})");
  frame_->ToggleEmailTip();
  const std::string again = Control("email_warning")->GetText();
  EXPECT_NE(again.find("请将 help@vek.cn 加入"), std::string::npos);
  EXPECT_EQ(again.find("%s%n"), std::string::npos);
}

TEST(LoginTextTemplate, FillsTheFirstPlaceholderOnly) {
  EXPECT_EQ(FillTextTemplate("a %s b", "%d%n"), "a %d%n b");
  EXPECT_EQ(FillTextTemplate("%s and %s", "x"), "x and %s");
  EXPECT_EQ(FillTextTemplate("none", "x"), "none");
}

// ---- device verification -----------------------------------------------------------------------

class DeviceVerifyTest : public LoginFixture {};

TEST_F(DeviceVerifyTest, RebindPageThroughRiskCodeSignsIn) {
  SetSettings(R"({"pc_device_number":"2"})");
  service_->Script("user/login", {fake::ServiceReply::Error(30008, "new device")});
  service_->Script("user/info", {fake::ServiceReply::Ok(R"({"email":""})")});
  service_->Script("code/send-user-exist", {fake::ServiceReply::Ok("{}")});
  service_->Script("user/rebind-code", {fake::ServiceReply::Error(60001, "bad"),
                                        fake::ServiceReply::Ok(R"({"token":"tok-9","name":"小红"})")});
  Open();
  SetText("login_frame", "phone", "13800001111");
  SetText("login_frame", "password", "secret1");
  Click("login");
  ASSERT_EQ(frame_->CurrentTab(), 6);
  EXPECT_NE(Text("device_rebind_frame", "remind_content").find("<c #FA4F4F>2</c>"), std::string::npos);

  ClickIn("device_rebind_frame", "go_varify");
  ASSERT_EQ(frame_->CurrentTab(), 2);
  // No e-mail address: the mail channel is off.
  EXPECT_FALSE(InPage("risk_frame", "validate_mail")->IsEnabled());
  EXPECT_EQ(Text("risk_frame", "validate_mail"), "通过邮箱验证（需先绑定邮箱）");

  ClickIn("risk_frame", "validate_phone");
  ASSERT_EQ(frame_->CurrentTab(), 3);
  EXPECT_EQ(Text("risk_code_frame", "risk_phone"), "13800001111");
  auto codes = service_->Calls("code/send-user-exist");
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0].Param("class_id"), "1");
  EXPECT_EQ(codes[0].Param("use"), "3");

  ClickIn("risk_code_frame", "risk_send_code");
  EXPECT_EQ(Text("risk_code_frame", "info"), "请输入验证码");
  EXPECT_EQ(service_->CallCount("user/rebind-code"), 0);

  SetText("risk_code_frame", "code", "5678");
  ClickIn("risk_code_frame", "risk_send_code");
  EXPECT_EQ(frames_.LastText("ShowWarning"), "请输入正确的验证码");
  ClickIn("risk_code_frame", "risk_send_code");
  auto rebinds = service_->Calls("user/rebind-code");
  ASSERT_EQ(rebinds.size(), 2u);
  EXPECT_EQ(rebinds[1].Param("phone"), "13800001111");
  EXPECT_EQ(rebinds[1].Param("password"), "secret1");
  EXPECT_EQ(rebinds[1].Param("code"), "5678");
  EXPECT_EQ(rebinds[1].Param("version"), "2");
  EXPECT_EQ(frames_.Count("OpenStartup"), 1);
  EXPECT_EQ(session_.Account().Account, "13800001111");
  EXPECT_EQ(session_.Token(), "tok-9");
}

}  // namespace

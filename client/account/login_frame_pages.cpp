// CLoginFrame: registration, password reset, verification codes and the device pages.
#include <cjson/cJSON.h>

#include "client/account/login_frame.h"
#include "client/account/login_text.h"
#include "client/core/client_config.h"
#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/item_text.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/request_param.h"
#include "client/core/vek_global.h"
#include "client/core/web_links.h"
#include "client/server/net_check.h"
#include "client/core/service_texts_record.h"

using namespace DuiLib;

namespace {

constexpr char kNetworkError[] = "网络异常, 请重试";

bool IsMailAccount(const CString& account) { return account.Find('@') >= 0; }

bool IsJson(const CString& body) {
  cJSON* json = cJSON_Parse(body.GetString());
  cJSON_Delete(json);
  return json != nullptr;
}

}  // namespace

// ---- pages -----------------------------------------------------------------------------------

void CLoginFrame::ShowRegisterPage() {
  RefreshChangePhoneEntrance();
  SelectTab(1);
  mode_ = kModeRegister;
  BindPage("reg_frame");
  SetVisible(chooseLayout_, true);
  SetVisible(findPwd_, false);
  if (registerBtn_ != nullptr) registerBtn_->SetText("注册");
  if (cur_.account != nullptr) cur_.account->SetAttribute("prompttext", "请输入手机号码");
  if (title_ != nullptr) {
    title_->SetText("注册账号");
    title_->SetVisible(false);
  }
  SetVisible(cur_.realName, true);
  FocusControl(registerBtn_);
}

void CLoginFrame::ShowResetPage() {
  SelectTab(1);
  mode_ = kModeReset;
  BindPage("reg_frame");
  SetVisible(chooseLayout_, false);
  RefreshChangePhoneEntrance();
  SetVisible("ext_return_login", true);
  SetVisible(findPwd_, false);
  if (registerBtn_ != nullptr) registerBtn_->SetText("确定重置");
  if (cur_.account != nullptr) cur_.account->SetAttribute("prompttext", "请输入手机号或邮箱地址");
  if (title_ != nullptr) {
    title_->SetText("重置密码");
    title_->SetVisible(true);
  }
  SetVisible(cur_.realName, false);
  FocusControl(registerBtn_);
}

void CLoginFrame::ShowRiskPage() {
  SelectTab(2);
  mode_ = kModeRisk;
  BindPage("risk_frame");
  SetVisible(chooseLayout_, false);
  SetVisible(findPwd_, false);
  if (session_.Account().Mail.IsEmpty()) {
    if (CControlUI* mail = FindInPage("validate_mail")) {
      mail->SetText("通过邮箱验证（需先绑定邮箱）");
      mail->SetEnabled(false);
    }
  }
}

void CLoginFrame::ShowRiskCodePage() {
  RefreshChangePhoneEntrance();
  SelectTab(3);
  mode_ = kModeRiskCode;
  BindPage("risk_code_frame");
  SetVisible(chooseLayout_, false);
  SetVisible(findPwd_, false);
  const bool byPhone = verifyByPhone_ == 1;
  if (CControlUI* phone = FindInPage("risk_phone")) phone->SetText(VerifyDestination().GetString());
  if (CControlUI* text = FindInPage("risk_text")) {
    text->SetText(byPhone ? "已向您的手机发送验证码, 请注意查收" : "已向您的邮箱发送验证码, 请注意查收");
  }
  if (cur_.code != nullptr) cur_.code->SetAttribute("prompttext", byPhone ? "请输入短信验证码" : "请输入邮箱验证码");
  auto alive = m_pm.AliveToken();
  OnGetCode();
  if (*alive) FocusControl(FindInPage("risk_send_code"));
}

void CLoginFrame::ShowDeviceLimitPage() {
  SelectTab(5);
  mode_ = kModeDeviceLimit;
  BindPage("device_exceed_frame");
  SetVisible(chooseLayout_, false);
  SetVisible(findPwd_, false);
  if (CControlUI* remind = FindInPage("remind_content")) {
    CString text;
    text.Format(
        "<p 5><f 141>当前电脑为新设备,为了您的账号安全，一个账号最多能在<c #FA4F4F>%d</c>台常用设备上使用。"
        "请使用已验证的设备登录。</f></p>",
        deviceLimit_);
    remind->SetText(text.GetString());
  }
}

void CLoginFrame::ShowDeviceRebindPage() {
  SelectTab(6);
  mode_ = kModeDeviceRebind;
  BindPage("device_rebind_frame");
  SetVisible(chooseLayout_, false);
  SetVisible(findPwd_, false);
  if (CControlUI* remind = FindInPage("remind_content")) {
    CString text;
    text.Format("{f 141}<p 5>当前电脑为新设备,为了您的账号安全一个账号最多能在<c #FA4F4F>%d</c>台常用设备上使用</p>{/f}",
                deviceLimit_);
    remind->SetText(text.GetString());
  }
}

void CLoginFrame::ToggleEmailTip() {
  SetVisible(chooseLayout_, false);
  if (CurrentTab() == 7) {
    SelectTab(previousTab_);
    return;
  }
  // The layout's text is a template; the setting goes in as plain text, never as a format.
  if (emailTip_ != nullptr) {
    emailTip_->SetText(FillTextTemplate(emailTipTemplate_, config_.clientSettings.Get().company_mail).GetString());
  }
  previousTab_ = CurrentTab();
  SelectTab(7);
}

// ---- verification codes ----------------------------------------------------------------------

CString CLoginFrame::VerifyDestination() const {
  return verifyByPhone_ == 1 ? verifyAccount_ : session_.Account().Mail;
}

void CLoginFrame::OnGetCode() {
  CString destination = mode_ == kModeRiskCode ? VerifyDestination() : TextOf(cur_.account);
  destination.Trim();
  if (destination.IsEmpty() || destination.GetLength() >= 64) {
    ShowInfo(mode_ == kModeRegister ? "请输入正确的手机号" : "请输入正确的手机号或邮箱地址");
    FocusControl(cur_.account);
    return;
  }
  if (mode_ == kModeRegister && IsMailAccount(destination)) {
    ShowInfo("请输入正确的手机号");
    return;
  }
  SendCode(destination);
}

void CLoginFrame::SendCode(const CString& account) {
  if (account.IsEmpty()) return;
  if (!serverAddressLoaded_->load()) EnsureServerAddress();
  SetVisible(cur_.info, true);
  const bool mail = IsMailAccount(account);
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "phone", mail ? CString() : account);
  AddRequestParam(params, "email", mail ? account : CString());
  AddRequestParam(params, "class_id", mode_ == kModeRiskCode ? "1" : "0");
  const char* use = mode_ == kModeReset      ? "2"
                    : mode_ == kModeRiskCode ? "3"
                    : mode_ == kModeRegister ? "1"
                                             : "0";
  AddRequestParam(params, "use", use);
  if (eduFlow_) {
    AddRequestParam(params, "login", partnerLogin_);
    AddRequestParam(params, "user_id", partnerUserId_);
  }
  const char* route = mode_ == kModeRegister ? "code/send-user" : "code/send-user-exist";
  CString body, msg;
  int code = -1;
  auto alive = m_pm.AliveToken();
  bool replied = services_.requests.Send(route, params, body, code, msg);
  if (!*alive) return;
  if (!replied) {
    ShowInfo(kNetworkError);
    return;
  }
  if (code == 0) {
    if (cur_.getCode != nullptr) {
      cur_.getCode->SetEnabled(false);
      cur_.getCode->SetAttribute("bordercolor", "#FFC1C1C1");
      cur_.getCode->SetText("60s");
    }
    ::SetTimer(m_hWnd, kCodeCountdownTimer, 1000, nullptr);
    countdown_ = 59;
    ShowInfo(mail ? "{c #333333}邮件已发送， {/c}{a show_email_tip}没收到邮件？{/a}" : "", mail);
    return;
  }
  CString message;
  switch (code) {
    case 20003:
      message = "请输入正确的手机号";
      FocusControl(cur_.account);
      break;
    case 60002:
      if (services_.requests.texts != nullptr) message = services_.requests.texts->TipText(route, code);
      if (message.IsEmpty()) message = "验证码获取太频繁，请1分钟后再试";
      break;
    case 60005:
      if (services_.requests.texts != nullptr) message = services_.requests.texts->TipText(route, code);
      if (message.IsEmpty()) message = "换设备登录验证码发送已达今日限制";
      break;
    case 30012:
      message = "该邮箱未被用户绑定";
      break;
    default:
      if (code == 30003 && mode_ == kModeRegister) {
        message = "该手机已被注册, 请更换手机号或{a jump_to_login}{c #1eb2ff}去登录{/c}{/a}";
        if (cur_.info != nullptr) cur_.info->SetUserData(account.GetString());
        ShowInfo(message, true);
        return;
      }
      if ((code == 40002 || code == 30001) && mode_ == kModeReset) {
        message = mail ? "该邮箱未被用户绑定" : "该手机未注册";
      } else {
        message = kNetworkError;
      }
      break;
  }
  ShowInfo(message);
}

void CLoginFrame::OnCountdownTick() {
  CString text;
  text.Format("%ds", countdown_);
  if (cur_.getCode != nullptr) cur_.getCode->SetText(text.GetString());
  --countdown_;
  if (countdown_ < 0) {
    StopCountdown();
    if (cur_.getCode != nullptr) {
      cur_.getCode->SetEnabled(true);
      cur_.getCode->SetText("获取验证码");
      cur_.getCode->SetAttribute("bordercolor", "#FF00CF6B");
    }
  }
}

void CLoginFrame::StopCountdown() {
  if (m_hWnd != nullptr) ::KillTimer(m_hWnd, kCodeCountdownTimer);
}

// ---- registration and reset --------------------------------------------------------------------

void CLoginFrame::OnSubmitRegister() {
  eduFlow_ = false;
  if (cur_.account == nullptr || cur_.password == nullptr || cur_.info == nullptr) {
    VEK_LOG(LOG_ERROR, "LoginFrame exception in layout");
    return;
  }
  CString account = TextOf(cur_.account);
  CString password = TextOf(cur_.password);
  CString code = TextOf(cur_.code);
  CString name = TextOf(cur_.realName);
  account.Trim();
  password.Trim();
  code.Trim();
  name.Trim();
  if (account.IsEmpty()) {
    ShowInfo(mode_ == kModeRegister ? "请输入正确的手机号" : "请输入正确的手机号或邮箱地址");
    FocusControl(cur_.account);
    return;
  }
  if (code.IsEmpty()) {
    ShowInfo("请输入验证码");
    FocusControl(cur_.code);
    return;
  }
  if (password.GetLength() < 6) {
    ShowInfo("密码少于6位");
    FocusControl(cur_.password);
    return;
  }
  if (name.IsEmpty() && cur_.realName != nullptr && cur_.realName->IsVisible()) {
    ShowInfo("请输入真实姓名");
    FocusControl(cur_.realName);
    return;
  }
  if (!ItemText::ContainsNonDigit(name)) {
    ShowInfo("请输入真实姓名");
    FocusControl(cur_.realName);
    return;
  }
  RegisterOrReset(account, password, code, name);
}

void CLoginFrame::RegisterOrReset(const CString& account, const CString& password, const CString& code,
                                  const CString& name) {
  if (!serverAddressLoaded_->load()) EnsureServerAddress();
  const bool registering = mode_ == kModeRegister;
  const bool mail = IsMailAccount(account);
  std::vector<CString> params;
  AddRequestParam(params, mail ? "email" : "phone", account);
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "password", password);
  AddRequestParam(params, "local_ip", CNetCheck::LocalIpText());
  AddRequestParam(params, "code", code);
  AddRequestParam(params, "name", name);
  CString body, msg;
  int reply = -1;
  auto alive = m_pm.AliveToken();
  bool replied = services_.requests.Send(registering ? "user/register" : "user/reset-password", params, body,
                                         reply, msg);
  if (!*alive) return;
  if (!replied) {
    ShowInfo(kNetworkError);
    return;
  }
  if (reply == 0) {
    if (!IsJson(body)) return;
    if (registering && !mail) {
      UserRow row = session_.Account();
      row.PrivacyVersion = config_.clientSettings.Get().pc_privacy_version;
      session_.SetAccount(row);
      SaveLoginUser(account, password, body);
      openers_.ShowWarning(m_hWnd, 2, "注册成功", 3000, 0, 100);
      if (!*alive) return;
      FinishSignIn();
    } else if (mode_ == kModeReset) {
      openers_.ShowWarning(m_hWnd, 2, "密码修改成功", 3000, 0, 100);
      if (!*alive) return;
      ShowLoginPage();
    }
    return;
  }
  CControlUI* focus = cur_.account;
  CString message;
  switch (reply) {
    case 20003: message = "请输入正确的手机号"; break;
    case 30003: message = "该手机号已注册"; break;
    case 30004: message = "该邮箱已注册"; break;
    case 30005: message = "注册失败(该手机号已注册)"; break;
    case 60001:
      message = "请输入正确的验证码";
      focus = cur_.code;
      break;
    case 30001: message = "该号码未注册"; break;
    case 30012: message = "该邮箱未被用户绑定"; break;
    default:
      focus = nullptr;
      if (msg.IsEmpty()) {
        message.Format("err code: %d", reply);
      } else {
        message = msg;
      }
      break;
  }
  ShowInfo(message);
  FocusControl(focus);
}

// ---- device verification -----------------------------------------------------------------------

void CLoginFrame::OnValidateChannel(bool byPhone) {
  if (eduFlow_) {
    if (lastLoginCode_ == 30092) {
      ShowEduNoPhonePage();
      return;
    }
    if (lastLoginCode_ == 30093) {
      ShowEduInvalidPhonePage(verifyAccount_);
      return;
    }
  }
  verifyByPhone_ = byPhone ? 1 : 0;
  ShowRiskCodePage();
}

void CLoginFrame::OnGoVerify() {
  if (lastLoginCode_ == 30008 || lastLoginCode_ == 30011) {
    ShowRiskPage();
  } else if (lastLoginCode_ == 30014 || lastLoginCode_ == 30015) {
    RebindCode(verifyAccount_, verifyPassword_, "0");
  }
}

void CLoginFrame::OnSubmitRiskCode() {
  CString code = TextOf(cur_.code);
  code.Trim();
  if (code.IsEmpty()) {
    ShowInfo("请输入验证码");
    FocusControl(cur_.code);
    return;
  }
  RebindCode(VerifyDestination(), verifyPassword_, code);
}

void CLoginFrame::RebindCode(const CString& account, const CString& password, const CString& code) {
  if (!serverAddressLoaded_->load()) EnsureServerAddress();
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  if (eduFlow_) {
    AddRequestParam(params, "login", partnerLogin_);
    AddRequestParam(params, "user_id", partnerUserId_);
  } else {
    const bool mail = IsMailAccount(account);
    AddRequestParam(params, "phone", mail ? CString() : account);
    AddRequestParam(params, "email", mail ? account : CString());
    AddRequestParam(params, "password", password);
  }
  AddRequestParam(params, "code", code);
  AddRequestParam(params, "version", "2");
  AddRequestParam(params, "device_name", deviceName_);
  AddRequestParam(params, "device_code", facts_.Get().deviceId);
  AddRequestParam(params, "local_ip", CNetCheck::LocalIpText());
  CString body, msg;
  int reply = -1;
  auto alive = m_pm.AliveToken();
  bool replied = services_.requests.Send("user/rebind-code", params, body, reply, msg);
  if (!*alive) return;
  if (replied && reply == 0 && IsJson(body)) {
    SaveLoginUser(verifyAccount_, password, body);
    FinishSignIn();
    return;
  }
  CString message;
  if (!replied || reply == 0) {
    message = kNetworkError;
  } else if (reply == 60001) {
    message = "请输入正确的验证码";
  } else {
    message.Format("err code: %d", reply);
  }
  openers_.ShowWarning(m_hWnd, 0, message.GetString(), 3000, 0, 100);
}

void CLoginFrame::QueryAccountEmail(const CString& account, const CString& password, CString& mail) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "phone", account);
  AddRequestParam(params, "password", password);
  CString body, msg;
  int code = -1;
  if (!services_.requests.Send("user/info", params, body, code, msg) || code != 0) return;
  cJSON* json = cJSON_Parse(body.GetString());
  if (json == nullptr) return;
  const cJSON* email = cJSON_GetObjectItemCaseSensitive(json, "email");
  if (email != nullptr) mail = jsonvalue::ToString(email);
  cJSON_Delete(json);
}

// ---- change-phone entrance and the help page ------------------------------------------------------

void CLoginFrame::RefreshChangePhoneEntrance() {
  CString value;
  ClientConfig::GetJsonConfigValue(&config_, "pc_show_change_phone_entrance", value);
  const int show = atoi(value.GetString());
  // The task runs only while the window exists, and the frame lives as long as its window.
  CMessageWindow::Post(m_hWnd, [this, show] { ApplyChangePhoneEntrance(show); });
}

void CLoginFrame::ApplyChangePhoneEntrance(int value) {
  CControlUI* first = Find("change_phone_entrance");
  CControlUI* second = Find("change_phone_entrance_2");
  if (first == nullptr || second == nullptr) return;
  first->SetVisible(mode_ != kModeRegister && value == 1);
  second->SetVisible(value == 1 && !eduFlow_);
}

void CLoginFrame::OpenPhoneHelpPage() {
  const ProgramConfig config = config_.Get();
  const LoginPageSettings& settings = config.loginPages;
  const bool test = config.testVersion;
  const std::string& host = test ? settings.webHostTest : settings.webHostProduction;
  WebLinks::OpenWebLink((host + "/home/Erephone.html").c_str(), config, openers_);
}

#include "client/account/me_unregister_wnd.h"

#include <string>
#include <vector>

#include "client/account/verify_code_request.h"
#include "client/core/window_openers_front.h"
#include "client/core/message_window.h"
#include "client/core/request_param.h"
#include "client/core/signed_in_session.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/server/srv_interface.h"
#include "client/server/user_account.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

constexpr int kLoginExpired = 20004;
constexpr int kTooFrequent = 60002;

std::string SecondsText(int seconds) { return std::to_string(seconds) + " s"; }

}  // namespace

void CMeUnRegisterWnd::InitWindow() {
  m_page = FindTabLayout("TabPage");
  m_account = m_pm.FindControl("LabAccount");
  m_tip = m_pm.FindControl("LabTip");
  m_code = m_pm.FindControl("EdtVertifyCode");
  m_codeButton = m_pm.FindControl("BtnVertifyCode");
  m_confirm = m_pm.FindControl("BtnConfirm");
  if (m_confirm != nullptr) m_confirm->SetText("申请注销");
  if (m_account != nullptr) {
    const CString masked = CUserUtil::MaskPhone(m_session.Account().Account);
    m_account->SetText((std::string("账号：") + masked.GetString()).c_str());
  }
}

void CMeUnRegisterWnd::SetTip(const char* text) {
  if (m_tip != nullptr) m_tip->SetText(text);
}

void CMeUnRegisterWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnConfirm") {
    Confirm();
  } else if (name == "BtnClose") {
    Close(2);
  } else if (name == "BtnVertifyCode") {
    RequestCode();
  }
}

void CMeUnRegisterWnd::RequestCode() {
  SetTip("");
  const int code = SendVerifyCode(m_requests, "", m_session.Account().Account, 7);
  if (code == 0) {
    m_secondsLeft = kCountDownSeconds;
    if (m_codeButton != nullptr) {
      m_codeButton->SetText(SecondsText(m_secondsLeft).c_str());
      m_codeButton->SetEnabled(false);
    }
    ::SetTimer(m_hWnd, kCountDownTimer, 1000, nullptr);
  } else if (code == kTooFrequent) {
    SetTip("获取验证码太频繁");
  } else {
    SetTip("网络异常, 请重试");
  }
}

LRESULT CMeUnRegisterWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (wParam != kCountDownTimer) {
    bHandled = FALSE;
    return 0;
  }
  --m_secondsLeft;
  if (m_codeButton != nullptr) {
    if (m_secondsLeft <= 0) {
      ::KillTimer(m_hWnd, kCountDownTimer);
      m_codeButton->SetEnabled(true);
      m_codeButton->SetText("获取验证码");
    } else {
      m_codeButton->SetText(SecondsText(m_secondsLeft).c_str());
    }
  }
  bHandled = TRUE;
  return 0;
}

void CMeUnRegisterWnd::Confirm() {
  if (m_page != nullptr && m_page->GetCurSel() == 0) {
    if (m_confirm != nullptr) m_confirm->SetText("确定注销");
    m_page->SelectItem(1);
    const SIZE size = m_pm.GetInitSize();
    ResizeWindow(size.cx, size.cy);
    return;
  }
  SetTip("");
  const CString code = m_code != nullptr ? m_code->GetText() : "";
  if (code.IsEmpty()) {
    SetTip("请输入验证码");
    return;
  }
  CSrvInterface::accountClosed = true;
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "code", code);
  AddRequestParam(params, "token", m_session.Token());
  AddRequestParam(params, "class_id", "2");
  CString body, message;
  int reply = -1;
  const bool answered = m_requests.Send("user/close", params, body, reply, message);
  if (!answered) reply = -1;
  if (reply != 0) CSrvInterface::accountClosed = false;
  if (reply == 0) {
    // The account's row goes, then the logout sequence restarts into the login window.
    CMessageWindow::Post(nullptr, [&session = m_session, openers = m_openers] {
      CUserTable::deleteUser(session.Account().Account);
      openers.Logout();
    });
    return;
  }
  if (reply == kLoginExpired) {
    CSrvInterface::shuttingDown = true;
    message = "登录已失效，请重新登录";
    ::PostMessage(m_openers.MainWindow(), WM_LOGIN_EXPIRED, 0, static_cast<LPARAM>(reply));
  } else if (!answered) {
    message = "网络异常, 请重试";
  } else if (message.IsEmpty()) {
    message.Format("errCode: %d", reply);
  }
  SetTip(message.GetString());
}

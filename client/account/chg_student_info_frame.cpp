/*
 * Lets the user edit the student number and the parent's phone, and sends them through one job
 * routine used in two ways. On opening, StartJob sends the record's present values just to learn
 * the count of name changes left. On confirmation it sends the edited values, and the record is
 * updated as well. Worker results come back as tasks posted to the frame's window, so controls and
 * record are touched on the UI thread. The reply code also ends the loading window that Confirm is
 * waiting on.
 */
#include "client/account/chg_student_info_frame.h"

#include <regex>

#include "client/account/account_job.h"
#include "client/core/window_openers_front.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/db/resource_util.h"
#include "client/server/student_info.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

constexpr int kToastMs = 3000;
constexpr int kToastHeight = 100;

// The task is posted without a window to guard it and owns a copy of the openers, so the toast
// does not depend on the frame, which is closing by then.
void ShowChangedToast(const WindowOpeners& openers) {
  CMessageWindow::Post(nullptr, [openers] {
    openers.ShowWarning(openers.MainWindow(), 2, "修改成功", kToastMs, 0, kToastHeight);
  });
}

std::string Text(CControlUI* control) { return control != nullptr ? std::string(control->GetText()) : std::string(); }

}  // namespace

void CChgStudentInfoFrame::InitWindow() {
  m_tip = m_pm.FindControl("LabTipText");
  m_error = m_pm.FindControl("LabErrText");
  m_name = m_pm.FindControl("EdtStudentName");
  m_number = m_pm.FindControl("EdtStudentNo");
  m_phone = m_pm.FindControl("EdtFamilPhone");
  if (m_row == nullptr) return;
  // The record's own values: the reply tells how many name changes remain.
  StartJob(m_row->StudentNo, m_row->FamilyPhone, false);
  if (m_number != nullptr) m_number->SetText(m_row->StudentNo.GetString());
  if (m_phone != nullptr) m_phone->SetText(m_row->FamilyPhone.GetString());
}

// Needs a record: both callers return early when m_row is null. Everything the worker uses is
// copied into the job, because the frame may be gone before the reply arrives; the frame and row
// pointers are only used inside the guarded task.
void CChgStudentInfoFrame::StartJob(const CString& number, const CString& phone, bool endLoading) {
  const HWND window = m_hWnd;
  const CString resId = m_row->ResID;
  ResourceRow* row = m_row;
  CChgStudentInfoFrame* frame = this;  // alive while its window is: the task is guarded by it
  account_job::Start(m_launcher, [window, resId, number, phone, endLoading, row, frame, openers = m_openers,
                                   requests = m_requests] {
    int count = 0;
    const int code = CResourceUtil::ChangeStudentInfo(requests, resId, "", number, phone, count);
    if (code == 0) {
      // Runs before the loading window ends (the task is queued first); skipped once the
      // frame's window is gone.
      CMessageWindow::Post(window, [number, phone, endLoading, row, frame, count] {
        if (endLoading) {
          row->StudentNo = number;
          row->FamilyPhone = phone;
          CResourceListTable::updateStudentInfo(row);
        }
        frame->ShowNameChangeCount(count);
      });
    }
    // Called for failures too, otherwise the loading window would stay open after a refused
    // change.
    if (endLoading) openers.CloseLoading(code);
  });
}

// A count of 2 puts the number 2 into the tip and enables the name edit; 0 or a negative count
// shows the fixed text and disables it.
void CChgStudentInfoFrame::ShowNameChangeCount(int count) {
  if (m_tip != nullptr) {
    const std::string tip =
        count <= 0 ? std::string("学生姓名不可修改") : "（学生姓名还有" + std::to_string(count) + "次修改机会）";
    m_tip->SetText(tip.c_str());
  }
  if (m_name != nullptr) m_name->SetEnabled(count > 0);
}

void CChgStudentInfoFrame::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_SETFOCUS) {
    // Entering an edit field clears the error left by the last attempt. Focus messages end here
    // and do not reach the base class.
    if (msg.pSender != nullptr && std::string(msg.pSender->GetClass()) == "EditUI" && m_error != nullptr) {
      m_error->SetText("");
    }
    return;
  }
  FrameSkeleton::Notify(msg);
}

void CChgStudentInfoFrame::OnWindowInit(TNotifyUI&) {
  CControlUI* number = m_number;
  CControlUI* phone = m_phone;
  CMessageWindow::PostDelayed(m_hWnd, 10, [number, phone] {
    if (number != nullptr) number->SetEnabled(true);
    if (phone != nullptr) phone->SetEnabled(true);
  });
}

void CChgStudentInfoFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnConfirm") {
    Confirm();
  } else if (name == "BtnClose") {
    Close(2);
  }
}

void CChgStudentInfoFrame::Confirm() {
  if (m_row == nullptr) return;
  const std::string number = Text(m_number);
  const std::string phone = Text(m_phone);
  // An empty phone is allowed and skips both checks. With a limit of 11, "1234567890" fails on its
  // length, while "22345678901" is long enough but fails the pattern, which wants a 1 followed by
  // ten digits.
  if (!phone.empty()) {
    auto* edit = m_phone != nullptr ? static_cast<CEditUI*>(m_phone->GetInterface("Edit")) : nullptr;
    const std::size_t maxChars = edit != nullptr ? edit->GetMaxChar() : 11;
    if (phone.size() < maxChars) {
      if (m_error != nullptr) m_error->SetText("请输入11位手机号");
      return;
    }
    static const std::regex kPhone("^1[0-9]{2}[0-9]{8}$");
    if (!std::regex_match(phone, kPhone)) {
      if (m_error != nullptr) m_error->SetText("请输入正确的手机号");
      return;
    }
  }
  // Nothing changed, so no request is sent; the user sees the same toast as after a real change.
  if (number == m_row->StudentNo.GetString() && phone == m_row->FamilyPhone.GetString()) {
    Close(1);
    ShowChangedToast(m_openers);
    return;
  }
  // The frame is hidden while the loading window runs and shown again only on failure, with the
  // typed values still in its edits.
  ShowWindow(false, false);
  StartJob(number.c_str(), phone.c_str(), true);
  const int result = m_openers.ShowLoading(m_openers.MainWindow(), 0, 0);
  if (result != 0) {
    ShowWindow(true, true);
    if (m_error != nullptr) m_error->SetText("修改失败");
    return;
  }
  Close(1);
  ShowChangedToast(m_openers);
}

/*
 * Collects the feedback text, contact and, for an error report, a date, and sends them from a
 * worker pool job while a loading window is shown. Submit checks the fields, copies them into
 * members and posts the frame itself as the job; Execute reads those copies, sends the report or
 * suggestion and closes the loading window with the result Submit acts on. m_jobRunning and
 * m_deleteAfterJob, changed under m_lifeLock, decide whether OnFinalMessage or the end of the job
 * disposes of the frame. InitWindow and the notification handlers run on the UI side and keep the
 * submit button in step with the input.
 */
#include "client/dialogs/upload_log_frame.h"

#include <ctime>
#include <vector>

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/request_param.h"
#include "client/core/vek_global.h"
#include "client/db/resource_rows.h"
#include "client/server/log_collect_util.h"
#include "platform/win/file.h"

using namespace DuiLib;

namespace {

constexpr const char* kScrollBarStyle =
    "button1normalimage=\"file=''\" button1hotimage=\"file=''\" button1pushedimage=\"file=''\" "
    "button2normalimage=\"file=''\" button2hotimage=\"file=''\" button2pushedimage=\"file=''\" "
    "thumbnormalimage=\"file='Common\\Icon_ScrollBar_Normal.png' corner='0,2,0,2'\" "
    "thumbhotimage=\"file='Common\\Icon_ScrollBar_Hover.png' corner='0,2,0,2'\" "
    "thumbpushedimage=\"file='Common\\Icon_ScrollBar_Pushed.png' corner='0,2,0,2'\" width=\"7\"";

// The local date `daysBefore` days before today as "%04d%02d%02d".
CString LocalDate(int daysBefore) {
  std::time_t now = std::time(nullptr) - static_cast<std::time_t>(daysBefore) * 24 * 3600;
  std::tm local{};
  localtime_r(&now, &local);
  CString text;
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted; the zero padding keeps the
  // text at eight digits, January being "01".
  text.Format("%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

}  // namespace

void CUploadLogFrameWnd::InitWindow() {
  if (CControlUI* feedback = m_pm.FindControl("EdtFeedback")) feedback->SetAttribute("vscrollbarstyle", kScrollBarStyle);
  CControlUI* date = m_pm.FindControl("CbDate");
  if (date == nullptr) return;
  date->SetAttribute("vscrollbarstyle", kScrollBarStyle);
  date->SetText(kDatePlaceholder);
  auto* combo = static_cast<CComboUI*>(date->GetInterface("Combo"));
  if (combo == nullptr) return;
  // Ten entries, today first and nine days back last. Their text is what DateText returns and what
  // the job later passes to CollectLogs.
  for (int i = 0; i < 10; ++i) {
    auto* item = new CListLabelElementUI;
    item->SetText(LocalDate(i).GetString());
    item->SetFixedHeight(30);
    combo->Add(item);
  }
}

// A control the layout lacks reads as empty text, so the checks in UpdateSubmitState and Submit
// treat it as not filled in.
CString CUploadLogFrameWnd::TextOf(const char* name) const {
  CControlUI* control = const_cast<CPaintManagerUI&>(m_pm).FindControl(name);
  return control != nullptr ? CString(control->GetText().c_str()) : CString();
}

// The qualified CControlUI::GetText call bypasses the combo's own override, which reports the
// selected item, and reads the text InitWindow set. Before a choice the result is therefore
// kDatePlaceholder, not an empty string.
CString CUploadLogFrameWnd::DateText() const {
  CControlUI* control = const_cast<CPaintManagerUI&>(m_pm).FindControl("CbDate");
  auto* combo = control != nullptr ? static_cast<CComboUI*>(control->GetInterface("Combo")) : nullptr;
  if (combo == nullptr) return TextOf("CbDate");
  // Before a date is chosen the list shows its own text, the placeholder.
  return combo->GetCurSel() < 0 ? CString(combo->CControlUI::GetText().c_str()) : CString(combo->GetText().c_str());
}

bool CUploadLogFrameWnd::IsSelected(const char* name) const {
  CControlUI* control = const_cast<CPaintManagerUI&>(m_pm).FindControl(name);
  auto* option = control != nullptr ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
  return option != nullptr && option->IsSelected();
}

// The placeholder is not empty, so an unchosen date does not disable the button here; Submit
// compares against kDatePlaceholder and refuses it.
void CUploadLogFrameWnd::UpdateSubmitState() {
  CControlUI* submit = m_pm.FindControl("BtnSubmit");
  if (submit == nullptr) return;
  bool filled = !TextOf("EdtContactWay").IsEmpty() && !TextOf("EdtFeedback").IsEmpty();
  if (IsSelected("OpBugFeedback")) filled = filled && !DateText().IsEmpty();
  submit->SetEnabled(filled);
}

void CUploadLogFrameWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == "itemselect" && msg.pSender != nullptr && msg.pSender->GetName() == "CbDate") {
    UpdateSubmitState();
    return;
  }
  FrameSkeleton::Notify(msg);
}

void CUploadLogFrameWnd::OnSelectChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CDuiString name = msg.pSender->GetName();
  if (name != "OpBugFeedback" && name != "OpSuggestion") return;
  UpdateSubmitState();
  // Submit reads this row's visibility to decide whether a date is required, so the row has to
  // follow the selected option.
  if (CControlUI* row = m_pm.FindControl("LyBugDate")) row->SetVisible(name == "OpBugFeedback");
}

// The key release only triggers a recheck of the fields; bHandled stays FALSE so that the message
// goes on to its normal handling.
LRESULT CUploadLogFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg == WM_KEYUP) UpdateSubmitState();
  bHandled = FALSE;
  return 0;
}

void CUploadLogFrameWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CDuiString name = msg.pSender->GetName();
  if (name == "BtnSubmit") {
    Submit();
  } else if (name == "BtnClose") {
    Close(1);
  }
}

void CUploadLogFrameWnd::Submit() {
  const CString feedback = TextOf("EdtFeedback");
  const CString contact = TextOf("EdtContactWay");
  CControlUI* row = m_pm.FindControl("LyBugDate");
  // A hidden date row leaves the date empty and skips the date check, so a suggestion needs only
  // text and contact.
  const bool dated = row != nullptr && row->IsVisible();
  const CString date = dated ? DateText() : CString();
  if (feedback.IsEmpty() || contact.IsEmpty() || (dated && (date.IsEmpty() || date == kDatePlaceholder))) {
    m_openers.ShowWarning(m_hWnd, 0, "请填写完整资料", 3000, 0, 100);
    return;
  }
  {
    // Execute reads the members below without the lock. That works because they are written before
    // the job is posted and no later submit may change them while m_jobRunning is true.
    vek::MutexLock lock(m_lifeLock);
    // The job of an earlier submit that the loading window gave up on is still running.
    if (m_jobRunning.load()) {
      m_openers.ShowWarning(m_hWnd, 0, "提交失败, 请重试", 3000, 0, 100);
      return;
    }
    m_kind = IsSelected("OpBugFeedback") ? Kind::kReport : IsSelected("OpSuggestion") ? Kind::kSuggestion : Kind::kNone;
    m_feedback = feedback;
    m_contact = contact;
    m_date = date;
    m_jobRunning.store(true);
  }
  // When the pool refuses the job, Execute will not run to clear the flag. Left set, it would
  // block later submits and make OnFinalMessage leave the frame to a job that does not exist.
  if (!VekGlobal::GetThreadPool().PostRequest(this)) {
    vek::MutexLock lock(m_lifeLock);
    m_jobRunning.store(false);
  }
  // The result is the value Execute gives to CloseLoading. Anything but 0 counts as failure and
  // keeps the dialog open with its text, so the user can submit again.
  const int result = m_openers.ShowLoading(m_hWnd, 0, 0);
  if (result == 0) {
    m_openers.ShowWarning(m_hWnd, 2, "提交成功，我们将尽快处理", 3000, 0, 100);
    Close(1);
  } else {
    m_openers.ShowWarning(m_hWnd, 0, "提交失败, 请重试", 3000, 0, 100);
  }
}

// Runs on a pool thread, so it works from the copies taken by Submit and touches no controls. With
// Kind::kNone nothing is sent and ok stays true.
int CUploadLogFrameWnd::Execute() {
  bool ok = true;
  if (m_kind == Kind::kReport) {
    // A report succeeds only after both steps, zipping and uploading; a failure in either leaves
    // ok false and closes the loading window with -1.
    ok = false;
    CString zipPath;
    if (CLogCollectUtil::CollectLogs({m_date}, zipPath, m_requests.AccountName())) {
      const bool uploaded = CLogCollectUtil::UploadLogZip(m_requests, zipPath, m_feedback, m_contact, m_facts.Get(),
                                                          m_config.Get().version);
      VEK_LOG(LOG_INFO, "Log UpLoad Ret:%ld!", static_cast<long>(::GetLastError()));
      // The zip is deleted only once it has been uploaded.
      if (uploaded) {
        ::DeleteFile(zipPath.GetString());
        VEK_LOG(LOG_INFO, "Log Delete Ret:%ld!", static_cast<long>(::GetLastError()));
        ok = true;
      }
    } else {
      VEK_LOG(LOG_ERROR, "Log file zip fail");
    }
  } else if (m_kind == Kind::kSuggestion) {
    ok = SubmitSuggestion(m_feedback, m_contact, m_facts.Get(), m_config.Get().version, m_requests);
  }
  // This lets Submit go on while the job is still finishing, so the window may close before
  // m_jobRunning is cleared; m_deleteAfterJob covers that gap.
  m_openers.CloseLoading(ok ? 0 : -1);
  bool deleteNow = false;
  {
    // Clearing the flag and reading m_deleteAfterJob form one step under the lock. Either
    // OnFinalMessage came first and the job frees the frame, or it comes later, finds no job and
    // does so itself. Once the lock is released with deleteNow false the frame may go away, so
    // only the local is used after it.
    vek::MutexLock lock(m_lifeLock);
    m_jobRunning.store(false);
    deleteNow = m_deleteAfterJob;
  }
  // The frame's paint manager belongs to the UI thread: it is freed there.
  if (deleteNow) CMessageWindow::Post(nullptr, [this] { delete this; });
  return 0;
}

void CUploadLogFrameWnd::OnFinalMessage(HWND hWnd) {
  {
    vek::MutexLock lock(m_lifeLock);
    if (m_jobRunning.load()) {
      // The running job frees the frame at its end.
      m_deleteAfterJob = true;
      return;
    }
  }
  FrameSkeleton::OnFinalMessage(hWnd);
}

bool CUploadLogFrameWnd::SubmitSuggestion(const CString& feedback, const CString& contact,
                                          const MachineFacts& facts, const std::string& version,
                                          const JobServices::Requests& requests) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "client_version", version);
  AddRequestParam(params, "r_code", requests.AccountName());
  AddRequestParam(params, "system_type", "3");
  AddRequestParam(params, "m_code", facts.deviceId);
  AddRequestParam(params, "system_version", facts.osDescription);
  AddRequestParam(params, "m_name", ResourceRows::Of(requests).GetCurrentUserInfo().Name);
  AddRequestParam(params, "resource_id", "3");
  AddRequestParam(params, "feedback_content", feedback);
  AddRequestParam(params, "contact", contact);
  CString body, msg;
  // Starting at -1 means a reply that never sets the code is not taken for acceptance, which needs
  // code 0 as well as a successful send.
  int code = -1;
  return requests.Send("m/feedback/submit", params, body, code, msg) && code == 0;
}

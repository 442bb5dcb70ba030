/*
 * Drives several popups: a count-down, two web dialogs, a ratings dialog and an announcement. The
 * count-down's handler passes its tasks to worker threads the frame owns, and the end of the count
 * closes the window through a posted message. The web dialogs build their address from the
 * configuration, keep it in m_loaded and load it in the browser control. Warnings and title
 * changes reach the window as tasks posted to its handle.
 */
#include "client/dialogs/popup_frames.h"

#include <atomic>

#include "client/dialogs/info_frames.h"
#include "client/core/data_folder.h"
#include "client/core/forced_end.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/thread_worker.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/server/net_check.h"
#include "client/ui/cef_browser_ui.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

// The step through unsigned char keeps tolower defined for bytes above 127, such as those of
// Chinese text.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// ---- count-down ----------------------------------------------------------------------------------

struct CCountDownFrame::Worker {
  CThreadWorker thread;
  // Set by RunOnWorker before it posts and cleared by the posted task when it ends; only a worker
  // with this clear is given another task.
  std::atomic<bool> busy{false};
};

CCountDownFrame::CCountDownFrame(const CString& message, int count, int mode)
    : m_message(message) {
  m_handler->SetCountDownSeconds(count);
  m_handler->SetCountDownStyle(mode);
}

// The order matters: first the handler, which is the source of the tasks, then the threads, and
// only then the list, because a running task writes to its worker through a raw pointer.
CCountDownFrame::~CCountDownFrame() {
  m_handler->Stop();
  for (auto& worker : m_workers) worker->thread.Stop();
  m_workers.clear();
}

// Gives the task to the first idle worker, or to a new one when all are busy, so tasks run side by
// side instead of queueing. With two busy workers a third is started, and it stays in the list for
// later tasks.
void CCountDownFrame::RunOnWorker(CPopCountHandler::Task task) {
  std::shared_ptr<Worker> idle;
  for (auto& worker : m_workers) {
    if (!worker->busy.load()) {
      idle = worker;
      break;
    }
  }
  if (idle == nullptr) {
    idle = std::make_shared<Worker>();
    idle->thread.Start();
    m_workers.push_back(idle);
  }
  // Set before posting: if the task set it, a second call arriving before the task began would
  // take this worker for idle.
  idle->busy.store(true);
  // No ownership goes into the task; m_workers keeps the worker until the destructor has stopped
  // its thread.
  Worker* raw = idle.get();
  idle->thread.PostTask([raw, task = std::move(task)] {
    task();
    raw->busy.store(false);
  });
}

void CCountDownFrame::InitWindow() {
  SetControlText("LbMsg", m_message.GetString());
  CControlUI* count = m_pm.FindControl("LyCount");
  auto* container = count != nullptr ? static_cast<CContainerUI*>(count->GetInterface("Container")) : nullptr;
  m_handler->Init(container, [this](CPopCountHandler::Task task) { RunOnWorker(std::move(task)); });
  const HWND self = m_hWnd;
  CMessageWindow::PostDelayed(self, kStartDelayMs, [this, self] {
    // The end callback holds only the window handle and checks it, since the dialog may have been
    // closed before the count ran out. It posts the close with code 1, the same code BtnClose
    // uses.
    m_handler->Run([self] {
      if (::IsWindow(self)) ::PostMessage(self, WM_CLOSE, 1, 0);
    });
  });
}

void CCountDownFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CDuiString name = msg.pSender->GetName();
  if (name == "BtnClose") {
    // Stopped before closing, so the count does not go on behind a closing window.
    m_handler->Stop();
    Close(1);
  } else if (name == "BtnMin") {
    ::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == "BtnMax") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == "BtnRestore") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
}

LRESULT CCountDownFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // A system close, such as Alt+F4, is not the same as BtnClose here: it goes to ForcedEnd for the
  // whole program.
  if (wParam == SC_CLOSE) ForcedEnd::ForceCloseProgram();
  return FrameSkeleton::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

LRESULT CCountDownFrame::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg == WM_COPYDATA) return 0;  // swallowed
  bHandled = FALSE;
  return 0;
}

// ---- customer service ------------------------------------------------------------------------------

CString CCustomerServiceFrame::CustomerId(const CString& device, const CString& version) {
  // Device "ab12" with version "3.1.0" gives "ab12pc310".
  CString plain = version;
  plain.Replace(".", "");
  return device + "pc" + plain;
}

void CCustomerServiceFrame::InitWindow() {
  if (CCefBrowserUI* web = FindBrowser(m_pm, "web")) {
    const ProgramConfig config = m_config.Get();
    const PopupPageSettings& s = config.popupPages;
    const bool test = config.testVersion;
    const CString id = CustomerId(m_facts.Get().deviceId.c_str(), config.version.c_str());
    // The parameters stand after "#", so they are part of the fragment: the page's script reads
    // them, and they are not sent with the page request. The test flag switches the host and the
    // configuration id together, so the two must match in the settings.
    m_loaded.Format("%s/pc/#/?configId=%s&customerId=%s",
                    (test ? s.customerServiceTest : s.customerServiceProduction).GetString(),
                    (test ? s.customerConfigTest : s.customerConfigProduction).GetString(),
                    CStringUtil::UrlEncode(id, false).GetString());
    web->LoadUrl(m_loaded);
  }
  const HWND self = m_hWnd;
  // The page loads without waiting for this probe. The job holds copies of the handle, the openers
  // and the hosts, so it does not reach into the frame if the dialog closes meanwhile; only a
  // failed probe posts a warning.
  win::JobExecutor::Program().Run([self, openers = m_openers, hosts = m_config.Get().hosts] {
    if (CNetCheck::ProbeCdn(hosts)) return;
    CMessageWindow::Post(self,
                         [self, openers] { openers.ShowWarning(self, 0, "网络异常, 请重试", 3000, 0, 100); });
  });
}

void CCustomerServiceFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "CloseBtn") Close(1);
}

LRESULT CCustomerServiceFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Unlike in the count-down, a system close ends just this dialog, with the same code as
  // CloseBtn; returning here keeps the base class from handling it as well.
  if (wParam == SC_CLOSE) {
    Close(1);
    return 0;
  }
  return FrameSkeleton::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

// ---- difficulty ratings -------------------------------------------------------------------------

void CDifficultRateFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "BtnClose") Close(1);
}

// ---- report page ---------------------------------------------------------------------------------

CString CJKReportFrame::ReportAddress(const PopupPageSettings& s, const CString& name, const CString& token,
                                     bool testBuild, int envType) {
  // The test build wins over the environment: with testBuild set, envType 2 still gives
  // reportTest.
  const CString site = testBuild ? s.reportTest : envType == 2 ? s.reportProduction2 : s.reportProduction;
  // The name and the token are encoded inside the binding page before the page is encoded whole,
  // so that "&" or "#" in a name cannot end its parameter.
  CString binding;
  binding.Format("%s/mobile/jk-checkbind.html?from=%s&lock=%d&stu_name=%s&token=%s", site.GetString(), "vek.pc", 0,
                 CStringUtil::UrlEncode(CStringUtil::AnsiToUtf8String(name), true).GetString(),
                 CStringUtil::UrlEncode(token, true).GetString());
  CString address;
  // The binding address is encoded whole, so its parts are now encoded twice: a name "a&b" is
  // "a%26b" in the binding and "a%2526b" here. Decoding callback_url once gives the binding
  // address back unchanged.
  address.Format("%s%s?client_token=%s&callback_url=%s", site.GetString(), "/user/client-login",
                 CStringUtil::UrlEncode(token, true).GetString(), CStringUtil::UrlEncode(binding, true).GetString());
  return address;
}

void CJKReportFrame::InitWindow() {
  CCefBrowserUI* web = FindBrowser(m_pm, "web");
  if (web == nullptr) return;
  const HWND self = m_hWnd;
  // Set before LoadUrl so that the first title is not missed. The label takes web->title when the
  // posted task runs, not the title passed in, so after quick changes it ends on the latest.
  web->titleChanged = [this, self, web](const CefString&) {
    CMessageWindow::Post(self, [this, web] { SetControlText("LblTitle", web->title.ToString()); });
  };
  // Without a session the address is still built, from the fields of a default row.
  const UserRow user = m_session != nullptr ? m_session->Account() : UserRow();
  const ProgramConfig config = m_config.Get();
  const bool test = config.testVersion;
  m_loaded = ReportAddress(config.popupPages, user.Name, user.Token, test, GetEnvType());
  // Only a test build reads the override. It replaces the whole address, and a value of blanks
  // counts as unset.
  if (test) {
    CString custom = DataFolder::GetTestIniValue("jkreport", "url");
    custom.Trim();
    if (!custom.IsEmpty()) m_loaded = custom;
  }
  web->LoadUrl(m_loaded);
}

void CJKReportFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "CloseBtn") Close(1);
}

// ---- announcement ----------------------------------------------------------------------------------

void CAnnouncementFrame::InitWindow() {
  // Mode 1 shows only BtnKnow, any other mode only BtnClose, so the reader has one button to leave
  // by.
  if (CControlUI* know = m_pm.FindControl("BtnKnow")) know->SetVisible(m_mode == 1);
  if (CControlUI* close = m_pm.FindControl("BtnClose")) close->SetVisible(m_mode != 1);
  SetControlText("TxtTitle", m_title.GetString());
  SetControlText("TxtDetail", m_detail.GetString());
  if (CControlUI* detail = m_pm.FindControl("TxtDetail")) {
    // Gives the detail text a scroll bar 7 wide with a thumb and no arrow buttons.
    detail->SetAttribute("vscrollbarstyle",
                         "button1normalimage=\"file=''\" button1hotimage=\"file=''\" button1pushedimage=\"file=''\" "
                         "button2normalimage=\"file=''\" button2hotimage=\"file=''\" button2pushedimage=\"file=''\" "
                         "thumbnormalimage=\"file='Common\\Icon_ScrollBar_Normal.png' corner='0,2,0,2'\" "
                         "thumbhotimage=\"file='Common\\Icon_ScrollBar_Hover.png' corner='0,2,0,2'\" "
                         "thumbpushedimage=\"file='Common\\Icon_ScrollBar_Pushed.png' corner='0,2,0,2'\" "
                         "width=\"7\" showbutton1=\"false\" showbutton2=\"false\"");
  }
}

void CAnnouncementFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  // Lower-cased so that the spelling of the names in the layout may differ in case.
  const std::string name = Lower(msg.pSender->GetName());
  if (name == "btnclose") {
    Close(1);
  } else if (name == "btnknow") {
    // The result tells the buttons apart: 0 for BtnKnow, 1 for BtnClose.
    Close(0);
  }
}

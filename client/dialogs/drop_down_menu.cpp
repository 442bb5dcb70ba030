/*
 * Runs a pop-up menu by hiding it on a click and then dispatching on the name of the chosen
 * control. Most entries open a window, often a modal one that holds the click handler until it
 * closes. Log upload and clean-up run instead as counted background jobs that work on copied
 * values and never touch the menu object. The clean-up job and its click handler meet at the
 * loading window, whose closing code carries the job's result back. InitWindow has to find the
 * controls before Refresh can set their visibility and add up the height.
 */
#include "client/dialogs/drop_down_menu.h"

#include <atomic>
#include <string>
#include <vector>

#include "client/dialogs/app_config_frame.h"
#include "client/dialogs/info_frames.h"
#include "client/dialogs/policy_urls.h"
#include "client/dialogs/settings_frames.h"
#include "client/dialogs/sound_test_frame_wnd.h"
#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/log.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/frame/sizing_border.h"
#include "client/paper/paper_download_mgr.h"
#include "client/server/log_collect_util.h"
#include "client/ui/frame_makers.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

// Jobs handed to the executor and not yet finished, over all menus. Atomic because the count rises
// on the caller's thread and may fall on the job's.
std::atomic<int> g_running{0};

// Runs the task as a job of the program, counted while it runs.
template <class F>
void RunCounted(F task) {
  // Counted before the hand-over, because the job may finish before Run returns. When Run refuses
  // the job, the lambda never runs its own decrement, so the count is taken back here.
  ++g_running;
  if (!win::JobExecutor::Program().Run([task = std::move(task)] {
        task();
        --g_running;
      }))
    --g_running;
}

HWND MainByClass() { return ::FindWindow("NorvVekMainWndForPC", nullptr); }

// The length test refuses a bare ".zip" with no name before it: "a.zip" has five characters and
// passes, ".zip" has four and does not.
bool EndsWithZip(const CString& path) { return path.GetLength() > 4 && path.Right(4) == ".zip"; }

}  // namespace

int CDropDownMenu::RunningTasks() { return g_running.load(); }

void CDropDownMenu::InitWindow() {
  CControlUI* menu = m_pm.FindControl("VerMenuLayout");
  // GetInterface gives null for a control of another kind; Refresh then still switches the entries
  // but leaves the window's height alone.
  m_menu = menu != nullptr ? static_cast<CContainerUI*>(menu->GetInterface("Container")) : nullptr;
  m_setting = m_pm.FindControl("SettingBtn");
  m_copyright = m_pm.FindControl("CopyrightBtn");
  m_complain = m_pm.FindControl("ComplainBtn");
  m_identify = m_pm.FindControl("IdentifyBtn");
  m_comment = m_pm.FindControl("CommentBtn");
  Refresh();
}

void CDropDownMenu::Refresh() {
  const ClientSettingValues settings = m_config.clientSettings.Get();
  if (m_copyright != nullptr) m_copyright->SetVisible(m_config.Get().ShowMenuCopyright);
  if (m_setting != nullptr) m_setting->SetVisible(false);
  if (m_complain != nullptr) m_complain->SetVisible(settings.pc_official_user_complain);
  if (m_identify != nullptr) m_identify->SetVisible(settings.pc_edu_real_name_validate);
  if (m_comment != nullptr) m_comment->SetVisible(settings.pc_edu_comment);
  if (m_menu == nullptr) return;
  // Visibility is settled above, so the sum takes in just the entries on show: insets of 10 and 10
  // with three visible entries of 40 give a height of 140.
  const RECT inset = m_menu->GetInset();
  int height = inset.top + inset.bottom;
  for (int i = 0; i < m_menu->GetCount(); ++i) {
    CControlUI* entry = m_menu->GetItemAt(i);
    if (entry->IsVisible()) height += entry->GetFixedHeight();
  }
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_pm.GetInitSize().cx, height,
                 SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void CDropDownMenu::ShowUnder(HWND mainWindow, const RECT& buttonInMain) {
  // A button with left edge 900 and bottom edge 60 puts the menu at (836, 65) in client
  // co-ordinates, which must become screen co-ordinates before a top-level window can be moved
  // there.
  POINT at{buttonInMain.left - 64, buttonInMain.bottom + 5};
  ::ClientToScreen(mainWindow, &at);
  ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(true, true);
}

LRESULT CDropDownMenu::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  BOOL handled = TRUE;
  switch (uMsg) {
    case WM_CREATE: return OnCreate(uMsg, wParam, lParam, handled);
    case WM_ACTIVATE:
      // A low word of 0 is WA_INACTIVE: another window took the activation, so the menu hides but
      // is kept for the next ShowUnder. The message still goes on to the paint manager.
      if (LOWORD(wParam) == 0) ShowWindow(false, false);
      break;
    case WM_NCHITTEST: return HitTest(lParam);
    case WM_NCPAINT: return OnNcCalcSize(uMsg, wParam, lParam, handled);
    case WM_NCACTIVATE: {
      const LRESULT r = OnNcActivate(uMsg, wParam, lParam, handled);
      if (handled) return r;
      break;
    }
    default: break;
  }
  LRESULT result = 0;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT CDropDownMenu::HitTest(LPARAM lParam) {
  // Hit-test points arrive in screen co-ordinates and may be negative on a second monitor, hence
  // the signed extraction.
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(m_hWnd, &pt);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // A maximised window has no resize borders. A result of zero means the point lies on none of
  // them, and the caption test follows.
  if (!::IsZoomed(m_hWnd)) {
    if (const LRESULT border = SizingBorderHit(client, m_pm.GetSizeBox(), pt)) return border;
  }
  // Left and right are margins from the client edges, while top and bottom are positions: with a
  // client width of 200 and a right margin of 10, x must stay below 190. Buttons inside the strip
  // stay client area, since a caption hit would start a window drag instead of a click.
  const RECT caption = m_pm.GetCaptionRect();
  if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
      pt.y < caption.bottom) {
    CControlUI* control = m_pm.FindControl(pt);
    if (control != nullptr && std::string(control->GetClass()) != "ButtonUI") return HTCAPTION;
  }
  return HTCLIENT;
}

void CDropDownMenu::OpenModal(FrameSkeleton* frame, HWND parent, const char* title, int width, int height, bool) {
  // The frame comes in freshly allocated. When no window could be made for it, it is deleted here;
  // otherwise the call blocks in ShowModal until the window closes.
  if (frame->Create(parent, title, WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, width, height) == nullptr) {
    delete frame;
    return;
  }
  frame->CenterWindow();
  frame->ShowModal();
}

void CDropDownMenu::OpenPage(int result, const CString& url, bool needsAddress, const char* opener,
                             const char* failure) {
  const HWND main = m_openers.MainWindow();
  // With needsAddress set, an empty address counts as a failure even when the request itself
  // returned 0.
  if (result != 0 || (needsAddress && url.IsEmpty())) {
    m_openers.ShowInfo(main, failure, "确定", -1, -1, 0, true, true);
    return;
  }
  // Held as a string so that == compares the text and not the pointers. A name other than the two
  // tested opens the comment page.
  const std::string which = opener;
  CWindowWnd* page = which == "complain" ? m_openers.ShowComplain(main, url.GetString())
                     : which == "identify" ? m_openers.ShowIdentify(main, url.GetString())
                                           : m_openers.ShowComment(main, url.GetString());
  // Leaving before the main window is hidden matters: nothing would bring it back if there were no
  // page to wait for.
  if (page == nullptr) return;
  ::ShowWindow(main, SW_HIDE);
  page->ShowModal();
  ::ShowWindow(main, SW_SHOWNORMAL);
}

void CDropDownMenu::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  const HWND main = m_openers.MainWindow();
  // A chosen entry puts the menu away before its window opens: the menu does not wait for the
  // desktop to move the activation (a desktop without a window manager never moves it to a
  // window the menu opens, and the menu would stay over the page).
  ShowWindow(false, false);
  if (name == "SoundTestBtn") {
    const HWND byClass = MainByClass();
    // The main window's rectangle is taken before the overlay opens and is later used to place the
    // test window.
    RECT base{};
    ::GetWindowRect(byClass, &base);
    const HWND overlay = m_openers.OpenTransLayout(byClass);
    MadeFrame made = m_makers.Make("CSoundTestFrameWnd", FrameArgs());
    if (made.window == nullptr) return;
    if (made.window->Create(overlay, "SoundTestWnd", WS_OVERLAPPEDWINDOW, 0, 0, 0, 960, 560) == nullptr) return;
    CSoundTestFrameWnd::PlaceOn(made.window->GetHWND(), base);
    made.window->ShowModal();
  } else if (name == "HelpBtn") {
    // The service window outlives the click, so its handle is kept and a second window is opened
    // only once the old handle is no longer a window.
    if (m_customerService == nullptr || !::IsWindow(m_customerService)) {
      CWindowWnd* service = m_openers.ShowCustomerService();
      m_customerService = service != nullptr ? service->GetHWND() : nullptr;
    }
    if (m_customerService != nullptr) {
      ::ShowWindow(m_customerService, SW_SHOW);
      ::SetForegroundWindow(m_customerService);
    }
    // Everything the job needs is captured by value, because it runs on after this handler
    // returns.
    RunCounted([requests = m_requests, facts = m_facts.Get(), version = m_config.Get().version] {
      UploadTodaysLogs(requests, facts, version);
    });
  } else if (name == "SettingBtn") {
    OpenModal(new CSettingFrameWnd, MainByClass(), ProductTexts::Name().GetString(), 800, 572, false);
  } else if (name == "AboutBtn") {
    OpenModal(new CAboutVekFrameWnd(m_openers, m_config), MainByClass(), ProductTexts::Name().GetString(), 800, 572, false);
  } else if (name == "CopyrightBtn") {
    OpenModal(new CCopyrightFrame, MainByClass(), "copyright", 510, 468, true);
  } else if (name == "LeadingInBtn") {
    ::PostMessage(MainByClass(), WM_IMPORT_LOCAL_PAPER, 0, 0);
  } else if (name == "UpdateBtn") {
    OpenUpdateWindow(m_updateWindow, main);
  } else if (name == "CleanBtn") {
    const ProgramConfig config = m_config.Get();
    // The folder and package name are copied at the click, so a later configuration change does
    // not redirect a clean-up already under way.
    RunCounted([openers = m_openers, dataFolder = config.dataFolder, commonPackage = config.commonPackageName] {
      CleanPackages(openers, dataFolder, commonPackage);
    });
    // Waits in the loading window while the job works; the value is the one CleanPackages hands to
    // CloseLoading, 0 or -1.
    const int result = m_openers.ShowLoading(main, 0, 0);
    if (result == 0) {
      m_openers.ShowWarning(main, 2, "清理完成", 3000, 0, 100);
    } else {
      m_openers.ShowWarning(main, 0, "操作失败, 请重启程序再试", 3000, 0, 100);
    }
  } else if (name == "ComplainBtn") {
    CString url;
    const int result = GetFeedbackUrl(m_requests, url);
    OpenPage(result, url, true, "complain", "获取投诉页面失败");
  } else if (name == "IdentifyBtn") {
    CString url;
    const int result = GetAuthUrl(m_requests, url);
    // Success without an address means the student is already verified. It must be caught before
    // OpenPage, which would report the empty address as a failure.
    if (result == 0 && url.IsEmpty()) {
      m_openers.ShowInfo(main, "您已经实名认证", "确定", -1, -1, 0, true, true);
    } else {
      OpenPage(result, url, true, "identify", "获取实名认证页面失败");
    }
  } else if (name == "CommentBtn") {
    CString url;
    const int result = GetCommentUrl(m_requests, url);
    OpenPage(result, url, true, "comment", "获取评价页面失败");
  } else if (name == "EngineBtn") {
    m_openers.ShowEngineConfig();
  } else if (name == "AppConfigBtn") {
    m_openers.ShowAppConfig();
  }
}

void CDropDownMenu::UploadTodaysLogs(const JobServices::Requests& requests, const MachineFacts& facts,
                                     const std::string& version) {
  // Keeps the ten characters of the date and drops its dashes, leaving the eight digits that
  // CollectLogs is given as the day.
  CString today = CTimeUtil::Now().Left(10);
  today.Replace("-", "");
  CString zipPath;
  if (CLogCollectUtil::CollectLogs({today}, zipPath, requests.AccountName())) {
    const bool uploaded = CLogCollectUtil::UploadLogZip(requests, zipPath, "客服系统上传日志", "", facts, version);
    VEK_LOG(LOG_INFO, "Log UpLoad Ret:%ld!", static_cast<long>(::GetLastError()));
    // The zip is removed only after a successful upload; after a failed one it stays on disk.
    if (uploaded) {
      ::DeleteFile(zipPath.GetString());
      VEK_LOG(LOG_INFO, "Log Delete Ret:%ld!", static_cast<long>(::GetLastError()));
    }
  } else {
    VEK_LOG(LOG_ERROR, "Log file zip fail");
  }
}

void CDropDownMenu::CleanPackages(const WindowOpeners& openers, const CString& dataFolder,
                                  const CString& commonPackage) {
  const CString app = AppPaths::GetAppDirectory();
  bool ok = true;
  for (const CString& path : CPathUtil::ListFiles(app + "\\Load\\", "*.zip", false)) {
    if (!EndsWithZip(path)) continue;
    // The first package that cannot be deleted ends the loop and turns the result to -1, but the
    // remaining clean-up steps still run.
    if (!::DeleteFile(path.GetString())) {
      ok = false;
      break;
    }
  }
  VEK_LOG(LOG_INFO, "Clean Zip - paper zip clean success");
  ::DeleteFile((dataFolder + "\\" + commonPackage + ".zip").GetString());
  VEK_LOG(LOG_INFO, "Clean Zip - common zip clean success");
  CPathUtil::DeleteDirectory(app + "\\load\\paper");
  // The manager's record of fetched papers is cleared along with their files, so that it does not
  // go on listing papers whose folder was just deleted.
  GetPaperDownloadMgr().ClearAcquiredPapers();
  CPathUtil::DeleteDirectory(app + "\\load\\image");
  ::Sleep(1000);
  openers.CloseLoading(ok ? 0 : -1);
}

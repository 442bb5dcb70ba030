#include "updater/ui/wnd_update_frame.h"

#include <cstdio>

#include "client/core/service_hosts.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "updater/app/options.h"
#include "updater/db/local_db.h"
#include "updater/infra/logging.h"
#include "updater/infra/ui_task_window.h"

using namespace DuiLib;

namespace vekupdate {

namespace {

enum Page { kError = 0, kOffer = 1, kDownloading = 2, kDownloaded = 3, kInstalling = 4, kDone = 5, kRestart = 6 };

std::string Format(const char* format, int value) {
  char text[256];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string& CWndUpdateFrame::SiteUrl() {
  static std::string url = std::string("https://www.") + kServiceDomain + "/";
  return url;
}

std::function<void(const std::string& url)> CWndUpdateFrame::openSite = [](const std::string& url) {
  ::ShellExecute(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
};

// The options exist before the window (the entry reads them first).
CWndUpdateFrame::CWndUpdateFrame() { handler_.SetAppName(UpdaterOptions::Instance().AppName()); }

CWndUpdateFrame::~CWndUpdateFrame() = default;

HWND CWndUpdateFrame::CreateFrame() {
  HWND hwnd = Create(nullptr, kTitle, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0);
  if (hwnd != nullptr) CenterWindow();
  return hwnd;
}

CControlUI* CWndUpdateFrame::Find(const char* name) { return pm_.FindControl(name); }

LRESULT CWndUpdateFrame::OnCreate() {
  LONG_PTR style = ::GetWindowLongPtr(m_hWnd, GWL_STYLE);
  style &= ~static_cast<LONG_PTR>(WS_CAPTION);
  ::SetWindowLongPtr(m_hWnd, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  pm_.Init(m_hWnd);
  CDialogBuilder builder;
  // A missing layout leaves the window without controls.
  CControlUI* root = builder.Create(kLayout, nullptr, nullptr, &pm_);
  if (root != nullptr) {
    pm_.AttachDialog(root);
    const SIZE size = pm_.GetInitSize();
    if (size.cx > 0 && size.cy > 0) ResizeClient(size.cx, size.cy);
  } else {
    ULOG_ERROR << "[布局] " << builder.GetLastErrorMessage();
  }
  pm_.AddNotifier(this);
  InitWindow();
  return 0;
}

void CWndUpdateFrame::InitWindow() {
  tabPage_ = static_cast<CTabLayoutUI*>(Find("TabPage"));
  btnCancel_ = Find("BtnCancel");
  labTitle_ = Find("LabTitle");
  labPercent_ = Find("LabPercent");
  labError_ = Find("LabError");
  labTip_ = Find("LabTip");
  txtContent_ = Find("TxtContent");
  prgDownload_ = static_cast<CProgressUI*>(Find("PrgDownload"));
  prgInstall_ = static_cast<CProgressUI*>(Find("PrgInstall"));
  CControlUI* skip = Find("OpSkip");
  opSkip_ = skip != nullptr ? static_cast<COptionUI*>(skip->GetInterface("Option")) : nullptr;
  if (CControlUI* frame = Find("LyUpdateFrame")) btnClose_ = pm_.FindSubControlByName(frame, "BtnClose");

  UpdaterOptions& options = UpdaterOptions::Instance();
  if (options.AutoRun() != 0) {
    RunUnattended();
  } else if (UpdateHandler::ReadRunOnce()) {
    CloseWithCode(7);
  } else {
    handler_.CheckUpdate([this](bool available) { OnCheckResult(available); });
  }
  ::SetTimer(m_hWnd, kNetworkTimer, static_cast<UINT>(options.NetworkTimeout()), nullptr);
  ::SetTimer(m_hWnd, kDetectionTimer, static_cast<UINT>(options.DetectionTimeout()), nullptr);
}

void CWndUpdateFrame::Notify(TNotifyUI& msg) {
  if (msg.sType == "windowinit") {
    state_.SetUpdateWnd(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m_hWnd)));
  } else if (msg.sType == "click" && msg.pSender != nullptr) {
    OnClick(std::string(msg.pSender->GetName()));
  }
}

void CWndUpdateFrame::OnCheckResult(bool available) {
  if (!available) {
    ULOG_INFO << "[关闭]：不需要更新！";
    CloseWithCode(1);
    return;
  }
  const bool forced = handler_.IsForced();
  const bool skip = handler_.IsSkipSet();
  state_.SetCurUpdateId(handler_.InstalledUpdateId());
  state_.SetNewUpdateId(handler_.LatestUpdateId());
  state_.SetForceUpdate(forced);
  state_.SetSkipNormalUpdate(skip);
  state_.SetUpdateWnd(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m_hWnd)));
  ::KillTimer(m_hWnd, kNetworkTimer);
  ::KillTimer(m_hWnd, kDetectionTimer);
  if (labTitle_ != nullptr) labTitle_->SetText(("检测到新版本：V" + handler_.LatestVersionName()).c_str());
  if (txtContent_ != nullptr) txtContent_->SetText(("{f 1}{p 5}" + handler_.LatestVersionText()).c_str());
  if (btnCancel_ != nullptr) btnCancel_->SetVisible(!forced);
  if (opSkip_ != nullptr) opSkip_->SetVisible(!forced);
  if (btnClose_ != nullptr) btnClose_->SetVisible(forced);
  if (skip && !forced) {
    HideFrame();
    ::SetTimer(m_hWnd, kSkipTimer, 100, nullptr);
  } else {
    ShowFrame();
  }
}

void CWndUpdateFrame::OnClick(const std::string& name) {
  if (name == "BtnClose") {
    OnCancel();
  } else if (name == "BtnCancel") {
    WriteConfigEntry("UpdatePop", "Skip", opSkip_ != nullptr && opSkip_->IsSelected() ? "1" : "0");
    OnCancel();
  } else if (name == "BtnFailed") {
    ULOG_INFO << "[关闭]：更新失败！";
    CloseWithCode(installFailed_ ? 10 : 5);
  } else if (name == "BtnRetry") {
    if (installFailed_) {
      ULOG_INFO << "[重试]：重新安装";
      BeginInstall();
    } else {
      ULOG_INFO << "[重试]：重新下载";
      BeginDownload();
    }
  } else if (name == "BtnDownload") {
    BeginDownload();
  } else if (name == "BtnInstall") {
    BeginInstall();
  } else if (name == "BtnRestart" || name == "BtnLater") {
    const bool now = name == "BtnRestart";
    ULOG_INFO << (now ? "[重启电脑]" : "[稍后重启电脑]");
    handler_.SetRunOnce(UpdaterOptions::Instance().BuildRelaunchArguments(1));
    CloseWithCode(now ? 9 : 6);
  } else if (name == "BtnRun") {
    ULOG_INFO << "[更新成功]";
    CloseWithCode(2);
  } else if (name == "BtnLink") {
    if (openSite) openSite(SiteUrl());
  }
}

void CWndUpdateFrame::OnCancel() {
  ULOG_INFO << "[关闭]：用户取消更新！";
  CloseWithCode(handler_.IsForced() ? 8 : 4);
}

void CWndUpdateFrame::BeginDownload() {
  ULOG_INFO << "[开始下载]";
  SelectPage(kDownloading);
  handler_.StartDownload([this](int percent) { ShowDownloadProgress(percent); }, [this] { SelectPage(kDownloaded); },
                         [this](int code) { ShowDownloadFailed(code); });
}

void CWndUpdateFrame::BeginInstall() {
  ULOG_INFO << "[开始安装]";
  SelectPage(kInstalling);
  handler_.StartInstall([this](int percent) { PostToWindow([this, percent] { ShowInstallProgress(percent); }); },
                        [this] { PostToWindow([this] { SelectPage(kDone); }); },
                        [this](int code) { PostToWindow([this, code] { ShowRestartTip(code); }); },
                        [this](const std::string& text) { PostToWindow([this, text] { ShowInstallFailed(text); }); });
}

void CWndUpdateFrame::RunUnattended() {
  // The scheduled resumption is this run: it is not to start once more at the next login.
  UpdateHandler::ClearRunOnce();
  handler_.CheckUpdate([this](bool available) {
    if (!available) {
      CloseWithCode(1);
      return;
    }
    handler_.StartDownload(
        [this](int percent) {
          SelectPage(kDownloading);
          ShowDownloadProgress(percent);
          ShowFrame();
        },
        [this] { InstallUnattended(); },
        [this](int code) {
          ULOG_ERROR << Format("[无人值守] 下载失败[errCode:%d]", code);
          CloseWithCode(10);
        });
  });
}

void CWndUpdateFrame::InstallUnattended() {
  // The callbacks come on the worker thread; everything they do happens on the UI thread.
  handler_.StartInstall(
      [this](int percent) {
        PostToWindow([this, percent] {
          SelectPage(kInstalling);
          ShowInstallProgress(percent);
          ShowFrame();
        });
      },
      [this] {
        PostToWindow([this] {
          SelectPage(kDone);
          ShowFrame();
        });
      },
      [this](int code) {
        ULOG_ERROR << Format("[无人值守] 安装失败[errCode:%d]", code);
        PostToWindow([this] { CloseWithCode(10); });
      },
      [this](const std::string& text) {
        ULOG_ERROR << "[无人值守] 安装失败：" << text;
        PostToWindow([this] { CloseWithCode(10); });
      });
}

void CWndUpdateFrame::PostToWindow(std::function<void()> task) {
  UiTaskWindow::Instance().Post(std::weak_ptr<void>(alive_), std::move(task));
}

void CWndUpdateFrame::CloseWithCode(int code) {
  SetExitCode(code);
  Close(1);
}

void CWndUpdateFrame::SelectPage(int index) {
  if (tabPage_ != nullptr) tabPage_->SelectItem(index);
}

int CWndUpdateFrame::CurrentPage() const { return tabPage_ != nullptr ? tabPage_->GetCurSel() : -1; }

void CWndUpdateFrame::ShowDownloadProgress(double percent) {
  if (prgDownload_ != nullptr) prgDownload_->SetValue(static_cast<int>(percent));
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", percent);
  if (labPercent_ != nullptr) labPercent_->SetText(text);
}

void CWndUpdateFrame::ShowDownloadFailed(int code) {
  installFailed_ = false;
  SelectPage(kError);
  const std::string text = Format("下载失败[errCode:%d]", code);
  if (labError_ != nullptr) labError_->SetText(text.c_str());
  ULOG_ERROR << text;
}

void CWndUpdateFrame::ShowInstallProgress(int percent) {
  if (prgInstall_ != nullptr) prgInstall_->SetValue(percent);
}

void CWndUpdateFrame::ShowRestartTip(int code) {
  SelectPage(kRestart);
  const std::string text = Format("请重启电脑，以完成升级操作！（%d）", code);
  if (labTip_ != nullptr) labTip_->SetText(text.c_str());
  ULOG_ERROR << text;
}

void CWndUpdateFrame::ShowInstallFailed(const std::string& text) {
  installFailed_ = true;
  SelectPage(kError);
  const std::string shown = "安装失败：" + text;
  if (labError_ != nullptr) labError_->SetText(shown.c_str());
  ULOG_ERROR << shown;
}

void CWndUpdateFrame::ShowFrame() {
  ::ShowWindow(m_hWnd, SW_SHOW);
  ::SetForegroundWindow(m_hWnd);
  ::SetFocus(m_hWnd);
}

void CWndUpdateFrame::HideFrame() { ::ShowWindow(m_hWnd, SW_HIDE); }

void CWndUpdateFrame::OnTimer(UINT_PTR id) {
  const bool waiting = !::IsWindowVisible(m_hWnd) && UpdaterOptions::Instance().AutoRun() == 0;
  if (id == kNetworkTimer) {
    ::KillTimer(m_hWnd, kNetworkTimer);
    if (waiting) {
      ULOG_WARNING << "[网络超时] 关闭更新程序！";
      CloseWithCode(3);
    }
    // The close is only posted: the window is still hidden, and the client is started too.
    id = kDetectionTimer;
  }
  if (id == kDetectionTimer) {
    ::KillTimer(m_hWnd, kDetectionTimer);
    if (waiting) {
      ULOG_WARNING << "[检测超时] 启动主程序！";
      RestartClient();
    }
  } else if (id == kSkipTimer) {
    ::KillTimer(m_hWnd, kSkipTimer);
    ULOG_WARNING << "[关闭] 不再提示更新！";
    CloseWithCode(4);
  }
}

bool CWndUpdateFrame::OnClose() {
  if (GetExitCode() == 4 && CurrentPage() != kDone) {
    // Postponed: the updater stays, hidden, with its handle published for the client.
    RestartClient();
    ::ShowWindow(m_hWnd, SW_HIDE);
    return true;
  }
  if (handler_.IsForced() && CurrentPage() == kOffer) SetExitCode(8);
  return false;
}

LRESULT CWndUpdateFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      return OnCreate();
    case WM_CLOSE:
      if (OnClose()) return 0;
      break;
    case WM_TIMER:
      if (wParam == kNetworkTimer || wParam == kDetectionTimer || wParam == kSkipTimer) {
        OnTimer(wParam);
        return 0;
      }
      break;
    case WM_NCHITTEST: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::ScreenToClient(m_hWnd, &pt);
      static const std::vector<std::string> kClientClasses{"ButtonUI", "OptionUI"};
      return CaptionHitTest(pm_, pt, kClientClasses);
    }
    case WM_SIZE:
      RoundFrameCorners(pm_, m_hWnd);
      break;
    case WM_NCACTIVATE: {
      LRESULT result = 0;
      if (KeepFrameActive(m_hWnd, wParam, &result)) return result;
      break;
    }
    default:
      break;
  }
  LRESULT result = 0;
  auto alive = pm_.AliveToken();
  if (pm_.MessageHandler(uMsg, wParam, lParam, result)) return result;
  if (!*alive) return 0;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CWndUpdateFrame::OnFinalMessage(HWND) {
  ::PostQuitMessage(1);
  delete this;
}

}  // namespace vekupdate

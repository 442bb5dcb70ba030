#pragma once
// The updater's only window. It starts the check, decides from the result whether to stay
// silent, ask, insist (a forced update) or go on without asking (an unattended run), shows the
// download and installation progress, offers retry, restart and reboot, and chooses the exit
// code the program ends with (HandleExitCode acts on it):
//   1 no update            2 updated, "马上体验"       3 network time-out while hidden
//   4 closed or postponed (an update that is not forced; the window only hides unless on page 5)
//   5 download failure closed   6 reboot later   7 an unattended run is already scheduled
//   8 a forced update refused   9 reboot now    10 installation failure closed, unattended failure
// Pages of "TabPage": 0 error, 1 offer, 2 downloading, 3 downloaded, 4 installing, 5 done,
// 6 restart needed. The window publishes its handle and what it found in the shared update state.
#include <functional>
#include <memory>
#include <string>

#include "platform/dui/dui.h"
#include "updater/handler/update_handler.h"
#include "updater/state/shared_update_state.h"

namespace vekupdate {

class CWndUpdateFrame : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  static constexpr UINT_PTR kNetworkTimer = 100;
  static constexpr UINT_PTR kDetectionTimer = 101;
  static constexpr UINT_PTR kSkipTimer = 102;
  static constexpr const char* kLayout = "WndUpdateFrame.xml";
  static constexpr const char* kTitle = "VEK更新器";

  CWndUpdateFrame();
  ~CWndUpdateFrame() override;

  // Creates the hidden top-level window centred on its monitor; null when it cannot be made.
  HWND CreateFrame();

  void CloseWithCode(int code);
  void SelectPage(int index);
  int CurrentPage() const;
  void ShowDownloadProgress(double percent);
  void ShowDownloadFailed(int code);
  void ShowInstallProgress(int percent);
  void ShowRestartTip(int code);
  void ShowInstallFailed(const std::string& text);

  DuiLib::CPaintManagerUI& PaintManager() { return pm_; }
  UpdateHandler& Handler() { return handler_; }
  bool InstallFailed() const { return installFailed_; }

  // The product's public web site, opened by "BtnLink" (a setting).
  static std::string& SiteUrl();
  // Opens an address in the user's browser (tests replace it).
  static std::function<void(const std::string& url)> openSite;

  void Notify(DuiLib::TNotifyUI& msg) override;

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "VekUpdateFrame"; }
  UINT GetClassStyle() const override { return 2059; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  LRESULT OnCreate();
  void InitWindow();
  void OnCheckResult(bool available);
  void OnClick(const std::string& name);
  void OnCancel();
  void BeginDownload();
  void BeginInstall();
  void RunUnattended();
  void InstallUnattended();
  void OnTimer(UINT_PTR id);
  bool OnClose();
  void ShowFrame();
  void HideFrame();
  // Runs a task on the UI thread while this window exists (from any thread).
  void PostToWindow(std::function<void()> task);
  DuiLib::CControlUI* Find(const char* name);

  // The window's own token: its posted work is dropped once the window object is gone (declared
  // first, so it outlives the handler whose worker may still post while the window goes).
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  DuiLib::CPaintManagerUI pm_;
  UpdateHandler handler_;
  SharedUpdateState state_;
  bool installFailed_ = false;
  DuiLib::CTabLayoutUI* tabPage_ = nullptr;
  DuiLib::CControlUI* btnCancel_ = nullptr;
  DuiLib::CControlUI* labTitle_ = nullptr;
  DuiLib::CControlUI* labPercent_ = nullptr;
  DuiLib::CControlUI* labError_ = nullptr;
  DuiLib::CControlUI* labTip_ = nullptr;
  DuiLib::CControlUI* txtContent_ = nullptr;
  DuiLib::CProgressUI* prgDownload_ = nullptr;
  DuiLib::CProgressUI* prgInstall_ = nullptr;
  DuiLib::COptionUI* opSkip_ = nullptr;
  DuiLib::CControlUI* btnClose_ = nullptr;  // the forced update's cross of "LyUpdateFrame"
};

}  // namespace vekupdate

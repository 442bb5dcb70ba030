#pragma once
// Bannerly's window: a borderless 280 x 220 top-level window titled "VEKBannerly" at the bottom
// right of the work area, a green title strip with the close button over a browser view.
//
// The client hands it an advert record by WM_COPYDATA. The advert's address is checked on a
// worker (CheckUrl); an address that answers is shown, one that does not is logged ("invalid
// advert url: ") and nothing is shown. Each advert load that completes reports one exposure;
// the page gets a click hook (the advert's origin may call it, nothing else), and the first
// click opens the advert's link in the user's browser when it answers (http and https only),
// reports the click, closes the telemetry session and the window, which ends the program. The
// page shows no context menu and opens no pop-ups.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "advert/bannerly/advert_record.h"
#include "advert/bannerly/advert_tlm.h"
#include "platform/cef/cef_client.h"
#include "platform/dui/dui.h"
#include "platform/base/mutex.h"
#include "platform/win/job_executor.h"

class AdvertBrowserClient;

// The page side of the browser layer: binds the click hook's native function in every page.
// Installed before the layer starts.
void InstallAdvertPageSide();

class CAdvertForm : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  static constexpr int kWidth = 280;
  static constexpr int kHeight = 220;
  static constexpr UINT kUrlChecked = WM_USER + 201;    // wParam: check number, lParam: answered
  static constexpr UINT kLinkChecked = WM_USER + 202;   // lParam: answered
  static constexpr UINT kBrowserReady = WM_USER + 203;
  static constexpr UINT kPageLoaded = WM_USER + 204;    // wParam: load number of the browser client
  static constexpr UINT kPageClicked = WM_USER + 205;
  // The window rolls in from the work area's bottom edge over this time, one step a tick.
  static constexpr UINT_PTR kRollInTimer = 1;
  static constexpr int kRollInMs = 300;
  static constexpr int kRollInStepMs = 15;

  CAdvertForm();
  ~CAdvertForm() override;

  // Creates the window at the work area's bottom right, rolling in from below, and makes its
  // browser view.
  HWND Create();
  // Whether the window has reached its place.
  bool RolledIn() const { return rollStart_ == 0; }

  // Seams: the address check (on a worker thread) and the link opener (cef::OpenExternally).
  std::function<bool(const std::string&)> checkUrl;
  std::function<bool(const std::string&)> openLink;
  // The clock text of the reports ("YYYY-MM-DD hh:mm:ss").
  std::function<std::string()> now;

  const AdvertRecord& Record() const { return record_; }
  int AdvertTag() const { return tag_; }
  int Exposures() const { return exposures_; }
  DuiLib::CPaintManagerUI& PaintManager() { return pm_; }

  void Notify(DuiLib::TNotifyUI& msg) override;

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "TfrmAdvert"; }
  LRESULT HandleMessage(UINT m, WPARAM w, LPARAM l) override;
  void OnFinalMessage(HWND) override;

 private:
  void OnRollInTick();
  void OnAdvertRecord(const COPYDATASTRUCT* data);
  void OnUrlChecked(unsigned number, bool answered);
  void OnPageLoaded();
  void OnPageClicked();
  void OnLinkChecked(bool answered);
  void ShowAdvert(const std::string& url);
  void Report(const char* label, const char* action);
  void CloseForm();
  void StartCheck(const std::string& url, UINT message, unsigned number);

  DuiLib::CPaintManagerUI pm_;
  AdvertRecord record_;
  int tag_ = 0;
  AdvertTelemetry tlm_;
  CefRefPtr<AdvertBrowserClient> client_;
  std::string pendingUrl_;      // to load once the browser exists
  std::string shownUrl_;        // the advert in the view
  bool exposurePending_ = false;
  int exposures_ = 0;
  // The roll-in: its start on the platform clock (0 once in place) and the place it ends at.
  std::uint64_t rollStart_ = 0;
  RECT rollTarget_{};
  bool clicked_ = false;
  unsigned checks_ = 0;
  // The address checks, one job a record so that a later record's check never waits for an
  // earlier one's time-out; the form's end waits for them (each is bounded by its own time-out).
  win::JobExecutor checkJobs_{win::WorkerPool::kForever};
};

#pragma once
// CDownloadFrame: the small progress window ("正在下载") that fetches one paper's package and
// unpacks it, closing with 0 when the paper is ready, 1 when the student closed it (or the
// stopped download reported so), -1 when there is no link or a download failed, or the unpack
// result. A follow-reading paper (type "9") has two packages fetched one after the other, whose
// progress shows as one. A version-2 paper (new structure, with its package description) is
// fetched and imported by the acquisition that opened the window (client/paper's download
// manager, which posts 1157 and 1158 to it): the window only shows that progress and closes with
// the acquisition's end (0 done, else its code).
#include <functional>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

// The paper checks the frame asks (the client core's by default; tests replace them).
struct DownloadPaperChecks {
  std::function<bool(const CString& pubNo)> inFlight;       // downloaded elsewhere right now
  std::function<bool(const CString& pubNo)> needsDownload;  // the package is missing or stale
  std::function<bool(const CString& pubNo)> needsUnpack;    // the package is not unpacked
  std::function<int(HWND window, const CString& pubNo)> unpack;
  std::function<int(HWND window, const CString& pubNo)> importFollow;
  // Starts one package download job (the worker pool's by default).
  std::function<void(const CString& url, const CString& path, const CString& pubNo, HWND window)> startDownload;
  // Downloads one package of a follow paper, on the follow task's thread.
  std::function<bool(const CString& url, const CString& path, const CString& pubNo)> downloadFollowPackage;

  // The client core's checks; the download jobs get the services, the unpacking's loading window
  // is the openers'.
  static DownloadPaperChecks Defaults(const JobServices& services, const WindowOpeners& openers);
  static void SetForTest(const DownloadPaperChecks* checks);  // null: the defaults
};

class CDownloadFrame : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kUnpackTimer = 9999;
  static constexpr UINT kUnpackDelayMs = 100;

  // The services are read while the frame is made (its download jobs get a copy); the openers
  // are the run's (the follow paper's unpacking under the loading window).
  CDownloadFrame(const CString& pubNo, const JobServices& services, const WindowOpeners& openers);
  ~CDownloadFrame() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "DownloadFrame"; }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The overall percent of a follow paper: each of `count` packages has an equal share.
  static int OverallPercent(int count, int done, int percent);
  bool IsFollowPaper() const { return m_follow; }
  int PackagesDone() const { return m_done; }

 protected:
  const char* LayoutFile() const override { return "Layout\\DownloadFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void StartFollowDownload();
  void OnProgress(int percent);
  void OnDone(int result);
  void UnpackAndClose();

  DuiLib::CControlUI* m_message = nullptr;
  const WindowOpeners m_openers;
  CString m_pubNo;
  bool m_acquired = false;  // a version-2 paper: its acquisition downloads and imports it
  DuiLib::CProgressUI* m_progress = nullptr;
  bool m_follow = false;
  int m_count = 0;
  int m_done = 0;
  DownloadPaperChecks m_checks;
  HWND m_window = nullptr;  // kept for the destructor, which runs after the window is gone
};

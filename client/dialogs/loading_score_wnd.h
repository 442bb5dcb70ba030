#pragma once
// The cover over an item window while a finished paper is scored and its recordings uploaded.
// Page 0 ("tabLayout") animates "LoadingPic" and waits for the owner's word (1218: lParam 0
// scoring finished, -1 scoring failed); then a worker watches the upload queue of the homework
// (20 checks of the active user's pending, not missed rows, 500 ms apart on the platform clock)
// and the window posts 1217 (0, 1) to the owner and closes. A first failure makes the owner
// score again (1216) with the engine-fault flag set; a second, or uploads that do not finish in
// the 20 checks, shows the failure page 1 (retry, cancel). Giving up marks the homework's
// unsent recordings missed and posts 1222.
//
// The opener hands over the set id, the homework id, the owner window and the upload-check
// flag.
#include <atomic>
#include <memory>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"
#include "platform/win/job_executor.h"

class ResourceRows;

class CLoadingScoreWnd : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kTimerAnimation = 100001;     // every 40 ms
  static constexpr UINT_PTR kTimerStartCheck = 1032;      // once, after 2000 ms
  static constexpr int kChecks = 20;
  static constexpr DWORD kCheckPauseMs = 500;

  CLoadingScoreWnd(const CString& setId, const CString& homeworkId, HWND owner, bool checkUploads,
                   const WindowOpeners& openers, const JobServices::Scores& scores, const ResourceRows& rows);
  ~CLoadingScoreWnd() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "CLoadingScoreWnd"; }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  int Page() const { return m_page; }
  int AnimationFrame() const { return m_frame; }

 protected:
  const char* LayoutFile() const override { return "Layout\\LoadingScoreWnd.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  // What the upload check shares with the window: the worker keeps it while it runs.
  struct CheckState {
    vek::Mutex lock;
    vek::CondVar wake;  // the stop, for the pause between checks
    bool stop GUARDED_BY(lock) = false;
    bool Stopped() EXCLUDES(lock) {
      vek::MutexLock g(lock);
      return stop;
    }
  };

  void ShowPage(int page);
  void StartUploadCheck();
  void StopUploadCheck();
  void Finish();
  void AskCancel();

  DuiLib::CControlUI* m_loadingPic = nullptr;
  int m_frame = 1;
  CString m_setId;
  CString m_homeworkId;
  HWND m_owner = nullptr;
  bool m_checkUploads = false;
  const WindowOpeners m_openers;
  // The run's score services (a copy): a scoring that timed out goes on while recording.
  const JobServices::Scores m_scores;
  // The run's resource rows (the account whose uploads are waited for; they outlive the window).
  const ResourceRows& m_rows;
  std::shared_ptr<CheckState> m_check = std::make_shared<CheckState>();
  int m_page = 0;
  // The upload check's job; it ends at once on its state's stop.
  win::JobExecutor m_checkJob{win::WorkerPool::kForever, 1};
};

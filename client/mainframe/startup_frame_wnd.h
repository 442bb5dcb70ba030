#pragma once
// CStartupFrameWnd: the splash window ("StartupWnd", "Layout\Startup.xml") the client shows at
// start-up. It starts the global initialisation job on the thread pool and opens the main window
// once both 3 s have passed (timer 1007) and the initialisation has reported with message 1141,
// or after 120 s in any case (timer 99991); exactly once, then it closes. It is top-most only for
// its first 100 ms (timer 1039). Alt+F4 ends the client.
#include <atomic>
#include <functional>

#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"

class ThreadRequest;

class CStartupFrameWnd : public FrameSkeleton {
 public:
  // The initialisation job (made with new; the pool deletes it once run).
  using JobMaker = std::function<ThreadRequest*()>;
  static constexpr UINT_PTR kTimerMinTime = 1007;
  static constexpr UINT_PTR kTimerForceStart = 99991;
  static constexpr UINT_PTR kTimerDropTopMost = 1039;

  // Reads "StartupPic" (config.ini UIConfig, "1": the second picture) and lets the service
  // interface act on an expired login from now on.
  CStartupFrameWnd(JobMaker makeInitJob, const WindowOpeners& openers, const CString& dataFolder);

  DuiLib::LPCTSTR GetWindowClassName() const override { return "StartupWnd"; }
  bool Opened() const { return m_opened; }
  // config.ini UIConfig/"StartupPic" was "1" when the last start-up window was made.
  static std::atomic<bool> startupPicOn;

 protected:
  const char* LayoutFile() const override { return "Layout\\Startup.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void HandOver();

  JobMaker m_makeInitJob;
  const WindowOpeners m_openers;  // the main window's opener
  bool m_minTimePassed = false;
  bool m_startupDone = false;
  bool m_opened = false;
};

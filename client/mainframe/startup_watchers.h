#pragma once
// StartupWatchers: the two watches the main window starts once its start-up has run, each a job
// of its own executor: the engine watchdog (a crash event when the engine's process is gone) and
// the updater watch (the update dot posted to the window, the updater's process waited for up to
// 30 s, in 200 ms slices, then again). Both end at Stop or once the exit sequence has begun (the
// run's flag, handed over at construction with the run's event reports, which the crash event goes
// to; both outlive the watchers).
#include <atomic>

#include "platform/win/job_executor.h"
#include "platform/win/types.h"

class EventReports;

class StartupWatchers {
 public:
  // reports: none, the crash event is not reported.
  StartupWatchers(const std::atomic<bool>& exiting, const EventReports* reports)
      : exiting_(exiting), reports_(reports) {}
  ~StartupWatchers() { Stop(); }
  StartupWatchers(const StartupWatchers&) = delete;
  StartupWatchers& operator=(const StartupWatchers&) = delete;

  // Starts both jobs for the window (UI thread); a second call finds them running.
  void Start(HWND window);
  // Ends and joins both jobs (bounded: the watch looks at its stop every 200 ms).
  void Stop();

 private:
  bool ShouldStop() const;

  const std::atomic<bool>& exiting_;
  const EventReports* const reports_;
  std::atomic<bool> stop_{false};
  bool started_ = false;  // UI thread
  win::JobExecutor jobs_{win::WorkerPool::kForever, 2};
};

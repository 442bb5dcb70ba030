#pragma once
// The mark-log report: every scoring attempt leaves one MarkLog row, reported to the service one
// at a time by a pool job that the main window's mark-log timer (1031) starts. At most one
// report exists at a time (the report-busy flag); the main window marks a row handled on
// message 1148 (wParam LogID, lParam the handled value).
#include <atomic>

#include "client/core/job_services.h"
#include "client/core/thread_pool.h"
#include "client/db/log_tables.h"
#include "platform/win/types.h"

class CMarkProcessThread : public ThreadRequest {
 public:
  CMarkProcessThread() = default;
  // The row is reported to the service; the main window (the run's, whose handle is given; none
  // told when null) learns that it was handled.
  // The report goes through requests (the run's request services, copied).
  CMarkProcessThread(const MarkLogRow& row, HWND mainWindow, const JobServices::Requests& requests);
  ~CMarkProcessThread() override = default;
  // Reports the row, lowers the busy flag and deletes the job; 0.
  int Execute() override;

  // Raised while a report is pending or running.
  static std::atomic<bool> busy;

 private:
  MarkLogRow row_;
  HWND mainWindow_ = nullptr;
  JobServices::Requests requests_;
};

// One tick of the mark-log timer: nothing while the post switch of the requests' configuration
// (ProgramConfig::PostToServer_Flag) is "0", the run is closing (its closing flag) or a report is
// busy; otherwise the oldest unhandled row goes to the pool, to report through requests (the main
// window's request services) and tell the main window whose handle is given. A pool that refuses
// the job lowers the flag again (the job is deleted).
void MarkLogTick(const std::atomic<bool>& closing, HWND mainWindow, const JobServices::Requests& requests);

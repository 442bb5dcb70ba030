/*
 * Runs one package import on the thread pool and tells the waiting window how it ended.
 * PostRequest stores the inputs and makes the job hold a reference to itself; Execute takes that
 * reference over, calls the subclass's Unpack, closes the loading window and asks the main window
 * to reload.
 */
#include "client/paper/package_job.h"

#include <chrono>
#include <thread>

#include "client/core/event_reports.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "platform/win/window.h"

int CPackageJob::PostRequest(const CString& number, const CString& folder, const WindowOpeners& openers) {
  number_ = number;
  folder_ = folder;
  openers_ = openers;
  VEK_LOG(LOG_INFO, "PostRequest(%s) ", Name());
  // Set before posting, because a worker may enter Execute at once and takes this reference there.
  // If the pool refuses the job, it is dropped again; otherwise the job would own itself and never
  // be freed.
  keepAlive_ = shared_from_this();
  if (!VekGlobal::GetThreadPool().PostRequest(this)) keepAlive_.reset();
  return 0;
}

int CPackageJob::Execute() {
  // The pool's share of the job, let go when Execute returns.
  std::shared_ptr<CPackageJob> self = std::move(keepAlive_);
  VEK_LOG(LOG_DEBUG, "%s::Execute() >>  ", Name());
  int result = -1;
  try {
    result = Unpack(number_, folder_);
  } catch (...) {
    // An exception from Unpack becomes result -1, so the steps below still run and the loading
    // window closes.
    result = -1;
    ReportFailure(reports_, "CException in unzip", number_);
  }
  LogOutcome(number_, result);
  openers_.CloseLoading(result);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  HWND main = openers_.MainWindow();
  // Posted after a failed import as well as after a successful one.
  if (main != nullptr) PostMessage(main, WM_RELOAD_PAGE, 0, 0);
  VEK_LOG(LOG_DEBUG, "%s::Execute() <<  ", Name());
  return 0;
}

void CPackageJob::ReportFailure(const EventReports* reports, const CString& message, const CString& number) {
  VEK_LOG(LOG_ERROR, "%s", message.GetString());
  if (reports != nullptr) reports->TrackEvent("Event_Unzip_Paper_Fail_Reason", message, number, "", "");
}

void CPackageJob::LogOutcome(const CString& number, int result) {
  if (result == 0) {
    VEK_LOG(LOG_INFO, "unzip [%s] success", number.GetString());
  } else {
    VEK_LOG(LOG_ERROR, "unzip [%s] fail, errCode=%d", number.GetString(), result);
  }
}

#pragma once
// The base of the package import jobs (older papers, coursewares): posted to the client's pool
// behind the caller's loading window, they unpack and import, close the loading window with
// their result and post WM_RELOAD_PAGE to the main window. Each reports its failures to the event
// reports it is made with (the run's; none: they are logged only). The pool shares the job until
// Execute has returned, so the caller may let go of it as soon as its wait ends; a job must
// therefore be owned by a std::shared_ptr.
#include <memory>

#include "client/core/thread_pool.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class EventReports;

class CPackageJob : public ThreadRequest, public std::enable_shared_from_this<CPackageJob> {
 public:
  explicit CPackageJob(const EventReports* reports) : reports_(reports) {}

  // Stores both texts and the openers (the caller's loading window is theirs), logs
  // "PostRequest(<name>) " and posts the job. Always 0.
  int PostRequest(const CString& number, const CString& folder, const WindowOpeners& openers);
  int Execute() override;

  const CString& Number() const { return number_; }
  const CString& Folder() const { return folder_; }

  // The failure event of the import jobs ("Event_Unzip_Paper_Fail_Reason") to the reports given
  // (none: not reported), with its ERROR line.
  static void ReportFailure(const EventReports* reports, const CString& message, const CString& number);
  // "unzip [%s] success" or "unzip [%s] fail, errCode=%d".
  static void LogOutcome(const CString& number, int result);

 protected:
  // The job's name in its log lines ("CPaperUtil", "CPptUtil").
  virtual const char* Name() const = 0;
  // Unpacks and imports; the result the loading window closes with.
  virtual int Unpack(const CString& number, const CString& folder) = 0;
  // The event reports the job was made with (none: not reported).
  const EventReports* Reports() const { return reports_; }

 private:
  const EventReports* reports_;
  CString folder_;
  CString number_;
  WindowOpeners openers_;
  std::shared_ptr<CPackageJob> keepAlive_;
};

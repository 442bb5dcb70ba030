#pragma once
// CControllerMgr: which page controllers of the main window are alive, so that background jobs
// a controller started can ask before calling back into it. Entries stay once made: 1 active,
// 2 destroyed. The run's one registry is in its application context, in the main window's feeds
// (MainFrameFeeds::controllers), handed to the main window, which hands it to the controllers it
// makes; it outlives them and their jobs. Tests make their own.
// Also the two courseware notifications of the classroom and listening pages.
#include <map>

#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"
#include "platform/win/types.h"

class EventReports;
struct PaperImportJobs;

class CControllerMgr {
 public:
  CControllerMgr() = default;
  CControllerMgr(const CControllerMgr&) = delete;
  CControllerMgr& operator=(const CControllerMgr&) = delete;

  void Active(const CString& name);
  void Destroy(const CString& name);
  bool IsActive(const CString& name);

 private:
  vek::Mutex lock_;
  std::map<CString, int> states_ GUARDED_BY(lock_);
};

// Message 1271 to the main window: open the courseware lesson (a MainWndMsgParam whose first
// text is the id; the main window frees it), to the main window whose handle is given.
void PostOpenPptCourse(HWND main, const CString& id);
// UI thread: imports the courseware package into the data folder given through the import jobs
// given (the run's; none: the import fails); a failure shows the openers' toast. The failure or the success is reported
// to the event reports given (the run's; none: not reported).
bool OnPptUnzipDone(HWND window, const CString& dataFolder, const CString& id, const WindowOpeners& openers,
                    const EventReports* reports, const PaperImportJobs* jobs);

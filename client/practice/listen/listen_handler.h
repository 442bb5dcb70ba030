#pragma once
// CListenHandler: opens a listening paper chosen in a paper list. The paper is brought onto the
// disk first: a version-2 package through the paper download manager (a paper whose download
// runs in the background opens nothing now), any other through the modal download window, offered
// again after a failed download or unpacking until the student declines
// (the openers' AskRetryDownload); its scores are then synchronised with the service. Then the list's rectangle becomes the page rectangle and 1173
// asks the main window to open the paper (publish number and homework id).
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"
#include "platform/win/window.h"

class CListenHandler {
 public:
  // The services are the run's (the score synchronisation); the download, loading and warning
  // windows open through the openers (a copy of the list's).
  CListenHandler(const JobServices& services, const WindowOpeners& openers) : services_(services), openers_(openers) {}
  // starClicked (the click was on a star or the score) changes nothing. True when 1173 was posted.
  bool OpenPaper(HWND parent, const CString& publishNo, const CString& homeworkId, bool starClicked = false);

 private:
  const JobServices services_;
  const WindowOpeners openers_;
};

#pragma once
// Imports paper packages that the user picked from the disk into the program's "load" folder:
// single packages (a zip holding "<publish number>.or") and collections (a zip of packages and
// of "paper/<publish number>/" folders). Progress reaches the main window as message 1213 with
// a heap text "showProgress" (lParam the count), "updateProgress" (once per paper) and
// "endProgress" (lParam a heap std::vector<CString> of the publish numbers that failed); the
// main window frees both. A cancelled import posts no "endProgress". The services (package digests,
// resource links, the paper rows) are the run's, handed over by the job's maker.
#include <atomic>
#include <utility>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/thread_pool.h"
#include "platform/mfc/cstring.h"

class CAddLocalPaperThread : public ThreadRequest {
 public:
  // papers: the run's paper services (digests, links, the paper model's reload).
  // mainWindow: the run's main window, which shows the import's progress.
  CAddLocalPaperThread(JobServices::Papers papers, HWND mainWindow)
      : papers_(std::move(papers)), mainWindow_(mainWindow) {}
  // The picked zip files (full paths); clears the cancel flag.
  void SetFiles(const std::vector<CString>& files);
  int Execute() override;

  // Set by the progress window's cancel action; read between packages and between entries.
  static std::atomic<bool> cancel;

 private:
  std::vector<CString> files_;
  JobServices::Papers papers_;
  HWND mainWindow_ = nullptr;
};

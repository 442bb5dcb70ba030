#pragma once
// The jobs that the paper package import starts: the paper model's unzip of a paper package,
// its courseware unzip, and the application shell's courseware import. The application
// installs them at start-up; tests install fakes. A job that is not installed makes the import
// fail.
#include <functional>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

struct PaperImportJobs {
  // Starts unpacking the package of the paper id into the folder (mode 1) on a job of its own;
  // the job ends the open loading window with 0 on success or a non-zero value on failure.
  using UnzipStarter = std::function<void(const CString& paperId, const CString& folder, int mode)>;
  UnzipStarter startPaperUnzip;
  UnzipStarter startPptUnzip;
  // The courseware import of a classroom paper (type "108"), reporting its own failure to the
  // user; true on success.
  std::function<bool(HWND parent, const CString& paperId)> importCourseware;
};

void SetPaperImportJobs(PaperImportJobs jobs);

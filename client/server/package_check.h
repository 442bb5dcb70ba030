#pragma once
// The jobs that the paper package import starts: the paper model's unzip of a paper package,
// its courseware unzip, and the application shell's courseware import. The start-up fills the
// run's (AppContext::paperImports), which the import's callers are handed through the paper
// services (JobServices::Papers::importJobs); tests hand their own. A job that is not filled (or
// no jobs at all) makes the import fail.
#include <functional>

#include "client/core/window_openers_front.h"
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

// The paper package checks and imports (package_check.cpp). [database]
namespace PaperPackages {

// 0 when the paper's package (both packages of a follow-reading paper, type "9") is on disk
// and current, 1 when it must be downloaded again (or marked new under resId, the current
// resource of the caller's study context). Digests are compared ignoring case.
int IsPaperPackageValid(const CString& paperId, const CString& resId);
// 0 when the paper is in the database (courseware pages for type "108", else items) and its
// folder "<data folder>\<paper id>" (of the data folder handed) holds a file somewhere below it;
// otherwise 1.
int IsPaperUnpacked(const CString& dataFolder, const CString& paperId);
// Unpacks the paper's package into its folder of the data folder handed through the jobs handed
// behind the openers' loading window (mode 0 when waiting, else -1). 0 success, -1 courseware
// import failed (type "108"), -2 failure (no zip: no window).
int ImportPaper(HWND parent, const CString& dataFolder, const CString& paperId, bool wait, const WindowOpeners& openers,
                const PaperImportJobs* jobs);
// The courseware unzip of the jobs handed behind the openers' loading window: 0 when the paper's
// folder (of the data folder handed) exists, else -2.
int ImportPptPaper(HWND parent, const CString& dataFolder, const CString& paperId, bool wait,
                   const WindowOpeners& openers, const PaperImportJobs* jobs);

}  // namespace PaperPackages

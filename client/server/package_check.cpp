// PaperPackages: is a paper's package on disk and current, is it unpacked, and the unpacking
// behind the loading window.
#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/local_files.h"
#include "client/server/package_check.h"

#include "client/core/log.h"
#include "client/core/md5.h"
#include "client/core/string_util.h"
#include "client/db/parse_paper.h"
#include "client/db/ppt_page_table.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"

namespace {

constexpr char kFollowPaperType[] = "9";
constexpr char kCoursewareType[] = "108";

// Paper ids come from the service and name folders and zips: only a plain name is used.
bool IsUsablePaperId(const CString& paperId) {
  if (CParsePaper::IsPlainName(paperId)) return true;
  VEK_LOG(LOG_ERROR, "Paper id is not a plain name: %s", paperId.GetString());
  return false;
}

// The id goes into the path as it is, so callers run IsUsablePaperId first.
CString PaperFolder(const CString& dataFolder, const CString& paperId) {
  CString folder;
  folder.Format("%s\\%s", dataFolder.GetString(), paperId.GetString());
  return folder;
}

// The zip is there and its digest is the file title of its address (any letter case).
bool IsZipCurrent(const CString& zipPath, const CString& url) {
  if (!LocalFiles::FileExists(zipPath)) return false;
  std::string digest = CFileHash::FileMD5(zipPath.GetString());
  // An empty digest must not reach the comparison, where it would equal an empty file title.
  if (digest.empty()) return false;
  return CString(digest).CompareNoCase(AppPaths::GetFileTitleFromUrl(url)) == 0;
}

// A folder that exists but holds no file counts as not unpacked.
bool HasAnyFile(const CString& folder) {
  if (!LocalFiles::DirectoryExists(folder)) return false;
  return !CPathUtil::ListFiles(folder + "\\", "*", true).empty();
}

// Starts the unzip job and waits behind the loading window: 0, or -2.
int UnzipBehindLoading(HWND parent, const CString& dataFolder, const CString& paperId, bool wait,
                       const PaperImportJobs::UnzipStarter& start, const char* what, const WindowOpeners& openers) {
  // Tested before anything starts, so a missing zip opens no loading window.
  if (!LocalFiles::FileExists(AppPaths::GetPaperZipPath(paperId))) return -2;
  // Calling an empty std::function throws, so an unfilled job is turned into -2 here.
  if (!start) {
    VEK_LOG(LOG_ERROR, "No %s unzip job for paper %s", what, paperId.GetString());
    return -2;
  }
  // The job is started first because the loading window waits for it: the value the job ends the
  // window with is what ShowLoading's result is judged by.
  start(paperId, PaperFolder(dataFolder, paperId), 1);
  return openers.ShowLoading(parent, wait ? 0 : -1, 0) == 0 ? 0 : -2;
}

}  // namespace

// A follow-reading paper is judged by the digests of its two zips, and resId plays no part. For
// other types the zip only has to exist and not be marked new, with no digest computed. An
// unusable id gives 1.
int PaperPackages::IsPaperPackageValid(const CString& paperId, const CString& resId) {
  if (!IsUsablePaperId(paperId)) return 1;
  CString type = CResourceDetailTable::getPaperType(paperId);
  if (type == kFollowPaperType) {
    CString pprUrl, paperUrl, pprZip, paperZip;
    if (CResourceDetailTable::GetFollowPPRAndPaperUrl(paperId, pprUrl, paperUrl, pprZip, paperZip) != 0) return 1;
    return IsZipCurrent(pprZip, pprUrl) && IsZipCurrent(paperZip, paperUrl) ? 0 : 1;
  }
  if (!LocalFiles::FileExists(AppPaths::GetPaperZipPath(paperId))) return 1;
  return CResourceDetailTable::isPaperNew(resId, paperId) ? 1 : 0;
}

int PaperPackages::IsPaperUnpacked(const CString& dataFolder, const CString& paperId) {
  if (!IsUsablePaperId(paperId)) return 1;
  CString type = CResourceDetailTable::getPaperType(paperId);
  bool present = type == kCoursewareType ? CPptPageTable::hasPages(paperId) : !CTblOpr::isPaperMissing(paperId);
  // Both halves are needed: rows without files, or files without rows, give 1.
  return present && HasAnyFile(PaperFolder(dataFolder, paperId)) ? 0 : 1;
}

int PaperPackages::ImportPaper(HWND parent, const CString& dataFolder, const CString& paperId, bool wait,
                               const WindowOpeners& openers, const PaperImportJobs* handed) {
  if (!IsUsablePaperId(paperId)) return -2;
  // Null becomes a set of empty jobs, which then fail like unfilled ones instead of being
  // dereferenced.
  const PaperImportJobs jobs = handed != nullptr ? *handed : PaperImportJobs();
  // Courseware leaves before the zip test and the loading window, so dataFolder, wait and openers
  // have no effect on it.
  if (CResourceDetailTable::getPaperType(paperId) == kCoursewareType) {
    return jobs.importCourseware && jobs.importCourseware(parent, paperId) ? 0 : -1;
  }
  if (UnzipBehindLoading(parent, dataFolder, paperId, wait, jobs.startPaperUnzip, "paper", openers) != 0) return -2;
  // The job's success alone is not enough: the items must be in the database and the folder on
  // disk.
  return !CTblOpr::isPaperMissing(paperId) && LocalFiles::DirectoryExists(PaperFolder(dataFolder, paperId)) ? 0 : -2;
}

int PaperPackages::ImportPptPaper(HWND parent, const CString& dataFolder, const CString& paperId, bool wait,
                                  const WindowOpeners& openers, const PaperImportJobs* handed) {
  if (!IsUsablePaperId(paperId)) return -2;
  const PaperImportJobs::UnzipStarter start = handed != nullptr ? handed->startPptUnzip : nullptr;
  if (UnzipBehindLoading(parent, dataFolder, paperId, wait, start, "courseware", openers) != 0) return -2;
  // Unlike ImportPaper, this looks at the folder only and not at the database.
  return LocalFiles::DirectoryExists(PaperFolder(dataFolder, paperId)) ? 0 : -2;
}
